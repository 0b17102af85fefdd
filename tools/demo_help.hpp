#pragma once
// The help table of the demo installation: made through the table catalogue
// as every other table of the installation, and filled with the finance
// module's help texts for the screens a new user meets first (the main menu,
// the documents menu and document entry with its keys, the ledger's registers,
// the printouts' menus and forms, the financial reports).
#include "demo_install.hpp"

namespace zux::tools {

// Creates the help table when it is missing and adds the texts it does not
// hold yet (a text of the same name and module is left as it is). The
// evaluator's data functions and the open service must be set up.
DemoResult createDemoHelp();

}  // namespace zux::tools
