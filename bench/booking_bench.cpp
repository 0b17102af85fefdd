// The headers of a booking package rebuilt from its lines: LICZ_DOW over a
// package of 50,000 lines (12,500 documents of four lines), the lines open as an
// entry run opens them, the headers written and indexed afresh each time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "booking/entry/entry.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "register_harness.hpp"

using namespace zux;
using eval::Value;

namespace {

constexpr long kLines = 50000;
constexpr int kLinesPerDocument = 4;
const char* const kFolder = "\\DANE\\PACZ\\";

// The package, built once per run of the program.
struct Package {
  bench::RegisterBench bench{"booking"};
  bench::DataFolder frontend;
  Package() {
    data::declareWidthVariables();
    data::setWidthVariables(bench::moduleWidths());
    data::setFrontend(&frontend);
    eval::varSet("PRNTR", Value(0));
    std::filesystem::create_directories(bench.dir + "PACZ");
    if (!data::CREATE_PACZ(kFolder) || !data::OPENPACZ(false, std::nullopt, "", kFolder)) std::abort();
    xbase::Area& p = *xbase::workspace().find("PACZKA");
    xbase::workspace().select(p.number());
    eval::Date booked = eval::makeDate(2026, 3, 31);
    for (long i = 0; i < kLines; ++i) {
      long doc = i / kLinesPerDocument;
      if (!data::ADDREC(false)) std::abort();
      p.put("NRDOW", Value("D" + std::to_string(100000 + doc)));
      p.put("NR_POZ", Value(int(i % kLinesPerDocument / 2 + 1)));
      p.put("KOL_POZ", Value(int(i % 2 + 1)));
      p.put("STR", Value(i % 2 ? "M" : "W"));
      p.put("KONTO", Value(i % 2 ? "700" : "201"));
      p.put("WARTOSC", Value(double(doc % 1000) + 0.5));
      p.put("DATA_K", Value(booked));
      p.put("DATA_DOW", Value(eval::makeDate(2026, 3, int(doc % 28) + 1)));
      p.put("DZIENNIK", Value("DZ "));
      p.put("NR_UZYTK", Value(" 0"));
      p.commit();
      p.unlock();
    }
  }
  ~Package() {
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
  }
};

std::unique_ptr<Package> gPackage;

void BM_RebuildHeaders(benchmark::State& state) {
  if (!gPackage) gPackage = std::make_unique<Package>();
  for (auto _ : state) {
    if (!booking::LICZ_DOW(kFolder)) state.SkipWithError("the rebuild failed");
    state.PauseTiming();
    data::TAVOCLOSE("DOWOD");
    state.ResumeTiming();
  }
  state.counters["lines"] = double(kLines);
}

}  // namespace

BENCHMARK(BM_RebuildHeaders)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gPackage.reset(); });
}
