// Posting a large package: 100,000 lines (25,000 documents of two positions,
// with settlement and cost lines) posted into a year holding 900,000 postings of
// earlier months and 80,000 of the posting month. Each iteration starts from the
// same ledger and package (restored untimed) and times the whole posting.
//
// Two more figures, as another workstation sees them:
//  - "held_ms": how long the ledger is held exclusively, watched from a thread
//    that asks the lock table, through its own descriptors, whether the chart or
//    the month's postings may be opened;
//  - "fsync_ms" / "fsyncs": the time spent in fsync and how many were made (the
//    program's fsync calls pass through the wrapper below).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_run.hpp"
#include "booking/posting/posting_steps.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "demo_install.hpp"
#include "demo_year.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/file.hpp"
#include "run_measures.hpp"
#include "session/datasets_year.hpp"
#include "session/files.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "startup/setup.hpp"
#include "support/frontend.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<long long> gFsyncNanos{0};
std::atomic<long> gFsyncs{0};

}  // namespace

// Every fsync of the program, timed and passed on to the C library's.
extern "C" int fsync(int fd) {
  using Real = int (*)(int);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
  auto start = Clock::now();
  int r = real(fd);
  gFsyncNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  ++gFsyncs;
  return r;
}

namespace {

constexpr int kYear = 2026;
constexpr long kPackageDocuments = 25000;  // four lines each
constexpr long kYearPostings = 900000;
constexpr long kMonthPostings = 80000;
constexpr int kAccountsPerGroup = 250;

// Full-length analytic accounts of the demo plan's synthetic ones, all in the chart.
std::string account(const char* synthetic, long n) {
  std::string tail = std::to_string(1 + n % kAccountsPerGroup);
  return synthetic + std::string(10 - tail.size(), '0') + tail;
}

void must(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "posting benchmark: %s failed\n", what);
  std::abort();
}

struct Frontend : testing::TestFrontend<session::DataFrontend> {};

// The installation, the ledger and the package, built once; the year's folder
// and the package folder kept aside to be put back before each posting.
struct Ledger {
  fs::path root = fs::temp_directory_path() / ("zux-bench-posting-" + std::to_string(::getpid()));
  fs::path cwd = fs::current_path();
  Frontend frontend;
  std::string yearText, packageText;
  fs::path yearDir, packageDir, keptYear, keptPackage;

  Ledger() {
    bench::enterBenchRoot(root);
    frontend.onAlert = [](const std::string& text, const std::vector<std::string>& buttons) {
      // Only the package's disposal speaks to the user in a clean posting.
      if (!buttons.empty()) std::fprintf(stderr, "unexpected question: %s\n", text.c_str());
      return buttons.empty() ? 0 : 1;
    };
    frontend.onLockPause = [] {};
    data::setFrontend(&frontend);
    must(tools::createDemoInstallation(kYear).ok, "the installation");
    xbase::workspace().closeAll();
    must(tools::createDemoLedger(kYear).ok, "the ledger");
    must(tools::chooseDemoSet(kYear), "the data-set choice");
    bench::logInAdministrator();
    settings();
    yearText = data::SETARCH("01_BA1");
    yearDir = os::mapPath(yearText).value_or("");
    chart();
    postings("OBRROCZ", kYearPostings, true);
    postings("OBRMC", kMonthPostings, false);
    package();
    xbase::workspace().closeAll();
    keptYear = root / "kept-year";
    keptPackage = root / "kept-package";
    copyFiles(yearDir, keptYear, true);
    copyFiles(packageDir, keptPackage, false);
    std::fprintf(stderr, "posting benchmark: the ledger and the package are ready\n");
  }
  ~Ledger() {
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    console::closeConsole();
    fs::current_path(cwd);
    fs::remove_all(root);
  }

  static bool yearPostingFile(const fs::path& p) { return p.filename().string().rfind("OBRROCZ", 0) == 0; }

