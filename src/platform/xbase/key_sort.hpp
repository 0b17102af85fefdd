#pragma once
// The order of keys as an index build sorts them, for callers outside the
// engine that keep keys of their own in memory.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zux::xbase {

// The order of `cnt` keys of `size` bytes each (one after another) in the index
// collation, reversed for a descending index, equal keys by the number beside
// each in `recnos`: their positions in the arrays.
std::vector<uint32_t> sortKeys(const char* keys, const uint32_t* recnos, std::size_t cnt, int size, bool descending);

}  // namespace zux::xbase
