// The index file opened, its header, its change marker and semaphore, and its
// page cache: pages read, cached, allocated, freed and encoded. It walks no
// key and decides no insert; those are ntx_walk.cpp and ntx_write.cpp.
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


int ntxMaxKeys(int keySize) {
  int m = (kNtxPage - 4) / (keySize + 10) - 1;
  if (m % 2) --m;
  return m;
}

std::string numberKey(double v, int width, int decimals) {
  if (width < 1) width = 10;
  if (decimals < 0) decimals = 0;
  if (v >= 0 || formatNumber(v, width, decimals).find_first_of("123456789") == std::string::npos) {
    std::string s = formatNumber(v < 0 ? 0.0 : v, width, decimals);
    return s.empty() ? std::string(std::size_t(width), '*') : s;
  }
  // Negative numbers: digits complemented below the blank, so that byte order is
  // numeric order and every negative key sorts before every positive one.
  std::string s = formatNumber(-v, width, decimals);
  if (s.empty()) return std::string(std::size_t(width), '\x10');
  for (char& c : s) {
    if (c == ' ') c = '0';
    if (c >= '0' && c <= '9') c = static_cast<char>(0x19 - (c - '0'));
  }
  return s;
}

Ntx::Ntx(const std::string& path, bool readOnly) : file_(path, readOnly) {
  // Header and root are read as a reader does, under the semaphore: another
  // program may be writing them.
  takeSemaphore(false);
  try {
    if (file_.size() < kNtxPage) fail(eval::EG_CORRUPTION, path, "Zbiór indeksowy za krótki"_cp);
    unsigned char raw[kNtxPage];
    file_.readExact(0, raw, kNtxPage, "Uszkodzony nagłówek indeksu"_cp);
    h_.signature = le16(raw);
    h_.version = le16(raw + 2);
    h_.root = le32(raw + 4);
    h_.freePage = le32(raw + 8);
    h_.itemSize = le16(raw + 12);
    h_.keySize = le16(raw + 14);
    h_.keyDecimals = le16(raw + 16);
    h_.maxKeys = le16(raw + 18);
    h_.halfKeys = le16(raw + 20);
    h_.keyText = cText(raw + kOffKeyText, kTextMax);
    h_.unique = raw[kOffUnique] != 0;
    h_.descending = raw[kOffDescend] != 0;
    h_.forText = cText(raw + kOffFor, kTextMax);
    parseBusy(raw);
    if ((h_.signature & ~1) != 6) fail(eval::EG_CORRUPTION, path, "Nieznany rodzaj indeksu (sygnatura)"_cp);
    if (h_.keySize < 1 || h_.keySize > kMaxKeySize || h_.itemSize != h_.keySize + 8 || h_.maxKeys < 2 ||
        2 + (h_.maxKeys + 1) * (2 + h_.itemSize) > kNtxPage || h_.halfKeys < 1 || h_.halfKeys > h_.maxKeys)
      fail(eval::EG_CORRUPTION, path, "Uszkodzony nagłówek indeksu"_cp);
    if (h_.keyText.empty()) fail(eval::EG_CORRUPTION, path, "Indeks bez wyrażenia klucza"_cp);
    uint64_t size = file_.size();
    end_ = uint32_t(std::min<uint64_t>(size / kNtxPage * kNtxPage, 0xFFFFFC00u));
    if (h_.root < kNtxPage || h_.root % kNtxPage || h_.root >= end_)
      fail(eval::EG_CORRUPTION, path, "Błędny adres korzenia indeksu"_cp);
    page(h_.root);  // a root page that is no page is found now, not at the first seek
  } catch (const eval::RuntimeError& e) {
    file_.unlock(kIndexLock, 1);
    if (e.error()->genCode == eval::EG_CORRUPTION) e.error()->subCode = kIndexNeedsRebuild;
    throw;
  }
  file_.unlock(kIndexLock, 1);
}

Ntx::~Ntx() { keepPieces(largeChunks_); }

void Ntx::setShared(bool shared) {
  flush();
  shared_ = shared;
  held_ = heldFresh_ = false;
  dropCache();
  ++stamp_;
}

