// The suite catalogue on large tables: KLIENCI.DBF of 200,000 customers from an
// older installation (five columns missing) upgraded by the open service with
// its eleven indexes, beside SQLite adding the same five columns, setting them
// and building the same eleven indexes over the same rows; every number of the
// suite's providers looked up 1,000 times; the item-name entry, whose item code
// is as wide as in KC.DBF of 100,000 items; and the revenue book's year of
// 500,000 postings opened with its seven indexes missing, beside SQLite
// building the same seven indexes over the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "catalogue/providers.hpp"
#include "data_frontend.hpp"
#include "work_dir.hpp"
#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"

namespace fs = std::filesystem;
using namespace zux;
using namespace zux::literals;
using eval::Value;

namespace {

// Both sides of the customer comparison take their row count from here, so the table upgraded and
// the SQLite table are equally long.
constexpr int kCustomers = 200000;
// The columns olderStructure leaves out. The SQLite side names the same five in its ALTER TABLE
// and UPDATE statements, so a change here has to be made there too.
const std::set<std::string> kAdded = {"DOROZRACH", "KRAJ", "WALUTA", "CENAPOD", "EXPORT"};

// The folder is made on the first call and the same path is returned afterwards. The master copies
// of the tables lie directly in it, outside DANE/KL, which the upgrade benchmark empties.
fs::path root() {
  static fs::path p = [] {
    fs::path d = bench::workDir("catalogue");
    fs::create_directories(d / "DANE/KL");
    return d;
  }();
  return p;
}
fs::path customersFolder() { return root() / "DANE/KL"; }

// Every benchmark calls this first, and the static makes the start-up run once per process however
// often the library enters a benchmark function.
void setUp() {
  static bool done = [] {
    bench::startDataLayer(root(), root(), "\\DANE\\KL\\");
    catalogue::setupCatalogue();
    return true;
  }();
  (void)done;
}

// The columns of the older table: base columns, then the template without the
// five columns added since.
xbase::Structure olderStructure() {
  xbase::Structure s = {{"KLIENT", 'C', 15, 0}, {"NAZWA", 'C', 40, 0}, {"KOD_POCZ", 'C', 10, 0}, {"ULICA", 'C', 50, 0}};
  // The provider is asked directly, not through the data layer, for number 33, the same number the
  // upgrade benchmark opens. Its template therefore decides what the older table lacks.
  const auto entry = catalogue::TA_KLIENCI(33, {});
  for (const auto& f : entry->fields)
    if (!kAdded.count(f.name)) s.push_back({f.name, f.type, f.width.value, f.decimals.value});
  return s;
}

// One generated row, kept free of either engine's types so that the table and the SQLite insert
// are filled from the same values.
struct Customer {
  std::string klient, nazwa, miasto, nip, numer, konto, centrala, team, rodzaj;
  bool dostawca, odbiorca;
};

// Rows depend only on i and the state of the generator, so two runs with the same seed that call
// this for 0, 1, 2 and so on get identical customers. An added or removed draw shifts all later
// values, on both sides alike.
Customer customer(int i, std::mt19937& rng) {
  static const std::string cities[] = {"Warszawa",    "Kraków"_cp, "Łódź"_cp, "Wrocław"_cp, "Poznań"_cp, "Gdańsk"_cp,
                                       "Szczecin",    "Lublin",    "Opole",   "Rzeszów"_cp, "Kielce",    "Toruń"_cp};
  char b[64];
  Customer c;
  std::snprintf(b, sizeof b, "K%06d", i);
  c.klient = b;
  c.nazwa = "Kontrahent " + std::to_string(i);
  c.miasto = cities[rng() % 12];
  std::snprintf(b, sizeof b, "%03u-%03u-%02u-%02u", unsigned(rng() % 1000), unsigned(rng() % 1000),
                unsigned(rng() % 100), unsigned(rng() % 100));
  c.nip = b;
  std::snprintf(b, sizeof b, "%05d", i);
  c.numer = b;
  std::snprintf(b, sizeof b, "PL%02u 1020 %04u %04u %04u %04u %04u", unsigned(rng() % 100), unsigned(rng() % 10000),
                unsigned(rng() % 10000), unsigned(rng() % 10000), unsigned(rng() % 10000), unsigned(rng() % 10000));
  c.konto = b;
  // Nine customers in ten have no CENTRALA, which keeps them out of the partial index KLFILIE on
  // the SQLite side.
  c.centrala = i % 10 == 0 ? "K" + std::to_string(i / 100) : "";
  c.team = "T" + std::to_string(rng() % 20);
  // Rows with i divisible by 3 stay blank and make no draw; the others get a letter from A to E.
  // The number of draws per row thus varies, but in the same way in each run.
  c.rodzaj = i % 3 ? std::string(1, char('A' + rng() % 5)) : "";
  c.dostawca = rng() % 2;
  c.odbiorca = rng() % 2;
  return c;
}

// A table of `rows` records, each set by `put` (its number from 0 and a
// generator seeded alike at each call).
template <class Put>
void writeTable(const fs::path& p, const xbase::Structure& s, int rows, unsigned seed, Put put) {
  xbase::Workspace::create(p.string(), s);
  // A workspace of this call's own, so the tables open elsewhere are not touched by the closeAll
  // below.
  xbase::Workspace ws;
  xbase::UseOptions u;
  u.share = xbase::Share::Exclusive;
  xbase::Area& a = ws.use(p.string(), u);
  std::mt19937 rng(seed);
  for (int i = 0; i < rows; ++i) {
    // The record has to be appended before put runs, since put fills the area's current record.
    a.append(false);
    put(a, i, rng);
  }
  // Committed and closed before the caller gets the path back, because the benchmarks then copy
  // the table as an ordinary file.
  a.commit();
  ws.closeAll();
}

// The older table, written once; each run upgrades a fresh copy of it.
fs::path olderCustomers() {
  static fs::path master = [] {
    fs::path p = root() / "KLIENCI.OLD";
    // The row count and the seed 11 must equal those given to sqliteTable in the SQLite benchmark,
    // or the two sides would hold different customers.
    writeTable(p, olderStructure(), kCustomers, 11, [](xbase::Area& a, int i, std::mt19937& rng) {
      Customer c = customer(i, rng);
      a.put("KLIENT", Value(c.klient));
      a.put("NAZWA1", Value(c.nazwa));
      a.put("MIASTO", Value(c.miasto));
      a.put("NIP", Value(c.nip));
      a.put("NUMER_K", Value(c.numer));
      a.put("NRRACHBANK", Value(c.konto));
      a.put("KONTO", Value(c.konto));
      a.put("CENTRALA", Value(c.centrala));
      a.put("TEAM", Value(c.team));
      a.put("KLRODZAJ", Value(c.rodzaj));
      a.put("DOSTAWCA", Value(c.dostawca));
      a.put("ODBIORCA", Value(c.odbiorca));
      // A constant for each row; the SQLite insert has the same 14 written into its VALUES list.
      a.put("DNDLUG", Value(14));
    });
    return p;
  }();
  return master;
}

void BM_CustomersUpgradeWithElevenIndexes(benchmark::State& st) {
  setUp();
  // Fetched ahead of the loop, so that writing the 200,000 rows on the first call is not timed.
  const fs::path old = olderCustomers();
  for (auto _ : st) {
    st.PauseTiming();
    // This empties the whole folder, KC.DBF included, and itemCards writes that file only once per
    // process. The benchmark must therefore run before the item-name one, as the order of
    // registration has it.
    for (const auto& e : fs::directory_iterator(customersFolder())) fs::remove(e.path());
    fs::copy_file(old, customersFolder() / "KLIENCI.DBF");
    data::ERASECHECKED();
    st.ResumeTiming();
    if (!data::TAVOOPEN(33, "", "P")) st.SkipWithError("the upgrade failed");
    // The close is inside the timed part, so work left until then counts towards the upgrade.
    data::TAVOCLOSE(33);
  }
  st.counters["customers"] = kCustomers;
}
// With a fixed count the library does not repeat the function to find a suitable number of
// iterations, which would mean more copies and upgrades of the large table.
BENCHMARK(BM_CustomersUpgradeWithElevenIndexes)->Unit(benchmark::kMillisecond)->Iterations(2);

// Runs one or more statements separated by semicolons. SQLite stops at the first that fails; the
// message goes to stderr, is released with SQLite's own free, and the caller is not told.
void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
    sqlite3_free(err);
  }
}

