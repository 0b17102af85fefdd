// The index's writes: keys inserted (one, or many sorted, following the last
// insert's path), removed with the pages rebalanced, dirty pages written, and a
// whole new index laid out bottom-up under a temporary name. Page caching and
// the semaphore are ntx.cpp's; walks are ntx_walk.cpp's.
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

#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/xbase/area_internal.hpp"
#include "platform/xbase/collate.hpp"
#include "platform/xbase/dbf.hpp"
#include "platform/xbase/ntx_internal.hpp"

namespace zux::xbase {

using namespace zux::literals;
using namespace ntxfile;

// Whether the key goes where the last insert's path leads, found as a descent
// would find it: at every level the entry before the path's position is lower
// and the one at it not lower. The leaf's position is looked for from the last
// inserted entry on. Sets the path's leaf position when it does.
bool Ntx::fingerFits(const char* key, std::size_t len, uint32_t recno) {
  if (fingerStamp_ != stamp_ || finger_.empty()) return false;
  // The pages of the last path are at hand: looked up here, not by a call.
  auto page = [this](uint32_t off) -> Page& {
    Page* c = cached(off);
    return c ? *c : this->page(off);
  };
  auto& [leafOff, pos] = finger_.back();
  Page& leaf = page(leafOff);
  int n = count(leaf);
  if (child(leaf, std::min(pos, n)) != 0) return false;
  // The entry at the leaf's position is the last one inserted, and it stood
  // above every entry before the path's positions: a key after it does too
  // (keys given in order need only the checks against the entries at them).
  const bool afterLast = pos < n && cmpEntry(leaf, pos, key, len, recno, 2) < 0;
  // From the leaf's parent up: a key elsewhere mostly fails there at once.
  for (std::size_t l = finger_.size() - 1; l-- > 0;) {
    auto [off, at] = finger_[l];
    Page& p = page(off);
    int pn = count(p);
    if (at > pn || (!afterLast && at > 0 && cmpEntry(p, at - 1, key, len, recno, 2) >= 0) ||
        (at < pn && cmpEntry(p, at, key, len, recno, 2) < 0))
      return false;
  }
  int lo = 0, hi = n;
  if (afterLast) {
    lo = pos + 1;
    // Mostly the next entry or the one after: a few steps before halving.
    for (int step = 0; step < 4 && lo < hi; ++step) {
      if (cmpEntry(leaf, lo, key, len, recno, 2) >= 0) {
        hi = lo;
        break;
      }
      ++lo;
    }
  }
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (cmpEntry(leaf, mid, key, len, recno, 2) >= 0) hi = mid;
    else lo = mid + 1;
  }
  pos = lo;
  return true;
}

void Ntx::insert(const std::string& keyIn, uint32_t recno) {
  char keyBuf[kMaxKeySize];
  std::size_t given = std::min<std::size_t>(keyIn.size(), h_.keySize);
  std::memcpy(keyBuf, keyIn.data(), given);
  std::memset(keyBuf + given, ' ', h_.keySize - given);
  insertKey(keyBuf, recno, nullptr);
}

bool Ntx::aheadHolds(const Ahead& a) const {
  return a.valid && stamp_ - a.stamp == leafInserts_ - a.leafInserts;
}

bool Ntx::walkAhead(const char* key, uint32_t recno, Ahead& a, std::size_t levels) {
  // Only pages at hand are looked at (reading one is the insert's own business,
  // with its checks); a way found before goes on from where it stopped while
  // it holds.
  if (!aheadHolds(a)) {
    a.path.clear();
    a.at = h_.root;
  }
  a.valid = false;
  while (a.path.size() < levels) {
    Page* p = cached(a.at);
    if (!p) return false;
    int lo = lowerBound(*p, key, h_.keySize, recno);
    a.path.push_back({a.at, lo});
    a.at = child(*p, lo);
    if (!a.at) return false;
  }
  Page* p = cached(a.at);
  if (!p) return false;
  prefetch(*p);
  a.stamp = stamp_;
  a.leafInserts = leafInserts_;
  a.valid = true;
  return true;
}

