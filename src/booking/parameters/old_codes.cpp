/*
 * Converts a year folder that still holds the table KODY.DBF to the settings, plan and cost
 * tables. FK_KONW fills in missing settings, then runs the three steps and the journal transfer in
 * turn, stopping at the first failure; the old table is deleted last, since its presence is what
 * starts a conversion. Each step closes its tables through Opened, so the steps leave KODY closed
 * before it is deleted. Settings pass between them as evaluator variables: WEZ_STRU reads the
 * division ends while FK_ROZKOD adds accounts. INIC_NK reads one converted heading back.
 */
#include "booking/parameters/old_codes.hpp"

#include <algorithm>
#include <array>

#include "accounts/structure.hpp"
#include "booking/numbering/numbering.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/widths.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "session/globals.hpp"
#include "session/settings.hpp"
#include "ui/support.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;
namespace globals = session::globals;

namespace {

constexpr int kOldCodes = 127;
constexpr int kPlan = 122;
constexpr int kCosts = 130;

std::string missingSettings(const std::string& file) {
  return "Brak zbioru "_cp + file + " !; Prawdopodobnie błędnie ustawiony rok !"_cp;
}

std::string folderText(const std::string& folder) { return session::PATHSLASH(folder); }

// The tables a step opens are closed on its every way out, the caller's work
// area selected again.
class Opened {
 public:
  Opened() : caller_(data::SAREA()) {}
  ~Opened() {
    for (int n : numbers_) data::TAVOCLOSE(n);
    data::RAREA(caller_);
  }
  // A copy would close the same tables and restore the area a second time.
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  void add(int n) { numbers_.push_back(n); }

 private:
  data::SavedArea caller_;
  std::vector<int> numbers_;
};

// The old table opened shared in its area; null when it cannot be.
xbase::Area* openOldCodes(const std::string& folder, Opened& opened) {
  data::CatalogueEntry e = oldCodesEntry(folder);
  // Listed before the open is tried, so a failed open is closed as well.
  opened.add(kOldCodes);
  if (!data::DBFOPEN(&e, "P")) return nullptr;
  return xbase::workspace().find("KODY");
}

// The DANE of each code the old table holds, by code (trimmed).
std::vector<std::pair<std::string, std::string>> codes(xbase::Area& kody) {
  std::vector<std::pair<std::string, std::string>> out;
  const int nr = kody.fieldPos("NRKODU"), dane = kody.fieldPos("DANE");
  if (!nr || !dane) return out;
  for (kody.goTop(); !kody.eof(); kody.skip()) {
    if (kody.deleted()) continue;
    out.emplace_back(text::trim(kody.get(nr).text()), kody.get(dane).text());
  }
  return out;
}

std::optional<std::string> codeData(const std::vector<std::pair<std::string, std::string>>& all,
                                    const std::string& code) {
  // The first record wins when a code occurs twice; nullopt keeps a missing code apart from one
  // with empty data.
  for (const auto& [c, d] : all)
    if (c == code) return d;
  return std::nullopt;
}

int fieldWidth(xbase::Area& a, const char* name) {
  for (const xbase::FieldDef& f : a.structure())
    if (f.name == name) return f.width;
  return 0;
}

std::string upperFolder(const std::string& f) { return eval::upper(text::trim(folderText(f))); }

}  // namespace

data::CatalogueEntry oldCodesEntry(const std::string& folder) {
  data::CatalogueEntry e;
  e.number = kOldCodes;
  e.alias = "KODY";
  e.defaultFolder = "\\RV\\FK\\";
  e.dbf = "KODY.DBF";
  e.folderClass = "01_BA1";
  e.indexes = {{"KODY.NTX", "NRKODU"}};
  e.folder = folderText(folder);
  return e;
}

bool FK_KOSZTKOD(const std::string& folder) {
  Opened opened;
  xbase::Area* kody = openOldCodes(folder, opened);
  if (!kody) return false;
  const std::string file = session::settingsFileIn(folder);
  if (!data::dataFileExists(file)) {
    data::alert(missingSettings(file));
    return false;
  }
  // Loaded before the headings are set: the save writes the mem* variables back together, and a
  // later load could put old headings over the new ones.
  session::FKVARLOAD(file);
  data::uiCmt("Trwa przeniesienie nagłówkow arkusza kosztów"_cp);
  const auto all = codes(*kody);
  // Codes "02" to "09" become MEMKNAG1 to MEMKNAG8, so "02" gives MEMKNAG1; a code the table lacks
  // leaves its setting as loaded.
  for (int n = 2; n <= 9; ++n)
    if (std::optional<std::string> d = codeData(all, "0" + std::to_string(n)))
      eval::varSet("MEMKNAG" + std::to_string(n - 1), Value(text::trim(*d)));
  if (!session::FKVARSAVE(file, "mem*")) return false;
  data::uiCmt("Przeniesiono dane ze zbioru kody.");
  return true;
}

