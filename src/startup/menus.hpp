#pragma once
// The main menu and its sub-menus. Each menu is a list of entries built afresh on
// every display (the rights and the year may change while it runs), gated by the
// user's rights, shown with the menu service and run by one menu loop.
#include <functional>
#include <string>
#include <vector>

#include "ui/menu_loop.hpp"

namespace zux::startup {

// The menus are built and run by the toolkit's menu loop.
using ui::MenuAction;
using ui::MenuDef;
using ui::MenuEntry;
using ui::applyGating;
using ui::shownRows;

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
