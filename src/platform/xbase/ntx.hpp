#pragma once
// NTX index files: a B-tree of 1024-byte pages in the classic layout, shared with
// the suite's other programs. Keys are raw bytes compared in the Polish collation;
// equal keys are ordered by record number.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/xbase/file.hpp"

namespace zux::xbase {

inline constexpr int kNtxPage = 1024;
inline constexpr int kMaxKeySize = 256;

struct NtxHeader {
  uint16_t signature = 6;
  uint16_t version = 0;
  uint32_t root = 0;
  uint32_t freePage = 0;
  uint16_t itemSize = 0;
  uint16_t keySize = 0;
  uint16_t keyDecimals = 0;
  uint16_t maxKeys = 0;
  uint16_t halfKeys = 0;
  std::string keyText;
  std::string forText;
  bool unique = false;
  bool descending = false;
  uint32_t busy = 0;  // changes under way (this program's marker in reserved bytes)
};

// How long a scan may step through a shared index by the pages it read under the
// semaphore taken last: at most this many steps, and this long.
inline constexpr int kBatchSteps = 1024;
inline constexpr std::chrono::milliseconds kBatchTime{20};

// Keys per page for a key size, as the classic layout derives them.
int ntxMaxKeys(int keySize);

class Ntx {
 public:
  struct Entry {
    uint32_t child = 0;
    uint32_t recno = 0;
    std::string key;
  };
  // A position in the tree: the path from the root; `stamp` tells whether the tree
  // has changed since, in which case the position is found again by key.
  struct Cursor {
    std::vector<std::pair<uint32_t, int>> path;
    std::string key;
    uint32_t recno = 0;
    uint64_t stamp = 0;
    bool valid = false;
  };

  // Opens an index: a damaged header or root page is a corruption error naming
  // the file, with the sub-code kIndexNeedsRebuild.
  Ntx(const std::string& path, bool readOnly);
  ~Ntx();
  Ntx(const Ntx&) = delete;
  Ntx& operator=(const Ntx&) = delete;
  // Writes a new index holding `n` entries in key order: into a new file of the
  // same folder, renamed over the old one when whole. Entry i is key i of record
  // i, or, given an `order`, key order[i] of record order[i]. Unless `durable`
  // is false (a scratch index), the file is on the disk before the rename.
  static void build(const std::string& path, const NtxHeader& h, const char* keys, const uint32_t* recnos,
                    std::size_t n, const uint32_t* order = nullptr, bool durable = true);

  // The change marker. Before the first write of a change of the table or of this
  // index, the marker's count in the header is raised (and this program's writer
  // byte held); after everything is written it is lowered again. A count above the
  // live writers' share means that a program was killed half way: the index is
  // stale and must be built again.
  void markBusy();
  void markIdle();
  // Gives up the marker without lowering it: the index is left for a rebuild.
  void abandon();
  // One record's change of a shared index: the semaphore is taken and the header
  // read once for every look-up and change up to endUpdate, which writes the
  // changed pages and then the header, the change marker lowered in the same
  // write (`ok`; else what was changed is dropped and the marker stays up, the
  // index left for a rebuild), and lets the semaphore go. Nothing for an index
  // held under the file lock or used alone.
  void beginUpdate();
  void endUpdate(bool ok);
  bool busyMine() const { return busyMine_; }
  // Throws kIndexNeedsRebuild when a killed program left the marker raised.
  void checkNotInterrupted();

  const std::string& path() const { return file_.path(); }
  File& file() { return file_; }
  const NtxHeader& header() const { return h_; }
  int keySize() const { return h_.keySize; }

  // Exclusive use: pages are cached and written at flush. Shared use: every operation
  // takes the index semaphore and rereads the pages when another program changed it.
  void setShared(bool shared);
  bool shared() const { return shared_; }
  // While the table's file lock is held nobody else changes a shared index: its
  // pages are cached and written at flush (under the semaphore), as in exclusive
  // use. The change marker raised before the first change stays up until then,
  // so a program killed meanwhile leaves the index for a rebuild. Ending the hold
  // drops what was not flushed.
  void hold(bool on);
  bool held() const { return held_; }

  // Compares keys in tree order (collation, reversed for a descending index).
  int compareKeys(const char* a, const char* b, std::size_t n) const;

  void insert(const std::string& key, uint32_t recno);
  // Inserts `n` keys (each of the key size, one after another) with their
  // records in the order given (`order`: key order[i] of record order[i]), as
  // that many insert() calls would, leaving out a key a unique index holds.
  // While one goes in, the leaf of one a few places on is asked for: keys that
  // land all over the tree then wait for their memory together, not in turn.
  void insertAll(const char* keys, const uint32_t* recnos, std::size_t n, const uint32_t* order = nullptr);
  bool remove(const std::string& key, uint32_t recno);  // false when absent
  bool containsKey(const std::string& key);               // for unique indexes

