#pragma once
// The menu loop every menu function of the program runs (the main menu and its
// sub-menus, the reports menus): a menu is a list of entries built afresh on
// every display (the rights and the year may change while it runs), gated by the
// user's rights, placed below and to the right of its parent, shown with the
// pop-up menu service and run until an entry sets the exit flag.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/by_name.hpp"
#include "platform/eval/value.hpp"

namespace zux::ui {

// What an entry does: it may set the exit flag (leave the menu) and change its
// own text; pos is its position in the menu's list.
using MenuAction = std::function<void(bool& exit, std::string& text, int pos)>;

struct MenuEntry {
  std::string text;  // first character: the selection key; empty: not shown
  std::string help;  // help-topic key
  MenuAction action;
  bool gated = true;  // removed for a user without access to the finance system
};

struct MenuDef {
  std::string title;
  std::vector<MenuEntry> entries;
};

// Removes the texts of gated entries when the user may not use them (the
// application's answer: rights of level 5 or the administrator); the entries
// keep their positions.
void applyGating(MenuDef& def);
// The texts the menu shows, in order.
std::vector<std::string> shownRows(const MenuDef& def);

// The menu loop: shows the menu built by `build` until an entry sets the exit
// flag and returns that entry's position. The parent position -1 places the menu
// at row 3, column 2, any other one row lower and ten columns right of row and
// col; with showInfo the application's information box is drawn.
// Esc counts as the first entry; a cleared WSK_KON shows the menu again without
// running the chosen entry.
int runMenu(bool showInfo, int parentPos, int row, int col, const std::function<MenuDef()>& build);
// Draws the screen under the innermost open menu of this thread again (after a
// change of the screen's size): the frame with this title, then every open menu
// from the outermost, each with what it showed beside it; the screen under each
// is taken again. The innermost menu then draws itself.
void redrawMenus(const std::string& frameTitle);

// Where the running menu shows its chosen entry: a sub-menu opened by an entry
// is placed from here.
struct MenuPlace {
  int row = 0;
  int col = 0;
};
MenuPlace menuPlace();

// ---------------------------------------------------------------------------
// Building entries.

// "0 Powrót" with its help key, which only leaves the menu; never gated.
MenuEntry backEntry();
MenuEntry entry(std::string text, std::string help, MenuAction action, bool gated = true);
// A menu whose first entry is "0 Powrót" and whose other entries follow.
MenuDef withBack(std::string title, std::vector<MenuEntry> entries);
// Nothing when the condition does not hold: the entry stays in its place, unseen.
MenuEntry onlyIf(bool condition, MenuEntry e);

// A function of C++ code as an entry's action.
MenuAction run(std::function<void()> fn);
// A sub-menu function of the form (information flag, parent position, row,
// column): opened below the chosen entry with the information flag false.
using MenuFn = int (*)(bool, int, int, int);
MenuAction sub(MenuFn fn);
// A menu function as a stored text calls it: each argument may be left out (the
// flag false, the numbers 0). Registered as eval::typed<&menuCall<&F>>.
template <MenuFn F>
int menuCall(std::optional<bool> info, std::optional<int> pos, std::optional<int> row, std::optional<int> col) {
  return F(info.value_or(false), pos.value_or(0), row.value_or(0), col.value_or(0));
}
// A function called by its registered name with these arguments (one of the
// list in data/by_name.hpp); the not-available notice when none of that name is
// registered.
MenuAction byName(data::PendingName name, std::vector<eval::Value> args = {});
// A menu of such a part that takes the menu-place arguments after its own and
// before any further ones: (..., parent position, row, column, ...).
MenuAction menuByName(data::PendingName name, std::vector<eval::Value> first = {}, std::vector<eval::Value> after = {});

}  // namespace zux::ui
