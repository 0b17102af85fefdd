#pragma once
// What the pieces of the index file share: the header's offsets, the sizes of
// the page cache, the change marker and the operation that takes the index's
// semaphore around a shared read or change. Only ntx.cpp, ntx_walk.cpp and
// ntx_write.cpp include it; it changes no page itself.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/xbase/area_internal.hpp"
#include "platform/xbase/dbf.hpp"
#include "platform/xbase/ntx.hpp"

namespace zux::xbase {

namespace ntxfile {

inline constexpr int kMaxDepth = 48;
inline constexpr std::size_t kMaxCachedPages = 65536;
// From this size on an index's pages are cached in memory taken 2 MB at a time.
inline constexpr std::size_t kLargeIndex = CacheMemory::kPiece;
// ... once it holds this many: an open reads the root, a check or a seek a few
// pages more, and a piece costs the clearing of all of it at its first touch
// (or one kept for the next file that reads much).
inline constexpr std::size_t kPagesBeforePieces = 64;
// Pages a scan of a shared index keeps before giving them up (4 MB).
inline constexpr std::size_t kScanCachedPages = 4096;
// Leaves a step of a scan of a shared index reads ahead under the semaphore,
// and a step of an index used alone (or held) when the next leaves are not at
// hand: neighbours in the file come in one read instead of one read each.
inline constexpr int kLeavesAhead = 8;
inline constexpr int kLeavesAheadAlone = 16;
inline constexpr int kOffKeyText = 22, kOffUnique = 278, kOffDescend = 280, kOffFor = 282, kOffTag = 538;
inline constexpr int kTextMax = 256;
// The change marker in the header's reserved bytes: "ZUXW" and a count. Other
// programs leave these bytes alone or write zeros (a new index has none).
inline constexpr int kOffBusy = 1016;
inline constexpr unsigned char kBusyMagic[4] = {'Z', 'U', 'X', 'W'};

// The marker's eight bytes for a count (all zero for none).
inline void encodeBusy(unsigned char* at, uint32_t n) {
  std::memset(at, 0, 8);
  if (n) {
    std::memcpy(at, kBusyMagic, 4);
    put32(at + 4, n);
  }
}

inline std::string cText(const unsigned char* p, int max) {
  int n = 0;
  while (n < max && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), std::size_t(n));
}
}  // namespace ntxfile

class Ntx::Op {
 public:
  Op(Ntx& n, bool write) : n_(n), write_(write) {
    // Within an update the semaphore is held and the header was read: the cached
    // pages are the index, and the changes are written at its end.
    if (n_.updating_) return;
    if (n_.cachedNo_.size() >= ntxfile::kMaxCachedPages) {
      n_.flush();
      n_.dropCache();
      ++n_.stamp_;
    }
    if (!n_.shared_) return;
    // Held under the table's file lock: nobody else changes the index, so the
    // pages read (and changed) since the hold began are the index.
    if (n_.held_ && n_.heldFresh_) return;
    n_.takeSemaphore(write);
    locked_ = true;
    try {
      n_.readHeader();
    } catch (...) {
      n_.file_.unlock(kIndexLock, 1);
      throw;
    }
    if (n_.held_) n_.heldFresh_ = true;
    n_.batchSteps_ = kBatchSteps;
    n_.batchUntil_ = std::chrono::steady_clock::now() + kBatchTime;
  }
  void done() {
    if (locked_ && write_ && n_.dirtyHeader_ && !n_.held_) n_.writeDirty();
    done_ = true;
  }
  ~Op() {
    if (!locked_) return;
    if (write_ && !done_ && n_.dirtyHeader_) {  // failed half way: forget what was not written
      n_.dropCache();
      n_.dirtyHeader_ = false;
      ++n_.stamp_;
    }
    n_.file_.unlock(kIndexLock, 1);
  }

 private:
  Ntx& n_;
  bool write_;
  bool locked_ = false;
  bool done_ = false;
};

}  // namespace zux::xbase
