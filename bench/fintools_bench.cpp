// The finance tools on large tables: the cost-account look-up with the plan open
// and closed, a balance summed over 100,000 accounts, the settlement-key list of
// a package of 100,000 lines, and "W. Wszystkie zbiory" (reindexing and
// reorganising) on a year of 1,000,000 postings beside SQLite's VACUUM and
// REINDEX of the same rows and indexes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "data_frontend.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/functions.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "fintools/functions.hpp"
#include "fintools/lookups.hpp"
#include "fintools/maintenance.hpp"
#include "fintools/packages.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "ui/register.hpp"
#include "ui/setup.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

// Measures finance functions against generated tables in a temporary data root, with an SQLite
// database as the yardstick for the maintenance run. setUp starts the data layer once, and the
// benchmarks then build their tables on first use behind static flags, outside the timed loops.
// Generators with fixed seeds make the data the same in each run. The benchmarks share one
// workspace and its open tables, so a benchmark has to leave these as the next call expects them.
// main closes everything before it deletes the root.
constexpr int kPostings = 1000000;
constexpr int kMonthPostings = 100000;
constexpr int kSettlements = 100000;
constexpr int kAccounts = 100000;
constexpr int kPackageLines = 100000;

// The path is fixed and its directories are made on the first call. Anything left under the same
// process number is removed first, so the tables start from nothing.
fs::path root() {
  static fs::path p = [] {
    fs::path d = fs::temp_directory_path() / ("zux_bench_fintools_" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d / "DANE/FK/2025");
    fs::create_directories(d / "DANE/PACZ");
    return d;
  }();
  return p;
}
fs::path year() { return root() / "DANE/FK/2025"; }

// The program's set-up on a data root of its own.
void setUp() {
  static bool done = [] {
    bench::startDataLayer(root(), root() / "DANE/PACZ", "\\DANE\\FK\\2025\\");
    ui::setupUi();
    data::registerFintoolsFunctions();
    data::declareWidthVariables();
    data::Widths w{};
    using W = data::Width;
    // Widths not listed stay as the value initialisation of w leaves them.
    for (auto [k, v] : std::initializer_list<std::pair<W, int>>{
             {W::D, 10}, {W::F, 14}, {W::DOST, 14}, {W::K, 13}, {W::K4, 8}, {W::K5, 5}, {W::KD, 5}, {W::N, 40},
             {W::T, 30}, {W::WBO, 17}, {W::DA, 50}, {W::W, 17}, {W::GR, 3}, {W::NR, 7}, {W::ST, 1}, {W::RM, 6},
             {W::MM, 2}, {W::TS, 1}, {W::ZB, 8}, {W::RO, 1}})
      w[k] = v;
    data::setWidthVariables(w);
    // The values differ in type as well as content: texts, logicals and a number, stored under the
    // names by which expressions read them.
    for (auto [n, v] : std::initializer_list<std::pair<const char*, Value>>{
             {"MEMMC", Value("202501")}, {"MEMMM", Value("03")}, {"ARCHROK", Value("202501")},
             {"FKARCHIWUM", Value(false)}, {"MEMFAK", Value(true)}, {"MEMSYNT", Value(3)}})
      eval::varSet(n, v);
    return true;
  }();
  (void)done;
}

// Gives eight digits: 7919 becomes 819 and 07919, that is 81907919. As 800 divides 100000, the
// first three digits follow from the last five, so there are at most 100,000 different accounts
// however large n is.
std::string account(unsigned n) {
  char b[16];
  std::snprintf(b, sizeof b, "%03u%05u", 100 + n % 800, n % 100000);
  return b;
}

// Appends n records to the table open in the current area, without its indexes.
template <class Fill>
void fill(int n, Fill f) {
  // Works on whichever area is current, so the table has to be opened just before the call. The
  // records are committed once at the end, and the locks are released only after that.
  auto& a = xbase::workspace().area();
  for (int i = 0; i < n; ++i) {
    a.append(false);
    f(a, i);
  }
  a.commit();
  a.unlock();
}

