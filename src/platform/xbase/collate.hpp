#pragma once
// Key order of the tables: the Polish collation of code page 852. Each Polish
// letter sorts right after its base letter (A < Ą < B ... Z < Ź < Ż, likewise in
// lower case); every other byte keeps its byte order. This is the only place that
// knows the order; index keys and every comparison of keys go through it.
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string_view>

namespace zux::xbase {

namespace detail {
extern const std::array<uint8_t, 256> kCollationWeights;
}

// Weight of each byte: comparing weights compares in collation order.
inline const uint8_t* collationWeights() { return detail::kCollationWeights.data(); }

// <0, 0, >0 as a is before, equal to or after b over their common length n.
inline int collateN(const char* a, const char* b, std::size_t n) {
  const uint8_t* w = collationWeights();
  std::size_t i = 0;
  // Keys share long prefixes: find the first differing byte eight at a time.
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      uint64_t d = x ^ y;
      i += std::endian::native == std::endian::little ? std::size_t(std::countr_zero(d)) / 8
                                                       : std::size_t(std::countl_zero(d)) / 8;
      return int(w[static_cast<uint8_t>(a[i])]) - int(w[static_cast<uint8_t>(b[i])]);
    }
  }
  for (; i < n; ++i) {
    uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (x != y) return int(w[x]) - int(w[y]);
  }
  return 0;
}

// Whole texts; a shorter text that is a prefix of the other sorts first.
int collate(std::string_view a, std::string_view b);

}  // namespace zux::xbase
