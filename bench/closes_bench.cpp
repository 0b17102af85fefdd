// The closes and the ledger checks over a year of 1,000,000 postings (months 1
// to 10 in the year's postings, month 11, the book month, in the month's
// postings; the chart's turnovers agree with them): the sums by month (K_STR3),
// the chart against the postings (K_SP2), the chart rebuild (NALKSO) beside
// Debian's `ledger bal` over the same postings written as a ledger journal, the
// month close of month 11 beside `cp` of the files it wrote, and the first year
// close's archive copy beside a plain copy of the same files (read, written and
// synced) and beside `cp` of them, all in the same run. The
// ledger comparison is skipped, with a message, when /usr/bin/ledger is missing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "booking/closes/close_month.hpp"
#include "booking/closes/close_year.hpp"
#include "booking/service/chart_repair.hpp"
#include "booking/service/service_checks.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "demo_install.hpp"
#include "demo_year.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "register_harness.hpp"
#include "run_measures.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "startup/setup.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

constexpr int kPostings = 1000000;
constexpr int kYear = 2025;
const char* const kLedger = "/usr/bin/ledger";

// The session's frontend with the questions answered: the first button, but
// "TAK" to opening the new year, "NIE" to printing the disagreements and Esc to
// the report printouts. Anything else said is counted: a benchmark that met a
// notice timed a pause, not the work.
struct Answers : session::DataFrontend {
  int alert(const std::string& text, const std::vector<std::string>& buttons) override {
    said.push_back(text);
    if (text.rfind("Czy chcesz otworzy", 0) == 0) return 2;
    if (text.rfind("Czy wydrukowa", 0) == 0) return 0;
    if (text.find("NIEZGODNE") != std::string::npos) return 2;
    return buttons.empty() ? 1 : 1;
  }
  int choose(const std::string&, const std::vector<std::string>&, int) override { return 1; }
  void lockPause() override {}
  std::vector<std::string> said;
};

// The demo installation of the year under its own root, logged in, with the
// generated postings; the year's folder kept aside once made, put back before
// each run that changes it.
struct Year {
  fs::path root = fs::temp_directory_path() / ("zux-bench-closes-" + std::to_string(::getpid()));
  Answers answers;
  std::string folder;  // the year's data folder (text)

  Year() {
    bench::openDemoYear(root, kYear, answers);
    folder = data::SETARCH("01_BA1");
    bookMonth();
    generate();
    keep(folder, "aside");
    ::sync();
  }
  ~Year() { bench::closeDemoYear(root); }
  // Book month 11 in the settings and their control copy, as the program keeps them.
  void bookMonth() {
    const std::string fin = data::SETARCH("00_FIN");
    if (!session::writeMemEntries(session::settingsFileIn(fin), {{"MEMMM", Value("11")}}) ||
        !session::writeMemEntries(session::controlFileIn(fin), {{"CHK_MM", Value("11")}}) ||
        !session::FKVARLOAD(session::settingsFileIn(fin)))
      std::abort();
    eval::varSet("CHK_MM", Value("11"));
  }
  fs::path host(const std::string& text) const { return os::mapPath(text).value_or(std::string()); }
  void keep(const std::string& from, const char* name) {
    fs::remove_all(root / name);
    fs::copy(host(from), root / name, fs::copy_options::recursive);
  }
  void restore() {
    xbase::workspace().closeAll();
    fs::remove_all(host(folder));
    fs::copy(root / "aside", host(folder), fs::copy_options::recursive);
    bookMonth();
    // The restored files on the disk before the next run is timed.
    ::sync();
  }

  static int monthOf(int i) { return (i / 2) % 11 + 1; }
  bench::GeneratedPostings postings{kYear, &monthOf, {}};

