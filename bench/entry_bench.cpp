// Document entry on large data: the footer sums of a 5,000-line document, a
// credit added to its first position (the position's later records moved up
// under the table lock), and the documents of a month listed from a year of
// 1,000,000 postings by seek.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "booking/entry/entry_documents.hpp"
#include "booking/entry/entry_positions.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "register_harness.hpp"

using namespace zux;
using eval::Value;

namespace {

// A set-up that cannot go on says why and leaves no work folder behind.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "entry benchmark set-up: %s\n", why.c_str());
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("zux-bench-entry-" + std::to_string(::getpid())),
                              ignored);
  std::abort();
}

constexpr long kDocumentLines = 5000;
constexpr long kPostings = 1000000;
constexpr int kPostingsPerDocument = 4;
const char* const kFolder = "\\DANE\\PACZ\\";

// The harness's data folder, saying which question stopped the set-up.
struct Frontend : bench::DataFolder {
  int alert(const std::string& text, const std::vector<std::string>&) override { fail("asked " + text); }
};

struct Data {
  bench::RegisterBench bench{"entry"};
  Frontend frontend;
  Data() {
    data::declareWidthVariables();
    data::setWidthVariables(bench::moduleWidths());
    data::setFrontend(&frontend);
    eval::varSet("PRNTR", Value(0));
    eval::varSet("PRNTF", Value(0));
    std::filesystem::create_directories(bench.dir + "PACZ");
    // The plan and the chart the footer's off-balance test reads.
    if (!data::CREATE_DEFP() || !data::CREATE_KSO() || !data::OPENDEFP(false, "P") ||
        !data::OPENKSO(false, std::nullopt, "P"))
      fail("the plan and the chart");
    if (!data::CREATE_PACZ(kFolder) || !data::OPENPACZ(false, std::nullopt, "", kFolder)) fail("the package");
    xbase::Area& p = *xbase::workspace().find("PACZKA");
    xbase::workspace().select(p.number());
    // One document: position 1 a lone debit, then pairs.
    for (long i = 0; i < kDocumentLines; ++i) {
      if (!data::ADDREC(false)) fail("a line");
      bool lone = i == 0;
      long pos = lone ? 1 : (i - 1) / 2 + 2;
      bool credit = !lone && (i - 1) % 2 == 1;
      p.put("NRDOW", Value("D1"));
      p.put("NR_POZ", Value(int(pos)));
      p.put("KOL_POZ", Value(lone ? 1 : credit ? 2 : 1));
      p.put("KOL_POZP", Value(lone ? 0 : credit ? 1 : 2));
      p.put("STR", Value(credit ? "M" : "W"));
      p.put("KONTO", Value(credit ? "700" : i % 7 == 0 ? "976" : "201"));
      p.put("WARTOSC", Value(double(i % 1000) + 0.5));
      p.commit();
      p.unlock();
    }
    p.setOrder(1);
    // A table made by its creation routine lacks the fields its template adds on
    // the first open: upgraded here without the question.
    if (!data::CREATE_OR() || !data::OPENOR(std::nullopt, "P")) fail("the postings");
    xbase::Area& o = *xbase::workspace().find("OBRROCZ");
    xbase::workspace().select(o.number());
    // Appended with the indexes closed, then indexed once: keeping the indexes
    // up to date record by record makes the set-up take many minutes.
    o.clearIndexes();
    for (long i = 0; i < kPostings; ++i) {
      long doc = i / kPostingsPerDocument;
      if (!data::ADDREC(false)) fail("a posting");
      int month = int(doc % 12) + 1;
      o.put("MM", Value((month < 10 ? "0" : "") + std::to_string(month)));
      o.put("NRDOW", Value("F" + std::to_string(100000 + doc)));
      o.put("NR_POZ", Value(int(i % kPostingsPerDocument / 2 + 1)));
      o.put("KOL_POZ", Value(int(i % 2 + 1)));
      o.put("STR", Value(i % 2 ? "M" : "W"));
      o.put("KONTO", Value(i % 2 ? "700" : "201"));
      o.put("WARTOSC", Value(10.0));
      o.put("DATA_DOW", Value(eval::makeDate(2026, month, 5)));
      o.commit();
      o.unlock();
    }
    data::TAVOCLOSE("OBRROCZ");
    if (!data::OPENOR(std::nullopt, "PI")) fail("the postings indexed");
  }
  ~Data() {
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
  }
  xbase::Area& lines() { return *xbase::workspace().find("PACZKA"); }
  xbase::Area& postings() { return *xbase::workspace().find("OBRROCZ"); }
};

std::unique_ptr<Data> gData;
Data& data() {
  if (!gData) gData = std::make_unique<Data>();
  return *gData;
}

booking::PositionValues first(const char* credit) {
  booking::PositionValues v;
  v.nrdow = "D1";
  v.nrPoz = 1;
  v.debit = "201";
  v.credit = credit;
  v.amount = 10;
  return v;
}

void BM_FooterSums(benchmark::State& state) {
  xbase::Area& lines = data().lines();
  for (auto _ : state) benchmark::DoNotOptimize(booking::documentSums(lines, "D1"));
  state.counters["lines"] = double(kDocumentLines);
}

void BM_CreditAddedToTheFirstPosition(benchmark::State& state) {
  xbase::Area& lines = data().lines();
  for (auto _ : state) {
    state.PauseTiming();
    lines.setOrder(1);
    lines.goTop();
    booking::LoadedPosition lone = booking::WEZ_1POZ(lines, lines.recno());
    state.ResumeTiming();
    if (!booking::PACZ_BREPLACE(lines, first("700"), lone).saved) state.SkipWithError("not saved");
    state.PauseTiming();
    // Back to a lone debit for the next round.
    lines.goTop();
    booking::LoadedPosition pair = booking::WEZ_1POZ(lines, lines.recno());
    if (!booking::PACZ_BREPLACE(lines, first(""), pair).saved) state.SkipWithError("not restored");
    state.ResumeTiming();
  }
}

void BM_DocumentsOfAMonthFromAMillionPostings(benchmark::State& state) {
  xbase::Area& postings = data().postings();
  std::size_t n = 0;
  for (auto _ : state) n = booking::postedDocuments(postings, "03").size();
  state.counters["documents"] = double(n);
  state.counters["postings"] = double(kPostings);
}

}  // namespace

BENCHMARK(BM_FooterSums)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreditAddedToTheFirstPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentsOfAMonthFromAMillionPostings)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gData.reset(); });
}
