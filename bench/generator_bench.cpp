// The booking generator on 100,000 invoices with two related tables (customers
// and goods, joined by their indexes) and an algorithm of five producing rows:
// 500,000 lines, 100,000 of them cost lines. Beside SQLite on the same data in
// the same run:
//  - the whole run (generation, compensation, renumbering with the cost
//    automat), and each of its steps alone;
//  - an INSERT ... SELECT of five UNION ALL branches with the same conditions
//    and index joins, a GROUP BY of the six key fields into a table, and a
//    ROW_NUMBER() OVER (PARTITION BY document) with the automat's two lines per
//    cost line.
// The generation's own time is the whole run's less the two other steps'.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "demo_install.hpp"
#include "generator/compensation.hpp"
#include "generator/generator.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets_year.hpp"
#include "session/files.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "startup/setup.hpp"
#include "support/frontend.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

// Compares a booking generator with SQL statements that do the same steps on the same invoices.
// One Setting, built on first use, installs the demo data, writes the tables and the algorithm,
// fills an SQLite database with equal rows, and runs the generator once to leave input files for
// the two later steps. The generator benchmarks for those steps read these prepared files and can
// run alone. The SQL benchmarks instead feed each other through the tables linie, komp and numer,
// so they have to run in their registered order.
constexpr int kYear = 2026;
constexpr long kInvoices = 100000;
constexpr long kCustomers = 1000;
constexpr long kGoods = 100;
constexpr int kRows = 5;
// Each row: one condition and twelve expressions.
constexpr long kEvaluationsPerRecord = kRows * 13;

// Stops the process at the first failed step of the preparation, so that incomplete data is never
// timed. As abort runs no destructors, the temporary directory then stays behind.
void must(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "generator benchmark: %s failed\n", what);
  std::abort();
}

// padded(42, 4) gives 0042. A number already longer than the width comes back whole, as the count
// of zeros is held at 0 or above.
std::string padded(long n, int width) {
  std::string s = std::to_string(n);
  return std::string(std::size_t(std::max(0, width - int(s.size()))), '0') + s;
}

struct Frontend : testing::TestFrontend<session::DataFrontend> {};

// The five rows: the sale on the customer's account, the net on the goods'
// account, the VAT, a cost of a tenth of the VAT (with its class-4 account)
// paid in cash.
const char* const kRowTexts[kRows][13] = {
    {"NETTO > 0", "\"W\"", "NUMER", "NUMER", "D1->KONTO", "NETTO+VAT", "\"Sprzedaz \"+NUMER", "D1->NAZWA", "",
     "DATA", "DATA", "DATA", "\"DZ\""},
    {"NETTO > 0", "\"M\"", "NUMER", "", "D2->KONTO", "NETTO", "\"Sprzedaz \"+NUMER", "", "", "DATA", "DATA", "DATA",
     "\"DZ\""},
    {"VAT <> 0", "\"M\"", "NUMER", "", "\"2220000000000\"", "VAT", "\"VAT \"+NUMER", "", "", "DATA", "DATA", "DATA",
     "\"DZ\""},
    {"VAT <> 0", "\"W\"", "NUMER", "", "\"5010000000000\"", "ROUND(VAT*0.1,2)", "\"Koszt \"+NUMER", "",
     "\"4010000000000\"", "DATA", "DATA", "DATA", "\"DZ\""},
    {"VAT <> 0", "\"M\"", "NUMER", "", "\"1000000000000\"", "ROUND(VAT*0.1,2)", "\"Koszt \"+NUMER", "", "", "DATA",
     "DATA", "DATA", "\"DZ\""},
};

// Owns all that the benchmarks share, from the temporary root to the database handle. cwd is
// initialised before the constructor's body changes the directory, which is how the destructor
// knows where to return. The frontend is a member because the data layer is given its address for
// as long as the object lives.
struct Setting {
  fs::path root = fs::temp_directory_path() / ("zux-bench-generator-" + std::to_string(::getpid()));
  fs::path cwd = fs::current_path();
  Frontend frontend;
  fs::path sot, gen;
  sqlite3* db = nullptr;

