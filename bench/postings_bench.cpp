// The postings views over a year of 50,000 accounts and 1,000,000 postings of
// the year, one account holding 200,000 of them (and 100,000 of the open
// months' 200,000 postings): PgDn in the header through 100 accounts, each
// with its list and totals drawn; the totals of the large account in one pass
// beside SQLite's SUM over the same rows by its index on account and month,
// same run; End in the large account's list; the month choice (Ctrl+F8)
// between one month and both.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/openers.hpp"
#include "data/trace.hpp"
#include "data/widths.hpp"
#include "fintools/maintenance.hpp"
#include "ledger/postings_register.hpp"
#include "platform/xbase/area.hpp"
#include "register_harness.hpp"
#include "registers/form.hpp"

using namespace zux;
using eval::Value;

namespace {

constexpr int kAccounts = 50000;
constexpr int kYearPostings = 1000000;
constexpr int kLargeYear = 200000;
constexpr int kMonthPostings = 200000;
constexpr int kLargeMonth = 100000;
constexpr int kPages = 100;

std::string account(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d%010d", 100 + n % 800, n);
  return b;
}
// The large account stands past the first hundred.
const std::string kLarge = account(25000);

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The root with the year's tables and their SQLite copy, built once per run.
struct Year {
  bench::RegisterBench bench{"postings"};
  bench::DataFolder frontend;
  sqlite3* db = nullptr;
  sqlite3_stmt* sum = nullptr;

  Year() {
    data::declareWidthVariables();
    data::setWidthVariables(bench::moduleWidths());
    data::setFrontend(&frontend);
    for (auto [name, value] : std::initializer_list<std::pair<const char*, Value>>{
             {"MEMMC", Value("202603")}, {"MEMMM", Value("03")}, {"MEMMC2", Value(true)}, {"ARCHROK", Value("202601")},
             {"FKARCHIWUM", Value(false)}, {"MEMSYNT", Value(3)}, {"MEMM14", Value(false)},
             {"MEMWAR", Value("@E 99,999,999,999.99")}})
      eval::varSet(name, value);
    build();
  }
  ~Year() {
    sqlite3_finalize(sum);
    sqlite3_close(db);
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
  }

  static void fill(int n, const std::function<void(xbase::Area&, int)>& f) {
    xbase::Area& a = xbase::workspace().area();
    for (int i = 0; i < n; ++i) {
      a.append(false);
      f(a, i);
    }
    a.commit();
    a.unlock();
  }

  static void posting(xbase::Area& a, const std::string& konto, int i, const std::string& mm) {
    a.put("KONTO", Value(konto));
    a.put("MM", Value(mm));
    a.put("STR", Value(i % 3 ? "W" : "M"));
    a.put("NRDOW", Value("D" + std::to_string(i)));
    a.put("TRESC", Value("Opis " + std::to_string(i)));
    a.put("WARTOSC", Value(double(i % 100000) / 4.0, 17, 2));
  }

  void build() {
    std::mt19937 rng(7);
    data::INI8("P");
    data::OPENDEFP(false, "XN");
    fill(800, [](xbase::Area& a, int i) {
      a.put("KONTO", Value(std::to_string(100 + i)));
      a.put("NAZWA", Value("Syntetyczne " + std::to_string(100 + i)));
      a.put("STRUKT", Value("###-##-###-#####"));
    });
    data::INI1("P");
    data::OPENKSO(false, std::nullopt, "XN");
    fill(kAccounts, [&](xbase::Area& a, int i) {
      a.put("KONTO", Value(account(i)));
      a.put("NAZWA", Value("Konto " + std::to_string(i)));
      a.put("BOWN", Value(double(i % 1000) / 4.0, 17, 2));
    });
    data::INI5("P");
    data::OPENOR(std::nullopt, "XN");
    fill(kYearPostings, [&](xbase::Area& a, int i) {
      posting(a, i < kLargeYear ? kLarge : account(int(rng() % kAccounts)), i, twoDigits(i % 12 + 1));
    });
    data::INI4("P");
    data::OPENOM(std::nullopt, "XN");
    fill(kMonthPostings, [&](xbase::Area& a, int i) {
      posting(a, i < kLargeMonth ? kLarge : account(int(rng() % kAccounts)), i, i % 2 ? "03" : "04");
    });
    xbase::workspace().closeAll();
    for (auto ini : {&data::INI1, &data::INI4, &data::INI5, &data::INI8}) ini("I");
    sqliteCopy();
  }

