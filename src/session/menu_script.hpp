#pragma once
// The launcher's menu: the text script "wmenu.scr" (and the user's personal one)
// read into a tree of entries, filtered by the user's rights, shown as pop-up
// menus that come back to the same entry after every built-in function, with the
// built-in functions themselves (change of user, clock and keyboard dialogs, the
// version list) and the end question.
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::session {

enum class EntryKind : int { SubMenu = 1, Action = 2, Shell = 3, Function = 4 };

// Codes of the built-in functions.
enum MenuFunction : int {
  kEndMenu = 0,
  kDosShell = 1,
  kColors = 2,
  kUser = 3,
  kPassword = 4,
  kClock = 5,
  kStandard = 6,
  kDefineMenu = 7,
  kReturn = 8,
  kRegistry = 9,
  kModules = 10,
  kMail = 11,
  kMessages = 12,
  kModuleInfo = 13,
};

// One entry of the menu tree.
struct MenuEntry {
  EntryKind kind = EntryKind::Action;
  int system = 0;
  std::string text;
  std::string hot = " ";  // the hot letter, a blank when none
  std::string description;
  std::vector<MenuEntry> entries;  // a sub-menu's own list
  // "ACTION" and "SHELL".
  std::string folder;
  std::string command;
  bool keep = false;   // Polish-character handling
  bool clear = false;  // clear the screen before the program
  bool wait = false;   // pause after it
  // The script line of the statement (a personal script's with "U" in front):
  // a program started from the entry is known by it.
  std::string ident;
  // Functions.
  int function = 0;
  std::string parameter;  // the personal script's file for the menu editor
};

// The position record: top row and left column of the top level, of the next
// level, and the steps of each sub-menu from its parent.
struct MenuPosition {
  int top = 3, left = 2, nextRow = 0, nextCol = 0, rowStep = 1, colStep = 10;
};

// Reads a script's statements into the list (no rights filter); `personal` gives
// the identifiers their "U"; the personal script of "USERMENU"/"DEFUSER" is read
// from `personalFile` (a local path; "" none).
std::vector<MenuEntry> parseMenuScript(const std::string& text, bool personal, const std::string& personalFile,
                                       const std::string& personalName, MenuPosition& position);
// Drops the entries of systems the user has no right to, and the sub-menus left empty.
void filterByRights(std::vector<MenuEntry>& list);

// The script files: the main one ("wmenu.scr" of the installation folder, else of
// the current folder) and a user's personal one, as texts of the data drive.
std::string mainScriptName();
std::string personalScriptName(const std::string& userNumber);

bool MAKE_MENU(const std::string& file, bool rebuild);
// The flat nine-field records of every line of a script.
eval::Value flatMenuRecords(const std::string& file);
bool START_MENU();
int POZIOM_UPR(int system);
int MENU_Y(int n, int deflt);
int MENU_X(int n, int deflt);
void SHOWINFOVERS();
// The distinct program names (first word, upper case) of the "ACTION" entries.
std::vector<std::string> GETEXEFROMMENU(const std::vector<MenuEntry>& entries);
void INFOMENU();
bool PYT_KONIEC();
void ZMIANA_UZYTK();
void UST_ZEGARA();
void UST_KL_DIS();
eval::Value SETUSERH(const eval::Value& record);

// The tree as built (tests), and whether the menu is ready.
const std::vector<MenuEntry>& menuTree();
const MenuPosition& menuPosition();
bool menuReady();
// Back to no menu (tests).
void resetMenu();

// Runs a "SHELL" entry on the terminal (the folder, the screen, the note, the pause).
void runShellEntry(const MenuEntry& entry, const std::string& note, bool shift);

void registerMenuScriptFunctions();

}  // namespace zux::session
