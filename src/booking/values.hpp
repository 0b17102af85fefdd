#pragma once
// Small readers shared by the package check and the journal runs.
#include <charconv>
#include <string>
#include <string_view>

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

// Readers of a field's stored bytes (Area::raw), for loops over many records.
// A whole number from a numeric field's text (0 when blank or unreadable).
inline int rawNumber(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  int n = 0;
  std::from_chars(s.data(), s.data() + s.size(), n);
  return n;
}
// A date field's text "yyyymmdd", or "" when it holds no date.
inline std::string rawDate(std::string_view s) {
  if (s.size() != 8) return {};
  for (char c : s)
    if (c < '0' || c > '9') return {};
  return std::string(s);
}

}  // namespace zux::booking::values
