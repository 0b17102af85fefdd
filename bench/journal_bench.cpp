// The package check and the journal runs at the sizes of a large year: the form
// check of a 100,000-line package and the refusal of its documents against
// 80,000 postings of the month; the yearly renumbering of 1,000,000 postings
// with the index rebuilds; the check of the journals' month totals over them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "booking/check/check.hpp"
#include "booking/numbering/numbering.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/structures.hpp"
#include "register_harness.hpp"
#include "run_measures.hpp"

using namespace zux;
using eval::Value;

namespace {

const char* const kFolder = "\\DANE\\";
constexpr long kPackageLines = 100000;
constexpr long kMonthPostings = 80000;
constexpr long kYearPostings = 1000000;
// Each code is padded with a blank to three characters. The journal table, the package and the
// postings all take their codes from this list, so every code used below has its record in RDZN.
const char* const kJournals[] = {"DZ ", "KP ", "KW ", "WB ", "FS "};

// Holds the tables all three benchmarks share, built by the constructor. A failed open, create or
// append there aborts the program, so nothing is measured over half-built data.
struct Year {
  bench::RegisterBench bench{"journals"};
  bench::DataFolder frontend;
  Year() {
    data::declareWidthVariables();
    data::setWidthVariables(bench::moduleWidths());
    data::setFrontend(&frontend);
    eval::varSet("MEMMC", Value("202601"));
    eval::varSet("MEMMM", Value("12"));
    eval::varSet("MEMDZDAT", Value(false));
    eval::varSet("MEMDEKR0", Value(true));
    eval::varSet("MEMEMPTRE", Value(true));
    eval::varSet("FKARCHIWUM", Value(false));
    eval::varSet("PACZ_NR", Value("BENCH   "));
    eval::varSet("DIR_PACZ", Value(std::string(kFolder)));
    if (!data::TAVOOPEN(117, {}, "AP")) std::abort();
    xbase::Area& j = *xbase::workspace().find("RDZN");
    for (const char* code : kJournals) {
      if (!j.append()) std::abort();
      j.put("DZIENNIK", Value(code));
      j.put("NAZWAD", Value("Dziennik"));
    }
    j.commit();
    data::TAVOCLOSE("RDZN");
    // The plan of accounts and the chart the check reads, empty.
    if (!data::CREATE_DEFP() || !data::CREATE_KSO() || !data::CREATE_OM() || !data::CREATE_OR()) std::abort();
    fill(133, "OBRMC", kMonthPostings, 12);
    fill(134, "OBRROCZ", kYearPostings, 0);
    if (!data::CREATE_PACZ(kFolder) || !data::OPENPACZ(false, std::nullopt, "XP", kFolder)) std::abort();
    xbase::Area& p = *xbase::workspace().find("PACZKA");
    xbase::workspace().select(p.number());
    for (long i = 0; i < kPackageLines; ++i) {
      long doc = i / 4;
      if (!p.append()) std::abort();
      p.put("NRDOW", Value("D" + std::to_string(100000 + doc)));
      p.put("NR_POZ", Value(int(i % 4 / 2 + 1)));
      p.put("KOL_POZ", Value(int(i % 2 + 1)));
      p.put("STR", Value(i % 2 ? "M" : "W"));
      p.put("KONTO", Value(i % 2 ? "7000000000001" : "2010000000001"));
      // The amount depends on the document alone, so the W and M lines of a position carry the
      // same value and balance.
      p.put("WARTOSC", Value(double(doc % 1000) + 0.5));
      p.put("DATA_K", Value(eval::makeDate(2026, 12, 31)));
      // The remainder by 28 keeps the day between 1 and 28; document 30 gets the 3rd.
      p.put("DATA_DOW", Value(eval::makeDate(2026, 12, int(doc % 28) + 1)));
      p.put("DZIENNIK", Value(kJournals[doc % 5]));
      p.put("TRESC", Value("opis"));
    }
    p.commit();
    data::TAVOCLOSE("PACZKA");
  }
  // Postings of the periods 01..11 (month 0) or of the given period.
  static void fill(int number, const char* alias, long count, int month) {
    if (!data::TAVOOPEN(number, alias, "XNP")) std::abort();
    xbase::Area& a = *xbase::workspace().find(alias);
    for (long i = 0; i < count; ++i) {
      // Month 0 spreads the rows over 1 to 11: row 0 falls in month 1, row 10 in 11, row 11 in 1
      // again. Period 12 is left to the table filled with month 12.
      int mm = month ? month : int(i % 11) + 1;
      if (!a.append()) std::abort();
      a.put("MM", Value(std::string(mm < 10 ? "0" : "") + std::to_string(mm)));
      a.put("DZIENNIK", Value(kJournals[i % 5]));
      // The prefix N keeps these numbers apart from the package's D numbers, so no package
      // document occurs among the postings.
      a.put("NRDOW", Value("N" + std::to_string(i / 2)));
      a.put("NR_POZ", Value(1));
      a.put("KOL_POZ", Value(int(i % 2 + 1)));
      a.put("STR", Value(i % 2 ? "M" : "W"));
      a.put("KONTO", Value("1000000000001"));
      a.put("WARTOSC", Value(double(i % 1000) + 0.25));
      // Days stop at 28 so that the date is also valid in February.
      a.put("DATA_K", Value(eval::makeDate(2026, mm, int(i % 28) + 1)));
      a.put("DATA_DOW", Value(eval::makeDate(2026, mm, int(i % 28) + 1)));
      a.put("TRANS", Value("1"));
    }
    a.commit();
    data::TAVOCLOSE(alias);
    // The standard indexes built once here, so that no run measures their first build.
    if (!data::TAVOOPEN(number, alias, "XP")) std::abort();
    data::TAVOCLOSE(alias);
  }
  // The body runs before the members are destroyed, so the areas are closed and the global pointer
  // to frontend is cleared while that object still exists.
  ~Year() {
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
  }
};

std::unique_ptr<Year> gYear;
// Builds the data on the first call and returns the same object afterwards, so changes one
// benchmark leaves in the tables are there for the next.
Year& year() {
  if (!gYear) gYear = std::make_unique<Year>();
  return *gYear;
}

// Times the form check and the document check together; filling ROBMC and opening the tables stay
// outside the timed loop.
void BM_CheckPackage(benchmark::State& state) {
  year();
  // The work table as posting fills it: the package's lines.
  std::string work = year().bench.dir + "ROBMC.DBF";
  xbase::Workspace::create(work, data::STRUC_OM());
  xbase::workspace().select(137);
  xbase::Area& w = xbase::workspace().use(work, {.alias = "ROBMC", .share = xbase::Share::Exclusive});
  for (long i = 0; i < kPackageLines; ++i) {
    w.append();
    // The number and position must follow the same formulas as the package lines in the
    // constructor, or the two tables would no longer describe the same documents.
    w.put("NRDOW", Value("D" + std::to_string(100000 + i / 4)));
    w.put("NR_POZ", Value(int(i % 4 / 2 + 1)));
  }
  w.commit();
  if (!data::OPENPACZ(false, std::nullopt, "", kFolder) || !data::OPENOM() || !data::OPENDEFP(false, "P") ||
      !data::OPENKSO(false, std::nullopt, "P"))
    std::abort();
  for (auto _ : state) {
    // Fresh results for each iteration, so no sum or total carries over from the one before.
    bool passed = false;
    xbase::Money sum;
    booking::CheckTotals totals;
    if (!booking::FKSPRPK(passed, kFolder, true, sum, totals, "12", true, false))
      state.SkipWithError("the form check did not run");
    booking::KONTR_NRDOW("12");
  }
  // Releases the tables opened here, including the exclusively held ROBMC, before another
  // benchmark uses the shared year.
  xbase::workspace().closeAll();
  state.counters["lines"] = double(kPackageLines);
}

// The year is built before the loop, so its cost is not in the measured time.
void BM_YearlyRenumbering(benchmark::State& state) {
  year();
  bench::PeakMemory peak;
  for (auto _ : state)
    if (!booking::PRZEN_DZ(kFolder, true, 0)) state.SkipWithError("the run did not start");
  peak.report(state);
  state.counters["postings"] = double(kYearPostings + kMonthPostings);
}

void BM_JournalsCheck(benchmark::State& state) {
  year();
  for (auto _ : state) {
    // Declared inside the loop so that each run starts with an empty list.
    std::vector<booking::TdzRow> rows;
    if (!booking::PRZEN_DZ(kFolder, true, 5, &rows)) state.SkipWithError("the run did not start");
    benchmark::DoNotOptimize(rows.size());
  }
  state.counters["postings"] = double(kYearPostings + kMonthPostings);
}

}  // namespace

// Fixed iteration counts stop the library from repeating these long runs while it looks for a
// count of its own.
BENCHMARK(BM_CheckPackage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_YearlyRenumbering)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_JournalsCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  // The callback destroys the year explicitly instead of leaving it to static destruction after
  // main; if no benchmark built one, it does nothing.
  return bench::runBenchmarks(argc, argv, [] { gYear.reset(); });
}
