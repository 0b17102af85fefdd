// Exchange rates: 100,000 look-ups of the rate valid on a date (KURSPOBIERZ)
// over 50 currencies with 2,000 dates each, the rate table kept open as a
// caller converting many amounts keeps it, against SQLite answering "the
// latest rate not after the date" by an index in the same run (the ratio
// reported).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "data_frontend.hpp"
#include "data/open.hpp"
#include "payments/currency.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/xbase/area.hpp"
#include "work_dir.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

constexpr int kCurrencies = 50;
constexpr int kDates = 2000;
constexpr int kLookups = 100000;

// Two base-26 letters and a fixed X: 0 gives "AAX", 27 gives "BBX". The three characters fill
// WALUTA exactly and match the length 3 bound in SQLite.
std::string code(int c) { return std::string{char('A' + c / 26), char('A' + c % 26), 'X'}; }
// Rates lie two days apart, so every other calendar day has none of its own and takes the rate of
// the day before.
eval::Date day(int n) { return eval::Date{eval::makeDate(2015, 1, 1).jd + int32_t(n * 2)}; }

// The static initialiser builds the table once per process, however often the benchmark function
// is entered.
void setUp() {
  static bool once = [] {
    const fs::path dir = zux::bench::workDir("rates");
    zux::bench::startDataLayer(dir, dir, "\\");
    xbase::Workspace::create((dir / "KURSY.DBF").string(), {{"WALUTA", 'C', 3, 0},
                                                           {"DATA", 'D', 8, 0},
                                                           {"TABELA_KUR", 'C', 5, 0},
                                                           {"KURS_ZAKUP", 'N', 11, 4},
                                                           {"KURS_SPRZE", 'N', 11, 4},
                                                           {"KURS_SRED", 'N', 11, 4},
                                                           {"JEDNOSTKA", 'N', 5, 0}});
    xbase::Area& a = xbase::workspace().use((dir / "KURSY.DBF").string(), {.alias = "K"});
    for (int c = 0; c < kCurrencies; ++c)
      for (int d = 0; d < kDates; ++d) {
        a.append();
        a.put("WALUTA", Value(code(c)));
        a.put("DATA", Value(day(d)));
        // The rate encodes its own row: currency 3, date 250 gives 1 + 3 + 0.0250 = 4.0250. Four
        // decimals hold each date's step exactly.
        a.put("KURS_SRED", Value(1 + c + d / 10000.0, 11, 4));
        a.put("JEDNOSTKA", Value(1.0, 5, 0));
      }
    a.commit();
    // The building area is closed first; the table is then opened through the open service and
    // stays open for the look-ups.
    xbase::workspace().close(a.number());
    return data::TAVOOPEN(16, {}, "P");
  }();
  if (!once) std::abort();
}

struct Query {
  std::string currency;
  eval::Date date;
};

// The fixed seed gives the same queries on each run. Offsets run from 0 to 3999 days, never before
// the first rate, so each query has an answer: offset 5 takes the rate of day(2), at offset 4.
std::vector<Query> queries() {
  std::mt19937 rng(7);
  std::vector<Query> q(kLookups);
  for (Query& x : q) x = {code(int(rng() % kCurrencies)), eval::Date{day(0).jd + int32_t(rng() % (kDates * 2))}};
  return q;
}

void BM_RateLookups_100k(benchmark::State& state) {
  setUp();
  const std::vector<Query> q = queries();
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE k(waluta TEXT, data INTEGER, kurs REAL); CREATE INDEX kd ON k(waluta, data);",
               nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO k VALUES(?,?,?)", -1, &ins, nullptr);
  for (int c = 0; c < kCurrencies; ++c)
    for (int d = 0; d < kDates; ++d) {
      const std::string w = code(c);
      // Copied by SQLite, since w ends with each pass of the loop.
      sqlite3_bind_text(ins, 1, w.c_str(), 3, SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins, 2, day(d).jd);
      // Must stay the same formula as KURS_SRED above, or the two sums part.
      sqlite3_bind_double(ins, 3, 1 + c + d / 10000.0);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* sel = nullptr;
  // The index on (waluta, data) leads straight to the last date not after the one asked. Preparing
  // here keeps parsing out of the timed part.
  sqlite3_prepare_v2(db, "SELECT kurs FROM k WHERE waluta=? AND data<=? ORDER BY data DESC LIMIT 1", -1, &sel, nullptr);
  double ratio = 0, ours = 0;
  for (auto _ : state) {
    double sum = 0, check = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (const Query& x : q) {
      double r = 0;
      payments::KURSPOBIERZ(r, x.currency, x.date);
      sum += r;
    }
    auto t1 = std::chrono::steady_clock::now();
    for (const Query& x : q) {
      // No copy is needed: q outlives the statement.
      sqlite3_bind_text(sel, 1, x.currency.c_str(), 3, SQLITE_STATIC);
      sqlite3_bind_int64(sel, 2, x.date.jd);
      if (sqlite3_step(sel) == SQLITE_ROW) check += sqlite3_column_double(sel, 0);
      sqlite3_reset(sel);
    }
    auto t2 = std::chrono::steady_clock::now();
    // The tolerance is on the whole sum: 100 over 100,000 look-ups, 0.001 each on average.
    if (std::abs(sum - check) > 1e-3 * kLookups) state.SkipWithError("the rates differ from SQLite's");
    ours = std::chrono::duration<double, std::milli>(t1 - t0).count();
    // Above 1 means slower than SQLite. Both figures are overwritten on each pass, so the last one
    // is reported.
    ratio = ours / std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  sqlite3_finalize(sel);
  sqlite3_close(db);
  state.counters["ours_ms"] = ours;
  state.counters["ratio_to_sqlite"] = ratio;
}
// The benchmark's own time covers both loops; ours_ms holds the KURSPOBIERZ part alone.
BENCHMARK(BM_RateLookups_100k)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
