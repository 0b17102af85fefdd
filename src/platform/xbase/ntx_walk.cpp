// The index's walks: keys compared, descents, seeks, steps forwards and
// backwards with the leaves read ahead, and the whole tree walked for a check.
// It changes no page; inserts and removals are ntx_write.cpp.
#include "platform/xbase/ntx.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_set>

#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/xbase/area_internal.hpp"
#include "platform/xbase/collate.hpp"
#include "platform/xbase/dbf.hpp"
#include "platform/xbase/ntx_internal.hpp"

namespace zux::xbase {

using namespace zux::literals;
using namespace ntxfile;

int Ntx::compareKeys(const char* a, const char* b, std::size_t n) const {
  int c = collateN(a, b, n);
  return h_.descending ? -c : c;
}

// mode 0: first entry >= key prefix; 1: first entry > key prefix; 2: first >= (key, recno).
int Ntx::cmpEntry(Page& p, int i, const char* key, std::size_t len, uint32_t recno, int mode) {
  unsigned char* it = item(p, i);
  int c = compareKeys(reinterpret_cast<const char*>(it + 8), key, len);
  if (c != 0) return c;
  if (mode == 1) return -1;
  if (mode == 2) {
    uint32_t r = le32(it + 4);
    return r < recno ? -1 : r > recno ? 1 : 0;
  }
  return 0;
}

// The position of (key, recno) in a page: the first entry not lower.
int Ntx::lowerBound(Page& p, const char* key, std::size_t len, uint32_t recno) {
  int lo = 0, hi = count(p);
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (cmpEntry(p, mid, key, len, recno, 2) >= 0) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

bool Ntx::descend(Cursor& c, const char* key, std::size_t len, uint32_t recno, int mode) {
  c.path.clear();
  uint32_t off = h_.root;
  for (;;) {
    if (c.path.size() > kMaxDepth) fail(eval::EG_CORRUPTION, path(), "Indeks zapętlony lub zbyt głęboki"_cp);
    Page& p = page(off);
    prefetch(p);
    int lo = 0, hi = count(p);
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (cmpEntry(p, mid, key, len, recno, mode) >= 0) hi = mid;
      else lo = mid + 1;
    }
    c.path.push_back({off, lo});
    uint32_t ch = child(p, lo);
    if (!ch) break;
    off = ch;
  }
  return settle(c);
}

bool Ntx::settle(Cursor& c) {
  while (!c.path.empty()) {
    auto [off, i] = c.path.back();
    if (i < count(page(off))) {
      fill(c);
      return true;
    }
    c.path.pop_back();
  }
  c.valid = false;
  return false;
}

void Ntx::fill(Cursor& c) {
  auto [off, i] = c.path.back();
  unsigned char* it = item(page(off), i);
  c.recno = le32(it + 4);
  c.key.assign(reinterpret_cast<char*>(it + 8), h_.keySize);
  c.stamp = stamp_;
  c.valid = true;
}

// Finds the entry (key, recno). Equal keys normally stand in record order, but
// other programs add a key after all its equal keys, so when the quick search
// misses, the whole run of equal keys is looked through.
bool Ntx::find(Cursor& c, const char* key, std::size_t len, uint32_t recno) {
  if (descend(c, key, len, recno, 2) && c.recno == recno && compareKeys(c.key.data(), key, len) == 0) return true;
  if (!descend(c, key, len, 0, 0)) return false;
  while (compareKeys(c.key.data(), key, len) == 0) {
    if (c.recno == recno) return true;
    if (!advance(c)) return false;
  }
  return false;
}

// The position again after the tree changed: the same entry, or the one after it.
bool Ntx::revalidate(Cursor& c) {
  if (!c.valid) return false;
  if (c.stamp == stamp_) return true;
  std::string key = c.key;
  uint32_t rec = c.recno;
  if (find(c, key.data(), key.size(), rec)) return true;
  descend(c, key.data(), key.size(), rec, 2);
  return false;
}

bool Ntx::first(Cursor& c) {
  Op op(*this, false);
  c.path.clear();
  uint32_t off = h_.root;
  for (;;) {
    if (c.path.size() > kMaxDepth) fail(eval::EG_CORRUPTION, path(), "Indeks zapętlony lub zbyt głęboki"_cp);
    c.path.push_back({off, 0});
    uint32_t ch = child(page(off), 0);
    if (!ch) break;
    off = ch;
  }
  return settle(c);
}

static bool stepBack(std::vector<std::pair<uint32_t, int>>& path) {
  while (!path.empty()) {
    if (path.back().second > 0) {
      --path.back().second;
      return true;
    }
    path.pop_back();
  }
  return false;
}

bool Ntx::last(Cursor& c) {
  Op op(*this, false);
  c.path.clear();
  uint32_t off = h_.root;
  for (;;) {
    if (c.path.size() > kMaxDepth) fail(eval::EG_CORRUPTION, path(), "Indeks zapętlony lub zbyt głęboki"_cp);
    Page& p = page(off);
    int n = count(p);
    c.path.push_back({off, n});
    uint32_t ch = child(p, n);
    if (!ch) break;
    off = ch;
  }
  if (!stepBack(c.path)) {
    c.valid = false;
    return false;
  }
  fill(c);
  return true;
}

std::optional<bool> Ntx::edgeAtHand(Cursor& c, bool bottom) {
  // Unshared, updating or under the file lock the semaphore is not taken anyway.
  if (!shared_ || updating_ || held_ || busyMine_ || cachedNo_.empty() || !cached(h_.root)) return std::nullopt;
  // A writer writes its pages first and the header last, with the version raised:
  // a header still carrying the version our pages were read at means they are the
  // tree as it stands (or stood a moment ago, before a change still being written),
  // whole. Any other bytes, torn or new, send the caller the usual way.
  static const std::string kBadHeader = "Uszkodzony nagłówek indeksu"_cp;
  unsigned char raw[kNtxPage];
  file_.readExact(0, raw, sizeof raw, kBadHeader);
  const bool busy = std::memcmp(raw + kOffBusy, kBusyMagic, 4) == 0 && le32(raw + kOffBusy + 4) != 0;
  if (busy || le16(raw + 2) != h_.version || le32(raw + 4) != h_.root || le32(raw + 8) != h_.freePage)
    return std::nullopt;
  c.path.clear();
  for (uint32_t off = h_.root;;) {
    Page* p = cached(off);
    if (!p || c.path.size() > kMaxDepth) return std::nullopt;
    const int i = bottom ? count(*p) : 0;
    c.path.push_back({off, i});
    off = child(*p, i);
    if (!off) break;
  }
  if (!bottom) return settle(c);
  if (!stepBack(c.path)) {
    c.valid = false;
    return false;
  }
  fill(c);
  return true;
}

bool Ntx::stepCached(const Cursor& c) const {
  if (!c.valid || c.stamp != stamp_ || c.path.empty()) return false;
  // The pages of the path are cached while the stamp holds (the cache is only
  // ever dropped whole, with a new stamp); the children below the next item may not be.
  const Page* p = cached(c.path.back().first);
  int i = c.path.back().second + 1;
  if (!p || i > le16(p->raw)) return false;
  uint32_t ch = le32(p->raw + le16(p->raw + 2 + 2 * i));
  for (std::size_t depth = c.path.size(); ch; ++depth) {
    if (depth > kMaxDepth || !(p = cached(ch))) return false;
    ch = le32(p->raw + le16(p->raw + 2));
  }
  return true;
}

bool Ntx::next(Cursor& c, bool batch) {
  if (batch && shared_ && batchSteps_ > 0 && stepCached(c) && std::chrono::steady_clock::now() < batchUntil_) {
    --batchSteps_;
    return advance(c);
  }
  // A scan of a large shared index would keep every page it passed; the pages
  // are read again under the semaphore anyway when another program changes
  // the index, so past a few megabytes they are given up (their memory serves
  // the next ones) and the position found again by its key.
  if (batch && shared_ && !held_ && !updating_ && !dirtyHeader_ && dirtyNo_.empty() &&
      cachedNo_.size() >= kScanCachedPages) {
    dropCache();
    ++stamp_;
  }
  Op op(*this, false);
  if (!c.valid) return false;
  if (c.stamp != stamp_ && !revalidate(c)) return c.valid;  // already on the following entry
  const bool ok = advance(c);
  if (ok && batch && shared_) readLeavesAhead(c, kLeavesAhead);
  else if (ok && (!shared_ || held_) && nextChildMissing(c)) readLeavesAhead(c, kLeavesAheadAlone);
  return ok;
}

bool Ntx::nextChildMissing(const Cursor& c) {
  // On a leaf the next step stays there or goes up: nothing to read.
  // The cursor's page is at hand: the step has just read it.
  const auto [off, i] = c.path.back();
  Page* p = cached(off);
  if (!p || child(*p, 0) == 0) return false;
  const uint32_t ch = child(*p, i + 1);
  return ch && !cached(ch);
}

void Ntx::readLeavesAhead(const Cursor& c, int leaves) {
  if (c.path.empty()) return;
  // The page whose next children the scan comes to: the leaf's parent, or the
  // cursor's own page when it stands on an inner entry.
  std::size_t at = c.path.size() - 1;
  if (child(page(c.path[at].first), 0) == 0) {
    if (at == 0) return;
    --at;
  }
  Page& up = page(c.path[at].first);
  const int from = c.path[at].second + 1, n = count(up);
  uint32_t want[kLeavesAheadAlone];
  leaves = std::min(leaves, kLeavesAheadAlone);
  int k = 0;
  for (int i = from; i <= n && i < from + leaves; ++i) {
    const uint32_t ch = child(up, i);
    if (!ch) break;
    if (!cached(ch)) want[k++] = ch;
  }
  // Leaves that lie side by side in the file (as a built index has them) come
  // in one read.
  unsigned char run[kLeavesAheadAlone * kNtxPage];
  try {
    for (int i = 0; i < k;) {
      int j = i + 1;
      while (j < k && want[j] == want[j - 1] + kNtxPage) ++j;
      const uint32_t first = want[i];
      const int pages = j - i;
      i = j;
      if (pages == 1 || first < kNtxPage || first % kNtxPage || uint64_t(first) + uint64_t(pages) * kNtxPage > end_) {
        for (int q = 0; q < pages; ++q) page(first + uint32_t(q) * kNtxPage);
        continue;
      }
      const std::size_t got = file_.read(first, run, std::size_t(pages) * kNtxPage);
      for (int q = 0; q < pages; ++q) {
        // A page the read did not reach is read alone by the step that comes to
        // it, and meets the error there.
        if (got < std::size_t(q + 1) * kNtxPage) return;
        // Checked (and tidied) before it goes into the cache.
        const uint32_t off = first + uint32_t(q) * kNtxPage;
        Page read;
        std::memcpy(read.raw, run + std::size_t(q) * kNtxPage, kNtxPage);
        checkPage(off, read);
        std::memcpy(cacheNew(off).raw, read.raw, kNtxPage);
      }
    }
  } catch (const eval::RuntimeError&) {
    // A damaged page is met by the step that comes to it, as without this.
  }
}

void Ntx::upcoming(const Cursor& c, std::vector<uint32_t>& out, std::size_t max) {
  if (!shared_ || !c.valid || c.stamp != stamp_ || c.path.empty() || batchSteps_ <= 0 ||
      std::chrono::steady_clock::now() >= batchUntil_)
    return;
  max = std::min(max, std::size_t(batchSteps_));
  // The steps of advance() and settle(), on cached pages only.
  auto& path = peek_;
  path.assign(c.path.begin(), c.path.end());
  auto childOf = [](const Page* p, int i) { return le32(p->raw + le16(p->raw + 2 + 2 * i)); };
  for (std::size_t got = 0; got < max;) {
    auto& t = path.back();
    const Page* p = cached(t.first);
    if (!p || t.second + 1 > le16(p->raw)) return;
    t.second += 1;
    uint32_t ch = childOf(p, t.second);
    while (ch) {
      if (path.size() > kMaxDepth || !(p = cached(ch))) return;
      path.push_back({ch, 0});
      ch = childOf(p, 0);
    }
    for (;;) {
      if (path.empty()) return;
      p = cached(path.back().first);
      if (!p) return;
      if (path.back().second < le16(p->raw)) break;
      path.pop_back();
    }
    out.push_back(le32(p->raw + le16(p->raw + 2 + 2 * path.back().second) + 4));
    ++got;
  }
}

bool Ntx::advance(Cursor& c) {
  auto& t = c.path.back();
  t.second += 1;
  uint32_t ch = child(page(t.first), t.second);
  while (ch) {
    if (c.path.size() > kMaxDepth) fail(eval::EG_CORRUPTION, path(), "Indeks zapętlony lub zbyt głęboki"_cp);
    c.path.push_back({ch, 0});
    ch = child(page(ch), 0);
  }
  return settle(c);
}

bool Ntx::prev(Cursor& c) {
  Op op(*this, false);
  if (!c.valid) return false;
  if (c.stamp != stamp_) {
    std::string key = c.key;
    uint32_t rec = c.recno;
    if (!find(c, key.data(), key.size(), rec) && !descend(c, key.data(), key.size(), rec, 2)) {
      // Nothing at or after the old entry: the last entry is the one before it.
      c.path.clear();
      uint32_t off = h_.root;
      for (;;) {
        Page& p = page(off);
        int n = count(p);
        c.path.push_back({off, n});
        uint32_t ch = child(p, n);
        if (!ch) break;
        off = ch;
        if (c.path.size() > kMaxDepth) fail(eval::EG_CORRUPTION, path(), "Indeks zapętlony lub zbyt głęboki"_cp);
      }
      if (!stepBack(c.path)) return c.valid = false;
      fill(c);
      return true;
    }
  }
  auto& t = c.path.back();
  uint32_t ch = child(page(t.first), t.second);
  while (ch) {
    if (c.path.size() > kMaxDepth) fail(eval::EG_CORRUPTION, path(), "Indeks zapętlony lub zbyt głęboki"_cp);
    int n = count(page(ch));
    c.path.push_back({ch, n});
    ch = child(page(ch), n);
  }
  if (!stepBack(c.path)) return c.valid = false;
  fill(c);
  return true;
}

bool Ntx::seek(Cursor& c, const std::string& key, bool lastOne) {
  Op op(*this, false);
  std::size_t len = std::min<std::size_t>(key.size(), h_.keySize);
  if (!lastOne) return descend(c, key.data(), len, 0, 0);
  bool any = descend(c, key.data(), len, 0, 1);
  // One step back from the first entry after the run of equal keys.
  if (!any) {
    c.path.clear();
    uint32_t off = h_.root;
    for (;;) {
      Page& p = page(off);
      int n = count(p);
      c.path.push_back({off, n});
      uint32_t ch = child(p, n);
      if (!ch) break;
      off = ch;
      if (c.path.size() > kMaxDepth) fail(eval::EG_CORRUPTION, path(), "Indeks zapętlony lub zbyt głęboki"_cp);
    }
  } else {
    auto& t = c.path.back();
    uint32_t ch = child(page(t.first), t.second);
    while (ch) {
      int n = count(page(ch));
      c.path.push_back({ch, n});
      ch = child(page(ch), n);
      if (c.path.size() > kMaxDepth) fail(eval::EG_CORRUPTION, path(), "Indeks zapętlony lub zbyt głęboki"_cp);
    }
  }
  std::vector<std::pair<uint32_t, int>> save = c.path;
  if (stepBack(c.path)) {
    fill(c);
    if (compareKeys(c.key.data(), key.data(), len) == 0) return true;
  }
  // No equal key: stand where a plain seek would (the next higher key).
  c.path = save;
  return settle(c);
}

bool Ntx::locate(Cursor& c, const std::string& key, uint32_t recno) {
  Op op(*this, false);
  std::size_t len = std::min<std::size_t>(key.size(), h_.keySize);
  return find(c, key.data(), len, recno) || descend(c, key.data(), len, recno, 2);
}

bool Ntx::containsKey(const std::string& key) {
  return containsKey(key.data(), std::min<std::size_t>(key.size(), h_.keySize));
}

bool Ntx::containsKey(const char* key, std::size_t len) {
  Cursor c;
  Op op(*this, false);
  return descend(c, key, len, 0, 0) && collateN(c.key.data(), key, len) == 0;
}

void Ntx::walk(const std::function<void(const char*, uint32_t)>& fn) {
  Op op(*this, false);
  std::unordered_set<uint32_t> seen;
  std::function<void(uint32_t, int)> rec = [&](uint32_t off, int depth) {
    if (depth > kMaxDepth || !seen.insert(off).second)
      fail(eval::EG_CORRUPTION, path(), "Indeks zapętlony lub zbyt głęboki"_cp);
    int n = count(page(off));
    for (int i = 0; i <= n; ++i) {
      uint32_t ch = child(page(off), i);
      if (ch) rec(ch, depth + 1);
      if (i < n) {
        unsigned char* it = item(page(off), i);
        fn(reinterpret_cast<char*>(it + 8), le32(it + 4));
      }
    }
  };
  rec(h_.root, 0);
}

// Lays a tree of the keys out bottom-up, page after page, and the header last.

}  // namespace zux::xbase
