/*
 * Rebuilds the chart of accounts KSO with monthly turnovers summed from the postings, finds or
 * deletes duplicate accounts, and refreshes the POZABILANS flags. The rebuild copies the old chart
 * into NOWEKSO, sums the year's and the month's postings per account, adds accounts the chart
 * lacks, writes the sums and then renames the new files over the old. NALKSO and DUPKSO ask the
 * questions and show the report; rebuildChart and duplicateAccounts do the work and return its
 * lines. The repairs share the thread's work areas, so they close theirs by alias and select the
 * earlier area again on leaving.
 */
#include "booking/service/chart_repair.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <map>
#include <optional>

#include "booking/closes/close_internal.hpp"
#include "booking/closes/close_print.hpp"
#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/byte_hash.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/build_watch.hpp"
#include "platform/xbase/dbf.hpp"
#include "platform/xbase/money.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;
using xbase::Money;
using namespace closes;

namespace {

std::string line80(const std::string& s) { return text::padRight(s, 80); }

// The chart's index files and the new chart's names for them.
constexpr std::pair<const char*, const char*> kIndexNames[] = {
    {"KSO.NTX", "NOWEKSO.NTX"},   {"KSON.NTX", "NOWEKSON.NTX"}, {"KSOB.NTX", "NOWEKSOB.NTX"},
    {"KSONB.NTX", "NOWKSONB.NTX"}, {"KSOP.NTX", "NOWEKSOP.NTX"}, {"KSONP.NTX", "NOWKSONP.NTX"}};

// Fields carried over from the old chart. The monthly WN and MA columns are not among them, so an
// old turnover cannot survive into the new chart: those come from the postings alone.
constexpr const char* kCopied[] = {"KONTO", "NAZWA", "BOWN", "BOMA", "NAZWA1", "NAZWA2",
                                   "NAZWA3", "KOD_POCZ", "MIASTO", "ULICA", "POZABILANS"};

// Areas are looked up by alias, so one that is not open is passed over and a second call changes
// nothing. rebuildChart relies on this: it closes before the renames, and its guard closes again
// on return.
void closeCharts() {
  for (const char* alias : {"KSO", "NOWEKSO", "OBRROCZ", "OBRMC", "DEFPLK"})
    if (xbase::Area* a = areaOf(alias)) xbase::workspace().close(a->number());
}

// The new chart beside the old one: its structure less the running-total
// columns, opened as the second chart's entry under its own file names.
bool openNewChart(xbase::Area& kso, const std::string& folder) {
  // Leftovers of an interrupted run go first, as an index kept from one would describe the records
  // of another table. A refusal stops here, before the new table is created.
  if (!data::deleteDataFile(folder + "NOWEKSO.DBF")) return false;
  for (const auto& [old, fresh] : kIndexNames)
    if (!data::deleteDataFile(folder + fresh)) return false;
  xbase::Structure s;
  for (const xbase::FieldDef& f : kso.structure())
    if (f.name != "NARMA" && f.name != "NARWN" && f.name != "MIESMA" && f.name != "MIESWN") s.push_back(f);
  std::string path = data::dataFilePath(folder + "NOWEKSO.DBF");
  if (path.empty()) return false;
  xbase::Workspace::create(path, s);
  std::optional<data::CatalogueEntry> e = data::TAVOPREPARE(data::TAVOFILE(145), "NOWEKSO", nullptr, folder);
  if (!e) return false;
  // The entry still carries the catalogue's file names. They are replaced before the open, or the
  // new chart would share index files with the old one: KSON.NTX becomes NOWEKSON.NTX, in whatever
  // letter case the entry has it.
  e->dbf = "NOWEKSO.DBF";
  for (data::IndexDef& i : e->indexes)
    for (const auto& [old, fresh] : kIndexNames)
      if (eval::upper(i.file) == old) {
        i.file = fresh;
        break;
      }
  return data::DBFOPEN(&*e, "IPX");
}

// The month turnovers of each account from the postings of a table.
using Turnovers = std::map<std::string, std::array<Money, 26>, std::less<>>;

// An account's sums found by its stored bytes: a year holds few accounts, each
// met again and again, so a small open table of fixed-width keys (the ordered
// sums keep their places) answers without a string's hash and compare calls.
class AccountSums {
 public:
  // The table size has to be a power of two, because mask_ is the size less one and picks the slot
  // by a bitwise and. `width` is the number of bytes hashed and compared for a key.
  AccountSums(Turnovers& sums, std::size_t width) : sums_(sums), width_(width) { grow(1024); }
  // Probes slot by slot from the hash, wrapping at the end. An empty slot proves the account new,
  // since slots are never emptied, and a table at most half full always has one to stop at.
  // `konto` must point at width_ readable bytes, padding included; no closing zero is needed.
  std::array<Money, 26>& at(const char* konto) {
    const uint64_t h = hash(konto);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.row) return add(konto, h);
      if (s.hash == h && std::memcmp(s.key, konto, width_) == 0) return *s.row;
    }
  }

 private:
  // Owns nothing: key and row point into a node of the ordered map, which std::map leaves in place
  // while other accounts are inserted. Erasing from the map while the slots are in use would leave
  // them dangling.
  struct Slot {
    uint64_t hash = 0;
    const char* key = nullptr;
    std::array<Money, 26>* row = nullptr;
  };
  uint64_t hash(const char* p) const { return os::hashBytes(p, width_); }
  std::array<Money, 26>& add(const char* konto, uint64_t h) {
    const std::string_view key(konto, width_);
    auto it = sums_.find(key);
    if (it == sums_.end()) it = sums_.emplace(std::string(key), std::array<Money, 26>{}).first;
    // Growth comes before the placing, so the new slot is found with the final mask. With 1024
    // slots the 513th account gives 1026 and doubles the table to 2048.
    if (2 * (++used_) > slots_.size()) grow(slots_.size() * 2);
    place({h, it->first.data(), &it->second});
    return it->second;
  }
  // Compares no keys: the caller has made sure the account is not in the table yet.
  void place(const Slot& s) {
    std::size_t i = s.hash & mask_;
    while (slots_[i].row) i = (i + 1) & mask_;
    slots_[i] = s;
  }
  // A slot's position depends on the mask, so filled slots are placed anew, from their kept hashes
  // and without reading the keys. The rows themselves do not move.
  void grow(std::size_t size) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    mask_ = size - 1;
    for (const Slot& s : old)
      if (s.row) place(s);
  }
  Turnovers& sums_;
  std::size_t width_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0, used_ = 0;
};

