// A million report rows of six cells (account, a name with Polish letters, two
// amounts, a document, a date) streamed to the three spreadsheet forms, each
// beside a peer writing the same cells in the same run: the XML exporter beside
// a python3 script writing the same SpreadsheetML, the CSV exporter beside
// python3's csv module in Windows-1250, the workbook exporter beside a bare
// libxlsxwriter loop in constant-memory mode. Peak memory (VmHWM, reset before
// each run) is reported in MB.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output/exporters.hpp"
#include "output/setup.hpp"
#include "output/workbook.hpp"
#include "platform/eval/text.hpp"
#include "ui/setup.hpp"
#include "work_dir.hpp"

namespace fs = std::filesystem;
using namespace zux;
using namespace zux::literals;

namespace {

// Writes the same million rows through three exporters and three peers, and reports the time and
// the file size, with the peak memory where this process does the writing. setUp prepares the
// working directory and the output layer once for whichever benchmark comes first. rowOf makes a
// row from its number alone, so no data is kept in memory and the C++ writers get identical cells;
// the python script repeats the same formulas. A benchmark removes its file when done, so the next
// one starts without it.
constexpr int kRows = 1'000'000;

fs::path workDir() { return zux::bench::workDir("exports"); }

// The static's initialiser runs on the first call only, so a benchmark can call this freely. The
// directory is changed before the two set-up calls, which therefore run inside the work directory.
void setUp() {
  static bool once = [] {
    fs::current_path(workDir());
    ui::setupUi();
    output::setupOutput();
    return true;
  }();
  (void)once;
}

// The cells of row i (code page 852, as the report output gives them).
std::vector<std::string> rowOf(int i) {
  // Static, so that the literal is converted to the code page once and not a million times.
  static const std::string name = "Zakład Usług Księgowych nr "_cp;
  char amount[32], other[32], account[32], doc[32];
  // Row 12345 gives the account 201-45-2345, the name number 2345, the amounts 12345,45 and
  // 646.345,26, and the document FV/12345/2026. The second amount is built from 1 + 12345 % 900 =
  // 646, 12345 % 1000 = 345 and 12345 % 97 = 26.
  std::snprintf(account, sizeof account, "201-%02d-%04d", i % 100, i % 10000);
  std::snprintf(amount, sizeof amount, "%d,%02d", i % 100000, i % 100);
  std::snprintf(other, sizeof other, "%d.%03d,%02d", 1 + i % 900, i % 1000, i % 97);
  std::snprintf(doc, sizeof doc, "FV/%d/2026", i);
  // The order matters to the peers: both the python script and the bare libxlsxwriter loop treat
  // columns 2 and 3, counted from 0, as numbers.
  return {account, name + std::to_string(i % 5000), amount, other, doc, "2026-05-31"};
}

void resetPeak() {
  // Writing 5 sets the kernel's peak figure back to the present use. Without it a benchmark would
  // report the highest peak of those before it in this process. The temporary stream is closed,
  // and so flushed, at the end of the statement.
  std::ofstream("/proc/self/clear_refs") << "5";
}
// Takes the number after the six characters of "VmHWM:", where atof skips the blanks, and turns kB
// into MB. The result is 0 if the line is not there.
double peakMb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// The error-code overload does not throw, so a failed run still reaches its end; the figure means
// something only when the file exists.
double fileMb(const fs::path& p) {
  std::error_code ec;
  return double(fs::file_size(p, ec)) / (1024.0 * 1024.0);
}

void BM_XmlExporter(benchmark::State& state) {
  setUp();
  fs::path file = workDir() / "ROWS.XML";
  for (auto _ : state) {
    resetPeak();
    output::TXMLDrvr x;
    if (!x.Create(file.string())) state.SkipWithError("no file");
    for (int i = 0; i < kRows; ++i) x.row(rowOf(i));
    // The size is read only after Destroy has finished the file. Building the cells in rowOf is
    // part of the measured time, as it is for the peers.
    if (!x.Destroy()) state.SkipWithError("not written");
  }
  state.counters["peak_MB"] = peakMb();
  state.counters["file_MB"] = fileMb(file);
  fs::remove(file);
}

// The same rows by python3, with the same escapes and number forms.
const char* const kPython = R"PY(
import sys, csv
kind, out, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
name = 'Zak\u0142ad Us\u0142ug Ksi\u0119gowych nr '
def row(i):
    return ['201-%02d-%04d' % (i % 100, i % 10000), name + str(i % 5000), '%d.%02d' % (i % 100000, i % 100),
            '%d%03d.%02d' % (1 + i % 900, i % 1000, i % 97), 'FV/%d/2026' % i, '2026-05-31']
if kind == 'xml':
    esc = lambda s: s.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('"', '&quot;').replace("'", '&apos;')
    with open(out, 'w', encoding='utf-8', newline='') as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\r\n<Workbook><ss:Worksheet ss:Name="Arkusz1">\r\n<Table>\r\n')
        for i in range(rows):
            r = row(i)
            f.write('<Row ss:AutoFitHeight="0" ss:Height="12.8409">\r\n')
            for k, c in enumerate(r):
                t = 'Number' if k in (2, 3) else 'String'
                f.write('<Cell><Data ss:Type="%s">%s</Data></Cell>\r\n' % (t, esc(c)))
            f.write('</Row>\r\n')
        f.write('</Table>\r\n</ss:Worksheet>\r\n</Workbook>\r\n')
else:
    with open(out, 'w', encoding='cp1250', newline='') as f:
        w = csv.writer(f, lineterminator='\r\n')
        for i in range(rows):
            w.writerow(row(i))
)PY";