void Ntx::hold(bool on) {
  if (on) {
    if (!shared_ || held_) return;
    held_ = true;
    heldFresh_ = false;  // the first operation reads the header once more
    return;
  }
  // What is still cached unwritten is dropped: the area has flushed or abandoned it.
  if (held_ && dirtyHeader_) {
    dropCache();
    dirtyHeader_ = false;
    ++stamp_;
  }
  held_ = heldFresh_ = false;
}

void Ntx::parseBusy(const unsigned char* raw) {
  h_.busy = std::memcmp(raw + kOffBusy, kBusyMagic, 4) == 0 ? le32(raw + kOffBusy + 4) : 0;
}

void Ntx::writeBusy(uint32_t n) {
  unsigned char raw[8];
  encodeBusy(raw, n);
  file_.write(kOffBusy, raw, sizeof raw);
  h_.busy = n;
}

bool Ntx::interrupted() {
  return h_.busy > (busyMine_ ? 1u : 0u) && !file_.lockedByOther(kIndexWriterLock, 1, true);
}

void Ntx::takeSemaphore(bool exclusive) {
  if (!file_.lockWaiting(kIndexLock, 1, exclusive))
    fail(eval::EG_LOCK, path(), "Indeks zajęty przez inny program"_cp, eval::kOsSharingViolation, true);
}

void Ntx::failIfInterrupted() {
  if (interrupted())
    fail(eval::EG_CORRUPTION, path(), "Indeks nieaktualny: zmiana przerwana przez zakończony program"_cp, 0, false,
         kIndexNeedsRebuild);
}

void Ntx::checkNotInterrupted() {
  // The count and the writers' byte are looked at together, under the semaphore.
  takeSemaphore(false);
  try {
    unsigned char raw[kNtxPage];
    file_.readExact(0, raw, sizeof raw, "Uszkodzony nagłówek indeksu"_cp);
    parseBusy(raw);
    failIfInterrupted();
  } catch (...) {
    file_.unlock(kIndexLock, 1);
    throw;
  }
  file_.unlock(kIndexLock, 1);
}

void Ntx::markBusy() {
  if (busyMine_ || file_.readOnly()) return;
  if (shared_) takeSemaphore(true);
  try {
    // The writer byte before the count, both under the semaphore, so that nobody
    // sees the count raised without a live writer.
    file_.lock(kIndexWriterLock, 1, false, false);
    unsigned char raw[8];
    file_.readExact(kOffBusy, raw, sizeof raw, "Uszkodzony nagłówek indeksu"_cp);
    uint32_t n = std::memcmp(raw, kBusyMagic, 4) == 0 ? le32(raw + 4) : 0;
    writeBusy(n + 1);
    busyMine_ = true;
  } catch (...) {
    if (!busyMine_) file_.unlock(kIndexWriterLock, 1);
    if (shared_) file_.unlock(kIndexLock, 1);
    throw;
  }
  if (shared_) file_.unlock(kIndexLock, 1);
}

void Ntx::markIdle() {
  if (!busyMine_) return;
  if (shared_) takeSemaphore(true);
  try {
    unsigned char raw[8];
    file_.readExact(kOffBusy, raw, sizeof raw, "Uszkodzony nagłówek indeksu"_cp);
    uint32_t n = std::memcmp(raw, kBusyMagic, 4) == 0 ? le32(raw + 4) : 0;
    writeBusy(n > 0 ? n - 1 : 0);
    busyMine_ = false;
    file_.unlock(kIndexWriterLock, 1);
  } catch (...) {
    if (shared_) file_.unlock(kIndexLock, 1);
    throw;
  }
  if (shared_) file_.unlock(kIndexLock, 1);
}

void Ntx::abandon() {
  if (!busyMine_) return;
  busyMine_ = false;
  file_.unlock(kIndexWriterLock, 1);
}

void Ntx::beginUpdate() {
  if (!shared_ || held_ || updating_) return;
  takeSemaphore(true);
  try {
    readHeader();
  } catch (...) {
    file_.unlock(kIndexLock, 1);
    throw;
  }
  updating_ = true;
}

