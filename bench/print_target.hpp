#pragma once
// What the printout benchmarks share: the one printer, and the print file
// their output goes to.
#include <string>

#include "output/printers.hpp"
#include "platform/eval/value.hpp"

namespace zux::bench {

// A dot-matrix definition of a long and wide page, the default printer.
inline void virtualPrinter(int pageLength = 72) {
  output::PrinterDef d;
  d.name = d.device = "Drukarka wirtualna";
  d.type = output::PRN_DOT;
  d.pageLength = pageLength;
  d.pageWidth = 250;
  output::setDefinitions({d});
  output::PRNSGETDEFAULT();
}

// The printer's output sent to the print file.
inline void printToFile(const std::string& file) {
  output::restorePrintTarget(output::PrintTarget{file, ""});
  output::PRNCONFGET(1, eval::Value(file), true);
}

}  // namespace zux::bench
