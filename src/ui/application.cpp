#include "ui/application.hpp"

#include <algorithm>
#include <cmath>

#include "data/by_name.hpp"
#include "data/installed.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"

namespace zux::ui {

bool Application::userRight(int) { return true; }
bool Application::administrator() { return false; }
void Application::infoBox() {}
bool Application::endOfWork() { return true; }
std::string Application::moduleName() { return {}; }
std::string Application::moduleFourthName() { return {}; }
std::string Application::dataSetName() { return {}; }
std::string Application::branchName() { return {}; }

int Application::setBarRow(int row) {
  // Without the register engine the row lives here. Per thread: each window has
  // its own bar row.
  thread_local int current = 2;
  int prev = current;
  current = row;
  return prev;
}

namespace {
double numberVar(const char* name, double fallback) {
  if (!eval::varExists(name)) return fallback;
  eval::Value v = eval::varGet(name);
  return v.isNumber() ? v.number() : fallback;
}
void moveRegister(data::PendingName fn, int times) {
  for (int i = 0; i < times; ++i)
    if (!data::callByName(fn)) return;
}
}  // namespace

bool Application::registerListClick(const int area[4], int row, int col) {
  // The register keeps its list in the variables PR (the current record's row
  // in the page) and X_LIN (screen rows per record) and moves by LDOWN and LUP.
  int top = area[0], left = area[1], bottom = area[2], right = area[3];
  if (col == right + 1 && row == bottom) {
    moveRegister("LDOWN", 1);
    return true;
  }
  if (col == right + 1 && row == top) {
    moveRegister("LUP", 1);
    return true;
  }
  if (row < top || row > bottom || col < left || col > right) return false;
  int lines = std::max(1, static_cast<int>(numberVar("X_LIN", 1)));
  int pr = static_cast<int>(numberVar("PR", 0));
  int inBox = row - top + 1;
  int distance = static_cast<int>(std::floor(static_cast<double>(inBox - lines * pr - 1) / lines));
  if (distance > 0) moveRegister("LDOWN", distance);
  else if (distance < 0) moveRegister("LUP", -distance);
  return true;
}

int Application::menuKeyWait() { return console::inkeyWait(0, console::INKEY_ALL); }

Application& application() { return data::slotOf<Application>().get(); }
void setApplication(Application* app) { data::slotOf<Application>().install(app); }
bool applicationInstalled() { return data::slotOf<Application>().installed(); }

}  // namespace zux::ui
