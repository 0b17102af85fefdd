#pragma once
// A small, separate reader of NTX files written from the published page layout,
// used to check the engine's files from the outside. It shares no code with the
// engine on purpose.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace ntxwalk {

struct Item {
  std::string key;
  uint32_t recno;
};

struct Index {
  int signature = 0, keySize = 0, maxKeys = 0;
  std::string keyText, forText;
  bool unique = false, descending = false;
  std::vector<Item> items;     // in tree order
  std::vector<uint32_t> pages; // the pages of the tree
  std::vector<uint32_t> free;  // the free list, from its head
  uint32_t fileSize = 0;
};

inline uint32_t u16(const std::string& b, std::size_t at) {
  return uint32_t(uint8_t(b.at(at))) | uint32_t(uint8_t(b.at(at + 1))) << 8;
}
inline uint32_t u32(const std::string& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

inline void walkPage(const std::string& f, Index& ix, uint32_t page, std::vector<Item>& out, int depth) {
  if (depth > 40 || page == 0 || page % 1024 != 0 || page + 1024 > f.size()) throw std::runtime_error("bad page");
  ix.pages.push_back(page);
  uint32_t n = u16(f, page);
  for (uint32_t i = 0; i <= n; ++i) {
    uint32_t item = page + u16(f, page + 2 + 2 * i);
    uint32_t child = u32(f, item);
    if (child) walkPage(f, ix, child, out, depth + 1);
    if (i < n) out.push_back({f.substr(item + 8, std::size_t(ix.keySize)), u32(f, item + 4)});
  }
}

// The free list: the header's bytes 8-11 point at the first free page; a free page
// has no keys and keeps the next one in the child field of the item that its
// offset slot 0 points at.
inline void readFreeList(const std::string& f, Index& ix) {
  for (uint32_t page = u32(f, 8); page != 0;) {
    if (page % 1024 != 0 || page + 1024 > f.size() || ix.free.size() > f.size() / 1024)
      throw std::runtime_error("bad free page");
    if (u16(f, page) != 0) throw std::runtime_error("free page with keys");
    ix.free.push_back(page);
    page = u32(f, page + u16(f, page + 2));
  }
}

inline Index read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (f.size() < 1024) throw std::runtime_error("short file");
  Index ix;
  ix.signature = int(u16(f, 0));
  ix.keySize = int(u16(f, 14));
  ix.maxKeys = int(u16(f, 18));
  ix.keyText = std::string(f.c_str() + 22);
  ix.unique = f[278] != 0;
  ix.descending = f[280] != 0;
  ix.forText = std::string(f.c_str() + 282);
  ix.fileSize = uint32_t(f.size());
  walkPage(f, ix, u32(f, 4), ix.items, 0);
  readFreeList(f, ix);
  return ix;
}

}  // namespace ntxwalk
