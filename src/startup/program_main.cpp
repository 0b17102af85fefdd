// The start of the project's programs: the console the environment asks for, the
// system set up (startup/setup.hpp), the program's own body, and the terminal
// given back in a usable state however the program ends: normally, on a runtime
// error nobody handled (message, status 3), and on a signal.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/console/console.hpp"
#include "platform/eval/error.hpp"
#include "platform/eval/text.hpp"
#include "session/errorsys.hpp"
#include "session/finish.hpp"
#include "startup/program_main.hpp"
#include "startup/setup.hpp"
#include "ui/alert.hpp"

using namespace zux;
using namespace zux::literals;

namespace {

// The smallest screen the program's screens are laid out for.
constexpr int kMinCols = 80;
constexpr int kMinRows = 24;

// The terminal as it was before the console took it, and whether it did.
struct termios gSavedTermios;
volatile sig_atomic_t gHaveTermios = 0;
volatile sig_atomic_t gTerminalInUse = 0;

// Only async-signal-safe calls: the saved line settings and the escape
// sequences that leave the alternate screen, show the cursor, reset the colours
// and switch the mouse reports off.
void restoreTerminalRaw() {
  if (!gTerminalInUse) return;
  static const char kReset[] = "\x1b[0m\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?25h\x1b[?1049l\r\n";
  ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)ignored;
  if (gHaveTermios) tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
}

void onSignal(int sig) {
  restoreTerminalRaw();
  signal(sig, SIG_DFL);
  raise(sig);
}

void installSignalHandlers() {
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &gSavedTermios) == 0) gHaveTermios = 1;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    sigaction(sig, &sa, nullptr);
  std::set_terminate([] {
    restoreTerminalRaw();
    std::abort();
  });
}


}  // namespace

int zux::runProgram(int argc, char** argv, const char* name, const ProgramBody& body) {
  installSignalHandlers();
  std::string error;
  if (!console::openFromEnvironment(&error)) {
    std::fprintf(stderr, "%s\n",
                 text::toUtf8(std::string(name) + ": nie można otworzyć ekranu w tym terminalu ("_cp + error + ");\n" + name +
                              ": potrzebny jest terminal z adresowaniem kursora (np. TERM=xterm)."_cp)
                     .c_str());
    return session::kExitStartFailed;
  }
  gTerminalInUse = console::headless() == nullptr;
  // The screens are laid out for 80 columns and 24 rows at least: a smaller
  // terminal is told so before the login, not given a screen cut at its edges.
  if (gTerminalInUse && (console::desktopCols() < kMinCols || console::desktopRows() < kMinRows)) {
    const int cols = console::desktopCols();
    const std::string size = std::to_string(cols) + "x" + std::to_string(console::desktopRows());
    console::closeConsole();
    gTerminalInUse = 0;
    // In lines that fit the terminal it is about, each word whole.
    for (const std::string& line : ui::splitMessage("terminal ma "_cp + size + " znaków;program potrzebuje co najmniej "_cp +
                                                        std::to_string(kMinCols) + "x" + std::to_string(kMinRows) +
                                                        " (kolumny x wiersze)."_cp,
                                                    std::max(cols - 5, 10)))
      std::fprintf(stderr, "%s: %s\n", name, text::toUtf8(line).c_str());
    return session::kExitStartFailed;
  }
  try {
    startup::setUp();
    eval::Value first = argc > 1 ? eval::Value(text::fromUtf8(argv[1])) : eval::Value();
    eval::Value second = argc > 2 ? eval::Value(text::fromUtf8(argv[2])) : eval::Value();
    body(first, second);
    session::finishProgram(session::kExitEndOfWork);
  } catch (const eval::RuntimeError& e) {
    session::fatalError(e.error());
  } catch (const std::exception& e) {
    session::fatalError(session::errorOfException(e));
  }
  return session::kExitEndOfWork;
}
