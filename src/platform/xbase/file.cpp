#include "platform/xbase/file.hpp"

#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"

namespace zux::xbase {

using namespace zux::literals;

void fail(int genCode, const std::string& file, const std::string& what, int osCode, bool canRetry, int subCode) {
  auto e = std::make_shared<eval::ErrorObject>();
  e->genCode = genCode;
  e->subCode = subCode;
  e->subsystem = "DBFNTX";
  e->filename = file;
  e->description = what;
  e->osCode = osCode;
  e->canRetry = canRetry;
  e->canDefault = canRetry;
  eval::raise(std::move(e));
}

namespace {

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}
LockWaitFn& lockWaitHook() {
  static LockWaitFn fn;
  return fn;
}
NoticeFn& noticeHook() {
  static NoticeFn fn;
  return fn;
}

// Tries quietly, with short pauses that grow, until the time is up.
bool tryFor(const std::function<bool()>& attempt, std::chrono::milliseconds budget) {
  auto until = std::chrono::steady_clock::now() + budget;
  auto pause = std::chrono::microseconds(50);
  for (;;) {
    if (attempt()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
  }
}

}  // namespace

void setLockWait(LockWaitFn fn) {
  std::lock_guard<std::mutex> g(hookMutex());
  lockWaitHook() = std::move(fn);
}

bool waitForLock(const std::function<bool()>& attempt, const std::string& file) {
  if (tryFor(attempt, std::chrono::milliseconds(500))) return true;
  LockWaitFn wait;
  {
    std::lock_guard<std::mutex> g(hookMutex());
    wait = lockWaitHook();
  }
  if (wait) return wait(attempt, file);
  return tryFor(attempt, std::chrono::milliseconds(5000));
}

void setNoticeHook(NoticeFn fn) {
  std::lock_guard<std::mutex> g(hookMutex());
  noticeHook() = std::move(fn);
}

void notice(const std::string& text) {
  NoticeFn fn;
  {
    std::lock_guard<std::mutex> g(hookMutex());
    fn = noticeHook();
  }
  if (fn) fn(text);
  else std::fprintf(stderr, "%s\n", text.c_str());
}

namespace {

struct KeptPieces {
  static constexpr std::size_t kKept = 16;  // 32 MB
  KeptPieces() { kept.reserve(kKept); }  // kept without allocating (also from freeLarge)
  std::mutex mutex;
  std::vector<CacheMemory> kept;
};

KeptPieces& keptPieces() {
  static KeptPieces* pool = new KeptPieces;  // outlives every file and index, also those closed at exit
  return *pool;
}

}  // namespace

std::optional<CacheMemory> takeKeptPiece() {
  KeptPieces& pool = keptPieces();
  std::lock_guard<std::mutex> hold(pool.mutex);
  if (pool.kept.empty()) return std::nullopt;
  std::optional<CacheMemory> m(std::move(pool.kept.back()));
  pool.kept.pop_back();
  return m;
}

void keepPieces(std::vector<CacheMemory>& pieces) {
  {
    KeptPieces& pool = keptPieces();
    std::lock_guard<std::mutex> hold(pool.mutex);
    for (CacheMemory& m : pieces)
      if (m.piece() && pool.kept.size() < KeptPieces::kKept) pool.kept.push_back(std::move(m));
  }
  pieces.clear();
}

File::File(std::string path, int fd, bool readOnly) : path_(std::move(path)), fd_(fd), readOnly_(readOnly) {}

File::File(const std::string& path, bool readOnly) : path_(path), readOnly_(readOnly) {
  fd_ = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd_ < 0) {
    int err = errno;
    fail(eval::EG_OPEN, path, err == ENOENT ? "Brak zbioru"_cp : "Błąd otwarcia zbioru"_cp, err);
  }
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    fail(eval::EG_OPEN, path, "To jest katalog, nie zbiór"_cp, EISDIR);
  }
}

File File::create(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(eval::EG_CREATE, path, "Błąd tworzenia zbioru"_cp, errno);
  return File(path, fd, false);
}

File File::createBeside(const std::string& path) {
  std::string name;
  int fd = -1;
  if (int err = os::createBeside(path, name, fd)) fail(eval::EG_CREATE, path, "Błąd tworzenia zbioru"_cp, err);
  return File(name, fd, false);
}

