#pragma once
// The main menu and its sub-menus. Each menu is a list of entries built afresh on
// every display (the rights and the year may change while it runs), gated by the
// user's rights, shown with the menu service and run by one menu loop.
#include <functional>
#include <string>
#include <vector>

namespace zux::startup {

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

// The menus as they are built for the current user (gating applied). `row` and
// `col` of the menu functions are where the parent placed them.
MenuDef mainMenu();
MenuDef dowodyMenu();
MenuDef mprzeksMenu();
MenuDef probksieMenu();
MenuDef adminMenu();
MenuDef adObskodMenu();
MenuDef adOperzbMenu();
MenuDef admPsMenu();
MenuDef prwyMenu();
MenuDef prZbmiesMenu();
MenuDef prZbrokMenu();
MenuDef prKsoMenu();
MenuDef prDowodyMenu();
MenuDef prDzienMenu();
MenuDef prrDowodyMenu();
MenuDef prrDzienMenu();
MenuDef prRozobrMenu();
MenuDef prSyntMenu();
MenuDef prRejdpMenu();
MenuDef prRejdrMenu();
MenuDef prKosztMenu();

// Removes the texts of gated entries when the user has no access to the finance
// system and is not the administrator.
void applyGating(MenuDef& def);
// The texts the menu shows, in order.
std::vector<std::string> shownRows(const MenuDef& def);

// The menu loop: shows the menu built by `build` until an entry sets the exit
// flag; returns that entry's position.
int runMenu(bool showInfo, int parentPos, int row, int col, const std::function<MenuDef()>& build);
// Draws the screen under the innermost open menu again (after a change of the
// screen's size): the frame and header, then every open menu from the outermost,
// each with what it showed beside it; the screen under each is taken again.
void redrawMenus();

int MENUAD(bool showInfo, int parentPos, int row, int col);
int DOWODY(bool showInfo, int parentPos, int row, int col);
int MPRZEKS(bool showInfo, int parentPos, int row, int col);
int PROBKSIE(bool showInfo, int parentPos, int row, int col);
int ADMIN(bool showInfo, int parentPos, int row, int col);
int AD_OBSKOD(bool showInfo, int parentPos, int row, int col);
int AD_OPERZB(bool showInfo, int parentPos, int row, int col);
int ADM_PS(bool showInfo, int parentPos, int row, int col);
int PRWY(bool showInfo, int parentPos, int row, int col);
int PR_ZBMIES(bool showInfo, int parentPos, int row, int col);
int PR_ZBROK(bool showInfo, int parentPos, int row, int col);
int PR_KSO(bool showInfo, int parentPos, int row, int col);
int PR_DOWODY(bool showInfo, int parentPos, int row, int col);
int PR_DZIEN(bool showInfo, int parentPos, int row, int col);
int PRR_DOWODY(bool showInfo, int parentPos, int row, int col);
int PRR_DZIEN(bool showInfo, int parentPos, int row, int col);
int PR_ROZOBR(bool showInfo, int parentPos, int row, int col);
int PR_SYNT(bool showInfo, int parentPos, int row, int col);
int PR_REJDP(bool showInfo, int parentPos, int row, int col);
int PR_REJDR(bool showInfo, int parentPos, int row, int col);
int PR_KOSZT(bool showInfo, int parentPos, int row, int col);

// Registers the menu functions with the evaluator by name.
void registerMainMenuFunctions();

}  // namespace zux::startup
