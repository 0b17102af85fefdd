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

namespace zux::xbase {

using namespace zux::literals;

namespace {
constexpr int kMaxDepth = 48;
constexpr std::size_t kMaxCachedPages = 65536;
// From this size on an index's pages are cached in memory taken 2 MB at a time.
constexpr std::size_t kLargeIndex = CacheMemory::kPiece;
// ... once it holds this many: an open reads the root, a check or a seek a few
// pages more, and a piece costs the clearing of all of it at its first touch
// (or one kept for the next file that reads much).
constexpr std::size_t kPagesBeforePieces = 64;
// Pages a scan of a shared index keeps before giving them up (4 MB).
constexpr std::size_t kScanCachedPages = 4096;
// Leaves a step of a scan of a shared index reads ahead under the semaphore,
// and a step of an index used alone (or held) when the next leaves are not at
// hand: neighbours in the file come in one read instead of one read each.
constexpr int kLeavesAhead = 8;
constexpr int kLeavesAheadAlone = 16;
constexpr int kOffKeyText = 22, kOffUnique = 278, kOffDescend = 280, kOffFor = 282, kOffTag = 538;
constexpr int kTextMax = 256;
// The change marker in the header's reserved bytes: "ZUXW" and a count. Other
// programs leave these bytes alone or write zeros (a new index has none).
constexpr int kOffBusy = 1016;
constexpr unsigned char kBusyMagic[4] = {'Z', 'U', 'X', 'W'};

// The marker's eight bytes for a count (all zero for none).
void encodeBusy(unsigned char* at, uint32_t n) {
  std::memset(at, 0, 8);
  if (n) {
    std::memcpy(at, kBusyMagic, 4);
    put32(at + 4, n);
  }
}

std::string cText(const unsigned char* p, int max) {
  int n = 0;
  while (n < max && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), std::size_t(n));
}
}  // namespace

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

class Ntx::Op {
 public:
  Op(Ntx& n, bool write) : n_(n), write_(write) {
    // Within an update the semaphore is held and the header was read: the cached
    // pages are the index, and the changes are written at its end.
    if (n_.updating_) return;
    if (n_.cachedNo_.size() >= kMaxCachedPages) {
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

// Whether the key goes where the last insert's path leads, found as a descent
// would find it: at every level the entry before the path's position is lower
// and the one at it not lower. The leaf's position is looked for from the last
// inserted entry on. Sets the path's leaf position when it does.
bool Ntx::fingerFits(const char* key, std::size_t len, uint32_t recno) {
  if (fingerStamp_ != stamp_ || finger_.empty()) return false;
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
        stage_.resize((j - i) * kNtxPage);
        for (std::size_t k = i; k < j; ++k) std::memcpy(stage_.data() + (k - i) * kNtxPage, slot_[dirty[k]]->raw, kNtxPage);
        file_.write(uint64_t(dirty[i]) * kNtxPage, stage_.data(), stage_.size());
      }
      for (std::size_t k = i; k < j; ++k) slot_[dirty[k]]->dirty = false;
      i = j;
    }
  }
  dirtyNo_.clear();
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
// The pages go out in the order they are made, a large piece at a time: the file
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
      std::memcpy(it + 8, keys + at * h.keySize, h.keySize);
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
