// One 256-byte map per pair of encodings, built on first use from the table's
// rows: the first position of the source row that holds a byte decides (so B3
// read as Windows-1250 is the letter, never the box line).
#include "output/codepage.hpp"

#include <sys/mman.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
  // The high halves (byte >> 4) of the bytes the map changes, in ascending order:
  // the bytes of every other sixteen come out as they went in.
  std::array<uint8_t, 16> groups{};
  int groupCount = 0;
};

const Map& map(int from, int to) {
  // Per process: built once, read only afterwards.
  static std::array<std::array<Map, 7>, 7> maps;
  static std::once_flag once;
  std::call_once(once, [] {
    for (int f = 1; f <= 6; ++f)
      for (int t = 1; t <= 6; ++t) {
        const Positions& p = positions(f);
        Map& m = maps[f][t];
        for (int b = 0; b < 256; ++b) m.to[b] = p.pos[b] ? kRows[t][p.pos[b] - 1] : static_cast<uint8_t>(b);
        for (int g = 0; g < 16; ++g)
          for (int b = g * 16; b < g * 16 + 16; ++b)
            if (m.to[b] != b) {
              m.groups[m.groupCount++] = static_cast<uint8_t>(g);
              break;
            }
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

// The bytes one at a time through a local copy of the map: the stores cannot
// alias it, so the loop runs without reloading the table.
void convertBytes(const Map& mp, const uint8_t* src, uint8_t* dst, std::size_t len) {
  std::array<uint8_t, 256> m = mp.to;
  std::size_t i = 0;
  for (; i + 8 <= len; i += 8) {
    uint8_t b0 = m[src[i]], b1 = m[src[i + 1]], b2 = m[src[i + 2]], b3 = m[src[i + 3]];
    uint8_t b4 = m[src[i + 4]], b5 = m[src[i + 5]], b6 = m[src[i + 6]], b7 = m[src[i + 7]];
    dst[i] = b0;
    dst[i + 1] = b1;
    dst[i + 2] = b2;
    dst[i + 3] = b3;
    dst[i + 4] = b4;
    dst[i + 5] = b5;
    dst[i + 6] = b6;
    dst[i + 7] = b7;
  }
  for (; i < len; ++i) dst[i] = m[src[i]];
}

#if defined(__x86_64__)
// Thirty-two bytes at a time where the processor has AVX2: for every sixteen the
// map changes, the bytes of that sixteen looked up by their low half in its row
// of the map and put in place of what came in. The rest is done byte by byte.
__attribute__((target("avx2"))) std::size_t convertWide(const Map& mp, const uint8_t* src, uint8_t* dst,
                                                        std::size_t len) {
  const int groups = mp.groupCount;
  __m256i rows[16], highs[16];
  for (int g = 0; g < groups; ++g) {
    rows[g] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mp.to.data() + 16 * mp.groups[g])));
    highs[g] = _mm256_set1_epi8(static_cast<char>(mp.groups[g]));
  }
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 32 <= len; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i lo = _mm256_and_si256(x, low4);
    __m256i hi = _mm256_and_si256(_mm256_srli_epi16(x, 4), low4);
    __m256i r = x;
    for (int g = 0; g < groups; ++g)
      r = _mm256_blendv_epi8(r, _mm256_shuffle_epi8(rows[g], lo), _mm256_cmpeq_epi8(hi, highs[g]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
  }
  return i;
}

// The same sixty-four bytes at a time where it has AVX-512 (byte operations):
// each changed sixteen is a compare into a mask and a lookup put in under it.
__attribute__((target("avx512bw"))) std::size_t convertWider(const Map& mp, const uint8_t* src, uint8_t* dst,
                                                             std::size_t len) {
  const int groups = mp.groupCount;
  __m512i rows[16], highs[16];
  for (int g = 0; g < groups; ++g) {
    rows[g] = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mp.to.data() + 16 * mp.groups[g])));
    highs[g] = _mm512_set1_epi8(static_cast<char>(mp.groups[g]));
  }
  const __m512i low4 = _mm512_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 64 <= len; i += 64) {
    __m512i x = _mm512_loadu_si512(src + i);
    __m512i lo = _mm512_and_si512(x, low4);
    __m512i hi = _mm512_and_si512(_mm512_srli_epi16(x, 4), low4);
    __m512i r = x;
    for (int g = 0; g < groups; ++g)
      r = _mm512_mask_shuffle_epi8(r, _mm512_cmpeq_epi8_mask(hi, highs[g]), rows[g], lo);
    _mm512_storeu_si512(dst + i, r);
  }
  return i;
}

enum class Wide { None, Avx2, Avx512 };

Wide wide() {
  static const Wide w = __builtin_cpu_supports("avx512bw") ? Wide::Avx512
                        : __builtin_cpu_supports("avx2")   ? Wide::Avx2
                                                           : Wide::None;
  return w;
}
#endif

// A piece of the text converted into `dst`.
void convertPiece(const Map& mp, const uint8_t* src, uint8_t* dst, std::size_t len) {
  std::size_t done = 0;
#if defined(__x86_64__)
  if (len >= 32) {
    const Wide w = wide();
    if (w == Wide::Avx512) done = convertWider(mp, src, dst, len);
    if (w != Wide::None) done += convertWide(mp, src + done, dst + done, len - done);
  }
#endif
  convertBytes(mp, src + done, dst + done, len - done);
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
  const Map& mp = map(from, to);
  std::string out;
  out.reserve(text.size());
  adviseLarge(out.data(), text.size());
  // Converted a piece at a time into a buffer that stays in the cache and appended:
  // the result's memory is written once, not cleared first and written again.
  const auto* in = reinterpret_cast<const uint8_t*>(text.data());
  std::size_t n = text.size();
  alignas(64) uint8_t piece[16384];
  for (std::size_t at = 0; at < n;) {
    std::size_t len = std::min(sizeof piece, n - at);
    convertPiece(mp, in + at, piece, len);
    out.append(reinterpret_cast<const char*>(piece), len);
    at += len;
  }
  return out;
}

}  // namespace zux::output
