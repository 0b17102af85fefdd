// Stations posting at once: 1, 2, 4 and 8 processes (each its own package
// folder and its own open file descriptions, so its own locks, as separate
// workstations have) post packages of three documents in a loop into one demo
// year for a minute each (ZUX_STATIONS_SECONDS sets another span). Each
// package is made by its station and posted by the program's posting; a
// station waiting for the ledger answers "Ponowić dostęp" whenever it is asked.
//
// Reported per run: the lines posted per second by all stations together, the
// packages posted, the questions the waits asked. Afterwards the month's
// postings are read back: every document of every package a station saw
// posted is there exactly once with all its lines, no other document is, and
// the chart's month turnovers equal the postings' sums; the run fails
// otherwise.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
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
#include "data/widths.hpp"
#include "demo_install.hpp"
#include "demo_year.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets_year.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "support/frontend.hpp"

namespace fs = std::filesystem;
using namespace zux;
using namespace zux::literals;
using eval::Value;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kYear = 2026;
constexpr int kDocuments = 3;       // per package
constexpr int kLinesPerDocument = 4;  // two positions of two lines

void must(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "stations benchmark: %s failed\n", what);
  std::abort();
}

double seconds() {
  const char* s = std::getenv("ZUX_STATIONS_SECONDS");
  return s && std::atof(s) > 0 ? std::atof(s) : 60.0;
}

struct Frontend : testing::TestFrontend<session::DataFrontend> {};

// What one station did.
struct Tally {
  long packages = 0, lines = 0, questions = 0, failures = 0;
};

// The demo year with the settings every station posts under, built once; the
// year's folder kept aside and put back before each run.
struct Year {
  fs::path root = fs::temp_directory_path() / ("zux-bench-stations-" + std::to_string(::getpid()));
  fs::path cwd = fs::current_path();
  Frontend frontend;
  std::string yearText;
  fs::path yearDir, keptYear;
  long questions = 0;

  Year() {
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      if (!buttons.empty() && buttons[0] == "Ponowić dostęp"_cp) {
        ++questions;
        return 1;
      }
      // A clean posting only says that its package is gone.
      if (text.find("ZOSTAŁA SKASOWANA"_cp) == std::string::npos)
        std::fprintf(stderr, "station %d: %s\n", int(::getpid()), text::toUtf8(text).c_str());
      return buttons.empty() ? 0 : 1;
    };
    frontend.onLockPause = [] {};
    bench::openDemoYear(root, kYear, frontend);
    std::string file = session::settingsFileIn(data::SETARCH("00_FIN"));
    must(session::writeMemEntries(file, {{"MEMMM", Value("03")}, {"MEMAUTO", Value(false)},
                                         {"MEMRENAM", Value(false)}, {"MEMMC2", Value(false)},
                                         {"MEMNUMDZ", Value("M")}, {"MEMKTRSUM", Value(false)}}),
         "the settings");
    must(session::FKVARLOAD(file), "the settings' reading");
    must(session::writeMemEntries(session::controlFileIn(data::SETARCH("00_FIN")),
                                  {{"CHK_MC", Value(data::memmc())}, {"CHK_MM", Value("03")}}),
         "the control copy");
    eval::varSet("CHK_MC", Value(data::memmc()));
    eval::varSet("CHK_MM", Value("03"));
    yearText = data::SETARCH("01_BA1");
    yearDir = os::mapPath(yearText).value_or("");
    xbase::workspace().closeAll();
    keptYear = root / "kept-year";
    fs::create_directories(keptYear);
    for (const auto& e : fs::directory_iterator(yearDir))
      if (e.is_regular_file()) fs::copy_file(e.path(), keptYear / e.path().filename());
  }
  ~Year() {
    bench::closeDemoYear(root);
    fs::current_path(cwd);
  }

  void restore() {
    xbase::workspace().closeAll();
    for (const auto& e : fs::directory_iterator(yearDir))
      if (e.is_regular_file()) fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(keptYear)) fs::copy_file(e.path(), yearDir / e.path().filename());
    data::ERASECHECKED();
  }
};