// The month turnovers of stored postings, block by block of whole records;
// deleted postings are left out. Only for a table whose four fields are there
// and whose amount is stored as a number (`fits`).
class PostingSums {
 public:
  explicit PostingSums(Turnovers& sums) : sums_(sums) {}
  // Once the layout is taken, later calls answer true without looking at the table, so one object
  // serves one table. A refusal leaves layout_ unset. `add` may run only after a true answer, as
  // found_ is made here.
  bool fits(const xbase::Dbf& table) {
    if (!layout_) {
      const std::vector<xbase::Field>& fields = table.fields();
      int pos[4];
      const char* names[4] = {"KONTO", "MM", "STR", "WARTOSC"};
      for (int i = 0; i < 4; ++i)
        if ((pos[i] = table.fieldPos(names[i])) == 0) return false;
      // fieldPos counts from 1 and keeps 0 for a missing field, while the vector counts from 0.
      konto_ = fields[std::size_t(pos[0] - 1)];
      mm_ = fields[std::size_t(pos[1] - 1)];
      str_ = fields[std::size_t(pos[2] - 1)];
      wartosc_ = fields[std::size_t(pos[3] - 1)];
      if (wartosc_.type != 'N') return false;
      found_.emplace(sums_, std::size_t(konto_.width));
      // A two-byte period's number read once for those bytes.
      if (mm_.width == 2) periods_.assign(std::size_t(1) << 16, kUnread);
      layout_ = true;
    }
    return true;
  }
  void add(const char* records, uint32_t n, std::size_t recLen) {
    for (uint32_t j = 0; j < n; ++j) {
      const char* rec = records + std::size_t(j) * recLen;
      if (rec[0] == '*') continue;
      const std::string_view period(rec + mm_.offset, std::size_t(mm_.width));
      int p;
      if (mm_.width == 2) {
        // The two bytes themselves are the index, so blanks and odd characters have a place too:
        // "03" is 48 and 51, giving 48 * 256 + 51 = 12339. The unsigned casts keep bytes above 127
        // from making it negative.
        int16_t& known = periods_[std::size_t(static_cast<unsigned char>(period[0])) << 8 | static_cast<unsigned char>(period[1])];
        if (known == kUnread) known = int16_t(PostingFields::period(period));  // two digits at most
        p = known;
      } else {
        p = PostingFields::period(period);
      }
      // The row is fetched before the period is checked, so an account whose postings all fall
      // outside 1 to 13 still gets a row of zeros, and rebuildChart adds it to the chart if it is
      // missing there.
      std::array<Money, 26>& row = found_->at(rec + konto_.offset);
      if (p < 1 || p > 13) continue;
      const bool debit = PostingFields::debitSide(std::string_view(rec + str_.offset, std::size_t(str_.width)));
      // Places 0 to 12 are the debit side and 13 to 25 the credit side: period 3 lands in place 2
      // as a debit, in 13 + 3 - 1 = 15 as a credit.
      row[std::size_t(debit ? p - 1 : 13 + p - 1)] +=
          Money::parse(std::string_view(rec + wartosc_.offset, std::size_t(wartosc_.width)));
    }
  }

