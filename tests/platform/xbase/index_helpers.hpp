#pragma once
// What the index tests share: a field of the current area, a model of keys
// sorted as an index holds them, the keys an outside reader walks in a file
// and an expression the engine may only evaluate.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ntx_walker.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/collate.hpp"

namespace idxtest {

using namespace zux::xbase;
using zux::eval::Value;

inline Value field(const char* name) { return workspace().area().get(name); }

inline std::vector<std::pair<std::string, uint32_t>> sortedModel(std::map<uint32_t, std::string> m, bool desc = false) {
  std::vector<std::pair<std::string, uint32_t>> v;
  for (auto& [r, k] : m) v.push_back({k, r});
  std::stable_sort(v.begin(), v.end(), [&](auto& a, auto& b) {
    int c = collate(a.first, b.first);
    if (desc) c = -c;
    return c != 0 ? c < 0 : a.second < b.second;
  });
  return v;
}

inline std::vector<std::pair<std::string, uint32_t>> walked(const std::string& path) {
  std::vector<std::pair<std::string, uint32_t>> v;
  for (auto& it : ntxwalk::read(path).items) v.push_back({it.key, it.recno});
  return v;
}

// An expression the engine may only evaluate (as one a program builds itself):
// the keys and conditions it gives are the evaluator's own.
inline Expression evaluatorOnly(const char* text) {
  Expression e = compileExpression(text);
  e.fromText = false;
  return e;
}

}  // namespace idxtest
