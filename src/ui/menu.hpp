#pragma once
// Menus drawn on the main screen: the pop-up menu of the main menu and every
// sub-menu, the bar menu of action bars, the word menus, the typed-ahead menu
// keys of the command line (KEYB=), the vertical scroll bar, the array mark
// list and the context menus of screen areas.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::ui {

// Pop-up menu: a double frame at nTop, nLeft around the non-empty text items of
// aItems; returns the chosen item's position in aItems, 0 on Esc. aHelp: one help
// name per position (array) or one for all (text).
int VACHOICE(int nTop, int nLeft, const eval::Value& aItems, std::optional<int> nStart = std::nullopt,
             const std::string& cTitle = {}, const eval::Value& aHelp = {});
// The pop-up menu as it stays on the screen behind a menu it opened (single
// frame, the item at nStart marked), drawn when the screen is drawn anew.
void drawVachoice(int nTop, int nLeft, const eval::Value& aItems, std::optional<int> nStart = std::nullopt,
                  const std::string& cTitle = {});
// Bar menu on one row from nCol, nGap blanks (default 1) between the items.
// aArea (the record list of an older register) is accepted and not used.
int HACHOICE(int nRow, int nCol, std::optional<int> nGap, const eval::Value& aItems, const eval::Value& unused = {},
             std::optional<int> nStart = std::nullopt, const eval::Value& aHelp = {}, const eval::Value& aArea = {});

// Where a menu opens: the main menu (parent position -1) at row 3, column 2; any other
// one row lower and ten columns right of what its parent gave.
void MENUDATA(int& row, int& col, int parentPosition);
// Moves a menu of these entries so that its box fits a screen with this last row and
// column; CHECKMENUPOS uses the current screen.
void fitMenu(int& row, int& col, const std::vector<std::string>& items, int lastRow, int lastCol);
void CHECKMENUPOS(int& row, int& col, const std::vector<std::string>& items);

// True while a hot key pressed in a pop-up menu runs (not in the dialogs the
// menu's entries open): such a hot key may make the menu show itself again.
bool hotKeyInPopupMenu();

// Typed-ahead menu keys: each pop-up menu that opens takes the first of them
// as its first key. A text given as the whole command-line word ("KEYB=12")
// loses the "KEYB=" in front.
void SETKBUFFER(const std::string& cKeys);
std::string menuKeys();

// Word menus over the blank-separated words of cWords. cChoice: in, the first
// letter of the starting word; out, the first letter of the chosen one, or
// Esc (character 27). They return the chosen word's number, 0 on Esc.
int MENUPION(int nRow, int nCol, std::string& cChoice, const std::string& cWords);
int MENUPOZ(int nRow, std::string& cChoice, const std::string& cWords);

// Rights of legacy menu positions: disables (sets to 0) the entries of aTable
// (from its third element) whose character of MEN_UPR is blank or names a right
// level the user lacks.
void MEN_START(const eval::ArrayPtr& aTable, int nPos);

// The legacy menu loop: for the position text (from "0") runs the builder
// "C" + position (again only when the position changed) and the handler
// "P" + position, which gets the position by reference (or returns the next
// one as text); a blank position asks the application's end-of-work question
// (ui/application.hpp) and goes back to "0" when it is refused. At the end the tables are closed
// and the screen cleared.
void MENUKER();

// Vertical scroll bar in column nCol from nTop to nBottom for nCount items, the
// current one nCurrent (1-based) shown at list row nRelRow (0-based).
void VSCROLLBAR(int nTop, int nCol, int nBottom, int nCount, int nCurrent, int nRelRow);

// Array mark list. Returns the marked positions as an array, or 0 for an empty
// list; nPos and nRow (list row, 0-based) come back where the list was left.
eval::Value BROWSER(int nTop, int nLeft, int nHeight, int nWidth, const eval::Value& aItems, int& nPos, int& nRow,
                    const eval::Value& aKeys = {});

// Context menus of screen areas {top, left, bottom, right}.
bool ADDCONTEXTMENU(const eval::Value& aArea, const eval::Value& aItems);
void CLEARCONTEXT(bool lSaved = false);
void SETCONTEXT();
bool SCANCONTEXT(int nRow, int nCol);
int SCANCOORD(const eval::Value& aArea);

// Registers the functions above with the evaluator.
void registerMenuFunctions();

}  // namespace zux::ui
