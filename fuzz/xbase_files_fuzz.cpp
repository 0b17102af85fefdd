// Mutated DBF, NTX and DBT files opened by the table engine: every damage must end
// in a runtime error naming the file, never in a crash or a write past the data.
// The first byte chooses which file is mutated; the others are small valid files.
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
  static std::string d = xbfuzz::folder("xbase");
  return d;
}

void exercise(int mode) {
  std::string d = folder();
  Area& a = workspace().use(d + "/T.DBF", {.share = mode == 1 ? Share::Exclusive : Share::Shared});
  long steps = 0;
  {
    ShowDeleted show;
    for (a.goTop(); !a.eof() && steps < 2000; a.skip(), ++steps)
      for (int f = 1; f <= a.fieldCount(); ++f) a.get(f);
  }
  if (mode == 1) {
    a.addIndex(d + "/T.NTX");
    for (a.goTop(); !a.eof() && steps < 4000; a.skip()) ++steps;
    for (a.goBottom(); !a.bof() && steps < 6000; a.skip(-1)) ++steps;
    a.seek(Value("D3"));
    a.seek(Value("D5"), true, true);
    a.checkIndex();
    // Changes through the damaged tree.
    a.append();
    a.put(1, Value("D77"));
    a.goTo(2);
    a.put(1, Value("D1"));
    a.goTo(3);
    a.deleteRecord();
    a.commit();
    a.checkIndex();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static xbfuzz::Valid valid(folder());
  if (size < 1) return 0;
  int mode = data[0] % 3;
  std::string d = folder();
  valid.lay(d, mode == 0 ? "T.DBF" : mode == 1 ? "T.NTX" : "T.DBT", data + 1, size - 1);
  try {
    exercise(mode);
  } catch (const zux::eval::RuntimeError&) {
  }
  try {
    workspace().closeAll();
  } catch (const zux::eval::RuntimeError&) {
  }
  return 0;
}
