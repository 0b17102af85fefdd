#pragma once
// Helpers shared by the work-area sources (area*.cpp); not part of the engine's
// interface.
#include <cctype>
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"

namespace zux::xbase::detail {

inline std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

inline bool truthy(const eval::Value& v) { return v.isLogical() && v.logical(); }

}  // namespace zux::xbase::detail
