// Transfer orders: FORM_SLOWNIE over a million amounts (their złoty and grosz
// words), and a collective print of 10,000 transfers (the summary slip and the
// attachment list) to a print file, against the page-strip writer printing a
// plain five-column array of the same rows in the same run (the ratio of their
// processor times reported).
#include <benchmark/benchmark.h>

#include <time.h>

#include <filesystem>

#include "output/nprint.hpp"
#include "output/printers.hpp"
#include "output/setup.hpp"
#include "output/sink.hpp"
#include "payments/print.hpp"
#include "payments/transfer.hpp"
#include "payments/words.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "ui/setup.hpp"
#include "support/print_file.hpp"
#include "work_dir.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

constexpr int kAmounts = 1'000'000;
constexpr int kTransfers = 10'000;

fs::path workDir() { return zux::bench::workDir("payments"); }

std::string printFile(const char* name) { return (workDir() / name).string(); }

void setUp() {
  static bool once = [] {
    fs::current_path(workDir());
    console::openHeadless(25, 80);
    ui::setupUi();
    output::setupOutput();
    return true;
  }();
  (void)once;
}

// A plain dot printer of 136 columns writing to the file.
void printTo(const std::string& file) {
  fs::remove(file);
  zux::testing::usePrintFile(file);
}

void BM_FormSlownie_1M(benchmark::State& state) {
  std::vector<Value> amounts;
  amounts.reserve(kAmounts);
  for (int i = 0; i < kAmounts; ++i) amounts.emplace_back(double((i * 7919LL) % 1'000'000'000) / 100.0 + i % 7);
  const std::string zln = "ZLN";
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const Value& a : amounts) bytes += payments::FORM_SLOWNIE(a, zln).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kAmounts);
}
BENCHMARK(BM_FormSlownie_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<payments::Transfer> payroll() {
  std::vector<payments::Transfer> list;
  list.reserve(kTransfers);
  for (int i = 0; i < kTransfers; ++i) {
    payments::TransferParts p;
    p.payer = {"Firma Testowa Sp. z o.o.", "", "", "", "ul. Polna 1", "00-001 Warszawa"};
    p.payerBank = {"Bank Polski S.A.", "", "12 1020 1026 0000 0000 0000", "0001"};
    p.payee = {"Pracownik numer " + std::to_string(i + 1), "", "", "", "", ""};
    p.payeeBank = {"Bank Drugi", "", "34 1140 0000 0000 0000", std::to_string(100000 + i)};
    p.amount = xbase::Money::grosze(100000 + i * 37);
    p.title = {"Wynagrodzenie za marzec 2024", "", "", "", "", "", "", ""};
    p.date = eval::makeDate(2024, 3, 28);
    list.push_back(payments::ARRTOPRZ(p));
  }
  return list;
}

void BM_CollectivePrint_10k(benchmark::State& state) {
  setUp();
  payments::PrintRequest r;
  r.records = payroll();
  r.collective = true;
  r.slip.picture = "999,999,999.99";
  r.slip.decimalComma = true;
  // The same rows as a plain array of five columns, each row's line laid out
  // by the writer's callback.
  std::vector<Value> plain;
  for (int i = 0; i < kTransfers; ++i) {
    const payments::Transfer& t = r.records[std::size_t(i)];
    plain.push_back(Value::array({Value(double(i + 1)), Value(text::trim(t.payeeName)),
                                  Value(payments::squeezeBlanks(t.payeeAccount)), Value(text::trim(t.title)),
                                  Value(t.amount.number(), 17, 2)}));
  }
  // The processor time of this thread: the machine's other work does not count.
  auto cpuMs = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
  };
  for (auto _ : state) {
    printTo(printFile("ZBIORCZY.PRN"));
    double t0 = cpuMs();
    double printed = payments::printOrders(r);
    double t1 = cpuMs();
    printTo(printFile("TABLICA.PRN"));
    auto w = output::NPRINTNEW([](output::NPRINT& w, const Value& item) {
      if (item.isNil()) return;
      const std::vector<Value>& c = item.array()->items;
      w.ADDLINE(Value(text::padLeft(std::to_string(int(c[0].number())), 4) + " " + text::padRight(c[1].text(), 35) +
                      " " + text::padRight(c[2].text(), 20) + " " + text::padRight(c[3].text(), 35) + " " +
                      text::padLeft(eval::transform(c[4], "999,999,999.99"), 17)));
    });
    w->AREXECUTE(plain);
    output::setPrintFile("");
    double t2 = cpuMs();
    if (printed != kTransfers) state.SkipWithError("not every transfer printed");
    double collective = t1 - t0;
    double array = t2 - t1;
    state.counters["collective_ms"] = collective;
    state.counters["array_ms"] = array;
    state.counters["ratio"] = collective / array;
    state.counters["file_kb"] = double(fs::file_size(printFile("ZBIORCZY.PRN"))) / 1024.0;
  }
}
BENCHMARK(BM_CollectivePrint_10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
