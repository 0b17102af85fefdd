// What the plan of accounts' bulk work costs: the off-balance flag carried to
// 50,000 chart accounts of one synthetic account (and its plan codes), and the
// dictionary check of a 100,000-line package in collect mode, the segment lists
// kept for the one run; and the first screen of the account pick list with the
// balances over those 50,000 accounts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "accounts/checks.hpp"
#include "accounts/plan_changes.hpp"
#include "accounts/searches.hpp"
#include "platform/console/console.hpp"
#include "ui/setup.hpp"
#include "register_harness.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

constexpr int kChartAccounts = 50000;
constexpr int kPackageLines = 100000;

// The year's folder is the root; every table of the plan is made by its creation routine.
struct YearFolder : data::Frontend {
  // Whatever class is asked for, the answer is one backslash, so the creation routines and the
  // openers below agree on a single folder.
  std::optional<std::string> classFolder(std::string_view) override { return std::string("\\"); }
  int alert(const std::string&, const std::vector<std::string>&) override { return 1; }
};

// Built once and shared by the benchmarks. The order matters: the root and the frontend come
// first, the width variables are set before a table is created, and a table must be open before
// rows are added to it.
struct Fixture {
  fs::path root;
  YearFolder frontend;
  Fixture() {
    // The process number keeps two runs at the same time apart; the removal on the next line
    // clears what an ended process with the same number may have left.
    root = fs::temp_directory_path() / ("zux_bench_accounts_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    os::setRoot(root.string());
    data::setFrontend(&frontend);
    xbase::bindEvaluator();
    data::registerDataFunctions();
    data::installOpenService();
    data::declareWidthVariables();
    data::setWidthVariables(bench::moduleWidths());
    // MEMK1 to MEMK5 become 3, 5, 8, 10 and 10: the fourth and the fifth both take the last
    // branch.
    for (int i = 1; i <= 5; ++i) eval::varSet("MEMK" + std::to_string(i), Value(i == 1 ? 3 : i == 2 ? 5 : i == 3 ? 8 : 10));
    eval::varSet("MEMSYNT", Value(3));
    eval::varSet("FKARCHIWUM", Value(false));
    data::CREATE_DEFP();
    data::CREATE_KSO();
    data::CREATE_SS();
    data::CREATE_FS();
    data::CREATE_SLOW();
    data::OPENDEFP(false, "P");
    data::OPENKSO(false, std::nullopt, "P");
    data::OPENSSPE(false, "P");
    data::OPENSDEF(false, "P");
    data::OPENSLOW(false, "P");
    auto& ws = xbase::workspace();
    // The alias must name an open table, as the result of find is used without a test. Rows are
    // neither committed nor unlocked here; the loop at the end of the constructor does that once
    // per table.
    auto add = [&](const char* alias, const std::vector<std::pair<const char*, Value>>& fields) {
      xbase::Area& a = *ws.find(alias);
      a.append();
      for (const auto& [name, value] : fields) a.put(name, value);
    };
    add("DEFPLK", {{"KONTO", Value("201")}, {"STRUKT", Value("###-###-##")}});
    // The codes 201100 to 201199, so that a change of 201 has plan codes to reach as well as chart
    // accounts.
    for (int i = 0; i < 100; ++i) add("DEFPLK", {{"KONTO", Value("201" + std::to_string(100 + i))}});
    add("DEFPLK", {{"KONTO", Value("202")}, {"STRUKT", Value("###-###-##")}});
    for (int i = 0; i < kChartAccounts; ++i) {
      char code[16];
      // Account 42 becomes 2010000042. Every chart account begins with 201, so the work on "201"
      // meets all 50,000.
      std::snprintf(code, sizeof code, "201%07d", i);
      add("KSO", {{"KONTO", Value(code)}});
    }
    // SLOWDEF joins the two names of a dictionary: the entries in SLOWNIKI carry the IDENT (KL),
    // the segment rules in SLOWSPEC the SLOWNIK (KLI). Changing one name alone would part the
    // rules from their entries.
    add("SLOWDEF", {{"IDENT", Value("KL")}, {"SLOWNIK", Value("KLI")}, {"DLUG", Value(3)}, {"POLE1", Value("OPIS1")}});
    add("SLOWDEF", {{"IDENT", Value("RE")}, {"SLOWNIK", Value("REG")}, {"DLUG", Value(2)}, {"POLE1", Value("OPIS1")}});
    for (const char* synt : {"201", "202"}) {
      // The segments lie where the package codes put them: three characters from the 4th, then two
      // from the 7th. In 201001010 these are 001 and 01.
      add("SLOWSPEC", {{"SYNT", Value(synt)}, {"SLOWNIK", Value("KLI")}, {"POZPOCZ", Value(4)}, {"DLUG", Value(3)},
                       {"JESTS", Value(true)}, {"KONTROLA", Value(true)}});
      add("SLOWSPEC", {{"SYNT", Value(synt)}, {"SLOWNIK", Value("REG")}, {"POZPOCZ", Value(7)}, {"DLUG", Value(2)},
                       {"JESTS", Value(true)}, {"KONTROLA", Value(true)}});
    }
    // Entries 000 to 899 only: the package's 950 must stay absent.
    for (int i = 0; i < 900; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%03d", i);
      add("SLOWNIKI", {{"IDENT", Value("KL")}, {"SUBKONTO", Value(code)}});
    }
    for (int i = 0; i < 90; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%02d", i);
      add("SLOWNIKI", {{"IDENT", Value("RE")}, {"SUBKONTO", Value(code)}});
    }
    // A table that gains rows above has to be listed here too.
    for (const char* alias : {"DEFPLK", "KSO", "SLOWSPEC", "SLOWDEF", "SLOWNIKI"}) {
      ws.find(alias)->commit();
      ws.find(alias)->unlock();
    }
  }
  ~Fixture() {
    // The areas close while their files still exist, and the frontend is withdrawn before the
    // member it points to is destroyed.
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    fs::remove_all(root);
  }
};

Fixture* gFixture = nullptr;

Fixture& fixture() {
  if (!gFixture) gFixture = new Fixture;
  return *gFixture;
}

void BM_OffBalanceOverTheChart(benchmark::State& state) {
  fixture();
  bool on = false;
  for (auto _ : state) {
    accounts::PlanFlags before, after;
    (on ? before : after).offBalance = "T";
    on = !on;
    benchmark::DoNotOptimize(accounts::propagateFlags("201", before, after));
  }
  // Only the chart accounts are counted as items; the plan codes changed along with them are not.
  state.SetItemsProcessed(state.iterations() * kChartAccounts);
}
BENCHMARK(BM_OffBalanceOverTheChart)->Unit(benchmark::kMillisecond);

void BM_CollectCheckOfAPackage(benchmark::State& state) {
  fixture();
  std::vector<std::string> lines;
  for (int i = 0; i < kPackageLines; ++i) {
    // Codes of two synthetic accounts; one in ten has a segment missing from its dictionary.
    char code[16];
    std::snprintf(code, sizeof code, "%s%03d%02d0", i % 2 ? "201" : "202", i % 10 == 0 ? 950 : i % 900, i % 90);
    lines.push_back(code);
  }
  for (auto _ : state) {
    // A new check for each pass, so the cost of filling its segment lists is inside every
    // measurement and nothing collected carries over.
    accounts::DictionaryCheck check(true);
    for (const std::string& line : lines) check.check(line, "PK/1");
    benchmark::DoNotOptimize(check.collected().size());
  }
  state.SetItemsProcessed(state.iterations() * kPackageLines);
}
BENCHMARK(BM_CollectCheckOfAPackage)->Unit(benchmark::kMillisecond);

void BM_FirstScreenOfTheAccountList(benchmark::State& state) {
  fixture();
  // The library may call this function more than once, while the console and the user interface
  // are to be set up a single time.
  static bool screen = false;
  if (!screen) {
    console::openHeadless(25, 80);
    ui::setupUi();
    eval::varSet("MEMMM", Value(12));
    screen = true;
  }
  for (auto _ : state) {
    // The list is drawn with its balances, then left.
    console::headless()->script(console::parseKeyScript("{Esc}"));
    benchmark::DoNotOptimize(accounts::SZUKKONTO(nullptr, "201"));
  }
}
BENCHMARK(BM_FirstScreenOfTheAccountList)->Unit(benchmark::kMillisecond);

}  // namespace

// The fixture goes before the program ends, while its work areas still can.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // When a filter selects no benchmark the pointer is still null, and deleting it does nothing.
  delete gFixture;
  return 0;
}