  Setting() {
    fs::remove_all(root);
    fs::create_directories(root);
    fs::current_path(root);
    os::setRoot(root.string());
    console::openHeadless(25, 80);
    // When the queued keys run out the console returns Esc, so an unexpected question is left
    // rather than waited on for ever.
    console::setInputEndedHandler([] { return int(console::K_ESC); });
    startup::setUp();
    // Messages go to stderr, converted to UTF-8, and are answered with 1 so that the run
    // continues.
    frontend.onAlert = [](const std::string& text, const std::vector<std::string>&) {
      std::fprintf(stderr, "generator benchmark: %s\n", text::toUtf8(text).c_str());
      return 1;
    };
    frontend.onLockPause = [] {};
    data::setFrontend(&frontend);
    // The steps build on one another: the installation first, then the ledger in it, then the
    // choice of the data set. The tables are closed in between, so the ledger starts with none
    // open.
    must(tools::createDemoInstallation(kYear).ok, "the installation");
    xbase::workspace().closeAll();
    must(tools::createDemoLedger(kYear).ok, "the ledger");
    must(tools::chooseDemoSet(kYear), "the data-set choice");
    session::UserRecord u;
    // The SQL branches write the same user number, a blank and a 0, into nr_uzytk.
    u.number = " 0";
    u.ident = "ADMIN";
    u.name = "Administrator";
    u.rights = std::string(25, '0');
    session::setCurrentUser(u);
    session::USER_SYSTEM(4);
    std::string file = session::settingsFileIn(data::SETARCH("00_FIN"));
    // The settings are written to the file and then loaded from it, so that they come into force
    // by the program's own way of reading them.
    must(session::writeMemEntries(file, {{"MEMMC2", Value(false)}, {"MEMAUTO", Value(true)}, {"MEMDEKR0", Value(false)}}),
         "the settings");
    must(session::FKVARLOAD(file), "the settings' reading");
    sot = root / "RV" / "SOT";
    gen = root / "PACZKI" / "GEN";
    // tables() creates its files in the first directory and the generator's packages go to the
    // second, so both have to exist by now.
    fs::create_directories(sot);
    fs::create_directories(gen);
    tables();
    algorithm();
    sqlite();
    // The raw lines of a run, for the compensation alone: a run's package
    // without the automat's lines.
    std::string error;
    // Makes a chain of files: the run writes SUROWA, the reduction turns it into LINIE, and the
    // compensation turns LINIE into KOMP. LINIE is the input of BM_Compensation and KOMP that of
    // BM_Renumbering.
    must(generator::PKTWORZ("BENCH,,\\PACZKI\\GEN\\SUROWA,N", true, error, input()), "a run without compensation");
    must(generator::PK_DEKOMP("\\PACZKI\\GEN\\SUROWA.DBF", "\\PACZKI\\GEN\\LINIE.DBF", error, true), "the reduction");
    must(generator::PKKOMP("\\PACZKI\\GEN\\LINIE.DBF", "\\PACZKI\\GEN\\KOMP.DBF", error, false, true),
         "the compensation");
    xbase::workspace().closeAll();
    std::fprintf(stderr, "generator benchmark: the data are ready\n");
  }
  // The order counts: the tables are closed while frontend and console still exist, the data layer
  // then lets go of the frontend, and the old directory is restored before the root is removed.
  ~Setting() {
    if (db) sqlite3_close(db);
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    console::closeConsole();
    fs::current_path(cwd);
    fs::remove_all(root);
  }

  // January is enough, since the invoices are dated from the 1st to the 28th of that month.
  static generator::BatchInput input() {
    generator::BatchInput in;
    in.from = eval::makeDate(kYear, 1, 1);
    in.to = eval::makeDate(kYear, 1, 31);
    return in;
  }

  // Invoice 12345 has a net of 100 + 3345 + 0.37 = 3445.37 and a VAT of 23 + 345 + 0.11 = 368.11.
  // Both amounts are above zero for every invoice, so all five conditions hold and each invoice
  // gives five lines. The SQLite rows use the same two functions.
  static double netOf(long i) { return double(100 + i % 9000) + 0.37; }
  static double vatOf(long i) { return double(23 + i % 2000) + 0.11; }

