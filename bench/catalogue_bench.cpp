// The suite catalogue on large tables: KLIENCI.DBF of 200,000 customers from an
// older installation (five columns missing) upgraded by the open service with
// its eleven indexes, beside SQLite adding the same five columns, setting them
// and building the same eleven indexes over the same rows; and every number of
// the suite's providers looked up 1,000 times.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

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

constexpr int kCustomers = 200000;
const std::set<std::string> kAdded = {"DOROZRACH", "KRAJ", "WALUTA", "CENAPOD", "EXPORT"};

fs::path root() {
  static fs::path p = [] {
    fs::path d = bench::workDir("catalogue");
    fs::create_directories(d / "DANE/KL");
    return d;
  }();
  return p;
}
fs::path customersFolder() { return root() / "DANE/KL"; }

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
  const auto entry = catalogue::TA_KLIENCI(33, {});
  for (const auto& f : entry->fields)
    if (!kAdded.count(f.name)) s.push_back({f.name, f.type, f.width.value, f.decimals.value});
  return s;
}

struct Customer {
  std::string klient, nazwa, miasto, nip, numer, konto, centrala, team, rodzaj;
  bool dostawca, odbiorca;
};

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
  c.centrala = i % 10 == 0 ? "K" + std::to_string(i / 100) : "";
  c.team = "T" + std::to_string(rng() % 20);
  c.rodzaj = i % 3 ? std::string(1, char('A' + rng() % 5)) : "";
  c.dostawca = rng() % 2;
  c.odbiorca = rng() % 2;
  return c;
}

// The older table, written once; each run upgrades a fresh copy of it.
fs::path olderCustomers() {
  static fs::path master = [] {
    fs::path p = root() / "KLIENCI.OLD";
    xbase::Workspace::create(p.string(), olderStructure());
    xbase::Workspace ws;
    xbase::UseOptions u;
    u.share = xbase::Share::Exclusive;
    xbase::Area& a = ws.use(p.string(), u);
    std::mt19937 rng(11);
    for (int i = 0; i < kCustomers; ++i) {
      Customer c = customer(i, rng);
      a.append(false);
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
      a.put("DNDLUG", Value(14));
    }
    a.commit();
    ws.closeAll();
    return p;
  }();
  return master;
}

void BM_CustomersUpgradeWithElevenIndexes(benchmark::State& st) {
  setUp();
  const fs::path old = olderCustomers();
  for (auto _ : st) {
    st.PauseTiming();
    for (const auto& e : fs::directory_iterator(customersFolder())) fs::remove(e.path());
    fs::copy_file(old, customersFolder() / "KLIENCI.DBF");
    data::ERASECHECKED();
    st.ResumeTiming();
    if (!data::TAVOOPEN(33, "", "P")) st.SkipWithError("the upgrade failed");
    data::TAVOCLOSE(33);
  }
  st.counters["customers"] = kCustomers;
}
BENCHMARK(BM_CustomersUpgradeWithElevenIndexes)->Unit(benchmark::kMillisecond)->Iterations(2);

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
    sqlite3_free(err);
  }
}

// The digits of a text, as the customers' key function gives them.
void cyfry(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const unsigned char* t = sqlite3_value_text(argv[0]);
  std::string s = t ? reinterpret_cast<const char*>(t) : "", out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  out.resize(s.size(), ' ');
  sqlite3_result_text(ctx, out.c_str(), int(out.size()), SQLITE_TRANSIENT);
}

void BM_SqliteSameColumnsAndIndexes(benchmark::State& st) {
  setUp();
  for (auto _ : st) {
    st.PauseTiming();
    const std::string path = (root() / "customers.sqlite").string();
    fs::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_create_function(db, "cyfry", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, cyfry, nullptr, nullptr);
    std::string create = "CREATE TABLE KLIENCI(";
    const xbase::Structure s = olderStructure();
    for (std::size_t i = 0; i < s.size(); ++i)
      create += (i ? ", " : "") + s[i].name + (s[i].type == 'N' ? " REAL" : " TEXT");
    exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; BEGIN");
    exec(db, create + ")");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO KLIENCI(KLIENT, NAZWA1, MIASTO, NIP, NUMER_K, NRRACHBANK, KONTO, CENTRALA, TEAM,"
                       " KLRODZAJ, DOSTAWCA, ODBIORCA, DNDLUG) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,14)",
                       -1, &ins, nullptr);
    std::mt19937 rng(11);
    for (int i = 0; i < kCustomers; ++i) {
      Customer c = customer(i, rng);
      const std::string* texts[] = {&c.klient, &c.nazwa, &c.miasto, &c.nip, &c.numer,
                                    &c.konto,  &c.konto, &c.centrala, &c.team, &c.rodzaj};
      for (int k = 0; k < 10; ++k) sqlite3_bind_text(ins, k + 1, texts[k]->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 11, c.dostawca ? "T" : "F", -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 12, c.odbiorca ? "T" : "F", -1, SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    exec(db, "COMMIT; PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE");
    st.ResumeTiming();
    exec(db, "BEGIN");
    exec(db, "ALTER TABLE KLIENCI ADD COLUMN DOROZRACH TEXT; ALTER TABLE KLIENCI ADD COLUMN KRAJ TEXT;"
             "ALTER TABLE KLIENCI ADD COLUMN WALUTA TEXT; ALTER TABLE KLIENCI ADD COLUMN CENAPOD TEXT;"
             "ALTER TABLE KLIENCI ADD COLUMN EXPORT TEXT");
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
  data::OPUM(true);
  std::vector<int> numbers;
  using P = std::optional<data::CatalogueEntry> (*)(int, const data::LookupNames&);
  for (P p : {catalogue::TA_CENNIK, catalogue::TA_FAKTURY, catalogue::TA_KLIENCI, catalogue::TA_KOREKTY,
              catalogue::TA_UMOWY, catalogue::TA_ZAPLATY})
    for (int n = 1; n < 502; ++n)
      if (p(n, {})) numbers.push_back(n);
  std::size_t fields = 0;
  for (auto _ : st)
    for (int n : numbers)
      for (int i = 0; i < 1000; ++i) fields += data::TAVOFILE(n)->fields.size();
  data::OPUM(false);
  st.counters["numbers"] = double(numbers.size());
  benchmark::DoNotOptimize(fields);
}
BENCHMARK(BM_EverySuiteNumberLookedUp1000Times)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  xbase::workspace().closeAll();
  console::closeConsole();
  fs::current_path(fs::temp_directory_path());
  return 0;
}