std::string account(const char* synthetic) { return text::padRight(synthetic, std::size_t(data::dlK()), '0'); }

std::string documentNumber(int station, long package, int document) {
  return "S" + std::to_string(station) + "/" + std::to_string(package) + "/" + std::to_string(document);
}

// A package of three documents in the station's folder: in each a sale on a
// settlement account and its payment in cash.
void makePackage(const std::string& folder, int station, long package) {
  must(data::CREATE_PACZ(folder), "a package's creation");
  must(data::OPENPACZ(false, std::string("PACZKA"), "", folder), "a package's opening");
  xbase::Area& p = *xbase::workspace().find("PACZKA");
  xbase::workspace().select(p.number());
  const eval::Date day = eval::makeDate(kYear, 3, 10);
  for (int d = 1; d <= kDocuments; ++d) {
    const std::string nrdow = documentNumber(station, package, d);
    const double amount = double(100 * station + d) + 0.25;
    auto add = [&](int poz, int kol, char side, const std::string& konto) {
      must(data::ADDREC(false), "a package append");
      p.put("NRDOW", Value(nrdow));
      p.put("NR_POZ", Value(poz));
      p.put("KOL_POZ", Value(kol));
      p.put("KOL_POZP", Value(kol == 1 ? 2 : 1));
      p.put("STR", Value(std::string(1, side)));
      p.put("KONTO", Value(konto));
      p.put("FAKTURA", Value(nrdow));
      p.put("WARTOSC", Value(amount));
      p.put("DATA_K", Value(day));
      p.put("DATA_DOW", Value(day));
      p.put("DATA_OP", Value(day));
      p.put("DZIENNIK", Value("DZ "));
      p.put("NR_UZYTK", Value(" 0"));
      p.put("TRESC", Value("dokument"));
      p.commit();
      p.unlock();
    };
    add(1, 1, 'W', account("201"));
    add(1, 2, 'M', account("700"));
    add(2, 1, 'W', account("100"));
    add(2, 2, 'M', account("201"));
  }
  xbase::workspace().close(p.number());
  eval::varSet("PACZ_NR", Value(text::padRight("S" + std::to_string(station), 8)));
  eval::varSet("PACZ_MCKS", Value("03"));
  eval::varSet("PACZ_SUM", Value(0.0));
  must(booking::savePackageSettings(folder), "a package's settings");
}

// One station: packages made and posted until the time is up; the tally and
// the numbers of the packages it saw posted go to `out`, one per line.
[[noreturn]] void station(Year& year, int number, Clock::time_point until, int out) {
  const std::string folder = "\\PACZKI\\S" + std::to_string(number) + "\\";
  fs::create_directories(os::mapPath(folder).value_or(""));
  Tally t;
  std::string posted;
  for (long package = 1; Clock::now() < until; ++package) {
    makePackage(folder, number, package);
    booking::setCurrentFolder(folder);
    booking::SETCMCDOP("");
    const int code = booking::FKPR_DOP("pk");
    xbase::workspace().closeAll();
    if (code != booking::kPosted) {
      ++t.failures;
      std::fprintf(stderr, "station %d: package %ld ended with code %d\n", number, package, code);
      break;
    }
    ++t.packages;
    t.lines += kDocuments * kLinesPerDocument;
    posted += std::to_string(package) + "\n";
  }
  t.questions = year.questions;
  std::string text = std::to_string(t.packages) + " " + std::to_string(t.lines) + " " + std::to_string(t.questions) +
                     " " + std::to_string(t.failures) + "\n" + posted;
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = ::write(out, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += std::size_t(n);
  }
  ::close(out);
  ::_exit(0);
}

std::string readAll(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, std::size_t(n));
  ::close(fd);
  return s;
}

