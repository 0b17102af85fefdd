// The trial balances and the account printouts on a year of 1,000,000
// generated postings over a chart of 50,000 accounts whose turnovers agree with
// them, beside Debian's `ledger` on the same postings written as a balanced
// journal, in one run: the full statement at level 3, the analytic statement at
// the levels DL_K, 5 and 3, the balances of the analytic accounts and the group
// turnovers from the chart, each to a print file, beside `ledger bal --flat`
// (one line an account as the statements list them: the tree of 50,000
// accounts under one parent takes `ledger bal` many minutes); the settlement register of 200,000 lines
// (one account with 20,000) with the settled accounts passed over, each
// account's settlement balance summed once, beside `ledger reg` on the lines
// as a journal; the detailed chart beside `ledger accounts` on a journal of one
// transaction per account. The reports read the chart and the settlement
// register only, so the postings themselves are kept as the chart's sums and
// the journal. The comparisons are skipped, with a message, when
// /usr/bin/ledger is missing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/creation.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "output/printers.hpp"
#include "output/setup.hpp"
#include "output/sink.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "print_target.hpp"
#include "register_harness.hpp"
#include "run_measures.hpp"
#include "reports/account_prints.hpp"
#include "reports/document_lines.hpp"
#include "reports/group_turnovers.hpp"
#include "reports/mode.hpp"
#include "reports/trial_balances.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

constexpr int kPostings = 1000000;
constexpr int kAccounts = 50000;
constexpr int kSettlements = 200000;
// Every tenth settlement line is the one account's: 20,000 lines.
constexpr int kHotEvery = 10;
const char* const kLedger = "/usr/bin/ledger";
const char* const kFolder = "\\DANE\\FK\\ROK\\";

// Account i of the chart: ten synthetic accounts of 5,000 analytic ones each.
std::string accountOf(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d%010d", 100 + 100 * (i % 9) + i / 5000 % 2, i);
  return b;
}
// Posting i: document i / 2, its debit and its credit on two accounts.
int accountIndex(int i) {
  const long long k = static_cast<long long>(i / 2) * 7919 % kAccounts;
  return int(i % 2 ? (k + 1) % kAccounts : k);
}
int monthOf(int i) { return (i / 2) % 12 + 1; }
double amountOf(int i) { return double(static_cast<long long>(i / 2) * 104729 % 1000000) / 100.0; }

struct Year {
  bench::RegisterBench bench{"acctprints"};
  bench::DataFolder frontend{kFolder};
  Year() {
    fs::create_directories(bench.root / "DANE/FK/ROK");
    fs::current_path(bench.root);
    output::setupOutput();
    reports::registerReportFunctions();
    data::setFrontend(&frontend);
    data::declareWidthVariables();
    data::setWidthVariables(bench::moduleWidths());
    for (auto [n, v] : std::initializer_list<std::pair<const char*, Value>>{
             {"MEMMC", Value("202501")}, {"MEMMM", Value("12")}, {"ARCHROK", Value("202501")},
             {"FKARCHIWUM", Value(false)}, {"MEMMC2", Value(false)}, {"MEMGRDEN", Value("T")},
             {"MEMSYNT", Value(3.0)}, {"MEMCZYBILA", Value(" ")}, {"MEMWYDN1", Value("T")}})
      eval::varSet(n, v);
    bench::virtualPrinter();
    make();
  }
  ~Year() {
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    fs::current_path(fs::temp_directory_path());
  }
  fs::path root() const { return bench.root; }

