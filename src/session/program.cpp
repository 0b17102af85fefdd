#include "session/program.hpp"

#include "data/installed.hpp"
#include "data/utils.hpp"
#include "session/finish.hpp"

namespace zux::session {

bool Program::endOfWork() { return true; }

void Program::endProgram(int status) { finishProgram(status); }

LoginClock Program::loginClock() {
  data::ClockStamp c = data::clockNow();
  return {c.date, c.time};
}

bool Program::loadPrinters() { return false; }
bool Program::loadAdditionalParameters() { return false; }
void Program::printToFile(const std::string&) {}
void Program::closePrintFile() {}

Program& program() { return data::slotOf<Program>().get(); }
void setProgram(Program* p) { data::slotOf<Program>().install(p); }
bool programInstalled() { return data::slotOf<Program>().installed(); }

}  // namespace zux::session