 private:
  static constexpr int16_t kUnread = -1;
  Turnovers& sums_;
  bool layout_ = false;
  xbase::Field konto_, mm_, str_, wartosc_;
  std::optional<AccountSums> found_;
  std::vector<int16_t> periods_;
};

// The postings of a table read in their stored order: in large blocks straight
// from the file where the sums can take them so, else record by record.
void addPostings(xbase::Area& postings, Turnovers& sums) {
  PostingSums counted(sums);
  xbase::Dbf& dbf = *postings.dbf();
  if (counted.fits(dbf)) {
    // In a shared table others may have appended records, and the count taken next fixes where the
    // reading ends.
    if (postings.shared()) dbf.refresh();
    const uint32_t count = dbf.recCount();
    const std::size_t recLen = std::size_t(dbf.recordLength());
    // About a megabyte at a time, but at least one record. With records of 200 bytes a block holds
    // 5242, so 10000 postings are read as 5242 and then 4758.
    const uint32_t block = uint32_t(std::max<std::size_t>(1, (std::size_t(1) << 20) / recLen));
    std::vector<char> buf(std::size_t(std::min(block, std::max<uint32_t>(count, 1))) * recLen);
    for (uint32_t first = 1; first <= count; first += block) {
      const uint32_t n = std::min(block, count - first + 1);
      dbf.readRecords(first, n, buf.data());
      counted.add(buf.data(), n, recLen);
    }
    return;
  }
  // The slower way for a table that `fits` refuses. It keeps the steps of PostingSums::add, the
  // account's row before the period check, so both ways treat such accounts alike.
  const PostingFields f(postings);
  postings.setOrder(0);
  xbase::Area::Scan scan(postings);
  for (postings.goTop(); !postings.eof(); postings.skip()) {
    if (postings.deleted()) continue;
    const std::string konto(postings.raw(f.konto));
    auto it = sums.find(konto);
    if (it == sums.end()) it = sums.emplace(konto, std::array<Money, 26>{}).first;
    const int p = PostingFields::period(postings.raw(f.mm));
    if (p < 1 || p > 13) continue;
    const bool debit = PostingFields::debitSide(postings.raw(f.str));
    it->second[std::size_t(debit ? p - 1 : 13 + p - 1)] += postings.money(f.wartosc);
  }
}