void year1M() {
  static bool done = [] {
    setUp();
    // The tables are created before the openers below use them.
    for (auto ini : {&data::INI1, &data::INI4, &data::INI5, &data::INI6}) ini("P");
    // The SQLite benchmark starts from the same seed and draws in the same order, account first
    // and amount second, through both posting tables. Their accounts and amounts therefore agree
    // row by row; an extra draw here would break that.
    std::mt19937 rng(7);
    auto postings = [&](xbase::Area& a, int i) {
      a.put("KONTO", Value(account(rng())));
      // Months go round in two digits: i = 8 gives 09, i = 9 gives 10 and i = 12 gives 01 again.
      a.put("MM", Value(i % 12 < 9 ? "0" + std::to_string(i % 12 + 1) : std::to_string(i % 12 + 1)));
      a.put("NRDOW", Value("D" + std::to_string(i)));
      a.put("TRESC", Value("Opis operacji " + std::to_string(i)));
      a.put("WARTOSC", Value(double(rng() % 1000000) / 100.0));
    };
    data::OPENOR(std::nullopt, "XN");
    fill(kPostings, postings);
    data::OPENOM(std::nullopt, "XN");
    fill(kMonthPostings, postings);
    data::OPENROZL(false, false, "XN");
    fill(kSettlements, [&](xbase::Area& a, int i) {
      a.put("KONTO", Value(account(rng())));
      // With 20,000 numbers over 100,000 records, each invoice number occurs five times.
      a.put("FAKTURA", Value("F" + std::to_string(i % 20000)));
      a.put("RRMM", Value("202503"));
      a.put("NRDOW", Value("D" + std::to_string(i)));
      a.put("WARTOSC", Value(double(i)));
    });
    data::OPENKSO(false, std::nullopt, "XN");
    fill(10000, [&](xbase::Area& a, int i) {
      // 7919 shares no factor with 100000, so the 10,000 products end in different five digits and
      // no account is repeated.
      a.put("KONTO", Value(account(unsigned(i) * 7919u)));
      a.put("NAZWA", Value("Konto " + std::to_string(i)));
    });
    data::DBCLOSEANY();
    // Once, so that the runs measured find every table of the year in place.
    data::runMaintenanceChoice(13, "I");
    return true;
  }();
  (void)done;
}