void Ntx::insertAll(const char* keys, const uint32_t* recnos, std::size_t n, const uint32_t* order) {
  constexpr std::size_t kAhead = 4;
  const std::size_t w = h_.keySize;
  if (ahead_.size() < 2 * kAhead + 1) ahead_.resize(2 * kAhead + 1);
  for (auto& a : ahead_) a.valid = false;
  auto at = [&](std::size_t i) { return order ? std::size_t(order[i]) : i; };
  // Every leaf stands as deep as the last insert's path: the pages above are
  // looked through some keys ahead and the leaf's parent asked for, then, some
  // keys later, the leaf.
  auto ahead = [&](std::size_t i, std::size_t stage) {
    const std::size_t depth = finger_.size();
    Ahead& a = ahead_[i % ahead_.size()];
    if (i >= n || depth < 2 + stage) return;
    std::size_t j = at(i);
    walkAhead(keys + j * w, recnos[j], a, depth - 1 - stage);
  };
  for (std::size_t i = 0; i < 2 * kAhead; ++i) ahead(i, i < kAhead ? 0 : 1);
  // Keys given in order mostly follow the last one into its leaf: nothing to
  // ask for then.
  bool apart = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (apart) {
      ahead(i + kAhead, 0);
      ahead(i + 2 * kAhead, 1);
    } else {
      ahead_[(i + kAhead) % ahead_.size()].valid = false;
      ahead_[(i + 2 * kAhead) % ahead_.size()].valid = false;
    }
    std::size_t k = at(i);
    Ahead& a = ahead_[i % ahead_.size()];
    const bool leafFound = a.valid && a.path.size() + 1 == finger_.size();
    if (!(h_.unique && containsKey(keys + k * w, w)))
      apart = !insertKey(keys + k * w, recnos[k], leafFound ? &a : nullptr);
    a.valid = false;
  }
}

