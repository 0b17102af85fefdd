// The table engine side by side with SQLite (one transaction, synchronous off) on
// 1,000,000 posting-like records: appends with three indexes open, building one
// index, random seeks, and full scans in index order (of an index whose keys lie
// anywhere, and of one whose keys follow the records) and in record order (the
// table held exclusively, shared step by step, and shared in one scan).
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

// The table and the SQLite file are both filled with this many records, and the seeks draw their
// record numbers from the same range, so every key sought exists. The document number has seven
// digits, which keeps it unique up to 10,000,000 records.
constexpr int kRecords = 1000000;

// The records, as they were drawn: packed eight bytes each (the account's two
// numbers, the month, the day, the amount in grosze), so that the benchmarks'
// peak memory is the engine's and not the fixture's; the texts are made from
// them (and from the record's number) when a record is written or sought.
struct Row {
  // Eight characters such as "007-0042". Nothing writes a terminating zero here, nor in mm and
  // nrdow, so they are read by length, through the views below.
  char konto[9];
  char mm[3];
  char nrdow[9];
  // The 14 characters of the fixed text, up to nine digits and the terminating zero just fill it.
  char tresc[24];
  int trescLen;
  zux::eval::Date data;
  double wartosc;
  // The views point into the Row itself, so it must outlive them.
  std::string_view kontoText() const { return {konto, 8}; }
  std::string_view mmText() const { return {mm, 2}; }
  std::string_view nrdowText() const { return {nrdow, 8}; }
  std::string_view trescText() const { return {tresc, std::size_t(trescLen)}; }
};

// Writes the last n decimal digits of v from right to left, padded with zeros and without a
// terminator: 42 with n = 4 gives "0042". Higher digits are dropped.
void digits(char* out, unsigned v, int n) {
  for (int i = n - 1; i >= 0; --i, v /= 10) out[i] = char('0' + v % 10);
}

// Drawn once from a fixed seed, so both engines get the same records in every run, and row(i) can
// rebuild any of them at any time.
const std::vector<uint64_t>& packed() {
  static std::vector<uint64_t> r = [] {
    std::vector<uint64_t> v;
    v.reserve(kRecords);
    std::mt19937 rng(42);
    for (int i = 0; i < kRecords; ++i) {
      // The order of these draws is part of the data: another order gives other records. Days stop
      // at 28 so that every month has them.
      uint64_t a = rng() % 1000, b = rng() % 10000, month = 1 + rng() % 12, day = 1 + rng() % 28;
      uint64_t cents = rng() % 10000000;
      // The parts must not overlap: 10 bits for a (up to 999), 14 for b (up to 9999), 4 for the
      // month, 5 for the day, and the amount from bit 33 up. row() undoes this with the same
      // shifts and masks, so the two change together.
      v.push_back(a | b << 10 | month << 24 | day << 28 | cents << 33);
    }
    return v;
  }();
  return r;
}

Row row(std::size_t i) {
  uint64_t p = packed()[i];
  Row x;
  digits(x.konto, unsigned(p & 1023), 3);
  x.konto[3] = '-';
  digits(x.konto + 4, unsigned(p >> 10 & 16383), 4);
  int month = int(p >> 24 & 15), day = int(p >> 28 & 31);
  digits(x.mm, unsigned(month), 2);
  x.nrdow[0] = 'D';
  digits(x.nrdow + 1, unsigned(i), 7);
  x.trescLen = std::snprintf(x.tresc, sizeof x.tresc, "Opis operacji %zu", i);
  x.data = zux::eval::makeDate(2024, month, day);
  // The amount is the topmost part and needs no mask: 1234567 grosze become 12345.67.
  x.wartosc = double(p >> 33) / 100.0;
  return x;
}