  void tables() {
    // A workspace of its own keeps these exclusive openings apart from the global one; it is
    // closed at the end so that the files are free for the generator.
    xbase::Workspace ws;
    const std::string f = (sot / "FAKTURY.DBF").string(), k = (sot / "KLIENCI.DBF").string(),
                      t = (sot / "TOWARY.DBF").string();
    xbase::Workspace::create(k, {{"KOD", 'C', 5, 0}, {"KONTO", 'C', 13, 0}, {"NAZWA", 'C', 30, 0}});
    xbase::Area& kl = ws.use(k, {.share = xbase::Share::Exclusive});
    for (long i = 0; i < kCustomers; ++i) {
      kl.append();
      kl.put("KOD", Value("K" + padded(i, 4)));
      // Three digits and ten more fill the 13 characters of KONTO exactly.
      kl.put("KONTO", Value("201" + padded(i, 10)));
      kl.put("NAZWA", Value("Klient " + std::to_string(i)));
    }
    xbase::IndexOptions o;
    o.key = xbase::compileExpression("KOD");
    // Built after the records are in. The same options serve the goods' index, as both tables are
    // looked up by KOD.
    kl.createIndex((sot / "KLIENCI.NTX").string(), o);
    xbase::Workspace::create(t, {{"KOD", 'C', 5, 0}, {"KONTO", 'C', 13, 0}});
    xbase::Area& tw = ws.use(t, {.share = xbase::Share::Exclusive});
    for (long i = 0; i < kGoods; ++i) {
      tw.append();
      tw.put("KOD", Value("T" + padded(i, 4)));
      tw.put("KONTO", Value("700" + padded(i, 10)));
    }
    tw.createIndex((sot / "TOWARY.NTX").string(), o);
    xbase::Workspace::create(f, {{"NUMER", 'C', 10, 0}, {"KLIENT", 'C', 5, 0}, {"TOWAR", 'C', 5, 0},
                                 {"NETTO", 'N', 12, 2}, {"VAT", 'N', 12, 2}, {"DATA", 'D', 8, 0},
                                 {"MIESIAC", 'C', 4, 0}});
    xbase::Area& fa = ws.use(f, {.share = xbase::Share::Exclusive});
    {
      // The inner braces end the append run before the workspace, and with it the area the run
      // refers to, is closed.
      xbase::Area::AppendRun run(fa);
      for (long i = 0; i < kInvoices; ++i) {
        fa.append();
        fa.put("NUMER", Value("FV/" + std::to_string(i)));
        // The remainders spread the invoices evenly: a customer has 100 and an item of goods
        // 1,000. Invoice 12345 goes to K0345 and T0045 and is dated 1 + 12345 % 28 = 26 January.
        // The day never passes 28, so the date is always valid.
        fa.put("KLIENT", Value("K" + padded(i % kCustomers, 4)));
        fa.put("TOWAR", Value("T" + padded(i % kGoods, 4)));
        fa.put("NETTO", Value(netOf(i)));
        fa.put("VAT", Value(vatOf(i)));
        fa.put("DATA", Value(eval::makeDate(kYear, 1, int(1 + i % 28))));
        // The SQL side filters on the same text, 2601, in its miesiac column.
        fa.put("MIESIAC", Value("2601"));
      }
    }
    ws.closeAll();
  }