bool Ntx::insertKey(const char* keyData, uint32_t recno, const Ahead* ahead) {
  Op op(*this, true);
  // Pages mostly at hand (the way was looked through before): looked up here,
  // read by the call only when missing.
  auto page = [this](uint32_t off) -> Page& {
    Page* c = cached(off);
    return c ? *c : this->page(off);
  };
  std::string_view key(keyData, h_.keySize);
  // The path of the last insert, kept while nothing else changed the tree: a key
  // that falls into the same leaf (keys inserted in order) needs no descent.
  std::vector<std::pair<uint32_t, int>>& path = finger_;
  const bool along = fingerFits(key.data(), key.size(), recno);
  // A path found ahead holds while only other keys went into leaves since: the
  // pages above the leaves are as they were, so a descent would come the same
  // way; only the leaf is searched again.
  bool found = along;
  if (!found && ahead && aheadHolds(*ahead)) {
    Page& leaf = page(ahead->at);
    if (child(leaf, 0) == 0) {
      path.assign(ahead->path.begin(), ahead->path.end());
      path.push_back({ahead->at, lowerBound(leaf, key.data(), key.size(), recno)});
      found = true;
    }
  }
  if (!found) {
    path.clear();
    uint32_t off = h_.root;
    for (;;) {
      Page& p = page(off);
      prefetch(p);
      int lo = lowerBound(p, key.data(), key.size(), recno);
      path.push_back({off, lo});
      uint32_t ch = child(p, lo);
      if (!ch) break;
      off = ch;
      if (path.size() > kMaxDepth) fail(eval::EG_CORRUPTION, this->path(), "Indeks zapętlony lub zbyt głęboki"_cp);
    }
  }
  fingerStamp_ = 0;
  changed();
  auto [leafOff, pos] = path.back();
  Page& leaf = page(leafOff);
  int n = count(leaf);
  if (n < h_.maxKeys) {
    unsigned char* offs = leaf.raw + 2;
    uint16_t freeSlot = le16(offs + 2 * (n + 1));
    std::memmove(offs + 2 * (pos + 1), offs + 2 * pos, std::size_t(2 * (n + 1 - pos)));
    put16(offs + 2 * pos, freeSlot);
    unsigned char* it = leaf.raw + freeSlot;
    put32(it, 0);
    put32(it + 4, recno);
    std::memcpy(it + 8, key.data(), h_.keySize);
    put16(leaf.raw, uint16_t(n + 1));
    markDirty(leaf);
    ++leafInserts_;
    fingerStamp_ = stamp_;  // the new entry stands at `pos` of the same leaf
    op.done();
    return along;
  }
  // Split upwards. The page's items are copied out in key order with the new one,
  // then laid out again over the old page and a new right-hand page. A key after
  // every other (numbers given in order) leaves the left-hand pages full and
  // starts the right-hand ones with itself alone: keys that keep coming in order
  // fill every page instead of half of each.
  bool atEnd = true;
  for (auto [pOff, at] : path) atEnd = atEnd && at == count(page(pOff));
  int isz = h_.itemSize;
  scratch_.resize(std::size_t(h_.maxKeys + 2) * std::size_t(isz));
  unsigned char up[8 + kMaxKeySize];
  put32(up, 0);
  put32(up + 4, recno);
  std::memcpy(up + 8, key.data(), h_.keySize);
  uint32_t upRight = 0;  // page to the right of `up` (0 at the leaf level)
  for (int level = int(path.size()) - 1;; --level) {
    auto [pOff, at] = path[std::size_t(level)];
    Page& p = page(pOff);
    int cnt = count(p);
    unsigned char* buf = scratch_.data();
    for (int i = 0, o = 0; i < cnt; ++i, ++o) {
      if (i == at) ++o;
      std::memcpy(buf + std::size_t(o) * isz, item(p, i), std::size_t(isz));
    }
    uint32_t right = child(p, cnt);
    std::memcpy(buf + std::size_t(at) * isz, up, std::size_t(isz));
    ++cnt;
    if (upRight) {
      if (at + 1 < cnt) put32(buf + std::size_t(at + 1) * isz, upRight);
      else right = upRight;
    }
    if (cnt <= h_.maxKeys) {
      encodeRaw(p, buf, cnt, right);
      break;
    }
    int mid = atEnd ? cnt - 2 : cnt / 2;
    unsigned char* sep = buf + std::size_t(mid) * isz;
    uint32_t newOff = allocPage(level + 1 < int(path.size()));
    Page& np = page(newOff);
    encodeRaw(np, sep + isz, cnt - mid - 1, right);
    Page& lp = page(pOff);
    encodeRaw(lp, buf, mid, le32(sep));
    std::memcpy(up, sep, std::size_t(isz));
    put32(up, pOff);
    upRight = newOff;
    if (level == 0) {
      uint32_t rootOff = allocPage(true);
      encodeRaw(page(rootOff), up, 1, upRight);
      h_.root = rootOff;
      break;
    }
  }
  op.done();
  return along;
}

bool Ntx::remove(const std::string& keyIn, uint32_t recno) {
  Op op(*this, true);
  std::string key = keyIn;
  key.resize(h_.keySize, ' ');
  Cursor c;
  std::vector<std::pair<uint32_t, int>> path;
  for (int attempt = 0;; ++attempt) {
    if (!find(c, key.data(), key.size(), recno)) return false;
    path = c.path;
    auto [pOff, at] = path.back();
    uint32_t ch = child(page(pOff), at);
    if (ch == 0) break;
    while (ch) {
      int n = count(page(ch));
      path.push_back({ch, n});
      ch = child(page(ch), n);
      if (path.size() > kMaxDepth) fail(eval::EG_CORRUPTION, this->path(), "Indeks zapętlony lub zbyt głęboki"_cp);
    }
    if (count(page(path.back().first)) > 0) break;
    // The leaf that should give the replacement is empty (another program leaves
    // emptied pages in place): merge it into its neighbour first, then look again.
    if (attempt > 2 * kMaxDepth) fail(eval::EG_CORRUPTION, this->path(), "Pusta strona indeksu"_cp);
    changed();
    fixUnderflow(path);
  }
  changed();
  auto [pOff, at] = c.path.back();
  Page& p = page(pOff);
  if (child(p, at) == 0) {
    std::vector<Entry> e;
    uint32_t right;
    decode(p, e, right);
    e.erase(e.begin() + at);
    encode(p, e, right);
  } else {
    // Replace by the greatest entry of the left subtree, taken from its leaf.
    Page& leaf = page(path.back().first);
    std::vector<Entry> le;
    uint32_t lright;
    decode(leaf, le, lright);
    if (le.empty()) fail(eval::EG_CORRUPTION, this->path(), "Pusta strona indeksu"_cp);
    Entry pred = le.back();
    le.pop_back();
    encode(leaf, le, lright);
    Page& q = page(pOff);
    unsigned char* it = item(q, at);
    put32(it + 4, pred.recno);
    std::memcpy(it + 8, pred.key.data(), h_.keySize);
    markDirty(q);
  }
  fixUnderflow(path);
  op.done();
  return true;
}

