// The ledger registers over a year of 50,000 accounts, 1,000,000 postings of
// the year and 200,000 settlement items: the opening balance's sum (SPR_BO);
// the delete check of an unused account (KAS_BO, whose last question SPR_ZBK
// asks the month's and the year's postings and the settlement items) beside
// SQLite answering the same three questions by index from the same rows in the
// same run; and Home, End and PgDn of "PLAN KONT" in the order of names.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/openers.hpp"
#include "data/widths.hpp"
#include "fintools/maintenance.hpp"
#include "ledger/chart_register.hpp"
#include "ledger/chart_rules.hpp"
#include "ledger/opening_register.hpp"
#include "platform/xbase/area.hpp"
#include "register_harness.hpp"
#include "registers/form.hpp"

using namespace zux;
using eval::Value;

namespace {

constexpr int kAccounts = 50000;
constexpr int kYearPostings = 1000000;
constexpr int kSettlements = 200000;

std::string account(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d%010d", 100 + n % 800, n);
  return b;
}
// Every account but the last occurs in the postings and settlements.
const std::string kUnused = account(kAccounts - 1);

// The questions are answered without a word; the sums' message is only kept.
struct Answers : bench::DataFolder {
  std::string last;
  int alert(const std::string& text, const std::vector<std::string>&) override {
    last = text;
    return 1;
  }
};

// The root with the year's tables, built once per run of the program.
struct Year {
  bench::RegisterBench bench{"ledger"};
  Answers frontend;
  sqlite3* db = nullptr;
  sqlite3_stmt* questions[3] = {};

  Year() {
    bench::startLedgerYear(frontend);
    build();
  }
  ~Year() {
    for (sqlite3_stmt* s : questions) sqlite3_finalize(s);
    sqlite3_close(db);
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
  }

  void build() {
    std::mt19937 rng(11);
    data::INI8("P");
    data::OPENDEFP(false, "XN");
    bench::fill(800, [](xbase::Area& a, int i) {
      a.put("KONTO", Value(std::to_string(100 + i)));
      a.put("NAZWA", Value("Syntetyczne " + std::to_string(100 + i)));
      a.put("STRUKT", Value("###-##-###-#####"));
      a.put("POZABILANS", Value(i >= 700 ? "T" : " "));
    });
    data::INI1("P");
    data::OPENKSO(false, std::nullopt, "XN");
    bench::fill(kAccounts, [&](xbase::Area& a, int i) {
      a.put("KONTO", Value(account(i)));
      a.put("NAZWA", Value("Konto " + std::to_string(rng() % 1000000)));
      // The unused account carries nothing either.
      if (i == kAccounts - 1) return;
      a.put("BOWN", Value(double(i % 1000) / 4.0, 17, 2));
      a.put("BOMA", Value(double(i % 700) / 8.0, 17, 2));
    });
    std::vector<std::string> used;
    data::INI5("P");
    data::OPENOR(std::nullopt, "XN");
    bench::fill(kYearPostings, [&](xbase::Area& a, int i) {
      const std::string k = account(int(rng() % (kAccounts - 1)));
      a.put("KONTO", Value(k));
      a.put("MM", Value(i % 12 < 9 ? "0" + std::to_string(i % 12 + 1) : std::to_string(i % 12 + 1)));
      a.put("NRDOW", Value("D" + std::to_string(i)));
      a.put("WARTOSC", Value(double(i % 100000) / 4.0, 17, 2));
      if (i % 100 == 0) used.push_back(k);
    });
    data::INI6("P");
    data::OPENROZL(false, false, "XN");
    bench::fill(kSettlements, [&](xbase::Area& a, int i) {
      a.put("KONTO", Value(account(int(rng() % (kAccounts - 1)))));
      a.put("FAKTURA", Value("FV/" + std::to_string(i)));
      a.put("STR", Value(i % 2 ? "W" : "M"));
      a.put("WARTOSC", Value(double(i % 5000), 17, 2));
    });
    data::INI4("P");
    xbase::workspace().closeAll();
    for (auto ini : {&data::INI1, &data::INI4, &data::INI5, &data::INI6, &data::INI8}) ini("I");
    sqliteCopy();
  }

