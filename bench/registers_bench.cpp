// The form engine over the postings of a year: 1,000,000 records of OBRROCZ
// (catalogue 134, opened through the catalogue with its four indexes) in the
// order of accounts. Each movement of a register's page is timed with its
// redraw (twenty rows of five columns) inside a running form, once over a text
// scope of 50,000 records (one account group) and once over a sparse condition
// (one record in a hundred, spread through the order).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/structures.hpp"
#include "data/widths.hpp"
#include "register_harness.hpp"

using namespace zux;
using eval::Value;

namespace {

constexpr long kRecords = 1000000;
constexpr int kPostings = 134;


// The root with OBRROCZ and its indexes, built once per run of the program.
struct Postings {
  bench::RegisterBench bench{"registers"};
  bench::DataFolder frontend;
  Postings() {
    data::declareWidthVariables();
    data::setWidthVariables(bench::moduleWidths());
    data::setFrontend(&frontend);
    eval::varSet("PRNPRZER", Value(0));
    build();
  }
  ~Postings() {
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
  }
  void build() {
    const std::string& dir = bench.dir;
    // The catalogue's postings keep the date of their last change too.
    xbase::Structure structure = data::STRUC_OR(bench::moduleWidths());
    structure.push_back({"DAT_ZMIANA", 'D', 8, 0});
    xbase::Workspace::create(dir + "OBRROCZ.DBF", structure);
    xbase::Workspace ws;
    xbase::Area& a = ws.use(dir + "OBRROCZ.DBF", {.share = xbase::Share::Exclusive});
    const int konto = a.fieldPos("KONTO"), mm = a.fieldPos("MM"), nrdow = a.fieldPos("NRDOW");
    const int tresc = a.fieldPos("TRESC"), wartosc = a.fieldPos("WARTOSC"), nrPoz = a.fieldPos("NR_POZ");
    const int lp = a.fieldPos("LP"), dziennik = a.fieldPos("DZIENNIK");
    char buf[32];
    for (long i = 0; i < kRecords; ++i) {
      a.append();
      // Twenty account groups of 50,000; in the order of accounts every
      // hundredth record of a group has NR_POZ 0.
      std::snprintf(buf, sizeof buf, "1%02ld-%06ld", i % 20, i / 20);
      a.put(konto, Value(std::string(buf)));
      std::snprintf(buf, sizeof buf, "%02ld", (i / 20) % 12 + 1);
      a.put(mm, Value(std::string(buf)));
      std::snprintf(buf, sizeof buf, "D%ld", i);
      a.put(nrdow, Value(std::string(buf)));
      std::snprintf(buf, sizeof buf, "Pozycja %ld", i);
      a.put(tresc, Value(std::string(buf)));
      a.put(wartosc, Value(double(i % 100000) / 4.0, 17, 2));
      a.put(nrPoz, Value(double((i / 20) % 100), 6, 0));
      a.put(lp, Value(std::to_string(i % 999999)));
      a.put(dziennik, Value("01"));
    }
    a.commit();
    auto entry = data::TAVOFILE(kPostings);
    for (const data::IndexDef& ix : entry->indexes) {
      xbase::IndexOptions o;
      o.key = xbase::compileExpression(ix.key);
      a.createIndex(dir + ix.file, o);
    }
    ws.closeAll();
  }
};

// Made on first use and removed before the program's statics go.
std::unique_ptr<Postings> gPostings;
Postings& postings() {
  if (!gPostings) gPostings = std::make_unique<Postings>();
  return *gPostings;
}

Value columns() {
  auto column = [](const char* field, int col, const char* picture) {
    return Value::array({Value(), Value(), Value(), Value(""), picture ? Value(picture) : Value(), Value(0), Value(col),
                         Value(field)});
  };
  return Value::array({column("KONTO", 1, nullptr), column("MM", 15, nullptr), column("NRDOW", 18, nullptr),
                       column("TRESC", 29, nullptr), column("WARTOSC", 60, "99999999999.99")});
}

// Runs the form with the scope; inside it `prepare` and `timed` run for every
// iteration, only `timed` counted.
void inForm(benchmark::State& state, const char* scope, const std::function<void()>& prepare,
            const std::function<void()>& timed) {
  postings();
  registers::FormDefinition d;
  d.top = 3, d.left = 0, d.bottom = 22, d.right = 78;
  d.table = kPostings;
  d.scope = Value(scope);
  d.rows = 1;
  registers::SETPCARGO(columns());
  bench::inRegister(state, prepare, timed, [&] { registers::NFORM(d); });
}

const char* const kGroup = "'105'";              // 50,000 records
const char* const kSparse = "FIELD->NR_POZ == 0";  // 10,000 records, one in a hundred

void home(benchmark::State& s, const char* scope) { inForm(s, scope, registers::F_DPEND, registers::F_DPHOME); }
void end(benchmark::State& s, const char* scope) { inForm(s, scope, registers::F_DPHOME, registers::F_DPEND); }
void pageDown(benchmark::State& s, const char* scope) { inForm(s, scope, registers::F_DPHOME, registers::F_DPDN); }
void pageUp(benchmark::State& s, const char* scope) { inForm(s, scope, registers::F_DPEND, registers::F_DPUP); }
// Up from the top row of the second page: the page scrolls by one record.
void up(benchmark::State& s, const char* scope) {
  inForm(
      s, scope,
      [] {
        registers::F_DPHOME();
        registers::F_DPDN();
      },
      registers::F_LUP);
}

void BM_TextScope_Home(benchmark::State& s) { home(s, kGroup); }
void BM_TextScope_End(benchmark::State& s) { end(s, kGroup); }
void BM_TextScope_PgDn(benchmark::State& s) { pageDown(s, kGroup); }
void BM_TextScope_PgUp(benchmark::State& s) { pageUp(s, kGroup); }
void BM_TextScope_Up(benchmark::State& s) { up(s, kGroup); }
void BM_SparseScope_Home(benchmark::State& s) { home(s, kSparse); }
void BM_SparseScope_End(benchmark::State& s) { end(s, kSparse); }
void BM_SparseScope_PgDn(benchmark::State& s) { pageDown(s, kSparse); }
void BM_SparseScope_PgUp(benchmark::State& s) { pageUp(s, kSparse); }
void BM_SparseScope_Up(benchmark::State& s) { up(s, kSparse); }

}  // namespace

BENCHMARK(BM_TextScope_Home)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextScope_End)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextScope_PgDn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextScope_PgUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextScope_Up)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseScope_Home)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseScope_End)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseScope_PgDn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseScope_PgUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseScope_Up)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gPostings.reset(); });
}
