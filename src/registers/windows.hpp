#pragma once
// Register windows. With the session setting FLAGMTEWID on, a register opened
// from a register menu or by its key runs in a top-level window of its own, in
// a thread of its own with its own work areas (re-opened from a snapshot of the
// starting thread's), variables and key bindings, under a menu bar instead of
// the text action bar; the main window stays usable. The titles of the windows
// started keep the program from ending or changing the data set while any of
// them is still open.
//
// The menu bar stands in for a desktop menu: a text bar on the window's first
// row with the "~" letters highlighted and the disabled items dimmed; a click
// on an item (or on an entry of the "~F-Spec" drop-down) arrives as
// K_MENUEVENT, which ACTIVATEMENU turns into the item's action.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"
#include "registers/callback.hpp"
#include "registers/form.hpp"

namespace zux::registers {

// ---------------------------------------------------------------------------
// The menu bar.
class BMenuBar : public eval::Object {
 public:
  struct Item {
    std::string caption;         // with "~" before the accelerator letter
    eval::Value keys;            // a key code or an array of them
    eval::Value action;          // a block, or NIL for a sub-menu
    std::shared_ptr<BMenuBar> sub;
    bool enabled = true;
    int id = 0;                  // the menu event's item number
  };
  std::string className() const override { return "BMENUBAR"; }

  void Create(const std::string& caption);
  void AddItem(const std::string& caption, const eval::Value& action, const eval::Value& keys);
  void AddMenu(const std::string& caption, std::shared_ptr<BMenuBar> sub, const eval::Value& keys);
  void DelItem(int n);
  void EnableItem(int n);
  void DisableItem(int n);
  // The position of the first item whose action cell equals x, 0 when none.
  int FindItembyCaption(const eval::Value& x) const;
  void SetHotKey(int n);
  void SetHotKeys();
  void UnSetHotKey(int n);
  void UnSetHotKeys();

  const std::vector<Item>& items() const { return items_; }
  // The item of a menu event's number, searched in the sub-menus too.
  const Item* byId(int id) const;
  const std::string& caption() const { return caption_; }

 private:
  std::string caption_;
  std::vector<Item> items_;
};
using MenuPtr = std::shared_ptr<BMenuBar>;

// The bar drawn on the first row, and the menu event of a click on it (an
// item opens its drop-down first); false when the click was not on it.
void drawMenuBar(const BMenuBar& menu);
bool menuClick(const BMenuBar& menu, int row, int col);

// A menu bar from item descriptions {caption, keys, block or sub-items, level,
// condition}; "Błędne parametry." and null for an empty list.
MenuPtr SETMENU(const eval::Value& items);
// Makes the menu the running register's (of this thread) and draws it.
void SETEWIDMENUBAR(const MenuPtr& menu);
MenuPtr runningMenu();
// Runs the item of the last menu event.
void ACTIVATEMENU(const MenuPtr& menu);
// Sub-menu items from the action lists: the hot keys, and the registers (each
// opening in a window of its own).
void REDACTHOTACT(eval::Value& hot, eval::Value& registers);
eval::Value SETRUNEWIDMT(int id);
std::string REMOVEDOT(const std::string& text);

// Items of the running register's actions.
void NMDISABLEMENU(int n);
void NMENABLEMENU(int n);
void NMDELMENU(int n);
void NMADISABLEMENU(int n);
void NMAENABLEMENU(int n);

// ---------------------------------------------------------------------------
// Windows and threads.

// A table open in a work area when the snapshot was taken.
struct AreaSnapshot {
  int area = 0;
  double recno = 0;
  int order = 0;
  std::string alias;
};
struct AreasSnapshot {
  std::vector<AreaSnapshot> areas;
  int current = 0;
};
AreasSnapshot MTSAVEAREAS();
// Re-opens the snapshot's tables by their catalogue numbers (the work-area
// numbers), each on its record and order, stopping at the first that cannot
// be opened; the snapshot's area is selected when all were.
bool MTRESTAREAS(const AreasSnapshot& snapshot);
// Whether the thread's snapshot had the area (number or alias); it is put back
// on its record and order.
bool MTRESTAREA(const eval::Value& area);

// Runs register id through EWGRDO, in a window of its own when FLAGMTEWID is on.
void MTEWGRDO(int id);
// Starts a register window: the block and title of register id, or the given
// ones; a title whose window is still open only brings that window forward.
void EWGRDOMT(const eval::Value& id, const eval::Value& block, const eval::Value& title);
// The body of a register thread.
void MASTERMTEWID(const eval::Value& block, const std::string& title, const AreasSnapshot& snapshot);
// The titles of the register windows still open.
std::vector<std::string> CHECKMTEWID();
// Waits for the register threads started so far (the end of the process, tests).
void joinRegisterWindows();

bool multiThreaded();  // FLAGMTEWID
void MTAEWIDENGR(const CallbackDefinition& def, bool hotActions = true);
void MTEWIDENGR(const CallbackDefinition& def, bool hotActions = true);
int MTNFORM(const FormDefinition& def);

void setupRegisterWindows();

}  // namespace zux::registers
