#pragma once
// What the dialogs and the screen frame need from parts of the system that are
// filled in later (context help, the register engine's bar row). An entry left
// empty falls back on the owner's functions by name (GETHELPITEM, DISPHELPTEXT,
// EDITHELP, DISPHELPLINE) and does nothing while they are not registered.
#include <functional>
#include <string>
#include <vector>

namespace zux::ui {

struct Later {
  // Context help by help name: the help text window (F1), the help editor
  // (Shift+F1) and the one-line hint on the bottom row.
  std::function<void(const std::string& name)> helpText;
  std::function<void(const std::string& name)> helpEdit;
  std::function<void(const std::string& name)> helpLine;
  // The row of the register action bar: sets it and returns the previous one
  // (empty: MW_LINIA by name once the register engine has it).
  std::function<int(int row)> barRow;
  // A select click of a bar menu that runs over an older register's record
  // list (area {top, left, bottom, right}): moves the register and returns
  // true when the click fell on the list or its scroll marks.
  std::function<bool(const int area[4], int row, int col)> registerListClick;
  // The key wait of a menu: the launcher's own when this process is the
  // launcher, else any input event.
  std::function<int()> menuKeyWait;
  // The session's answers to the menu loop: whether the current user may use
  // the gated menu entries (empty: every entry is shown), and the program
  // information box a top menu draws (empty: none).
  std::function<bool()> menuAccess;
  std::function<void()> infoBox;
};
Later& later();

void showHelpText(const std::string& name);
void editHelp(const std::string& name);
void showHelpLine(const std::string& name);
int setBarRow(int row);
bool registerListClick(const int area[4], int row, int col);
int menuKeyWait();

// The help stack of the open dialog: help names with the help item found for
// each (the item is the help layer's business; it is kept as text here).
struct HelpEntry {
  std::string name;
  std::string item;
};
std::vector<HelpEntry>& helpStack();

}  // namespace zux::ui