File::File(File&& o) noexcept
    : path_(std::move(o.path_)), fd_(o.fd_), readOnly_(o.readOnly_), caching_(o.caching_), head_(o.head_), size_(o.size_),
      blocks_(std::move(o.blocks_)), slot_(std::move(o.slot_)), pieces_(std::move(o.pieces_)),
      free_(std::move(o.free_)), pieceBlocks_(o.pieceBlocks_), pieceFree_(o.pieceFree_), hand_(o.hand_),
      lastMiss_(o.lastMiss_), dirtyNos_(std::move(o.dirtyNos_)), firstBodyDirty_(o.firstBodyDirty_), map_(o.map_), mapLen_(o.mapLen_),
      mapWindow_(o.mapWindow_), mapAllowed_(o.mapAllowed_), mapChecked_(o.mapChecked_), inOrder_(std::move(o.inOrder_)),
      inOrderAt_(o.inOrderAt_), inOrderLen_(o.inOrderLen_) {
  o.fd_ = -1;
  o.map_ = nullptr;
  o.mapLen_ = 0;
}

File::~File() {
  keepMapping();
  if (fd_ >= 0) {
    try {
      flush();
    } catch (...) {
    }
    ::close(fd_);
  }
  keepPieces(pieces_);
}

void File::setCaching(bool on) {
  if (on == caching_) return;
  flush();
  clearCache();
  caching_ = on;
  if (on) {
    struct stat st;
    size_ = ::fstat(fd_, &st) == 0 ? uint64_t(st.st_size) : 0;
  }
}

void File::clearCache() {
  inOrderLen_ = 0;
  blocks_.clear();
  slot_.clear();
  keepPieces(pieces_);
  free_.clear();
  pieceFree_ = 0;
  hand_ = 0;
  lastMiss_ = ~uint64_t(0);
}

bool File::readPast(uint64_t no) {
  bool jump = no != lastMiss_ + 1 && no != lastMiss_;
  lastMiss_ = no;
  return jump && blocks_.size() >= kMaxBlocks;
}

void File::writeAhead(Block& b) {
  uint64_t off = b.no * kBlock;
  if (b.dirty && off < size_) rawWrite(off, b.data, std::size_t(std::min<uint64_t>(kBlock, size_ - off)));
  b.dirty = false;
  slot_[b.no] = 0;
  free_.push_back(std::size_t(&b - blocks_.data()));
}

File::Block& File::block(uint64_t no) {
  if (Block* b = cachedBlock(no)) return *b;
  lastMiss_ = no;
  std::size_t at;
  if (!free_.empty()) {
    at = free_.back();
    free_.pop_back();
  } else if (blocks_.size() >= kMaxBlocks) {
    // Make room by giving up the block that came in longest ago. Changed blocks
    // are written all together first, in file order.
    at = hand_;
    hand_ = (hand_ + 1) % blocks_.size();
    if (blocks_[at].dirty) flush();
    slot_[blocks_[at].no] = 0;
  } else {
    if (pieceFree_ == 0) {
      // A small file's blocks one by one; a large one's in large pages.
      pieceBlocks_ = size_ >= kPieceBlocks * kBlock ? kPieceBlocks : 1;
      std::optional<CacheMemory> kept = pieceBlocks_ > 1 ? takeKeptPiece() : std::nullopt;
      if (kept) pieces_.push_back(std::move(*kept));
      else pieces_.emplace_back(pieceBlocks_ * kBlock, pieceBlocks_ > 1);
      pieceFree_ = pieceBlocks_;
    }
    at = blocks_.size();
    blocks_.push_back({pieces_.back().get() + (pieceBlocks_ - pieceFree_) * kBlock, 0, false});
    --pieceFree_;
  }
  Block& b = blocks_[at];
  b.no = no;
  b.dirty = false;
  if (no >= slot_.size()) slot_.resize(std::max<std::size_t>(no + 1, std::max<std::size_t>(slot_.size() * 2, 1024)), 0);
  uint64_t off = no * kBlock;
  std::size_t got = 0;
  while (got < kBlock && off + got < size_) {  // nothing to read past the end
    ssize_t r = ::pread(fd_, b.data + got, kBlock - got, off + got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += std::size_t(r);
  }
  std::memset(b.data + got, 0, kBlock - got);
  slot_[no] = uint32_t(at + 1);
  // Appends going on past the end: the block two before is done with.
  if (got == 0 && off >= size_ && no > 2)
    if (Block* done = cachedBlock(no - 2)) writeAhead(*done);
  return b;
}

// Reads up to n bytes at off; the count read (short at the end of the file).
static std::size_t readUpTo(int fd, const std::string& path, uint64_t off, char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, out + got, n - got, off + got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) fail(eval::EG_READ, path, "Błąd odczytu zbioru"_cp, errno);
    if (r == 0) break;
    got += std::size_t(r);
  }
  return got;
}

