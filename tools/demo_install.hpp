#pragma once
// The demo installation: what the suite's administration module would have set
// up on a data drive, built with the program's own table code under the root
// folder (ZUX_ROOT): the users table with the administrator and a second user
// of the finance module, the error log and the change audit trail, one firm
// with one data set for a year and its folders, the width template and the
// module settings of that year.
#include <string>

namespace zux::tools {

struct DemoResult {
  bool ok = false;
  std::string message;  // code page 852
};

// True when the root already holds an installation (users or data-set tables).
bool installationExists();

// Creates the installation for the fiscal year `year` (starting in January).
// Refuses, creating nothing, when an installation exists. The evaluator's data
// functions and the open service must be set up (setUpForDemo does it).
DemoResult createDemoInstallation(int year);

// Chooses the demo firm's data set of the year for this process, as the data-set
// choice at start-up does: its folders, the module settings and field widths.
bool chooseDemoSet(int year);

// Gives the demo firm's data set of the year a folder of another module's class
// ("04_BA0" -> "\RV\KL\"), for tests of the suite's tables; the folder is made.
bool addDemoClass(int year, const std::string& code, const std::string& folder);

// The year's ledger of the demo firm, ready for booking: a small plan and chart
// of accounts (settlement, cost and off-balance accounts among them), the
// journals, and the other tables of the year empty. Call after
// createDemoInstallation; refuses when the year already has a chart.
DemoResult createDemoLedger(int year);

// Adds (or changes) a user of the installation with every firm and data set
// allowed: number "0".."99", rights one digit per system (position 4 the
// finance module), no password. False with the message in *error.
bool storeDemoUser(const std::string& number, const std::string& ident, const std::string& name,
                   const std::string& rights, std::string* error = nullptr);

// The printer of the demo for the operating-system user who runs the tool (the
// definitions live in his key-value store, ZUX_REGISTRY): one virtual printer,
// the default, which writes what it prints as text to a file named at each
// printout, with its plain-text driver in the installation's PRINTERS.CFG
// (written when there is none), and the printer setup's test form "frmtest"
// beside it. Definitions the user already has are left as they are.
DemoResult defineDemoPrinter();

// The installation's folder "praca" (where the program runs) and the launcher's
// menu script "wmenu.scr" with one entry that starts the finance module, the
// program `zuxProgram` run in that folder.
DemoResult writeDemoMenu(const std::string& zuxProgram);

// Registers what the table code needs with the evaluator, installs the session
// as the data layer's frontend and opens a headless console for the messages
// nobody reads.
void setUpForDemo();

}  // namespace zux::tools
