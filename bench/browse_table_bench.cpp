// One page down of a browse over a real table of 1,000,000 records, in the order
// of an index, as a register screen moves through the postings of a year.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/console/browse.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"

namespace fs = std::filesystem;
using namespace zux;
using namespace zux::literals;

namespace {

constexpr long kRecords = 1000000;

// Builds the table once per run of the benchmark program.
std::string makeTable() {
  // Empty until the first call; later calls return the finished table at once.
  static std::string path;
  if (!path.empty()) return path;
  fs::path dir = fs::temp_directory_path() / ("zux-bench-browse-" + std::to_string(getpid()));
  // The benchmark runs its function several times: the table is removed only when
  // the program ends.
  static struct Cleanup {
    fs::path dir;
    // The error code form does not throw, and an exception leaving a destructor would end the
    // program.
    ~Cleanup() { std::error_code ec; fs::remove_all(dir, ec); }
  } cleanup{dir};
  fs::create_directories(dir);
  path = (dir / "POSTINGS.DBF").string();
  xbase::Workspace::create(path, {{"KONTO", 'C', 13, 0}, {"MM", 'C', 2, 0}, {"NRDOW", 'C', 10, 0},
                                  {"WARTOSC", 'N', 17, 2}, {"TRESC", 'C', 30, 0}});
  auto& ws = xbase::workspace();
  ws.select(1);
  auto& a = ws.use(path, {.share = xbase::Share::Exclusive});
  char konto[16];
  for (long i = 0; i < kRecords; ++i) {
    a.append();
    // Record 1 becomes 819-00001 and record 2 638-00002, so neighbours in the file lie far apart
    // in the index. The product reaches 7,918,992,081, which needs a 64-bit long.
    std::snprintf(konto, sizeof konto, "%03ld-%05ld", (i * 7919) % 900 + 100, i % 99991);
    a.put(1, eval::Value(std::string(konto)));
    a.put(2, eval::Value(std::string(i % 2 ? "01" : "02")));
    a.put(3, eval::Value("D" + std::to_string(i)));
    a.put(4, eval::Value(double(i % 100000) / 4.0, 17, 2));
    a.put(5, eval::Value(std::string("Pozycja ") + std::to_string(i)));
  }
  xbase::IndexOptions o;
  o.key = xbase::compileExpression("KONTO+MM");
  // Made after the last record, so the appends have no index to keep up to date.
  a.createIndex((dir / "POSTINGS.NTX").string(), o);
  // The exclusive use ends here; the benchmark opens the same file again as shared.
  ws.close(1);
  return path;
}

void BM_BrowsePageDownTable1M(benchmark::State& state) {
  std::string path = makeTable();
  console::openHeadless(25, 80);
  auto& ws = xbase::workspace();
  ws.select(1);
  auto& a = ws.use(path, {.share = xbase::Share::Shared});
  a.addIndex(fs::path(path).replace_extension(".NTX").string());
  a.setOrder(1);
  // Comes after the order is chosen, so the browse starts at the lowest key and not at the first
  // record of the file.
  a.goTop();
  console::Browse b(2, 0, 23, 79);
  // Returns how far it really moved, with its sign. Asked for 5 with two records left, it moves 2,
  // meets the end on the third step, goes back to the last record and returns 2. Asked for 0, it
  // stays.
  b.skipBlock = [&](long n) {
    long moved = 0;
    while (moved < n) {
      a.skip(1);
      if (a.eof()) {
        a.skip(-1);
        break;
      }
      ++moved;
    }
    while (moved > n) {
      a.skip(-1);
      // No step back is needed, unlike at the end: a skip above the top leaves an xBase table on
      // its first record.
      if (a.bof()) break;
      --moved;
    }
    return moved;
  };
  b.goTopBlock = [&] { a.goTop(); };
  b.goBottomBlock = [&] { a.goBottom(); };
  b.addColumn(console::Column{"Konto", "", [&] { return a.get(1); }, 13});
  b.addColumn(console::Column{"Dowód"_cp, "", [&] { return a.get(3); }, 10});
  b.addColumn(console::Column{"Kwota", "", [&] { return a.get(4); }, 0, "99,999,999.99"});
  b.addColumn(console::Column{"Treść"_cp, "", [&] { return a.get(5); }, 30});
  // The first page is drawn before the timing starts.
  b.stabilize();
  for (auto _ : state) {
    b.pageDown();
    // Going back to the top keeps the loop from pressing page down at the end, where nothing would
    // move.
    if (b.hitBottom()) b.goTop();
    b.stabilize();
  }
  // Table and console are both released, as the library may call this function again and it opens
  // them anew.
  ws.close(1);
  console::closeConsole();
}
BENCHMARK(BM_BrowsePageDownTable1M)->Unit(benchmark::kMicrosecond);

}  // namespace