// ---------------------------------------------------------------------------
void BM_KontoKosztPlanOpen(benchmark::State& st) {
  setUp();
  static bool plan = [] {
    data::INI8("P");
    data::OPENDEFP(false, "X");
    // Gives 267 groups, 100, 103 and so on up to 898, of which the 67 from 400 to 598 are marked
    // as costs. The groups in between have no record of their own.
    for (int s = 100; s < 900; s += 3) {
      xbase::workspace().area().append(false);
      xbase::workspace().area().put("KONTO", Value(std::to_string(s)));
      xbase::workspace().area().put("KOSZT", Value(s >= 400 && s < 600 ? "T" : "N"));
    }
    xbase::workspace().area().commit();
    xbase::workspace().area().unlock();
    data::DBCLOSEANY();
    return true;
  }();
  (void)plan;
  bool open = st.range(0) != 0;
  // With argument 0 the plan stays closed, which is the case to compare with.
  if (open) data::OPENDEFP();
  std::vector<std::string> accounts;
  // 104729 has no factor in common with 100000, so the thousand accounts all differ; i = 1 gives
  // 82904729.
  for (unsigned i = 0; i < 1000; ++i) accounts.push_back(account(i * 104729u));
  long calls = 0, costs = 0;
  for (auto _ : st) {
    // The two cases make different numbers of calls per iteration, a million against a thousand,
    // so their times compare only after division by the calls.
    int n = open ? int(st.range(1)) : 1000;
    // Summing the answers uses each result, and the total is reported as a counter.
    for (int i = 0; i < n; ++i) costs += data::KONTOKOSZT(accounts[std::size_t(i) % accounts.size()]);
    calls += n;
  }
  st.counters["calls"] = double(calls);
  st.counters["cost"] = double(costs);
  data::DBCLOSEANY();
}
BENCHMARK(BM_KontoKosztPlanOpen)->Args({1, 1000000})->Args({0, 0})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SumyKsoSaldo(benchmark::State& st) {
  setUp();
  static bool chart = [] {
    // Starts the chart afresh: a KSO.DBF already in the year is removed before INI1 is called.
    fs::remove(year() / "KSO.DBF");
    data::ERASECHECKED();
    data::INI1("P");
    data::OPENKSO(false, std::nullopt, "X");
    fill(kAccounts, [](xbase::Area& a, int i) {
      char b[16];
      // Each account begins with 2, so the prefix passed to SUMYKSO below takes in all 100,000
      // records.
      std::snprintf(b, sizeof b, "2%07d", i);
      a.put("KONTO", Value(b));
      // Round figures make the sum easy to check: BOWN runs from 0 to 99 a thousand times and
      // totals 4,950,000, while WN03 totals 100,000 and MA13 50,000.
      a.put("BOWN", Value(double(i % 100)));
      a.put("WN03", Value(1.0));
      a.put("MA13", Value(0.5));
    });
    data::DBCLOSEANY();
    // Left open on purpose. This block runs once per process, and the cases 0 and 1 rely on
    // finding the chart open.
    data::OPENKSO();
    return true;
  }();
  (void)chart;
  double sum = 0;
  // 2: the chart held exclusively, so that the engine may keep its pages.
  if (st.range(0) == 2) {
    data::DBCLOSEANY();
    data::OPENKSO(false, std::nullopt, "X");
  }
  // Arguments 1 and 2 sum with the balance block and 0 with the plain field block. The block is
  // made before the loop, so only its evaluation is timed.
  eval::BlockPtr block = st.range(0) ? data::DAJ_SALDO(13) : data::DAJ_BOWN();
  for (auto _ : st) sum = data::SUMYKSO("2", std::nullopt, Value(13), block);
  st.counters["sum"] = sum;
  // Puts back the opening that the static block made, since that block will not run again for a
  // later call.
  if (st.range(0) == 2) {
    data::DBCLOSEANY();
    data::OPENKSO();
  }
}
BENCHMARK(BM_SumyKsoSaldo)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Szukiden(benchmark::State& st) {
  setUp();
  static bool package = [] {
    data::PUTDIRPACZ("\\DANE\\PACZ\\");
    data::OPENPACZ(false, std::nullopt, "X");
    std::mt19937 rng(3);
    fill(kPackageLines, [&](xbase::Area& a, int i) {
      // Four lines make a document: i = 5 is position 2 of D1.
      a.put("NRDOW", Value("D" + std::to_string(i / 4)));
      a.put("NR_POZ", Value(i % 4 + 1));
      a.put("KONTO", Value(account(rng())));
      // Each fifth line has no invoice number, and no random number is drawn for it.
      a.put("FAKTURA", Value(i % 5 ? "FV/" + std::to_string(rng() % 20000) : std::string()));
    });
    data::DBCLOSEANY();
    // Removes an index that may date from before the fill, so that the next opening cannot take it
    // up without the new lines.
    fs::remove(root() / "DANE/PACZ/PACZKA.NTX");
    data::OPENPACZ();
    return true;
  }();
  (void)package;
  for (auto _ : st) {
    // The keys have to be waiting before the list opens: End goes to the last item and Enter takes
    // it. Parsing them is part of the time measured.
    console::headless()->script(console::parseKeyScript("{End}{Enter}"));
    benchmark::DoNotOptimize(data::SZUKIDEN(Value(), Value()));
  }
}
BENCHMARK(BM_Szukiden)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
void BM_AllTablesReindexed(benchmark::State& st) {
  year1M();
  // Argument 0 reindexes and 1 reorganises, both through the same menu choice that year1M has
  // already run once.
  std::string op = st.range(0) ? "R" : "I";
  for (auto _ : st) data::runMaintenanceChoice(13, op);
  st.SetLabel(op == "R" ? "reorganised" : "reindexed");
}
BENCHMARK(BM_AllTablesReindexed)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

// Prints an error and carries on. The message belongs to the caller after a failure and goes back
// through sqlite3_free.
void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
    sqlite3_free(err);
  }
}