void File::rawRead(uint64_t off, void* buf, std::size_t n) {
  char* out = static_cast<char*>(buf);
  std::size_t got = readUpTo(fd_, path_, off, out, n);
  // What the cache holds past the end of the file (appended, not yet written) is
  // in cached blocks; an uncached block past the end reads as zeros, as in the cache.
  std::memset(out + got, 0, n - got);
}

std::size_t File::read(uint64_t off, void* buf, std::size_t n) {
  char* out = static_cast<char*>(buf);
  if (!caching_) return readUpTo(fd_, path_, off, out, n);
  if (off >= size_) return 0;
  if (off + n > size_) n = std::size_t(size_ - off);
  std::size_t done = 0;
  while (done < n) {
    uint64_t pos = off + done;
    uint64_t no = pos / kBlock;
    std::size_t in = std::size_t(pos % kBlock);
    std::size_t take = std::min(n - done, kBlock - in);
    if (Block* b = cachedBlock(no)) {
      std::memcpy(out + done, b->data + in, take);
    } else if (readPast(no)) {
      rawRead(pos, out + done, take);  // an uncached block holds nothing unwritten
    } else {
      std::memcpy(out + done, block(no).data + in, take);
    }
    done += take;
  }
  return n;
}

void File::readExactSlow(uint64_t off, void* buf, std::size_t n, const std::string& what) {
  if (read(off, buf, n) != n) fail(eval::EG_CORRUPTION, path_, what);
}

namespace {

// Reads a piece whole; false when the file ends before it or the read fails.
bool readPiece(int fd, const File::Piece& p) {
  std::size_t got = 0;
  while (got < p.len) {
    ssize_t r = ::pread(fd, p.buf + got, p.len - got, p.off + got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += std::size_t(r);
  }
  return true;
}

// The calling thread's context of asynchronous reads: made at its first batch,
// given back when the thread ends. A read of a file in the page cache is done
// at once when submitted, so a batch of scattered records costs two system
// calls instead of one per record. Where the system refuses such a context the
// pieces are read one by one.
class AsyncReads {
 public:
  static constexpr std::size_t kEvents = 256;
  AsyncReads() = default;
  AsyncReads(const AsyncReads&) = delete;
  AsyncReads& operator=(const AsyncReads&) = delete;
  ~AsyncReads() { close(); }

  // Reads what it can of the pieces (marking them done); false when the
  // context is refused or failed, nothing being left under way.
  bool read(int fd, File::Piece* pieces, std::size_t n) {
    if (!open()) return false;
    for (std::size_t at = 0; at < n;) {
      const std::size_t k = std::min(kEvents, n - at);
      for (std::size_t i = 0; i < k; ++i) {
        File::Piece& p = pieces[at + i];
        iocb& cb = cbs_[i];
        std::memset(&cb, 0, sizeof cb);
        cb.aio_data = at + i;
        cb.aio_lio_opcode = IOCB_CMD_PREAD;
        cb.aio_fildes = uint32_t(fd);
        cb.aio_buf = reinterpret_cast<uint64_t>(p.buf);
        cb.aio_nbytes = p.len;
        cb.aio_offset = int64_t(p.off);
        ptrs_[i] = &cb;
      }
      long sent = syscall(SYS_io_submit, ctx_, long(k), ptrs_.data());
      if (sent <= 0) {
        if (sent < 0 && errno == EINTR) continue;
        close();
        return false;
      }
      for (long got = 0; got < sent;) {
        long r = syscall(SYS_io_getevents, ctx_, sent - got, sent - got, ev_.data(), nullptr);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
          close();  // waits for whatever is still under way
          return false;
        }
        for (long e = 0; e < r; ++e) {
          File::Piece& p = pieces[std::size_t(ev_[std::size_t(e)].data)];
          p.done = ev_[std::size_t(e)].res == int64_t(p.len);
        }
        got += r;
      }
      at += std::size_t(sent);
    }
    return true;
  }

 private:
  bool open() {
    if (ctx_) return true;
    if (refused_) return false;
    if (syscall(SYS_io_setup, long(kEvents), &ctx_) != 0) {
      ctx_ = 0;
      refused_ = true;
      return false;
    }
    cbs_.resize(kEvents);
    ptrs_.resize(kEvents);
    ev_.resize(kEvents);
    return true;
  }
  void close() {
    if (ctx_) syscall(SYS_io_destroy, ctx_);
    ctx_ = 0;
    refused_ = true;
  }
  aio_context_t ctx_ = 0;
  bool refused_ = false;
  std::vector<iocb> cbs_;
  std::vector<iocb*> ptrs_;
  std::vector<io_event> ev_;
};

thread_local AsyncReads tAsyncReads;

}  // namespace

