// The report writers over a million items, each to a print file: the binary
// file object's gathered writes, the page-sum writer with three summed columns
// (totals checked to the grosz), the page-strip writer with 300-column lines cut
// into three strips (peak memory reported), and the grouped writer over 5,000
// accounts by 12 months (records per second; every group sum checked), and the
// report options' filter of three conditions over a million postings (the hits
// checked against a count kept while the table was written).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "work_dir.hpp"
#include "output/myprint.hpp"
#include "output/options.hpp"
#include "output/nprint.hpp"
#include "output/pagesum.hpp"
#include "output/printers.hpp"
#include "output/setup.hpp"
#include "output/sink.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"
#include "session/binaryfile.hpp"
#include "ui/register.hpp"
#include "ui/setup.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

// Serves as loop bound and as the expected figure in the benchmarks' own checks. It has to stay a
// multiple of 200, because the grouped report gives each account 200 postings and a short last
// account would fail the footer's check; 1,000,000 makes 5,000 full accounts.
constexpr int kItems = 1'000'000;

// The folder is fixed at the first call and removed when the program's static objects are
// destroyed.
fs::path workDir() { return zux::bench::workDir("writers"); }

std::string printFile() { return (workDir() / "WYDRUK.PRN").string(); }

// Each benchmark calls this first. The work folder, the libraries' set-up and the single printer
// definition are done once per process; the print file and the print target are reset on every
// call, so no benchmark inherits those of the one before.
void setUp() {
  static bool once = [] {
    fs::current_path(workDir());
    ui::setupUi();
    output::setupOutput();
    output::PrinterDef d;
    d.name = d.device = "Drukarka wirtualna";
    d.type = output::PRN_DOT;
    d.pageLength = 66;
    d.pageWidth = 136;
    output::setDefinitions({d});
    output::PRNSGETDEFAULT();
    return true;
  }();
  (void)once;
  // Taken away on every call, so that a size read later does not include what an earlier benchmark
  // printed.
  fs::remove(printFile());
  output::restorePrintTarget(output::PrintTarget{printFile(), ""});
  output::PRNCONFGET(1, Value(printFile()), true);
}