  bool first(Cursor& c);
  bool last(Cursor& c);
  // The first or last entry (as first/last answer) from the pages at hand,
  // without the semaphore, when the header on disk shows the index as it was when
  // they were read: the same version, root and free list and no change under way.
  // Nothing when that cannot be told so or a page on the way is not at hand; the
  // caller then asks first/last.
  std::optional<bool> edgeAtHand(Cursor& c, bool bottom);
  // With `batch` (a scan of a shared index), the step may read the tree as it was
  // when the semaphore was last taken, if that was a moment ago (at most
  // kBatchSteps steps and kBatchTime) and the pages it needs were read then; else
  // it takes the semaphore as every operation does.
  bool next(Cursor& c, bool batch = false);
  // The record numbers of the entries after `c` that steps with `batch` would
  // reach by the pages read under the semaphore taken last (while that holds),
  // at most `max`, added to `out`: a scan reads their records together. Nothing
  // when the index is not shared or the pages are not at hand.
  void upcoming(const Cursor& c, std::vector<uint32_t>& out, std::size_t max);
  bool prev(Cursor& c);
  // Positions on the first entry whose key starts with at least `key` (or, with
  // `last`, the last entry whose leading bytes equal `key`); false when past the end.
  bool seek(Cursor& c, const std::string& key, bool last);
  // Positions on the exact entry (key, recno) or the next one after it. Equal
  // keys may stand in any record order (other programs add a key after all its
  // equal keys): the whole run of equal keys is looked through.
  bool locate(Cursor& c, const std::string& key, uint32_t recno);

  // Writes the changed pages and then the header (a shared index under the semaphore).
  void flush();
  // Walks the whole tree in order (checks structure; throws EG_CORRUPTION).
  void walk(const std::function<void(const char* key, uint32_t recno)>& fn);

 private:
  struct Page {
    unsigned char raw[kNtxPage];
    bool dirty = false;
    bool inner = false;  // from the memory of the pages above the leaves
    uint32_t no = 0;  // its page number while cached
  };
  class Op;  // takes the semaphore for a shared operation
  void readHeader();
  void writeHeader();
  void writeDirty();  // flush without the semaphore
  void writePages();  // the changed pages, not the header
  void parseBusy(const unsigned char* raw);
  void writeBusy(uint32_t n);
  // The index semaphore, waited for within bounds; a lock error naming the file
  // when the wait is given up.
  void takeSemaphore(bool exclusive);
  bool interrupted();
  void failIfInterrupted();
  bool find(Cursor& c, const char* key, std::size_t len, uint32_t recno);
  Page& page(uint32_t off);
  // A new page (from the free list or past the end), cleared; `inner` when it
  // goes above the leaves.
  uint32_t allocPage(bool inner = false);
  void freePage(uint32_t off);
  void checkPage(uint32_t off, Page& p);
  int count(Page& p) const { return le16(p.raw); }
  unsigned char* item(Page& p, int i) { return p.raw + le16(p.raw + 2 + 2 * i); }
  uint32_t child(Page& p, int i) { return le32(item(p, i)); }
  void decode(Page& p, std::vector<Entry>& e, uint32_t& right);
  void encode(Page& p, const std::vector<Entry>& e, uint32_t right);
  int cmpEntry(Page& p, int i, const char* key, std::size_t len, uint32_t recno, int mode);
  int lowerBound(Page& p, const char* key, std::size_t len, uint32_t recno);
  bool descend(Cursor& c, const char* key, std::size_t len, uint32_t recno, int mode);
  bool fingerFits(const char* key, std::size_t len, uint32_t recno);
  // The way towards the leaf a key goes to, found before its turn: the pages
  // looked through and the one reached (asked for, not yet looked at), with the
  // tree's stamp and count of inserts into leaves then.
  struct Ahead {
    std::vector<std::pair<uint32_t, int>> path;
    uint32_t at = 0;
    uint64_t stamp = 0;
    uint64_t leafInserts = 0;
    bool valid = false;
  };
  // Whether a way found before still leads where a descent would: only keys
  // put into leaves since, so the pages above are as they were.
  bool aheadHolds(const Ahead& a) const;
  // Goes on along `a` (from the root when it no longer holds) through the pages
  // at hand until `levels` are looked through, and asks for the memory of the
  // page reached; reads nothing from the file and changes nothing. False when
  // it cannot tell.
  bool walkAhead(const char* key, uint32_t recno, Ahead& a, std::size_t levels);
  // A key of the key size, padded; `ahead` its path found before, if any.
  // Whether it went along the last insert's path.
  bool insertKey(const char* key, uint32_t recno, const Ahead* ahead);
  bool containsKey(const char* key, std::size_t len);
  bool settle(Cursor& c);
  bool advance(Cursor& c);
  void fill(Cursor& c);
  bool revalidate(Cursor& c);
  void fixUnderflow(std::vector<std::pair<uint32_t, int>>& path);
  void changed() { ++stamp_; dirtyHeader_ = true; }
  // Whether a step forward from `c` needs only pages in the cache.
  bool stepCached(const Cursor& c) const;
  // Under the semaphore of a scan's step: the next leaves of the same parent
  // read too, so that the following steps and the records read ahead with them
  // need no semaphore of their own.
  void readLeavesAhead(const Cursor& c, int leaves);
  // Whether `c` stands on an entry above the leaves whose next child is not
  // in the cache (the step after it reads that page).
  bool nextChildMissing(const Cursor& c);
  // The page cache: pages by page number, taken from and returned to a pool.
  Page* cached(uint32_t off) const {
    std::size_t no = off / kNtxPage;
    return no < slot_.size() ? slot_[no] : nullptr;
  }
  // Whether new pages come from the 2 MB pieces: a large index that has
  // already read a good number of pages.
  bool inPieces() const;
  Page& cacheNew(uint32_t off, bool inner = false);
  Page* takeSpare(bool inner);
  void giveBack(Page* p);
  void dropCache();
  // A page changed in memory, to be written at the next flush. The flush takes the
  // pages from this list instead of looking through the whole cache.
  void markDirty(Page& p) {
    if (!p.dirty) dirtyNo_.push_back(p.no);
    p.dirty = true;
  }
  // A binary search touches a page all over: ask for all of it at once rather than
  // wait for each line in turn.
  static void prefetch(const Page& p) {
    for (int i = 0; i < kNtxPage; i += 64) __builtin_prefetch(p.raw + i);
  }
  // Lays out `n` items (child, recno, key each; contiguous) and the right-most child.
  void encodeRaw(Page& p, const unsigned char* items, int n, uint32_t right);