  // The folder's files into `to` (made anew); the year's postings, which posting
  // only reads, are left where they are.
  static void copyFiles(const fs::path& from, const fs::path& to, bool skipYearPostings) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
      if (e.is_regular_file() && !(skipYearPostings && yearPostingFile(e.path())))
        fs::copy_file(e.path(), to / e.path().filename());
  }
  static void putBack(const fs::path& kept, const fs::path& dir, bool skipYearPostings) {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && !(skipYearPostings && yearPostingFile(e.path()))) fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(kept)) fs::copy_file(e.path(), dir / e.path().filename());
  }

  // Before each posting: the ledger and the package as built, the run's month forgotten.
  void restore() {
    xbase::workspace().closeAll();
    putBack(keptYear, yearDir, true);
    putBack(keptPackage, packageDir, false);
    data::ERASECHECKED();
    booking::SETCMCDOP("");
    booking::setCurrentFolder(packageText);
    // The copies on the disk before the clock runs: the kernel's write-back of a
    // hundred megabytes would otherwise fall inside the timed posting.
    ::sync();
  }

  void settings() {
    std::string file = session::settingsFileIn(data::SETARCH("00_FIN"));
    must(session::writeMemEntries(file, {{"MEMMM", Value("03")}, {"MEMAUTO", Value(true)}, {"MEMRENAM", Value(false)},
                                         {"MEMMC2", Value(false)}, {"MEMNUMDZ", Value("M")},
                                         {"MEMKTRSUM", Value(false)}, {"MEMKOSZ", Value(false)}}),
         "the settings");
    must(session::FKVARLOAD(file), "the settings' reading");
    std::string control = session::controlFileIn(data::SETARCH("00_FIN"));
    must(session::writeMemEntries(control, {{"CHK_MC", Value(data::memmc())}, {"CHK_MM", Value("03")}}),
         "the control copy");
    eval::varSet("CHK_MC", Value(data::memmc()));
    eval::varSet("CHK_MM", Value("03"));
    eval::varSet("MEMM14", Value(false));
  }

  // The analytic accounts of the package and the postings, in the chart.
  void chart() {
    must(data::OPENKSO(false, std::nullopt, "P"), "the chart's opening");
    xbase::Area& kso = *xbase::workspace().find("KSO");
    xbase::workspace().select(kso.number());
    for (const char* s : {"100", "201", "401", "700"})
      for (long n = 0; n < kAccountsPerGroup; ++n) {
        must(data::ADDREC(false), "a chart append");
        kso.put("KONTO", Value(account(s, n)));
        kso.put("NAZWA", Value(std::string("Konto ") + s));
        kso.commit();
        kso.unlock();
      }
    xbase::workspace().close(kso.number());
  }

  // Postings appended with the table's indexes closed, then indexed once by its opener.
  void postings(const char* table, long count, bool earlierMonths) {
    std::string file = os::findNoCase(yearDir.string() + "/" + table + ".DBF");
    {
      xbase::Workspace ws;
      xbase::Area& a = ws.use(file, {.share = xbase::Share::Exclusive});
      for (long i = 0; i < count; ++i) {
        long doc = i / 2;
        int month = earlierMonths ? int(1 + doc % 2) : 3;
        must(a.append(), "a posting append");
        a.put("MM", Value(month == 3 ? "03" : month == 1 ? "01" : "02"));
        a.put("DZIENNIK", Value("DZ "));
        std::string lp = std::to_string(1 + doc);
        a.put("LP", Value(std::string(6 - lp.size(), ' ') + lp));
        a.put("NRDOW", Value((earlierMonths ? "R/" : "M/") + std::to_string(doc)));
        a.put("NR_POZ", Value(1));
        a.put("KOL_POZ", Value(int(1 + i % 2)));
        a.put("STR", Value(i % 2 ? "M" : "W"));
        a.put("KONTO", Value(account(i % 2 ? "700" : "100", doc)));
        a.put("WARTOSC", Value(double(doc % 997) + 0.25));
        a.put("DATA_K", Value(eval::makeDate(kYear, month, int(1 + doc % 28))));
        a.put("DATA_DOW", Value(eval::makeDate(kYear, month, int(1 + doc % 28))));
        a.put("TRANS", Value("1"));
        a.put("TRESC", Value("obrot"));
        a.commit();
      }
      ws.closeAll();
    }
    for (const auto& e : fs::directory_iterator(yearDir)) {
      std::string name = e.path().filename().string();
      if (name.rfind(table, 0) == 0 && e.path().extension() == ".NTX") fs::remove(e.path());
    }
    if (earlierMonths) must(data::OPENOR(std::nullopt, "P"), "the year's postings' indexing");
    else must(data::OPENOM(std::nullopt, "P"), "the month's postings' indexing");
    xbase::workspace().closeAll();
  }

  void package() {
    packageText = "\\PACZKI\\DUZA\\";
    packageDir = os::mapPath(packageText).value_or("");
    fs::create_directories(packageDir);
    must(data::CREATE_PACZ(packageText), "the package's creation");
    must(data::OPENPACZ(false, std::string("PACZKA"), "", packageText), "the package's opening");
    xbase::Area& p = *xbase::workspace().find("PACZKA");
    xbase::workspace().select(p.number());
    auto add = [&](const std::string& nrdow, int poz, int kol, char side, const std::string& konto, double amount,
                   bool cost, int day) {
      must(data::ADDREC(false), "a package append");
      p.put("NRDOW", Value(nrdow));
      p.put("NR_POZ", Value(poz));
      p.put("KOL_POZ", Value(kol));
      p.put("KOL_POZP", Value(kol == 1 ? 2 : 1));
      p.put("STR", Value(std::string(1, side)));
      p.put("KONTO", Value(konto));
      p.put("WARTOSC", Value(amount));
      p.put("DATA_K", Value(eval::makeDate(kYear, 3, day)));
      p.put("DATA_DOW", Value(eval::makeDate(kYear, 3, day)));
      p.put("DZIENNIK", Value("DZ "));
      p.put("NR_UZYTK", Value(" 0"));
      p.put("TRESC", Value("faktura"));
      if (cost) {
        p.put("RODZ_POZ", Value("K"));
        p.put("KONTO4", Value(account("401", day)));
      }
      p.commit();
      p.unlock();
    };
    for (long d = 0; d < kPackageDocuments; ++d) {
      std::string nrdow = "FV/" + std::to_string(d);
      int day = int(1 + d % 28);
      double sale = double(d % 991) + 10.5, cost = double(d % 89) + 1.75;
      add(nrdow, 1, 1, 'W', account("201", d), sale, false, day);
      add(nrdow, 1, 2, 'M', account("700", d), sale, false, day);
      add(nrdow, 2, 1, 'W', account("401", d), cost, true, day);
      add(nrdow, 2, 2, 'M', account("100", d), cost, true, day);
    }
    xbase::workspace().close(p.number());
    eval::varSet("PACZ_NR", Value(std::string("DUZA    ")));
    eval::varSet("PACZ_MCKS", Value("03"));
    eval::varSet("PACZ_SUM", Value(0.0));
    must(booking::savePackageSettings(packageText), "the package's settings");
  }
};