  void make() {
    // The chart's turnovers: the postings' sums per account and month.
    std::vector<std::map<int, std::pair<double, double>>> sums(kAccounts);
    {
      std::ofstream j(root() / "rok.ledger");
      char line[256];
      for (int i = 0; i < kPostings; i += 2) {
        const int mm = monthOf(i);
        sums[std::size_t(accountIndex(i))][mm].first += amountOf(i);
        sums[std::size_t(accountIndex(i + 1))][mm].second += amountOf(i);
        std::snprintf(line, sizeof line, "2025/%02d/%02d D%d\n    Konto:%s    %.2f PLN\n    Konto:%s    %.2f PLN\n\n",
                      mm, 1 + i / 2 % 28, i / 2, accountOf(accountIndex(i)).c_str(), amountOf(i),
                      accountOf(accountIndex(i + 1)).c_str(), -amountOf(i));
        j << line;
      }
    }
    data::CREATE_DEFP();
    data::OPENDEFP(false, "P");
    data::DBCLOSEANY();
    data::CREATE_KSO();
    data::TAVOOPEN(131, {}, "XNP", nullptr, std::string(kFolder));
    {
      auto& a = xbase::workspace().area();
      std::ofstream accounts(root() / "konta.ledger");
      for (int i = 0; i < kAccounts; ++i) {
        a.append(false);
        a.put("KONTO", Value(accountOf(i)));
        a.put("NAZWA", Value("Konto " + std::to_string(i)));
        for (const auto& [mm, s] : sums[std::size_t(i)]) {
          char f[8];
          std::snprintf(f, sizeof f, "WN%02d", mm);
          a.put(f, Value(s.first, -1, 2));
          std::snprintf(f, sizeof f, "MA%02d", mm);
          a.put(f, Value(s.second, -1, 2));
        }
        accounts << "2025/01/01 BO\n    Konto:" << accountOf(i) << "    1.00 PLN\n    Kontra\n\n";
      }
      a.commit();
      a.unlock();
    }
    data::DBCLOSEANY();
    data::TAVOOPEN(131, {}, "IX", nullptr, std::string(kFolder));
    data::DBCLOSEANY();
    // The settlement register: lines of the accounts in turn, every tenth of
    // the one account; a third of the accounts settle to zero.
    data::CREATE_ROZL();
    data::TAVOOPEN(138, {}, "XNP", nullptr, std::string(kFolder));
    {
      auto& a = xbase::workspace().area();
      std::ofstream j(root() / "rozl.ledger");
      char line[200];
      for (int i = 0; i < kSettlements; ++i) {
        const std::string konto = accountOf(i % kHotEvery == 0 ? 7 : i / 2 % 30000);
        const double v = i / 2 % 3 == 0 ? 100.0 : amountOf(i);
        a.append(false);
        a.put("KONTO", Value(konto));
        a.put("FAKTURA", Value("FV/" + std::to_string(i / 2)));
        a.put("RRMM", Value("2025" + std::string(monthOf(i) < 10 ? "0" : "") + std::to_string(monthOf(i))));
        a.put("NRDOW", Value("D" + std::to_string(i)));
        a.put("STR", Value(i % 2 ? "M" : "W"));
        a.put("WARTOSC", Value(v, -1, 2));
        a.put("NR_UZYTK", Value(" 0"));
        a.put("TRESC", Value("Rozrachunek " + std::to_string(i % 1000)));
        a.put("DATA_K", Value(eval::makeDate(2025, monthOf(i), 1 + i % 28)));
        std::snprintf(line, sizeof line, "2025/%02d/%02d FV/%d\n    Konto:%s    %.2f PLN\n    Kontra\n\n", monthOf(i),
                      1 + i % 28, i / 2, konto.c_str(), i % 2 ? -v : v);
        j << line;
      }
      a.commit();
      a.unlock();
    }
    data::DBCLOSEANY();
    data::TAVOOPEN(138, {}, "IX", nullptr, std::string(kFolder));
    data::DBCLOSEANY();
    // The users the settlement lines name, and the empty dictionaries of the
    // detailed chart.
    fs::create_directories(root() / "RV" / "INSTAL");
    data::TAVOOPEN(3, {}, "AP");
    auto& u = xbase::workspace().area();
    u.append(false);
    u.put("NR_UZYTK", Value(" 0"));
    u.put("IDENT", Value("ADMIN"));
    u.commit();
    u.unlock();
    data::DBCLOSEANY();
    for (int number : {147, 148, 149}) data::TAVOOPEN(number, {}, "AP", nullptr, std::string(kFolder));
    data::DBCLOSEANY();
  }
};

