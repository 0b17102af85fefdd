// Feeds arbitrary texts to the expression compiler and evaluator (both modes), to
// TYPE() and to the typed text reader: no crash, leak or hang, only runtime errors.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/eval/eval.hpp"
#include "platform/eval/internal.hpp"

using namespace zux::eval;

namespace {

class Fields : public DataProvider {
 public:
  int area = 1;
  Value values[3] = {Value("201-01       "), Value(makeDate(2024, 1, 31)), Value(42.0, 6, 0)};
  int currentArea() override { return area; }
  void selectArea(int a) override { area = a; }
  int areaOf(std::string_view alias) override { return alias == "KS" ? 1 : alias == "BB" ? 2 : 0; }
  int fieldPos(int, std::string_view name) override {
    return name == "KONTO" ? 1 : name == "DATA_K" ? 2 : name == "NR_POZ" ? 3 : 0;
  }
  Value fieldGet(int, int pos) override { return values[pos - 1]; }
  void fieldPut(int, int pos, const Value& v) override { values[pos - 1] = v; }
  uint64_t layoutStamp(int a) override { return static_cast<uint64_t>(a); }
};

bool setUp() {
  static Fields fields;
  setDataProvider(&fields);
  // Exponential recursion through blocks stays quick with a shallow limit.
  detail::depthLimit() = 12;
  // The fuzzer must not touch files or descriptors.
  for (const char* fn : {"A2F", "F2A", "WRITEARRAY", "READARRAY"})
    registerFunction(fn, [](Args&) { return Value(false); });
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static bool ready = setUp();
  (void)ready;
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  CompileOptions opt;
  opt.mode = data[0] & 1 ? Mode::Restricted : Mode::Full;
  if (data[0] & 2) opt.params = {{"P", Value("x")}};
  guarded([&] {
    ExprPtr e = compile(text, opt);
    e->eval();
    return e->eval();
  });
  if (data[0] & 4) typeOf(text);
  if (data[0] & 8) S2A(text);
  clearVariables();
  return 0;
}
