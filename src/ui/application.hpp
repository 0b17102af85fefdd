#pragma once
// What the toolkit needs from the application above it: the current user's
// rights and the program information box of the menus, the end-of-work
// question, the module's names and the data set the frame shows (the
// session's), and what the register engine and the launcher lend the menus,
// the frame and the entry fields: the row of the register action bar, a click
// on an older register's record list or on the "Esc" hint of a register's
// edit, the launcher's key wait. The program's set-up
// installs the application's implementation (startup::install); tests install
// their own.
//
// Without one the toolkit runs on its own: every right is granted, no one is
// the administrator, no information box is drawn, the work may end, the frame
// shows no names, the bar row is kept here, there is no register list or hint
// to click and a menu waits for any input event.
#include <string>

namespace zux::ui {

class Application {
 public:
  virtual ~Application() = default;

  // --- The session.
  // The current user's right of the level (0 highest .. 5 lowest) in this system.
  virtual bool userRight(int level);
  // Whether the current user is the administrator, who sees every menu entry
  // whatever his rights.
  virtual bool administrator();
  // The program information box a top menu draws beside itself.
  virtual void infoBox();
  // The end-of-work question of the module: true when the work may end.
  virtual bool endOfWork();
  // The module's short name (first on the frame's title row) and its fourth
  // name, shown after it unless the caller names a second.
  virtual std::string moduleName();
  virtual std::string moduleFourthName();
  // The module's number (its help texts are looked up first).
  virtual int moduleNumber();
  // The chosen data set's name and its branch's name, for the frame's second row.
  virtual std::string dataSetName();
  virtual std::string branchName();

  // --- The screen.
  // The screen changed its size while a menu was open: draws again what lies
  // under the menu (the frame, the header, the menus it was opened from); the
  // menu then draws itself. By default nothing.
  virtual void screenResized();

  // --- The register engine.
  // The row of the register action bar: sets it and returns the previous one.
  virtual int setBarRow(int row);
  // A select click of a bar menu that runs over an older register's record
  // list (area {top, left, bottom, right}): moves the register and returns
  // true when the click fell on the list or its scroll marks.
  virtual bool registerListClick(const int area[4], int row, int col);
  // Whether a select click fell on the "Esc" hint a register's edit shows on
  // its bar row (the entry field then acts as on Esc).
  virtual bool registerEscArea(int row, int col);

  // --- The launcher.
  // The key wait of a menu: the launcher's own when this process is the
  // launcher; by default any input event.
  virtual int menuKeyWait();
};

// The installed application, or the toolkit's own answers.
Application& application();
// Installs one (null: none); the caller keeps it alive while it is installed.
void setApplication(Application* app);
bool applicationInstalled();

}  // namespace zux::ui
