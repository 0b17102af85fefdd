#pragma once
// What the session layer needs from the program above it: the module's
// end-of-work question, how the program ends when a step cannot go on, the
// clock of the login service, and the output layer's printers, additional
// parameters and print file. The program's set-up installs the program's
// implementation (startup::install); tests install their own.
#include <string>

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
  // the generator mode's one-off run, the login's end): by default the one end
  // of the program (session/finish.hpp): tables closed, screen cleared, terminal
  // restored, the process ended with the status. Must not return (tests throw).
  virtual void endProgram(int status);
  // The clock of the login service: the system's by default (data::clockNow).
  virtual LoginClock loginClock();
  // --- The output layer.
  // Reads the printer definitions, the installed printers and the default
  // (PRNGETCONFIG): at start-up and after a change of data set. Without an
  // output layer: nothing is read (false).
  virtual bool loadPrinters();
  // Reads the additional parameters (DODPAR.MEM, CZYT_DOD_PAR) into their
  // variables. Without an output layer: nothing is read (false).
  virtual bool loadAdditionalParameters();
  // Points printing at a print file (a local path) without questions: the
  // print-file answer of the runtime error handler's printer dialog.
  virtual void printToFile(const std::string& file);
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