void python(benchmark::State& state, const char* kind, const char* name) {
  setUp();
  fs::path script = workDir() / "peer.py";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before python starts.
  std::ofstream(script) << kPython;
  fs::path file = workDir() / name;
  // The row count is passed on the command line, so that kRows alone decides it for both sides.
  std::string cmd = "/usr/bin/python3 '" + script.string() + "' " + kind + " '" + file.string() + "' " +
                    std::to_string(kRows);
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("python3 failed");
  // No peak is reported here: the script runs in a child process, whose memory this process's
  // VmHWM does not include.
  state.counters["file_MB"] = fileMb(file);
  fs::remove(file);
}

void BM_PythonXml(benchmark::State& state) { python(state, "xml", "PEER.XML"); }
void BM_PythonCsv(benchmark::State& state) { python(state, "csv", "PEER.CSV"); }

void BM_CsvExporter(benchmark::State& state) {
  setUp();
  fs::path file = workDir() / "ROWS.CSV";
  for (auto _ : state) {
    resetPeak();
    output::TCSVDrvr x;
    // A comma is also what python's csv.writer uses by default, so both files have the same
    // separator.
    if (!x.Create(file.string(), ',')) state.SkipWithError("no file");
    for (int i = 0; i < kRows; ++i) x.row(rowOf(i));
    if (!x.Destroy()) state.SkipWithError("not written");
  }
  state.counters["peak_MB"] = peakMb();
  state.counters["file_MB"] = fileMb(file);
  fs::remove(file);
}

void BM_WorkbookExporter(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
    resetPeak();
    output::TOleDrvr x;
    if (!x.New() || !x.Create()) state.SkipWithError("no workbook");
    for (int i = 0; i < kRows; ++i) x.row(rowOf(i));
    if (!x.CloseWorkBook()) state.SkipWithError(x.cMsgErr.c_str());
    // The exporter chooses its own file name, so the size is read and the file removed while x
    // still exists to tell it.
    state.counters["file_MB"] = fileMb(x.workFile());
    fs::remove(x.workFile());
  }
  state.counters["peak_MB"] = peakMb();
}

// The same cells straight into libxlsxwriter: numbers as numbers, texts in UTF-8.
void BM_BareLibxlsxwriter(benchmark::State& state) {
  setUp();
  fs::path file = workDir() / "BARE.xlsx";
  // A named string outside the loop, because the options take a plain char pointer that has to
  // stay valid while the workbook is in use.
  std::string tmp = workDir().string();
  for (auto _ : state) {
    resetPeak();
    lxw_workbook_options o{};
    // In this mode finished rows are flushed to disk as later ones begin, so cells have to be
    // written in rising row order, as the loop below does.
    o.constant_memory = LXW_TRUE;
    o.tmpdir = tmp.data();
    lxw_workbook* wb = workbook_new_opt(file.c_str(), &o);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Arkusz1");
    lxw_format* f = workbook_add_format(wb);
    format_set_font_name(f, "Arial");
    format_set_font_size(f, 12);
    for (int i = 0; i < kRows; ++i) {
      std::vector<std::string> r = rowOf(i);
      for (int c = 0; c < 6; ++c) {
        // atof needs a plain number with a decimal point; the python peer writes the cell
        // 646.345,26 as 646345.26.
        if (c == 2 || c == 3) worksheet_write_number(ws, lxw_row_t(i), lxw_col_t(c), std::atof(output::plainNumber(r[std::size_t(c)], '.').c_str()), f);
        else worksheet_write_string(ws, lxw_row_t(i), lxw_col_t(c), text::toUtf8(r[std::size_t(c)]).c_str(), f);
      }
    }
    if (workbook_close(wb) != LXW_NO_ERROR) state.SkipWithError("not written");
  }
  state.counters["peak_MB"] = peakMb();
  state.counters["file_MB"] = fileMb(file);
  fs::remove(file);
}

}  // namespace

// One iteration already writes a million rows. Wall time is used because the python peers work in
// a child process, whose processor time would not be counted here.
BENCHMARK(BM_XmlExporter)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PythonXml)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CsvExporter)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PythonCsv)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WorkbookExporter)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareLibxlsxwriter)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
