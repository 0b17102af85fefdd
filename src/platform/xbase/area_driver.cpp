// Work areas: the driver layer (the registry of named drivers, the standard
// driver's hooks), the "in use" test before deleting or renaming a file, and the
// record and file locks at the offsets the suite's other programs use.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/area_internal.hpp"

namespace zux::xbase {

using namespace zux::literals;
using eval::Value;
using detail::truthy;
using detail::upper;

namespace {

std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<Driver>>& drivers() {
  static std::map<std::string, std::shared_ptr<Driver>> d = {{"DBFNTX", std::make_shared<Driver>()}};
  return d;
}
std::string& defaultDriverName() {
  static std::string n = "DBFNTX";
  return n;
}
std::atomic<bool> gExclusive{false};

}  // namespace

void registerDriver(std::shared_ptr<Driver> d) {
  std::lock_guard<std::mutex> g(registryMutex());
  drivers()[upper(d->name())] = std::move(d);
}

Driver* findDriver(std::string_view name) {
  std::lock_guard<std::mutex> g(registryMutex());
  auto it = drivers().find(upper(name));
  return it == drivers().end() ? nullptr : it->second.get();
}

void setDefaultDriver(std::string_view name) {
  if (!findDriver(name)) eval::raise(eval::EG_ARG, "Nieznany sterownik tabel "_cp + std::string(name));
  std::lock_guard<std::mutex> g(registryMutex());
  defaultDriverName() = upper(name);
}

Driver& defaultDriver() {
  std::lock_guard<std::mutex> g(registryMutex());
  return *drivers()[defaultDriverName()];
}

bool setExclusiveDefault(bool exclusive) { return gExclusive.exchange(exclusive); }
bool exclusiveDefault() { return gExclusive.load(); }

bool fileInUse(const std::string& pathIn) {
  std::string path = findFileNoCase(pathIn);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(kOpenLockOffset);
  fl.l_len = 1;
  bool inUse = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  if (!inUse) {
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(kAppendLock);  // the header lock, every record lock and the whole-file lock
    fl.l_len = off_t(kFileLockLen + 1);
    inUse = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  }
  ::close(fd);
  return inUse;
}

bool removeFile(const std::string& pathIn, std::string* why) {
  std::string path = findFileNoCase(pathIn);
  if (fileInUse(path)) {
    if (why) *why = "Zbiór w użyciu: "_cp + path;
    return false;
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    if (why) *why = "Błąd kasowania zbioru: "_cp + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool renameFile(const std::string& fromIn, const std::string& to, std::string* why) {
  std::string from = findFileNoCase(fromIn);
  if (fileInUse(from) || fileInUse(to)) {
    if (why) *why = "Zbiór w użyciu: "_cp + (fileInUse(from) ? from : to);
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    if (why) *why = "Błąd zmiany nazwy zbioru: "_cp + from + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The standard driver.
void Driver::open(Area& a, const std::string& path, const UseOptions& o) { a.openFiles(path, o); }
void Driver::close(Area& a) { a.closeFiles(); }
bool Driver::lock(Area& a, uint32_t recno, bool keepOthers) { return a.lockNow(recno, keepOthers); }
void Driver::unlock(Area& a, uint32_t recno) { a.unlockNow(recno); }
bool Driver::append(Area& a, bool releaseLocks) { return a.appendNow(releaseLocks); }
bool Driver::rawLock(Area& a, RawLock op, uint32_t recno) { return a.rawLockNow(op, recno); }

// --- locks ----------------------------------------------------------------------
bool Area::lockRecord(uint32_t recno, bool keepOthers) {
  need();
  if (recno == 0) recno = recno_;
  // A record within the count already known is not looked for again: the count
  // is read after the lock anyway, and one taken out meanwhile is let go there.
  if (recno == 0 || (recno > dbf_->recCount() && recno > recCount())) return false;
  return driver_->lock(*this, recno, keepOthers);
}

bool Area::lockRecords(const std::vector<uint32_t>& recnos) {
  need();
  std::vector<uint32_t> got;
  for (uint32_t r : recnos) {
    if (locks_.count(r)) continue;
    if (!lockRecord(r, true)) {
      for (uint32_t g : got) unlock(g);
      return false;
    }
    got.push_back(r);
  }
  return true;
}

bool Area::lockFile() {
  need();
  return driver_->lock(*this, 0, false);
}

void Area::unlock(uint32_t recno) {
  if (!dbf_) return;
  driver_->unlock(*this, recno);
}

bool Area::lockNow(uint32_t recno, bool keepOthers) {
  flushRecord();
  if (recno == 0) {
    if (fileLocked_) return true;
    for (uint32_t r : std::vector<uint32_t>(locks_.begin(), locks_.end())) driver_->rawLock(*this, RawLock::RecordUnlock, r);
    locks_.clear();
    if (!driver_->rawLock(*this, RawLock::File, 0)) return false;
    fileLocked_ = true;
    for (auto& o : orders_)
      if (o.ntx) o.ntx->hold(true);
    refreshShared();
    if (!eof_ && recno_ <= dbf_->recCount()) load(recno_);
    return true;
  }
  if (fileLocked_) return true;
  if (!keepOthers) {
    for (uint32_t r : std::vector<uint32_t>(locks_.begin(), locks_.end()))
      if (r != recno) {
        driver_->rawLock(*this, RawLock::RecordUnlock, r);
        locks_.erase(r);
      }
  }
  if (locks_.count(recno)) return true;
  if (!driver_->rawLock(*this, RawLock::Record, recno)) return false;
  refreshShared();
  if (recno > dbf_->recCount()) {  // an append taken back by the program that held the whole table
    driver_->rawLock(*this, RawLock::RecordUnlock, recno);
    return false;
  }
  locks_.insert(recno);
  if (recno == recno_ && !eof_) load(recno_);  // another program may have changed it
  return true;
}

void Area::unlockNow(uint32_t recno) {
  flushRecord();
  endChange();
  if (recno == 0) {
    releaseAll();
    return;
  }
  if (locks_.erase(recno)) driver_->rawLock(*this, RawLock::RecordUnlock, recno);
}

void Area::releaseAll() {
  if (!dbf_) return;
  for (uint32_t r : std::vector<uint32_t>(locks_.begin(), locks_.end())) driver_->rawLock(*this, RawLock::RecordUnlock, r);
  locks_.clear();
  if (appendLock_) {
    // Only on the way out of a failure: what a run of appends left unwritten is
    // not written now.
    appendLock_ = false;
    dbf_->file().discardCache();
    driver_->rawLock(*this, RawLock::AppendUnlock, 0);
  }
  if (fileLocked_) {
    // endChange has written what the hold kept back (or the index is left marked).
    for (auto& o : orders_)
      if (o.ntx) o.ntx->hold(false);
    driver_->rawLock(*this, RawLock::FileUnlock, 0);
  }
  fileLocked_ = false;
}

bool Area::rawLockNow(RawLock op, uint32_t recno) {
  File& f = dbf_->file();
  if (!shared_) return true;  // nobody else has the table
  switch (op) {
    case RawLock::Record: return f.lock(kLockBase + recno, 1, true, false);
    case RawLock::RecordUnlock: f.unlock(kLockBase + recno, 1); return true;
    case RawLock::File: return f.lock(kFileLockStart, kFileLockLen, true, false);
    case RawLock::FileUnlock: f.unlock(kFileLockStart, kFileLockLen); return true;
    case RawLock::Append:
      // Appends of other programs hold the header lock for a moment only; a
      // whole-file lock of another program makes the append itself fail later.
      return f.lockWaiting(kAppendLock, 1, true);
    case RawLock::AppendUnlock: f.unlock(kAppendLock, 1); return true;
  }
  return false;
}

}  // namespace zux::xbase