// Renames a file of the folder over another; false when it fails.
bool renameOver(const std::string& folder, const std::string& from, const std::string& to) {
  // An existing target is renamed over under the letter case it has on disk; on a case-sensitive
  // file system the old file would otherwise stay beside the new one.
  std::string source = os::findNoCase(data::dataFilePath(folder + from));
  std::string target = data::dataFilePath(folder + to);
  if (os::exists(os::findNoCase(target))) target = os::findNoCase(target);
  return !source.empty() && !target.empty() && std::rename(source.c_str(), target.c_str()) == 0;
}

}  // namespace

// `ok` turns false when an account cannot be added or when the swap fails. A refused account does
// not end the walk, so the report can name several, but it does keep the old chart in place.
std::vector<std::string> rebuildChart(bool& ok) {
  ok = true;
  std::vector<std::string> lines;
  const std::string folder = yearFolder();
  int selected = xbase::workspace().current();
  os::ScopeGuard back([&] {
    closeCharts();
    xbase::workspace().select(selected);
  });
  if (!data::OPENKSO(false, std::nullopt, "IPX")) return lines;
  xbase::Area& kso = *areaOf("KSO");
  if (!openNewChart(kso, folder)) return lines;
  xbase::Area& now = *areaOf("NOWEKSO");
  data::uiCmt("Przepisywanie kont do nowej KSO..."_cp);
  lines.push_back(line80("Przepisywanie kont do nowej KSO"));
  kso.setOrder(1);
  for (kso.goTop(); !kso.eof(); kso.skip()) {
    // Deleted records stay behind, so the new chart starts without them.
    if (kso.deleted()) continue;
    select(now);
    if (!data::ADDRECALL(false)) {
      std::string konto = text::trim(textOf(kso, "KONTO"));
      data::alert("        - Nie dopisano konta: " + konto + " do KSO !");
      lines.push_back("Nie dopisano konta: " + konto + " do KSO !");
      ok = false;
      continue;
    }
    for (const char* f : kCopied)
      if (kso.fieldPos(f) > 0) putIf(now, f, kso.get(f));
    now.commit();
  }
  // The turnovers from the year's and the month's postings; accounts the chart lacks added.
  // The indexes of the postings are built again on the way, as this is the
  // repair an administrator runs when the ledger's files are in doubt.
  Turnovers sums;
  const std::pair<const char*, const char*> tables[] = {{"OBRROCZ.DBF", "OBRROCZ"}, {"OBRMC.DBF", "OBRMC"}};
  for (const auto& [file, alias] : tables) {
    if (!data::dataFileExists(folder + file)) continue;
    // The postings are summed as the open's index build reads them; read again
    // only when the build did not show every one of them.
    Turnovers own;
    PostingSums counted(own);
    bool summed = false, open = false;
    {
      bool fits = true;
      // The watch must exist before the open, which builds the indexes, and is asked for its
      // verdict before it goes out of scope. One refused block keeps `fits` false for the rest, so
      // the sums so far are not used.
      xbase::BuildReadWatch watch(os::findNoCase(data::dataFilePath(folder + file)),
                                  [&](const xbase::Dbf& table, const char* records, uint32_t, uint32_t n) {
                                    fits = fits && counted.fits(table);
                                    if (fits) counted.add(records, n, std::size_t(table.recordLength()));
                                  });
      open = std::string(alias) == "OBRROCZ" ? data::OPENOR(std::nullopt, "IPX") : data::OPENOM(std::nullopt, "IPX");
      summed = open && fits && watch.whole();
    }
    if (!open) continue;
    data::uiCmt("Sprawdzanie zgodności kont i obrotów ..."_cp);
    lines.push_back(line80("Sprawdzanie zgodności kont i obrotów"_cp));
    if (!summed) {
      // The build may have summed some blocks already, and they would count twice. Clearing also
      // invalidates the pointers `counted` holds into `own`, so it must not be used after this.
      own.clear();
      addPostings(*areaOf(alias), own);
    }
    now.setOrder(1);
    for (const auto& [konto, row] : own) {
      // The search needs order 1, set above, and takes the account as stored, padding included;
      // trimming is for messages and the plan lookup.
      if (!now.seek(Value(konto))) {
        data::uiCmt("        - Konto " + text::trim(konto) + " dopisane do rejestru kont");
        select(now);
        if (!data::ADDRECALL(false)) {
          lines.push_back("Nie dopisano konta: " + text::trim(konto) + " do KSO !");
          ok = false;
          continue;
        }
        now.put("KONTO", Value(konto));
        putIf(now, "POZABILANS", Value(data::POZABILANS(text::trim(konto)) ? "T" : "N"));
        now.commit();
      }
      // Adds up both tables: 100.00 from OBRROCZ and 50.00 from OBRMC on the debit side of period
      // 3 give 150.00 in WN03.
      auto& total = sums[konto];
      for (std::size_t i = 0; i < 26; ++i) total[i] += row[i];
    }
    data::uiCmt("Uzupełnianie obrotów w rejestrze kont ..."_cp);
    lines.push_back(line80("Uzupełnianie obrotów w rejestrze kont"_cp));
    xbase::workspace().close(areaOf(alias)->number());
  }
  now.setOrder(0);
  for (now.goTop(); !now.eof(); now.skip()) {
    if (now.deleted()) continue;
    // An account without postings is passed over and its turnover fields stay as the append left
    // them.
    auto it = sums.find(textOf(now, "KONTO"));
    if (it == sums.end()) continue;
    for (int p = 1; p <= 13; ++p) {
      // Undoes the layout of the sums: period 1 reads places 0 and 13, period 13 reads places 12
      // and 25.
      now.put("WN" + data::periodDigits(p), Value(it->second[std::size_t(p - 1)].number()));
      now.put("MA" + data::periodDigits(p), Value(it->second[std::size_t(13 + p - 1)].number()));
    }
  }
  // The contents are flushed before the rename; otherwise a crash could keep the new name over
  // data that had not reached the disk. The areas are then closed, as their files are about to
  // change names.
  now.sync();
  closeCharts();
  // The swap: the old indexes go, the new chart takes KSO.DBF's name in one
  // rename, then its indexes take theirs. Not done when an account is missing.
  if (ok) {
    // Old indexes go before the table changes, so that KSO.DBF in its new form never stands beside
    // indexes of the old records. If one cannot be deleted, the table is not renamed.
    for (const auto& [old, fresh] : kIndexNames)
      if (!data::deleteDataFile(folder + old)) ok = false;
    os::crashPoint("chart_rebuild.before_swap");
    if (ok && renameOver(folder, "NOWEKSO.DBF", "KSO.DBF")) {
      // Syncing the folder makes the rename itself lasting before the indexes are renamed.
      os::syncFolder(os::folderOf(os::findNoCase(data::dataFilePath(folder + "KSO.DBF"))));
      os::crashPoint("chart_rebuild.after_swap");
      for (const auto& [old, fresh] : kIndexNames) renameOver(folder, fresh, old);
    } else {
      ok = false;
    }
  }
  if (!ok) lines.push_back("Nowe KSO nie zostało naliczone poprawnie!!!"_cp);
  return lines;
}

