// Mutated DBF, NTX and DBT files opened by the table engine: every damage must end
// in a runtime error naming the file, never in a crash or a write past the data.
// The first byte chooses which file is mutated; the others are small valid files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/eval/error.hpp"
#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"

namespace fs = std::filesystem;
using namespace zux::xbase;
using zux::eval::Value;

namespace {

std::string folder() {
  static std::string d = [] {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path p = base / ("zux_fuzz_xbase_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p.string();
  }();
  return d;
}

std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void spit(const std::string& p, const uint8_t* d, std::size_t n) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(d), std::streamsize(n));
}

// A small valid table with a memo and an index, kept as bytes.
struct Valid {
  std::string dbf, dbt, ntx;
  Valid() {
    std::string d = folder();
    Workspace::create(d + "/V.DBF", {{"NRDOW", 'C', 10, 0}, {"ZNAK", 'L', 1, 0}, {"OPIS", 'M', 10, 0}});
    Area& a = workspace().use(d + "/V.DBF", {.share = Share::Exclusive});
    for (int i = 1; i <= 60; ++i) {
      a.append();
      a.put(1, Value("D" + std::to_string(i * 7 % 60)));
      a.put(2, Value(i % 3 == 0));
      if (i % 4 == 0) a.put(3, Value(std::string(std::size_t(i * 13), 'm')));
      if (i % 11 == 0) a.deleteRecord();
    }
    a.createIndex(d + "/V.NTX", {.key = compileExpression("FIELD->NRDOW")});
    workspace().closeAll();
    dbf = slurp(d + "/V.DBF");
    dbt = slurp(d + "/V.DBT");
    ntx = slurp(d + "/V.NTX");
  }
};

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
  static Valid valid;
  if (size < 1) return 0;
  int mode = data[0] % 3;
  std::string d = folder();
  auto put = [&](const std::string& name, const std::string& bytes) {
    spit(d + "/" + name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  };
  put("T.DBF", valid.dbf);
  put("T.DBT", valid.dbt);
  put("T.NTX", valid.ntx);
  const char* name = mode == 0 ? "/T.DBF" : mode == 1 ? "/T.NTX" : "/T.DBT";
  spit(d + name, data + 1, size - 1);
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
