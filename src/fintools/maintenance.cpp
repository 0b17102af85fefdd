/*
 * Reindexes or reorganises the finance tables from a menu, and checks table structures and gives
 * index keys for other code. OBSL_ZB shows the menu, runMaintenanceChoice turns the chosen entry
 * into a list of steps, and the steps call the INI functions with the mode "R" or "I". Most of
 * those create a missing table in the year's folder, then open it in that mode and close it again,
 * the work being done by the open. The report files are reached only through a hook set
 * beforehand. SPR_STRU and UST_POLI stand apart from this path.
 */
#include "fintools/maintenance.hpp"

#include <functional>

#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/structures.hpp"
#include "session/session.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"
#include "ui/menu.hpp"

namespace zux::data {

using namespace zux::literals;
using eval::Value;

namespace {

std::string yearFolder() { return SETARCH("01_BA1"); }

// A table already open in this run is left as it is.
std::string withReuse(const char* alias, const std::string& mode) {
  // Mode "R" becomes "RO" when the alias has an open area and stays "R" otherwise.
  return xbase::workspace().find(alias) ? mode + "O" : mode;
}

// Creates a missing finance table in the year's folder; false (told) when it cannot be.
bool ensureTable(const std::string& file, const char* name, bool (*create)()) {
  if (dataFileExists(yearFolder() + file)) return true;
  if (create()) return true;
  warning("Nie można utworzyć zbioru - "_cp + name + ".");
  return false;
}

template <class Open>
bool openAndClose(const char* alias, Open open) {
  // The result is kept from before the close, and the close runs even after a failed open.
  bool ok = open();
  TAVOCLOSE(std::string_view(alias));
  return ok;
}

ReportFilesFn& reportFiles() {
  // Per process: installed at start-up (tests: in their set-up); only read afterwards.
  static ReportFilesFn fn;
  // Handing out a reference lets setReportFilesHook replace the stored function; until then it is
  // empty and tests as false.
  return fn;
}

}  // namespace

namespace {

// A finance table of the year: created when missing, then opened with the mode
// through its opener and closed.
bool financeTable(const char* alias, bool (*create)(), const std::function<bool(const std::string&)>& open,
                  const std::string& mode) {
  // The alias also serves as file name and as the name in the message, so a table whose file is
  // named otherwise, such as PP in PPK.DBF, goes through catalogueTable. The mode is settled
  // before creation, so its "O" reflects what was open on entry.
  std::string m = withReuse(alias, mode);
  if (!ensureTable((std::string(alias) + ".DBF").c_str(), alias, create)) return false;
  return openAndClose(alias, [&] { return open(m); });
}

}  // namespace

// The lambda fits OPENKSO's longer parameter list to the single mode argument that financeTable
// passes; the functions up to INI8 do the same for their openers.
bool INI1(const std::string& mode) {
  return financeTable("KSO", &CREATE_KSO, [](const std::string& m) { return OPENKSO(false, std::nullopt, m); }, mode);
}
bool INI3(const std::string& mode) {
  return financeTable("KOSZTY", &CREATE_KOSZ, [](const std::string& m) { return OPENKOSZ(false, m); }, mode);
}
bool INI4(const std::string& mode) {
  return financeTable("OBRMC", &CREATE_OM, [](const std::string& m) { return OPENOM(std::nullopt, m); }, mode);
}
bool INI5(const std::string& mode) {
  return financeTable("OBRROCZ", &CREATE_OR, [](const std::string& m) { return OPENOR(std::nullopt, m); }, mode);
}
bool INI6(const std::string& mode) {
  return financeTable("ROZLICZ", &CREATE_ROZL, [](const std::string& m) { return OPENROZL(false, false, m); }, mode);
}
bool INI7(const std::string& mode) {
  return financeTable("KONTAP", &CREATE_KONP, [](const std::string& m) { return OPENKONTAP(false, m); }, mode);
}
bool INI8(const std::string& mode) {
  return financeTable("DEFPLK", &CREATE_DEFP, [](const std::string& m) { return OPENDEFP(false, m); }, mode);
}

// 0 handles all three dictionaries, 1 to 3 a single one; another number opens nothing and gives
// true. The earlier result stands last in each &&, so a failure does not keep the later tables
// from being opened.
bool INI9(const std::string& mode, int which) {
  bool ok = true;
  if (which == 0 || which == 1)
    ok = openAndClose("SLOWNIKI", [&] { return OPENSLOW(false, withReuse("SLOWNIKI", mode)); }) && ok;
  if (which == 0 || which == 2)
    ok = openAndClose("SLOWDEF", [&] { return OPENSDEF(false, withReuse("SLOWDEF", mode)); }) && ok;
  if (which == 0 || which == 3)
    ok = openAndClose("SLOWSPEC", [&] { return OPENSSPE(false, withReuse("SLOWSPEC", mode)); }) && ok;
  return ok;
}

void setReportFilesHook(ReportFilesFn fn) { reportFiles() = std::move(fn); }

// Without a hook there is nothing to do and the result is true.
bool INI10(const std::string& mode) { return reportFiles() ? reportFiles()(mode) : true; }

bool INI11(const std::string& mode) {
  // There is no ensureTable here: the opener is called whether or not the file exists, with "A"
  // added, so "R" becomes "RA", or "ROA" when RDZN is open.
  std::string m = withReuse("RDZN", mode);
  return openAndClose("RDZN", [&] { return OPENRDZN(m + "A"); });
}

namespace {

// A table of the year opened through the catalogue with the mode and closed; a
// missing one is created (empty, from its catalogue entry) first, as the other
// tables are.
bool catalogueTable(int number, const char* alias, const char* file, const char* name, bool (*create)(),
                    const std::string& mode) {
  // The same sequence as financeTable, but the file name is given apart from the alias and the
  // table is opened by its catalogue number.
  std::string m = withReuse(alias, mode);
  if (!ensureTable(file, name, create)) return false;
  return openAndClose(alias, [&] { return TAVOOPEN(number, {}, m, nullptr, yearFolder()); });
}

}  // namespace

bool INI12(const std::string& mode) {
  return catalogueTable(136, "PP", "PPK.DBF", "PPK", [] { return TAVOOPEN(136, {}, "APC", nullptr, yearFolder()); },
                        mode);
}

bool INI13(const std::string& mode) {
  return catalogueTable(231, "PLANB", "PLANB.DBF", "PLANB",
                        [] { return TAVOOPEN(231, {}, "APC", nullptr, yearFolder()); }, mode);
}

// ---------------------------------------------------------------------------
std::vector<std::string> maintenanceMenu() {
  // The position of a text is its entry number in stepsOf: " 1." is 1, " A." is 10 and " W." is
  // 13. A new entry needs both places changed.
  std::vector<std::string> items = {" 0. Powrót"_cp,
                                    " 1. Zbiór KSO"_cp,
                                    " 2. Zbiór KOSZTY"_cp,
                                    " 3. Zbiór OBRMC"_cp,
                                    " 4. Zbiór OBRROCZ"_cp,
                                    " 5. Zbiór ROZLICZ"_cp,
                                    " 6. Zbiór KONTAP"_cp,
                                    " 7. Zbiór DEFPLK"_cp,
                                    " 8. SLOWNIKI,SLOWDEF,SLOWSPEC",
                                    " 9. Zbiory RAPORTÓW FINANSOWYCH"_cp,
                                    " A. Zbiór RDZIENN"_cp,
                                    " B. Zbiór PPK"_cp,
                                    " C. Zbiór PLANB"_cp,
                                    " W. Wszystkie zbiory"};
  // OBSL_ZB cuts one character off each end and relies on the equal length to get entries of 30.
  for (auto& s : items) s.resize(32, ' ');
  return items;
}

namespace {

MaintenanceStep step(const char* label, bool (*fn)(const std::string&)) { return {label, fn}; }
MaintenanceStep dictionary(const char* label, int which) {
  return {label, [which](const std::string& mode) { return INI9(mode, which); }};
}

std::vector<MaintenanceStep> stepsOf(int entry) {
  // The steps are built once, at the first call, and copied into the returned lists.
  static const MaintenanceStep kso = step("KSO.", &INI1), koszty = step("KOSZTY.", &INI3),
                               obrmc = step("OBRMC.", &INI4), obrrocz = step("OBRROCZ.", &INI5),
                               rozlicz = step("ROZLICZ.", &INI6), kontap = step("KONTAP.", &INI7),
                               defplk = step("DEFPLK.", &INI8), slowniki = dictionary("SLOWNIKI", 1),
                               slowdef = dictionary("SLOWDEF", 2), slowspec = dictionary("SLOWSPEC", 3),
                               reports = step("Raporty finans.", &INI10), rdzienn = step("RDZIENN", &INI11),
                               ppk = step("PPK", &INI12), planb = step("PLANB.", &INI13);
  // Every table is closed between the settlements and the postings.
  static const MaintenanceStep closeAll = {"", [](const std::string&) {
                                             DBCLOSEANY();
                                             return true;
                                           }};
  switch (entry) {
    case 1: return {kso};
    case 2: return {koszty};
    case 3: return {obrmc};
    case 4: return {obrrocz};
    case 5: return {rozlicz};
    case 6: return {kontap};
    case 7: return {defplk};
    case 8: return {slowniki, slowdef, slowspec};
    case 9: return {reports};
    case 10: return {rdzienn};
    case 11: return {ppk};
    case 12: return {planb};
    // The full run has an order of its own, not that of the menu: ROZLICZ follows KSO directly,
    // and OBRROCZ comes before OBRMC.
    case 13:
      return {kso,      rozlicz,  closeAll, obrrocz, obrmc,   koszty,  kontap, defplk,
              slowniki, slowdef, slowspec, reports, rdzienn, ppk,     planb};
    // An entry outside 1 to 13, such as 0, gives an empty list, so nothing runs.
    default: return {};
  }
}

}  // namespace

void runMaintenanceChoice(int entry, const std::string& operation) {
  std::string status = "Proszę czekać trwa "_cp + (operation == "R" ? "reorganizacja zbioru " : "indeksowanie zbioru ");
  // Any operation other than "R" means indexing.
  std::string mode = operation == "R" ? "R" : "I";
  // Without the report generator its entry has nothing to work on.
  if (entry == 9 && !reportFiles()) {
    ui::notAvailable();
    return;
  }
  for (const MaintenanceStep& s : stepsOf(entry)) {
    // closeAll has an empty label and so shows no status.
    if (!s.label.empty()) uiCmt(status + s.label);
    // A failure has been told by the open service; the next table goes on.
    s.run(mode);
    uiCmt("");
  }
}

void OBSL_ZB(const std::string& operation) {
  std::vector<std::string> texts = maintenanceMenu();
  // The entries fill the inside of the frame at columns 45-78 with a blank at
  // each end, which the menu draws itself.
  std::vector<Value> items;
  for (const std::string& t : texts) items.emplace_back(t.substr(1, t.size() - 2));
  Value menu = Value::array(items);
  const int all = int(texts.size());
  // PgDn chooses "W. Wszystkie zbiory".
  Value saved = ui::SAVESETKEY(Value::array({Value(console::K_PGDN)}), Value(eval::makeBlock([](eval::Args&) {
                                 console::pushKeys({'W'});
                                 return Value();
                               })));
  // Puts the former PgDn handler back however the function is left, an exception included.
  struct Restore {
    Value saved;
    ~Restore() { ui::RESTSETKEY(saved); }
  } restore{saved};
  int start = 1;
  for (;;) {
    int chosen = ui::VACHOICE(7, 45, menu, start);
    // 1 is "Powrót"; a lower result leaves the menu too.
    if (chosen <= 1) break;
    start = chosen;
    // Choices count from 1 and entries from 0: choosing KSO gives 2 and runs entry 1, while the
    // last text gives 14 and runs 13.
    runMaintenanceChoice(chosen == all ? 13 : chosen - 1, operation);
    DBCLOSEANY();
  }
}

// ---------------------------------------------------------------------------
std::string structureFault(const xbase::Structure& table, const xbase::Structure& wanted) {
  // The first fault found is the one returned. With equal counts each field of the table is looked
  // up by name, ignoring case; the order of the fields is not compared.
  if (table.size() != wanted.size()) return ";Zła ilość pól.;"_cp;
  for (const auto& f : table) {
    const xbase::FieldDef* w = nullptr;
    for (const auto& c : wanted)
      if (eval::upper(c.name) == eval::upper(f.name)) w = &c;
    if (!w) return ";Brak we wzorcu pola "_cp + f.name + ".;";
    if (w->width != f.width) return ";Zła dlugość pola "_cp + f.name + ".;";
    // A field of another kind or precision would be read wrong.
    if (w->type != f.type || w->decimals != f.decimals) return ";Nieobsługiwany rodzaj wady.;"_cp;
  }
  return "";
}

// For WZOR only the number of fields is compared, with fieldCount, and wanted is not used. Any
// other table is compared with wanted; one that is not open has an empty structure here and fails
// on the count unless wanted is empty too.
bool SPR_STRU(const std::string& alias, const xbase::Structure& wanted, int fieldCount) {
  std::string name = eval::upper(text::trim(alias));
  xbase::Area* a = xbase::workspace().find(name);
  xbase::Structure table = a ? a->structure() : xbase::Structure{};
  std::string reason;
  if (name == "WZOR") {
    if (int(table.size()) != fieldCount) reason = ";Zła ilość pól.;"_cp;
  } else {
    reason = structureFault(table, wanted);
    // PACZKA is also accepted in the form of STRUC_PACZ(true), but this second try is made only
    // when the field count differs from wanted; if it fails too, its reason is the one shown.
    if (!reason.empty() && name == "PACZKA" && table.size() != wanted.size())
      reason = structureFault(table, STRUC_PACZ(true));
  }
  if (reason.empty()) return true;
  alert("   Struktura zbioru: " + alias + " jest nieprawidłowa.   "_cp + ";" + reason + ";" +
            "Jego użycie przez system nie jest możliwe."_cp,
        {"     Naciśnij ENTER     "_cp});
  return false;
}

// Gives the file name and index keys of a known table through the references. "kso" yields
// KSO.DBF, KONTO and UPPER(NAZWA), with key3 to key5 left as the caller passed them; "PACZKA.001"
// is looked up as PACZKA but keeps its extension in file. An unknown alias is told and ends the
// program.
void UST_POLI(const std::string& alias, std::string& file, std::string& key1, std::string& key2, std::string& key3,
              std::string& key4, std::string& key5) {
  struct Keys {
    const char* alias;
    std::vector<const char*> keys;
  };
  static const Keys table[] = {
      {"BLPOL", {"KONTO+NRDOW"}},
      {"DOWOD", {"NRDOW"}},
      {"FROB", {"KONTO"}},
      {"GENRAP", {"LP", "MNEMONIK", "(STRONA*1000000)+(WIERSZ*1000)+KOLUMNA+LP"}},
      {"RAP", {"NR"}},
      {"KODY", {"NRKODU"}},
      {"KONTAP", {"KONTO"}},
      {"KORBO", {"NRDOW"}},
      {"KOSZTY", {"KONTO4+KONTO5"}},
      {"KSO", {"KONTO", "UPPER(NAZWA)"}},
      {"DEFPLK", {"KONTO", "UPPER(NAZWA)", "UPPER(SKROT)"}},
      {"NOWEKONT", {"KONTO"}},
      {"OBRMC", {"KONTO+NRDOW"}},
      {"OBRROCZ", {"KONTO+MM+NRDOW"}},
      {"PACZKA", {"NRDOW"}},
      {"ROBMC", {"KONTO+NRDOW"}},
      {"ROZLICZ", {"KONTO+FAKTURA+RRMM+NRDOW"}},
      {"PP", {"UPPER(TYPE)+UPPER(NAME)"}},
      {"SLOWNIKI", {"UPPER(IDENT)+SUBKONTO", "UPPER(IDENT)+UPPER(OPIS1)"}},
      {"SLOWDEF", {"UPPER(IDENT)", "UPPER(SLOWNIK)"}},
      {"SLOWSPEC", {"SYNT+STR(POZPOCZ,2,0)", "UPPER(SLOWNIK)"}},
  };
  std::string name = eval::upper(text::trim(alias));
  std::string base = name.substr(0, name.find('.'));
  for (const Keys& k : table) {
    if (base != k.alias) continue;
    file = name.find('.') == std::string::npos ? name + ".DBF" : name;
    std::string* out[] = {&key1, &key2, &key3, &key4, &key5};
    // out has five places, so a row of the table may hold at most five keys.
    for (std::size_t i = 0; i < k.keys.size(); ++i) *out[i] = k.keys[i];
    return;
  }
  alert("Nierozpoznany parametr funkcji ust_poli: " + alias);
  session::endProgram(1);
}

namespace {

xbase::Structure structureFrom(const Value& v) {
  xbase::Structure s;
  if (!v.isArray()) return s;
  for (const Value& f : v.array()->items) {
    // An element that is no array or has fewer than three items is dropped, so SPR_STRU then
    // compares a smaller field count.
    if (!f.isArray() || f.array()->items.size() < 3) continue;
    const auto& e = f.array()->items;
    xbase::FieldDef d;
    d.name = eval::upper(text::trim(e[0].text()));
    // Only the first letter counts, in upper case: "numeric" gives N. An empty type or one that is
    // not text gives C.
    d.type = e[1].isText() && !e[1].text().empty() ? char(eval::upperChar(static_cast<unsigned char>(e[1].text()[0]))) : 'C';
    d.width = int(e[2].number());
    d.decimals = e.size() > 3 ? int(e[3].number()) : 0;
    s.push_back(d);
  }
  return s;
}

// Bridges the evaluator's nested arrays to SPR_STRU's structure; a count left out becomes 0, which
// only the WZOR check reads.
bool sprStru(const std::string& alias, const Value& structure, std::optional<int> count) {
  return SPR_STRU(alias, structureFrom(structure), count.value_or(0));
}

}  // namespace

namespace {

// These are the names the evaluator knows; SPR_STRU leads to sprStru because its structure arrives
// as an array.
constexpr eval::FnRow kMaintenanceFunctions[] = {
    {"OBSL_ZB", eval::typed<&OBSL_ZB>},
    {"INI1", eval::typed<&INI1>},
    {"INI3", eval::typed<&INI3>},
    {"INI4", eval::typed<&INI4>},
    {"INI5", eval::typed<&INI5>},
    {"INI6", eval::typed<&INI6>},
    {"INI7", eval::typed<&INI7>},
    {"INI8", eval::typed<&INI8>},
    {"INI9", eval::typed<&INI9>},
    {"INI10", eval::typed<&INI10>},
    {"INI11", eval::typed<&INI11>},
    {"INI12", eval::typed<&INI12>},
    {"INI13", eval::typed<&INI13>},
    {"SPR_STRU", eval::typed<&sprStru>},
    {"UST_POLI", eval::typed<&UST_POLI>},
};

}  // namespace

void registerMaintenanceFunctions() { eval::registerFunctions(kMaintenanceFunctions); }

}  // namespace zux::data
