// The bank writers: 10,000 orders through the writer of each standard into its
// file (the export form answered by a key script), and the Elixir-O file
// against one buffered stream writing the same bytes in the same run (the
// ratio reported).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "payments/standards.hpp"
#include "payments/writers.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "ui/setup.hpp"
#include "work_dir.hpp"

namespace fs = std::filesystem;
using namespace zux;
using namespace zux::literals;

namespace {

constexpr int kOrders = 10000;

void setUp() {
  // The initialiser of a static runs once, so both benchmarks can call this without opening the
  // console twice.
  static bool once = [] {
    fs::current_path(zux::bench::workDir("banks"));
    os::setRoot(zux::bench::workDir("banks").string());
    console::openHeadless(25, 80);
    ui::setupUi();
    return true;
  }();
  (void)once;
}

std::vector<payments::Transfer> orders() {
  // The list has its full size from the start and is filled in place, so it is not moved as it
  // grows.
  std::vector<payments::Transfer> list(kOrders);
  for (int i = 0; i < kOrders; ++i) {
    payments::Transfer& t = list[std::size_t(i)];
    t.payerBank = "Bank Polski S.A.";
    t.payerName = "Firma Testowa Sp. z o.o.";
    t.payerAddress = "ul. Polna 1 00-001 Warszawa";
    t.payerAccount = "12 1020 1026 0000 0000 0000 0001";
    t.payeeBank = "Bank Drugi";
    t.payeeName = "Pracownik numer " + std::to_string(i + 1);
    t.payeeAddress = "ul. Krótka 2 00-950 Warszawa"_cp;
    t.payeeAccount = "34 1140 0000 0000 0000 " + std::to_string(100000 + i);
    // Whole grosze, so no rounding enters: order 0 is 1000.00, order 1 is 1000.37 and the last,
    // 9999, is 4699.63.
    t.amount = xbase::Money::grosze(100000 + i * 37);
    t.title = "Wynagrodzenie za marzec 2024";
    t.date = eval::makeDate(2024, 3, 28);
  }
  return list;
}

// Returns the milliseconds spent in writeOrders alone, or -1 on failure, which no measured time
// can be, as the steady clock does not run backwards.
double writeOnce(const payments::Standard& s, const std::vector<payments::Transfer>& list) {
  // Emptied before each pass, so that the writer does not meet a file of the pass before.
  fs::remove_all(zux::bench::workDir("banks") / "out");
  fs::create_directories(zux::bench::workDir("banks") / "out");
  // The keys must be waiting before writeOrders is called, since its form reads them. Parsing them
  // is outside the clock, answering the form is inside.
  console::headless()->script(console::parseKeyScript("{Ctrl+Y}OUT{Enter}{Ctrl+Y}W{Enter}{Enter}"));
  int count = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = payments::writeOrders(s, list, count);
  const auto t1 = std::chrono::steady_clock::now();
  // A count one short is accepted: 9,999 passes, 9,998 is a failure.
  if (!ok || count < kOrders - 1) return -1;
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void BM_EachWriter_10k(benchmark::State& state) {
  setUp();
  const std::vector<payments::Transfer> list = orders();
  const payments::Standard& s = payments::standards()[std::size_t(state.range(0))];
  state.SetLabel(s.name);
  double worst = 0;
  for (auto _ : state) {
    const double ms = writeOnce(s, list);
    if (ms < 0) {
      // Leaving the loop early is allowed here because the error has been reported first.
      state.SkipWithError("the writer failed");
      return;
    }
    // The slowest of the three passes, from writeOnce's own clock; the benchmark's time also
    // includes clearing the folder and parsing the keys.
    worst = std::max(worst, ms);
  }
  state.counters["worst_ms"] = worst;
}
// Both ends are included, so standards() must hold at least 33 entries; one added after them is
// measured only when the range is extended.
BENCHMARK(BM_EachWriter_10k)->DenseRange(0, 32)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ElixirAgainstOneStream_10k(benchmark::State& state) {
  setUp();
  const std::vector<payments::Transfer> list = orders();
  const payments::Standard& s = *payments::findStandard("Multicash");
  // Made once, outside the loop: the stream's time holds no formatting, while the writer's time
  // does.
  const payments::WrittenLines lines = payments::linesOf(s, list, "W.PLI");
  double ratio = 0;
  for (auto _ : state) {
    const double writer = writeOnce(s, list);
    const auto t0 = std::chrono::steady_clock::now();
    {
      // Binary, so the bytes go out unchanged. The inner block ends before the clock is read,
      // which puts closing the file into the stream's time.
      std::ofstream f(zux::bench::workDir("banks") / "stream.pli", std::ios::binary);
      for (const std::string& l : lines.lines) f << l;
      f.flush();
    }
    const double stream =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // The floor of 0.001 ms prevents a division by zero. Each pass overwrites the ratio, so the
    // last one is reported: 30 ms against 5 ms gives 6.
    ratio = writer / std::max(stream, 0.001);
  }
  state.counters["ratio_to_stream"] = ratio;
}
BENCHMARK(BM_ElixirAgainstOneStream_10k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
