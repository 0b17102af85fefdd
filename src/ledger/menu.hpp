#pragma once
// The ledger registers menu, "2 Księgi rachunkowe" of the main menu: each
// entry loads the ledger register group and opens its member in the register
// window service.
#include "ui/menu_loop.hpp"

namespace zux::ledger {

// FKEWID (information flag, mode, row, column): declares the variables the
// registers share while the menu runs (the account-group selection, the menu
// loop flag, the run kind, the module's name and title, the work variables)
// and runs MENUEW; the module's name and title come back when it ends.
int FKEWID(bool info, int mode, int row, int col);
// MENUEW (the same arguments): the menu; the position of the last choice.
int MENUEW(bool info, int mode, int row, int col);
// The menu's entries, as MENUEW shows them before the rights hide any.
ui::MenuDef ledgerMenu();

}  // namespace zux::ledger
