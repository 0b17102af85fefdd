// The clean-up of idle settlement accounts (DELKR) over 50,000 settlement
// accounts, 1,000,000 rows of the year's postings, 100,000 of the month's and
// 200,000 settlement items (each account is one index seek per table), beside
// SQLite answering the same existence questions by index in the same run; the
// cost matrix's account completion (FK_KONWKOSZT) over 100,000 rows with the
// lock registry off and on; and the legacy register kernel (EWIDKER1) to the
// first drawn record of a 100,000-record table. Each changes its data: one run
// per case, on a demo year of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "booking/parameters/old_codes.hpp"
#include "booking/parameters/parameters.hpp"
#include "data/creation.hpp"
#include "data/lockreg.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "demo_year.hpp"
#include "platform/eval/text.hpp"
#include "registers/legacy.hpp"
#include "session/datasets_year.hpp"
#include "session/install.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

// Builds demo tables of known make-up and times three operations on them: the settlement clean-up,
// the cost account completion and the register's first drawn record. The first two work on a Year,
// which opens a demo year in its own folder, fills tables through the program's openers and closes
// the year when it goes out of scope. The third makes a single indexed table and registers stub
// callbacks. Filling comes before the timed loops, and the clean-up and kernel benchmarks report
// their own clock readings as counters, since the benchmark's time covers more than the part of
// interest.
constexpr int kAccounts = 50000;
constexpr int kYearRows = 1000000;
constexpr int kMonthRows = 100000;
constexpr int kItems = 200000;
constexpr int kCostRows = 100000;
constexpr int kKernelRows = 100000;

// Accounts 0..19,999 are in the year's postings, 20,000..29,999 in the month's,
// 30,000..39,999 hold open items; the last 10,000 are idle and go.
std::string account(int i) {
  char digits[16];
  // Account 20000 becomes 2010000020000, then is padded with blanks to the account width. The
  // tables and the SQLite copy both take their keys from here, so they hold identical text.
  std::snprintf(digits, sizeof digits, "%010d", i);
  return text::padRight("201" + std::string(digits), data::dlK());
}

// The process number and the case name keep simultaneous runs and the cases of one run in separate
// folders.
fs::path benchRoot(const char* name) {
  return fs::temp_directory_path() / ("zux-bench-params-" + std::string(name) + "-" + std::to_string(getpid()));
}

// The session's frontend with every question answered by its first button
// (the clean-up's "Kontynuacja"); what is said is kept.
struct Answers : session::DataFrontend {
  int alert(const std::string& text, const std::vector<std::string>&) override {
    said.push_back(text);
    return 1;
  }
  int choose(const std::string&, const std::vector<std::string>&, int) override { return 1; }
  void lockPause() override {}
  std::vector<std::string> said;
};

// Owns one demo year from opening to closing. The answers object is handed over when the year is
// opened and, being a member, still exists while the destructor closes the year.
struct Year {
  explicit Year(const char* name) : root(benchRoot(name)) {
    bench::openDemoYear(root, 2025, answers);
    folder = data::SETARCH("01_BA1");
  }
  ~Year() { bench::closeDemoYear(root); }
  // Appends n records through the table's opener, the filler writing each.
  template <class Fill>
  void append(bool (*open)(), const char* alias, int n, Fill fill) {
    // The opener is a plain function pointer, so only lambdas without captures fit. A table that
    // does not open ends the program, as figures taken without its rows would mean nothing.
    if (!open()) {
      std::fprintf(stderr, "%s cannot be opened\n", alias);
      std::abort();
    }
    xbase::Area& a = *xbase::workspace().find(alias);
    for (int i = 0; i < n; ++i) {
      a.append(false);
      fill(a, i);
    }
    // One commit serves all n records. Closing every area then leaves the workspace empty for the
    // next opener and for the call to be measured.
    a.commit();
    xbase::workspace().closeAll();
  }
  fs::path root;
  Answers answers;
  std::string folder;
};

