#include "demo_install.hpp"
#include "demo_help.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "accounts/checks.hpp"
#include "accounts/settings.hpp"
#include "accounts/structure.hpp"
#include "data/areas.hpp"
#include "data/audit.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/functions.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "output/printers.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "session/functions.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "statement_templates_data.hpp"
#include "ui/alert.hpp"
#include "ui/setup.hpp"

namespace zux::tools {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

namespace {

const char* const kInstall = "\\RV\\INSTAL\\";
// The firm's folder of audit files.
const char* const kAuditFiles = "\\RV\\JPK\\";
// The row templates of the e-financial statements' data entry.
const char* const kTemplates = "\\RV\\EKRANY\\";
// The folder the program runs in: its own small files (last login, last set).
const char* const kWork = "\\praca\\";

std::string local(const std::string& folderText) {
  std::optional<std::string> p = os::mapPath(folderText);
  return p ? *p : std::string();
}

// The widths an installation of the module starts with.
data::Widths demoWidths() {
  using W = data::Width;
  data::Widths w;
  w[W::D] = 10;
  w[W::F] = 14;
  w[W::DOST] = 14;
  w[W::K] = 13;
  w[W::K4] = 13;
  w[W::K5] = 13;
  w[W::KD] = 6;
  w[W::N] = 40;
  w[W::T] = 30;
  w[W::WBO] = 17;
  w[W::DA] = 30;
  w[W::W] = 17;
  w[W::GR] = 2;
  w[W::NR] = 6;
  w[W::ST] = 1;
  w[W::RM] = 6;
  w[W::MM] = 2;
  w[W::TS] = 1;
  w[W::ZB] = 12;
  w[W::RO] = 1;
  return w;
}

// The account split of the settings, rewritten to suit the account width: the
// defaults of a new module split an account of 5 characters.
bool setAccountSplit(const std::string& memFile, int year, const std::array<int, 5>& split) {
  eval::PrivateScope scope;
  for (const auto& [name, value] : session::moduleSettingDefaults(year, 1)) scope.declare(name, value);
  if (!eval::restoreMem(memFile)) return false;
  for (int i = 0; i < 5; ++i) eval::varSet("MEMK" + std::to_string(i + 1), Value(split[static_cast<std::size_t>(i)]));
  return eval::saveMem(memFile, "MEM*");
}

}  // namespace

bool storeDemoUser(const std::string& number, const std::string& ident, const std::string& name,
                   const std::string& rights, std::string* error) {
  session::UserSpec user;
  user.number = number;
  user.ident = ident;
  user.name = name;
  user.rights = rights;
  if (!session::storeUser(user, error)) return false;
  if (!data::TAVOOPEN(3, {}, "P")) {
    if (error) *error = "Nie można otworzyć tabeli użytkowników w "_cp + os::root();
    return false;
  }
  xbase::AreaScope scope(3);
  xbase::Area& users = xbase::workspace().area(3);
  std::string padded = number.size() < 2 ? text::padLeft(number, 2) : number;
  bool done = false;
  for (users.goTop(); !users.eof(); users.skip(1))
    if (users.get("NR_UZYTK").text() == padded && data::LOCKREC(false)) {
      users.put("SETS", Value(std::string(ui::ALL_MARKER)));
      users.put("GROUPS", Value(std::string(ui::ALL_MARKER)));
      users.commit();
      users.unlock();
      done = true;
    }
  data::TAVOCLOSE(3);
  if (!done && error) *error = "Nie można zapisać użytkownika "_cp + ident;
  return done;
}

bool installationExists() {
  std::string inst = os::findNoCase(local(kInstall));
  for (const char* f : {"UZYTK.DBF", "SETHEADS.DBF", "SETGROUP.DBF", "SETCLASS.DBF", "SETITEMS.DBF"})
    if (os::exists(os::findNoCase(inst + f))) return true;
  return false;
}

void setUpForDemo() {
  if (!console::isOpen()) console::openHeadless(25, 80);
  session::registerUtilityFunctions();
  data::registerDataFunctions();
  data::installOpenService();
  ui::setupUi();
  session::registerLoginFunctions();
  session::registerDataSetFunctions();
  session::registerSessionFunctions();
  session::install();
}

DemoResult createDemoInstallation(int year) {
  DemoResult r;
  if (installationExists()) {
    r.message = "Instalacja już istnieje w "_cp + os::root() + " - niczego nie zmieniono.";
    return r;
  }
  std::error_code ec;
  fs::create_directories(local(kInstall), ec);
  if (!ec) fs::create_directories(local(kAuditFiles), ec);
  if (!ec) fs::create_directories(local(kTemplates), ec);
  if (ec) {
    r.message = "Nie można utworzyć katalogów w "_cp + os::root() + ": " + ec.message();
    return r;
  }
  for (const TemplateFile& f : statementTemplateFiles()) {
    const std::string name(f.name);
    if (!os::writeFileAtomically(local(kTemplates + name), f.bytes)) {
      r.message = "Nie można zapisać "_cp + name + " w " + os::root();
      return r;
    }
  }
  os::ScopeGuard closeTables([] { data::TAVOCLOSEALL({3, 20, 21, 22, 23, 24, 125}); });

  // The administrator: user number 0, every right, no password.
  std::string error;
  if (!storeDemoUser("0", "ADMIN", "Administrator", std::string(20, '0'), &error)) {
    r.message = error;
    return r;
  }

  // A user for a second station: number 1, the lowest level of the finance
  // module (documents, registers, reports; no posting), no other system, no
  // password.
  if (!storeDemoUser("1", "OPERATOR", "Operator", "6665" + std::string(16, '6'), &error)) {
    r.message = error;
    return r;
  }

  // The error log and the change audit trail, which the program only writes to
  // when the installation keeps them.
  if (!data::TAVOOPEN(13, {}, "AP")) {
    r.message = "Nie można utworzyć ERRORLOG.DBF w "_cp + os::root();
    return r;
  }
  data::TAVOCLOSE(13);
  try {
    xbase::Workspace::create(local(std::string(kInstall) + data::kAuditTable), data::auditTableStructure());
  } catch (const eval::RuntimeError& e) {
    r.message = "Nie można utworzyć REJZMIA.dbf: "_cp + e.what();
    return r;
  }

  // One firm with one data set of the year, its classes and folders.
  session::DataSetSpec set;
  set.groupCode = "DEMO";
  set.groupName = "Firma demonstracyjna";
  set.setName = "Finanse " + std::to_string(year);
  set.symbol = "FK";
  set.systems = "4";
  set.classes = session::financeClasses("\\RV\\", year);
  if (session::createDataSet(set) == 0) {
    r.message = "Nie można utworzyć zestawu danych w "_cp + os::root();
    return r;
  }
  if (data::TAVOOPEN(23, {}, "P")) {
    xbase::AreaScope scope(23);
    xbase::Area& group = xbase::workspace().area(23);
    group.goTop();
    if (!group.eof() && data::LOCKREC(false)) {
      // The name lines hold the name alone: the audit files and the
      // e-statements file their three lines joined as the firm's full name.
      group.put("NAZWA1", Value("Firma Demo Sp. z o.o."));
      group.put("NAZWAF1", Value("Firma Demo Sp. z o.o."));
      group.put("KOD_POCZ", Value("00-001"));
      group.put("MIASTO", Value("Warszawa"));
      group.put("ULICA", Value("ul. Przykładowa 1"_cp));
      // What the audit files take from the firm: the identifiers, the address
      // in its parts, the tax office and the folder of the files.
      group.put("NIP", Value("526-123-45-67"));
      group.put("REGON", Value("142200000"));
      group.put("WOJ", Value("mazowieckie"));
      group.put("POWIAT", Value("Warszawa"));
      group.put("GMINA", Value("Warszawa"));
      group.put("ULICA1", Value("Przykładowa"_cp));
      group.put("NRDOMU", Value("1"));
      group.put("POCZTA", Value("Warszawa"));
      group.put("KODUS", Value("1435"));
      group.put("PATHJPK", Value(kAuditFiles));
      group.commit();
      group.unlock();
    }
  }

  // The width template of the year, completed by the open service with the
  // module's other columns as the module itself would, and the year's settings.
  std::string finFolder;
  for (const auto& [code, folder] : set.classes)
    if (code == "00_FIN") finFolder = folder;
  std::string settings = local(finFolder);
  try {
    xbase::Workspace::create(settings + "FKWZOR.DBF", data::fkwzorStructure(demoWidths()));
  } catch (const eval::RuntimeError& e) {
    r.message = "Nie można utworzyć FKWZOR.DBF: "_cp + e.what();
    return r;
  }
  if (!data::TAVOOPEN(125, {}, "P", nullptr, finFolder)) {
    r.message = "Nie można otworzyć FKWZOR.DBF w "_cp + settings;
    return r;
  }
  if (!session::writeDefaultSettings(settings, year, 1, &error)) {
    r.message = error;
    return r;
  }
  if (!setAccountSplit(os::findNoCase(settings + "FKMEM.MEM"), year, data::defaultSplit(demoWidths()[data::Width::K]))) {
    r.message = "Nie można zapisać parametrów modułu w "_cp + settings;
    return r;
  }
  // The help table, with the texts a new user finds on F1.
  if (DemoResult help = createDemoHelp(); !help.ok) return help;
  r.ok = true;
  r.message = "Utworzono instalację demonstracyjną w "_cp + os::root() + " (rok " + std::to_string(year) +
              "); użytkownicy bez haseł: ADMIN (administrator) i OPERATOR."_cp;
  return r;
}

namespace {

// The printer setup's test form "frmtest" in the installation folder (left as
// it is when there is one): a frame drawn with the box characters, the Polish
// letters, and the date of the printout as its one field.
bool writeTestForm(std::string* error) {
  const std::string folder = local(kInstall);
  const std::string table = folder + "{frmtest.DBF";
  if (os::exists(os::findNoCase(table))) return true;
  constexpr int kWidth = 60;
  auto framed = [&](const std::string& text) {
    std::string line = "║ "_cp + text;
    line.resize(kWidth - 1, ' ');
    return line + "║"_cp;
  };
  std::string top = "╔"_cp, bottom = "╚"_cp;
  for (int i = 0; i < kWidth - 2; ++i) {
    top += "═"_cp;
    bottom += "═"_cp;
  }
  const std::vector<std::string> lines = {top + "╗"_cp,
                                          framed("FORMULARZ TESTOWY"),
                                          framed("Polskie litery: ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż"_cp),
                                          framed("Data wydruku:"),
                                          bottom + "╝"_cp};
  try {
    xbase::Workspace::create(table, {{"LINIA", 'C', kWidth, 0}, {"NRLINII", 'N', 4, 0}, {"ZNAKI", 'C', 42, 0}});
    xbase::Workspace ws;
    xbase::Area& a = ws.use(table, {.alias = "FRMTEST", .share = xbase::Share::Exclusive});
    int n = 0;
    for (const std::string& l : lines) {
      a.append();
      a.put("LINIA", Value(l));
      a.put("NRLINII", Value(++n));
      a.put("ZNAKI", Value(""));
    }
    ws.closeAll();
  } catch (const std::exception& e) {
    if (error) *error = "Nie można utworzyć formularza testowego: "_cp + e.what();
    return false;
  }
  // The date on the fourth line, from its 17th column.
  const std::vector<eval::MemEntry> variables = {{"F_ZMMAX", Value("1")}, {"F_ZM", Value("DTOC(DATE())\x01")},
                                                 {"F_PI", Value("\x01")},   {"F_WI", Value("004")},
                                                 {"F_KO", Value("017")},     {"F_DR", Value("   ")}};
  std::string why;
  if (!eval::writeMemFile(folder + "{frmtest.mem", variables, &why)) {
    if (error) *error = "Nie można zapisać formularza testowego: "_cp + why;
    return false;
  }
  return true;
}

}  // namespace

DemoResult defineDemoPrinter() {
  DemoResult r;
  // Its driver: a new line and a new page as in a print file, no other codes.
  const std::string drivers =
      "; Sterowniki drukarek instalacji demonstracyjnej\r\n"
      "5,6,7,8,9,10\r\n"
      ",,,,Zmiana wiersza,Zmiana strony\r\n"
      "TEKST,Tekst bez kodow sterujacych,,,13 10,12 13\r\n";
  os::WriteResult written = os::writeFileAtomically(local(std::string(kInstall) + "PRINTERS.CFG"), drivers,
                                                    os::IfExists::keep);
  if (!written && written.error != EEXIST) {
    r.message = "Nie można zapisać PRINTERS.CFG w "_cp + os::root() + ": " + std::strerror(written.error);
    return r;
  }
  if (!writeTestForm(&r.message)) return r;
  session::INITDEFPRMS();
  session::INITVALPRMS("");
  Value stored = session::GETPARVAL("PRINTERS");
  r.ok = true;
  if (stored.isArray() && !stored.array()->items.empty()) {
    r.message = "Definicje drukarek użytkownika pozostawiono bez zmian."_cp;
    return r;
  }
  output::PrinterDef d;
  d.name = d.device = "Drukarka wirtualna";
  d.driver = "TEKST";
  d.type = output::PRN_DOT;
  d.isDefault = true;
  r.ok = session::UPDATEVALPRM("PRINTERS", "", Value::array({output::definitionValue(d)}));
  r.message = r.ok ? "Drukarka domyślna: "_cp + d.name + " (wydruk do zbioru)."
                   : "Nie można zapisać definicji drukarki w "_cp + os::registry::root();
  return r;
}

DemoResult writeDemoMenu(const std::string& zuxProgram) {
  DemoResult r;
  std::error_code ec;
  fs::create_directories(local(kWork), ec);
  if (ec) {
    r.message = "Nie można utworzyć katalogu "_cp + local(kWork) + ": " + ec.message();
    return r;
  }
  const std::string script = "ACTION;Finanse i księgowość;F;4;Moduł finansowo-księgowy\r\n"_cp + kWork + ";" +
                             zuxProgram + ";F;F;F\r\nFUNCTION;;;MODULY\r\n";
  const std::string file = os::findNoCase(local(kInstall)) + "wmenu.scr";
  if (!os::writeFileAtomically(file, script)) {
    r.message = "Nie można zapisać "_cp + file;
    return r;
  }
  r.ok = true;
  r.message = "menu programu zux-menu: "_cp + file;
  return r;
}

bool addDemoClass(int year, const std::string& code, const std::string& folder) {
  if (!data::TAVOOPEN(20, {}, "P")) return false;
  os::ScopeGuard closeHeads([] { data::TAVOCLOSE(20); });
  xbase::Area& heads = xbase::workspace().area(20);
  const std::string name = "Finanse " + std::to_string(year);
  for (heads.goTop(); !heads.eof(); heads.skip()) {
    if (text::trim(heads.get("NAME").text()) == name && text::trim(heads.get("SETGROUP").text()) == "DEMO")
      return session::addDataSetClass(int(heads.get("SET").number()), code, folder);
  }
  return false;
}

bool chooseDemoSet(int year) {
  session::Descriptor d;
  d.set = 1;
  d.setName = "Finanse " + std::to_string(year);
  d.group = "DEMO";
  d.groupNumber = 1;
  d.groupName = "Firma demonstracyjna";
  for (const auto& [code, folder] : session::financeClasses("\\RV\\", year)) {
    session::ClassInfo c;
    c.path = folder;
    c.code = code;
    d.classes.push_back({code, c});
    std::error_code ec;
    fs::create_directories(local(folder), ec);
  }
  session::SETDRVRNEW(d);
  std::string settings = os::findNoCase(local(d.classes[0].second.path) + "FKMEM.MEM");
  if (!session::FKVARLOAD(settings)) return false;
  eval::varSet("FKARCHIWUM", Value(false));
  bool widths = data::LOAD_DL_X(true);
  data::TAVOCLOSE(125);
  return widths;
}

namespace {

struct DemoAccount {
  const char* konto;
  std::string nazwa;  // code page 852
  const char* typ;    // TYP_K: "R" settlement
  const char* koszt;  // "T" a cost account
  const char* pozabilans;
};

// Appends a record to the table of `alias` through the lock functions and lets
// `fill` write its fields.
template <class Fill>
bool appendTo(const char* alias, Fill fill) {
  xbase::Area* a = xbase::workspace().find(alias);
  if (!a) return false;
  xbase::workspace().select(a->number());
  if (!data::ADDREC(false)) return false;
  fill(*a);
  a->commit();
  a->unlock();
  return true;
}

}  // namespace

DemoResult createDemoLedger(int year) {
  DemoResult r;
  os::ScopeGuard closeTables([] { xbase::workspace().closeAll(); });
  if (!chooseDemoSet(year)) {
    r.message = "Nie można wczytać parametrów modułu roku "_cp + std::to_string(year);
    return r;
  }
  if (data::dataFileExists(data::SETARCH("01_BA1") + "KSO.DBF")) {
    r.message = "Rok "_cp + std::to_string(year) + " ma już plan kont - niczego nie zmieniono."_cp;
    return r;
  }
  const std::vector<DemoAccount> accounts = {
      {"010", "Środki trwałe"_cp, " ", " ", " "},
      {"100", "Kasa", " ", " ", " "},
      {"131", "Rachunek bankowy", " ", " ", " "},
      {"201", "Rozrachunki z odbiorcami", "R", " ", " "},
      {"202", "Rozrachunki z dostawcami", "R", " ", " "},
      {"401", "Zużycie materiałów i energii"_cp, " ", " ", " "},
      {"490", "Rozliczenie kosztów"_cp, " ", " ", " "},
      {"501", "Koszty działalności podstawowej"_cp, " ", "T", " "},
      {"700", "Przychody ze sprzedaży"_cp, " ", " ", " "},
      {"800", "Kapitał podstawowy"_cp, " ", " ", " "},
      {"860", "Wynik finansowy", " ", " ", " "},
      {"976", "Zobowiązania warunkowe"_cp, " ", " ", "T"},
  };
  bool ok = data::CREATE_DEFP() && data::OPENDEFP(false, "P") && data::CREATE_KSO() &&
            data::OPENKSO(false, std::nullopt, "P");
  // The plan as its register writes a new code: the flags, then the code, name
  // and kind with the structure cut to the length typed (here the synthetic
  // account alone); the chart as the chart check adds an account.
  for (const DemoAccount& d : accounts) {
    bool stored = false;
    ok = ok && appendTo("DEFPLK", [&](xbase::Area& a) {
      a.put("KOSZT", Value(d.koszt));
      a.put("POZABILANS", Value(d.pozabilans));
      accounts::PlanValues v;
      v.code = d.konto;
      v.name = d.nazwa;
      v.kind = d.typ;
      v.picture = accounts::defaultPicture();
      v.length = accounts::settings::MEMSYNT();
      stored = accounts::RP_PL(v);
    }) && stored;
  }
  for (const DemoAccount& d : accounts) ok = ok && accounts::addChartAccount(d.konto, d.nazwa);
  // With its chart made, the firm books to the chart's accounts alone: the
  // chart check of document entry is on.
  ok = ok && session::writeMemEntries(session::settingsFileIn(data::SETARCH("00_FIN")), {{"MEMKSO", Value(true)}});
  ok = ok && data::TAVOOPEN(117, {}, "AP");
  // The journals a clerk books documents into, for the administrator and the
  // operator, the users listed as the journals' register stores them.
  for (const auto& [code, name] : std::vector<std::pair<const char*, std::string>>{
           {"DZ ", "Dziennik główny"_cp}, {"KP ", "Kasa - przyjęcia"_cp}, {"BK ", "Bank"}})
    ok = ok && appendTo("RDZN", [&](xbase::Area& a) {
      a.put("DZIENNIK", Value(code));
      a.put("NAZWAD", Value(name));
      a.put("UZYTK", Value("0 1"));
    });
  // The settlements, the dictionaries, the costs, the new-accounts list, the
  // month's and year's postings and the catalogue of package folders, empty.
  ok = ok && data::CREATE_ROZL() && data::OPENROZL(false, false, "P") && data::CREATE_SLOW() &&
       data::OPENSLOW(false, "P") && data::CREATE_FS() && data::OPENSDEF(false, "P") && data::CREATE_SS() &&
       data::OPENSSPE(false, "P") && data::CREATE_KOSZ() && data::OPENKOSZ(false, "P") && data::CREATE_NOWEKONT() && data::CREATE_OM() &&
       data::OPENOM(std::nullopt, "P") && data::CREATE_OR() && data::OPENOR(std::nullopt, "P") &&
       data::TAVOOPEN(136, {}, "APC", nullptr, data::SETARCH("01_BA1"));
  if (!ok) {
    r.message = "Nie można utworzyć zbiorów księgi roku "_cp + std::to_string(year);
    return r;
  }
  r.ok = true;
  r.message = "Utworzono plan kont i dzienniki roku "_cp + std::to_string(year) + ".";
  return r;
}

}  // namespace zux::tools
