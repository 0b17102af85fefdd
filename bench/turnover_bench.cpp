// The document turnover's operations at their sizes: IDOBROT rebuilt from
// 500,000 documents beside SQLite inserting the same identifiers into an
// indexed table in one transaction (the ratio reported); 10,000 allocations
// (DO_NEW) in one process with the turnover's indexes open; RK1FIND on a desk
// with 300 reports in the year; the account look-up with balances over a chart
// of 50,000 accounts, to its first page on the headless screen; and 100,000
// logins of user numbers (USERID).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "catalogue/providers.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "fintools/maintenance.hpp"
#include "payments/cashreports.hpp"
#include "payments/chart.hpp"
#include "payments/turnover.hpp"
#include "platform/eval/eval.hpp"
#include "register_harness.hpp"
#include "reports/pickers.hpp"
#include "support/frontend.hpp"
#include "ui/form.hpp"

using namespace zux;
using eval::Value;
namespace pay = zux::payments;

namespace {

constexpr int kDocuments = 500000;
constexpr int kAllocations = 10000;
constexpr int kReports = 300;
constexpr int kAccounts = 50000;
constexpr int kLogins = 100000;

struct Root {
  bench::RegisterBench bench{"turnover"};
  zux::testing::TestFrontend<> frontend;

  Root() {
    frontend.onLockPause = [] {};
    frontend.onClassFolder = [](std::string_view) -> std::optional<std::string> { return "\\DANE\\"; };
    frontend.onAlert = [](const std::string& t, const std::vector<std::string>&) {
      std::fprintf(stderr, "alert: %s\n", t.c_str());
      return 1;
    };
    bench::startLedgerYear(frontend);
    catalogue::setupCatalogue();
    pay::registerTurnoverFunctions();
    pay::registerCashReportFunctions();
    eval::varSet("PRNTR", Value(5));
    eval::varSet("PRNTF", Value(1));
  }
  std::string file(const char* name) const { return bench.dir + name; }
};
// Made on first use and taken down before the program's thread-local
// workspace goes (a function's static would outlive it and close its tables
// through a workspace already destroyed).
std::optional<Root> theRoot;
Root& root() {
  if (!theRoot) theRoot.emplace();
  return *theRoot;
}

// The turnover's fields its operations and the catalogue's keys use (the suite
// gives no full list), made here as the suite's module makes it.
void makeTurnover() {
  const std::string path = root().file("DOKOBROT.DBF");
  if (std::filesystem::exists(path)) return;
  // The identifiers of another turnover would not be these.
  std::filesystem::remove(root().file("IDOBROT.DBF"));
  xbase::Workspace::create(path, {{"DOKID", 'C', 5, 0},     {"NDOKID", 'N', 13, 0},    {"IDENT", 'C', 6, 0},
                                  {"DOKUMENT", 'C', 20, 0}, {"KLIENT", 'C', 15, 0},    {"PLATNIK", 'C', 15, 0},
                                  {"RODZAJ", 'C', 2, 0},    {"DATA", 'D', 8, 0},       {"TERMIN", 'D', 8, 0},
                                  {"WARTOSC", 'N', 17, 2},  {"WALUTA", 'C', 3, 0},     {"KURS", 'N', 15, 8},
                                  {"DOKIDZAL", 'C', 5, 0},  {"NDOKIDZAL", 'N', 13, 0}, {"RAPORTLP", 'N', 5, 0},
                                  {"ROZLICZONE", 'N', 17, 2}, {"UZ_ZMIANA", 'C', 2, 0}, {"DAT_ZMIANA", 'D', 8, 0},
                                  {"UZ_EMISJA", 'C', 2, 0}, {"UZ_ZAMYK", 'C', 2, 0},   {"DOFIFO", 'N', 17, 2}});
}

// The turnover of n documents of identifiers 1..n (in the count's order), the
// identifier table empty; both closed.
void documents(int n) {
  xbase::workspace().closeAll();
  std::filesystem::remove(root().file("DOKOBROT.DBF"));
  makeTurnover();
  data::TAVOOPEN(pay::kIdentifiersNumber, {}, "XNPA");
  data::TAVOOPEN(pay::kTurnoverNumber, {}, "XNPA");
  xbase::workspace().select(xbase::workspace().find("DOBR")->number());
  pay::DocId id;
  bench::fill(n, [&](xbase::Area& a, int i) {
    id = *pay::nextDocId(id);
    a.put("DOKID", Value(id.text()));
    a.put("NDOKID", Value(pay::KONWERTID(id.text()), 13, 0));
    a.put("KLIENT", Value("K" + std::to_string(i % 5000)));
    a.put("RODZAJ", Value(i % 3 ? "FU" : "KP"));
    a.put("DATA", Value(eval::makeDate(2024, 1 + i % 12, 1 + i % 28)));
    a.put("IDENT", Value(i % 3 ? "FZ0001" : "K01001"));
    a.put("DOKUMENT", Value("D" + std::to_string(i)));
    a.put("RAPORTLP", Value(double(i % 99999), 5, 0));
    a.put("WARTOSC", Value(double(i % 1000) + 0.5, 17, 2));
  });
  xbase::workspace().closeAll();
  // Their indexes as the catalogue has them, before anything is timed.
  data::TAVOOPEN(pay::kTurnoverNumber, {}, "I");
  data::TAVOOPEN(pay::kIdentifiersNumber, {}, "I");
  xbase::workspace().closeAll();
}

void BM_RebuildIdentifiers_500k(benchmark::State& state) {
  Root& r = root();
  documents(kDocuments);
  // The identifiers as SQLite gets them: blobs of five bytes.
  std::vector<std::string> ids;
  ids.reserve(kDocuments);
  pay::DocId id;
  for (int i = 0; i < kDocuments; ++i) ids.push_back((id = *pay::nextDocId(id)).text());
  double ours = 0, ratio = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (pay::REBUILDID() != 0) state.SkipWithError("REBUILDID failed");
    auto t1 = std::chrono::steady_clock::now();
    const std::string path = r.file("ids.db");
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE idobrot(dokid BLOB); CREATE INDEX idobrot_id ON idobrot(dokid);", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO idobrot VALUES(?)", -1, &ins, nullptr);
    for (const std::string& s : ids) {
      sqlite3_bind_blob(ins, 1, s.data(), int(s.size()), SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto t2 = std::chrono::steady_clock::now();
    ours = std::chrono::duration<double, std::milli>(t1 - t0).count();
    ratio = ours / std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  data::TAVOOPEN(pay::kIdentifiersNumber);
  if (xbase::workspace().find("IDOBR")->recCount() != uint32_t(kDocuments)) state.SkipWithError("rows missing");
  xbase::workspace().closeAll();
  // Of that, the two tables opened again with every index rebuilt (the
  // turnover's fifteen over 500,000 documents).
  auto t0 = std::chrono::steady_clock::now();
  data::TAVOOPENALL({pay::kIdentifiersNumber, pay::kTurnoverNumber}, "I");
  xbase::workspace().closeAll();
  state.counters["reindex_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  state.counters["ours_ms"] = ours;
  state.counters["ratio_to_sqlite"] = ratio;
}
BENCHMARK(BM_RebuildIdentifiers_500k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Allocate_10k(benchmark::State& state) {
  root();
  documents(0);
  data::TAVOOPEN(pay::kTurnoverNumber, {}, "PA");
  data::TAVOOPEN(pay::kIdentifiersNumber, {}, "PA");
  xbase::Area& d = *xbase::workspace().find("DOBR");
  for (auto _ : state) {
    for (int i = 0; i < kAllocations; ++i) {
      if (!pay::DO_NEW()) state.SkipWithError("DO_NEW failed");
      d.unlock();
    }
  }
  if (d.recCount() != uint32_t(kAllocations)) state.SkipWithError("documents missing");
  xbase::workspace().closeAll();
}
BENCHMARK(BM_Allocate_10k)->Unit(benchmark::kMillisecond)->Iterations(1);

// Desks K01..K10 with 300 reports each in 2024 (one a day from the 1st of
// January) and 300 in 2025.
void reports() {
  data::TAVOOPEN(pay::kCashReportsNumber, {}, "XNPA");
  bench::fill(10 * 2 * kReports, [](xbase::Area& a, int i) {
    const int desk = i / (2 * kReports), year = 2024 + i / kReports % 2, n = i % kReports;
    char ident[32];
    std::snprintf(ident, sizeof ident, "K%02d%03d", desk + 1, n + 1);
    const eval::Date first{eval::makeDate(year, 1, 1).jd + n};
    a.put("IDENT", Value(ident));
    a.put("ODDATY", Value(first));
    a.put("DODATY", Value(first));
    a.put("BILANS", Value(100.0, 17, 2));
  });
  xbase::workspace().closeAll();
  data::TAVOOPEN(pay::kCashReportsNumber, {}, "I");
  makeTurnover();
  data::TAVOOPEN(pay::kTurnoverNumber, {}, "PA");
}

void BM_FindCashReport_300(benchmark::State& state) {
  root();
  reports();
  xbase::workspace().select(xbase::workspace().find("RKASOWY")->number());
  // The first report of the year: every other one of the year follows it.
  const eval::Date day = eval::makeDate(2024, 1, 1);
  for (auto _ : state) {
    std::string ident;
    if (!pay::RK1FIND("K05", day, ident, true, pay::Money::fromNumber(1))) state.SkipWithError("RK1FIND failed");
  }
  xbase::workspace().closeAll();
}
BENCHMARK(BM_FindCashReport_300)->Unit(benchmark::kMillisecond);

void chart() {
  data::INI1("P");
  data::OPENKSO(false, std::nullopt, "XN");
  bench::fill(kAccounts, [](xbase::Area& a, int i) {
    char k[16];
    std::snprintf(k, sizeof k, "%03d-%05d", 100 + i % 800, i);
    a.put("KONTO", Value(k));
    a.put("NAZWA", Value("Konto " + std::to_string(i)));
    a.put("BOWN", Value(double(i % 1000)));
    a.put("WN01", Value(10.0));
    a.put("MA02", Value(5.0));
  });
  xbase::workspace().closeAll();
  data::INI1("I");
  eval::writeMemFile(root().file("fkmem.mem"), {{"MEMWAR", Value("99,999,999,999.99")}, {"MEMMM", Value("03")}});
}

void BM_AccountListWithBalances_50k(benchmark::State& state) {
  root();
  chart();
  const bool open = state.range(0);
  if (open) pay::STARTFK();
  auto field = std::make_shared<Value>(Value(std::string(13, ' ')));
  auto g = ui::GETNEW(2, 0, eval::makeBlock([field](eval::Args& a) {
                        if (a.size() > 0) *field = a[0];
                        return *field;
                      }),
                      "KONTO");
  for (auto _ : state) {
    // The first page drawn, then Esc (the key script has run out).
    if (pay::KSOKONTO(*g, true)) state.SkipWithError("an account was taken");
  }
  if (open) pay::ENDFK();
  xbase::workspace().closeAll();
}
BENCHMARK(BM_AccountListWithBalances_50k)->Arg(0)->Arg(1)->ArgName("chart_open")->Unit(benchmark::kMillisecond);

void BM_UserLogins_100k(benchmark::State& state) {
  root();
  std::filesystem::create_directories(root().bench.root / "RV" / "INSTAL");
  data::TAVOOPEN(3, {}, "AP");
  xbase::Area& a = xbase::workspace().area();
  for (int i = 0; i < 40; ++i) {
    a.append();
    char n[4];
    std::snprintf(n, sizeof n, "%2d", i);
    a.put("NR_UZYTK", Value(n));
    a.put("IDENT", Value("USER" + std::to_string(i)));
  }
  a.commit();
  data::TAVOCLOSE(3);
  std::vector<std::string> numbers;
  for (int i = 0; i < 40; ++i) numbers.push_back(std::to_string(i));
  std::size_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLogins; ++i) sum += reports::USERID(numbers[std::size_t(i % 40)]).size();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_UserLogins_100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  theRoot.reset();
  return 0;
}
