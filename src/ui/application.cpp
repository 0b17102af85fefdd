/*
 * Gives the neutral answers of a toolkit with no application above it, and keeps the installed
 * Application in a slot that application() reads again on each call, so a later setApplication
 * takes effect at the next question asked.
 */
#include "ui/application.hpp"

#include "data/installed.hpp"
#include "platform/console/console.hpp"

namespace zux::ui {

bool Application::userRight(int) { return true; }
bool Application::administrator() { return false; }
void Application::infoBox() {}
bool Application::endOfWork() { return true; }
std::string Application::moduleName() { return {}; }
std::string Application::moduleFourthName() { return {}; }
int Application::moduleNumber() { return 0; }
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

bool Application::registerListClick(const int*, int, int) { return false; }
bool Application::registerEscArea(int, int) { return false; }

// The zero sets no time limit, and resize events are asked for by name so that an open menu also
// wakes when the screen changes size.
int Application::menuKeyWait() { return console::inkeyWait(0, console::INKEY_ALL | console::INKEY_RESIZE); }

void Application::screenResized() {}

Application& application() { return data::slotOf<Application>().get(); }
void setApplication(Application* app) { data::slotOf<Application>().install(app); }
bool applicationInstalled() { return data::slotOf<Application>().installed(); }

}  // namespace zux::ui