// Returns true on refusal as well, so the result does not tell whether the chart was rebuilt; that
// is in the report lines.
bool NALKSO() {
  if (data::alert("Funkcja naliczy obroty w KSO; na podstawie zbiorów obrotów rocznych i miesięcznych"_cp,
                  {"Wykonanie", "Rezygnacja"}) != 1)
    return true;
  bool ok = true;
  std::vector<std::string> lines = rebuildChart(ok);
  if (data::alert("Czy wydrukować raport z naliczania KSO?"_cp) > 0)
    offerOutput("Naliczanie KSO", [&] { previewLines("Raport z naliczania KSO", lines); }, [&] {
      return DR_RAPORT(lines, "Naliczanie KSO", "Raport z naliczania KSO", "na podstawie", "zbioru obrotów"_cp, "KONIEC");
    });
  return true;
}

// Walks the accounts in index order, where equal ones are neighbours, and compares each with the
// last undeleted one. The first record of an account stays untouched; with `repair` the later ones
// are deleted, and their opening balances are reported, not added to it.
std::vector<std::string> duplicateAccounts(bool repair) {
  std::vector<std::string> lines;
  int selected = xbase::workspace().current();
  os::ScopeGuard back([&] {
    closeCharts();
    xbase::workspace().select(selected);
  });
  int count = 0;
  if (data::OPENKSO(false, std::nullopt, "IPX")) {
    xbase::Area& k = *areaOf("KSO");
    select(k);
    k.setOrder(1);
    std::string previous = std::string(std::size_t(data::dlK()), ' ');
    k.goTop();
    while (!k.eof()) {
      std::string konto = textOf(k, "KONTO");
      // A deleted record does not change `previous`, so it cannot hide a duplicate behind it: of
      // 010, a deleted 010 and another 010, the third is still counted.
      if (k.deleted() || konto != previous) {
        if (!k.deleted()) previous = konto;
        k.skip();
        continue;
      }
      ++count;
      if (!repair) {
        lines.push_back(line80("Duplikat; konto:" + konto + " nr rekordu:" + text::padLeft(std::to_string(k.recno()), 8)));
        k.skip();
        continue;
      }
      // The next record is found before this one is blanked and leaves its place.
      uint32_t dup = k.recno();
      // Read before the removal, which blanks the record, so that the report can still name the
      // amounts.
      Money wn = k.money("BOWN"), ma = k.money("BOMA");
      k.skip();
      // Zero stands for no further record, as record numbers start at 1; the walk then ends after
      // this removal.
      uint32_t next = k.eof() ? 0 : k.recno();
      k.goTo(dup);
      data::REMOVEREC(false);
      k.commit();
      std::string held = wn.zero() && ma.zero() ? std::string()
                                                : "; BO Wn:" + text::trim(wn.text()) + " Ma:" + text::trim(ma.text());
      lines.push_back(line80("Duplikat skasowano; konto:" + konto + held));
      if (next) k.goTo(next);
      else break;
    }
  }
  std::string closing = count == 0 ? std::string("Nie znaleziono duplikatów"_cp)
                                   : std::string(repair ? "Skasowano " : "Znaleziono ") +
                                         text::padLeft(std::to_string(count), 5) + " duplikatów"_cp;
  lines.push_back(line80(closing));
  return lines;
}

