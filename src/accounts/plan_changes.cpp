/*
 * Carries a change made to one plan row over to the other rows it concerns: flags and structure
 * pictures to the codes beginning with it, positions to the later segments of its synthetic
 * account. Writers take their locks before the first write, so a refusal leaves the data
 * untouched. setOnCodesBeginning does the writing for flags and pictures and relies on its caller
 * for the lock. checkAgainstChart writes nothing and only asks whether a structure shorter than
 * the existing accounts may stand.
 */
#include "accounts/plan_changes.hpp"

#include <algorithm>

#include "accounts/places.hpp"
#include "accounts/settings.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "platform/eval/text.hpp"

namespace zux::accounts {

using namespace zux::literals;
using eval::Value;
using text::trim;

namespace {

// Locks the current record of the area through the lock functions.
bool lockHere(xbase::Area& a, bool ask, bool keepOthers) {
  xbase::AreaScope scope(a.number());
  return data::LOCKREC(ask, false, keepOthers);
}

}  // namespace

std::string twoDigits(int n) { return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n); }

// A file lock already held is only borrowed: took_ stays false and the destructor leaves it to its
// owner, which lets locked operations nest. A lock on the current record is noted, as taking and
// releasing the file lock gives it up.
TableFileLock::TableFileLock(xbase::Area& a, bool ask) : area_(a) {
  if (a.fileLocked()) {
    held_ = true;
    return;
  }
  if (!a.eof() && a.lockedRecords().count(a.recno())) relock_ = a.recno();
  xbase::AreaScope scope(a.number());
  held_ = took_ = data::LOCKFILE(ask);
}

TableFileLock::~TableFileLock() {
  if (!took_) return;
  const uint32_t at = area_.recno();
  const bool eof = area_.eof();
  area_.unlock();
  // Takes the caller's record lock again, without a question, then returns the table to where it
  // stood, past the end included.
  if (relock_ != 0) {
    area_.goTo(relock_);
    lockHere(area_, false, true);
    if (eof) {
      area_.goBottom();
      area_.skip();
    } else {
      area_.goTo(at);
    }
  }
}

// Prefix "201" reaches "201" itself and "20115" alike. An empty prefix would match every code and
// overwrite the whole table, hence the early return. The field written must not be part of order
// 1, or the walk would lose its place.
void setOnCodesBeginning(xbase::Area& a, const std::string& prefix, const char* fieldName, const std::string& value) {
  if (prefix.empty()) return;
  PlaceGuard guard;
  guard.keep(a).setOrder(1);
  for (a.seek(Value(prefix)); !a.eof() && beginsWith(fieldText(a, "KONTO"), prefix); a.skip())
    a.put(fieldName, Value(value));
  a.commit();
}

bool propagateFlags(const std::string& editedCode, const PlanFlags& before, const PlanFlags& after) {
  const std::string code = trim(editedCode);
  const bool offBalance = before.offBalance != after.offBalance;
  const bool kind = before.kind != after.kind;
  const bool cost = before.cost != after.cost;
  if (!offBalance && !kind && !cost) return true;
  // One message serves every refusal; when several flags changed, the off-balance status is named
  // before the type, and the type before cost.
  const std::string message = offBalance ? "Błąd podczas próby aktualizacji wskaźnika statusu konta"_cp
                              : kind     ? "Błąd podczas próby aktualizacji typu konta"_cp
                                         : "Błąd podczas próby aktualizacji kont kosztowych"_cp;
  auto refuse = [&message] {
    data::alert(message);
    return false;
  };
  xbase::Area* plan = openTable("DEFPLK");
  if (!plan) plan = planTable();
  if (!plan) return refuse();

  // The chart is opened for the change when it is not open, and closed again.
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* chart = nullptr;
  bool chartOpened = false;
  if (offBalance) {
    chart = openTable("KSO");
    if (!chart) {
      chart = chartTable();
      chartOpened = chart != nullptr;
    }
    if (!chart) return refuse();
  }
  // Has to be declared before the locks: destruction runs in reverse, so the chart is unlocked
  // first and closed after.
  struct CloseAfter {
    xbase::Workspace& ws;
    xbase::Area* area;
    bool close;
    ~CloseAfter() {
      if (close && area) ws.close(area->number());
    }
  } closeAfter{ws, chart, chartOpened};

  // Every lock first: a refused one changes nothing.
  TableFileLock planLock(*plan);
  if (!planLock.held()) return refuse();
  std::optional<TableFileLock> chartLock;
  if (chart) {
    chartLock.emplace(*chart);
    if (!chartLock->held()) return refuse();
  }
  // The off-balance flag is written to both chart and plan; the other two go to the plan alone.
  if (offBalance) {
    setOnCodesBeginning(*chart, code, "POZABILANS", after.offBalance);
    setOnCodesBeginning(*plan, code, "POZABILANS", after.offBalance);
  }
  if (kind) setOnCodesBeginning(*plan, code, "TYP_K", after.kind);
  if (cost) setOnCodesBeginning(*plan, code, "KOSZT", after.cost);
  return true;
}

