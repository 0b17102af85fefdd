/*
 * Marks a process by an open-file-description lock on one byte, which lasts as long as the
 * descriptor, and probes other processes' bytes for a conflict.
 */
#include "platform/os/alive.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace zux::os {

namespace {
struct flock byteLock(short type, uint64_t offset) {
  struct flock fl;
  // Zeroing also clears l_pid, which the F_OFD_ commands require to be 0.
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  fl.l_len = 1;
  return fl;
}
}  // namespace

AliveSign::~AliveSign() { drop(); }

bool AliveSign::take(const std::string& path, uint64_t base) {
  drop();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  long pid = long(::getpid());
  struct flock fl = byteLock(F_RDLCK, base + uint64_t(pid));
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  base_ = base;
  pid_ = pid;
  return true;
}

void AliveSign::drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool AliveSign::alive(long pid) const {
  // Our own lock never conflicts with a query through the same descriptor, so the test below would
  // call us dead.
  if (pid == pid_ || fd_ < 0) return true;
  if (pid <= 0) return false;
  // Base 1000 and pid 42 probe byte 1042; F_OFD_GETLK takes no lock.
  struct flock fl = byteLock(F_WRLCK, base_ + uint64_t(pid));
  if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

}  // namespace zux::os