void Ntx::endUpdate(bool ok) {
  if (!updating_) return;
  updating_ = false;
  auto forget = [this] {
    dropCache();
    dirtyHeader_ = false;
    ++stamp_;
  };
  if (!ok) {
    if (dirtyHeader_) forget();
    file_.unlock(kIndexLock, 1);
    return;
  }
  try {
    writePages();
    if (dirtyHeader_ || busyMine_) {
      // The header as read under this semaphore, with the new root, free list and
      // version and the marker lowered: one write, after the pages.
      if (dirtyHeader_) ++h_.version;
      const uint32_t busy = busyMine_ && h_.busy > 0 ? h_.busy - 1 : h_.busy;
      put16(headRaw_ + 2, h_.version);
      put32(headRaw_ + 4, h_.root);
      put32(headRaw_ + 8, h_.freePage);
      encodeBusy(headRaw_ + kOffBusy, busy);
      file_.write(0, headRaw_, kNtxPage);
      h_.busy = busy;
      dirtyHeader_ = false;
      if (busyMine_) {
        busyMine_ = false;
        file_.unlock(kIndexWriterLock, 1);
      }
    }
  } catch (...) {
    forget();
    file_.unlock(kIndexLock, 1);
    throw;
  }
  file_.unlock(kIndexLock, 1);
}

void Ntx::readHeader() {
  unsigned char* raw = headRaw_;
  static const std::string kBadHeader = "Uszkodzony nagłówek indeksu"_cp;
  file_.readExact(0, raw, kNtxPage, kBadHeader);
  uint16_t version = le16(raw + 2);
  uint32_t root = le32(raw + 4), freeP = le32(raw + 8);
  uint64_t size = file_.size();
  uint32_t end = uint32_t(std::min<uint64_t>(size / kNtxPage * kNtxPage, 0xFFFFFC00u));
  if (version != h_.version || root != h_.root || freeP != h_.freePage || end != end_) {
    dropCache();
    reused_.clear();
    ++stamp_;
  }
  h_.version = version;
  h_.root = root;
  h_.freePage = freeP;
  end_ = end;
  parseBusy(raw);
  if (h_.root < kNtxPage || h_.root % kNtxPage || h_.root >= end_)
    fail(eval::EG_CORRUPTION, path(), "Błędny adres korzenia indeksu"_cp, 0, false, kIndexNeedsRebuild);
  failIfInterrupted();
}

void Ntx::writeHeader() {
  unsigned char raw[12];
  put16(raw, h_.signature);
  put16(raw + 2, h_.version);
  put32(raw + 4, h_.root);
  put32(raw + 8, h_.freePage);
  file_.write(0, raw, sizeof raw);
}

void Ntx::checkPage(uint32_t off, Page& p) {
  int n = count(p);
  int max = h_.maxKeys, isz = h_.itemSize;
  auto bad = [&](const std::string& what) {
    fail(eval::EG_CORRUPTION, path(), what + " (strona " + std::to_string(off) + ")");
  };
  if (n > max) bad("Uszkodzona strona indeksu: zbyt wiele kluczy");
  // Offsets of the unused slots may be anything another writer left there: make
  // every slot a distinct valid item so that inserting in place stays safe.
  bool tidy = true;
  // The usual page (ours, or the classic layout's): every slot one of the item
  // places after the offset table, each place once, in any order. Such slots
  // are valid, distinct and apart; anything else is looked through slot by slot.
  const int base = 2 + 2 * (max + 1);
  bool usual = max < 512 && isz > 0 && base + (max + 1) * isz <= kNtxPage;
  uint64_t taken[8] = {};
  for (int i = 0; usual && i <= max; ++i) {
    const int o = le16(p.raw + 2 + 2 * i) - base;
    const int k = o >= 0 ? o / isz : -1;
    if (k < 0 || k * isz != o || k > max || (taken[k / 64] >> (k % 64) & 1)) usual = false;
    else taken[k / 64] |= uint64_t(1) << (k % 64);
  }
  std::vector<uint16_t> seen;
  for (int i = 0; !usual && i <= max; ++i) {
    uint16_t o = le16(p.raw + 2 + 2 * i);
    bool ok = o >= 2 + 2 * (max + 1) && o + isz <= kNtxPage;
    if (i <= n && !ok) bad("Uszkodzona strona indeksu: błędne położenie klucza"_cp);
    if (!ok || std::find(seen.begin(), seen.end(), o) != seen.end()) {
      if (i <= n) bad("Uszkodzona strona indeksu: powtórzone położenie klucza"_cp);
      tidy = false;
    }
    for (uint16_t s : seen)
      if (o != s && ((o < s && o + isz > s) || (s < o && s + isz > o))) tidy = false;
    seen.push_back(o);
  }
  uint32_t first = le32(p.raw + le16(p.raw + 2));
  for (int i = 0; i <= n; ++i) {
    uint32_t c = le32(p.raw + le16(p.raw + 2 + 2 * i));
    if ((c == 0) != (first == 0)) bad("Uszkodzona strona indeksu: mieszane liście"_cp);
    if (c && (c % kNtxPage || c >= end_ || c == off)) bad("Uszkodzona strona indeksu: błędny adres strony"_cp);
  }
  if (!tidy) {
    if (n > 0) {
      for (int i = 0; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
          int a = le16(p.raw + 2 + 2 * i), b = le16(p.raw + 2 + 2 * j);
          if ((a < b && a + isz > b) || (b < a && b + isz > a)) bad("Uszkodzona strona indeksu: nakładające się klucze"_cp);
        }
    }
    // Tidied in memory only: the file is written when the page changes (a reader
    // of a shared index writes nothing).
    bool dirty = p.dirty;
    std::vector<Entry> e;
    uint32_t right;
    decode(p, e, right);
    encode(p, e, right);
    p.dirty = dirty;
  }
}

