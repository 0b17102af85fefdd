#pragma once
// Key order of the tables: the Polish collation of code page 852. Each Polish
// letter sorts right after its base letter (A < Ą < B ... Z < Ź < Ż, likewise in
// lower case); every other byte keeps its byte order. This is the only place that
// knows the order; index keys and every comparison of keys go through it.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zux::xbase {

// Weight of each byte: comparing weights compares in collation order.
const uint8_t* collationWeights();

// <0, 0, >0 as a is before, equal to or after b over their common length n.
inline int collateN(const char* a, const char* b, std::size_t n) {
  const uint8_t* w = collationWeights();
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (x != y) return int(w[x]) - int(w[y]);
  }
  return 0;
}

// Whole texts; a shorter text that is a prefix of the other sorts first.
int collate(std::string_view a, std::string_view b);

}  // namespace zux::xbase
