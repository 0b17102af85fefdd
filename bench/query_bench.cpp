// The query form over 1,000,000 postings, driven by a key script on the headless
// screen as the user confirms it: an account prefix on the account index with
// 10,000 hits (the seek and the WHILE condition bound the work index), and a
// wildcard on the description, which no index serves (a MYLIKE scan of every
// record). Each leaves its result as the table's order; the counter is the hits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"
#include "register_harness.hpp"
#include "ui/form.hpp"
#include "ui/query.hpp"

using namespace zux;
using eval::Value;

namespace {

constexpr int kPostings = 1000000;
// Every hundredth posting goes to one account: 10,000 hits.
const char* const kHot = "999-01";

struct Postings {
  bench::RegisterBench bench{"query"};
  std::string table, index;
  Postings() {
    ui::registerQueryFunctions();
    table = (bench.root / "DANE" / "OBROTY.DBF").string();
    index = (bench.root / "DANE" / "OBROTY1.NTX").string();
    xbase::Workspace::create(table, {{"KONTO", 'C', 13, 0}, {"TRESC", 'C', 30, 0}, {"WARTOSC", 'N', 17, 2}});
    xbase::Area& a = xbase::workspace().use(table, {.alias = "OBROTY", .share = xbase::Share::Exclusive});
    char konto[16], tresc[40];
    for (int i = 0; i < kPostings; ++i) {
      if (i % 100 == 0) std::snprintf(konto, sizeof konto, "%s", kHot);
      else std::snprintf(konto, sizeof konto, "%03d-%02d", 100 + i % 800, i % 97);
      std::snprintf(tresc, sizeof tresc, "Faktura %d sprzedaz", i);
      a.append(false);
      a.put("KONTO", Value(std::string(konto)));
      a.put("TRESC", Value(std::string(tresc)));
      a.put("WARTOSC", Value(double(i % 100000) / 100.0));
    }
    a.commit();
    a.createIndex(index, {.key = xbase::compileExpression("KONTO")});
    xbase::workspace().close(a.number());
  }
};

std::unique_ptr<Postings> gData;
Postings& data1M() {
  if (!gData) gData = std::make_unique<Postings>();
  return *gData;
}

struct Var : eval::Block {
  Value v;
  Value call(eval::Args& a) override {
    if (a.size() > 0) v = a[0];
    return v;
  }
};

Value field(const std::string& name, const std::string& prompt, int row, std::shared_ptr<Var> v) {
  ui::BGetPtr g = ui::GETNEW(row, 0, v, name);
  ui::GETCARGOPREPARE(g, {}, prompt);
  return g->self();
}

// One confirmed query over the postings, opened shared on the account order:
// the account and description typed; the hits of the result order.
long query(const std::string& konto, const std::string& tresc) {
  Postings& d = data1M();
  xbase::Area& a = xbase::workspace().use(d.table, {.alias = "OBROTY", .share = xbase::Share::Shared});
  a.addIndex(d.index);
  a.setOrder(1);
  auto k = std::make_shared<Var>(), t = std::make_shared<Var>();
  k->v = Value(konto);
  t->v = Value(tresc);
  ui::QueryRequest q;
  q.fields = Value::array({field("konto", "Konto ", 0, k), field("tresc", "Opis ", 1, t)});
  q.descriptors = Value::array({Value::array({Value("FIELD->KONTO"), Value(1.0), Value(false), Value(1.0)}),
                                Value::array({Value("FIELD->TRESC"), Value(0.0), Value(false), Value(0.0)})});
  q.captions = Value::array({Value("Konto")});
  q.keys = Value::array({Value("KONTO")});
  q.mode = ui::QueryRequest::Mode::Leave;
  console::headless()->script(console::parseKeyScript("{PgDn}"));
  long hits = 0;
  if (ui::SZUKAJ_OG(q))
    for (a.goTop(); !a.eof(); a.skip()) ++hits;
  xbase::workspace().close(a.number());
  return hits;
}

void BM_IndexedPrefix(benchmark::State& st) {
  data1M();
  long hits = 0;
  for (auto _ : st) hits = query(std::string(kHot).substr(0, 4), "");
  st.counters["hits"] = double(hits);
  if (hits != kPostings / 100) st.SkipWithError("wrong hit count");
}
BENCHMARK(BM_IndexedPrefix)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WildcardScan(benchmark::State& st) {
  data1M();
  long hits = 0;
  // The postings whose number ends in 7: one in ten.
  for (auto _ : st) hits = query("", "Faktura *7 sprzedaz");
  st.counters["hits"] = double(hits);
  if (hits != kPostings / 10) st.SkipWithError("wrong hit count");
}
BENCHMARK(BM_WildcardScan)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gData.reset(); });
}
