#pragma once
// What the session services need of the output layer above them: reading the
// printer definitions and the additional parameters at start-up and after a
// change of data set, the print file the error handler's printer dialog names,
// the closing of the print file and the print-file manager behind Ctrl+P. The
// output layer installs it when it starts; until then nothing is read, no print
// file is open and Ctrl+P does nothing.
#include <functional>
#include <string>

namespace zux::session {

struct Printing {
  // PRNGETCONFIG: the installed printers, the user's definitions, the default.
  std::function<bool()> loadPrinters;
  // CZYT_DOD_PAR: DODPAR.MEM into the global variables.
  std::function<bool()> loadAdditionalParameters;
  // Points printing at a print file (local path) without questions: the
  // print-file answer of the runtime error handler's printer dialog.
  std::function<void(const std::string& file)> printToFile;
  // Closes the print file, so that it can be moved (DOUSB); the next output
  // opens it again.
  std::function<void()> closePrintFile;
  // PRNVIEWPRN: the print-file manager.
  std::function<void()> printFileManager;
};
Printing& printing();

}  // namespace zux::session
