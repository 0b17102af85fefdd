#pragma once
// A printout sent to a print file: a plain dot printer as the default, the print
// target pointed at the file while `print` runs; and a test that lines stand in
// the file in their order.
#include <functional>
#include <string>
#include <vector>

#include "output/printers.hpp"
#include "output/sink.hpp"
#include "platform/eval/value.hpp"
#include "support/temp_dir.hpp"

namespace zux::testing {

// A plain dot printer as the only definition and the default, its output going
// to `file`.
inline void usePrintFile(const std::string& file, int pageLength = 66, int pageWidth = 136, bool autoFeed = true) {
  output::PrinterDef d;
  d.name = d.device = "Drukarka wirtualna";
  d.type = output::PRN_DOT;
  d.pageLength = pageLength;
  d.pageWidth = pageWidth;
  d.autoFeed = autoFeed;
  output::setDefinitions({d});
  output::PRNSGETDEFAULT();
  output::restorePrintTarget(output::PrintTarget{file, ""});
  output::PRNCONFGET(1, eval::Value(file), true);
}

inline std::string printedTo(const std::string& file, const std::function<void()>& print, int pageLength = 66,
                             int pageWidth = 136) {
  usePrintFile(file, pageLength, pageWidth);
  print();
  output::setPrintFile("");
  output::resetPrinters();
  return readFile(file);
}

// The first of `lines` (trailing blanks dropped) that is not in `held` after the
// one before it; empty when all are there in order.
inline std::string missingInOrder(const std::string& held, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (std::string l : lines) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
    std::size_t found = held.find(l, at);
    if (found == std::string::npos) return l;
    at = found + l.size();
  }
  return {};
}

}  // namespace zux::testing