// The highest resident size the process has reached so far, in KiB on Linux. It never falls, so
// the difference of two readings tells how far the peak was raised, not how much memory is in use.
long peakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_BinaryFileWrite_1M_200B(benchmark::State& state) {
  setUp();
  const std::string piece(200, 'x');
  for (auto _ : state) {
    session::BINARYFILE f;
    f.CREATE((workDir() / "bin.dat").string());
    for (int i = 0; i < kItems; ++i) f.WRITE(piece);
    // The file is measured only after a successful CLOSE, since gathered pieces may still be
    // waiting until then. A million pieces of 200 bytes must give exactly 200,000,000.
    if (!f.CLOSE() || fs::file_size(workDir() / "bin.dat") != std::uintmax_t(kItems) * 200)
      state.SkipWithError("not every byte written");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
// Wall time is what counts here: time spent waiting for the disk does not show in the CPU time.
BENCHMARK(BM_BinaryFileWrite_1M_200B)->Unit(benchmark::kMillisecond)->UseRealTime();

// The expected totals are kept in whole grosze, apart from the writer's arithmetic. The remainders
// of 1 to 1,000,000 by 1000 add up to 499,500,000, so the three columns must come to 4,995,000.00,
// 14,985,000.00 and 34,965,000.00.
void BM_PageSum_1M_3Columns(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
    // CARGO carries the current item to the cells' functions, which are given the writer and not
    // the item.
    auto w = output::SPRINTSUM([](output::PageSumWriter& w, const Value& item) {
      if (item.isNumber()) w.CARGO = item;
    });
    w->ISPAGESUM = true;
    output::LineTemplate t;
    // Makes the function of a column with factor k: for item 1234 and k = 3 it gives 234 * 3 / 100
    // = 7.02.
    auto amount = [](int k) {
      return [k](output::PageSumWriter& w) { return Value(double(long(w.CARGO.number()) % 1000 * k) / 100, -1, 2); };
    };
    // The last argument of a cell is the slot its sum is read back from below: slots 1, 2 and 3
    // belong to the factors 1, 3 and 7.
    t.columns = {output::TemplateCell::constant("pozycja"), output::TemplateCell::cell(amount(1), "9999999.99", 1),
                 output::TemplateCell::cell(amount(3), "9999999.99", 2), output::TemplateCell::cell(amount(7), "99999999.99", 3)};
    t.widths = {20, -10, -10, -11};
    w->ADDLINE(t);
    std::vector<Value> items;
    items.reserve(kItems);
    long long cents = 0;
    for (int i = 1; i <= kItems; ++i) {
      items.emplace_back(i);
      cents += i % 1000;
    }
    w->AREXECUTE(items);
    for (int slot : {1, 2, 3}) {
      long long k = slot == 1 ? 1 : slot == 2 ? 3 : 7;
      // Rounding to whole grosze forgives the tiny errors of binary fractions, but a total wrong
      // by one grosz still fails.
      if (std::llround(w->sum(3, slot) * 100) != cents * k) state.SkipWithError("totals not exact");
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PageSum_1M_3Columns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Strips_1M_300Columns(benchmark::State& state) {
  setUp();
  std::string line;
  for (int c = 0; c < 300; ++c) line += char('A' + c % 26);
  // Read before the loop, so the growth takes in the vector of a million items as well as the
  // writer's own memory.
  long before = peakKiB();
  for (auto _ : state) {
    auto w = output::NPRINTNEW([&line](output::NPRINT& w, const Value& item) {
      if (!item.isNil()) w.ADDLINE(Value(line));
    });
    // Cuts after columns 120 and 240 split the 300-column line into strips of 120, 120 and 60.
    w->ADDDIVIDER(120).ADDDIVIDER(240);
    std::vector<Value> items(kItems, Value(1));
    w->AREXECUTE(items);
    if (w->RECCOUNT() != kItems) state.SkipWithError("items lost");
  }
  state.counters["peak_growth_MiB"] = double(peakKiB() - before) / 1024;
  state.counters["file_MiB"] = double(fs::file_size(printFile())) / (1 << 20);
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Strips_1M_300Columns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_MyPrint_1M_AccountsByMonth(benchmark::State& state) {
  setUp();
  constexpr int kAccounts = 5000;
  for (auto _ : state) {
    long n = 0;
    long bad = 0;
    output::GroupedReport r;
    // The report pulls its records from here: a call with first set starts again from record 0,
    // and false ends the data. The counter lives outside the lambda because it must last from call
    // to call.
    r.source = [&n](bool first, output::RecordValues& v) {
      if (first) n = 0;
      if (n >= kItems) return false;
      // 200 postings an account, spread over the 12 months in order.
      long account = n / 200, k = n % 200;
      v[0] = Value(static_cast<double>(account), -1, 0);
      // Integer division keeps the months rising within an account, so each month is one unbroken
      // group: k from 0 to 16 gives month 1 (17 postings), 17 to 33 month 2 (17), 34 to 49 month 3
      // (16).
      v[1] = Value(static_cast<double>(1 + k * 12 / 200), -1, 0);
      v[2] = Value(1.0, -1, 2);
      ++n;
      return true;
    };
    r.detail = [](const Value&, output::RecordValues& v) {
      return Value("konto " + std::to_string(long(v[0].number())) + " m " + std::to_string(long(v[1].number())));
    };
    // Every amount is 1.0, so a group's sum is also its number of postings, which the footers can
    // check.
    r.accumulate = [](const Value& acc, output::RecordValues& v) { return Value(acc.number() + v[2].number()); };
    // The account is pushed first and the month second; the level number is also the index of the
    // value that serves as the key.
    for (int level = 0; level < 2; ++level) {
      output::GroupLevel g;
      g.key = [level](const Value&, output::RecordValues& v) { return v[std::size_t(level)]; };
      g.header = [](const Value& key, output::RecordValues&) { return Value("naglowek " + std::to_string(long(key.number()))); };
      // The level is captured by value because the function is called after this loop has ended;
      // bad is captured by reference so that the failures of both levels meet in one counter.
      g.footer = [level, &bad](const Value&, const Value& acc, output::RecordValues& v) {
        // An account holds 200 postings; a month of it 16 or 17.
        (void)v;
        if (level == 0 && acc.number() != 200) ++bad;
        if (level == 1 && (acc.number() < 16 || acc.number() > 17)) ++bad;
        return Value("suma " + std::to_string(acc.number()));
      };
      r.levels.push_back(std::move(g));
    }
    r.width = 80;
    long count = output::MYPRINT(r);
    if (count != kItems || bad != 0) state.SkipWithError("records or group sums wrong");
  }
  state.counters["records_per_s"] = benchmark::Counter(double(state.iterations()) * kItems, benchmark::Counter::kIsRate);
  (void)kAccounts;
}
BENCHMARK(BM_MyPrint_1M_AccountsByMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A million postings: account, description, amount, date; the hits of
// (KWOTA > 500 and OPIS contains "sp") or the month of DATA is 3, counted as
// they are written.
long postingsTable() {
  // Written once per process, with the count kept for later calls. The table is left open, and the
  // filter benchmark reaches it as the workspace's current area.
  static long hits = [] {
    std::string path = (workDir() / "POSTINGS.DBF").string();
    xbase::Workspace::create(path, {{"KONTO", 'C', 10, 0}, {"OPIS", 'C', 30, 0}, {"KWOTA", 'N', 12, 2}, {"DATA", 'D', 8, 0}});
    xbase::Area& a = xbase::workspace().use(path, {.alias = "POSTINGS", .share = xbase::Share::Exclusive});
    const char* const descriptions[] = {"Sprzedaz towarow", "Zakup materialow", "Wyplata", "Usluga spedycji", "Czynsz"};
    long n = 0;
    for (long i = 0; i < kItems; ++i) {
      // The amounts run from 0.25 to 999.25 and are never exactly 500, so the comparison has no
      // borderline case. Record 14 gets 518.25 and, from the month's formula below, March.
      double amount = double((i * 37) % 1000) + 0.25;
      std::string opis = descriptions[i % 5];
      int month = 1 + int((i / 7) % 12);
      a.append();
      a.put("KONTO", Value("201-" + std::to_string(i % 5000)));
      a.put("OPIS", Value(opis));
      a.put("KWOTA", Value(amount, 12, 2));
      a.put("DATA", Value(eval::makeDate(2025, month, 1 + int(i % 28))));
      // Both spellings count, so "Sprzedaz towarow" and "Usluga spedycji" match; the filter agrees
      // with this count only if it ignores case too.
      bool sp = opis.find("Sp") != std::string::npos || opis.find("sp") != std::string::npos;
      if ((amount > 500 && sp) || month == 3) ++n;
    }
    return n;
  }();
  return hits;
}

void BM_OptionsFilter_1M_ThreeConditions(benchmark::State& state) {
  setUp();
  long expected = postingsTable();
  // The conditions below name these fields by position, counted from 1.
  std::vector<output::FilterField> fields = {
      {"KWOTA", "Kwota", "999999999.99", 'N'}, {"OPIS", "Opis", "", 'C'}, {"DATA", "Data", "", 'D'}};
  output::ReportChoices c;
  c.type = "A";
  output::Condition amount, description, month;
  // The open mark here and the close mark on the description put the first two conditions in one
  // parenthesis, joined by '&'; 'U' then joins the month as the alternative, the same grouping as
  // in the count kept by postingsTable().
  amount.field = 1, amount.relation = "> ", amount.value = Value(500), amount.open = 1, amount.connector = '&';
  description.field = 2, description.relation = "$ ", description.value = Value("sp"), description.close = 1,
  description.connector = 'U';
  month.field = 3, month.relation = "$ ", month.value = Value(3);
  c.conditions = {amount, description, month};
  for (auto _ : state) {
    // Applied inside the timed loop, so the result covers setting up the filter as well as walking
    // the records it lets through.
    output::applyChoices(c, fields, "");
    xbase::Area& a = xbase::workspace().area();
    long n = 0;
    for (a.goTop(); !a.eof(); a.skip(1)) ++n;
    if (n != expected) state.SkipWithError("the filter's hits differ from the count kept");
    state.counters["hits"] = double(n);
  }
}
BENCHMARK(BM_OptionsFilter_1M_ThreeConditions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