namespace {

// Reads through a mapping see what reads of the file see only where the file's
// pages are this machine's: not on network or user-space file systems, whose
// reads may go to the server while mapped pages stay as they were.
bool localFileSystem(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<uint32_t>(fs.f_type)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case 0x65735546u:  // FUSE
    case 0x73757245u:  // Coda
    case 0x5346414Fu:  // AFS
    case 0x01021997u:  // 9P
    case 0x00C36400u:  // Ceph
      return false;
    default:
      return true;
  }
}

// A copy out of a mapping under way on this thread. A fault inside it (the file
// cut short by another program under the mapping) puts a page of zeros where the
// file's page was and counts the fault: the copy goes on and is then known to
// have failed, and the program goes on too.
struct MapCopy {
  const char* from = nullptr;
  const char* to = nullptr;
  volatile sig_atomic_t faults = 0;
};
thread_local MapCopy tMapCopy;
struct sigaction gOtherBus;  // what SIGBUS did before: faults that are not ours go there
std::atomic<bool> gBusHandled{false};
uintptr_t gPageSize = 4096;

void onBus(int sig, siginfo_t* info, void* context) {
  MapCopy& c = tMapCopy;
  const char* at = static_cast<const char*>(info->si_addr);
  if (at >= c.from && at < c.to) {
    const uintptr_t page = gPageSize;
    void* base = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(at) & ~(page - 1));
    if (::mmap(base, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      c.faults = c.faults + 1;
      return;
    }
  }
  if (gOtherBus.sa_flags & SA_SIGINFO) {
    if (gOtherBus.sa_sigaction) return gOtherBus.sa_sigaction(sig, info, context);
  } else if (gOtherBus.sa_handler != SIG_DFL && gOtherBus.sa_handler != SIG_IGN) {
    return gOtherBus.sa_handler(sig);
  }
  // Returning with the default back in place: the fault comes again and ends
  // the program as it would have without us.
  ::signal(SIGBUS, SIG_DFL);
}

// Checked at each new mapping: the program may have put its own handler in
// since (it is then called for every fault that is not a mapped copy's).
void handleBus() {
  std::lock_guard<std::mutex> hold(hookMutex());
  struct sigaction now {};
  if (::sigaction(SIGBUS, nullptr, &now) != 0) return;
  if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == onBus) return;
  gPageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
  gOtherBus = now;
  struct sigaction sa {};
  sa.sa_sigaction = onBus;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  if (::sigaction(SIGBUS, &sa, nullptr) == 0) gBusHandled = true;
}

// Mapped reads: the mapping reaches an eighth of the file (at least a megabyte)
// past its end. The pages a mapping has been read through stay in the program's
// memory while it lasts: all the program's mappings together stay under
// kMapBudget (above it the files are read as before).
constexpr std::size_t kMapWindow = 65536;
constexpr std::size_t kMapSlack = std::size_t(1) << 20;
constexpr std::size_t kMapBudget = std::size_t(96) << 20;
std::atomic<std::size_t> gMapped{0};

// A record-order scan of a table held exclusively reads this much at a time.
constexpr std::size_t kInOrderBytes = std::size_t(256) << 10;

// The mappings of closed files, kept for the next open of the same file (the
// same device and inode): the reports open and close their tables at every
// run, and a fresh mapping meets each page the walk reads at a fault of its
// own, where a kept one has them in place. A kept mapping reads what the file
// holds now, as any shared mapping does. They count in the budget and are the
// first to go when a mapping needs room; one of a file removed or replaced
// under its name goes at the next keep or take, so as not to hold the old
// file's space on the disk.
struct KeptMapping {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  char* map = nullptr;
  std::size_t len = 0;
};
constexpr std::size_t kKeptMappings = 4;
std::mutex gKeptMutex;
// Never destroyed: files may close at exit after the statics have gone.
std::vector<KeptMapping>& keptMappings() {
  static auto* kept = new std::vector<KeptMapping>;
  return *kept;
}

void dropKept(const KeptMapping& k) {
  ::munmap(k.map, k.len);
  gMapped -= k.len;
}

// The kept mappings whose files are no longer under their names given up
// (under gKeptMutex).
void dropGone(std::vector<KeptMapping>& kept) {
  std::erase_if(kept, [](const KeptMapping& k) {
    struct stat st;
    if (::stat(k.path.c_str(), &st) == 0 && st.st_dev == k.dev && st.st_ino == k.ino) return false;
    dropKept(k);
    return true;
  });
}