// A fresh SQLite file holding the table of these columns with `rows` rows,
// each bound by `bind` (its number from 0 and a generator seeded alike at each
// call) to the insert statement; written with no journal, then left as a file
// of the usual settings.
template <class Bind>
sqlite3* sqliteTable(const std::string& path, const std::string& table, const xbase::Structure& s,
                     const std::string& insert, int rows, unsigned seed, Bind bind) {
  fs::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  std::string create = "CREATE TABLE " + table + "(";
  // Only type N becomes REAL. Dates and logicals become TEXT like the character columns, so the
  // bind functions pass dates as yyyymmdd, which sorts in date order, and logicals as T or F.
  // Widths are dropped.
  for (std::size_t i = 0; i < s.size(); ++i) create += (i ? ", " : "") + s[i].name + (s[i].type == 'N' ? " REAL" : " TEXT");
  exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; BEGIN");
  exec(db, create + ")");
  sqlite3_stmt* ins = nullptr;
  // Prepared only after CREATE TABLE has run, since SQLite resolves the table and column names at
  // this point.
  sqlite3_prepare_v2(db, insert.c_str(), -1, &ins, nullptr);
  std::mt19937 rng(seed);
  for (int i = 0; i < rows; ++i) {
    bind(ins, i, rng);
    sqlite3_step(ins);
    // A statement that has been stepped must be reset before new values can be bound. Reset keeps
    // the old bindings, so bind has to set each parameter for each row.
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  // Set back after COMMIT, again outside a transaction, so that the index building timed by the
  // callers pays for a rollback journal and full syncing. The open connection returned is the
  // caller's to close.
  exec(db, "COMMIT; PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE");
  return db;
}

// The digits of a text, as the customers' key function gives them.
void cyfry(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const unsigned char* t = sqlite3_value_text(argv[0]);
  std::string s = t ? reinterpret_cast<const char*>(t) : "", out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  // Padded with blanks to the length of the input: "123-456-78-90" has 13 characters and gives
  // "1234567890" followed by three blanks. A NULL gives an empty text.
  out.resize(s.size(), ' ');
  // SQLITE_TRANSIENT makes SQLite take its own copy, as out is gone once the function returns.
  sqlite3_result_text(ctx, out.c_str(), int(out.size()), SQLITE_TRANSIENT);
}

void BM_SqliteSameColumnsAndIndexes(benchmark::State& st) {
  setUp();
  for (auto _ : st) {
    st.PauseTiming();
    const std::string path = (root() / "customers.sqlite").string();
    // The file is filled anew for each iteration while the clock is stopped, because the timed
    // part alters the table.
    sqlite3* db = sqliteTable(
        path, "KLIENCI", olderStructure(),
        "INSERT INTO KLIENCI(KLIENT, NAZWA1, MIASTO, NIP, NUMER_K, NRRACHBANK, KONTO, CENTRALA, TEAM, KLRODZAJ,"
        " DOSTAWCA, ODBIORCA, DNDLUG) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,14)",
        kCustomers, 11, [](sqlite3_stmt* ins, int i, std::mt19937& rng) {
          Customer c = customer(i, rng);
          // In the order of the insert's column list. The account number stands twice, for
          // NRRACHBANK and for KONTO, as in the older table.
          const std::string* texts[] = {&c.klient, &c.nazwa, &c.miasto, &c.nip, &c.numer,
                                        &c.konto,  &c.konto, &c.centrala, &c.team, &c.rodzaj};
          // SQLite numbers parameters from 1, hence k + 1. The texts are copied because c is
          // destroyed when the lambda returns, before the statement is stepped.
          for (int k = 0; k < 10; ++k) sqlite3_bind_text(ins, k + 1, texts[k]->c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_text(ins, 11, c.dostawca ? "T" : "F", -1, SQLITE_STATIC);
          sqlite3_bind_text(ins, 12, c.odbiorca ? "T" : "F", -1, SQLITE_STATIC);
        });
    // Needed before the indexes on cyfry(NIP) and cyfry(NRRACHBANK) are created, and for each new
    // connection. SQLite accepts a function in an index only when it is declared deterministic.
    sqlite3_create_function(db, "cyfry", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, cyfry, nullptr, nullptr);
    st.ResumeTiming();
    exec(db, "BEGIN");
    exec(db, "ALTER TABLE KLIENCI ADD COLUMN DOROZRACH TEXT; ALTER TABLE KLIENCI ADD COLUMN KRAJ TEXT;"
             "ALTER TABLE KLIENCI ADD COLUMN WALUTA TEXT; ALTER TABLE KLIENCI ADD COLUMN CENAPOD TEXT;"
             "ALTER TABLE KLIENCI ADD COLUMN EXPORT TEXT");
    // The columns are set before any index exists, so no index has to be maintained during the
    // update, and KLIROZR, limited to DOROZRACH='T', takes in all the rows.
    exec(db, "UPDATE KLIENCI SET DOROZRACH='T', KRAJ='POLSKA', WALUTA='', CENAPOD='T', EXPORT='N'");
    exec(db,
         "CREATE INDEX KLIENCIK ON KLIENCI(KLIENT); CREATE INDEX KLIENCIM ON KLIENCI(MIASTO, KLIENT);"
         "CREATE INDEX KLDOSTAW ON KLIENCI(KLIENT) WHERE DOSTAWCA='T';"
         "CREATE INDEX KLODBIOR ON KLIENCI(KLIENT) WHERE ODBIORCA='T';"
         "CREATE INDEX KLRODZAJ ON KLIENCI(KLRODZAJ, KLIENT) WHERE KLRODZAJ<>'';"
         "CREATE INDEX KLNIP ON KLIENCI(cyfry(NIP)); CREATE INDEX KLNRKONT ON KLIENCI(NUMER_K);"
         "CREATE INDEX KLIROZR ON KLIENCI(KLIENT) WHERE DOROZRACH='T';"
         "CREATE INDEX KLFILIE ON KLIENCI(CENTRALA, TEAM, KLIENT) WHERE CENTRALA<>'';"
         "CREATE INDEX KLOPIEKUN ON KLIENCI(TEAM, KLIENT); CREATE INDEX KLNRRB1 ON KLIENCI(cyfry(NRRACHBANK))");
    // The commit is timed, so writing the pages out to the file counts; closing and deleting the
    // file do not.
    exec(db, "COMMIT");
    st.PauseTiming();
    sqlite3_close(db);
    fs::remove(path);
    st.ResumeTiming();
  }
  st.counters["customers"] = kCustomers;
}
BENCHMARK(BM_SqliteSameColumnsAndIndexes)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---------------------------------------------------------------------------
void BM_EverySuiteNumberLookedUp1000Times(benchmark::State& st) {
  setUp();
  // Stays on while the numbers are gathered and looked up, and is switched off at the end so that
  // the benchmarks that follow run without it.
  data::OPUM(true);
  std::vector<int> numbers;
  using P = std::optional<data::CatalogueEntry> (*)(int, const data::LookupNames&);
  // Each provider is asked for the numbers 1 to 501, and those it answers with an entry are kept.
  // A number answered by two providers would be kept twice.
  for (P p : {catalogue::TA_CENNIK, catalogue::TA_FAKTURY, catalogue::TA_KLIENCI, catalogue::TA_KOREKTY,
              catalogue::TA_UMOWY, catalogue::TA_ZAPLATY, catalogue::TA_MAGAZYN, catalogue::TA_OBROTY,
              catalogue::TA_PRODUKCJA, catalogue::TA_KADPLA, catalogue::TA_ST, catalogue::TA_KPR, catalogue::TA_KSI,
              catalogue::TA_EPP})
    for (int n = 1; n < 502; ++n)
      if (p(n, {})) numbers.push_back(n);
  // Adding up the field counts and passing the sum to DoNotOptimize keeps the compiler from
  // dropping the lookups.
  std::size_t fields = 0;
  for (auto _ : st)
    for (int n : numbers)
      for (int i = 0; i < 1000; ++i) fields += data::TAVOFILE(n)->fields.size();
  data::OPUM(false);
  // One iteration makes 1,000 lookups per number, so the time of a single lookup is the reported
  // time divided by 1,000 times this counter.
  st.counters["numbers"] = double(numbers.size());
  benchmark::DoNotOptimize(fields);
}
BENCHMARK(BM_EverySuiteNumberLookedUp1000Times)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
constexpr int kItems = 100000;

// KC.DBF of 100,000 items in the item cards' folder (every class's folder here),
// written once.
void itemCards() {
  // The guard matters here, as the benchmark using this table has no fixed iteration count and the
  // library may enter it several times.
  static bool done = [] {
    const fs::path p = customersFolder() / "KC.DBF";
    xbase::Structure s = {{"SWW", 'C', 20, 0}, {"STANAKT", 'N', 15, 3}};
    const auto cards = catalogue::TA_MAGAZYN(71, {});
    // With no lookup names passed in, a width given by name has no number to use, so 20 is put in
    // its place, the same width as SWW above.
    for (const auto& f : cards->fields)
      s.push_back({f.name, f.type, f.width.named() ? 20 : f.width.value, f.decimals.value});
    // The generator is left unused: the values follow from i alone. Item 123 has the code T0000123
    // and a STANAKT of 23.
    writeTable(p, s, kItems, 1, [](xbase::Area& a, int i, std::mt19937&) {
      char b[32];
      std::snprintf(b, sizeof b, "T%07d", i);
      a.put("SWW", Value(std::string(b)));
      a.put("NAZWA", Value("Towar " + std::to_string(i)));
      a.put("STANAKT", Value(double(i % 50)));
    });
    return true;
  }();
  (void)done;
}

// The entry of the names in other languages, built as the catalogue builds it
// for an open: the item code's width read from the item cards.
void BM_ItemNamesEntryBesideItemCardsOf100000(benchmark::State& st) {
  setUp();
  itemCards();
  int width = 0;
  for (auto _ : st) {
    const auto names = data::TAVOFILE(18);
    for (const auto& f : names->fields)
      if (f.name == "SWW") width = f.width.value;
  }
  // The 20 is the width itemCards gives to SWW, so the two have to be changed together.
  if (width != 20) st.SkipWithError("the item code's width not read");
  st.counters["items"] = kItems;
}
BENCHMARK(BM_ItemNamesEntryBesideItemCardsOf100000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
constexpr int kPostings = 500000;

struct Posting {
  std::string konto, mm, dataK, dziennik, lp, nrdow, dataOp, nazwa;
  int nrPoz, kolPoz;
};

// The book's columns 07 to 16 and a few outside the book, twelve months of
// documents of up to four lines.
Posting posting(int i, std::mt19937& rng) {
  static const char* const columns[] = {"07", "08", "10", "11", "12", "13", "14", "15", "16", "00", "20", "30"};
  char b[32];
  Posting p;
  // Integer division spreads the rows evenly over the year: i from 0 to 41,666 gives month 1,
  // 41,667 gives month 2 and 499,999 gives month 12. Days stop at 28, so each date exists in each
  // month.
  const int month = 1 + i * 12 / kPostings, day = 1 + int(rng() % 28);
  // Two characters of column and three digits fill the five of KONTO exactly, for instance 07042.
  std::snprintf(b, sizeof b, "%s%03u", columns[rng() % 12], unsigned(rng() % 1000));
  p.konto = b;
  std::snprintf(b, sizeof b, "%02d", month);
  p.mm = b;
  std::snprintf(b, sizeof b, "2024%02d%02d", month, day);
  p.dataOp = b;
  // Up to two days after DATA_OP but held at 28, so both dates fall in the same month: day 27 with
  // a draw of 2 gives 28.
  std::snprintf(b, sizeof b, "2024%02d%02d", month, std::min(28, day + int(rng() % 3)));
  p.dataK = b;
  p.dziennik = "DZ ";
  // Padded on the left with blanks, so that comparing LP as text gives the numeric order. The
  // highest value, 500000, just fills the six characters.
  std::snprintf(b, sizeof b, "%6d", i + 1);
  p.lp = b;
  // Four rows in a row share a number: i from 0 to 3 gives 000001 with NR_POZ 1 to 4, and i of 4
  // starts 000002.
  std::snprintf(b, sizeof b, "%06d", i / 4 + 1);
  p.nrdow = b;
  p.nrPoz = i % 4 + 1;
  p.kolPoz = 1;
  p.nazwa = "Kontrahent " + std::to_string(rng() % 5000);
  return p;
}

// Used for both the table and the SQLite peer. TRESC is filled on neither side.
xbase::Structure postingsStructure() {
  return {{"KONTO", 'C', 5, 0},  {"MM", 'C', 2, 0},       {"DATA_K", 'D', 8, 0},   {"DZIENNIK", 'C', 3, 0},
          {"LP", 'C', 6, 0},     {"NRDOW", 'C', 6, 0},    {"NR_POZ", 'N', 6, 0},   {"KOL_POZ", 'N', 4, 0},
          {"DATA_OP", 'D', 8, 0}, {"NAZWA", 'C', 40, 0},  {"TRESC", 'C', 40, 0},   {"KWOTA", 'N', 17, 2}};
}

// Expects eight digits: 20240315 gives year 2024, month 3, day 15.
eval::Date dateOf(const std::string& ymd) {
  return eval::makeDate(std::stoi(ymd.substr(0, 4)), std::stoi(ymd.substr(4, 2)), std::stoi(ymd.substr(6, 2)));
}

// The year's postings without their indexes, written once; each run opens a
// fresh copy.
fs::path yearOfPostings() {
  static fs::path master = [] {
    fs::path p = root() / "KPRROCZ.OLD";
    writeTable(p, postingsStructure(), kPostings, 7, [](xbase::Area& a, int i, std::mt19937& rng) {
      Posting x = posting(i, rng);
      a.put("KONTO", Value(x.konto));
      a.put("MM", Value(x.mm));
      a.put("DATA_K", Value(dateOf(x.dataK)));
      a.put("DZIENNIK", Value(x.dziennik));
      a.put("LP", Value(x.lp));
      a.put("NRDOW", Value(x.nrdow));
      a.put("NR_POZ", Value(x.nrPoz));
      a.put("KOL_POZ", Value(x.kolPoz));
      a.put("DATA_OP", Value(dateOf(x.dataOp)));
      a.put("NAZWA", Value(x.nazwa));
      // Drawn after posting() has made its own draws. The SQLite bind keeps the same order, which
      // keeps the generators in step; the amounts run from 0.00 to 999.99.
      a.put("KWOTA", Value(double(rng() % 100000) / 100));
    });
    return p;
  }();
  return master;
}

// Removes the table and its seven index files by name, leaving KC.DBF in the shared folder alone.
// A file that is not there is no error, so it can be called before the first run.
void removePostings() {
  for (const char* f : {"KPRROCZ.DBF", "KPRROCZ.NTX", "KPRROCZ1.NTX", "KPRROCZ2.NTX", "KPRROCZ3.NTX", "KPRDATA.NTX",
                        "KPRDAOP.NTX", "KPRORKL.NTX"})
    fs::remove(customersFolder() / f);
}

void BM_RevenueBookYearOpenedWithSevenIndexes(benchmark::State& st) {
  setUp();
  const fs::path old = yearOfPostings();
  for (auto _ : st) {
    st.PauseTiming();
    // Indexes left from the previous iteration have to go, or the open would not find all seven
    // missing.
    removePostings();
    fs::copy_file(old, customersFolder() / "KPRROCZ.DBF");
    data::ERASECHECKED();
    st.ResumeTiming();
    if (!data::TAVOOPEN(115, "", "P")) st.SkipWithError("the open failed");
    data::TAVOCLOSE(115);
    // A successful open alone does not show that the indexes were made, so one of the seven files
    // is looked for on disk.
    if (!fs::exists(customersFolder() / "KPRROCZ3.NTX")) st.SkipWithError("the book columns' order not built");
  }
  removePostings();
  st.counters["postings"] = kPostings;
}
BENCHMARK(BM_RevenueBookYearOpenedWithSevenIndexes)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SqliteSamePostingsSevenIndexes(benchmark::State& st) {
  setUp();
  for (auto _ : st) {
    st.PauseTiming();
    const std::string path = (root() / "postings.sqlite").string();
    sqlite3* db = sqliteTable(
        path, "KPRROCZ", postingsStructure(),
        "INSERT INTO KPRROCZ(KONTO, MM, DATA_K, DZIENNIK, LP, NRDOW, DATA_OP, NAZWA, NR_POZ, KOL_POZ, KWOTA)"
        " VALUES(?,?,?,?,?,?,?,?,?,?,?)",
        kPostings, 7, [](sqlite3_stmt* ins, int i, std::mt19937& rng) {
          Posting x = posting(i, rng);
          // The insert lists the eight texts first and the three numbers last, unlike the table's
          // own column order, so that one loop can bind parameters 1 to 8. Dates go in as yyyymmdd
          // text.
          const std::string* texts[] = {&x.konto, &x.mm, &x.dataK, &x.dziennik, &x.lp, &x.nrdow, &x.dataOp, &x.nazwa};
          for (int k = 0; k < 8; ++k) sqlite3_bind_text(ins, k + 1, texts[k]->c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int(ins, 9, x.nrPoz);
          sqlite3_bind_int(ins, 10, x.kolPoz);
          sqlite3_bind_double(ins, 11, double(rng() % 100000) / 100);
        });
    st.ResumeTiming();
    exec(db, "BEGIN");
    // The rows are already in place, so only index building and its commit are timed. The first
    // index is called KPRROCZ0 because SQLite does not let an index carry the name of a table.
    exec(db,
         "CREATE INDEX KPRROCZ0 ON KPRROCZ(KONTO, MM, DATA_K, DZIENNIK, LP);"
         "CREATE INDEX KPRROCZ1 ON KPRROCZ(MM, NRDOW, NR_POZ, KOL_POZ);"
         "CREATE INDEX KPRROCZ2 ON KPRROCZ(MM, DATA_OP, LP);"
         "CREATE INDEX KPRROCZ3 ON KPRROCZ(MM, DATA_OP, LP) WHERE substr(KONTO,1,2) IN "
         "('00','07','08','10','11','12','13','15');"
         "CREATE INDEX KPRDATA ON KPRROCZ(DATA_OP);"
         "CREATE INDEX KPRDAOP ON KPRROCZ(KONTO, MM, DATA_OP, DZIENNIK, LP);"
         "CREATE INDEX KPRORKL ON KPRROCZ(NAZWA, MM, DATA_OP)");
    exec(db, "COMMIT");
    st.PauseTiming();
    sqlite3_close(db);
    fs::remove(path);
    st.ResumeTiming();
  }
  st.counters["postings"] = kPostings;
}
BENCHMARK(BM_SqliteSamePostingsSevenIndexes)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of argc and argv before the benchmarks are chosen and run.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The closing steps come after all the benchmarks, which share one data layer, and tables still
  // open are closed before the console is.
  xbase::workspace().closeAll();
  console::closeConsole();
  fs::current_path(fs::temp_directory_path());
  return 0;
}