  void algorithm() {
    must(data::TAVOOPEN(143, "PAR", "AP"), "the list");
    xbase::Area& par = *xbase::workspace().find("PAR");
    // ADDREC is not told which area to use, so the list has to be the current one before the call.
    xbase::workspace().select(par.number());
    must(data::ADDREC(false), "the list's record");
    par.put("NAZWA", Value("BENCH"));
    par.put("WEJ", Value("\\RV\\SOT\\FAKTURY.DBF"));
    par.put("POLKMIES", Value("MIESIAC"));
    par.put("WYJ", Value("\\PACZKI\\GEN\\PACZKA.DBF"));
    par.put("KOM", Value("T"));
    // The first related table: the invoice's KLIENT is looked up in the index on KOD, and the row
    // texts then reach the customer as D1. The goods follow in the same way as D2, so the numbers
    // here have to agree with those in the texts.
    par.put("WEJ1", Value("\\RV\\SOT\\KLIENCI.DBF"));
    par.put("IND1", Value("\\RV\\SOT\\KLIENCI.NTX"));
    par.put("REL1", Value("KLIENT"));
    par.put("WEJ2", Value("\\RV\\SOT\\TOWARY.DBF"));
    par.put("IND2", Value("\\RV\\SOT\\TOWARY.NTX"));
    par.put("REL2", Value("TOWAR"));
    par.commit();
    par.unlock();
    data::TAVOCLOSE("PAR");
    // The same name as in the list's record, and the one passed to PKTWORZ.
    eval::varSet("AZB", Value("BENCH"));
    must(data::TAVOOPEN(141, "ALG", "AP"), "the rows");
    xbase::Area& alg = *xbase::workspace().find("ALG");
    xbase::workspace().select(alg.number());
    for (int r = 0; r < kRows; ++r) {
      must(data::ADDREC(false), "a row");
      // The numbers are 10 to 50, padded on the left to six characters, so that their order as
      // text is also their order as numbers.
      alg.put("LP", Value(text::padLeft(std::to_string(10 * (r + 1)), 6)));
      alg.put("GR", Value("1"));
      alg.put("WAR1", Value(kRowTexts[r][0]));
      // Column 0 of the text table is the condition already stored; columns 1 to 12 go to A1 to
      // A12.
      for (int c = 0; c < 12; ++c) alg.put("A" + std::to_string(c + 1), Value(kRowTexts[r][c + 1]));
      alg.commit();
      alg.unlock();
    }
    xbase::workspace().closeAll();
  }

