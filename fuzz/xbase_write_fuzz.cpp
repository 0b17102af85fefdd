// Writing through mutated DBF, NTX and DBT files: appends with memos, memo
// rewrites, changed keys, an index build and a pack on damaged files must end in a
// runtime error naming a file or in files the engine can read again, never in a
// crash, a hang or a file grown out of all proportion (a garbage block number
// taken for the place to write). The first byte chooses the file mutated and
// shared or exclusive use; the others are small valid files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/eval/error.hpp"
#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"
#include "xbase_fuzz_files.hpp"

namespace fs = std::filesystem;
using namespace zux::xbase;
using zux::eval::Value;

namespace {

std::string folder() {
  static std::string d = xbfuzz::folder("xbase_write");
  return d;
}

IndexOptions keyed(const char* text) {
  IndexOptions o;
  o.key = compileExpression(text);
  return o;
}

// Each step on its own: one damage may stop one step, not the others.
template <typename F>
void step(F&& f) {
  try {
    f();
  } catch (const zux::eval::RuntimeError&) {
  }
}

void exercise(bool exclusive) {
  std::string d = folder();
  Area* opened = nullptr;
  step([&] { opened = &workspace().use(d + "/T.DBF", {"", exclusive ? Share::Exclusive : Share::Shared, false, ""}); });
  if (!opened) return;
  Area& a = *opened;
  step([&] { a.addIndex(d + "/T.NTX"); });
  for (int i = 0; i < 3; ++i) {
    step([&] {
      if (!a.append()) return;
      a.put(1, Value("F" + std::to_string(i)));
      a.put(3, Value(std::string(std::size_t(100 + 700 * i), 'n')));
      a.unlock();
    });
  }
  for (uint32_t r : {1u, 4u, 8u, 60u}) {
    step([&] {
      a.goTo(r);
      if (!a.lockRecord()) return;
      a.put(3, Value(std::string(std::size_t(r * 37), 'w')));  // grows: new blocks
      a.put(3, Value(std::string("x")));                       // fits: in place
      a.put(1, Value("G" + std::to_string(r)));
      a.unlock();
    });
  }
  step([&] { a.commit(); });
  step([&] { a.createIndex(d + "/N.NTX", keyed("FIELD->NRDOW")); });
  if (exclusive) step([&] { a.pack(); });
  step([&] { workspace().closeAll(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static xbfuzz::Valid valid(folder());
  if (size < 1) return 0;
  int which = data[0] % 3;
  bool exclusive = (data[0] / 3) % 2 == 1;
  std::string d = folder();
  fs::remove(d + "/N.NTX");
  valid.lay(d, which == 0 ? "T.DBF" : which == 1 ? "T.NTX" : "T.DBT", data + 1, size - 1);
  exercise(exclusive);
  try {
    workspace().closeAll();
  } catch (const zux::eval::RuntimeError&) {
  }
  // What was written stays in proportion to what the steps wrote.
  for (const auto& e : fs::directory_iterator(d)) {
    std::error_code ec;
    auto n = fs::file_size(e.path(), ec);
    if (!ec && n > (64u << 20)) {
      std::fprintf(stderr, "%s grew to %ju bytes\n", e.path().c_str(), uintmax_t(n));
      __builtin_trap();
    }
  }
  return 0;
}
