// Evaluating a compiled index key over the records of a table, as the table engine
// does while it builds or updates an index.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/eval/eval.hpp"
#include "platform/eval/record_plan.hpp"

using namespace zux::eval;

namespace {

// One area with the fields KONTO C13, DATA_K D, NR_POZ N6 and a record pointer.
// `asBytes`: its records are also shown whole, as the table engine keeps them
// (the deleted flag, then the fields as an xBase table writes them).
class Records : public DataProvider {
 public:
  explicit Records(int n, bool asBytes) : asBytes_(asBytes) {
    for (int i = 0; i < n; ++i) {
      char konto[16];
      std::snprintf(konto, sizeof konto, "%03d-%02d       ", i % 1000, i % 100);
      const int month = 1 + i % 12, day = 1 + i % 28;
      rows_.push_back({Value(std::string(konto, 13)), Value(makeDate(2024, month, day)),
                       Value(static_cast<double>(i), 6, 0)});
      char rec[64];
      std::snprintf(rec, sizeof rec, " %.13s2024%02d%02d%6d", konto, month, day, i);
      bytes_.append(rec, kLength);
    }
  }
  void next() {
    if (++rec_ == rows_.size()) rec_ = 0;
  }
  int currentArea() override { return 1; }
  void selectArea(int) override {}
  int areaOf(std::string_view alias) override { return alias == "KS" ? 1 : 0; }
  int fieldPos(int, std::string_view name) override {
    return name == "KONTO" ? 1 : name == "DATA_K" ? 2 : name == "NR_POZ" ? 3 : 0;
  }
  Value fieldGet(int, int pos) override { return rows_[rec_][static_cast<std::size_t>(pos - 1)]; }
  // The value it holds, shown where it is.
  bool fieldView(int, int pos, FieldView& out) override {
    return out.show(rows_[rec_][static_cast<std::size_t>(pos - 1)]);
  }
  void fieldPut(int, int, const Value&) override {}
  uint64_t layoutStamp(int) override { return 1; }
  bool recordAtHand(RecordAtHand& out) override {
    if (!asBytes_) return false;
    out.bytes = bytes_.data() + rec_ * kLength;
    out.fields = &fields_;
    out.area = 1;
    out.stamp = 1;
    return true;
  }

 private:
  static constexpr std::size_t kLength = 1 + 13 + 8 + 6;
  bool asBytes_;
  std::vector<std::vector<Value>> rows_;
  std::string bytes_;
  const std::vector<RecordField> fields_ = {{"KONTO", 'C', 13, 0, 1}, {"DATA_K", 'D', 8, 0, 14}, {"NR_POZ", 'N', 6, 0, 22}};
  std::size_t rec_ = 0;
};

// A key as the table engine evaluates it for each record of an index it builds
// or updates: its text into room kept from record to record.
void runKey(benchmark::State& state, const char* text, bool asBytes = true) {
  Records records(1000, asBytes);
  setDataProvider(&records);
  ExprPtr key = compile(text);
  TextBuffer room;
  Value other;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key->evalText(room, other));
    benchmark::DoNotOptimize(room.view().data());
    records.next();
  }
  state.SetItemsProcessed(state.iterations());
  setDataProvider(nullptr);
}

// A condition (an index's FOR, a filter) gives its value.
void runCondition(benchmark::State& state, const char* text) {
  Records records(1000, false);
  setDataProvider(&records);
  ExprPtr cond = compile(text);
  for (auto _ : state) {
    Value v = cond->eval();
    benchmark::DoNotOptimize(v);
    records.next();
  }
  state.SetItemsProcessed(state.iterations());
  setDataProvider(nullptr);
}

void BM_IndexKey(benchmark::State& state) { runKey(state, "KONTO+DTOS(DATA_K)+STR(NR_POZ,6)"); }
BENCHMARK(BM_IndexKey);

// The same key over a provider that shows its fields one by one only.
void BM_IndexKeyFromValues(benchmark::State& state) { runKey(state, "KONTO+DTOS(DATA_K)+STR(NR_POZ,6)", false); }
BENCHMARK(BM_IndexKeyFromValues);

void BM_AliasedKey(benchmark::State& state) { runKey(state, "FIELD->KONTO+DESCEND(DTOS(FIELD->DATA_K))"); }
BENCHMARK(BM_AliasedKey);

void BM_Condition(benchmark::State& state) { runCondition(state, "NR_POZ > 500 .AND. LEFT(KONTO,3) = '201'"); }
BENCHMARK(BM_Condition);

void BM_Compile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(compile("KONTO+DTOS(DATA_K)+STR(NR_POZ,6)"));
}
BENCHMARK(BM_Compile);

}  // namespace

BENCHMARK_MAIN();
