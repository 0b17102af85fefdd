#include "platform/os/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "platform/os/crash.hpp"
#include "platform/os/paths.hpp"

namespace zux::os {

namespace {

std::atomic<WriteFault> gFault{nullptr};

int injected(WriteStep step) {
  WriteFault f = gFault.load();
  return f ? f(step) : 0;
}

// A name beside the target that no other writer uses: the target's name, ".tmp-"
// and random letters; created with O_EXCL, so a clash is retried with new letters.
std::string temporaryName(const std::string& path) {
  static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 random{(std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}()};
  std::string name = path + ".tmp-";
  for (int i = 0; i < 10; ++i) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
  return name;
}

int createTemporary(const std::string& path, std::string& tmp, int& fd) {
  if (int e = injected(WriteStep::create)) return e;
  return createBeside(path, tmp, fd);
}

int writeAll(int fd, std::string_view bytes) {
  if (int e = injected(WriteStep::write)) return e;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(std::size_t(n));
  }
  return 0;
}

// The descriptor stays open until the file has its name: its writer's sign of
// life on it must outlast the temporary name.
int syncOnly(int fd) {
  int e = injected(WriteStep::sync);
  if (!e && ::fsync(fd) != 0) e = errno;
  return e;
}

int putInPlace(const std::string& tmp, const std::string& path, IfExists ifExists) {
  if (int e = injected(WriteStep::rename)) return e;
  if (ifExists == IfExists::replace) return ::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
  // link() never replaces an existing name: of two writers creating the file at
  // once, one wins and the other gets EEXIST.
  return ::link(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
}

int syncFolderOf(const std::string& path) {
  if (int e = injected(WriteStep::syncFolder)) return e;
  std::string dir = folderOf(path);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // A file system that cannot sync a folder (some network ones) keeps its names
  // its own way: nothing more can be done, and the write has succeeded.
  return e == EINVAL || e == ENOTSUP ? 0 : e;
}

// The byte of a temporary file's sign of life: far beyond its data and beyond
// every lock of the table formats (the same file may become a table or index).
constexpr off_t kLifeByte = off_t(5000000000LL);

bool lockLifeByte(int fd, short type, int& error) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLifeByte;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  error = errno;
  return false;
}

bool sameFile(int fd, const std::string& path) {
  struct stat a {}, b {};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool lowerOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// A name temporaryName() makes: ".tmp-" and ten letters at its end.
bool temporaryNamed(const std::string& name, std::size_t stem) {
  if (name.size() != stem + 15 || name.compare(stem, 5, ".tmp-") != 0) return false;
  for (std::size_t i = stem + 5; i < name.size(); ++i)
    if (!lowerOrDigit(name[i])) return false;
  return true;
}

// The names of a folder ("" the current one) that pass the test.
std::vector<std::string> namesIn(const std::string& folder, const std::function<bool(const std::string&)>& take) {
  std::vector<std::string> out;
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (take(n)) out.push_back(n);
  }
  ::closedir(d);
  return out;
}

}  // namespace

HoldResult holdTemporary(int fd, const std::string& path) {
  int error = 0;
  if (!lockLifeByte(fd, F_RDLCK, error)) return error == EAGAIN || error == EACCES ? HoldResult::lost : HoldResult::unsupported;
  // A sweeper that took the file before the sign was on it has removed it.
  return sameFile(fd, path) ? HoldResult::held : HoldResult::lost;
}

bool removeIfAbandoned(const std::string& path, const std::vector<std::string>& with) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  int error = 0;
  // Its writer, here or on another machine, still holds its sign: it stays.
  bool abandoned = lockLifeByte(fd, F_WRLCK, error) && sameFile(fd, path);
  if (abandoned) {
    for (const std::string& other : with) ::unlink(other.c_str());
    abandoned = ::unlink(path.c_str()) == 0;
  }
  ::close(fd);
  return abandoned;
}

int removeAbandonedTemporaries(const std::string& folder, const std::string& of) {
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  int removed = 0;
  for (const std::string& n : namesIn(dir, [&](const std::string& n) {
         if (!of.empty()) return n.compare(0, of.size(), of) == 0 && temporaryNamed(n, of.size());
         return n.size() > 15 && temporaryNamed(n, n.size() - 15);
       }))
    if (removeIfAbandoned(dir + n)) ++removed;
  return removed;
}

namespace {

int createFresh(const std::string& path, std::string& tmp, int& fd) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = temporaryName(path);
    // Mode 0666 as any new file: the process's umask decides, as for the target.
    fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno != EEXIST) return errno;
      continue;
    }
    if (holdTemporary(fd, tmp) != HoldResult::lost) return 0;
    // Taken by a sweeper before its sign was on it: another name.
    ::close(fd);
  }
  return EEXIST;
}

// Every byte of `in` from its position on to the end of `out`: 0, or the errno.
int copyBytes(int in, int out) {
  if (int e = injected(WriteStep::write)) return e;
  for (;;) {
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n > 0) continue;
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EBADF) return errno;
    break;
  }
  // A file system or descriptor without the call: read and write.
  char buf[1 << 16];
  for (;;) {
    ssize_t r = ::read(in, buf, sizeof buf);
    if (r == 0) return 0;
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (int e = writeAll(out, std::string_view(buf, std::size_t(r)))) return e;
  }
}

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int createBeside(const std::string& path, std::string& tmp, int& fd) {
  // What killed writers of this very file left beside it goes first.
  removeAbandonedTemporaries(folderOf(path), path.substr(folderOf(path).size()));
  return createFresh(path, tmp, fd);
}

