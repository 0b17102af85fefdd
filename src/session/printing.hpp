#pragma once
// What the session services need of the output layer above them: reading the
// printer definitions and the additional parameters at start-up and after a
// change of data set. The output layer installs it when it starts; until then
// nothing is read.
#include <functional>

namespace zux::session {

struct Printing {
  // PRNGETCONFIG: the installed printers, the user's definitions, the default.
  std::function<bool()> loadPrinters;
  // CZYT_DOD_PAR: DODPAR.MEM into the global variables.
  std::function<bool()> loadAdditionalParameters;
};
Printing& printing();

}  // namespace zux::session
