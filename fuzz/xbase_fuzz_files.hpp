#pragma once
// The files the table engine's fuzz targets start from: a folder of their own in
// memory, and a small valid table with a memo and an index kept as bytes, copied
// into place before each input and one of them replaced by the input.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"

namespace xbfuzz {

namespace fs = std::filesystem;

// A folder of the process's own, named after the target.
inline std::string folder(const std::string& target) {
  fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  fs::path p = base / ("zux_fuzz_" + target + "_" + std::to_string(::getpid()));
  fs::create_directories(p);
  return p.string();
}

inline std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void spit(const std::string& p, const void* d, std::size_t n) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(d), std::streamsize(n));
}

struct Valid {
  std::string dbf, dbt, ntx;
  explicit Valid(const std::string& d) {
    using namespace zux::xbase;
    using zux::eval::Value;
    Workspace::create(d + "/V.DBF", {{"NRDOW", 'C', 10, 0}, {"ZNAK", 'L', 1, 0}, {"OPIS", 'M', 10, 0}});
    UseOptions uo;
    uo.share = Share::Exclusive;
    Area& a = workspace().use(d + "/V.DBF", uo);
    for (int i = 1; i <= 60; ++i) {
      a.append();
      a.put(1, Value("D" + std::to_string(i * 7 % 60)));
      a.put(2, Value(i % 3 == 0));
      if (i % 4 == 0) a.put(3, Value(std::string(std::size_t(i * 13), 'm')));
      if (i % 11 == 0) a.deleteRecord();
    }
    IndexOptions io;
    io.key = compileExpression("FIELD->NRDOW");
    a.createIndex(d + "/V.NTX", io);
    workspace().closeAll();
    dbf = slurp(d + "/V.DBF");
    dbt = slurp(d + "/V.DBT");
    ntx = slurp(d + "/V.NTX");
  }
  // The valid files as T.DBF, T.DBT and T.NTX, then `name` replaced by the input.
  void lay(const std::string& d, const char* name, const uint8_t* data, std::size_t size) const {
    spit(d + "/T.DBF", dbf.data(), dbf.size());
    spit(d + "/T.DBT", dbt.data(), dbt.size());
    spit(d + "/T.NTX", ntx.data(), ntx.size());
    spit(d + "/" + name, data, size);
  }
};

}  // namespace xbfuzz
