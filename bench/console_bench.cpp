// The cost of showing a whole changed 80 x 25 screen after a display-end, and of
// one page down of a browse over a table of 1,000,000 rows.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "platform/console/browse.hpp"
#include "platform/console/console.hpp"

using namespace zux::console;

// The text alternates between rows of 'A' and rows of 'b', so each frame differs from the one
// before in all 25 x 80 cells; the same text twice would leave the second frame nothing to send.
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
  // The first frame's cells are averaged over the iterations too, so this figure nears 0 as their
  // number grows.
  state.counters["cells/repaint"] = static_cast<double>(dev.cellsDrawn()) / static_cast<double>(state.iterations());
  closeConsole();
}
BENCHMARK(BM_UnchangedRepaint);

static void BM_BrowsePageDown1M(benchmark::State& state) {
  openHeadless(25, 80);
  long rows = 1000000, recno = 1;
  Browse b(2, 0, 23, 79);
  b.headSep = "\xC4";
  // Reports the rows really moved, which at either end is less than asked: from record 999,990 a
  // skip of 20 stops at 1,000,000 and returns 10.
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
    // Back to record 1 at the end of the table; otherwise later iterations would page against the
    // last row.
    if (b.hitBottom()) b.goTop();
    b.stabilize();
  }
  closeConsole();
}
BENCHMARK(BM_BrowsePageDown1M);

// The terminal device itself: ncursesw turning a frame whose every cell changed
// into output on a pseudo-terminal (read away by a thread).
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <thread>

static void BM_TerminalFullRepaint(benchmark::State& state) {
  int master = -1, slave = -1;
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::atomic<bool> stop{false};
  // A pseudo-terminal buffers only a limited amount, so with nobody reading the master, draw would
  // block.
  std::thread drain([&] {
    char buf[65536];
    while (!stop) {
      if (::read(master, buf, sizeof buf) <= 0) break;
    }
  });
  // Set before the backend is made, so that the caller's own TERM does not decide the output.
  setenv("TERM", "xterm-256color", 1);
  std::string err;
  auto dev = makeTerminalBackend(&err, slave, slave);
  if (!dev) {
    // No return here: the thread must still be joined below, as destroying a joinable std::thread
    // ends the program.
    state.SkipWithError(err.c_str());
  } else {
    Frame f[2];
    for (int k = 0; k < 2; ++k) {
      f[k].rows = 25;
      f[k].cols = 80;
      // The two frames differ in both character and attribute, so no cell can be skipped as
      // unchanged.
      f[k].cells.assign(2000, Cell{static_cast<uint8_t>(k ? 0xA5 : 'A'), static_cast<Attr>(k ? 0x1F : 0x70)});
    }
    std::vector<Run> runs;
    for (int r = 0; r < 25; ++r) runs.push_back(Run{r, 0, 80});
    int k = 0;
    for (auto _ : state) {
      dev->draw(f[k], runs, false);
      k ^= 1;
    }
    dev->shutdown();
    dev.reset();
  }
  // The flag is tested only between reads; a read already waiting ends when the slave side is
  // closed.
  stop = true;
  ::close(slave);
  ::close(master);
  drain.join();
}
BENCHMARK(BM_TerminalFullRepaint);