std::unique_ptr<Ledger> gLedger;

// Whether another program holds the table's open lock exclusively.
bool heldExclusively(int fd) {
  struct flock fl {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(xbase::kOpenLockOffset);
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// Watches the chart and the month's postings from its own descriptors: the span
// from the first moment either is held exclusively to the last.
class HoldWatch {
 public:
  explicit HoldWatch(const fs::path& yearDir) {
    for (const char* t : {"KSO.DBF", "OBRMC.DBF"}) fds_.push_back(::open(os::findNoCase((yearDir / t).string()).c_str(), O_RDONLY));
    thread_ = std::thread([this] {
      while (!stop_) {
        bool held = false;
        for (int fd : fds_) held = held || (fd >= 0 && heldExclusively(fd));
        auto now = Clock::now();
        if (held) {
          if (!seen_) first_ = now;
          seen_ = true;
          last_ = now;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
  }
  ~HoldWatch() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  double heldMs() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_ ? std::chrono::duration<double, std::milli>(last_ - first_).count() : 0.0;
  }

 private:
  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  bool seen_ = false;
  Clock::time_point first_, last_;
  std::thread thread_;
};

void BM_PostPackage(benchmark::State& state) {
  if (!gLedger) gLedger = std::make_unique<Ledger>();
  double held = 0, fsyncMs = 0, fsyncs = 0, userMs = 0, sysMs = 0;
  zux::bench::PeakMemory peak;
  bool kept = false;
  for (auto _ : state) {
    state.PauseTiming();
    gLedger->restore();
    gFsyncNanos = 0;
    gFsyncs = 0;
    auto watch = std::make_unique<HoldWatch>(gLedger->yearDir);
    rusage r0{}, r1{};
    ::getrusage(RUSAGE_THREAD, &r0);
    state.ResumeTiming();
    int code = booking::FKPR_DOP("pk");
    state.PauseTiming();
    ::getrusage(RUSAGE_THREAD, &r1);
    userMs += zux::bench::msBetween(r0.ru_utime, r1.ru_utime);
    sysMs += zux::bench::msBetween(r0.ru_stime, r1.ru_stime);
    held += watch->heldMs();
    watch.reset();
    fsyncMs += double(gFsyncNanos.load()) / 1e6;
    fsyncs += double(gFsyncs.load());
    if (code != booking::kPosted) {
      state.SkipWithError(("the posting ended with code " + std::to_string(code)).c_str());
      break;
    }
    // ZUX_POSTING_KEEP=<folder>: the year's folder as the first posting left it,
    // copied there, so that two builds' postings can be compared file by file.
    if (const char* keep = std::getenv("ZUX_POSTING_KEEP"); keep && *keep && !kept) {
      xbase::workspace().closeAll();
      Ledger::copyFiles(gLedger->yearDir, fs::path(keep) / "year", false);
      kept = true;
    }
    state.ResumeTiming();
  }
  peak.report(state);
  double n = double(state.iterations() ? state.iterations() : 1);
  state.counters["lines"] = double(kPackageDocuments * 4);
  state.counters["held_ms"] = held / n;
  state.counters["fsync_ms"] = fsyncMs / n;
  state.counters["fsyncs"] = fsyncs / n;
  // The posting's own thread: its time in the program and in the kernel.
  state.counters["post_user_ms"] = userMs / n;
  state.counters["post_sys_ms"] = sysMs / n;
}

}  // namespace

BENCHMARK(BM_PostPackage)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gLedger.reset();
  return 0;
}
