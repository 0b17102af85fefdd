// The cost of showing a whole changed 80 x 25 screen after a display-end, and of
// one page down of a browse over a table of 1,000,000 rows.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "platform/console/browse.hpp"
#include "platform/console/console.hpp"

using namespace zux::console;

static void BM_FullRepaint(benchmark::State& state) {
  HeadlessBackend& dev = openHeadless(25, 80);
  std::string a(80, 'A'), b(80, 'b');
  bool flip = false;
  for (auto _ : state) {
    dispBegin();
    for (int r = 0; r < 25; ++r) say(r, 0, flip ? a : b);
    dispEnd();  // every cell changed: all 2000 are sent
    flip = !flip;
  }
  state.counters["cells/repaint"] = static_cast<double>(dev.cellsDrawn()) / static_cast<double>(state.iterations());
  closeConsole();
}
BENCHMARK(BM_FullRepaint);

static void BM_UnchangedRepaint(benchmark::State& state) {
  HeadlessBackend& dev = openHeadless(25, 80);
  std::string a(80, 'A');
  for (auto _ : state) {
    dispBegin();
    for (int r = 0; r < 25; ++r) say(r, 0, a);
    dispEnd();  // nothing changed: nothing is sent
  }
  state.counters["cells/repaint"] = static_cast<double>(dev.cellsDrawn()) / static_cast<double>(state.iterations());
  closeConsole();
}
BENCHMARK(BM_UnchangedRepaint);

static void BM_BrowsePageDown1M(benchmark::State& state) {
  openHeadless(25, 80);
  long rows = 1000000, recno = 1;
  Browse b(2, 0, 23, 79);
  b.headSep = "\xC4";
  b.skipBlock = [&](long n) {
    long target = std::clamp(recno + n, 1L, rows);
    long moved = target - recno;
    recno = target;
    return moved;
  };
  b.goTopBlock = [&] { recno = 1; };
  b.goBottomBlock = [&] { recno = rows; };
  b.addColumn(Column{"Rekord", "", [&] { return zux::eval::Value(static_cast<double>(recno), 7, 0); }, 0, "9999999"});
  b.addColumn(Column{"Nazwa", "", [&] { return zux::eval::Value("Pozycja " + std::to_string(recno)); }, 20});
  b.addColumn(Column{"Kwota", "", [&] { return zux::eval::Value(recno * 1.25, 12, 2); }, 0, "999,999.99"});
  b.stabilize();
  for (auto _ : state) {
    b.pageDown();
    if (b.hitBottom()) b.goTop();
    b.stabilize();
  }
  closeConsole();
}
BENCHMARK(BM_BrowsePageDown1M);
