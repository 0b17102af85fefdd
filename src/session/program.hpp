#pragma once
// What the session layer needs from the program above it: the module's
// end-of-work question, how the program ends when a step cannot go on, the
// clock of the login service, and the closing of the output's print file. The program's set-up installs the program's
// implementation (startup::install); tests install their own.
#include <string>

#include "platform/eval/value.hpp"

namespace zux::session {

// The exit statuses of the program: 0 only for the end of work.
enum ExitStatus : int {
  kExitEndOfWork = 0,     // the end of work (also a headless key script that ran out)
  kExitStartFailed = 1,   // the start-up could not go on or was left before the work began
  kExitBadParameter = 2,  // an unknown command word
  kExitRuntimeError = 3,  // a runtime error nobody handled
  kExitIntruder = 4,      // the sixth failed login
};

// A message that must stay readable after the program has ended (the warning
// of the sixth failed login): the default end of the program then leaves the
// screen as it is and, once the terminal is restored, writes the message to
// standard error.
void leaveMessage(const std::string& cp852);

// Today's date and the time "hh:mm:ss".
struct LoginClock {
  eval::Date date;
  std::string time;
};

class Program {
 public:
  virtual ~Program() = default;
  // The module's end-of-work question (the launcher's close event asks it):
  // true when the work may end. Without a program: true.
  virtual bool endOfWork();
  // The end of the program when a step cannot go on (field widths not loadable,
  // the generator mode's one-off run, the login's end): by default the trace
  // slots are written (LAST_TRC.CFG), the screen is cleared (unless a message was
  // left, see leaveMessage), the terminal restored and the process ends with the
  // status. Must not return (tests throw).
  virtual void endProgram(int status);
  // The clock of the login service: the system's by default.
  virtual LoginClock loginClock();
  // Closes the print file of the output layer, so that it can be moved (DOUSB).
  // Without an output layer no print file is open: nothing to do.
  virtual void closePrintFile();
};

// The installed program, or the session's own answers.
Program& program();
// Installs one (null: none); the caller keeps it alive while it is installed.
void setProgram(Program* p);
bool programInstalled();

}  // namespace zux::session
