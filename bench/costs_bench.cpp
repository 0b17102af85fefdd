// The cost register over 1,000,000 cost rows of 1,000 group-4 accounts: the
// cost reduction of the first 200 accounts (about 200,000 rows) with its work
// file, beside SQLite's INSERT ... SELECT of the same rows negated with its
// index in one transaction; "Następny" to the next group-4 account inside the
// running register; and the budget plan's 17-line screen drawn again, each
// line's execution taken from the chart.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "data/openers.hpp"
#include "data/widths.hpp"
#include "fintools/maintenance.hpp"
#include "ledger/budget_register.hpp"
#include "ledger/cost_reduction.hpp"
#include "ledger/cost_register.hpp"
#include "platform/xbase/area.hpp"
#include "register_harness.hpp"
#include "registers/form.hpp"

using namespace zux;
using eval::Value;

namespace {

constexpr int kRows = 1000000;
constexpr int kGroups = 1000;
constexpr int kReduced = 200;  // the first group-4 accounts, a fifth of the rows
constexpr int kCostAccounts = 200;
constexpr int kBudgetLines = 40;

std::string group4(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "4%012d", n);
  return b;
}
std::string cost(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "5%012d", n);
  return b;
}
std::string month(int n) {
  char b[4];
  std::snprintf(b, sizeof b, "%02d", n % 12 + 1);
  return b;
}

// Questions are not expected; the reduction's last message is kept.
struct Answers : bench::DataFolder {
  std::string last;
  int alert(const std::string& text, const std::vector<std::string>&) override {
    last = text;
    return 1;
  }
};

struct Year {
  bench::RegisterBench bench{"costs"};
  Answers frontend;
  sqlite3* db = nullptr;
  sqlite3_stmt* reduce = nullptr;

  Year() {
    data::declareWidthVariables();
    data::setWidthVariables(bench::moduleWidths());
    data::setFrontend(&frontend);
    for (auto [name, value] : std::initializer_list<std::pair<const char*, Value>>{
             {"MEMMC", Value("202601")}, {"MEMMM", Value("03")}, {"ARCHROK", Value("202601")},
             {"FKARCHIWUM", Value(false)}, {"MEMSYNT", Value(3)}, {"MEMM14", Value(false)},
             {"MEMWAR", Value("@E 99,999,999,999.99")}, {"PRNPRZER", Value(0)}})
      eval::varSet(name, value);
    build();
  }
  ~Year() {
    sqlite3_finalize(reduce);
    sqlite3_close(db);
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
  }

  void build() {
    data::INI8("P");
    data::INI1("P");
    data::OPENKSO(false, std::nullopt, "XN");
    // The chart: the group-4 and cost accounts, and every other budget line's
    // account with a balance.
    bench::fill(kGroups + kCostAccounts, [](xbase::Area& a, int i) {
      a.put("KONTO", Value(i < kGroups ? group4(i) : cost(i - kGroups)));
      a.put("NAZWA", Value("Konto " + std::to_string(i)));
      a.put("BOWN", Value(double(i % 1000), 17, 2));
      a.put("WN03", Value(double(i % 77), 17, 2));
    });
    data::INI11("P");
    data::INI13("P");
    data::OPENPLANB(false, "XN");
    bench::fill(kBudgetLines, [](xbase::Area& a, int i) {
      a.put("KONTO", Value(i % 2 ? cost(i) : cost(kCostAccounts + i)));
      a.put("ZADANIE", Value("Z" + std::to_string(i % 100)));
      a.put("WARTOSC", Value(double(1000 + i), 17, 2));
    });
    data::INI3("P");
    data::OPENKOSZ(false, "XN");
    bench::fill(kRows, [](xbase::Area& a, int i) {
      a.put("KONTO4", Value(group4(i % kGroups)));
      a.put("KONTO5", Value(cost(i / kGroups % kCostAccounts)));
      a.put("WARTOSC", Value(double(i % 10000) / 4.0, 17, 2));
      a.put("MM", Value(month(i / (kGroups * 7))));
      a.put("DZIENNIK", Value("DZ "));
    });
    xbase::workspace().closeAll();
    for (auto ini : {&data::INI1, &data::INI3, &data::INI8, &data::INI13}) ini("I");
    sqliteCopy();
  }