void BM_SettlementCleanup(benchmark::State& state) {
  Year y("delkr");
  y.append([] { return data::OPENKSO(false, std::nullopt, "XP"); }, "KSO", kAccounts,
           [](xbase::Area& a, int i) {
             a.put("KONTO", Value(account(i)));
             a.put("NAZWA", Value("Kontrahent " + std::to_string(i)));
           });
  y.append([] { return data::OPENOR(std::nullopt, "XP"); }, "OBRROCZ", kYearRows, [](xbase::Area& a, int i) {
    // A million rows over 20,000 accounts gives each account 50 postings.
    a.put("KONTO", Value(account(i % 20000)));
    a.put("MM", Value("03"));
    a.put("DATA_K", Value(eval::makeDate(2025, 3, 31)));
    a.put("DATA_DOW", Value(eval::makeDate(2025, 3, 31)));
    a.put("DZIENNIK", Value("DZ "));
    a.put("NRDOW", Value("FV/" + std::to_string(i)));
    a.put("STR", Value("W"));
    a.put("WARTOSC", Value(10.0));
    a.put("TRANS", Value("1"));
  });
  y.append([] { return data::OPENOM(std::nullopt, "XP"); }, "OBRMC", kMonthRows, [](xbase::Area& a, int i) {
    // Accounts 20,000 to 29,999 get 10 rows each here and none in the year's table, so they are
    // found only at the second question.
    a.put("KONTO", Value(account(20000 + i % 10000)));
    a.put("MM", Value("04"));
    a.put("DATA_K", Value(eval::makeDate(2025, 4, 30)));
    a.put("DATA_DOW", Value(eval::makeDate(2025, 4, 30)));
    a.put("DZIENNIK", Value("DZ "));
    a.put("NRDOW", Value("FV/" + std::to_string(i)));
    a.put("STR", Value("W"));
    a.put("WARTOSC", Value(10.0));
    a.put("TRANS", Value("1"));
  });
  y.append([] { return data::OPENROZL(false, false, "XP"); }, "ROZLICZ", kItems, [](xbase::Area& a, int i) {
    // 200,000 items over accounts 30,000 to 39,999 makes 20 for each.
    a.put("KONTO", Value(account(30000 + i % 10000)));
    a.put("FAKTURA", Value("FV/" + std::to_string(i)));
    a.put("STR", Value("W"));
    a.put("WARTOSC", Value(10.0));
    a.put("RRMM", Value("202503"));
  });

  // SQLite: the same rows' accounts by index, and the same three questions per account.
  const std::string dbPath = (y.root / "delkr.sqlite").string();
  sqlite3* db = nullptr;
  sqlite3_open(dbPath.c_str(), &db);
  // The database is thrown away with the folder, so journal and disk syncing are off. The
  // transaction begun here is committed only after the three indexes are made.
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                   "CREATE TABLE y(k TEXT); CREATE TABLE m(k TEXT); CREATE TABLE r(k TEXT);",
               nullptr, nullptr, nullptr);
  // Uses the same base and spread as the table fillers above, so both sides are asked about the
  // same accounts.
  auto fillSql = [db](const char* table, int n, int base, int spread) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, (std::string("INSERT INTO ") + table + " VALUES(?)").c_str(), -1, &s, nullptr);
    for (int i = 0; i < n; ++i) {
      const std::string k = account(base + i % spread);
      sqlite3_bind_text(s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(s);
      // A statement must be reset before it can be bound and run again for the next row.
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
  };
  fillSql("y", kYearRows, 0, 20000);
  fillSql("m", kMonthRows, 20000, 10000);
  fillSql("r", kItems, 30000, 10000);
  sqlite3_exec(db, "CREATE INDEX yi ON y(k); CREATE INDEX mi ON m(k); CREATE INDEX ri ON r(k); COMMIT;", nullptr,
               nullptr, nullptr);

  double seconds = 0, sqliteSeconds = 0;
  long removed = 0;
  for (auto _ : state) {
    // The two sides are timed separately inside one iteration; the benchmark's own time is the sum
    // of both.
    const auto t0 = std::chrono::steady_clock::now();
    if (!booking::DELKR()) state.SkipWithError("DELKR failed");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    const auto s0 = std::chrono::steady_clock::now();
    // Preparing and finalizing the three statements counts in SQLite's time.
    sqlite3_stmt* q[3] = {};
    const char* tables[] = {"y", "m", "r"};
    for (int t = 0; t < 3; ++t)
      sqlite3_prepare_v2(db, (std::string("SELECT 1 FROM ") + tables[t] + " WHERE k=? LIMIT 1").c_str(), -1, &q[t],
                         nullptr);
    removed = 0;
    for (int i = 0; i < kAccounts; ++i) {
      const std::string k = account(i);
      bool held = false;
      // Asks year, month and items in turn and stops at the first hit. Accounts below 20,000 take
      // one lookup, the next 10,000 two, and the remaining 20,000 three each: 100,000 lookups in
      // all.
      for (sqlite3_stmt* s : q) {
        sqlite3_bind_text(s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        held = sqlite3_step(s) == SQLITE_ROW;
        // The reset comes before the break, so a statement that found a row is also ready for the
        // next account.
        sqlite3_reset(s);
        if (held) break;
      }
      removed += !held;
    }
    for (sqlite3_stmt* s : q) sqlite3_finalize(s);
    sqliteSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
  }
  sqlite3_close(db);
  state.counters["delkr_s"] = seconds;
  state.counters["sqlite_s"] = sqliteSeconds;
  state.counters["ratio"] = sqliteSeconds > 0 ? seconds / sqliteSeconds : 0;
  // This is the number SQLite found idle, 10,000 with the rows above. It is not a count of what
  // DELKR removed, and SQLite itself deletes nothing.
  state.counters["idle"] = double(removed);
  if (!y.answers.said.empty()) std::fprintf(stderr, "last said: %s\n", text::toUtf8(y.answers.said.back()).c_str());
}

void costMatrix(benchmark::State& state, bool registry) {
  Year y(registry ? "costs-reg" : "costs");
  y.append([] { return data::OPENKOSZ(false, "XP"); }, "KOSZTY", kCostRows, [](xbase::Area& a, int i) {
    a.put("KONTO4", Value(std::to_string(4000 + i % 100)));
    // Every third row, 33,334 of them, has no KONTO5. The others follow KONTO4: 4000 and 4050 both
    // go with 500, 4049 with 549.
    a.put("KONTO5", Value(i % 3 == 0 ? std::string() : std::to_string(500 + i % 50)));
    a.put("MM", Value("03"));
    a.put("WARTOSC", Value(1.0));
  });
  // Opened only after the table is filled, so the 100,000 appends do not pass through the
  // registry.
  if (registry) data::OPENLOCKS();
  for (auto _ : state)
    if (!booking::FK_KONWKOSZT(y.folder)) state.SkipWithError("FK_KONWKOSZT failed");
  if (registry) data::CLOSELOCKS();
}
void BM_CostMatrixAccounts(benchmark::State& state) { costMatrix(state, false); }
void BM_CostMatrixAccountsWithLockRegistry(benchmark::State& state) { costMatrix(state, true); }

void BM_KernelToTheFirstRecord(benchmark::State& state) {
  const fs::path dir = benchRoot("kernel");
  fs::create_directories(dir);
  bench::enterBenchRoot(dir);
  {
    // A workspace of its own for building the table; it is closed and gone before the register
    // starts on the shared one.
    xbase::Workspace ws;
    xbase::Workspace::create("TST.DBF", {{"NR", 'N', 6, 0}, {"NAZWA", 'C', 20, 0}});
    xbase::Area& a = ws.use("TST.DBF", {.alias = "TST", .share = xbase::Share::Exclusive});
    for (int i = 0; i < kKernelRows; ++i) {
      a.append();
      a.put("NR", Value(i + 1, 6, 0));
      // Names count down while NR counts up, so index order differs from record order: "Pozycja 1"
      // sorts first and is record 100,000, then "Pozycja 10", record 99,991.
      a.put("NAZWA", Value("Pozycja " + std::to_string(kKernelRows - i)));
    }
    a.createIndex("TST.NTX", {.key = xbase::compileExpression("NAZWA")});
    ws.closeAll();
  }
  std::chrono::steady_clock::time_point start, drawn;
  // A register of the booking generator: its callbacks are named after the type.
  eval::publicVar("NS_R", Value("PK"));
  for (const char* suffix : {"START", "KAS", "UST", "ZGAS", "szuk", "ekr", "zapi", "ust", "wczyt"})
    eval::registerFunction(std::string("TST") + suffix, [](eval::Args&) { return Value(true); });
  eval::registerFunction("TSTWYSW", [&drawn](eval::Args&) {
    // A default time point means nothing is drawn yet. Only the first call stores the time; later
    // rows leave it alone.
    if (drawn == std::chrono::steady_clock::time_point()) drawn = std::chrono::steady_clock::now();
    return Value(true);
  });
  double ms = 0;
  for (auto _ : state) {
    // Without this reset a further iteration would keep the earlier drawing time and measure from
    // a later start.
    drawn = {};
    start = std::chrono::steady_clock::now();
    registers::EWIDKER1(std::string("TST"), "TST ");
    // Counts from the call to the first TSTWYSW only; whatever the register does after that is in
    // the benchmark's time but not in this figure.
    ms = std::chrono::duration<double, std::milli>(drawn - start).count();
  }
  state.counters["first_record_ms"] = ms;
  xbase::workspace().closeAll();
  console::closeConsole();
  // Leaves the folder before it is deleted, so the process does not stay in a current folder that
  // no longer exists.
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_SettlementCleanup)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CostMatrixAccounts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CostMatrixAccountsWithLockRegistry)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelToTheFirstRecord)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
