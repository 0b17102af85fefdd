#pragma once
// A hash of a fixed number of bytes (a key laid out as stored: an account, a
// document and its positions), for the in-memory tables that find a million
// lines' keys: eight bytes a step, the last few together, then mixed so that
// the low bits a table masks with depend on every byte. Never stored: only
// tables of one run use it.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zux::os {

inline uint64_t hashBytes(const char* p, std::size_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  if (i < n) {
    uint64_t w = 0;
    std::memcpy(&w, p + i, n - i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  }
  h ^= h >> 29;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

}  // namespace zux::os