bool Ntx::inPieces() const { return end_ >= kLargeIndex && cachedNo_.size() >= kPagesBeforePieces; }

Ntx::Page* Ntx::takeSpare(bool inner) {
  // A large index's pages come 2 MB at a time in large pages (one page fault
  // for each instead of one per 4 kB); a small one's a few at a time. The pages
  // above the leaves of a large index have chunks of their own: every descent
  // passes through them, and kept together they stay within a few address
  // translations and cache lines instead of one of each per page.
  constexpr std::size_t kLarge = kLargeIndex;
  const bool large = inPieces();
  inner = inner && large;
  std::vector<Page*>& spare = inner ? spareInner_ : spare_;
  if (spare.empty()) {
    const std::size_t n = large ? kLarge / sizeof(Page) : 64;
    char* mem = nullptr;
    if (large) {
      std::optional<CacheMemory> kept = takeKeptPiece();
      if (kept) largeChunks_.push_back(std::move(*kept));
      else largeChunks_.emplace_back(kLarge, true);
      mem = largeChunks_.back().get();
    } else {
      chunks_.emplace_back(n * sizeof(Page), false);
      mem = chunks_.back().get();
    }
    static_assert(std::is_trivially_destructible_v<Page>, "pages are freed with their memory");
    Page* pages = reinterpret_cast<Page*>(mem);
    for (std::size_t i = n; i-- > 0;) {
      Page* q = new (pages + i) Page;
      q->inner = inner;
      spare.push_back(q);
    }
  }
  Page* p = spare.back();
  spare.pop_back();
  return p;
}

void Ntx::giveBack(Page* p) { (p->inner ? spareInner_ : spare_).push_back(p); }

Ntx::Page& Ntx::cacheNew(uint32_t off, bool inner) {
  Page* p = takeSpare(inner);
  p->dirty = false;
  std::size_t no = off / kNtxPage;
  p->no = uint32_t(no);
  if (no >= slot_.size()) slot_.resize(std::max<std::size_t>(no + 1, slot_.size() * 2), nullptr);
  slot_[no] = p;
  cachedNo_.push_back(uint32_t(no));
  return *p;
}

void Ntx::dropCache() {
  for (uint32_t no : cachedNo_) {
    giveBack(slot_[no]);
    slot_[no] = nullptr;
  }
  cachedNo_.clear();
  dirtyNo_.clear();
}

Ntx::Page& Ntx::page(uint32_t off) {
  if (Page* c = cached(off)) return *c;
  if (off < kNtxPage || off % kNtxPage || off >= end_)
    fail(eval::EG_CORRUPTION, path(), "Odwołanie do strony poza indeksem: "_cp + std::to_string(off));
  static const std::string kTruncated = "Indeks obcięty: brak strony"_cp;
  Page& p = cacheNew(off);
  try {
    file_.readExact(off, p.raw, kNtxPage, kTruncated);
    checkPage(off, p);
  } catch (...) {
    giveBack(&p);
    slot_[off / kNtxPage] = nullptr;
    cachedNo_.pop_back();
    throw;
  }
  if (!p.inner && child(p, 0) != 0 && inPieces()) {
    // A page above the leaves goes with the others of its kind.
    Page* q = takeSpare(true);
    std::memcpy(q->raw, p.raw, kNtxPage);
    q->dirty = p.dirty;
    q->no = p.no;
    slot_[off / kNtxPage] = q;
    giveBack(&p);
    return *q;
  }
  return p;
}