void Ntx::fixUnderflow(std::vector<std::pair<uint32_t, int>>& path) {
  int minKeys = std::max(1, h_.halfKeys / 2);
  while (path.size() > 1) {
    uint32_t pOff = path.back().first;
    if (count(page(pOff)) >= minKeys) return;
    path.pop_back();
    auto [qOff, j] = path.back();
    std::vector<Entry> qe;
    uint32_t qright;
    decode(page(qOff), qe, qright);
    auto childAt = [&](std::size_t k) { return k < qe.size() ? qe[k].child : qright; };
    std::size_t a = j > 0 ? std::size_t(j) - 1 : std::size_t(j);
    if (qe.empty()) {
      // A page without keys over a single child (another program left it so): the
      // child takes its place, and is looked at again one level up.
      uint32_t only = qright;
      path.pop_back();
      if (path.empty()) {
        freePage(qOff);
        h_.root = only;
        return;
      }
      Page& g = page(path.back().first);
      put32(item(g, path.back().second), only);
      markDirty(g);
      freePage(qOff);
      path.push_back({only, 0});
      continue;
    }
    uint32_t la = childAt(a), ra = childAt(a + 1);
    std::vector<Entry> l, r;
    uint32_t lright, rright;
    decode(page(la), l, lright);
    decode(page(ra), r, rright);
    std::vector<Entry> all = l;
    all.push_back({lright, qe[a].recno, qe[a].key});
    all.insert(all.end(), r.begin(), r.end());
    if (int(all.size()) <= h_.maxKeys) {
      encode(page(la), all, rright);
      freePage(ra);
      qe.erase(qe.begin() + std::ptrdiff_t(a));
      if (a < qe.size()) qe[a].child = la;
      else qright = la;
      if (qe.empty() && qOff == h_.root) {
        freePage(qOff);
        h_.root = la;
        return;
      }
      encode(page(qOff), qe, qright);
    } else {
      std::size_t leftN = (all.size() - 1) / 2;
      std::vector<Entry> nl(all.begin(), all.begin() + std::ptrdiff_t(leftN));
      Entry sep = all[leftN];
      std::vector<Entry> nr(all.begin() + std::ptrdiff_t(leftN) + 1, all.end());
      encode(page(la), nl, sep.child);
      encode(page(ra), nr, rright);
      qe[a] = {la, sep.recno, sep.key};
      encode(page(qOff), qe, qright);
      return;
    }
  }
}

void Ntx::flush() {
  if (!shared_) return writeDirty();
  if (!dirtyHeader_ && std::none_of(dirtyNo_.begin(), dirtyNo_.end(), [this](uint32_t no) {
        Page* p = no < slot_.size() ? slot_[no] : nullptr;
        return p && p->dirty;
      }))
    return;
  // Pages held back are written under the semaphore, the header last: a reader
  // sees the tree before or after, never half of it.
  takeSemaphore(true);
  try {
    writeDirty();
  } catch (...) {
    file_.unlock(kIndexLock, 1);
    throw;
  }
  file_.unlock(kIndexLock, 1);
}

void Ntx::writeDirty() {
  writePages();
  if (!dirtyHeader_) return;
  ++h_.version;
  writeHeader();
  dirtyHeader_ = false;
}