// Named after the process, so runs side by side keep apart; anything an earlier process with the
// same number left there is cleared at the first call.
std::string dir() {
  static std::string d = [] {
    fs::path p = fs::temp_directory_path() / ("zux_bench_xbase_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
  }();
  return d;
}

// The order here gives the field numbers: putRow() writes fields 1 to 6 and the scan reads field
// 5, WARTOSC.
const Structure kPosting = {{"KONTO", 'C', 13, 0}, {"MM", 'C', 2, 0},      {"DATA_K", 'D', 8, 0},
                            {"NRDOW", 'C', 10, 0}, {"WARTOSC", 'N', 17, 2}, {"TRESC", 'C', 30, 0}};
// The deleted flag and the fields' widths.
constexpr int64_t kRecordBytes = 1 + 13 + 2 + 8 + 10 + 17 + 30;
// The names begin with a slash because they are appended to dir(); the shared benchmark skips it
// to put its own prefix before the name.
const char* kKeys[3][2] = {{"/K1.NTX", "FIELD->KONTO+FIELD->MM"},
                           {"/K2.NTX", "FIELD->NRDOW"},
                           {"/K3.NTX", "DTOS(FIELD->DATA_K)+FIELD->KONTO"}};

// Fills the current record, so an append has to come first.
void putRow(Area& a, const Row& x) {
  a.put(1, Value(x.kontoText()));
  a.put(2, Value(x.mmText()));
  a.put(3, Value(x.data));
  a.put(4, Value(x.nrdowText()));
  a.put(5, Value(x.wartosc));
  a.put(6, Value(x.trescText()));
}

// Leaves P.DBF and its three indexes behind for the build, seek and scan benchmarks. Making each
// row is part of the measured time, as it is in the SQLite insert.
void BM_XbaseAppend3Indexes(benchmark::State& state) {
  zux::bench::PeakMemory peak;
  for (auto _ : state) {
    Workspace::create(dir() + "/P.DBF", kPosting);
    Area& a = workspace().use(dir() + "/P.DBF", {.share = Share::Exclusive});
    for (auto& k : kKeys) a.createIndex(dir() + k[0], {.key = compileExpression(k[1])});
    // Drops whatever the creation left attached, so that the loop below alone settles which
    // indexes are open and in what order.
    a.clearIndexes();
    for (auto& k : kKeys) a.addIndex(dir() + k[0]);
    for (std::size_t i = 0; i < kRecords; ++i) {
      a.append();
      putRow(a, row(i));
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
  constexpr int kShared = 50000;
  for (auto _ : state) {
    Workspace::create(dir() + "/S.DBF", kPosting);
    Area& a = workspace().use(dir() + "/S.DBF", {.share = Share::Exclusive});
    // "/K1.NTX" becomes "/SK1.NTX", which keeps the indexes of P.DBF untouched for the later
    // benchmarks.
    for (auto& k : kKeys) a.createIndex(dir() + "/S" + (k[0] + 1), {.key = compileExpression(k[1])});
    workspace().closeAll();
    Area& b = workspace().use(dir() + "/S.DBF", {.share = Share::Shared});
    for (auto& k : kKeys) b.addIndex(dir() + "/S" + (k[0] + 1));
    for (int i = 0; i < kShared; ++i) {
      b.append();
      putRow(b, row(std::size_t(i)));
      // Ends the record's lock only after its fields are written; the next append takes a new one.
      b.unlock();
    }
    workspace().closeAll();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kShared);
}

// Builds the same key as K1 into a file of its own. Opening and closing the table fall within the
// measured time.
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
  Area& a = workspace().use(dir() + "/P.DBF", {.share = Share::Exclusive});
  a.addIndex(dir() + "/K1.NTX");
  // The SQLite seek starts from the same seed, so both engines look for the same keys in the same
  // order.
  std::mt19937 rng(7);
  long found = 0;
  zux::bench::PeakMemory peak;
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      const Row x = row(rng() % kRecords);
      std::string key(x.kontoText());
      // KONTO is 13 characters wide in the key and the account text has 8, so five spaces must
      // stand before the month, as in "007-0042     03".
      key.append(5, ' ');
      key.append(x.mmText());
      found += a.seek(Value(std::move(key)));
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
  // Index 2 is that of the document numbers, given in the records' order: its
  // steps go through the file as the records lie, index 1's jump about.
  if (indexOrder) a.addIndex(dir() + (state.range(0) == 2 ? "/K2.NTX" : "/K1.NTX"));
  double sum = 0;
  long n = 0;
  zux::bench::PeakMemory peak;
  for (auto _ : state) {
    // The scan object lives for one pass only, and is gone before closeAll() closes the area it
    // was made from.
    std::optional<Area::Scan> scan;
    if (state.range(1) == 2) scan.emplace(a);
    for (a.goTop(); !a.eof(); a.skip()) {
      // Reading a field makes the pass fetch the records even in index order, where the keys alone
      // would be enough to step.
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
  // With fresh the old file is deleted and an empty database begun; without it the caller gets
  // what the insert benchmark left. The settings hold for the connection, so they are made at each
  // opening. The caller closes it.
  std::string path = dir() + "/p.sqlite";
  if (fresh) fs::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;", nullptr, nullptr, nullptr);
  return db;
}

void BM_SqliteInsert3Indexes(benchmark::State& state) {
  for (auto _ : state) {
    sqlite3* db = openSqlite(true);
    sqlite3_exec(db,
                 "CREATE TABLE p(konto TEXT, mm TEXT, data_k TEXT, nrdow TEXT, wartosc REAL, tresc TEXT);"
                 "CREATE INDEX k1 ON p(konto, mm); CREATE INDEX k2 ON p(nrdow); CREATE INDEX k3 ON p(data_k, konto);",
                 nullptr, nullptr, nullptr);
    // Without this each insert would be a transaction of its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO p VALUES(?,?,?,?,?,?)", -1, &st, nullptr);
    for (std::size_t i = 0; i < kRecords; ++i) {
      const Row x = row(i);
      int y, m, d;
      zux::eval::splitDate(x.data, y, m, d);
      char date[16];
      // Year, month and day without separators sort as text in date order, matching the DTOS() key
      // of the third index.
      std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
      // SQLITE_STATIC makes no copy, so x has to stay unchanged until the step is done; it lives
      // to the end of this turn, and the next turn binds every parameter again.
      sqlite3_bind_text(st, 1, x.konto, 8, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, x.mm, 2, SQLITE_STATIC);
      sqlite3_bind_text(st, 3, date, 8, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, x.nrdow, 8, SQLITE_STATIC);
      sqlite3_bind_double(st, 5, x.wartosc);
      sqlite3_bind_text(st, 6, x.tresc, x.trescLen, SQLITE_STATIC);
      sqlite3_step(st);
      // A statement must be reset before new values can be bound to it.
      sqlite3_reset(st);
    }
    // Finalized before the close, because sqlite3_close() refuses a connection that still has
    // statements.
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_SqliteCreateIndex(benchmark::State& state) {
  for (auto _ : state) {
    sqlite3* db = openSqlite(false);
    // Dropping first lets the benchmark run again on the same file.
    sqlite3_exec(db, "DROP INDEX IF EXISTS b; BEGIN; CREATE INDEX b ON p(konto, mm); COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_SqliteSeek(benchmark::State& state) {
  sqlite3* db = openSqlite(false);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid FROM p WHERE konto=? AND mm=? ORDER BY konto, mm LIMIT 1", -1, &st, nullptr);
  std::mt19937 rng(7);
  long found = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      const Row x = row(rng() % kRecords);
      sqlite3_bind_text(st, 1, x.konto, 8, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, x.mm, 2, SQLITE_STATIC);
      // Adds one for a row found and nothing for any other result, so a failed step shows up as a
      // missing key below.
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
  // Only the amount is selected, the same field the table engine's scan adds up.
  sqlite3_prepare_v2(db, indexOrder ? "SELECT wartosc FROM p ORDER BY konto, mm" : "SELECT wartosc FROM p", -1, &st,
                     nullptr);
  double sum = 0;
  long n = 0;
  for (auto _ : state) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += sqlite3_column_double(st, 0);
      ++n;
    }
    // Takes the statement back to its first row for the next pass.
    sqlite3_reset(st);
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(n);
}

}  // namespace

// Benchmarks run in the order they are registered, and the two appends make the files the later
// ones read. They have to stay first, and a filter that picks a later one must pick its append
// too.
BENCHMARK(BM_XbaseAppend3Indexes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsert3Indexes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XbaseAppendShared3Indexes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XbaseBuildIndex)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCreateIndex)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XbaseSeek)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSeek)->Iterations(1)->Unit(benchmark::kMillisecond);
// Six runs from the product, K1's order and record order in each of the three ways of opening, and
// a seventh with K2 in one scan.
BENCHMARK(BM_XbaseScan)
    ->ArgsProduct({{1, 0}, {0, 1, 2}})
    ->Args({2, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteScan)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Drawn before anything is measured; otherwise the first benchmark would carry the time of a
  // million draws.
  packed();
  benchmark::RunSpecifiedBenchmarks();
  // The tables are closed before their folder is deleted.
  workspace().closeAll();
  fs::remove_all(dir());
  return 0;
}