// Every kept mapping given up, for the room a new one needs; false when none was kept.
bool dropKeptMappings() {
  std::lock_guard<std::mutex> hold(gKeptMutex);
  std::vector<KeptMapping>& kept = keptMappings();
  if (kept.empty()) return false;
  for (const KeptMapping& k : kept) dropKept(k);
  kept.clear();
  return true;
}

}  // namespace

void File::keepMapping() {
  struct stat st;
  if (!map_ || mapWindow_ || fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_nlink == 0) return unmap();
  std::lock_guard<std::mutex> hold(gKeptMutex);
  std::vector<KeptMapping>& kept = keptMappings();
  dropGone(kept);
  // Another open of the same file kept one before: the newer one stays.
  std::erase_if(kept, [&](const KeptMapping& k) {
    if (k.dev != st.st_dev || k.ino != st.st_ino) return false;
    dropKept(k);
    return true;
  });
  if (kept.size() >= kKeptMappings) {
    dropKept(kept.front());
    kept.erase(kept.begin());
  }
  kept.push_back({path_, st.st_dev, st.st_ino, map_, mapLen_});
  map_ = nullptr;
  mapLen_ = 0;
}

bool File::takeKept(uint64_t size) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return false;
  std::lock_guard<std::mutex> hold(gKeptMutex);
  std::vector<KeptMapping>& kept = keptMappings();
  if (kept.empty()) return false;
  dropGone(kept);
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->dev != st.st_dev || it->ino != st.st_ino) continue;
    const KeptMapping k = *it;
    kept.erase(it);
    if (k.len < size) {  // the file has grown past it: mapped again
      dropKept(k);
      return false;
    }
    map_ = k.map;
    mapLen_ = k.len;
    mapWindow_ = false;
    return true;
  }
  return false;
}

bool copyFromMapping(void* to, const void* from, std::size_t n) {
  if (!gBusHandled) handleBus();
  MapCopy& c = tMapCopy;
  const sig_atomic_t faults = c.faults;
  c.from = static_cast<const char*>(from);
  c.to = c.from + n;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  c.to = c.from;
  return c.faults == faults;
}

void File::unmap() {
  if (map_) {
    ::munmap(map_, mapLen_);
    gMapped -= mapLen_;
  }
  map_ = nullptr;
  mapLen_ = 0;
  mapWindow_ = false;
}

bool File::mapFor(uint64_t size) {
  if (!mapAllowed_) return false;
  if (!mapChecked_) {
    mapChecked_ = true;
    mapAllowed_ = localFileSystem(fd_);
    if (!mapAllowed_) return false;
  }
  // A window stays as it is: a larger one would not fit the budget either.
  if (size <= mapLen_ || (map_ && mapWindow_)) return true;
  unmap();
  if (takeKept(size)) return true;
  const std::size_t want = std::size_t(size) + std::max(std::size_t(size) / 8, kMapSlack);
  const std::size_t whole = (want + kMapWindow - 1) / kMapWindow * kMapWindow;
  if (gMapped.load() + whole > kMapBudget) dropKeptMappings();
  // Within the budget (taken before the mapping is made, so that threads
  // mapping at once do not pass it together). A file larger than what is left
  // of it is mapped from its start as far as the budget reaches: the records
  // there are read from the mapping, the others as before.
  std::size_t len = 0;
  std::size_t used = gMapped.load();
  do {
    if (used >= kMapBudget) return false;
    len = std::min(whole, (kMapBudget - used) / kMapWindow * kMapWindow);
    if (len == 0) return false;
  } while (!gMapped.compare_exchange_weak(used, used + len));
  void* m = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd_, 0);
  if (m == MAP_FAILED) {
    gMapped -= len;
    mapAllowed_ = false;
    return false;
  }
  handleBus();
  map_ = static_cast<char*>(m);
  mapLen_ = len;
  mapWindow_ = len < size;
  return true;
}