WriteResult writeFileAtomically(const std::string& path, std::string_view bytes, IfExists ifExists,
                                Durability durability) {
  const bool sync = durability == Durability::synced;
  std::string tmp;
  int fd = -1;
  if (int e = createTemporary(path, tmp, fd)) return {e, WriteStep::create};
  auto fail = [&](int error, WriteStep step) {
    ::unlink(tmp.c_str());
    return WriteResult{error, step};
  };
  if (int e = writeAll(fd, bytes)) {
    ::close(fd);
    return fail(e, WriteStep::write);
  }
  if (sync) {
    if (int e = syncOnly(fd)) {
      ::close(fd);
      return fail(e, WriteStep::sync);
    }
  }
  if (int e = putInPlace(tmp, path, ifExists)) {
    ::close(fd);
    return fail(e, WriteStep::rename);
  }
  // After a link the temporary name is a second name of the file: drop it.
  if (ifExists == IfExists::keep) ::unlink(tmp.c_str());
  if (::close(fd) != 0 && !sync) return {errno, WriteStep::write};
  if (!sync) return {};
  if (int e = syncFolderOf(path)) return {e, WriteStep::syncFolder};
  return {};
}

int StagedFile::open() {
  abandon();
  // A file made for the user: what killed writers left in its folder under any
  // name goes first, so that exports interrupted under changing names do not
  // pile up there.
  removeAbandonedTemporaries(folderOf(target_));
  wroteAny_ = false;
  error_ = createTemporary(target_, tmp_, fd_);
  if (error_) {
    tmp_.clear();
    fd_ = -1;
  }
  return error_;
}

void StagedFile::written() {
  if (wroteAny_) return;
  wroteAny_ = true;
  crashPoint("staged_file.first_piece");
}

int StagedFile::write(std::string_view bytes) {
  if (!error_ && fd_ < 0) error_ = EBADF;
  if (!error_) error_ = writeAll(fd_, bytes);
  if (!error_ && !bytes.empty()) written();
  return error_;
}

int StagedFile::writeFrom(const std::string& from) {
  if (!error_ && fd_ < 0) error_ = EBADF;
  if (error_) return error_;
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return error_ = errno;
  error_ = copyBytes(in, fd_);
  ::close(in);
  if (!error_) written();
  return error_;
}

WriteResult StagedFile::commit() {
  if (error_ || fd_ < 0) {
    int e = error_ ? error_ : EBADF;
    abandon();
    return {e, WriteStep::write};
  }
  int e = syncOnly(fd_);
  if (e) {
    abandon();
    return {e, WriteStep::sync};
  }
  crashPoint("staged_file.before_rename");
  if ((e = putInPlace(tmp_, target_, IfExists::replace))) {
    abandon();
    return {e, WriteStep::rename};
  }
  tmp_.clear();
  ::close(fd_);
  fd_ = -1;
  if ((e = syncFolderOf(target_))) return {e, WriteStep::syncFolder};
  return {};
}

void StagedFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
  tmp_.clear();
}

int FileBackup::keep(const std::string& path) {
  forget();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno;
    path_ = path;  // no file: restoring removes the name
    return 0;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = temporaryName(path);
    if (::link(path.c_str(), name.c_str()) == 0) {
      // The kept copy bears a temporary's name: its sign of life keeps the
      // sweeps of killed writers' files away from it while it is kept.
      int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd >= 0 && holdTemporary(fd, name) == HoldResult::lost) {
        ::close(fd);
        continue;
      }
      life_ = fd;
      path_ = path;
      link_ = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int FileBackup::restore() {
  if (path_.empty()) return 0;
  int e = 0;
  if (!link_.empty()) {
    if (::rename(link_.c_str(), path_.c_str()) != 0) e = errno;
    else link_.clear();
  } else if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    e = errno;
  }
  if (!e) e = syncFolderOf(path_);
  forget();
  return e;
}

void FileBackup::forget() {
  if (!link_.empty()) ::unlink(link_.c_str());
  if (life_ >= 0) ::close(life_);
  life_ = -1;
  link_.clear();
  path_.clear();
}

void setWriteFault(WriteFault fault) { gFault.store(fault); }

int copyFileAtomically(const std::string& from, const std::string& to) {
  StagedFile copy(to);
  if (int e = copy.open()) return e;
  if (int e = copy.writeFrom(from)) return e;
  WriteResult r = copy.commit();
  return r.error;
}

int renameNoReplace(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

FileStamp fileStamp(const std::string& path) {
  FileStamp f;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return f;
  f.device = st.st_dev;
  f.inode = st.st_ino;
  f.size = st.st_size;
  f.seconds = st.st_mtim.tv_sec;
  f.nanoseconds = st.st_mtim.tv_nsec;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  long long ageNs = (static_cast<long long>(now.tv_sec) - f.seconds) * 1000000000LL + (now.tv_nsec - f.nanoseconds);
  // A time in whole seconds may come from a file system that keeps no finer one.
  f.settled = ageNs >= (f.nanoseconds == 0 ? 2000000000LL : 100000000LL);
  return f;
}

}  // namespace zux::os
