// The register printouts and the re-booking over a year of generated tables:
// the cost register of 200,000 cost rows (DRUKKS) and the opening balance of a
// chart of 50,000 accounts (DRUKBO), each to a print file; the re-booking of
// the year postings (kind "R") of one account with 200,000 postings, 400,000
// lines into a new package with its four indexes, beside SQLite taking the
// same postings by their index and inserting the same pairs into a table with
// four indexes in one transaction, in the same run; and the code proposed for
// a new entry of a dictionary of 50,000 entries (UST_SUBK).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "booking/entry/entry_documents.hpp"
#include "data/creation.hpp"
#include "data/openers.hpp"
#include "fintools/maintenance.hpp"
#include "ledger/dictionaries.hpp"
#include "ledger/rebooking.hpp"
#include "output/printers.hpp"
#include "output/setup.hpp"
#include "platform/console/console.hpp"
#include "platform/xbase/area.hpp"
#include "print_target.hpp"
#include "register_harness.hpp"
#include "reports/mode.hpp"
#include "reports/register_prints.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

constexpr int kAccounts = 50000;
constexpr int kCostRows = 200000;
constexpr int kGroups = 200;
constexpr int kHotPostings = 200000;  // the re-booked account's year postings
constexpr int kOtherPostings = 50000;
constexpr int kEntries = 50000;
const char* const kPackage = "\\DANE\\PACZ\\";

std::string account(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d%010d", 100 + n % 800, n);
  return b;
}
std::string group4(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "4%012d", n);
  return b;
}
std::string month(int n) {
  char b[4];
  std::snprintf(b, sizeof b, "%02d", n % 12 + 1);
  return b;
}
const std::string kSource = account(7), kTarget = account(8);

struct Year {
  bench::RegisterBench bench{"regprints"};
  bench::DataFolder frontend;
  sqlite3* db = nullptr;
  sqlite3_stmt* rebook = nullptr;

  Year() {
    bench::startLedgerYear(frontend);
    output::setupOutput();
    reports::registerReportFunctions();
    bench::virtualPrinter();
    build();
  }
  ~Year() {
    sqlite3_finalize(rebook);
    sqlite3_close(db);
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
  }

  void build() {
    data::INI8("P");
    data::INI1("P");
    data::OPENKSO(false, std::nullopt, "XN");
    // The chart: the accounts, three in four with an opening balance, and the
    // group-4 accounts of the costs.
    bench::fill(kAccounts + kGroups, [](xbase::Area& a, int i) {
      a.put("KONTO", Value(i < kAccounts ? account(i) : group4(i - kAccounts)));
      a.put("NAZWA", Value("Konto " + std::to_string(i)));
      if (i % 4 == 3) return;
      a.put("BOWN", Value(double(i % 1000) / 4.0, 17, 2));
      a.put("BOMA", Value(double(i % 700) / 8.0, 17, 2));
    });
    data::INI3("P");
    data::OPENKOSZ(false, "XN");
    bench::fill(kCostRows, [](xbase::Area& a, int i) {
      a.put("KONTO4", Value(group4(i % kGroups)));
      a.put("KONTO5", Value(account(i / kGroups % kAccounts)));
      a.put("WARTOSC", Value(double(i % 10000) / 4.0, 17, 2));
      a.put("MM", Value(month(i / (kCostRows / 12 + 1))));
      a.put("DZIENNIK", Value("DZ "));
    });
    data::INI5("P");
    data::OPENOR(std::nullopt, "XN");
    bench::fill(kHotPostings + kOtherPostings, [](xbase::Area& a, int i) {
      const bool hot = i % 5 != 4;
      a.put("KONTO", Value(hot ? kSource : account(i % kAccounts)));
      a.put("MM", Value(month(i % 12)));
      a.put("NRDOW", Value("D" + std::to_string(i)));
      a.put("STR", Value(i % 2 ? "M" : "W"));
      a.put("WARTOSC", Value(double(i % 100000) / 4.0, 17, 2));
      a.put("FAKTURA", Value("FV/" + std::to_string(i % 997)));
      a.put("TRESC", Value("Obroty " + std::to_string(i % 1000)));
      a.put("DATA_OP", Value(eval::makeDate(2026, i % 12 + 1, 1 + i % 28)));
    });
    data::INI9("P", 1);
    data::OPENSLOW(false, "XN");
    bench::fill(kEntries, [](xbase::Area& a, int i) {
      a.put("IDENT", Value(i < kEntries / 2 ? "KLIENCI" : "DOSTAWCY"));
      char code[8];
      std::snprintf(code, sizeof code, "%05d", i % (kEntries / 2) + 1);
      a.put("SUBKONTO", Value(code));
      a.put("OPIS1", Value("Pozycja " + std::to_string(i)));
    });
    xbase::workspace().closeAll();
    data::INI1("I");
    data::INI3("I");
    data::INI5("I");
    data::INI8("I");
    data::INI9("I", 1);
    fs::create_directories(bench.root / "DANE" / "PACZ");
    sqliteCopy();
  }

