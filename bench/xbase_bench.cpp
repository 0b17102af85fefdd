// The table engine side by side with SQLite (one transaction, synchronous off) on
// 1,000,000 posting-like records: appends with three indexes open, building one
// index, random seeks, and full scans in index and in record order (the table held
// exclusively, shared step by step, and shared in one scan).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"
#include "run_measures.hpp"

namespace fs = std::filesystem;
using namespace zux::xbase;
using zux::eval::Value;

namespace {

constexpr int kRecords = 1000000;

struct Row {
  std::string konto, mm, nrdow, tresc;
  zux::eval::Date data;
  double wartosc;
};

const std::vector<Row>& rows() {
  static std::vector<Row> r = [] {
    std::vector<Row> v;
    v.reserve(kRecords);
    std::mt19937 rng(42);
    for (int i = 0; i < kRecords; ++i) {
      char konto[16], nrdow[16], tresc[40];
      std::snprintf(konto, sizeof konto, "%03u-%04u", unsigned(rng() % 1000), unsigned(rng() % 10000));
      std::snprintf(nrdow, sizeof nrdow, "D%07d", i);
      std::snprintf(tresc, sizeof tresc, "Opis operacji %d", i);
      int month = 1 + int(rng() % 12);
      char mm[3];
      std::snprintf(mm, sizeof mm, "%02d", month);
      v.push_back({konto, mm, nrdow, tresc, zux::eval::makeDate(2024, month, 1 + int(rng() % 28)),
                   double(rng() % 10000000) / 100.0});
    }
    return v;
  }();
  return r;
}

std::string dir() {
  static std::string d = [] {
    fs::path p = fs::temp_directory_path() / ("zux_bench_xbase_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
  }();
  return d;
}

const Structure kPosting = {{"KONTO", 'C', 13, 0}, {"MM", 'C', 2, 0},      {"DATA_K", 'D', 8, 0},
                            {"NRDOW", 'C', 10, 0}, {"WARTOSC", 'N', 17, 2}, {"TRESC", 'C', 30, 0}};
// The deleted flag and the fields' widths.
constexpr int64_t kRecordBytes = 1 + 13 + 2 + 8 + 10 + 17 + 30;
const char* kKeys[3][2] = {{"/K1.NTX", "FIELD->KONTO+FIELD->MM"},
                           {"/K2.NTX", "FIELD->NRDOW"},
                           {"/K3.NTX", "DTOS(FIELD->DATA_K)+FIELD->KONTO"}};

void putRow(Area& a, const Row& x) {
  a.put(1, Value(x.konto));
  a.put(2, Value(x.mm));
  a.put(3, Value(x.data));
  a.put(4, Value(x.nrdow));
  a.put(5, Value(x.wartosc));
  a.put(6, Value(x.tresc));
}

void BM_XbaseAppend3Indexes(benchmark::State& state) {
  const auto& r = rows();
  zux::bench::PeakMemory peak;
  for (auto _ : state) {
    Workspace::create(dir() + "/P.DBF", kPosting);
    Area& a = workspace().use(dir() + "/P.DBF", {.share = Share::Exclusive});
    for (auto& k : kKeys) a.createIndex(dir() + k[0], {.key = compileExpression(k[1])});
    a.clearIndexes();
    for (auto& k : kKeys) a.addIndex(dir() + k[0]);
    for (const Row& x : r) {
      a.append();
      putRow(a, x);
    }
    a.commit();
    workspace().closeAll();
  }
  peak.report(state);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

// Shared use, as at a workstation: every append locked, its keys written and
// the lock given back (the index semaphore and the files' headers each time).
void BM_XbaseAppendShared3Indexes(benchmark::State& state) {
  const auto& r = rows();
  constexpr int kShared = 50000;
  for (auto _ : state) {
    Workspace::create(dir() + "/S.DBF", kPosting);
    Area& a = workspace().use(dir() + "/S.DBF", {.share = Share::Exclusive});
    for (auto& k : kKeys) a.createIndex(dir() + "/S" + (k[0] + 1), {.key = compileExpression(k[1])});
    workspace().closeAll();
    Area& b = workspace().use(dir() + "/S.DBF", {.share = Share::Shared});
    for (auto& k : kKeys) b.addIndex(dir() + "/S" + (k[0] + 1));
    for (int i = 0; i < kShared; ++i) {
      const Row& x = r[std::size_t(i)];
      b.append();
      putRow(b, x);
      b.unlock();
    }
    workspace().closeAll();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kShared);
}

void BM_XbaseBuildIndex(benchmark::State& state) {
  zux::bench::PeakMemory peak;
  for (auto _ : state) {
    Area& a = workspace().use(dir() + "/P.DBF", {.share = Share::Exclusive});
    a.createIndex(dir() + "/B.NTX", {.key = compileExpression("FIELD->KONTO+FIELD->MM")});
    workspace().closeAll();
  }
  peak.report(state);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_XbaseSeek(benchmark::State& state) {
  const auto& r = rows();
  Area& a = workspace().use(dir() + "/P.DBF", {.share = Share::Exclusive});
  a.addIndex(dir() + "/K1.NTX");
  std::mt19937 rng(7);
  long found = 0;
  zux::bench::PeakMemory peak;
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      const Row& x = r[rng() % kRecords];
      found += a.seek(Value(x.konto + std::string(13 - x.konto.size(), ' ') + x.mm));
    }
  }
  workspace().closeAll();
  peak.report(state);
  if (found != long(state.iterations()) * kRecords) state.SkipWithError("a key was not found");
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

// state.range(1): 0 the table held exclusively; 1 shared, step by step; 2 shared,
// the steps in one scan.
void BM_XbaseScan(benchmark::State& state) {
  bool indexOrder = state.range(0) != 0;
  Area& a = workspace().use(dir() + "/P.DBF", {.share = state.range(1) ? Share::Shared : Share::Exclusive});
  if (indexOrder) a.addIndex(dir() + "/K1.NTX");
  double sum = 0;
  long n = 0;
  zux::bench::PeakMemory peak;
  for (auto _ : state) {
    std::optional<Area::Scan> scan;
    if (state.range(1) == 2) scan.emplace(a);
    for (a.goTop(); !a.eof(); a.skip()) {
      sum += a.get(5).number();
      ++n;
    }
  }
  benchmark::DoNotOptimize(sum);
  workspace().closeAll();
  peak.report(state);
  if (n != long(state.iterations()) * kRecords) state.SkipWithError("wrong count");
  state.SetItemsProcessed(n);
  // The bytes of the records read, for the scan's rate against the disk's.
  state.SetBytesProcessed(n * kRecordBytes);
}

// --- SQLite --------------------------------------------------------------------
sqlite3* openSqlite(bool fresh) {
  std::string path = dir() + "/p.sqlite";
  if (fresh) fs::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;", nullptr, nullptr, nullptr);
  return db;
}

void BM_SqliteInsert3Indexes(benchmark::State& state) {
  const auto& r = rows();
  for (auto _ : state) {
    sqlite3* db = openSqlite(true);
    sqlite3_exec(db,
                 "CREATE TABLE p(konto TEXT, mm TEXT, data_k TEXT, nrdow TEXT, wartosc REAL, tresc TEXT);"
                 "CREATE INDEX k1 ON p(konto, mm); CREATE INDEX k2 ON p(nrdow); CREATE INDEX k3 ON p(data_k, konto);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO p VALUES(?,?,?,?,?,?)", -1, &st, nullptr);
    for (const Row& x : r) {
      int y, m, d;
      zux::eval::splitDate(x.data, y, m, d);
      char date[16];
      std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
      sqlite3_bind_text(st, 1, x.konto.c_str(), int(x.konto.size()), SQLITE_STATIC);
      sqlite3_bind_text(st, 2, x.mm.c_str(), 2, SQLITE_STATIC);
      sqlite3_bind_text(st, 3, date, 8, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, x.nrdow.c_str(), int(x.nrdow.size()), SQLITE_STATIC);
      sqlite3_bind_double(st, 5, x.wartosc);
      sqlite3_bind_text(st, 6, x.tresc.c_str(), int(x.tresc.size()), SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_SqliteCreateIndex(benchmark::State& state) {
  for (auto _ : state) {
    sqlite3* db = openSqlite(false);
    sqlite3_exec(db, "DROP INDEX IF EXISTS b; BEGIN; CREATE INDEX b ON p(konto, mm); COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_SqliteSeek(benchmark::State& state) {
  const auto& r = rows();
  sqlite3* db = openSqlite(false);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid FROM p WHERE konto=? AND mm=? ORDER BY konto, mm LIMIT 1", -1, &st, nullptr);
  std::mt19937 rng(7);
  long found = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      const Row& x = r[rng() % kRecords];
      sqlite3_bind_text(st, 1, x.konto.c_str(), int(x.konto.size()), SQLITE_STATIC);
      sqlite3_bind_text(st, 2, x.mm.c_str(), 2, SQLITE_STATIC);
      found += sqlite3_step(st) == SQLITE_ROW;
      sqlite3_reset(st);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (found != long(state.iterations()) * kRecords) state.SkipWithError("a key was not found");
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_SqliteScan(benchmark::State& state) {
  bool indexOrder = state.range(0) != 0;
  sqlite3* db = openSqlite(false);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, indexOrder ? "SELECT wartosc FROM p ORDER BY konto, mm" : "SELECT wartosc FROM p", -1, &st,
                     nullptr);
  double sum = 0;
  long n = 0;
  for (auto _ : state) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += sqlite3_column_double(st, 0);
      ++n;
    }
    sqlite3_reset(st);
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(n);
}

}  // namespace

BENCHMARK(BM_XbaseAppend3Indexes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsert3Indexes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XbaseAppendShared3Indexes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XbaseBuildIndex)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCreateIndex)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XbaseSeek)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSeek)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XbaseScan)
    ->ArgsProduct({{1, 0}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteScan)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rows();
  benchmark::RunSpecifiedBenchmarks();
  workspace().closeAll();
  fs::remove_all(dir());
  return 0;
}
