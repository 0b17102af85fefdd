#pragma once
// The reports menu tree: the top reports menu (MENUWY, and XMWY_M with the
// administration of the standalone reports mode), its sub-menus and the menus
// that are reached only by name. Every menu function takes (information flag,
// parent position, row, column), runs the toolkit's menu loop and returns the
// position chosen last.
#include <optional>
#include <string_view>
#include <vector>

#include "ui/menu_loop.hpp"

namespace zux::reports {

int MENUWY(bool showInfo, int level, int row, int col);
int XMWY_M(bool showInfo, int level, int row, int col);
int ADMIN_M(bool showInfo, int level, int row, int col);

// The entries of a menu function of the tree as they are built now (before the
// rights gating); nothing for a name that is not one of them.
std::optional<ui::MenuDef> reportMenu(std::string_view name);
// The names of the menu functions, in the order of the tree.
std::vector<std::string_view> reportMenuNames();
// Runs the menu function of that name; 0 for a name that is not one of them.
int runReportMenu(std::string_view name, bool showInfo, int level, int row, int col);

// Registers every menu function with the evaluator by its name.
void registerMenuFunctions();

}  // namespace zux::reports