  // The year postings in SQLite with the postings' key, the package's table
  // with the package's four keys, and the re-booking as one statement: each
  // posting of the account twice, reversed on the source and booked on the
  // target, numbered in the postings' key order.
  void sqliteCopy() {
    const std::string path = bench.dir + "przeks.db";
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE obrrocz(konto TEXT, mm TEXT, nrdow TEXT, str TEXT, wartosc REAL, faktura TEXT, "
                 "tresc TEXT, data_op TEXT);"
                 "CREATE INDEX obrrocz_k ON obrrocz(konto, mm);"
                 "CREATE TABLE paczka(nrdow TEXT, nr_poz INTEGER, kol_poz INTEGER, konto TEXT, str TEXT, "
                 "wartosc REAL, faktura TEXT, tresc TEXT, data_op TEXT, data_k TEXT, data_dow TEXT, dziennik TEXT, "
                 "nr_uzytk TEXT, dat_zmiana TEXT, konto4 TEXT, rodz_poz TEXT);"
                 "CREATE INDEX paczka_0 ON paczka(nrdow, nr_poz, kol_poz);"
                 "CREATE INDEX paczka_1 ON paczka(konto);"
                 "CREATE INDEX paczka_2 ON paczka(data_dow, nrdow, nr_poz, kol_poz);"
                 "CREATE INDEX paczka_3 ON paczka(data_k, nrdow, nr_poz, kol_poz);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    {
      xbase::Workspace ws;
      xbase::Area& a = ws.use(bench.dir + "OBRROCZ.DBF", {.share = xbase::Share::Shared, .readOnly = true});
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO obrrocz VALUES(?,?,?,?,?,?,?,?)", -1, &s, nullptr);
      const char* fields[] = {"KONTO", "MM", "NRDOW", "STR", "WARTOSC", "FAKTURA", "TRESC", "DATA_OP"};
      int pos[8];
      for (int f = 0; f < 8; ++f) pos[f] = a.fieldPos(fields[f]);
      for (a.goTop(); !a.eof(); a.skip()) {
        for (int f = 0; f < 8; ++f) {
          if (f == 4) {
            sqlite3_bind_double(s, 5, a.get("WARTOSC").number());
            continue;
          }
          const std::string v(a.raw(pos[f]));
          sqlite3_bind_text(s, f + 1, v.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(s);
        sqlite3_reset(s);
      }
      sqlite3_finalize(s);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO paczka SELECT 'R1', p.n, k.kol, CASE k.kol WHEN 1 THEN p.konto ELSE ?2 END, p.str, "
                       "CASE k.kol WHEN 1 THEN -p.wartosc ELSE p.wartosc END, p.faktura, p.tresc, p.data_op, "
                       "'20260331', '20260331', 'DZ ', ' 0', '20260331', '', ' ' "
                       "FROM (SELECT row_number() OVER (ORDER BY konto, mm, rowid) AS n, * FROM obrrocz "
                       "WHERE konto = ?1) AS p CROSS JOIN (SELECT 1 AS kol UNION ALL SELECT 2) AS k "
                       "ORDER BY p.n, k.kol",
                       -1, &rebook, nullptr);
  }
};

std::unique_ptr<Year> gYear;
Year& year() {
  if (!gYear) gYear = std::make_unique<Year>();
  return *gYear;
}

// A printout's body with the chart and `table` open as the register has them,
// to a print file, the range form accepted; its count of printed records.
template <class Body>
void print(benchmark::State& st, int table, Body body) {
  Year& y = year();
  double n = 0;
  for (auto _ : st) {
    data::OPENDEFP();
    data::OPENKSO();
    if (table) data::TAVOOPEN(table, {}, {}, nullptr, "\\DANE\\");
    const std::string file = (y.bench.root / "WYDRUK.PRN").string();
    bench::printToFile(file);
    console::headless()->script(console::parseKeyScript("{PgDn}"));
    n = body();
    data::DBCLOSEANY();
  }
  st.counters["printed"] = n;
}

void BM_CostRegisterPrint(benchmark::State& st) {
  print(st, 130, [] { return reports::DRUKKS(false, false); });
  if (st.counters["printed"] != kCostRows) st.SkipWithError("not every cost row was printed");
}

void BM_OpeningBalancePrint(benchmark::State& st) {
  print(st, 0, [] { return reports::DRUKBO(false, false); });
}

// The re-booking's writing into a new package (made again, untimed, before
// each run), the source table opened as the dialog has it.
void BM_RebookYearPostings(benchmark::State& st) {
  year();
  booking::DocumentHeader h;
  h.nrdow = "R1";
  h.dataK = h.dataDow = eval::makeDate(2026, 3, 31);
  h.journal = "DZ ";
  h.user = " 0";
  long lines = 0;
  for (auto _ : st) {
    st.PauseTiming();
    xbase::workspace().closeAll();
    for (const auto& e : fs::directory_iterator(year().bench.root / "DANE" / "PACZ")) fs::remove(e.path());
    data::CREATE_PACZ(std::string(kPackage));
    data::OPENOR();
    data::OPENPACZ(false, std::nullopt, "", kPackage);
    xbase::Area& source = *xbase::workspace().find("OBRROCZ");
    xbase::Area& package = *xbase::workspace().find("PACZKA");
    st.ResumeTiming();
    ledger::TWORZPACZ(source, package, kSource, kTarget, "", h);
    st.PauseTiming();
    lines = long(package.recCount());
    st.ResumeTiming();
  }
  xbase::workspace().closeAll();
  st.counters["lines"] = double(lines);
  if (lines != 2L * kHotPostings) st.SkipWithError("not every posting became a pair");
}

void BM_SqliteRebookYearPostings(benchmark::State& st) {
  Year& y = year();
  long lines = 0;
  for (auto _ : st) {
    sqlite3_exec(y.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_bind_text(y.rebook, 1, kSource.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(y.rebook, 2, kTarget.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(y.rebook);
    sqlite3_reset(y.rebook);
    lines = sqlite3_changes(y.db);
    sqlite3_exec(y.db, "COMMIT", nullptr, nullptr, nullptr);
    st.PauseTiming();
    sqlite3_exec(y.db, "DELETE FROM paczka", nullptr, nullptr, nullptr);
    st.ResumeTiming();
  }
  st.counters["lines"] = double(lines);
  if (lines != 2L * kHotPostings) st.SkipWithError("not every posting became a pair");
}

// The code proposed for a new entry in the middle of the dictionary table.
void BM_NextDictionaryCode(benchmark::State& st) {
  year();
  data::OPENSLOW();
  std::string code;
  for (auto _ : st) benchmark::DoNotOptimize(code = ledger::UST_SUBK("DOSTAWCY", 5));
  xbase::workspace().closeAll();
  if (code != "25001") st.SkipWithError(("proposed " + code).c_str());
}

}  // namespace

BENCHMARK(BM_CostRegisterPrint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpeningBalancePrint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RebookYearPostings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteRebookYearPostings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NextDictionaryCode)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gYear.reset(); });
}
