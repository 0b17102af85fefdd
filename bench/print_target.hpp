#pragma once
// What the printout benchmarks share: the one printer, and the print file
// their output goes to.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "output/printers.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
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

// The printer's output sent to the print file, begun afresh: a print file that
// is there already would be added to, and its copy would be timed with the report.
inline void printToFile(const std::string& file) {
  std::error_code gone;
  std::filesystem::remove(file, gone);
  output::restorePrintTarget(output::PrintTarget{file, ""});
  output::PRNCONFGET(1, eval::Value(file), true);
}

// With ZUX_BENCH_PRINTS naming a folder, the print file of a run kept there
// under the name given, and the screen as the run left it: the printouts of
// two builds compared byte for byte.
inline void keepPrint(const std::string& file, const std::string& name) {
  const char* dir = std::getenv("ZUX_BENCH_PRINTS");
  if (!dir || !*dir) return;
  std::error_code failed;
  std::filesystem::copy_file(file, std::filesystem::path(dir) / (name + ".PRN"),
                             std::filesystem::copy_options::overwrite_existing, failed);
  console::writeScreenDump((std::filesystem::path(dir) / (name + ".screen")).string());
}

// With ZUX_BENCH_PRINTS set, the screen where a run's key script ran out
// (Esc answers it, as always): a report that printed nothing shows why.
inline void screenWhenKeysEnd(const std::string& name) {
  const char* dir = std::getenv("ZUX_BENCH_PRINTS");
  if (!dir || !*dir) return;
  const std::string path = (std::filesystem::path(dir) / (name + ".ended.screen")).string();
  console::setInputEndedHandler([path] {
    console::writeScreenDump(path);
    return int(console::K_ESC);
  });
}

}  // namespace zux::bench
