#pragma once
// Helpers shared by the work-area sources (area*.cpp); not part of the engine's
// interface.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::xbase::detail {

inline std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Whether a number field's text is exactly what storing its own value would write.
bool canonicalNumber(const char* p, int width, int decimals);

inline bool truthy(const eval::Value& v) { return v.isLogical() && v.logical(); }

// The order of `cnt` keys of `size` bytes each (one after another) in the index
// collation, reversed for a descending index, equal keys by record number: their
// positions in the arrays.
std::vector<uint32_t> sortKeys(const char* keys, const uint32_t* recnos, std::size_t cnt, int size, bool descending);

}  // namespace zux::xbase::detail