uint32_t Ntx::allocPage(bool inner) {
  uint32_t off;
  if (h_.freePage) {
    // The free list: the header points at the first free page, and each free page
    // keeps the next one in the child field of the item its offset slot 0 points at.
    off = h_.freePage;
    static const std::string kBadList = "Błędna lista wolnych stron indeksu"_cp;
    if (off % kNtxPage || off >= end_ || off < kNtxPage ||
        std::find(reused_.begin(), reused_.end(), off) != reused_.end())
      fail(eval::EG_CORRUPTION, path(), kBadList + " (strona " + std::to_string(off) + ")");
    unsigned char raw[kNtxPage];
    if (Page* c = cached(off)) std::memcpy(raw, c->raw, kNtxPage);
    else file_.readExact(off, raw, kNtxPage, "Indeks obcięty: brak strony"_cp);
    uint16_t slot = le16(raw + 2);
    if (slot < 4 || slot + 4 > kNtxPage) fail(eval::EG_CORRUPTION, path(), kBadList + " (strona " + std::to_string(off) + ")");
    h_.freePage = le32(raw + slot);
    reused_.push_back(off);
  } else {
    if (end_ >= 0xFFFFF800u) fail(eval::EG_WRITE, path(), "Indeks przepełniony"_cp);
    off = end_;
    end_ += kNtxPage;
  }
  Page* p = cached(off);
  if (!p) p = &cacheNew(off, inner);
  std::memset(p->raw, 0, kNtxPage);
  markDirty(*p);
  return off;
}

void Ntx::freePage(uint32_t off) {
  // Joins the free list as other programs expect: no keys, the previous head of
  // the list in the child field of the item at offset slot 0.
  Page& p = page(off);
  put16(p.raw, 0);
  put32(p.raw + le16(p.raw + 2), h_.freePage);
  markDirty(p);
  h_.freePage = off;
  reused_.erase(std::remove(reused_.begin(), reused_.end(), off), reused_.end());
}

void Ntx::decode(Page& p, std::vector<Entry>& e, uint32_t& right) {
  int n = count(p);
  e.clear();
  e.reserve(std::size_t(n) + 1);
  for (int i = 0; i < n; ++i) {
    unsigned char* it = item(p, i);
    e.push_back({le32(it), le32(it + 4), std::string(reinterpret_cast<char*>(it + 8), h_.keySize)});
  }
  right = le32(item(p, n));
}

void Ntx::encode(Page& p, const std::vector<Entry>& e, uint32_t right) {
  int max = h_.maxKeys, isz = h_.itemSize;
  std::memset(p.raw, 0, kNtxPage);
  put16(p.raw, uint16_t(e.size()));
  int base = 2 + 2 * (max + 1);
  for (int i = 0; i <= max; ++i) put16(p.raw + 2 + 2 * i, uint16_t(base + i * isz));
  for (std::size_t i = 0; i < e.size(); ++i) {
    unsigned char* it = p.raw + base + int(i) * isz;
    put32(it, e[i].child);
    put32(it + 4, e[i].recno);
    std::memcpy(it + 8, e[i].key.data(), std::min<std::size_t>(e[i].key.size(), h_.keySize));
  }
  put32(p.raw + base + int(e.size()) * isz, right);
  markDirty(p);
}

void Ntx::encodeRaw(Page& p, const unsigned char* items, int n, uint32_t right) {
  int max = h_.maxKeys, isz = h_.itemSize;
  int base = 2 + 2 * (max + 1);
  put16(p.raw, uint16_t(n));
  for (int i = 0; i <= max; ++i) put16(p.raw + 2 + 2 * i, uint16_t(base + i * isz));
  std::memcpy(p.raw + base, items, std::size_t(n) * std::size_t(isz));
  unsigned char* last = p.raw + base + n * isz;
  std::memset(last, 0, std::size_t(kNtxPage - (base + n * isz)));
  put32(last, right);
  markDirty(p);
}


}  // namespace zux::xbase