  // The year's postings in SQLite, indexed on account and month, and the sums
  // of one account prepared.
  void sqliteCopy() {
    const std::string path = bench.dir + "postings.db";
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 "CREATE TABLE obrrocz(konto TEXT, mm TEXT, str TEXT, wartosc REAL);"
                 "CREATE INDEX obrrocz_km ON obrrocz(konto, mm);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    xbase::Workspace ws;
    xbase::Area& a = ws.use(bench.dir + "OBRROCZ.DBF", {.share = xbase::Share::Shared, .readOnly = true});
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO obrrocz VALUES(?, ?, ?, ?)", -1, &s, nullptr);
    const int konto = a.fieldPos("KONTO"), mm = a.fieldPos("MM"), str = a.fieldPos("STR"), value = a.fieldPos("WARTOSC");
    for (a.goTop(); !a.eof(); a.skip()) {
      const std::string k(a.raw(konto)), m(a.raw(mm)), side(a.raw(str));
      sqlite3_bind_text(s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, m.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 3, side.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(s, 4, a.money(value).number());
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT SUM(CASE WHEN str = 'W' THEN wartosc ELSE 0 END),"
                       " SUM(CASE WHEN str = 'W' THEN 0 ELSE wartosc END) FROM obrrocz WHERE konto = ?1",
                       -1, &sum, nullptr);
  }

  std::pair<double, double> sqliteSums(const std::string& konto) {
    sqlite3_bind_text(sum, 1, konto.c_str(), -1, SQLITE_TRANSIENT);
    std::pair<double, double> r;
    if (sqlite3_step(sum) == SQLITE_ROW) r = {sqlite3_column_double(sum, 0), sqlite3_column_double(sum, 1)};
    sqlite3_reset(sum);
    return r;
  }
};

std::unique_ptr<Year> gYear;
Year& year() {
  if (!gYear) gYear = std::make_unique<Year>();
  return *gYear;
}

// The totals of the large account's 200,000 postings, summed afresh each time.
void BM_TotalsOfTheLargeAccount(benchmark::State& st) {
  year();
  data::OPENOR();
  xbase::Area& p = *xbase::workspace().find("OBRROCZ");
  ledger::PostingTotals t;
  for (auto _ : st) benchmark::DoNotOptimize(t = ledger::postingTotals(p, kLarge));
  const auto [wn, ma] = year().sqliteSums(kLarge);
  if (std::abs(t.wn.number() - wn) > 0.005 || std::abs(t.ma.number() - ma) > 0.005)
    st.SkipWithError("the sums differ from SQLite's");
  xbase::workspace().closeAll();
}

void BM_SqliteSumOfTheLargeAccount(benchmark::State& st) {
  Year& y = year();
  std::pair<double, double> r;
  for (auto _ : st) benchmark::DoNotOptimize(r = y.sqliteSums(kLarge));
  if (r.first == 0) st.SkipWithError("the copy holds nothing");
}

// "Obroty roczne" run with the keys; the time of the whole run.
double runYearly(const std::string& keys) {
  console::headless()->script(console::parseKeyScript(keys));
  const auto start = std::chrono::steady_clock::now();
  ledger::FK_ROCZ1();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// PgDn in the header through 100 accounts, each drawing the account's list and
// totals: the run with the pages less the run without, per page.
void BM_HeaderPgDnPerAccount(benchmark::State& st) {
  year();
  std::string pages = "{F2}";
  for (int i = 0; i < kPages; ++i) pages += "{PgDn}";
  double perPage = 0;
  for (auto _ : st) {
    const double without = runYearly("{F2}{Esc}");
    const double with = runYearly(pages + "{Esc}");
    perPage = (with - without) / kPages;
    st.SetIterationTime(perPage / 1000.0);
  }
  st.counters["ms_per_PgDn"] = perPage;
}

// Inside "Obroty miesięczne" or "Obroty roczne" on the large account (found by
// the search): `prepare` untimed and `timed` per iteration.
void onTheLargeAccount(benchmark::State& st, bool month, const std::function<void()>& prepare,
                       const std::function<void()>& timed) {
  year();
  bench::inRegister(st, prepare, timed, [month] {
    console::headless()->script(console::parseKeyScript("S" + kLarge + "{PgDn}{F6}{Esc}"));
    month ? ledger::FK_MIES1() : ledger::FK_ROCZ1();
  });
}

void BM_EndInTheLargeAccountsList(benchmark::State& st) {
  onTheLargeAccount(st, false, registers::F_DPHOME, registers::F_DPEND);
}

// Ctrl+F8: March alone to both open months and back, each a new scope of the
// list with its totals.
void BM_MonthChoiceRescope(benchmark::State& st) {
  onTheLargeAccount(
      st, true, [] { console::headless()->script(console::parseKeyScript("{Enter}{Space}{Enter}")); },
      ledger::ZM_MC_OM);
}

}  // namespace

BENCHMARK(BM_TotalsOfTheLargeAccount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSumOfTheLargeAccount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaderPgDnPerAccount)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndInTheLargeAccountsList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthChoiceRescope)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gYear.reset(); });
}