bool FK_ROZKOD(const std::string& folder) {
  Opened opened;
  opened.add(kPlan);
  if (!data::TAVOOPEN(kPlan, {}, {}, nullptr, folderText(folder))) return false;
  xbase::Area* plan = xbase::workspace().find("DEFPLK");
  xbase::Area* kody = plan ? openOldCodes(folder, opened) : nullptr;
  if (!kody) return false;
  std::optional<std::string> list = codeData(codes(*kody), "01");
  if (!list) return true;
  data::uiCmt("Trwa przeniesienie kont rozrachunkowych z parametrów do Planu Kont"_cp);
  const int width = fieldWidth(*plan, "KONTO");
  // LOCKREC and ADDREC name no table and act on the selected one; opening the old table may have
  // moved the selection.
  xbase::workspace().select(plan->number());
  plan->setOrder(1);
  for (const std::string& part : ui::splitLines(*list, '/')) {
    const std::string account = text::trim(part);
    if (account.empty()) continue;
    const std::string notAdded = "Nie zostało dopisane konto "_cp + account;
    // A code the plan's account field cannot hold would be stored cut: another account.
    if (int(account.size()) > width) {
      data::alert(notAdded);
      return false;
    }
    // The key is padded to the full field, so "201" does not stop at a longer account that begins
    // with it. An account found gets its type changed while its name and structure stay; a second
    // run treats the accounts added by the first in the same way.
    if (plan->seek(Value(text::padRight(account, width)))) {
      if (!data::LOCKREC()) return false;
      plan->put("TYP_K", Value("R"));
    } else {
      if (!data::ADDREC()) {
        data::alert(notAdded);
        return false;
      }
      plan->put("KONTO", Value(account));
      plan->put("NAZWA", Value("Konto " + account));
      plan->put("TYP_K", Value("R"));
      plan->put("STRUKT", Value(WEZ_STRU(data::dlK())));
    }
    // Each account is written and released on its own, so those done before a later failure stay
    // in the plan.
    plan->commit();
    plan->unlock();
  }
  return true;
}

bool FK_KONWKOSZT(const std::string& folder) {
  Opened opened;
  opened.add(kCosts);
  if (!data::TAVOOPEN(kCosts, {}, {}, nullptr, folderText(folder))) return false;
  xbase::Area* costs = xbase::workspace().find("KOSZTY");
  if (!costs) return false;
  data::uiCmt("Trwa aktualizacja archiwalnego zbioru KOSZTY. Proszę czekać."_cp);
  xbase::workspace().select(costs->number());
  struct Column {
    int pos, width;
  };
  const Column columns[] = {{costs->fieldPos("KONTO4"), fieldWidth(*costs, "KONTO4")},
                            {costs->fieldPos("KONTO5"), fieldWidth(*costs, "KONTO5")}};
  // The whole table is held for the walk: a record another station holds stops
  // it before any change, and the index pages are written once at the end (a
  // kill meanwhile leaves the indexes marked for a rebuild; the records already
  // padded stay padded and the next run pads the rest).
  if (!data::LOCKFILE(false)) {
    data::alert("Błąd aktualizacji archiwalnego zbioru KOSZTY."_cp);
    return false;
  }
  // Declared after Opened, so it is destroyed first: the lock goes before the table is closed.
  os::ScopeGuard release([costs] { costs->unlock(); });
  // The accounts change their keys: the walk goes in record order.
  costs->setOrder(0);
  for (costs->goTop(); !costs->eof(); costs->skip()) {
    if (costs->deleted()) continue;
    for (const Column& c : columns) {
      if (!c.pos) continue;
      const std::string stored(costs->raw(c.pos));
      const std::string t = text::trim(stored);
      // An empty account stays empty: "000000" would be an account of its own.
      if (t.empty()) continue;
      // With a field of 6 characters "501" becomes "501000". An account already full compares
      // equal and is not written, so repeating the walk changes nothing more.
      const std::string padded = text::padRight(t, c.width, '0');
      if (padded != stored) costs->put(c.pos, Value(padded));
    }
  }
  costs->commit();
  return true;
}