  // Prints the failing statement and aborts, since a comparison with a step that did not run would
  // be worthless.
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n%s\n", err ? err : "?", sql.c_str());
      sqlite3_free(err);
      std::abort();
    }
  }

  // The same invoices, customers and goods in SQLite, indexed as the tables are.
  void sqlite() {
    must(sqlite3_open((root / "bench.db").string().c_str(), &db) == SQLITE_OK, "sqlite");
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    // The look-up columns are indexed, so the joins have the same help as the generator's
    // relations.
    exec("CREATE TABLE faktury(numer TEXT, klient TEXT, towar TEXT, netto REAL, vat REAL, data TEXT, miesiac TEXT);"
         "CREATE TABLE klienci(kod TEXT, konto TEXT, nazwa TEXT); CREATE INDEX klienci_kod ON klienci(kod);"
         "CREATE TABLE towary(kod TEXT, konto TEXT); CREATE INDEX towary_kod ON towary(kod);");
    exec("BEGIN");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO klienci VALUES(?,?,?)", -1, &s, nullptr);
    for (long i = 0; i < kCustomers; ++i) {
      std::string kod = "K" + padded(i, 4), konto = "201" + padded(i, 10), nazwa = "Klient " + std::to_string(i);
      sqlite3_bind_text(s, 1, kod.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, konto.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 3, nazwa.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "INSERT INTO towary VALUES(?,?)", -1, &s, nullptr);
    for (long i = 0; i < kGoods; ++i) {
      std::string kod = "T" + padded(i, 4), konto = "700" + padded(i, 10);
      sqlite3_bind_text(s, 1, kod.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, konto.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "INSERT INTO faktury VALUES(?,?,?,?,?,?,?)", -1, &s, nullptr);
    for (long i = 0; i < kInvoices; ++i) {
      // These formulas have to stay equal to those in tables(); otherwise the two sides would work
      // on different invoices.
      std::string numer = "FV/" + std::to_string(i), klient = "K" + padded(i % kCustomers, 4),
                  towar = "T" + padded(i % kGoods, 4), data = "2026-01-" + padded(1 + i % 28, 2);
      sqlite3_bind_text(s, 1, numer.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, klient.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 3, towar.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(s, 4, netOf(i));
      sqlite3_bind_double(s, 5, vatOf(i));
      sqlite3_bind_text(s, 6, data.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 7, "2601", -1, SQLITE_TRANSIENT);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    exec("COMMIT");
    // One column list for the three stages. id is left out of the inserts, so SQLite numbers the
    // rows as they arrive, and the later stages use it as the original order.
    const char* lines =
        "(id INTEGER PRIMARY KEY, nrdow TEXT, konto TEXT, str TEXT, wartosc REAL, faktura TEXT, tresc TEXT, "
        "data_k TEXT, nr_uzytk TEXT, data_dow TEXT, dziennik TEXT, data_op TEXT, konto4 TEXT, nr_poz INTEGER, "
        "kol_poz INTEGER, rodz_poz TEXT, nazwa TEXT)";
    exec(std::string("CREATE TABLE linie") + lines + "; CREATE TABLE komp" + lines + "; CREATE TABLE numer" + lines + ";");
  }

  // The five rows as five branches over the joined tables.
  void sqlGeneration() {
    // Emptying the table first lets the step be repeated with the same result; the time for it is
    // included in the measurement.
    exec("DELETE FROM linie");
    const std::string from =
        " FROM faktury f JOIN klienci k ON k.kod = f.klient JOIN towary t ON t.kod = f.towar WHERE f.miesiac = '2601'";
    // Puts together one SELECT for a row of the algorithm. Its columns have to keep the order of
    // the INSERT's list below, because SQL matches them by position. The amount is rounded to two
    // places, as in 368.11 * 0.1 = 36.81, and the kind K marks a cost line for the renumbering.
    auto branch = [&](const char* cond, const char* side, const char* account, const char* amount, const char* settle,
                      const char* text, const char* name, const char* account4, const char* kind) {
      return std::string("SELECT f.numer, ") + account + ", '" + side + "', ROUND(" + amount + ", 2), " + settle +
             ", " + text + ", f.data, ' 0', f.data, 'DZ', f.data, " + account4 + ", f.rowid, 2, " + kind + ", " + name +
             from + " AND " + cond;
    };
    exec("INSERT INTO linie(nrdow, konto, str, wartosc, faktura, tresc, data_k, nr_uzytk, data_dow, dziennik, "
         "data_op, konto4, nr_poz, kol_poz, rodz_poz, nazwa) " +
         branch("f.netto > 0", "W", "k.konto", "f.netto + f.vat", "f.numer", "'Sprzedaz ' || f.numer", "k.nazwa",
                "''", "''") +
         " UNION ALL " +
         branch("f.netto > 0", "M", "t.konto", "f.netto", "''", "'Sprzedaz ' || f.numer", "''", "''", "''") +
         " UNION ALL " +
         branch("f.vat <> 0", "M", "'2220000000000'", "f.vat", "''", "'VAT ' || f.numer", "''", "''", "''") +
         " UNION ALL " +
         branch("f.vat <> 0", "W", "'5010000000000'", "f.vat * 0.1", "''", "'Koszt ' || f.numer", "''",
                "'4010000000000'", "'K'") +
         " UNION ALL " +
         branch("f.vat <> 0", "M", "'1000000000000'", "f.vat * 0.1", "''", "'Koszt ' || f.numer", "''", "''", "''"));
  }
  // Reads linie, so sqlGeneration has to run before it. The five lines of an invoice have five
  // different accounts and amounts above zero, so with this data no lines merge and none is
  // dropped: 500,000 go in and 500,000 come out. Ordering by the smallest id keeps the lines in
  // the order of their first appearance.
  void sqlCompensation() {
    exec("DELETE FROM komp");
    exec("INSERT INTO komp(nrdow, faktura, konto, str, tresc, konto4, wartosc, data_k, nr_uzytk, data_dow, dziennik, "
         "data_op, nr_poz, kol_poz, rodz_poz, nazwa) SELECT nrdow, faktura, konto, str, tresc, konto4, SUM(wartosc), "
         "data_k, nr_uzytk, data_dow, dziennik, data_op, nr_poz, kol_poz, rodz_poz, nazwa FROM linie "
         "GROUP BY nrdow, faktura, konto, str, tresc, konto4 HAVING SUM(wartosc) <> 0 ORDER BY MIN(id)");
  }
  // Reads komp and numbers the lines from 1 within a document. The cost line is the fourth, so it
  // yields three rows with position 4: itself as 1, a W line on its konto4 as 2, and an M line on
  // the fixed account as 3. An invoice therefore ends with seven rows, 700,000 in all.
  void sqlRenumbering() {
    exec("DELETE FROM numer");
    exec("INSERT INTO numer(nrdow, nr_poz, kol_poz, str, konto, wartosc, faktura, tresc, data_k, nr_uzytk, data_dow, "
         "dziennik, data_op, konto4, rodz_poz, nazwa) "
         "WITH n AS (SELECT *, ROW_NUMBER() OVER (PARTITION BY nrdow ORDER BY id) AS poz FROM komp) "
         "SELECT nrdow, poz, 1, str, konto, wartosc, faktura, tresc, data_k, nr_uzytk, data_dow, dziennik, data_op, "
         "konto4, rodz_poz, nazwa FROM n "
         "UNION ALL SELECT nrdow, poz, 2, 'W', konto4, wartosc, faktura, tresc, data_k, nr_uzytk, data_dow, dziennik, "
         "data_op, '', 'K', nazwa FROM n WHERE rodz_poz = 'K' "
         "UNION ALL SELECT nrdow, poz, 3, 'M', '4900000000000', wartosc, faktura, tresc, data_k, nr_uzytk, data_dow, "
         "dziennik, data_op, '', 'K', nazwa FROM n WHERE rodz_poz = 'K'");
  }
};

// Built when the first benchmark asks for it, before that benchmark's timed loop, and destroyed
// when the program exits.
Setting& setting() {
  static Setting s;
  return s;
}

// Opens the file shared and read-only in a workspace of its own, so counting leaves the global
// workspace as it was. The name is looked up without regard to case.
long countLines(const std::string& file) {
  xbase::Workspace ws;
  xbase::Area& a = ws.use(os::findNoCase(file), {.share = xbase::Share::Shared, .readOnly = true});
  long n = long(a.recCount());
  ws.closeAll();
  return n;
}

void BM_WholeRun(benchmark::State& state) {
  Setting& s = setting();
  long lines = 0;
  for (auto _ : state) {
    std::string error;
    if (!generator::PKTWORZ("BENCH", true, error, Setting::input())) state.SkipWithError(text::toUtf8(error).c_str());
    // Counting the lines is kept out of the measured time.
    state.PauseTiming();
    lines = countLines((s.gen / "PACZKA.DBF").string());
    state.ResumeTiming();
  }
  state.counters["lines"] = double(lines);
  // 100,000 invoices times 65 evaluations make 6,500,000 per iteration; the flag multiplies this
  // by the iterations and divides by the time.
  state.counters["evaluations_per_s"] =
      benchmark::Counter(double(kInvoices * kEvaluationsPerRecord), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Compensation(benchmark::State& state) {
  setting();
  for (auto _ : state) {
    std::string error;
    // Writes to KOMP2 and not to KOMP, so that the input of BM_Renumbering stays as the
    // preparation left it.
    if (!generator::PKKOMP("\\PACZKI\\GEN\\LINIE.DBF", "\\PACZKI\\GEN\\KOMP2.DBF", error, false, true))
      state.SkipWithError(text::toUtf8(error).c_str());
  }
  // This counts the lines read; BM_Renumbering counts the lines written.
  state.counters["lines"] = double(countLines((setting().gen / "LINIE.DBF").string()));
}
BENCHMARK(BM_Compensation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Renumbering(benchmark::State& state) {
  setting();
  for (auto _ : state) {
    std::string error;
    // Takes the file compensated during the preparation, so the time holds the renumbering alone.
    if (!generator::PK_PRZENUM("\\PACZKI\\GEN\\KOMP.DBF", "\\PACZKI\\GEN\\NUMER.DBF", error, true))
      state.SkipWithError(text::toUtf8(error).c_str());
  }
  state.counters["lines"] = double(countLines((setting().gen / "NUMER.DBF").string()));
}
BENCHMARK(BM_Renumbering)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteGeneration(benchmark::State& state) {
  Setting& s = setting();
  for (auto _ : state) s.sqlGeneration();
}
BENCHMARK(BM_SqliteGeneration)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteCompensation(benchmark::State& state) {
  Setting& s = setting();
  // Groups the lines that the last sqlGeneration left. Run alone through a filter it would find an
  // empty table.
  for (auto _ : state) s.sqlCompensation();
}
BENCHMARK(BM_SqliteCompensation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteRenumbering(benchmark::State& state) {
  Setting& s = setting();
  // Depends in the same way on the rows that sqlCompensation left in komp.
  for (auto _ : state) s.sqlRenumbering();
}
BENCHMARK(BM_SqliteRenumbering)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