bool File::readMapped(Piece* pieces, std::size_t n) {
  struct stat st;
  if (!mapAllowed_ || ::fstat(fd_, &st) != 0) return false;
  const uint64_t size = uint64_t(st.st_size);
  if (!mapFor(size)) return false;
  std::size_t mapFaults = 0;
  outside_.clear();
  outsideAt_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    Piece& p = pieces[i];
    if (p.len == 0 || p.off + p.len > size) continue;  // past the end: not read, as a read would say
    if (p.off + p.len > mapLen_) {  // past the window: read as before
      outside_.push_back(p);
      outsideAt_.push_back(i);
      continue;
    }
    p.done = copyFromMapping(p.buf, map_ + p.off, p.len);
    // A page of zeros stands where the file's was: the mapping is made again.
    if (!p.done) ++mapFaults;
  }
  if (mapFaults) unmap();
  if (!outside_.empty()) {
    readUnmapped(outside_.data(), outside_.size());
    for (std::size_t k = 0; k < outside_.size(); ++k) pieces[outsideAt_[k]].done = outside_[k].done;
  }
  // Cut short while the pieces were copied: the bytes of a last page past the
  // new end read as zeros, not as the records.
  if (::fstat(fd_, &st) != 0) {
    for (std::size_t i = 0; i < n; ++i) pieces[i].done = false;
    return true;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (pieces[i].done && pieces[i].off + pieces[i].len > uint64_t(st.st_size)) pieces[i].done = false;
  return true;
}

const char* File::readInOrderPiece(uint64_t off, std::size_t n) {
  if (!caching_ || !dirtyNos_.empty() || n == 0 || off + n > size_) return nullptr;
  if (off < inOrderAt_ || off + n > inOrderAt_ + inOrderLen_) {
    // The next piece, from this record on: read as it is in the file now.
    const std::size_t len = std::size_t(std::min<uint64_t>(std::max(kInOrderBytes, n), size_ - off));
    inOrderLen_ = 0;
    inOrder_.resize(std::max(kInOrderBytes, n));
    std::size_t got = 0;
    while (got < len) {
      ssize_t r = ::pread(fd_, inOrder_.data() + got, len - got, off_t(off + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += std::size_t(r);
    }
    if (got < n) return nullptr;  // read as always, to meet the error there
    inOrderAt_ = off;
    inOrderLen_ = got;
  }
  return inOrder_.data() + (off - inOrderAt_);
}

void File::readPieces(Piece* pieces, std::size_t n) {
  if (caching_) flush();
  for (std::size_t i = 0; i < n; ++i) pieces[i].done = false;
  if (readMapped(pieces, n)) return;
  readUnmapped(pieces, n);
}

void File::readSpan(uint64_t off, char* buf, std::size_t len, Piece* pieces, std::size_t n) {
  if (caching_) flush();
  std::size_t got = 0;
  while (got < len) {
    ssize_t r = ::pread(fd_, buf + got, len - got, off_t(off + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += std::size_t(r);
  }
  for (std::size_t i = 0; i < n; ++i) pieces[i].done = pieces[i].len > 0 && pieces[i].off + pieces[i].len <= off + got;
}

void File::readUnmapped(Piece* pieces, std::size_t n) {
  // A few pieces are read as they are: the batch's two calls would cost more.
  if (n >= 3 && tAsyncReads.read(fd_, pieces, n)) return;
  for (std::size_t i = 0; i < n; ++i)
    if (!pieces[i].done) pieces[i].done = readPiece(fd_, pieces[i]);
}

void File::readDirect(uint64_t off, void* buf, std::size_t n, const std::string& what) {
  if (!caching_) return readExact(off, buf, n, what);
  flush();
  if (off + n > size_) fail(eval::EG_CORRUPTION, path_, what);
  char* out = static_cast<char*>(buf);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd_, out + got, n - got, off + got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) fail(eval::EG_READ, path_, "Błąd odczytu zbioru"_cp, errno);
    if (r == 0) fail(eval::EG_CORRUPTION, path_, what);
    got += std::size_t(r);
  }
}

void File::rawWrite(uint64_t off, const void* buf, std::size_t n) {
  const char* in = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, in + done, n - done, off + done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) fail(eval::EG_WRITE, path_, "Błąd zapisu zbioru"_cp, r < 0 ? errno : ENOSPC);
    done += std::size_t(r);
  }
}

void File::rawWriteGather(uint64_t off, const Span* spans, std::size_t n) {
  // At most 256 pieces per call (the system takes 1024); a write cut short goes
  // on piece by piece from where it stopped.
  constexpr std::size_t kMax = 256;
  while (n > 0) {
    const std::size_t take = std::min(n, kMax);
    iovec iov[kMax];
    for (std::size_t i = 0; i < take; ++i) {
      iov[i].iov_base = const_cast<void*>(spans[i].buf);
      iov[i].iov_len = spans[i].len;
    }
    ssize_t r;
    do r = ::pwritev(fd_, iov, int(take), off_t(off));
    while (r < 0 && errno == EINTR);
    if (r < 0) fail(eval::EG_WRITE, path_, "Błąd zapisu zbioru"_cp, errno);
    std::size_t done = std::size_t(r);
    for (std::size_t i = 0; i < take; ++i) {
      const std::size_t len = spans[i].len;
      if (done >= len) {
        done -= len;
      } else {
        rawWrite(off + done, static_cast<const char*>(spans[i].buf) + done, len - done);
        done = 0;
      }
      off += len;
    }
    spans += take;
    n -= take;
  }
}

