#pragma once
// Low-level file access of the table engine: positioned reads and writes with an
// optional write-back cache (used only while this program has the file to itself),
// open-file-description locks, and the one way the engine reports a file error.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/eval/error.hpp"

namespace zux::xbase {

// Lock offsets shared with the suite's other xBase programs.
inline constexpr uint64_t kLockBase = 1000000000ULL;        // record n: one byte at kLockBase + n
inline constexpr uint64_t kAppendLock = kLockBase;          // the DBF header lock of a shared append
inline constexpr uint64_t kFileLockStart = kLockBase + 1;   // whole-file lock: covers every record lock
inline constexpr uint64_t kFileLockLen = 1000000000ULL;
inline constexpr uint64_t kOpenLockOffset = 0x7FFFFFFFULL;  // shared/exclusive opening
inline constexpr uint64_t kIndexLock = kLockBase;           // the NTX semaphore
inline constexpr uint64_t kMemoLock = 0;                    // DBT block allocation
// This program's own byte on an NTX file: held (shared) by every process that has
// changes of the table under way, so that a change marker left behind by a killed
// process can be told from one of a live process.
inline constexpr uint64_t kIndexWriterLock = 2000000000ULL;

// The sub-code of an error about an index that must be built again before use
// (left half-changed by a killed program, stale, or damaged at its root).
inline constexpr int kIndexNeedsRebuild = 1050;

// Throws the engine's runtime error: subsystem "DBFNTX", the file named.
[[noreturn]] void fail(int genCode, const std::string& file, const std::string& what, int osCode = 0,
                       bool canRetry = false, int subCode = 0);

// How the engine waits for a lock another program holds for a moment only (the
// index and memo semaphores, the append lock of a table): `attempt` is tried until
// it succeeds; false when the wait was given up. The engine first tries quietly for
// half a second; then the installed wait takes over (the program's countdown with
// the choice to try again), or without one the engine tries quietly for a few
// seconds more.
using LockWaitFn = std::function<bool(const std::function<bool()>& attempt, const std::string& file)>;
void setLockWait(LockWaitFn fn);
bool waitForLock(const std::function<bool()>& attempt, const std::string& file);

// Told of what the engine mended or found on its own (a table whose header counts
// more records than it holds). Without a hook the text goes to the error output.
using NoticeFn = std::function<void(const std::string& text)>;
void setNoticeHook(NoticeFn fn);
void notice(const std::string& text);

// Little-endian fields of the file layouts (inline: page searches use them per key).
inline uint16_t le16(const void* p) {
  auto b = static_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t le32(const void* p) {
  auto b = static_cast<const unsigned char*>(p);
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline void put16(void* p, uint16_t v) {
  auto b = static_cast<unsigned char*>(p);
  b[0] = static_cast<unsigned char>(v);
  b[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(void* p, uint32_t v) {
  auto b = static_cast<unsigned char*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Memory for a cache: `large` rounds up to whole 2 MB pages, asked for as
// large pages (one page fault for each instead of one per 4 kB on the first
// writes) and given back to the system when freed; otherwise an ordinary
// allocation, for a small file's few blocks.
class CacheMemory {
 public:
  CacheMemory(std::size_t n, bool large);
  CacheMemory(CacheMemory&& o) noexcept : p_(o.p_), n_(o.n_), mapped_(o.mapped_) { o.p_ = nullptr; }
  CacheMemory& operator=(CacheMemory&&) = delete;
  CacheMemory(const CacheMemory&) = delete;
  ~CacheMemory();
  char* get() const { return p_; }
  bool large() const { return mapped_; }
  // One large page's worth, the piece that files' caches and indexes keep.
  static constexpr std::size_t kPiece = std::size_t(2) << 20;
  // From this size on, memory filled once is worth a large page even when it
  // fills only part of one: clearing a 2 MB page costs about what a few dozen
  // first touches of small pages cost on a virtual machine.
  static constexpr std::size_t kLargeFrom = std::size_t(256) << 10;
  bool piece() const { return mapped_ && n_ == kPiece; }
  // A piece's memory handed out for good (the object holds nothing after), and
  // such memory taken back as a piece.
  char* release() {
    char* p = p_;
    p_ = nullptr;
    return p;
  }
  static CacheMemory adoptPiece(char* p) {
    CacheMemory m;
    m.p_ = p;
    m.n_ = kPiece;
    m.mapped_ = true;
    return m;
  }
  void swap(CacheMemory& o) noexcept {
    std::swap(p_, o.p_);
    std::swap(n_, o.n_);
    std::swap(mapped_, o.mapped_);
  }

 private:
  CacheMemory() = default;
  char* p_ = nullptr;
  std::size_t n_ = 0;
  bool mapped_ = false;
};

// Memory for long arrays filled once (the keys a run of appends gathers): from
// CacheMemory::kLargeFrom up in large pages (rounded up to whole ones), as a
// large cache is, one page fault per 2 MB instead of one per 4 kB at the first
// writes; below that from the ordinary heap. Up to one piece, a kept piece is
// taken first and the memory kept again when freed (see takeKeptPiece): memory
// already in place costs neither faults nor the system's clearing.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* p, std::size_t bytes) noexcept;
template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { freeLarge(p, n * sizeof(T)); }
  friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

// The 2 MB pieces of closed files' caches and closed indexes' pages, kept for
// the next ones opened: a fresh piece is cleared by the system page by page at
// its first touch, while a kept one is already in place (an index opened only
// to read its root would clear a whole piece first). Whoever takes a piece
// writes or reads in whole every part of it before using that part, so what it
// held before is never seen. Process-wide, at most 16 pieces (32 MB).
std::optional<CacheMemory> takeKeptPiece();
// Keeps the pieces of `pieces` while there is room (the rest, and memory of
// other sizes, is freed) and empties it.
void keepPieces(std::vector<CacheMemory>& pieces);

class File {
 public:
  // Opens an existing file (readOnly or read-write). Throws EG_OPEN naming it.
  File(const std::string& path, bool readOnly);
  // Creates (truncates) a file. Throws EG_CREATE naming it.
  static File create(const std::string& path);
  // Creates a new file of a name no other file has, beside `path` (same folder).
  static File createBeside(const std::string& path);
  File(File&& o) noexcept;
  File& operator=(File&&) = delete;
  File(const File&) = delete;
  ~File();

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  bool readOnly() const { return readOnly_; }

  // Caching is allowed only while nobody else can change the file.
  void setCaching(bool on);
  bool caching() const { return caching_; }
  // The first n bytes of the file (a header that counts what follows) are written
  // after every other cached change, so that a killed program never leaves a
  // header that counts data not yet written.
  void setHeadLength(std::size_t n) {
    head_ = n;
    if (const Block* b = cachedBlock(0); b && b->dirty) firstBodyDirty_ = true;
  }

  // Reads up to n bytes at off; returns the count read (short at the end of the file).
  std::size_t read(uint64_t off, void* buf, std::size_t n);
  // Reads exactly n bytes or throws EG_READ/EG_CORRUPTION naming the file.
  void readExact(uint64_t off, void* buf, std::size_t n, const std::string& what) {
    // A record in a block already cached: the common step of a scan.
    if (caching_ && off + n <= size_ && off % kBlock + n <= kBlock)
      if (const Block* b = cachedBlock(off / kBlock)) {
        std::memcpy(buf, b->data + off % kBlock, n);
        return;
      }
    readExactSlow(off, buf, n, what);
  }
  // The same past the cache (its changes are written first): for long runs.
  void readDirect(uint64_t off, void* buf, std::size_t n, const std::string& what);
  // Pieces of the file read together, in as few system calls as the system
  // allows (one batch of asynchronous reads; else one read each, in the file's
  // order), past the cache (its changes are written first). Each piece is read
  // whole or marked not read (`done` false): cut short meanwhile, or failing.
  // Nothing is thrown for a piece: a caller that needs it reads it again and
  // gets the error then.
  struct Piece {
    uint64_t off = 0;
    std::size_t len = 0;
    char* buf = nullptr;
    bool done = false;
  };
  void readPieces(Piece* pieces, std::size_t n);
  // The same for pieces lying close together in the file: the span from `off`
  // (the first piece's) on, `len` bytes, in one read into `buf`, each piece's
  // own buffer standing at its place in it. A piece the file no longer holds
  // whole is marked not read.
  void readSpan(uint64_t off, char* buf, std::size_t len, Piece* pieces, std::size_t n);
  // A read of a scan in the file's order while this program has the file to
  // itself: when no change waits in the cache, from a large piece read past the
  // cache, which such a scan would only fill (every write drops the piece).
  // False, reading nothing usable, when it cannot be done so (the caller reads
  // as always).
  bool readInOrder(uint64_t off, void* buf, std::size_t n) {
    const char* at = inOrderView(off, n);
    if (at) std::memcpy(buf, at, n);
    return at != nullptr;
  }
  // The same bytes where the piece holds them, null when they cannot be read
  // so. They stay there, unchanged, until the next call of readInOrder or
  // inOrderView reads another piece (or the File goes): a write drops the piece
  // at hand but leaves its memory as it was.
  const char* inOrderView(uint64_t off, std::size_t n) {
    // Within the piece at hand (the usual case of such a scan) without a call. A
    // piece is at hand only while it may be read: it is read with no change
    // waiting, and dropped by every write, truncation and end of caching.
    if (off >= inOrderAt_ && off + n <= inOrderAt_ + inOrderLen_) return inOrder_.data() + (off - inOrderAt_);
    return readInOrderPiece(off, n);
  }
  void write(uint64_t off, const void* buf, std::size_t n);
  // Pieces of memory written one after another from `off` on, as one write of
  // them laid end to end would write them: in one system call when the file is
  // not cached, so that neighbouring pages need no copy into one buffer first.
  struct Span {
    const void* buf;
    std::size_t len;
  };
  void writeGather(uint64_t off, const Span* spans, std::size_t n);
  uint64_t size();
  void truncate(uint64_t size);
  void flush();  // writes cached changes to the file
  void sync();   // flush and fsync
  void dropCache();
  // Caching ends with the cached changes thrown away (after a failed flush).
  void discardCache();

  // Open-file-description locks: they exclude other processes and other opens of
  // the same file in this process alike. Returns false when held by another.
  bool lock(uint64_t off, uint64_t len, bool exclusive, bool wait = false);
  void unlock(uint64_t off, uint64_t len);
  // Whether another open description holds a conflicting lock on the range.
  bool lockedByOther(uint64_t off, uint64_t len, bool exclusive);
  // Takes the lock, waiting through waitForLock; false when the wait was given up.
  bool lockWaiting(uint64_t off, uint64_t len, bool exclusive);

 private:
  File(std::string path, int fd, bool readOnly);
  static constexpr std::size_t kBlock = 16384;
  static constexpr std::size_t kMaxBlocks = 6144;  // 96 MB
  // Blocks' memory comes in pieces of 2 MB, asked for in large pages: the first
  // writes then take one page fault per piece instead of one per 4 kB.
  static constexpr std::size_t kPieceBlocks = 128;
  struct Block {
    char* data = nullptr;
    uint64_t no = 0;
    bool dirty = false;
  };
  // The cached block, or null.
  Block* cachedBlock(uint64_t no) {
    if (no >= slot_.size() || slot_[no] == 0) return nullptr;
    return &blocks_[slot_[no] - 1];
  }
  Block& block(uint64_t no);
  // Whether a read of an uncached block should go past the cache: when the cache
  // is full and the reads jump about (a seek, a scan in index order), a read of
  // the bytes asked for costs less than a block read in and another dropped.
  bool readPast(uint64_t no);
  void clearCache();
  void readExactSlow(uint64_t off, void* buf, std::size_t n, const std::string& what);
  // A block a run of appends has left behind: written now (when changed) and
  // given up, so that a long run of appends does not fill the cache with blocks
  // nobody reads. Never the head of the file, which waits for the flush: what
  // lies past the records it counts is not read by anyone before then.
  void writeAhead(Block& b);
  void rawWrite(uint64_t off, const void* buf, std::size_t n);
  void rawWriteGather(uint64_t off, const Span* spans, std::size_t n);
  void rawRead(uint64_t off, void* buf, std::size_t n);
  // readPieces from the mapping; false (nothing marked done) when the file
  // cannot be mapped.
  bool readMapped(Piece* pieces, std::size_t n);
  // readPieces past the mapping.
  void readUnmapped(Piece* pieces, std::size_t n);
  // Maps the file (again) when it holds more than the mapping; false when it
  // cannot be mapped. When the budget has less left than the file needs, the
  // mapping is a window over the file's start.
  bool mapFor(uint64_t size);
  void unmap();
  // At the end: the mapping kept for the next open of the file (see
  // file.cpp), or given up.
  void keepMapping();
  // A kept mapping of this file that covers `size` bytes taken as the
  // mapping; false when there is none.
  bool takeKept(uint64_t size);

  std::string path_;
  int fd_ = -1;
  bool readOnly_ = false;
  bool caching_ = false;
  std::size_t head_ = 0;
  uint64_t size_ = 0;  // valid while caching
  std::vector<Block> blocks_;           // the cached blocks, in the order they came
  std::vector<uint32_t> slot_;          // by block number: position in blocks_ + 1, 0 when not cached
  std::vector<CacheMemory> pieces_;
  std::vector<std::size_t> free_;       // positions in blocks_ given up by writeAhead
  std::size_t pieceBlocks_ = 0;         // blocks of the last piece
  std::size_t pieceFree_ = 0;           // of them not yet used
  std::size_t hand_ = 0;                // the next block to give up when the cache is full
  uint64_t lastMiss_ = ~uint64_t(0);    // the block missed last
  std::vector<uint64_t> dirtyNos_;      // blocks changed since the last flush
  // Whether the first block changed past the head since the last flush. A run of
  // appends changes the head at every record; the rest of the block then still
  // holds what the file holds, and only the head needs writing.
  bool firstBodyDirty_ = false;
  // The read-only shared mapping of readMapped: mapLen_ bytes (more than the
  // file holds, so that appends by others seldom need a new one), or a window
  // over its first mapLen_ bytes (mapWindow_).
  char* map_ = nullptr;
  std::size_t mapLen_ = 0;
  bool mapWindow_ = false;
  std::vector<Piece> outside_;          // pieces past the window, read as before
  std::vector<std::size_t> outsideAt_;  // where each stands among the pieces asked for
  bool mapAllowed_ = true;
  bool mapChecked_ = false;
  // inOrderView past the piece at hand: the next piece read first.
  const char* readInOrderPiece(uint64_t off, std::size_t n);
  // readInOrder's piece: inOrderLen_ bytes of the file from inOrderAt_.
  std::vector<char> inOrder_;
  uint64_t inOrderAt_ = 0;
  std::size_t inOrderLen_ = 0;
};

// Copies n bytes out of a mapping of a file; false (the target partly written)
// when the source is no longer in the file because another program cut it
// short, instead of the signal that would end the program.
bool copyFromMapping(void* to, const void* from, std::size_t n);

}  // namespace zux::xbase