bool FK_KONW(const std::optional<std::string>& folderArg) {
  ZUX_PROCEDURE("FK_KONW");
  if (!eval::varExists("MEMMM")) eval::varSet("MEMMM", Value("01"));
  // Division ends for settings that have none: a first part of 3 characters and a second of 2, the
  // repeated 5 adding no further part.
  const int ends[] = {3, 5, 5, 5, 5};
  for (int i = 1; i <= 5; ++i)
    if (!eval::varExists("MEMK" + std::to_string(i))) eval::varSet("MEMK" + std::to_string(i), Value(ends[i - 1]));
  if (!eval::varValue("MEMDZDAT").value_or(Value()).isLogical()) eval::varSet("MEMDZDAT", Value(false));
  eval::publicVar("FL_DZDAT");
  eval::varSet("FL_DZDAT", eval::varGet("MEMDZDAT"));

  const std::string folder =
      folderArg && !text::trim(*folderArg).empty() ? folderText(*folderArg) : data::SETARCH("01_BA1");
  // Without the old table there is nothing to convert; the defaults above have been given all the
  // same.
  if (!data::dataFileExists(folder + "KODY.DBF")) return true;
  // A folder other than the class folder counts as an archive and gets its journals through
  // PRZEN_DZ instead of PRZ_INST.
  const bool archive = upperFolder(folder) != upperFolder(data::classFolder("01_BA1").value_or(""));
  if (!FK_KOSZTKOD(folder) || !FK_ROZKOD(folder) || !FK_KONWKOSZT(folder)) return false;
  if (!(archive ? PRZEN_DZ(folder, true, 3) : PRZ_INST())) return false;
  // The table goes before its index: a missing index is no failure, and the test that starts a
  // conversion looks at the table alone.
  bool deleted = data::deleteDataFile(folder + "KODY.DBF");
  if (deleted && data::dataFileExists(folder + "KODY.NTX")) deleted = data::deleteDataFile(folder + "KODY.NTX");
  if (!deleted) {
    if (archive) data::alert("Błąd w kasowaniu zbioru "_cp + folder + "KODY.");
    return false;
  }
  return true;
}

bool INIC_NK(std::vector<std::string>& cells, int n) {
  const std::string file = session::settingsFileIn(data::SETARCH("01_BA1"));
  if (!data::dataFileExists(file)) {
    data::alert(missingSettings(file));
    return false;
  }
  session::FKVARLOAD(file);
  // All nine cells are blanked first, so a short heading leaves the rest blank: "501/50" gives
  // "501", "50 " and seven blank cells. Characters past the third and groups past the ninth are
  // dropped.
  cells.assign(9, "   ");
  std::vector<std::string> parts = ui::splitLines(globals::text("MEMKNAG" + std::to_string(n)), '/');
  for (std::size_t i = 0; i < parts.size() && i < 9; ++i) cells[i] = text::padRight(parts[i].substr(0, 3), 3);
  return true;
}

std::string WEZ_STRU(int width) {
  std::array<int, 5> ends{};
  for (int i = 0; i < 5; ++i) {
    // With a width of 10, ends 3, 5, 0, 0, 12 become 3, 5, 10, 10, 10.
    int e = int(globals::number("MEMK" + std::to_string(i + 1), 0));
    // An end at or beyond the width cuts nothing off.
    ends[std::size_t(i)] = e > 0 && e < width ? e : width;
  }
  // Five parts need at most four separators, hence the width plus 4. The text is brought to
  // exactly that length, and a "-" left in the last place is dropped.
  std::string s = text::padRight(text::rtrim(accounts::FORMKONTO(ends, width, '#')), width + 4);
  s.resize(std::size_t(std::max(width + 4, 0)));
  if (!s.empty() && s.back() == '-') s.pop_back();
  return s;
}

namespace {

Value inicNk(eval::Args& a) {
  std::vector<std::string> cells;
  int n = a.size() > 1 && a[1].isNumber() ? int(a[1].number()) : 1;
  bool ok = INIC_NK(cells, n);
  if (ok && a.byRef(0)) {
    std::vector<Value> v(cells.begin(), cells.end());
    a.set(0, Value::array(std::move(v)));
  }
  return Value(ok);
}

std::string folderArg(eval::Args& a) { return a.size() > 0 && a[0].isText() ? a[0].text() : std::string(); }

const eval::FnRow kOldCodeFunctions[] = {
    {"FK_KONW",
     [](eval::Args& a) {
       std::string f = folderArg(a);
       // An empty folder is turned into none, so FK_KONW picks the year's folder; the three steps
       // get the text as it is.
       return Value(FK_KONW(f.empty() ? std::nullopt : std::optional<std::string>(f)));
     }},
    {"FK_KOSZTKOD", [](eval::Args& a) { return Value(FK_KOSZTKOD(folderArg(a))); }},
    {"FK_ROZKOD", [](eval::Args& a) { return Value(FK_ROZKOD(folderArg(a))); }},
    {"FK_KONWKOSZT", [](eval::Args& a) { return Value(FK_KONWKOSZT(folderArg(a))); }},
    {"INIC_NK", inicNk},
    {"WEZ_STRU", eval::typed<&WEZ_STRU>},
};

}  // namespace

void registerOldCodeFunctions() { eval::registerFunctions(kOldCodeFunctions); }

}  // namespace zux::booking
