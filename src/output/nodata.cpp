#include "output/nodata.hpp"

#include "output/printers.hpp"
#include "output/sink.hpp"
#include "ui/alert.hpp"

namespace zux::output {

namespace {
// Per thread: each window's output says it of itself.
thread_local unsigned long t_noData = 0;
}  // namespace

void tellNoData(const std::string& text) {
  ++t_noData;
  // What the output wrote goes at once, before the message waits for a key: the
  // print file and the file of a printer writing one are as the output found
  // them.
  dropHeldPrintFile();
  if (PrinterPtr p = currentPrinter()) p->release(false);
  ui::alert(text);
}

NoDataWatch::NoDataWatch() : at_(t_noData) {}

bool NoDataWatch::seen() const { return t_noData != at_; }

}  // namespace zux::output
