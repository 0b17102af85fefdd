#include "platform/xbase/collate.hpp"

#include <algorithm>
#include <array>

namespace zux::xbase {
namespace {

constexpr std::array<uint8_t, 256> makeWeights() {
  // {base letter, Polish letter that follows it}; Ż follows Ź, which follows Z.
  constexpr uint8_t kAfter[][2] = {
      {0x41, 0xA4}, {0x43, 0x8F}, {0x45, 0xA8}, {0x4C, 0x9D}, {0x4E, 0xE3}, {0x4F, 0xE0},
      {0x53, 0x97}, {0x5A, 0x8D}, {0x8D, 0xBD}, {0x61, 0xA5}, {0x63, 0x86}, {0x65, 0xA9},
      {0x6C, 0x88}, {0x6E, 0xE4}, {0x6F, 0xA2}, {0x73, 0x98}, {0x7A, 0xAB}, {0xAB, 0xBE},
  };
  std::array<uint8_t, 256> w{};
  std::array<int, 256> next{};
  std::array<bool, 256> moved{};
  next.fill(-1);
  for (auto& p : kAfter) {
    next[p[0]] = p[1];
    moved[p[1]] = true;
  }
  int rank = 0;
  for (int b = 0; b < 256; ++b) {
    if (moved[b]) continue;
    for (int c = b; c >= 0; c = next[std::size_t(c)]) w[std::size_t(c)] = static_cast<uint8_t>(rank++);
  }
  return w;
}

}  // namespace

namespace detail {
// Made when the program is built: every key comparison reads it without a
// call or a first-use check.
constinit const std::array<uint8_t, 256> kCollationWeights = makeWeights();
}  // namespace detail

int collate(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  if (int c = collateN(a.data(), b.data(), n)) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace zux::xbase