  File file_;
  NtxHeader h_;
  unsigned char headRaw_[kNtxPage] = {};  // the header page as read last
  bool busyMine_ = false;
  bool shared_ = false;
  bool held_ = false;
  bool updating_ = false;  // between beginUpdate and endUpdate
  bool heldFresh_ = false;  // read afresh since the hold began
  bool dirtyHeader_ = false;
  uint64_t stamp_ = 1;
  // Of a shared index: steps that may still go by the pages read under the
  // semaphore taken last, and until when.
  int batchSteps_ = 0;
  std::chrono::steady_clock::time_point batchUntil_;
  uint32_t end_ = 0;  // offset after the last page
  // By page number; null when not cached. As long as the file has pages: in
  // large pages from a few hundred kB up (see allocateLarge).
  std::vector<Page*, LargeAllocator<Page*>> slot_;
  std::vector<uint32_t> cachedNo_; // page numbers in the cache
  std::vector<uint32_t> dirtyNo_;  // page numbers marked dirty since the last write (some maybe no longer)
  std::vector<CacheMemory> chunks_;       // the pages' memory: a small index's
  std::vector<CacheMemory> largeChunks_;  // 2 MB each, given to the next index at the close
  std::vector<Page*> spare_;
  std::vector<Page*> spareInner_;  // memory for the pages above the leaves
  std::vector<unsigned char> scratch_;  // items of a page being split
  std::vector<File::Span> stage_;       // neighbouring pages written at once
  std::vector<uint32_t> reused_;        // pages taken from the free list since the last flush
  std::vector<std::pair<uint32_t, int>> peek_;  // the path upcoming() walks
  // The path of the last insert and the tree's stamp after it (0: none to go by).
  std::vector<std::pair<uint32_t, int>> finger_;
  uint64_t fingerStamp_ = 0;
  uint64_t leafInserts_ = 0;  // inserts that changed no page but their leaf
  std::vector<Ahead> ahead_;  // paths found ahead by insertAll, by turn
};

// Whether an index file can be used as it is: empty when it can, else why not,
// naming the file (cut short or empty, a damaged header or root page, or left
// half-changed by a program that was killed). Given the table's record count, an
// index whose first or last entry points past the table's end is stale too: the
// table was made anew (or cut short) after the index was written.
std::string indexProblem(const std::string& path, std::optional<uint32_t> records = std::nullopt);

// Turns a key value into index bytes.
std::string numberKey(double v, int width, int decimals);

}  // namespace zux::xbase
