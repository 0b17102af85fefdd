#pragma once
// A small table for the tests of screens and printouts: KOD "K0001".."Knnnn" with
// NAZWA "nazwa n", ordered by KOD, opened exclusively in the current work area.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"

namespace zux::testing {

inline xbase::Area& codeTable(const std::filesystem::path& folder, int n, const std::string& name = "KONTR") {
  std::string path = (folder / (name + ".DBF")).string();
  xbase::Workspace::create(path, {{"KOD", 'C', 5, 0}, {"NAZWA", 'C', 15, 0}});
  xbase::Area& a = xbase::workspace().use(path, {.alias = name, .share = xbase::Share::Exclusive});
  for (int i = 1; i <= n; ++i) {
    char kod[16];
    std::snprintf(kod, sizeof kod, "K%04d", i);
    a.append();
    a.put("KOD", eval::Value(std::string(kod)));
    a.put("NAZWA", eval::Value("nazwa " + std::to_string(i)));
  }
  a.createIndex((folder / (name + ".NTX")).string(), {.key = xbase::compileExpression("KOD")});
  a.goTop();
  return a;
}

}  // namespace zux::testing
