// One 256-byte map per pair of encodings, built on first use from the table's
// rows: the first position of the source row that holds a byte decides (so B3
// read as Windows-1250 is the letter, never the box line).
#include "output/codepage.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

namespace zux::output {

namespace {

constexpr int kChars = 20;
// Rows 1..6 in the order: a, c, e, l, n, o, s, z-acute, z-dot, horizontal line,
// vertical line, then the capitals.
constexpr uint8_t kRows[7][kChars] = {
    {},
    {0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF, 0x97, 0x7C, 0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF},
    {0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xAB, 0xBE, 0xC4, 0xB3, 0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0x8D, 0xBD},
    {0x2C, 0x27, 0x2C, 0x2F, 0x27, 0x27, 0x27, 0x27, 0x27, 0xC4, 0xB3, 0x2C, 0x27, 0x2C, 0x2F, 0x27, 0x27, 0x27, 0x27, 0x27},
    {0x61, 0x63, 0x65, 0x6C, 0x6E, 0x6F, 0x73, 0x7A, 0x7A, 0xC4, 0xB3, 0x41, 0x43, 0x45, 0x4C, 0x4E, 0x4F, 0x53, 0x5A, 0x5A},
    {0xB1, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0xB6, 0xBC, 0xBF, 0xC4, 0xB3, 0xA1, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0xA6, 0xAC, 0xAF},
    {0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA6, 0xA7, 0xC4, 0xB3, 0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA0, 0xA1},
};

// For a source encoding: the table position (1-based) of each byte, 0 when none.
struct Positions {
  std::array<uint8_t, 256> pos{};
};

const Positions& positions(int from) {
  // Per process: built once, read only afterwards.
  static std::array<Positions, 7> table;
  static std::once_flag once;
  std::call_once(once, [] {
    for (int enc = 1; enc <= 6; ++enc)
      for (int i = kChars; i >= 1; --i) table[enc].pos[kRows[enc][i - 1]] = static_cast<uint8_t>(i);
  });
  return table[from];
}

struct Map {
  std::array<uint8_t, 256> to{};
};

const Map& map(int from, int to) {
  // Per process: built once, read only afterwards.
  static std::array<std::array<Map, 7>, 7> maps;
  static std::once_flag once;
  std::call_once(once, [] {
    for (int f = 1; f <= 6; ++f)
      for (int t = 1; t <= 6; ++t) {
        const Positions& p = positions(f);
        for (int b = 0; b < 256; ++b) maps[f][t].to[b] = p.pos[b] ? kRows[t][p.pos[b] - 1] : static_cast<uint8_t>(b);
      }
  });
  return maps[from][to];
}

// A result of many megabytes is asked for in large pages: its first writes then
// take one page fault per 2 MB instead of one per 4 kB, which is most of the
// cost of converting a large text. Only a hint; nothing changes when refused.
void adviseLarge(const char* p, std::size_t n) {
  constexpr uintptr_t kLarge = uintptr_t(2) << 20;
  if (n < 2 * kLarge) return;
  uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
  uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n) & ~(kLarge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

std::string CPXCHANGE(std::string_view text, int from, int to, int* count) {
  if (count) *count = 0;
  if (text.empty() || to <= ENC_NONE || to > ENC_MAZOVIA || from < ENC_1250 || from > ENC_MAZOVIA)
    return std::string(text);
  if (to == ENC_OVERSTRIKE) {
    const Positions& p = positions(from);
    std::size_t hits = 0;
    for (unsigned char c : text) hits += p.pos[c] != 0;
    std::string out;
    out.resize(text.size() + 2 * hits);
    char* o = out.data();
    for (unsigned char c : text) {
      if (int i = p.pos[c]) {
        *o++ = static_cast<char>(kRows[ENC_ASCII][i - 1]);
        *o++ = '\x08';
        *o++ = static_cast<char>(kRows[ENC_OVERSTRIKE][i - 1]);
      } else {
        *o++ = static_cast<char>(c);
      }
    }
    if (count) *count = static_cast<int>(2 * hits);
    return out;
  }
  // A local copy of the map: the stores into the buffer cannot alias it, so the
  // loop runs without reloading the table.
  std::array<uint8_t, 256> m = map(from, to).to;
  std::string out;
  out.reserve(text.size());
  adviseLarge(out.data(), text.size());
  // Converted a piece at a time into a buffer that stays in the cache and appended:
  // the result's memory is written once, not cleared first and written again.
  const auto* in = reinterpret_cast<const uint8_t*>(text.data());
  std::size_t n = text.size();
  uint8_t piece[16384];
  for (std::size_t at = 0; at < n;) {
    std::size_t len = std::min(sizeof piece, n - at), i = 0;
    const uint8_t* src = in + at;
    for (; i + 8 <= len; i += 8) {
      uint8_t b0 = m[src[i]], b1 = m[src[i + 1]], b2 = m[src[i + 2]], b3 = m[src[i + 3]];
      uint8_t b4 = m[src[i + 4]], b5 = m[src[i + 5]], b6 = m[src[i + 6]], b7 = m[src[i + 7]];
      piece[i] = b0;
      piece[i + 1] = b1;
      piece[i + 2] = b2;
      piece[i + 3] = b3;
      piece[i + 4] = b4;
      piece[i + 5] = b5;
      piece[i + 6] = b6;
      piece[i + 7] = b7;
    }
    for (; i < len; ++i) piece[i] = m[src[i]];
    out.append(reinterpret_cast<const char*>(piece), len);
    at += len;
  }
  return out;
}

}  // namespace zux::output
