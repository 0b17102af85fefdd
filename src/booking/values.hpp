#pragma once
// Small readers shared by the package check and the journal runs.
#include <string>

#include "platform/eval/eval.hpp"

namespace zux::booking::values {

// A text value, or "" for anything else.
inline std::string textOf(const eval::Value& v) { return v.isText() ? v.text() : std::string(); }
// A logical setting; false when undefined.
inline bool flag(const char* name) {
  auto v = eval::varValue(name);
  return v && v->logical();
}
// The module's picture of amounts (`MEMWAR`).
inline std::string amountPicture() {
  auto v = eval::varValue("MEMWAR");
  return v && v->isText() ? v->text() : std::string("@E 99,999,999,999.99");
}

}  // namespace zux::booking::values
