// The output layer's hot paths: code-page conversion of 100 MB beside glibc's
// iconv, report lines laid out and written to a print file, the default record
// loop over a million records, the text viewer's End and a search for the last
// line in 150 MB, and the preview's first screen under a filter that keeps one
// record in a thousand.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "work_dir.hpp"
#include "output/codepage.hpp"
#include "output/dispatcher.hpp"
#include "output/preview.hpp"
#include "output/printers.hpp"
#include "output/prnfiles.hpp"
#include "output/setup.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "ui/register.hpp"
#include "ui/setup.hpp"
#include "run_measures.hpp"

namespace fs = std::filesystem;
using namespace zux;
using namespace zux::literals;
using eval::Value;

namespace {

// Times the output functions as whole calls, feeding the interactive ones with key scripts on a
// headless console. Big inputs are built by functions that keep their result in a local static, so
// the first benchmark to need one pays for it before its timed loop and later ones reuse it. Files
// have relative names, so setUp, which changes the current folder, must run before a table or file
// is built or opened; the two conversion benchmarks work in memory and do without it.
fs::path workDir() { return zux::bench::workDir("output"); }

void setUp() {
  // The static's initializer runs at the first call only, so every benchmark can call setUp
  // without opening the console or registering functions twice.
  static bool once = [] {
    // Files are named relative to the current folder, as reports name them.
    fs::current_path(workDir());
    console::openHeadless(25, 80);
    // Once a key script is used up the console is given Esc, so a screen that still asks for a key
    // is answered.
    console::setInputEndedHandler([] { return console::K_ESC; });
    ui::setupUi();
    ui::registerMenuFormBrowseFunctions();
    output::setupOutput();
    xbase::bindEvaluator();
    return true;
  }();
  (void)once;
}

const std::string& text100M() {
  static std::string t = [] {
    std::string line = "Zażółć gęślą jaźń 201-01 ŁÓDŹ Kraków 12 345,67 zł \xB3 \xC4\xC4\r\n"_cp;
    std::string s;
    // The loop adds whole lines only while they fit in 104,857,600 bytes, so the reserved block is
    // never outgrown and the text never ends in a cut line.
    s.reserve(100u << 20);
    while (s.size() + line.size() <= (100u << 20)) s += line;
    return s;
  }();
  return t;
}

void BM_Cpxchange852To1250_100MB(benchmark::State& state) {
  const std::string& t = text100M();
  zux::bench::PeakMemory peak;
  for (auto _ : state) benchmark::DoNotOptimize(output::CPXCHANGE(t, output::ENC_852, output::ENC_1250));
  peak.report(state);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_Cpxchange852To1250_100MB)->Unit(benchmark::kMillisecond);

void BM_Iconv852To1250_100MB(benchmark::State& state) {
  const std::string& t = text100M();
  for (auto _ : state) {
    // A new result for every conversion, as CPXCHANGE gives one.
    std::string out(t.size(), '\0');
    iconv_t cd = iconv_open("CP1250", "CP852");
    // iconv takes a non-const pointer to its input although it only reads it; the shared text must
    // stay unchanged for the next iteration.
    char* in = const_cast<char*>(t.data());
    char* o = out.data();
    size_t inLeft = t.size(), outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_Iconv852To1250_100MB)->Unit(benchmark::kMillisecond);

void BM_OutlineToPrintFile_1MLines(benchmark::State& state) {
  setUp();
  std::string file = "LINIE.PRN";
  Value layout = Value::array({Value(13), Value(-15), Value(-15), Value(30), Value(8)});
  Value values = Value::array({Value("201-01-00001"), Value("12 345,67"), Value("0,00"),
                               Value("Zapłata za fakturę 17/2025"_cp), Value("25.03.14")});
  for (auto _ : state) {
    output::setPrintFile(file);
    output::setDevice(output::Device::Printer);
    output::setPrc(0, 0);
    // This call hands over the column layout and its result is dropped. The calls in the loop pass
    // values only, so they depend on the layout kept from here.
    output::OUTLINE(layout, Value(true), {}, {});
    for (int row = 1; row <= 1000000; ++row) {
      // The row number runs on to 1,000,000 with no page break, so the print position only ever
      // moves forward, one line at a time.
      output::WINDEVPOS(row, 0);
      output::WINDEVOUT(output::OUTLINE(values, {}, Value("|"), {}));
    }
    output::setDevice(output::Device::Screen);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
}
BENCHMARK(BM_OutlineToPrintFile_1MLines)->Unit(benchmark::kMillisecond);

// A table of a million records, built once.
std::string table1M() {
  // The area is closed again before the name is returned, so each caller can open the table in the
  // share mode it measures.
  static std::string path = [] {
    std::string p = "REJESTR.DBF";
    xbase::Workspace::create(p, {{"KOD", 'C', 8, 0}, {"KWOTA", 'N', 12, 2}});
    auto& ws = xbase::workspace();
    ws.select(1);
    auto& a = ws.use(p, {.share = xbase::Share::Exclusive});
    char kod[12];
    for (long i = 0; i < 1000000; ++i) {
      a.append();
      // Eight digits fill KOD exactly: record 1 holds 00000000 and the last one 00999999. The
      // filter in the preview benchmark relies on these last three digits.
      std::snprintf(kod, sizeof kod, "%08ld", i);
      a.put(1, Value(std::string(kod)));
      a.put(2, Value(double(i % 1000), 12, 2));
    }
    ws.close(1);
    return p;
  }();
  return path;
}

// state.range(0): 1 the table opened shared (as reports open it), 0 exclusive.
void BM_RecordLoop_1MRecords(benchmark::State& state) {
  setUp();
  std::string path = table1M();
  auto& ws = xbase::workspace();
  ws.select(1);
  ws.use(path, {.share = state.range(0) ? xbase::Share::Shared : xbase::Share::Exclusive});
  eval::publicVar("NT", Value("BEN"));
  // The line callback does nothing, so the time is that of the record loop itself and not of
  // composing a line. Its name ends in the same BEN that NT holds and WYDRUK0 receives.
  eval::registerFunction("WLINBEN", [](eval::Args&) { return Value(); });
  output::PrinterDef d;
  d.name = d.device = "Drukarka wirtualna";
  d.type = output::PRN_DOT;
  output::setDefinitions({d});
  output::PRNSGETDEFAULT();
  output::USTAW_SETPRN("PETLA.PRN", true);
  for (auto _ : state) output::WYDRUK0(Value("BEN"));
  ws.close(1);
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
}
BENCHMARK(BM_RecordLoop_1MRecords)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string file150M() {
  static std::string path = [] {
    std::string p = "DUZY.PRN";
    // The stream is closed when this lambda returns, before the static holds its value, so the
    // whole text is on disk by the time a viewer opens it.
    std::ofstream f(p, std::ios::binary);
    std::string line = "201-01-00001 Zapłata za fakturę 17/2025          12 345,67      0,00\r\n"_cp;
    std::size_t size = 0;
    while (size < (150u << 20)) {
      f << line;
      size += line.size();
    }
    // These words occur nowhere in the repeated line, so a search from the top cannot stop before
    // it has passed some 150 MB.
    f << "Ostatni wiersz zbioru\r\n";
    return p;
  }();
  return path;
}

void viewWith(const std::string& keys) {
  // The keys must be queued before VIEWTXT starts, as it reads them while it runs. Each script
  // ends in Esc to leave the viewer.
  console::headless()->script(console::parseKeyScript(keys));
  output::VIEWTXT(file150M(), 1, 0, 22, 79);
}

void BM_ViewerEnd_150MB(benchmark::State& state) {
  setUp();
  // Called for its effect: the file is written here, not inside the first timed iteration.
  file150M();
  for (auto _ : state) viewWith("{End}{Esc}");
}
BENCHMARK(BM_ViewerEnd_150MB)->Unit(benchmark::kMillisecond);

void BM_ViewerSearchLastLine_150MB(benchmark::State& state) {
  setUp();
  file150M();
  for (auto _ : state) viewWith("{F2}ostatni wiersz{PgDn}{Esc}");
}
BENCHMARK(BM_ViewerSearchLastLine_150MB)->Unit(benchmark::kMillisecond);

void BM_PreviewScreenUnderSparseFilter_1MRecords(benchmark::State& state) {
  setUp();
  std::string path = table1M();
  auto& ws = xbase::workspace();
  ws.select(1);
  auto& a = ws.use(path, {.share = xbase::Share::Shared});
  // Matches the records numbered 501, 1501, 2501 and so on, 1,000 in all, so each further row on
  // the screen costs about a thousand records read.
  a.setFilter("RIGHT(KOD, 3) == \"500\"");
  eval::publicVar("NT", Value("BEN"));
  eval::registerFunction("ELINBEN", [](eval::Args& args) {
    console::say(static_cast<int>(args[0].number()), 0, xbase::workspace().area().get(1).text());
    return Value();
  });
  for (auto _ : state) {
    // The script is used up by each preview, so it is queued anew for every iteration.
    console::headless()->script(console::parseKeyScript("{Esc}"));
    output::EKRAN0();
  }
  ws.close(1);
}
BENCHMARK(BM_PreviewScreenUnderSparseFilter_1MRecords)->Unit(benchmark::kMillisecond);

}  // namespace

// A year's journal as a print file: 17,000 pages of 66 lines of 130 characters
// (144 MB), its last eleven pages printed on the virtual printer (a file).
const std::string& journal17000() {
  static std::string name = [] {
    std::string n = "DZIENNIK.PRN";
    // A file already in the folder is reused if it is over 146,800,640 bytes. A full one has about
    // 148.1 million, so one cut well short by a broken run is written again.
    if (fs::exists(n) && fs::file_size(n) > (140u << 20)) return n;
    std::ofstream out(n, std::ios::binary);
    std::string line = std::string(120, 'x') + " Łódź 123"_cp;
    // 120 letters and the 9 characters after them make 129 bytes in the code page; one space fills
    // the line to 130, and the line end brings it to 132.
    line.resize(130, ' ');
    line += "\r\n";
    for (int p = 1; p <= 17000; ++p) {
      // The form feed stands between pages and not before the first, so the nth piece between form
      // feeds is page n, which the awk command counts on.
      if (p > 1) out << "\f\r";
      for (int l = 0; l < 66; ++l) out << line;
    }
    return n;
  }();
  return name;
}

void BM_PrnPagesLast11Of17000(benchmark::State& state) {
  setUp();
  const std::string& file = journal17000();
  output::PrinterDef d;
  d.name = d.device = "Drukarka wirtualna";
  d.type = output::PRN_DOT;
  // A page of 70 lines by 136 columns has room for the journal's 66 lines of 130 characters.
  d.pageLength = 70;
  d.pageWidth = 136;
  output::setDefinitions({d});
  output::PRNSGETDEFAULT();
  for (auto _ : state) {
    // Pages 16990 to 17000 (each field typed full moves on), then the virtual
    // printer's file as offered.
    console::headless()->script(console::parseKeyScript("1699017000{Enter}"));
    if (!output::PRNPAGES(file)) state.SkipWithError("nothing printed");
  }
}
BENCHMARK(BM_PrnPagesLast11Of17000)->Unit(benchmark::kMillisecond);

// The same pages cut by awk, on the same (cached) file.
void BM_AwkLast11Of17000(benchmark::State& state) {
  setUp();
  // With the form feed as record separator NR is the page number, and both ends of the range
  // count: 16990 to 17000 are eleven pages.
  const std::string cmd = "awk 'BEGIN{RS=\"\\f\"} NR>=16990 && NR<=17000' " + journal17000() + " >/dev/null";
  // The work is done in child processes, so the elapsed time is the figure to compare; this
  // process's own processor time leaves awk's out. Starting the shell and awk is included.
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK(BM_AwkLast11Of17000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
