// What the audit trail costs: ten thousand single-change writes (each opens and
// closes REJZMIA.dbf through the open service and appends through ADDREC), and
// the browse over a million audit rows up to its first screen (the order
// choice, the private temporary index, the first page drawn).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/audit.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/auditview.hpp"
#include "ui/register.hpp"
#include "ui/setup.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

struct Fixture {
  fs::path root;
  std::string table;
  Fixture() {
    root = fs::temp_directory_path() / ("zux_bench_audit_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "RV" / "INSTAL");
    fs::create_directories(root / "run");
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    os::setRoot(root.string());
    console::openHeadless(25, 80);
    data::installOpenService();
    data::registerDataFunctions();
    ui::setupUi();
    ui::registerMenuFormBrowseFunctions();
    eval::varSet("PRNTR", Value(0));
    data::setAuditUser([] { return std::string(" 1"); });
    table = (root / "RV" / "INSTAL" / "REJZMIA.dbf").string();
    console::setInputEndedHandler([] { return int(console::K_ESC); });
  }
  ~Fixture() {
    xbase::workspace().closeAll();
    console::closeConsole();
    fs::remove_all(root);
  }
  void freshTable() {
    xbase::workspace().closeAll();
    fs::remove(table);
    xbase::Workspace::create(table, data::auditTableStructure());
    data::ZMIAINI();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ZaprzTenThousandWrites(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<data::AuditChange> change = {{"KWOTA", Value(10.0), Value(12.5)}};
  for (auto _ : state) {
    state.PauseTiming();
    f.freshTable();
    state.ResumeTiming();
    for (int i = 0; i < 10000; ++i)
      if (!data::ZAPRZ(change, "kso", "201-01", "", "", "", double(i + 1))) state.SkipWithError("not written");
  }
}

void BM_PokazzmiaFirstScreenOverAMillionRows(benchmark::State& state) {
  Fixture& f = fixture();
  f.freshTable();
  {
    xbase::Workspace ws;
    xbase::UseOptions u;
    u.share = xbase::Share::Exclusive;
    xbase::Area& a = ws.use(f.table, u);
    const char* tables[] = {"kso", "faktury", "oborot", "rozrach", "kontrah"};
    for (int i = 0; i < 1000000; ++i) {
      a.append();
      a.put("NAZWAZB", Value(tables[i % 5]));
      a.put("SYMBOL", Value("SYM" + std::to_string(i % 9973)));
      a.put("POLE", Value("KWOTA"));
      a.put("UZYTKC", Value(" " + std::to_string(i % 10)));
      a.put("DATA_ZM", Value(eval::makeDate(2026, 1 + i % 12, 1 + i % 28)));
      a.put("NRREK", Value(double(i + 1)));
    }
    a.commit();
  }
  for (auto _ : state) {
    // The first order (by table), the first screen, Esc.
    console::headless()->script(console::parseKeyScript("{Enter}"));
    session::POKAZZMIA();
  }
  // What the browse stood on: the index over every row.
  session::AuditBrowse check(1);
  state.counters["rows"] = check.ok() ? double(xbase::workspace().area(check.area()).recCount()) : 0;
  state.counters["indexBytes"] = double(fs::file_size(check.indexFile()));
}

}  // namespace

BENCHMARK(BM_ZaprzTenThousandWrites)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PokazzmiaFirstScreenOverAMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