  // The postings appended with the indexes closed, then indexed once; the
  // chart's turnovers set to their sums; the same postings as a ledger journal.
  void generate() {
    data::OPENKSO(false, std::nullopt, "P");
    xbase::Area& k = *xbase::workspace().find("KSO");
    for (k.goTop(); !k.eof(); k.skip())
      if (!k.deleted() && k.get("POZABILANS").text() != "T") postings.accounts.push_back(k.get("KONTO").text());
    xbase::workspace().closeAll();
    bench::PeriodSums sums;
    for (int number : {134, 133}) {
      data::TAVOOPEN(number, {}, "XNP", nullptr, folder);
      xbase::Area& a = xbase::workspace().area();
      for (int i = 0; i < kPostings; ++i)
        if ((monthOf(i) == 11) == (number == 133)) postings.append(a, i, sums);
      a.commit();
      a.unlock();
      xbase::workspace().closeAll();
      data::TAVOOPEN(number, {}, "IX", nullptr, folder);
      xbase::workspace().closeAll();
    }
    bench::setChartTurnovers(folder, sums);
    postings.writeJournal(root / "rok.ledger", kPostings);
  }
};

std::unique_ptr<Year> gYear;
Year& year() {
  if (!gYear) gYear = std::make_unique<Year>();
  return *gYear;
}

void saidNothing(benchmark::State& st, std::size_t before) {
  Year& y = year();
  st.counters["notices"] = double(y.answers.said.size() - before);
}

void BM_SumsByMonth(benchmark::State& st) {
  Year& y = year();
  std::size_t before = y.answers.said.size();
  for (auto _ : st) booking::K_STR3();
  saidNothing(st, before);
}
BENCHMARK(BM_SumsByMonth)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ChartAgainstPostings(benchmark::State& st) {
  Year& y = year();
  std::size_t before = y.answers.said.size();
  bool ok = false;
  for (auto _ : st) ok = booking::K_SP2();
  if (!ok) st.SkipWithError("K_SP2 failed");
  // One notice: "Zbiory KSO i OBRROCZ są zgodne."
  saidNothing(st, before);
}
BENCHMARK(BM_ChartAgainstPostings)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ChartRebuild(benchmark::State& st) {
  Year& y = year();
  std::size_t before = y.answers.said.size();
  bench::PeakMemory peak;
  for (auto _ : st) booking::NALKSO();
  peak.report(st);
  saidNothing(st, before);
  y.restore();
}
BENCHMARK(BM_ChartRebuild)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LedgerBal(benchmark::State& st) {
  if (!fs::exists(kLedger)) {
    st.SkipWithError("/usr/bin/ledger (Debian's ledger) is not installed: no comparison");
    return;
  }
  Year& y = year();
  std::string cmd = std::string(kLedger) + " -f " + (y.root / "rok.ledger").string() + " bal > " +
                    (y.root / "ledger.txt").string();
  bench::ChildCpu cpu;
  for (auto _ : st)
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("ledger failed");
  cpu.report(st);
}
BENCHMARK(BM_LedgerBal)->Unit(benchmark::kMillisecond)->Iterations(1);

// The files of the year's folder with their last change, to tell afterwards
// which files a close wrote.
std::map<fs::path, fs::file_time_type> stamps(const fs::path& dir) {
  std::map<fs::path, fs::file_time_type> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) out[e.path()] = e.last_write_time();
  return out;
}

// The files the month close wrote, as it left them, kept for its peer.
fs::path monthClosed() { return year().root / "month-closed"; }

void BM_MonthClose(benchmark::State& st) {
  Year& y = year();
  std::size_t before = y.answers.said.size();
  const fs::path dir = y.host(y.folder);
  auto was = stamps(dir);
  rusage u0{}, u1{};
  ::getrusage(RUSAGE_SELF, &u0);
  for (auto _ : st) booking::FKPR_ZAM();
  ::getrusage(RUSAGE_SELF, &u1);
  st.counters["user_ms"] = bench::msBetween(u0.ru_utime, u1.ru_utime);
  st.counters["sys_ms"] = bench::msBetween(u0.ru_stime, u1.ru_stime);
  st.counters["minflt"] = double(u1.ru_minflt - u0.ru_minflt);
  // Three notices: the close's introduction, no postings yet in the new month
  // for its journals' renumbering, and its end.
  saidNothing(st, before);
  for (std::size_t i = before; i < y.answers.said.size(); ++i) std::fprintf(stderr, "  %s\n", y.answers.said[i].c_str());
  fs::remove_all(monthClosed());
  fs::create_directories(monthClosed());
  double bytes = 0;
  for (const auto& [path, when] : stamps(dir)) {
    auto old = was.find(path);
    if (old != was.end() && old->second == when) continue;
    fs::copy_file(path, monthClosed() / path.filename());
    bytes += double(fs::file_size(path));
  }
  st.counters["MB_written"] = bytes / 1e6;
  // ZUX_CLOSES_KEEP=<folder>: the files the month close wrote, copied there, so
  // that two builds' closes can be compared file by file.
  if (const char* keep = std::getenv("ZUX_CLOSES_KEEP"); keep && *keep) {
    fs::remove_all(keep);
    fs::copy(monthClosed(), keep, fs::copy_options::recursive);
  }
  y.restore();
}
BENCHMARK(BM_MonthClose)->Unit(benchmark::kMillisecond)->Iterations(1);

