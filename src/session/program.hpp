#pragma once
// What the session layer needs from the program above it: the module's
// end-of-work question, how the program ends when a step cannot go on, the
// clock of the login service, of the register engine its open windows and its
// register keys, and of the plan of accounts its pictures. The program's
// set-up installs the program's implementation (startup::install); tests
// install their own.
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::session {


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
  // the generator mode's one-off run, the login's end): by default the screen is
  // cleared and the program ends through finishProgram (session/finish.hpp). Must
  // not return (tests throw).
  virtual void endProgram(int status);
  // The clock of the login service: the system's by default.
  virtual LoginClock loginClock();
  // The titles of the register windows still open (the data-set change waits
  // for them to close). Without the register engine: none.
  virtual std::vector<std::string> openRegisterWindows();
  // Takes the running register's navigation and hot keys off while a screen of
  // its own runs, and puts them back (UNSET_T, SET_T). Without the register
  // engine: nothing to do.
  virtual void registerKeysOff();
  virtual void registerKeysOn();
  // The plan of accounts' pictures (without "@R "): a synthetic account's,
  // built from its dictionary segments, and the default one of the settings.
  // Without the plan of accounts: none (empty).
  virtual std::string planStructure(const std::string& synthetic);
  virtual std::string defaultStructure();
  // The generator mode's one-off run of an algorithm (the text after the "2"
  // of NSYST: name, input, output and compensation letter): true when the
  // package was made. Without the booking generator: nothing, false.
  virtual bool generatorRun(const std::string& text);
  // The conversion of the old code settings a year folder may still hold (the
  // archive's, when a closed year is chosen): true when done or nothing to do.
  // Without the booking package: nothing to convert, true.
  virtual bool convertOldCodes(const std::string& folder);
};

// The installed program, or the session's own answers.
Program& program();
// Installs one (null: none); the caller keeps it alive while it is installed.
void setProgram(Program* p);
bool programInstalled();

}  // namespace zux::session
