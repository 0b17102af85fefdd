// CALLPRINT, the runner of report blocks with the optional preview, and the
// standard register printout.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "output/pagesum.hpp"
#include "output/preview.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/process.hpp"
#include "platform/xbase/area.hpp"
#include "registers/state.hpp"
#include "ui/alert.hpp"

namespace zux::registers {

using namespace zux::literals;
using namespace detail;

namespace {

// Guards the override and the folder's name, which all threads of the process share.
std::mutex gFolderMu;
std::string gFolderOverride;

// This process's own folder for preview files, private to the user.
std::string previewFolder() {
  std::lock_guard lock(gFolderMu);
  if (!gFolderOverride.empty()) return gFolderOverride;
  // Made once and then reused; if making it fails the name stays empty and the next call tries
  // again. mkdtemp fills in the X's within templ itself.
  static std::string dir;
  if (dir.empty()) {
    std::string base = os::runtimeDir();
    if (base.empty()) base = "/tmp";
    std::string templ = base + "/zux-prn-XXXXXX";
    if (::mkdtemp(templ.data())) dir = templ;
  }
  return dir;
}

int secondsSinceMidnight() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r writes to our own variable, while localtime would share one buffer between
  // threads. 01:02:03 gives 3723.
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// A new empty file "$ps" + seconds + a unique part + ".prn", made atomically so
// that no other window or user can share it; "" when it cannot be made.
std::string makePreviewFile() {
  std::string folder = previewFolder();
  if (folder.empty()) return {};
  std::string templ = folder + "/$ps" + std::to_string(secondsSinceMidnight()) + "_XXXXXX.prn";
  // The 4 is the length of ".prn", which mkstemps must leave alone after the X's; change both
  // together.
  int fd = ::mkstemps(templ.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return templ;
}

// The stop is looked at before each block, so one that sets it still has its own number added.
// Results that are no numbers add nothing.
double runBlocks(const std::vector<Value>& blocks, const Value& arg) {
  double sum = 0;
  for (const Value& b : blocks) {
    if (vars::UCIECZKA()) break;
    Value r = eval::evalValue(b, eval::Args{arg});
    if (r.isNumber()) sum += r.number();
  }
  return sum;
}

}  // namespace

void setPreviewFolder(const std::string& folder) {
  std::lock_guard lock(gFolderMu);
  gFolderOverride = folder;
}

// Returns the sum of the blocks' numbers, or -1 when no preview file could be made.
double CALLPRINT(const Value& blocks, bool preview, const Value& arg) {
  std::vector<Value> list;
  if (blocks.isArray()) list = blocks.array()->items;
  else list.push_back(blocks);
  // A report stops the rest by setting UCIECZKA.
  eval::PrivateScope stop;
  // Private to this call, so a stop set by a report does not reach a printout around it.
  stop.declare("UCIECZKA", Value(false));
  if (!preview) return runBlocks(list, arg);

  const std::string file = makePreviewFile();
  if (file.empty()) {
    ui::alert("Nie można utworzyć tymczasowego;zbioru wydrukowego"_cp);
    return -1;
  }
  // Must outlive the preview below: the file is deleted only when this function ends.
  ScopeGuard removeFile([&file] { ::unlink(file.c_str()); });
  // The block below ends before the preview, so other windows can print while the user is still
  // reading.
  double sum = 0;
  {
    // The print target serves the whole process: one output at a time writes.
    output::OutputLock lock(output::outputMutex());
    const output::PrinterDef definition = output::currentDefinition();
    const output::PrintTarget target = output::printTarget();
    // Declared after the lock and therefore run before it is released: no other output sees the
    // temporary target, even if a report throws.
    ScopeGuard back([&] {
      output::setDevice(output::Device::Screen);
      output::setCurrentDefinition(definition);
      output::restorePrintTarget(target);
    });
    output::restorePrintTarget(output::PrintTarget{file, ""});
    output::PRNCONFGET(1, Value(file), true);
    sum = runBlocks(list, arg);
  }
  // A sum of 0 means nothing was printed, so no empty preview opens; a report must return a
  // positive number to be shown.
  if (sum > 0) output::viewLocalFile(file, "Podgląd wydruku"_cp);
  return sum;
}

PrintLayout standardPrintLayout() {
  FormState& s = state();
  PrintLayout layout;
  layout.title = "Wydruk ewidencji ";
  xbase::Workspace& ws = xbase::workspace();
  if (s.p.area <= 0 || !ws.used(s.p.area)) return layout;
  // The columns' contents are worked out in the current area, so the form's is selected until the
  // return.
  xbase::AreaScope in(s.p.area);
  Value columns = s.p.columns;
  for (const eval::ArrayPtr& c : columnList(columns)) {
    if (!displayed(c)) continue;
    // Measured on the text of the record current now; a column hidden or of width 0 is left out.
    int width = static_cast<int>(shownText(c, columns).size());
    if (width == 0) continue;
    PrintColumn pc;
    pc.heading = textCell(c, C_LABEL);
    if (text::trim(pc.heading).empty()) pc.heading = text::trim(textCell(c, C_FIELD));
    pc.width = width;
    pc.show = cell(c, C_SHOW);
    pc.picture = textCell(c, C_PICTURE);
    pc.column = Value(c);
    layout.columns.push_back(std::move(pc));
  }
  // One blank between columns: widths 10, 5 and 8 give 10 + 6 + 9 = 25.
  for (std::size_t i = 0; i < layout.columns.size(); ++i) layout.width += layout.columns[i].width + (i ? 1 : 0);
  return layout;
}

// Returns the number of records printed, which CALLPRINT then uses to decide on the preview.
double standardPrintout(const PrintLayout& layout) {
  FormState& s = state();
  xbase::Workspace& ws = xbase::workspace();
  if (s.p.area <= 0 || !ws.used(s.p.area) || layout.columns.empty()) return 0;
  xbase::AreaScope in(s.p.area);
  const Value columns = s.p.columns;
  output::LineTemplate line, headings;
  for (const PrintColumn& c : layout.columns) {
    eval::ArrayPtr column = c.column.isArray() ? c.column.array() : nullptr;
    // Runs later, for the record being printed, so the column and the list are captured by value;
    // the loop variable is gone by then.
    line.columns.push_back(output::TemplateCell::callback([column, columns](output::PageSumWriter&) {
      return Value(column ? shownText(column, columns) : std::string());
    }));
    line.widths.push_back(c.width);
    headings.columns.push_back(output::TemplateCell::constant(c.heading));
    headings.widths.push_back(c.width);
  }
  output::PageSumPtr writer = output::SPRINTSUM();
  writer->RHEADER(output::textTemplate(layout.title));
  writer->ADDPHEADER(output::textTemplate(text::padCentre(layout.title, layout.width)));
  writer->ADDPHEADER(headings);
  writer->ADDLINE(line);
  // A logical scope is tested on each record, a key scope goes over as a prefix, and without
  // either there is no restriction.
  Scope scope(s.p.scope);
  if (scope.logical()) writer->DBEXECUTE(std::nullopt, [&scope] { return scope.contains(); });
  else if (!scope.prefix().empty()) writer->DBEXECUTE(scope.prefix());
  else writer->DBEXECUTE();
  return writer->RECCOUNT();
}

double F_FRMSTDPRINT(const Value& report, bool preview) {
  // The layout is settled before printing starts and copied into the block, which holds its own.
  PrintLayout layout = standardPrintLayout();
  Value body(eval::makeBlock([layout](eval::Args&) { return Value(standardPrintout(layout)); }));
  return CALLPRINT(body, preview, report);
}

}  // namespace zux::registers
