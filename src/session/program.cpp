#include "session/program.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "data/installed.hpp"
#include "data/trace.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"

namespace zux::session {

namespace con = zux::console;

namespace {
// Per process: set once, just before the program ends.
std::string gLeftMessage;
}  // namespace

void leaveMessage(const std::string& cp852) { gLeftMessage = cp852; }

bool Program::endOfWork() { return true; }

void Program::endProgram(int status) {
  data::TRACEWRITE();
  if (con::isOpen()) {
    if (gLeftMessage.empty()) {
      con::setColor("W/N");
      con::clearScreen();
      con::setPos(0, 0);
    }
    con::closeConsole();
  }
  if (!gLeftMessage.empty()) std::fprintf(stderr, "%s\n", text::toUtf8(gLeftMessage).c_str());
  std::exit(status);
}

LoginClock Program::loginClock() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return {eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), buf};
}

void Program::closePrintFile() {}

Program& program() { return data::slotOf<Program>().get(); }
void setProgram(Program* p) { data::slotOf<Program>().install(p); }
bool programInstalled() { return data::slotOf<Program>().installed(); }

}  // namespace zux::session