  // The same rows' codes in SQLite, one indexed table each, and the three
  // questions prepared.
  void sqliteCopy() {
    const std::string path = bench.dir + "questions.db";
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    for (const char* t : {"obrmc", "obrrocz", "rozlicz"}) {
      sqlite3_exec(db, (std::string("CREATE TABLE ") + t + "(konto TEXT); CREATE INDEX " + t + "_k ON " + t + "(konto);").c_str(),
                   nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (auto [alias, table] : {std::pair{"OBRROCZ", "obrrocz"}, std::pair{"ROZLICZ", "rozlicz"}}) {
      xbase::Workspace ws;
      xbase::Area& a = ws.use(bench.dir + alias + ".DBF", {.share = xbase::Share::Shared, .readOnly = true});
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db, (std::string("INSERT INTO ") + table + " VALUES(?)").c_str(), -1, &s, nullptr);
      const int konto = a.fieldPos("KONTO");
      for (a.goTop(); !a.eof(); a.skip()) {
        const std::string k(a.raw(konto));
        sqlite3_bind_text(s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_reset(s);
      }
      sqlite3_finalize(s);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    int i = 0;
    for (const char* t : {"obrmc", "obrrocz", "rozlicz"})
      sqlite3_prepare_v2(db, (std::string("SELECT 1 FROM ") + t + " WHERE konto >= ?1 AND konto < ?1 || char(255) LIMIT 1").c_str(),
                         -1, &questions[i++], nullptr);
  }

  // Whether any of the three tables has a code beginning with the account's.
  bool sqliteUsed(const std::string& code) {
    bool used = false;
    for (sqlite3_stmt* s : questions) {
      sqlite3_bind_text(s, 1, code.c_str(), -1, SQLITE_TRANSIENT);
      used = sqlite3_step(s) == SQLITE_ROW || used;
      sqlite3_reset(s);
    }
    return used;
  }
};

std::unique_ptr<Year> gYear;
Year& year() {
  if (!gYear) gYear = std::make_unique<Year>();
  return *gYear;
}

// The chart and the plan open as the registers have them, the chart current.
xbase::Area& openChart() {
  year();
  data::OPENKSO();
  data::OPENDEFP();
  xbase::Area& kso = *xbase::workspace().find("KSO");
  xbase::workspace().select(kso.number());
  return kso;
}

void BM_OpeningBalanceSum(benchmark::State& st) {
  xbase::Area& kso = openChart();
  kso.goTop();
  for (auto _ : st) ledger::SPR_BO();
  st.counters["accounts"] = kAccounts;
  xbase::workspace().closeAll();
  if (year().frontend.last.find("Suma BOWN") == std::string::npos) st.SkipWithError("no sums shown");
}

// The delete check of an account that carries nothing and occurs nowhere: every
// question is asked. Arg 1: the postings and settlements are open, as the
// register keeps them after its first delete check; 0: each call opens them
// and closes them again (a register's first check, or a call by name).
void BM_DeleteCheckOfAnUnusedAccount(benchmark::State& st) {
  xbase::Area& kso = openChart();
  if (st.range(0)) ledger::openUseTables();
  kso.setOrder(1);
  kso.seek(Value(kUnused));
  bool refused = false;
  for (auto _ : st) refused = ledger::KAS_BO(kso).has_value() || refused;
  if (refused) st.SkipWithError("the unused account was refused");
  xbase::workspace().closeAll();
}

void BM_SqliteSameQuestions(benchmark::State& st) {
  Year& y = year();
  bool used = false;
  for (auto _ : st) used = y.sqliteUsed(kUnused) || used;
  if (used) st.SkipWithError("the unused account was found");
  // A used account answers yes, as a check of the copy.
  if (!y.sqliteUsed(account(0)) && !y.sqliteUsed(account(1))) st.SkipWithError("the copy holds nothing");
}

// "PLAN KONT" in the order of names ("Nazwa konta" chosen), the movement timed
// with its redraw.
void inChartByName(benchmark::State& st, const std::function<void()>& prepare, const std::function<void()>& timed) {
  year();
  bool byName = false;
  bench::inRegister(
      st,
      [&] {
        if (!byName) {
          console::headless()->script(console::parseKeyScript("{Down}{Enter}"));
          registers::F_ORDER();
          byName = true;
          if (xbase::workspace().area().order() != 2) st.SkipWithError("the names' order was not chosen");
        }
        prepare();
      },
      timed, [] { ledger::FK_KONTA(); });
}

void BM_ChartByName_Home(benchmark::State& s) { inChartByName(s, registers::F_DPEND, registers::F_DPHOME); }
void BM_ChartByName_End(benchmark::State& s) { inChartByName(s, registers::F_DPHOME, registers::F_DPEND); }
void BM_ChartByName_PgDn(benchmark::State& s) { inChartByName(s, registers::F_DPHOME, registers::F_DPDN); }

}  // namespace

BENCHMARK(BM_OpeningBalanceSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteCheckOfAnUnusedAccount)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteSameQuestions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartByName_Home)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartByName_End)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartByName_PgDn)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gYear.reset(); });
}