std::unique_ptr<Year> gYear;
Year& year() {
  if (!gYear) gYear = std::make_unique<Year>();
  return *gYear;
}

// The tables of a report open, the print target a print file, the keys of its
// dialogs given; the report's body run; its count of lines or records.
template <class Body>
void report(benchmark::State& st, const std::string& name, const std::string& keys, std::vector<int> tables, Body body) {
  Year& y = year();
  double n = 0;
  bench::PeakMemory peak;
  for (auto _ : st) {
    data::OPENDEFP();
    data::OPENKSO(false, std::nullopt, {}, false);
    for (int t : tables) data::TAVOOPEN(t, {}, {}, nullptr, std::string(kFolder));
    const std::string file = (y.root() / "WYDRUK.PRN").string();
    bench::printToFile(file);
    console::headless()->script(console::parseKeyScript(keys));
    bench::screenWhenKeysEnd(name);
    n = body();
    data::DBCLOSEANY();
    bench::keepPrint(file, name);
  }
  peak.report(st);
  st.counters["printed"] = n;
}

// December, the month offered last.
const char* const kDecember = "{End}{Enter}";

void BM_FullStatementLevel3(benchmark::State& st) {
  report(st, "synt", std::string(kDecember) + "{PgDn}", {}, [] { return reports::DR_SYNT(false, "O", false); });
}
BENCHMARK(BM_FullStatementLevel3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AnalyticStatement(benchmark::State& st) {
  static const char* const levels[] = {"13{PgDn}", "05{PgDn}", "03{PgDn}"};
  report(st, "anal" + std::to_string(st.range(0)), std::string(kDecember) + "{PgDn}" + levels[st.range(0)], {},
         [] { return reports::DR_ANAL(false, false); });
}
BENCHMARK(BM_AnalyticStatement)->ArgName("level")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AccountBalances(benchmark::State& st) {
  report(st, "kso2", std::string(kDecember) + "{PgDn}", {}, [] { return reports::DRUKKSO2(false, false); });
}
BENCHMARK(BM_AccountBalances)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Zbiorcze obroty i salda" of the yearly table from the chart alone: the query
// form over every account and the accounts summed at level 3.
void BM_ChartGroupTurnovers(benchmark::State& st) {
  report(st, "syntobr", "{PgDn}03{PgDn}", {}, [] { return reports::SYNTOBR1(false, reports::kYearLines, false); });
}
BENCHMARK(BM_ChartGroupTurnovers)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SettlementRegister(benchmark::State& st) {
  report(st, "rozl", "{PgDn}", {138}, [] { return reports::DRUKROZL(false); });
}
BENCHMARK(BM_SettlementRegister)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DetailedChart(benchmark::State& st) {
  report(st, "plk", "{PgDn}", {147, 148, 149}, [] { return reports::detailedChart(false, false); });
}
BENCHMARK(BM_DetailedChart)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: `ledger bal --flat` on the year, `ledger reg` on the settlement lines,
// `ledger accounts` on one transaction per account.
void BM_ChartLedgerPeer(benchmark::State& st) {
  if (!fs::exists(kLedger)) {
    st.SkipWithError("/usr/bin/ledger (Debian's ledger) is not installed: no comparison");
    return;
  }
  Year& y = year();
  static const char* const runs[][2] = {{"rok.ledger", " bal --flat"}, {"rozl.ledger", " reg"}, {"konta.ledger", " accounts"}};
  const auto& r = runs[st.range(0)];
  const std::string cmd = std::string(kLedger) + " -f " + (y.root() / r[0]).string() + r[1] + " > " +
                          (y.root() / "ledger.txt").string();
  bench::ChildCpu cpu;
  for (auto _ : st)
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("ledger failed");
  cpu.report(st);
}
BENCHMARK(BM_ChartLedgerPeer)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gYear.reset(); });
}