// Check and repair share one walk; `repair` decides whether it deletes and how the printed report
// is titled. Any answer but the first two leaves without opening the chart.
void DUPKSO() {
  int choice = data::alert("Funkcja ", {"Kontrola", "Naprawa", "Rezygnacja"});
  if (choice != 1 && choice != 2) return;
  bool repair = choice == 2;
  std::vector<std::string> lines = duplicateAccounts(repair);
  if (data::alert("Czy wydrukować raport z kontroli duplikatów w KSO?"_cp) > 0) {
    std::string title = std::string("Raport z ") + (repair ? "naprawy" : "kontroli") + " duplikatów w KSO"_cp;
    offerOutput(title, [&] { previewLines("Raport z kontroli duplikatów w KSO"_cp, lines); },
                [&] { return DR_RAPORT(lines, title, title, "", "", "KONIEC"); });
  }
}

void REPOZABILANS() {
  int selected = xbase::workspace().current();
  os::ScopeGuard back([&] {
    closeCharts();
    xbase::workspace().select(selected);
  });
  // The plan has to be open beside the chart, as the flags are worked out from it. If the second
  // open fails, the guard still closes the first.
  if (!data::OPENKSO(false, std::nullopt, "PX") || !data::OPENDEFP()) {
    data::alert("Nie udało się otworzyć zbiorów."_cp);
    return;
  }
  xbase::Area& k = *areaOf("KSO");
  // Stored order reaches the records without going through an index.
  k.setOrder(0);
  for (k.goTop(); !k.eof(); k.skip()) {
    if (k.deleted()) continue;
    std::string konto = textOf(k, "KONTO");
    data::uiCmt("Konto: " + text::trim(konto));
    // Written for each undeleted record whatever it held before, so a flag set by hand is
    // replaced; the one commit after the loop covers them together.
    k.put("POZABILANS", Value(data::POZABILANS(text::trim(konto)) ? "T" : "N"));
  }
  k.commit();
}

}  // namespace zux::booking
