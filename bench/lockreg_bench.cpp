// What the lock registry costs: one record lock and its release on a shared
// table, through the standard driver and through the registry's driver (a row
// written and blanked in LOCKS.DBF with its three indexes each time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/functions.hpp"
#include "data/lockreg.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"

namespace fs = std::filesystem;
using namespace zux;

namespace {

// Times a record lock and its release over one prepared table, once per driver, with the same loop
// for both benchmarks. The folder and a table of 100 blank records are made on first use and stay
// in place until the program ends. Each benchmark opens the table shared in area 2, and the
// registry, where wanted, is opened before the table and closed after it, so neither step falls
// inside the timed loop.
struct Fixture {
  fs::path root;
  std::string table;
  Fixture() {
    root = fs::temp_directory_path() / ("zux_bench_lockreg_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "RV" / "INSTAL");
    os::setRoot(root.string());
    data::installOpenService();
    data::registerDataFunctions();
    data::setLockUserOverride("BENCH");
    table = (root / "T.DBF").string();
    xbase::Workspace::create(table, {{"K", 'C', 10, 0}});
    auto& ws = xbase::workspace();
    ws.select(2);
    auto& a = ws.use(table, {.alias = "T", .share = xbase::Share::Exclusive, .readOnly = false, .driver = ""});
    for (int i = 0; i < 100; ++i) a.append();
    ws.close(2);
    data::TAVOOPEN(500, {}, "AP");
    data::TAVOCLOSE(500);
  }
  ~Fixture() {
    data::CLOSELOCKS();
    xbase::workspace().closeAll();
    fs::remove_all(root);
  }
};

Fixture& fixture() {
  // Built at the first call, which comes before any timed loop, and destroyed at program exit,
  // where the areas are closed before their folder is deleted.
  static Fixture f;
  return f;
}

void lockUnlock(benchmark::State& state, bool registry) {
  Fixture& f = fixture();
  if (registry) data::OPENLOCKS();
  auto& ws = xbase::workspace();
  ws.select(2);
  auto& a = ws.use(f.table, {.alias = "T", .share = xbase::Share::Shared, .readOnly = false, .driver = ""});
  uint32_t r = 1;
  for (auto _ : state) {
    if (!a.lockRecord(r, false)) state.SkipWithError("lock refused");
    a.unlock(r);
    // Steps through records 1 to 100 and back to 1: 99 gives 100, 100 gives 1. It never reaches 0
    // or a record that was not appended.
    r = r % 100 + 1;
  }
  ws.close(2);
  if (registry) data::CLOSELOCKS();
}

void BM_LockUnlockStandardDriver(benchmark::State& state) { lockUnlock(state, false); }
void BM_LockUnlockWithRegistry(benchmark::State& state) { lockUnlock(state, true); }

}  // namespace

BENCHMARK(BM_LockUnlockStandardDriver);
BENCHMARK(BM_LockUnlockWithRegistry);
BENCHMARK_MAIN();
