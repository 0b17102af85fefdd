/*
 * Wires the program together at start. Two adapter objects answer the questions that the toolkit
 * and the session ask of the parts above them, mostly by passing each call to the function that
 * does the work. The set-up registers the functions of the parts one after another and hands over
 * the adapters midway, before the output, the registers and the accounting parts are set up. Both
 * adapters end the work through the same function, so leaving from either side takes one path.
 */
#include "startup/setup.hpp"

#include <string>
#include <vector>

#include "accounts/setup.hpp"
#include "accounts/structure.hpp"
#include "booking/functions.hpp"
#include "booking/parameters/old_codes.hpp"
#include "catalogue/providers.hpp"
#include "data/functions.hpp"
#include "data/hotkeys.hpp"
#include "data/open.hpp"
#include "fintools/functions.hpp"
#include "generator/generator.hpp"
#include "ledger/functions.hpp"
#include "output/setup.hpp"
#include "payments/functions.hpp"
#include "registers/application.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"
#include "repgen/menu.hpp"
#include "reports/mode.hpp"
#include "session/children.hpp"
#include "session/datasets.hpp"
#include "session/errorsys.hpp"
#include "session/functions.hpp"
#include "session/install.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "session/program.hpp"
#include "session/session.hpp"
#include "startup/entry.hpp"
#include "startup/menus.hpp"
#include "statutory/setup.hpp"
#include "ui/application.hpp"
#include "ui/setup.hpp"

namespace zux::startup {

namespace {

// A value that is not text gives an empty string, so the names below need no check of their own
// for an unset parameter.
std::string textOf(const eval::Value& v) { return v.isText() ? v.text() : std::string(); }

// The register engine gives the toolkit its bar row and the clicks on its lists
// and hints.
class ToolkitApplication : public registers::RegisterApplication {
 public:
  bool userRight(int level) override { return session::USER_RIGHT(level); }
  bool administrator() override { return isAdministrator(); }
  void infoBox() override { INFOPROGRAMU(); }
  bool endOfWork() override { return KONIECPRACY(); }
  std::string moduleName() override { return session::GCFGNSS(); }
  std::string moduleFourthName() override { return session::GCFGNSSSS(); }
  int moduleNumber() override { return session::USER_SYSTEM(); }
  std::string dataSetName() override { return textOf(session::SETDRVRPAR(2)); }
  std::string branchName() override { return textOf(session::SETDRVRPAR(3)); }
  void screenResized() override { ui::redrawMenus(session::longTitle()); }
  int menuKeyWait() override {
    // The launcher's wait also reaps its children and reads its messages.
    if (session::IAMSHELL()) return session::SHELLINKEY();
    // Naming the class calls the toolkit's own wait directly, past any override in the register
    // engine's class between them.
    return ui::Application::menuKeyWait();
  }
};

// Lets the session reach the registers, accounts, generator and booking through its own interface
// instead of calling them itself.
class SessionProgram : public session::Program {
 public:
  bool endOfWork() override { return KONIECPRACY(); }
  std::vector<std::string> openRegisterWindows() override { return registers::CHECKMTEWID(); }
  void registerKeysOff() override { registers::UNSET_T(); }
  void registerKeysOn() override { registers::SET_T(); }
  std::string planStructure(const std::string& synthetic) override { return accounts::ROB_STRUKT(synthetic); }
  std::string defaultStructure() override { return accounts::defaultPicture(); }
  bool generatorRun(const std::string& text) override {
    std::string error;
    // The caller learns only whether the run succeeded: the error text is dropped with this local.
    return generator::PKTWORZ(text, false, error);
  }
  bool convertOldCodes(const std::string& folder) override { return booking::FK_KONW(folder); }
};

}  // namespace

void install() {
  // Per process, for the program's life.
  static ToolkitApplication application;
  // Static because the toolkit and the session are given bare addresses, which must stay valid
  // after this function returns. Another call would hand over the same two objects.
  static SessionProgram program;
  ui::setApplication(&application);
  session::setProgram(&program);
}

void setUp() {
  session::registerUtilityFunctions();  // the settings' functions with them
  data::registerDataFunctions();
  data::installOpenService();
  catalogue::setupCatalogue();
  ui::setupUi();
  data::INST_BAJERY();
  session::registerLoginFunctions();
  session::registerSessionFunctions();
  session::registerDataSetFunctions();
  registerEntryFunctions();
  data::registerFintoolsFunctions();
  session::install();
  // The unqualified name is this namespace's own function, which sets both adapters; the line
  // above calls the session's.
  install();
  session::ERRORSYS();
  output::setupOutput();
  registers::setupRegisters();
  reports::registerReportFunctions();
  booking::registerBookingFunctions();
  repgen::registerGeneratorFunctions();
  accounts::registerAccountFunctions();
  statutory::registerStatutoryFunctions();
  payments::registerPaymentFunctions();
  // Not a repeat of the repgen call above: the two functions share a name but belong to different
  // namespaces, and both are needed.
  generator::registerGeneratorFunctions();
  ledger::registerLedgerFunctions();
}

}  // namespace zux::startup
