// The page printer against the PDF writer on the same 1,000 report pages (66
// lines of 136 characters at 17 characters per inch through WINDEVPOS and
// WINDEVOUT, a bold header with a box frame and the Polish letters on each), and
// the finished job sent to a private CUPS scheduler's PDF queue against `lp -d`
// of the same PDF in the same run.
//   BM_PdfWriterPages      the PDF writer's file, from its start to its end
//   BM_PagePrinterPages    the page printer from WININITPRN to WINENDPRN: the
//                          pages rendered and the job sent
//   BM_PagePrinterSend     the sending alone, as the page printer does it: the
//                          job created with its attributes, the PDF sent to it
//   BM_LpSend              `lp -d` of the same PDF
// The page printer's rendering is BM_PagePrinterPages less BM_PagePrinterSend.
// Between runs the scheduler is let finish its job, out of the time. The sends
// are compared by the time they take (both mostly wait for the scheduler).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "output/pdf.hpp"
#include "output/printers.hpp"
#include "output/setup.hpp"
#include "output/sink.hpp"
#include "output/stdprn.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/spool.hpp"
#include "platform/xbase/area.hpp"
#include "support/cupsd.hpp"
#include "ui/setup.hpp"
#include "work_dir.hpp"

namespace fs = std::filesystem;
using namespace zux;
using namespace zux::literals;
using eval::Value;

namespace {

constexpr int kPages = 1000, kLines = 66, kWidth = 136;
const char* const kQueue = "STRONY";

fs::path workDir() { return zux::bench::workDir("stdprn"); }

zux::testing::PrivateCups& cups() {
  static std::unique_ptr<zux::testing::PrivateCups> c = [] {
    auto p = std::make_unique<zux::testing::PrivateCups>();
    if (!p->ready() || !p->addPdfQueue(kQueue, "strony.pdf")) std::abort();
    return p;
  }();
  return *c;
}

void setUp() {
  static bool once = [] {
    fs::current_path(workDir());
    os::setRoot(workDir().string());
    console::openHeadless(25, 80);
    ui::setupUi();
    output::setupOutput();
    xbase::bindEvaluator();
    cups();
    return true;
  }();
  (void)once;
}

// The page printer on the queue, or the PDF emulator: 10 points, A4 portrait.
void define(int type) {
  output::PrinterDef d;
  if (type == output::PRN_PAGE) {
    d.name = d.device = kQueue;
    d.quality = 600;
    d.eject = false;
  } else {
    d.name = output::kPdfEmulator;
    d.device = std::string(output::kPdfEmulator) + "-B";
    d.font = "Courier";
    d.boldFont = "Courier-Bold";
    d.italicFont = "Courier-Oblique";
  }
  d.type = type;
  d.fontSize = 10;
  d.cpi = 17;
  output::setDefinitions({d});
  output::PRNSGETDEFAULT();
}

std::string lineText(int page, int line) {
  std::string s = "Strona " + std::to_string(page) + " wiersz " + std::to_string(line) + " ";
  while (s.size() < kWidth) s += static_cast<char>('a' + s.size() % 26);
  s.resize(kWidth);
  return s;
}

// The report's pages on the printer in force, as report code writes them.
void writePages() {
  output::Device was = output::setDevice(output::Device::Printer);
  output::PrinterPtr p = output::currentPrinter();
  p->SetFont({}, std::nullopt, 17.0);
  const std::string header = output::PRNPARGET(11) + "ZESTAWIENIE OBROTÓW"_cp + output::PRNPARGET(12) + " \xDA" +
                             std::string(20, '\xC4') + "\xBF " + "Łódź, Gdańsk"_cp;
  for (int page = 1; page <= kPages; ++page)
    for (int line = 0; line < kLines; ++line) {
      output::WINDEVPOS(line, 0);
      output::WINDEVOUT(Value(line == 0 ? header : lineText(page, line)));
    }
  output::setDevice(was);
}

void waitIdle(benchmark::State& state) {
  if (!cups().waitIdle()) state.SkipWithError("the queue did not finish its job");
}

void BM_PdfWriterPages(benchmark::State& state) {
  setUp();
  define(output::PRN_PDF);
  std::string file = (workDir() / "writer.pdf").string();
  for (auto _ : state) {
    if (!output::STARTTOPDF(file)) state.SkipWithError("no writer");
    writePages();
    output::ENDTOPDF();
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_PdfWriterPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One document to the queue through the user's path; true when it was sent.
bool printOnce() {
  if (!output::WININITPRN("Zestawienie")) return false;
  bool ok = output::STARTPRINTDOC("Zestawienie");
  if (ok) writePages();
  ok = ok && output::ENDPRINTDOC();
  output::WINENDPRN();
  return ok;
}

void BM_PagePrinterPages(benchmark::State& state) {
  setUp();
  define(output::PRN_PAGE);
  for (auto _ : state) {
    if (!printOnce()) state.SkipWithError("the page printer failed");
    state.PauseTiming();
    waitIdle(state);
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(cups().outFile("strony.pdf"))) / 1e6;
}
BENCHMARK(BM_PagePrinterPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The page printer's PDF of the pages, as the queue received it.
const std::string& finishedPdf() {
  static std::string file = [] {
    setUp();
    define(output::PRN_PAGE);
    if (!printOnce() || !cups().waitIdle()) std::abort();
    std::string f = (workDir() / "strony.pdf").string();
    fs::copy_file(cups().outFile("strony.pdf"), f, fs::copy_options::overwrite_existing);
    return f;
  }();
  return file;
}

void BM_PagePrinterSend(benchmark::State& state) {
  const std::string& file = finishedPdf();
  for (auto _ : state) {
    os::spool::RawJob job;
    std::string why;
    if (!job.create(kQueue, "Zestawienie", output::pageJobOptions(9, false, 600), &why) ||
        !output::sendPdf(job, file, &why))
      state.SkipWithError(why.c_str());
    state.PauseTiming();
    waitIdle(state);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(file)));
}
BENCHMARK(BM_PagePrinterSend)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_LpSend(benchmark::State& state) {
  const std::string& file = finishedPdf();
  const std::string cmd = "/usr/bin/lp -d " + std::string(kQueue) + " -t Zestawienie '" + file + "' >/dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("lp failed");
    state.PauseTiming();
    waitIdle(state);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(file)));
}
BENCHMARK(BM_LpSend)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
