#pragma once
// What the session services need of the output layer above them: reading the
// printer definitions and the additional parameters at start-up and after a
// change of data set, and the print file the error handler's printer dialog names. The output layer installs it when it starts; until then
// nothing is read.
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
};
Printing& printing();

}  // namespace zux::session
