#include "demo_install.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "data/widths.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "startup/functions.hpp"
#include "startup/login.hpp"
#include "startup/session.hpp"
#include "ui/alert.hpp"
#include "ui/setup.hpp"

namespace zux::tools {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

namespace {

const char* const kInstall = "\\RV\\INSTAL\\";

// The data set's classes and the folders they map to.
struct DemoClass {
  const char* code;
  const char* name;
  const char* folder;
};
const DemoClass kClasses[] = {
    {"00_FIN", "Parametry finansowe", "\\RV\\FK\\DEMO\\"},
    {"01_BA1", "Dane finansowe roku", "\\RV\\FK\\DEMO\\"},
    {"01_DO1", "Korekty bilansu otwarcia", "\\RV\\FK\\DEMO\\BO\\"},
    {"01_RA1", "Definicje raportow", "\\RV\\FK\\DEMO\\RAPORTY\\"},
    {"01_RA5", "Algorytmy generatora", "\\RV\\FK\\DEMO\\ALGORYTM\\"},
    {"05_WAL", "Waluty", "\\RV\\FK\\WALUTY\\"},
    {"09_FIN", "Archiwum", "\\RV\\FK\\DEMO\\ARCHIWUM\\"},
};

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

// Appends one record to the table open in the catalogue number's work area.
void append(int number, const std::vector<std::pair<const char*, Value>>& fields) {
  xbase::Area& a = xbase::workspace().area(number);
  a.append();
  for (const auto& [name, value] : fields) a.put(name, value);
  a.commit();
}

// The check value of the administrator's empty password, as the login service
// computes it; 0 while that service is not part of the program.
double emptyPasswordValue() {
  if (!eval::functionExists("H_CHKSUM")) return 0;
  eval::Args a{Value(std::string()), Value(" 0")};
  return eval::callFunction("H_CHKSUM", a).number();
}

// The account split of the settings, rewritten to suit the account width: the
// defaults of a new module split an account of 5 characters.
bool setAccountSplit(const std::string& memFile, int year, const std::array<int, 5>& split) {
  eval::PrivateScope scope;
  for (const auto& [name, value] : startup::moduleSettingDefaults(year, 1)) scope.declare(name, value);
  if (!eval::restoreMem(memFile)) return false;
  for (int i = 0; i < 5; ++i) eval::varSet("MEMK" + std::to_string(i + 1), Value(split[static_cast<std::size_t>(i)]));
  return eval::saveMem(memFile, "MEM*");
}

}  // namespace

bool installationExists() {
  std::string inst = os::findNoCase(local(kInstall));
  for (const char* f : {"UZYTK.DBF", "SETHEADS.DBF", "SETGROUP.DBF", "SETCLASS.DBF", "SETITEMS.DBF"})
    if (os::exists(os::findNoCase(inst + f))) return true;
  return false;
}

void setUpForDemo() {
  if (!console::isOpen()) console::openHeadless(25, 80);
  startup::registerUtilityFunctions();
  data::registerDataFunctions();
  data::installOpenService();
  ui::setupUi();
  startup::registerLoginFunctions();
  startup::registerSessionFunctions();
}

DemoResult createDemoInstallation(int year) {
  DemoResult r;
  if (installationExists()) {
    r.message = "Instalacja już istnieje w "_cp + os::root() + " - niczego nie zmieniono.";
    return r;
  }
  std::error_code ec;
  fs::create_directories(local(kInstall), ec);
  for (const DemoClass& c : kClasses) fs::create_directories(local(c.folder), ec);
  if (ec) {
    r.message = "Nie można utworzyć katalogów w "_cp + os::root() + ": " + ec.message();
    return r;
  }

  // The tables of the installation are created by the open service from their
  // catalogue entries, then filled.
  std::map<std::string, std::string> classes;
  for (const DemoClass& c : kClasses) classes[c.code] = c.folder;
  data::setClassFolderResolver([&classes](std::string_view cls) -> std::optional<std::string> {
    auto it = classes.find(std::string(cls));
    if (it == classes.end()) return std::nullopt;
    return it->second;
  });
  struct ResetResolver {
    ~ResetResolver() {
      data::TAVOCLOSEALL({3, 20, 21, 22, 23, 24, 125});
      data::setClassFolderResolver(nullptr);
    }
  } reset;

  for (int n : {3, 20, 21, 22, 23, 24})
    if (!data::TAVOOPEN(n, {}, "AP")) {
      r.message = "Nie można utworzyć tabeli nr "_cp + std::to_string(n) + " w " + os::root();
      return r;
    }

  append(3, {{"NR_UZYTK", Value(" 0")},
             {"IDENT", Value("ADMIN")},
             {"NAZWISKO", Value("Administrator")},
             {"HASLO", Value(emptyPasswordValue())},
             {"UPR", Value(std::string(20, '0'))},
             {"SETS", Value(std::string(ui::ALL_MARKER))},
             {"GROUPS", Value(std::string(ui::ALL_MARKER))},
             {"WYDRUK", Value(std::string(26, '1'))},
             {"AKTYWNY", Value(true)}});

  append(23, {{"SETGROUP", Value("DEMO")},
              {"NAME", Value("Firma demonstracyjna")},
              {"GROUP", Value(1)},
              {"NAZWA1", Value("Firma Demo Sp. z o.o.")},
              {"NAZWA2", Value("ul. Przykładowa 1"_cp)},
              {"NAZWA3", Value("00-001 Warszawa")},
              {"KOD_POCZ", Value("00-001")},
              {"MIASTO", Value("Warszawa")},
              {"ULICA", Value("ul. Przykładowa 1"_cp)},
              {"NAZWAF1", Value("Firma Demo Sp. z o.o.")},
              {"WALUTA", Value("ZLN")}});

  append(20, {{"SET", Value(1)},
              {"NAME", Value("Finanse " + std::to_string(year))},
              {"SYSTEMS", Value("4")},
              {"SYMBOL", Value("FK")},
              {"SETGROUP", Value("DEMO")}});

  int number = 0;
  for (const DemoClass& c : kClasses) {
    ++number;
    append(22, {{"CLASS", Value(number)}, {"NAME", Value(c.name)}, {"TYPE", Value(c.code)}, {"PATH", Value(c.folder)}});
    append(21, {{"SET", Value(1)}, {"CLASS", Value(number)}, {"TYPE", Value(c.code)}});
  }

  // The width template of the year, completed by the open service with the
  // module's other columns as the module itself would.
  std::string settings = local(kDemoSettingsFolder);
  try {
    xbase::Workspace::create(settings + "FKWZOR.DBF", data::fkwzorStructure(demoWidths()));
  } catch (const eval::RuntimeError& e) {
    r.message = "Nie można utworzyć FKWZOR.DBF: "_cp + e.what();
    return r;
  }
  if (!data::TAVOOPEN(125, {}, "P")) {
    r.message = "Nie można otworzyć FKWZOR.DBF w "_cp + settings;
    return r;
  }
  std::string error;
  if (!startup::writeDefaultSettings(settings, year, 1, &error) ||
      !setAccountSplit(os::findNoCase(settings + "FKMEM.MEM"), year, data::defaultSplit(demoWidths()[data::Width::K]))) {
    r.message = error.empty() ? "Nie można zapisać parametrów modułu w "_cp + settings : error;
    return r;
  }
  r.ok = true;
  r.message = "Utworzono instalację demonstracyjną w "_cp + os::root() + " (rok " + std::to_string(year) +
              "); administrator ADMIN bez hasła."_cp;
  return r;
}

}  // namespace zux::tools