void BM_SqliteVacuumReindex(benchmark::State& st) {
  std::string path = (root() / "year.sqlite").string();
  fs::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // Filling goes without a journal and in a single transaction, to keep the untimed preparation
  // short.
  exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; BEGIN");
  const char* posting =
      "(FAKTURA TEXT, DOSTAWA TEXT, KONTO TEXT, MM TEXT, NRDOW TEXT, STR TEXT, TRESC TEXT, TRANS TEXT, WARTOSC REAL,"
      " DATA_K TEXT, NR_UZYTK TEXT, NR_POZ INTEGER, KOL_POZ INTEGER, DATA_DOW TEXT, DZIENNIK TEXT, LP TEXT,"
      " DATA_OP TEXT, KONTOP TEXT)";
  exec(db, std::string("CREATE TABLE OBRROCZ") + posting + "; CREATE TABLE OBRMC" + posting);
  exec(db, "CREATE TABLE ROZLICZ(WARTOSC REAL, FAKTURA TEXT, DOSTAWA TEXT, RRMM TEXT, DATA_K TEXT, NR_UZYTK TEXT,"
           " TRESC TEXT, DZIENNIK TEXT, LP TEXT, NRDOW TEXT, KONTO TEXT)");
  std::string kso = "CREATE TABLE KSO(KONTO TEXT, NAZWA TEXT, BOWN REAL, BOMA REAL";
  for (int i = 1; i <= 13; ++i) kso += ", WN" + std::to_string(i) + " REAL, MA" + std::to_string(i) + " REAL";
  exec(db, kso + ", POZABILANS TEXT)");
  std::mt19937 rng(7);
  // One prepared statement serves all rows: it is reset after each step, and all five values are
  // bound again for the next row.
  auto insert = [&](const char* table, int n) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, (std::string("INSERT INTO ") + table + "(KONTO, MM, NRDOW, TRESC, WARTOSC) VALUES(?,?,?,?,?)").c_str(),
                       -1, &s, nullptr);
    for (int i = 0; i < n; ++i) {
      std::string k = account(rng()), nr = "D" + std::to_string(i), t = "Opis operacji " + std::to_string(i);
      char mm[3];
      std::snprintf(mm, sizeof mm, "%02d", i % 12 + 1);
      sqlite3_bind_text(s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, mm, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 3, nr.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 4, t.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(s, 5, double(rng() % 1000000) / 100.0);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
  };
  insert("OBRROCZ", kPostings);
  insert("OBRMC", kMonthPostings);
  // Like the settlements above, 100,000 rows share 20,000 invoice numbers, here taken from the row
  // number.
  exec(db, "INSERT INTO ROZLICZ(KONTO, FAKTURA, RRMM, NRDOW, WARTOSC) SELECT KONTO, 'F' || (rowid % 20000), '202503',"
           " NRDOW, WARTOSC FROM OBRMC");
  exec(db, "INSERT INTO KSO(KONTO, NAZWA) SELECT DISTINCT KONTO, 'Konto' FROM OBRMC LIMIT 10000");
  // The indexes are built after the rows are in, which is cheaper than keeping them up to date
  // during the inserts.
  for (const char* t : {"OBRROCZ", "OBRMC"}) {
    std::string n(t);
    exec(db, "CREATE INDEX " + n + "0 ON " + n + "(KONTO, NRDOW); CREATE INDEX " + n + "1 ON " + n +
                 "(NRDOW, KONTO); CREATE INDEX " + n + "2 ON " + n + "(DATA_K, NRDOW)");
  }
  exec(db, "CREATE INDEX ROZLICZ0 ON ROZLICZ(KONTO, FAKTURA, RRMM, NRDOW)");
  exec(db, "CREATE INDEX KSO0 ON KSO(KONTO); CREATE INDEX KSO1 ON KSO(upper(NAZWA));"
           "CREATE INDEX KSO2 ON KSO(KONTO) WHERE POZABILANS<>'T'; CREATE INDEX KSO3 ON KSO(upper(NAZWA)) WHERE POZABILANS<>'T';"
           "CREATE INDEX KSO4 ON KSO(KONTO) WHERE POZABILANS='T'; CREATE INDEX KSO5 ON KSO(upper(NAZWA)) WHERE POZABILANS='T'");
  // COMMIT has to come first, because VACUUM cannot run inside a transaction. Full synchronising
  // and a rollback journal are then switched on, so the timed part runs with durable writes.
  exec(db, "COMMIT; PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE");
  for (auto _ : st) {
    exec(db, "VACUUM");
    exec(db, "REINDEX");
  }
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteVacuumReindex)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

// Written out instead of BENCHMARK_MAIN because of the cleaning up. Tables and console are closed
// first, then the process moves to the temporary directory, so that it does not stand inside the
// tree it deletes.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  xbase::workspace().closeAll();
  console::closeConsole();
  std::error_code ec;
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(root(), ec);
  return 0;
}
