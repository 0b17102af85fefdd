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
    fs::path p = base / ("zux_fuzz_xbase_write_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p.string();
  }();
  return d;
}

std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void spit(const std::string& p, const char* d, std::size_t n) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(d, std::streamsize(n));
}

IndexOptions keyed(const char* text) {
  IndexOptions o;
  o.key = compileExpression(text);
  return o;
}

// A small valid table with a memo and an index, kept as bytes.
struct Valid {
  std::string dbf, dbt, ntx;
  Valid() {
    std::string d = folder();
    Workspace::create(d + "/V.DBF", {{"NRDOW", 'C', 10, 0}, {"ZNAK", 'L', 1, 0}, {"OPIS", 'M', 10, 0}});
    Area& a = workspace().use(d + "/V.DBF", {"", Share::Exclusive, false, ""});
    for (int i = 1; i <= 60; ++i) {
      a.append();
      a.put(1, Value("D" + std::to_string(i * 7 % 60)));
      a.put(2, Value(i % 3 == 0));
      if (i % 4 == 0) a.put(3, Value(std::string(std::size_t(i * 13), 'm')));
      if (i % 11 == 0) a.deleteRecord();
    }
    a.createIndex(d + "/V.NTX", keyed("FIELD->NRDOW"));
    workspace().closeAll();
    dbf = slurp(d + "/V.DBF");
    dbt = slurp(d + "/V.DBT");
    ntx = slurp(d + "/V.NTX");
  }
};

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
  static Valid valid;
  if (size < 1) return 0;
  int which = data[0] % 3;
  bool exclusive = (data[0] / 3) % 2 == 1;
  std::string d = folder();
  spit(d + "/T.DBF", valid.dbf.data(), valid.dbf.size());
  spit(d + "/T.DBT", valid.dbt.data(), valid.dbt.size());
  spit(d + "/T.NTX", valid.ntx.data(), valid.ntx.size());
  fs::remove(d + "/N.NTX");
  const char* name = which == 0 ? "/T.DBF" : which == 1 ? "/T.NTX" : "/T.DBT";
  spit(d + name, reinterpret_cast<const char*>(data + 1), size - 1);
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
