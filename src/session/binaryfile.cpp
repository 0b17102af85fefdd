/*
 * Wraps a POSIX file descriptor in an object that gathers small writes and keeps its own position
 * and error code. CREATE, OPEN and APPEND first pass begin, which refuses while a file is open,
 * and then openWith, which stores the descriptor. WRITE adds to pending_, while SEEK and READ go
 * through ready, which empties pending_ first so that the descriptor's offset agrees with
 * position_. CLOSE flushes too, and leaves the object ready for another file.
 */
#include "session/binaryfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/errors.hpp"

namespace zux::session {

namespace {
// Writes reach the file in pieces of this size at most.
constexpr std::size_t kWriteBuffer = 64 * 1024;

}  // namespace

// The result of this last flush reaches nobody, so a caller that must know whether its data was
// written has to call CLOSE.
BINARYFILE::~BINARYFILE() {
  if (handle_ >= 0) {
    flush();
    ::close(handle_);
  }
}

void BINARYFILE::fail(int err) { error_ = os::dosCodeOfErrno(err); }

// Returning false here leaves the open file and error_ untouched. The path is kept even when the
// open that follows fails, and keeps its letter case because the file system distinguishes it.
bool BINARYFILE::begin(std::string_view name) {
  if (handle_ >= 0) return false;
  path_ = text::trim(name);
  fileName_ = text::asciiUpper(path_);
  position_ = 0;
  count_ = 0;
  buffer_.clear();
  pending_.clear();
  return true;
}

bool BINARYFILE::openWith(int flags) {
  int fd = -1;
  for (;;) {
    fd = ::open(path_.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) break;
  }
  if (fd < 0) {
    fail(errno);
    return false;
  }
  struct stat st {};
  // The system lets a directory be opened for reading, so it is refused here and not at the first
  // read.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fail(EISDIR);
    return false;
  }
  handle_ = fd;
  error_ = 0;
  return true;
}

bool BINARYFILE::CREATE(std::string_view name, int /*attribute*/) {
  if (!begin(name)) return false;
  return openWith(O_RDWR | O_CREAT | O_TRUNC);
}

bool BINARYFILE::OPEN(std::string_view name, int mode) {
  if (!begin(name)) return false;
  // Just the two lowest bits choose the access: mode 66 gives 2, read and write. The value 3 falls
  // through to read only.
  int access = (mode & 3) == 1 ? O_WRONLY : (mode & 3) == 2 ? O_RDWR : O_RDONLY;
  return openWith(access);
}

bool BINARYFILE::APPEND(std::string_view name) {
  if (!begin(name)) return false;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return openWith(O_RDWR | O_CREAT | O_TRUNC);
  if (!openWith(O_WRONLY)) return false;
  // Seeking to the end also sets position_: for a 500-byte file POSITION is 500 before the first
  // write.
  return SEEK(0, 2);
}

bool BINARYFILE::flush() {
  std::size_t done = 0;
  // One write may take only part of the data, so the loop goes on from the bytes already accepted.
  while (done < pending_.size()) {
    ssize_t n = ::write(handle_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(n < 0 ? errno : ENOSPC);
      // What the file really holds: the bytes before the gathered ones and those
      // that went through.
      position_ -= static_cast<long long>(pending_.size() - done);
      // The rest is dropped, not retried. If 40 of 100 bytes went through, position_ has fallen by
      // 60.
      pending_.clear();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  pending_.clear();
  return true;
}

bool BINARYFILE::CLOSE() {
  if (handle_ < 0) return false;
  bool flushed = flush();
  position_ = 0;
  count_ = 0;
  buffer_.clear();
  int r = ::close(handle_);
  handle_ = -1;
  if (r != 0) return false;  // the previous code stays
  // error_ still holds the code set by flush. The descriptor is already released, so the object
  // counts as closed even though the answer is false.
  if (!flushed) return false;
  error_ = 0;
  return true;
}

bool BINARYFILE::ready() {
  count_ = 0;
  buffer_.clear();
  if (handle_ < 0) {
    fail(EBADF);
    return false;
  }
  return flush();
}

bool BINARYFILE::SEEK(long long offset, int origin) {
  if (!ready()) return false;
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(handle_, static_cast<off_t>(offset), whence);
  if (r < 0) {
    fail(errno);
    return false;
  }
  position_ = static_cast<long long>(r);
  error_ = 0;
  return true;
}

bool BINARYFILE::READ(long long n) {
  if (!ready()) return false;
  if (n <= 0) {
    error_ = 0;
    // Zero bytes is a success, a negative count a refusal with no error code.
    return n == 0;
  }
  buffer_.resize(static_cast<std::size_t>(n));
  std::size_t got = 0;
  int err = 0;
  while (got < buffer_.size()) {
    ssize_t r = ::read(handle_, buffer_.data() + got, buffer_.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) err = errno;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  buffer_.resize(got);
  count_ = static_cast<long long>(got);
  position_ += count_;
  error_ = err ? os::dosCodeOfErrno(err) : 0;
  // Reaching the end early is false without an error: asking for 100 bytes with 30 left gives
  // COUNT 30 and ERROR 0.
  return err == 0 && got == static_cast<std::size_t>(n);
}

bool BINARYFILE::WRITE(std::string_view text) {
  count_ = 0;
  buffer_.clear();
  if (handle_ < 0) {
    fail(EBADF);
    return false;
  }
  // A refusal met by an earlier write is this call's failure.
  if (pending_.size() + text.size() > kWriteBuffer && !flush()) return false;
  // pending_ is empty here, since the check above has flushed any earlier bytes, so assign
  // overwrites nothing. The position moves before the flush because a failed flush subtracts the
  // unwritten part from it.
  if (text.size() >= kWriteBuffer) {
    pending_.assign(text);
    position_ += static_cast<long long>(text.size());
    if (!flush()) return false;
  } else {
    pending_.append(text);
    position_ += static_cast<long long>(text.size());
  }
  count_ = static_cast<long long>(text.size());
  error_ = 0;
  return true;
}

bool BINARYFILE::ERASE() {
  bool ok = true;
  if (handle_ >= 0) ok = CLOSE();
  if (path_.empty()) return true;
  // A file that is already missing counts as erased.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    fail(errno);
    return false;
  }
  (void)ok;  // a write lost on the way does not matter for a file that is gone
  return true;
}

BinaryFilePtr FILENEW() { return std::make_shared<BINARYFILE>(); }

}  // namespace zux::session