// The month's postings against what the stations saw posted; false (said why)
// when a document is missing, doubled, cut short or not theirs, or the chart's
// month turnovers differ from the postings' sums.
bool ledgerSound(const std::map<int, std::set<long>>& posted) {
  std::map<std::string, int> lines;
  std::map<std::string, std::pair<double, double>> sums;
  must(data::OPENOM(std::nullopt, "H"), "the postings' reading");
  xbase::Area& om = *xbase::workspace().find("OBRMC");
  om.setOrder(0);
  for (om.goTop(); !om.eof(); om.skip()) {
    if (om.deleted()) continue;
    ++lines[text::trim(om.get("NRDOW").text())];
    auto& s = sums[om.get("KONTO").text()];
    (text::trim(om.get("STR").text()) == "W" ? s.first : s.second) += om.get("WARTOSC").number();
  }
  bool ok = true;
  long expected = 0;
  for (const auto& [number, packages] : posted)
    for (long package : packages)
      for (int d = 1; d <= kDocuments; ++d) {
        ++expected;
        auto it = lines.find(documentNumber(number, package, d));
        if (it == lines.end() || it->second != kLinesPerDocument) {
          std::fprintf(stderr, "document %s: %d lines posted\n", documentNumber(number, package, d).c_str(),
                       it == lines.end() ? 0 : it->second);
          ok = false;
        }
      }
  if (long(lines.size()) != expected) {
    std::fprintf(stderr, "%zu documents posted, %ld expected\n", lines.size(), expected);
    ok = false;
  }
  must(data::OPENKSO(false, std::nullopt, "H"), "the chart's reading");
  xbase::Area& kso = *xbase::workspace().find("KSO");
  kso.setOrder(1);
  for (const auto& [konto, s] : sums) {
    if (!kso.seek(Value(konto)) || std::fabs(kso.get("WN03").number() - s.first) > 0.005 ||
        std::fabs(kso.get("MA03").number() - s.second) > 0.005) {
      std::fprintf(stderr, "chart account %s: turnovers differ from the postings\n", konto.c_str());
      ok = false;
    }
  }
  xbase::workspace().closeAll();
  return ok;
}

std::unique_ptr<Year> gYear;

void BM_StationsPosting(benchmark::State& state) {
  if (!gYear) gYear = std::make_unique<Year>();
  const int stations = int(state.range(0));
  for (auto _ : state) {
    gYear->restore();
    const Clock::time_point start = Clock::now();
    const Clock::time_point until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds()));
    std::vector<std::pair<pid_t, int>> children;
    for (int n = 1; n <= stations; ++n) {
      int fds[2];
      must(::pipe(fds) == 0, "a pipe");
      pid_t pid = ::fork();
      must(pid >= 0, "a station's start");
      if (pid == 0) {
        ::close(fds[0]);
        station(*gYear, n, until, fds[1]);
      }
      ::close(fds[1]);
      children.emplace_back(pid, fds[0]);
    }
    Tally all;
    bool exited = true;
    std::map<int, std::set<long>> posted;
    int number = 0;
    for (auto& [pid, fd] : children) {
      ++number;
      std::string text = readAll(fd);
      int status = 0;
      ::waitpid(pid, &status, 0);
      exited = exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      Tally one;
      std::sscanf(text.c_str(), "%ld %ld %ld %ld", &one.packages, &one.lines, &one.questions, &one.failures);
      for (std::size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size();) {
        std::size_t next = text.find('\n', at + 1);
        posted[number].insert(std::atol(text.substr(at + 1, next - at - 1).c_str()));
        at = next;
      }
      all.packages += one.packages;
      all.lines += one.lines;
      all.questions += one.questions;
      all.failures += one.failures;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(elapsed);
    state.counters["lines_per_s"] = double(all.lines) / elapsed;
    state.counters["lines"] = double(all.lines);
    state.counters["packages"] = double(all.packages);
    state.counters["questions"] = double(all.questions);
    if (!ledgerSound(posted)) state.SkipWithError("the ledger does not hold every package exactly once");
    if (all.failures > 0 || !exited) state.SkipWithError("a station could not post");
  }
  state.counters["stations"] = stations;
}

}  // namespace

BENCHMARK(BM_StationsPosting)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gYear.reset();
  return 0;
}
