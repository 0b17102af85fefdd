/*
 * Supplies the base answers of the Program interface, used when no program is installed, and the
 * slot through which callers reach the installed one.
 */
#include "session/program.hpp"

#include "data/installed.hpp"
#include "data/utils.hpp"
#include "platform/console/console.hpp"
#include "session/finish.hpp"

namespace zux::session {

namespace con = zux::console;

bool Program::endOfWork() { return true; }

void Program::endProgram(int status) {
  // The screen is left as it is when messageLeft() is true, and nothing is drawn when no console
  // is open.
  if (con::isOpen() && !messageLeft()) {
    con::setColor("W/N");
    con::clearScreen();
    con::setPos(0, 0);
  }
  // The one end of the program: tables closed, files for the end removed, the
  // terminal given back.
  finishProgram(status);
}

LoginClock Program::loginClock() {
  // Date and time come from one stamp, since two separate readings could fall on either side of
  // midnight.
  data::ClockStamp c = data::clockNow();
  return {c.date, c.time};
}

std::vector<std::string> Program::openRegisterWindows() { return {}; }
void Program::registerKeysOff() {}
void Program::registerKeysOn() {}
std::string Program::planStructure(const std::string&) { return {}; }
std::string Program::defaultStructure() { return {}; }
bool Program::generatorRun(const std::string&) { return false; }
bool Program::convertOldCodes(const std::string&) { return true; }

Program& program() { return data::slotOf<Program>().get(); }
void setProgram(Program* p) { data::slotOf<Program>().install(p); }
bool programInstalled() { return data::slotOf<Program>().installed(); }

}  // namespace zux::session