void File::writeGather(uint64_t off, const Span* spans, std::size_t n) {
  if (!caching_ && !readOnly_) {
    inOrderLen_ = 0;
    rawWriteGather(off, spans, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    write(off, spans[i].buf, spans[i].len);
    off += spans[i].len;
  }
}

void File::write(uint64_t off, const void* buf, std::size_t n) {
  inOrderLen_ = 0;
  if (readOnly_) fail(eval::EG_READONLY, path_, "Zbiór otwarty tylko do odczytu"_cp);
  if (!caching_) {
    rawWrite(off, buf, n);
    return;
  }
  const char* in = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    uint64_t pos = off + done;
    Block& b = block(pos / kBlock);
    std::size_t at = std::size_t(pos % kBlock);
    std::size_t take = std::min(n - done, kBlock - at);
    std::memcpy(b.data + at, in + done, take);
    if (pos < kBlock && at + take > head_) firstBodyDirty_ = true;
    if (!b.dirty) dirtyNos_.push_back(pos / kBlock);
    b.dirty = true;
    done += take;
    // Block by block: a write of many blocks past the end has the blocks it
    // left behind written ahead as it goes, and those count only up to the size.
    if (pos + take > size_) size_ = pos + take;
  }
}

uint64_t File::size() {
  if (caching_) return size_;
  struct stat st;
  if (::fstat(fd_, &st) != 0) fail(eval::EG_READ, path_, "Błąd odczytu zbioru"_cp, errno);
  return uint64_t(st.st_size);
}

void File::truncate(uint64_t size) {
  flush();
  clearCache();
  if (::ftruncate(fd_, off_t(size)) != 0) fail(eval::EG_WRITE, path_, "Błąd zapisu zbioru"_cp, errno);
  size_ = size;
  inOrderLen_ = 0;
}

void File::flush() {
  if (!caching_ || fd_ < 0) return;
  // In file order, neighbouring blocks in one write: far fewer system calls. The
  // head of the file goes last of all.
  std::vector<uint64_t> dirty;
  dirty.swap(dirtyNos_);
  // Blocks written ahead (and given up) since they were listed are left out.
  dirty.erase(std::remove_if(dirty.begin(), dirty.end(),
                             [this](uint64_t no) {
                               const Block* b = cachedBlock(no);
                               return !b || !b->dirty;
                             }),
              dirty.end());
  if (dirty.empty()) return;
  std::sort(dirty.begin(), dirty.end());
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  constexpr std::size_t kRun = 64;
  Span spans[kRun];
  std::size_t i = 0;
  bool headDirty = head_ > 0 && dirty.front() == 0;
  // Only the head changed in the first block: the rest is not written again.
  if (headDirty && !firstBodyDirty_) dirty.erase(dirty.begin());
  try {
    while (i < dirty.size()) {
      std::size_t j = i + 1;
      while (j < dirty.size() && j - i < kRun && dirty[j] == dirty[j - 1] + 1) ++j;
      uint64_t off = dirty[i] * kBlock;
      if (off < size_) {
        std::size_t len = std::size_t(std::min<uint64_t>((j - i) * kBlock, size_ - off));
        std::size_t skip = off == 0 ? std::min(head_, len) : 0;
        if (j - i == 1) {
          rawWrite(off + skip, cachedBlock(dirty[i])->data + skip, len - skip);
        } else {
          // The blocks' own memory, the run's first `skip` bytes and whatever
          // lies past `len` left out: no copy into one buffer.
          std::size_t n = 0, from = skip, left = len - skip;
          for (std::size_t k = i; k < j && left > 0; ++k, from = from > kBlock ? from - kBlock : 0) {
            if (from >= kBlock) continue;
            const std::size_t take = std::min(kBlock - from, left);
            spans[n++] = {cachedBlock(dirty[k])->data + from, take};
            left -= take;
          }
          rawWriteGather(off + skip, spans, n);
        }
      }
      for (std::size_t k = i; k < j; ++k)
        if (dirty[k] != 0 || !headDirty) cachedBlock(dirty[k])->dirty = false;
      if (dirty[i] == 0) firstBodyDirty_ = false;
      i = j;
    }
    if (headDirty) {
      rawWrite(0, cachedBlock(0)->data, std::size_t(std::min<uint64_t>(head_, size_)));
      cachedBlock(0)->dirty = false;
    }
  } catch (...) {
    // Still to be written (the head, when it was not, among them).
    std::vector<uint64_t> left(dirty.begin() + std::ptrdiff_t(i), dirty.end());
    if (headDirty && cachedBlock(0) && cachedBlock(0)->dirty && std::find(left.begin(), left.end(), 0) == left.end()) left.insert(left.begin(), 0);
    dirtyNos_.insert(dirtyNos_.end(), left.begin(), left.end());
    throw;
  }
}

