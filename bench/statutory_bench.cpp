// The JPK_KR audit file of a year of 1,000,000 postings (months 1 to 12 in the
// year's postings) over a chart of 50,000 accounts, written by JPKFK through
// its forms on a headless screen, beside Debian's `ledger xml` on the same
// postings written as a ledger journal, in the same run (its processor time
// counted as a child's); the file's size and the peak resident memory of the
// writing are counters, and the bytes processed are the file's, so that the
// throughput is that of the XML written. The file is then
// validated as a stream by `xmllint --stream` against the official schema.
// The ledger comparison is skipped, with a message, when /usr/bin/ledger is
// missing, the validation when xmllint or the schemas are.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "demo_install.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "demo_year.hpp"
#include "register_harness.hpp"
#include "run_measures.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "startup/setup.hpp"
#include "statutory/jpk.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

constexpr int kPostings = 1000000;
constexpr int kAccounts = 50000;
constexpr int kYear = 2025;
const char* const kLedger = "/usr/bin/ledger";
const char* const kXmllint = "/usr/bin/xmllint";
const char* const kFile = "ROK.XML";

// The session's frontend: every message answered with its first button and
// counted; the end message is the one a whole run says.
struct Answers : session::DataFrontend {
  int alert(const std::string& text, const std::vector<std::string>&) override {
    said.push_back(text);
    return 1;
  }
  void lockPause() override {}
  std::vector<std::string> said;
};

// The demo installation of the year under its own root, logged in, its chart
// grown to 50,000 accounts and its year's postings generated, the same
// postings as a ledger journal beside it.
struct Year {
  fs::path root = fs::temp_directory_path() / ("zux-bench-statutory-" + std::to_string(::getpid()));
  Answers answers;
  static int monthOf(int i) { return (i / 2) % 12 + 1; }
  bench::GeneratedPostings postings{kYear, &monthOf, {}};

  Year() {
    bench::openDemoYear(root, kYear, answers);
    // The book month 12: the range's defaults are the whole year.
    const std::string fin = data::SETARCH("00_FIN");
    if (!session::writeMemEntries(session::settingsFileIn(fin), {{"MEMMM", Value("12")}}) ||
        !session::FKVARLOAD(session::settingsFileIn(fin)))
      std::abort();
    generate();
    // What the generator freed goes back to the system: the peak measured
    // afterwards is the writing's.
    ::malloc_trim(0);
    ::sync();
  }
  ~Year() { bench::closeDemoYear(root); }
  fs::path file() const { return root / "RV" / "JPK" / kFile; }
  fs::path journal() const { return root / "rok.ledger"; }

  // 50,000 analytic accounts under the demo plan's synthetic ones, appended
  // with the indexes closed and indexed once; then the postings likewise, the
  // chart's turnovers set to their sums, and the journal.
  void generate() {
    const char* synthetic[] = {"100", "131", "201", "202", "401", "700", "800", "860"};
    for (int i = 0; i < kAccounts; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "%s%010d", synthetic[i % 8], i);
      postings.accounts.push_back(code);
    }
    const std::string folder = data::SETARCH("01_BA1");
    data::TAVOOPEN(131, {}, "XNP", nullptr, folder);
    {
      xbase::Area& k = xbase::workspace().area();
      for (const std::string& a : postings.accounts) {
        k.append(false);
        k.put("KONTO", Value(a));
        k.put("NAZWA", Value("Konto analityczne " + a));
        k.put("BOWN", Value(double(a.back() - '0') * 100.0));
      }
      k.commit();
      k.unlock();
    }
    xbase::workspace().closeAll();
    data::TAVOOPEN(131, {}, "IX", nullptr, folder);
    xbase::workspace().closeAll();
    bench::PeriodSums sums;
    data::TAVOOPEN(134, {}, "XNP", nullptr, folder);
    {
      xbase::Area& a = xbase::workspace().area();
      for (int i = 0; i < kPostings; ++i) postings.append(a, i, sums);
      a.commit();
      a.unlock();
    }
    xbase::workspace().closeAll();
    data::TAVOOPEN(134, {}, "IX", nullptr, folder);
    xbase::workspace().closeAll();
    bench::setChartTurnovers(folder, sums);
    postings.writeJournal(journal(), kPostings);
  }
};

std::unique_ptr<Year> gYear;
Year& year() {
  if (!gYear) gYear = std::make_unique<Year>();
  return *gYear;
}

void BM_JpkKr(benchmark::State& st) {
  Year& y = year();
  fs::remove(y.file());
  bench::PeakMemory peak;
  bool ok = false;
  for (auto _ : st) {
    // The range's defaults (the whole year), the demo firm's form as it is,
    // the file's name.
    console::headless()->script(console::parseKeyScript(std::string("{PgDn}{PgDn}{Down}{Ctrl+Y}") + kFile + "{Enter}"));
    y.answers.said.clear();
    ok = statutory::JPKFK();
  }
  peak.report(st);
  if (!ok || y.answers.said.empty() || y.answers.said.back() != "Koniec generowania JPK")
    st.SkipWithError("the file was not written");
  // The throughput is that of the XML written.
  const std::uintmax_t bytes = fs::exists(y.file()) ? fs::file_size(y.file()) : 0;
  st.SetBytesProcessed(int64_t(bytes) * int64_t(st.iterations()));
  st.counters["MB_file"] = double(bytes) / 1e6;
}
BENCHMARK(BM_JpkKr)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LedgerXml(benchmark::State& st) {
  if (!fs::exists(kLedger)) {
    st.SkipWithError("/usr/bin/ledger (Debian's ledger) is not installed: no comparison");
    return;
  }
  Year& y = year();
  const std::string cmd = std::string(kLedger) + " -f " + y.journal().string() + " xml > " + (y.root / "ledger.xml").string();
  bench::ChildCpu cpu;
  for (auto _ : st)
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("ledger failed");
  cpu.report(st);
  st.counters["MB_file"] = double(fs::file_size(y.root / "ledger.xml")) / 1e6;
}
BENCHMARK(BM_LedgerXml)->Unit(benchmark::kMillisecond)->Iterations(1);

// The file written above validated as a stream against the official schema.
void BM_XmllintStream(benchmark::State& st) {
  const std::string schemas = ZUX_SCHEMAS_DIR;
  if (!fs::exists(kXmllint) || !fs::is_directory(schemas)) {
    st.SkipWithError(("xmllint or the schemas (" + schemas + ") are missing: no validation").c_str());
    return;
  }
  Year& y = year();
  if (!fs::exists(y.file())) {
    st.SkipWithError("no file to validate");
    return;
  }
  const std::string cmd = "XML_CATALOG_FILES=" + schemas + "/jpk/catalog.xml " + kXmllint +
                          " --stream --noout --nonet --schema " + schemas + "/jpk/JPK_KR.xsd " + y.file().string() +
                          " 2>" + (y.root / "xmllint.txt").string();
  for (auto _ : st)
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("the file does not validate: see xmllint.txt");
}
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gYear.reset(); });
}