void Ntx::writePages() {
  std::vector<uint32_t> dirty;
  for (uint32_t no : dirtyNo_)
    if (no < slot_.size() && slot_[no] && slot_[no]->dirty) dirty.push_back(no);
  if (!dirty.empty()) {
    // In file order, neighbouring pages in one write.
    std::sort(dirty.begin(), dirty.end());
    dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
    constexpr std::size_t kRun = 256;
    for (std::size_t i = 0; i < dirty.size();) {
      std::size_t j = i + 1;
      while (j < dirty.size() && j - i < kRun && dirty[j] == dirty[j - 1] + 1) ++j;
      if (j - i == 1) {
        file_.write(uint64_t(dirty[i]) * kNtxPage, slot_[dirty[i]]->raw, kNtxPage);
      } else {
        // From the pages' own memory, in one call: no copy into one buffer first.
        stage_.resize(j - i);
        for (std::size_t k = i; k < j; ++k) stage_[k - i] = {slot_[dirty[k]]->raw, kNtxPage};
        file_.writeGather(uint64_t(dirty[i]) * kNtxPage, stage_.data(), stage_.size());
      }
      for (std::size_t k = i; k < j; ++k) slot_[dirty[k]]->dirty = false;
      i = j;
    }
  }
  dirtyNo_.clear();
}


// is new (renamed over the old one when whole), so nothing of it is read back.
static void writeTree(File& f, NtxHeader& h, const char* keys, const uint32_t* recnos, const uint32_t* order,
                      std::size_t n) {
  int max = h.maxKeys, isz = h.itemSize, base = 2 + 2 * (max + 1);
  uint32_t nextOff = kNtxPage;
  constexpr std::size_t kStage = 1u << 20;
  std::vector<unsigned char> stage;
  stage.reserve(kStage);
  uint64_t stageOff = kNtxPage;
  // A level's entries are positions in keys/recnos: the leaves take the sorted
  // order itself, the levels above only their separators.
  constexpr std::size_t kAhead = 16;
  std::size_t itemCount = n;  // entries of the level being written
  auto writePage = [&](const uint32_t* items, const std::vector<uint32_t>& kids, std::size_t k0, std::size_t cnt,
                       std::size_t c0) {
    if (stage.size() + kNtxPage > kStage) {
      f.write(stageOff, stage.data(), stage.size());
      stageOff += stage.size();
      stage.clear();
    }
    stage.resize(stage.size() + kNtxPage, 0);
    unsigned char* raw = stage.data() + stage.size() - kNtxPage;
    put16(raw, uint16_t(cnt));
    for (int i = 0; i <= max; ++i) put16(raw + 2 + 2 * i, uint16_t(base + i * isz));
    for (std::size_t i = 0; i < cnt; ++i) {
      unsigned char* it = raw + base + int(i) * isz;
      put32(it, kids.empty() ? 0 : kids[c0 + i]);
      // The keys come in sorted order from all over their memory: the ones a few
      // steps on are asked for now, so that their reads overlap.
      if (k0 + i + kAhead < itemCount) {
        const std::size_t next = items[k0 + i + kAhead];
        __builtin_prefetch(keys + next * h.keySize);
        __builtin_prefetch(recnos + next);
      }
      const std::size_t at = items[k0 + i];
      put32(it + 4, recnos[at]);
      eval::copyShort(reinterpret_cast<char*>(it + 8), keys + at * h.keySize, h.keySize);  // short: no call
    }
    put32(raw + base + int(cnt) * isz, kids.empty() ? 0 : kids[c0 + cnt]);
    uint32_t off = nextOff;
    nextOff += kNtxPage;
    return off;
  };
  std::vector<uint32_t> level;
  if (!order) {
    level.resize(n);
    for (std::size_t i = 0; i < n; ++i) level[i] = uint32_t(i);
  }
  const uint32_t* items = order ? order : level.data();
  std::size_t m = n;
  std::vector<uint32_t> kids;  // empty at the leaf level
  for (;;) {
    std::size_t pages = (m + 1 + max) / (max + 1);
    if (pages == 0) pages = 1;
    std::size_t inPages = m - (pages - 1);
    std::vector<uint32_t> seps;
    std::vector<uint32_t> made;
    std::size_t k = 0, c = 0;
    for (std::size_t pg = 0; pg < pages; ++pg) {
      std::size_t cnt = inPages / pages + (pg < inPages % pages ? 1 : 0);
      made.push_back(writePage(items, kids, k, cnt, c));
      k += cnt;
      c += cnt + 1;
      if (pg + 1 < pages) seps.push_back(items[k++]);
    }
    if (pages == 1) {
      h.root = made[0];
      break;
    }
    level = std::move(seps);
    items = level.data();
    m = level.size();
    itemCount = m;
    kids = std::move(made);
  }
  if (!stage.empty()) f.write(stageOff, stage.data(), stage.size());
  unsigned char raw[kNtxPage];
  std::memset(raw, 0, sizeof raw);
  put16(raw, uint16_t(h.forText.empty() ? 6 : 7));
  put16(raw + 2, 1);
  put32(raw + 4, h.root);
  put32(raw + 8, 0);
  put16(raw + 12, h.itemSize);
  put16(raw + 14, h.keySize);
  put16(raw + 16, h.keyDecimals);
  put16(raw + 18, h.maxKeys);
  put16(raw + 20, h.halfKeys);
  std::memcpy(raw + kOffKeyText, h.keyText.data(), h.keyText.size());
  raw[kOffUnique] = h.unique ? 1 : 0;
  raw[kOffDescend] = h.descending ? 1 : 0;
  std::memcpy(raw + kOffFor, h.forText.data(), h.forText.size());
  (void)kOffTag;
  f.write(0, raw, kNtxPage);
}