void File::sync() {
  flush();
  if (fd_ >= 0) ::fsync(fd_);
}

void File::dropCache() {
  flush();
  clearCache();
}

void File::discardCache() {
  dirtyNos_.clear();
  firstBodyDirty_ = false;
  clearCache();
  caching_ = false;
}

namespace {

std::size_t largeRounded(std::size_t n) {
  return (n + CacheMemory::kPiece - 1) / CacheMemory::kPiece * CacheMemory::kPiece;
}

// `n` bytes (a multiple of 2 MB) on a 2 MB boundary, asked for in large pages.
char* mapLarge(std::size_t n) {
  constexpr std::size_t kLarge = CacheMemory::kPiece;
  // Mapped with room to spare, then cut to a 2 MB boundary on both sides.
  void* m = ::mmap(nullptr, n + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  uintptr_t at = reinterpret_cast<uintptr_t>(m), from = (at + kLarge - 1) & ~(kLarge - 1);
  if (from > at) ::munmap(m, from - at);
  if (at + kLarge > from) ::munmap(reinterpret_cast<void*>(from + n), at + kLarge - from);
  char* p = reinterpret_cast<char*>(from);
  ::madvise(p, n, MADV_HUGEPAGE);  // only a hint; nothing changes when refused
  return p;
}

}  // namespace

void* allocateLarge(std::size_t bytes) {
  if (bytes < CacheMemory::kLargeFrom) return ::operator new(bytes);
  const std::size_t n = largeRounded(bytes);
  if (n == CacheMemory::kPiece)
    if (std::optional<CacheMemory> kept = takeKeptPiece()) return kept->release();
  return mapLarge(n);
}

void freeLarge(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes < CacheMemory::kLargeFrom) return ::operator delete(p);
  const std::size_t n = largeRounded(bytes);
  if (n != CacheMemory::kPiece) {
    ::munmap(p, n);
    return;
  }
  CacheMemory m = CacheMemory::adoptPiece(static_cast<char*>(p));
  KeptPieces& pool = keptPieces();
  std::lock_guard<std::mutex> hold(pool.mutex);
  if (pool.kept.size() < KeptPieces::kKept) pool.kept.push_back(std::move(m));
}

CacheMemory::CacheMemory(std::size_t n, bool large) {
  constexpr std::size_t kLarge = kPiece;
  if (!large) {
    p_ = static_cast<char*>(std::malloc(n));
    if (!p_) throw std::bad_alloc();
    return;
  }
  n_ = (n + kLarge - 1) / kLarge * kLarge;
  p_ = mapLarge(n_);
  mapped_ = true;
}

CacheMemory::~CacheMemory() {
  if (!p_) return;
  if (mapped_) ::munmap(p_, n_);
  else std::free(p_);
}

static bool ofd(int fd, int cmd, short type, uint64_t off, uint64_t len) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(off);
  fl.l_len = off_t(len);
  fl.l_pid = 0;
  for (;;) {
    if (::fcntl(fd, cmd, &fl) == 0) return true;
    if (errno == EINTR) continue;
    return false;
  }
}

bool File::lock(uint64_t off, uint64_t len, bool exclusive, bool wait) {
  return ofd(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, exclusive ? F_WRLCK : F_RDLCK, off, len);
}

void File::unlock(uint64_t off, uint64_t len) { ofd(fd_, F_OFD_SETLK, F_UNLCK, off, len); }

bool File::lockWaiting(uint64_t off, uint64_t len, bool exclusive) {
  return waitForLock([&] { return lock(off, len, exclusive, false); }, path_);
}

bool File::lockedByOther(uint64_t off, uint64_t len, bool exclusive) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(off);
  fl.l_len = off_t(len);
  if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

}  // namespace zux::xbase