// `cp` of the files in `from` into a new folder, its processor time counted as
// the child's: the peer of a close is the copy of the tables it rewrites.
void copyWithCp(benchmark::State& st, const std::vector<fs::path>& files) {
  Year& y = year();
  fs::path to = y.root / "cp-copy";
  std::string cmd = "cp";
  double bytes = 0;
  for (const fs::path& p : files) {
    cmd += " '" + p.string() + "'";
    bytes += double(fs::file_size(p));
  }
  cmd += " '" + to.string() + "/'";
  bench::ChildCpu cpu;
  for (auto _ : st) {
    fs::create_directories(to);
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("cp failed");
  }
  cpu.report(st);
  // cp's time is the child's: a rate over this process's time would mislead.
  st.counters["MB"] = bytes / 1e6;
  st.counters["files"] = double(files.size());
  fs::remove_all(to);
}

void BM_MonthCloseCp(benchmark::State& st) {
  std::vector<fs::path> files;
  if (fs::exists(monthClosed()))
    for (const auto& e : fs::directory_iterator(monthClosed())) files.push_back(e.path());
  if (files.empty()) {
    st.SkipWithError("run BM_MonthClose first: it names the files the close writes");
    return;
  }
  copyWithCp(st, files);
}
BENCHMARK(BM_MonthCloseCp)->Unit(benchmark::kMillisecond)->Iterations(1);

// The files the archive copy takes, as they are in the year's folder.
std::vector<fs::path> archived() {
  Year& y = year();
  std::vector<fs::path> out;
  for (const std::string& f : booking::archivedFiles())
    if (fs::exists(y.host(y.folder) / f)) out.push_back(y.host(y.folder) / f);
  return out;
}


// The disk, measured first: the same files read, written under another name
// and synced.
void BM_PlainCopy(benchmark::State& st) {
  Year& y = year();
  fs::path to = y.root / "kopia";
  double bytes = 0;
  std::vector<char> buf(1 << 20);
  for (auto _ : st) {
    fs::create_directories(to);
    for (const fs::path& p : archived()) {
      int in = ::open(p.c_str(), O_RDONLY);
      int out = ::open((to / p.filename()).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;) {
        if (::write(out, buf.data(), std::size_t(n)) != n) st.SkipWithError("write failed");
        bytes += double(n);
      }
      ::fsync(out);
      ::close(out);
      ::close(in);
    }
  }
  st.SetBytesProcessed(int64_t(bytes));
  fs::remove_all(to);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same files with `cp`, the year close's peer in the table.
void BM_YearCloseCp(benchmark::State& st) { copyWithCp(st, archived()); }
BENCHMARK(BM_YearCloseCp)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_YearCloseCopy(benchmark::State& st) {
  Year& y = year();
  double bytes = 0;
  for (const fs::path& p : archived()) bytes += double(fs::file_size(p));
  bool ok = false;
  for (auto _ : st) ok = booking::KOPKATAL();
  if (!ok) st.SkipWithError("the archive copy failed");
  st.counters["MB"] = bytes / 1e6;
  st.SetBytesProcessed(int64_t(bytes));
  y.restore();
  fs::remove_all(y.host(data::SETARCH("09_FIN")));
}
BENCHMARK(BM_YearCloseCopy)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gYear.reset(); });
}