namespace detail {

PendingIndex writeIndex(const std::string& path, const NtxHeader& hIn, const char* keys, const uint32_t* recnos,
                        std::size_t n, const uint32_t* order) {
  NtxHeader h = hIn;
  if (h.keySize < 1 || h.keySize > kMaxKeySize)
    fail(eval::EG_CREATE, path, "Klucz dłuższy niż pozwala indeks: "_cp + std::to_string(h.keySize));
  h.itemSize = uint16_t(h.keySize + 8);
  h.maxKeys = uint16_t(ntxMaxKeys(h.keySize));
  h.halfKeys = uint16_t(h.maxKeys / 2);
  if (h.keyText.size() >= kTextMax || h.forText.size() >= kTextMax)
    fail(eval::EG_CREATE, path, "Zbyt długie wyrażenie indeksu"_cp);
  // Written whole under a new name in the same folder, then renamed over the old
  // file: a killed build leaves the old index (or none), never half of one.
  PendingIndex p(path, File::createBeside(path));
  writeTree(*p.file(), h, keys, recnos, order, n);
  p.file()->flush();
  // The disk starts on it now; the wait for it comes at the placing, by when
  // the next indexes have been sorted and written meanwhile.
  ::sync_file_range(p.file()->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
  return p;
}

void placeIndex(PendingIndex& p, bool durable) {
  File* f = p.file();
  if (!f) return;
  const std::string tmp = f->path();
  if (durable) f->sync();
  os::crashPoint("index.before_rename");
  if (::rename(tmp.c_str(), p.path().c_str()) != 0) fail(eval::EG_CREATE, p.path(), "Błąd tworzenia zbioru"_cp, errno);
  p.placed();
  os::crashPoint("index.renamed");
}

PendingIndex::~PendingIndex() {
  if (!file_) return;
  const std::string tmp = file_->path();
  file_.reset();
  ::unlink(tmp.c_str());
}

}  // namespace detail

void Ntx::build(const std::string& path, const NtxHeader& h, const char* keys, const uint32_t* recnos,
                std::size_t n, const uint32_t* order, bool durable) {
  detail::PendingIndex p = detail::writeIndex(path, h, keys, recnos, n, order);
  detail::placeIndex(p, durable);
}

std::string indexProblem(const std::string& path, std::optional<uint32_t> records) {
  try {
    Ntx n(path, true);
    n.checkNotInterrupted();
    if (records) {
      Ntx::Cursor c;
      for (bool last : {false, true}) {
        if (!(last ? n.last(c) : n.first(c))) break;
        if (c.recno < 1 || c.recno > *records)
          fail(eval::EG_CORRUPTION, path, "Indeks wskazuje rekord spoza zbioru: "_cp + std::to_string(c.recno), 0, false,
               kIndexNeedsRebuild);
      }
    }
    return {};
  } catch (const eval::RuntimeError& e) {
    // Held by another program too long is no fault of the file: the open says so.
    if (e.error()->genCode == eval::EG_LOCK) return {};
    return e.what();
  }
}


}  // namespace zux::xbase
