// zux-menu: the suite's launcher. It reads the menu script "wmenu.scr" of the
// installation, logs the user in once for every module it starts, starts the
// modules as its children and keeps their user, messages and registry data.
//
// One launcher runs per user: a second one is refused.
#include "platform/eval/text.hpp"
#include "startup/program_main.hpp"
#include "session/finish.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "session/menu_script.hpp"

using namespace zux;
using namespace zux::literals;

int main(int argc, char** argv) {
  return runProgram(argc, argv, "zux-menu", [](const eval::Value& first, const eval::Value&) {
    if (!session::SETSHELL())
      session::finishProgram(session::kExitStartFailed,
                             "zux-menu: program menu już pracuje dla tego użytkownika."_cp);
    const std::string keyword = first.isText() ? first.text() : std::string();
    session::STARTER(0, "M", keyword);
    const bool ran = session::menuReady();
    session::CLEARSHELL();
    session::finishProgram(ran ? session::kExitEndOfWork : session::kExitStartFailed);
  });
}