namespace {

// Locks the row and the later rows of its synthetic account (asking again for a
// row held elsewhere) and moves the later ones back by its length; with
// `remove` the row itself is deleted. "Nie" leaves every row as it was.
bool shiftSegments(uint32_t recno, bool remove) {
  xbase::Area* spec = segmentTable();
  if (!spec) return false;
  PlaceGuard guard;
  guard.keep(*spec);
  spec->goTo(recno);
  if (spec->eof()) return false;
  const std::string synt = fieldText(*spec, "SYNT");
  const int start = int(spec->get("POZPOCZ").number());
  const int length = int(spec->get("DLUG").number());
  // A lock the caller already had on this row is neither taken again nor released here.
  const bool heldBefore = spec->lockedRecords().count(recno) > 0;

  // The row itself comes first, so the shifting loop below starts at index 1. The numbers are
  // gathered before anything is written, so the walk never meets a row already moved.
  std::vector<uint32_t> rows{recno};
  {
    PlaceGuard inner;
    inner.keep(*spec).setOrder(1);
    for (spec->seek(Value(synt)); !spec->eof() && fieldText(*spec, "SYNT") == synt; spec->skip())
      if (spec->recno() != recno && int(spec->get("POZPOCZ").number()) > start) rows.push_back(spec->recno());
  }
  auto releaseAll = [&] {
    for (uint32_t r : rows)
      if (r != recno || !heldBefore) spec->unlock(r);
  };
  for (uint32_t r : rows) {
    spec->goTo(r);
    if (r == recno && heldBefore) continue;
    // Locks taken for earlier rows are kept while the next is tried. Any answer but "Tak" ends the
    // attempt before a position has changed.
    while (!lockHere(*spec, false, true)) {
      int answer = data::alert("Pozycja w definicji struktury konta jest niedostępna;Czy ponowić próbę aktualizacji?"_cp,
                               {"Tak", "Nie"});
      if (answer != 1) {
        releaseAll();
        return false;
      }
    }
  }
  for (std::size_t i = 1; i < rows.size(); ++i) {
    spec->goTo(rows[i]);
    // With segments at 4, 6 and 9 and the first one 2 long, the later ones move to 4 and 7.
    spec->put("POZPOCZ", Value(spec->get("POZPOCZ").number() - length));
  }
  if (remove) {
    // The loop left the table on another row, and REMOVEREC works on the current record of the
    // selected area.
    spec->goTo(recno);
    xbase::AreaScope scope(spec->number());
    data::REMOVEREC(false, false, true);
  }
  spec->commit();
  releaseAll();
  return true;
}

}  // namespace

bool deleteSegment(uint32_t recno) { return shiftSegments(recno, true); }
bool shiftSegmentsAfter(uint32_t recno) { return shiftSegments(recno, false); }

bool writeStructure(const std::string& synthetic, const std::string& picture) {
  xbase::Area* plan = planTable();
  if (!plan) return false;
  // When the caller already holds the plan's file lock, this one neither waits nor releases it.
  TableFileLock lock(*plan);
  if (!lock.held()) return false;
  setOnCodesBeginning(*plan, trim(synthetic), "STRUKT", picture);
  return true;
}

// The picture comes from the segments as they are at the call, so changes to segment rows must be
// made first.
bool rebuildStructure(const std::string& synthetic) {
  return writeStructure(synthetic, ROB_PICT(false, segmentsOf(synthetic)));
}

// `p` is the first position after the last segment, so the segments must come in order of
// position. With DL_K 12 and a last segment at 4 of length 3, p is 7; the code "201015040000" has
// its last nonzero digit at position 8, so longest is 2 and the message asks for 7 + 2 - 1 = 8
// digits. Without segments there is nothing to compare and the check passes.
bool checkAgainstChart(const std::string& synthetic, const std::vector<Segment>& segments) {
  const int k = settings::DL_K();
  const int p = segments.empty() ? k : segments.back().start + segments.back().length;
  if (p >= k) return true;
  xbase::Area* chart = chartTable();
  if (!chart) return true;
  PlaceGuard guard;
  guard.keep(*chart).setOrder(1);
  const std::string prefix = trim(synthetic);
  int longest = 0;
  for (chart->seek(Value(prefix)); !chart->eof() && beginsWith(fieldText(*chart, "KONTO"), prefix); chart->skip()) {
    const std::string code = fieldText(*chart, "KONTO");
    if (std::size_t(p - 1) >= code.size()) continue;
    // Zeros and blanks at the end are filling, not part of a longer account.
    const std::size_t last = code.find_last_not_of("0 ");
    if (last != std::string::npos && last >= std::size_t(p - 1)) longest = std::max(longest, int(last) - (p - 1) + 1);
  }
  if (longest == 0) return true;
  const int answer =
      data::alert("UWAGA. Istnieją w KSO konta analityczne dłuższe ; od zdefiniowanej struktury konta "_cp + prefix +
                      " !; Struktura powinna mieć conajmniej "_cp + twoDigits(p + longest - 1) +
                      " cyfr! Dopuścić błędną strukturę ?"_cp,
                  {"NIE", "TAK"});
  // "NIE" is listed first here, so consent is answer 2; leaving the question counts as a refusal.
  return answer == 2;
}

}  // namespace zux::accounts
