#include "demo_install.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "data/areas.hpp"
#include "data/audit.hpp"
#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/widths.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/functions.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "ui/alert.hpp"
#include "ui/setup.hpp"

namespace zux::tools {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

namespace {

const char* const kInstall = "\\RV\\INSTAL\\";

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
  if (ec) {
    r.message = "Nie można utworzyć katalogów w "_cp + os::root() + ": " + ec.message();
    return r;
  }
  os::ScopeGuard closeTables([] { data::TAVOCLOSEALL({3, 20, 21, 22, 23, 24, 125}); });

  // The administrator: user number 0, every right, no password.
  std::string error;
  if (!storeDemoUser("0", "ADMIN", "Administrator", std::string(20, '0'), &error)) {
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
      group.put("NAZWA1", Value("Firma Demo Sp. z o.o."));
      group.put("NAZWA2", Value("ul. Przykładowa 1"_cp));
      group.put("NAZWA3", Value("00-001 Warszawa"));
      group.put("NAZWAF1", Value("Firma Demo Sp. z o.o."));
      group.put("KOD_POCZ", Value("00-001"));
      group.put("MIASTO", Value("Warszawa"));
      group.put("ULICA", Value("ul. Przykładowa 1"_cp));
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
  r.ok = true;
  r.message = "Utworzono instalację demonstracyjną w "_cp + os::root() + " (rok " + std::to_string(year) +
              "); administrator ADMIN bez hasła."_cp;
  return r;
}

}  // namespace zux::tools