  // The same rows in SQLite with the cost table's index.
  void sqliteCopy() {
    const std::string path = bench.dir + "koszty.db";
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE koszty(konto4 TEXT, konto5 TEXT, wartosc REAL, mm TEXT, dziennik TEXT);"
                 "CREATE INDEX koszty_k ON koszty(konto4, konto5, mm);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO koszty VALUES(?,?,?,?,?)", -1, &s, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string k4 = group4(i % kGroups), k5 = cost(i / kGroups % kCostAccounts), mm = month(i / (kGroups * 7));
      sqlite3_bind_text(s, 1, k4.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, k5.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(s, 3, double(i % 10000) / 4.0);
      sqlite3_bind_text(s, 4, mm.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 5, "DZ ", -1, SQLITE_STATIC);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO koszty SELECT konto4, konto5, -wartosc, mm, dziennik FROM koszty "
                       "WHERE konto4 BETWEEN ?1 AND ?2 AND konto5 BETWEEN ?3 AND ?4 AND mm LIKE ?5 || '%'",
                       -1, &reduce, nullptr);
  }
};

std::unique_ptr<Year> gYear;
Year& year() {
  if (!gYear) gYear = std::make_unique<Year>();
  return *gYear;
}

const ledger::ReductionRange kRange{group4(0), group4(kReduced - 1), "", "", ""};

// The reduction as the dialog's confirmation starts it, with the work file;
// the table cut back to its rows (untimed) after each run.
void BM_CostReduction(benchmark::State& st) {
  year();
  data::OPENKOSZ();
  xbase::Area& k = *xbase::workspace().find("KOSZTY");
  long count = 0;
  for (auto _ : st) {
    count = ledger::reduceCosts(k, kRange).count;
    st.PauseTiming();
    xbase::workspace().select(k.number());
    k.lockFile();
    k.truncate(kRows);
    k.unlock();
    st.ResumeTiming();
  }
  st.counters["appended"] = double(count);
  xbase::workspace().closeAll();
  if (count != kRows / kGroups * kReduced) st.SkipWithError("not every row of the range was reversed");
}

void BM_SqliteInsertSelect(benchmark::State& st) {
  Year& y = year();
  long count = 0;
  const std::string from4 = kRange.from4, to4 = kRange.to4, from5(13, '0'), to5(13, '9');
  for (auto _ : st) {
    sqlite3_exec(y.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_bind_text(y.reduce, 1, from4.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(y.reduce, 2, to4.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(y.reduce, 3, from5.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(y.reduce, 4, to5.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(y.reduce, 5, "", -1, SQLITE_STATIC);
    sqlite3_step(y.reduce);
    sqlite3_reset(y.reduce);
    count = sqlite3_changes(y.db);
    sqlite3_exec(y.db, "COMMIT", nullptr, nullptr, nullptr);
    st.PauseTiming();
    const std::string cut = "DELETE FROM koszty WHERE rowid > " + std::to_string(kRows);
    sqlite3_exec(y.db, cut.c_str(), nullptr, nullptr, nullptr);
    st.ResumeTiming();
  }
  st.counters["appended"] = double(count);
}

// "Następny" inside the running cost register (the way back untimed).
void BM_NextGroupFourAccount(benchmark::State& st) {
  year();
  bench::inRegister(st, [] { registers::F_DPPREV(); }, [] { registers::F_DPNEXT(); }, [] { ledger::FK_KOSZT(); });
}

// The budget plan's page of 17 lines drawn again.
void BM_BudgetScreen(benchmark::State& st) {
  year();
  bench::inRegister(st, [] {}, [] { registers::F_REDISP(); }, [] { ledger::FK_PLANB(); });
}

}  // namespace

BENCHMARK(BM_CostReduction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NextGroupFourAccount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BudgetScreen)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gYear.reset(); });
}
