// Changes to a work area's table as a whole record or more: append (under the
// append lock, indexes kept), delete and recall, commit, pack, truncate, sync,
// the rebuild of its indexes and zap. Record buffers and keys are
// area_records.cpp's and area_keys.cpp's; locks go through the lock functions.
#include "platform/xbase/area.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <cctype>
#include <cstring>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area_internal.hpp"

namespace zux::xbase {

using namespace zux::literals;
using eval::Value;
using detail::truthy;
using detail::upper;

// --- changes ------------------------------------------------------------------
bool Area::append(bool releaseLocks) {
  needWritable();
  setNetErr(false);
  for (;;) {
    if (driver_->append(*this, releaseLocks)) return true;
    // The append lock is held by another program: the error handler may have it
    // tried again; otherwise the append fails (with the network-error flag when
    // the handler says so), as it always did.
    auto e = std::make_shared<eval::ErrorObject>();
    e->genCode = eval::EG_APPENDLOCK;
    e->subsystem = "DBFNTX";
    e->filename = path();
    e->description = "Dopisanie rekordu niemożliwe"_cp;
    e->operation = "APPEND";
    e->canRetry = e->canDefault = true;
    eval::Answer answer = eval::askHandler(e);
    if (answer.verdict == eval::Verdict::Retry) continue;
    if (answer.verdict == eval::Verdict::Fail) setNetErr(true);
    return false;
  }
}

bool Area::appendNow(bool releaseLocks) {
  needWritable();
  flushRecord();
  // Exclusive too: the set of held records would otherwise grow by every record
  // of a long run of appends.
  if (releaseLocks && !fileLocked_ && !locks_.empty()) {
    // Mostly the one record appended before: let go without a copy of the set,
    // and its entry kept for the new record's lock.
    if (locks_.size() == 1) {
      driver_->rawLock(*this, RawLock::RecordUnlock, *locks_.begin());
    } else {
      for (uint32_t r : std::vector<uint32_t>(locks_.begin(), locks_.end()))
        driver_->rawLock(*this, RawLock::RecordUnlock, r);
    }
    if (lockEntry_.empty()) lockEntry_ = locks_.extract(locks_.begin());
    locks_.clear();
  }
  // Shared: the header lock (other programs append too, and one holding the whole
  // file may be taking a record out again), the count read again, the new
  // record's lock taken, then the record and the header written. The lock before
  // the record: a program holding the whole table refuses it, and then nothing
  // has been written that would have to be taken out again.
  // In a run under the whole-file lock the append lock is taken once and kept:
  // the records then wait in the table's cache, counted by the header only when
  // they are written, and no other program's append may come between (one
  // would take its refused record out again by cutting the file back to the
  // size it saw).
  bool held = false;
  if (shared_ && fileLocked_ && appendRuns_ > 0 && !appendLock_) {
    if (!driver_->rawLock(*this, RawLock::Append, 0)) return false;
    try {
      refreshShared();
      dbf_->file().setCaching(true);
    } catch (...) {
      driver_->rawLock(*this, RawLock::AppendUnlock, 0);
      throw;
    }
    appendLock_ = true;
  } else if (shared_ && !appendLock_) {
    if (!driver_->rawLock(*this, RawLock::Append, 0)) return false;
    held = true;
  }
  auto restore = [&] {
    try {
      if (!eof_ && recno_ >= 1 && recno_ <= dbf_->recCount()) load(recno_);
      else loadBlank();
    } catch (...) {
    }
  };
  uint32_t recno = 0, locked = 0;
  try {
    refreshShared();
    if (shared_ && !fileLocked_) {
      if (!driver_->rawLock(*this, RawLock::Record, dbf_->recCount() + 1)) {
        held = false;
        driver_->rawLock(*this, RawLock::AppendUnlock, 0);
        restore();
        return false;
      }
      locked = dbf_->recCount() + 1;
    }
    if (shared_) {
      // Under the file lock the markers stay up from the first change to the
      // unlock: once every index is marked there is nothing to work out.
      bool marked = changing_;
      for (const Order& o : orders_) marked = marked && (o.broken || o.ntx->busyMine());
      if (!marked) {
        const std::vector<char> takers = blankTakers();
        beginChange(&takers);
      }
    } else {
      beginChange();
    }
    at_ = nullptr;
  std::fill(rec_.begin(), rec_.end(), ' ');
    recno = dbf_->appendRecord(rec_.data());
    if ((!shared_ || locked) && lockEntry_.empty()) {
      locks_.insert(recno);
    } else if (!shared_ || locked) {
      lockEntry_.value() = recno;
      auto in = locks_.insert(std::move(lockEntry_));
      if (!in.inserted) lockEntry_ = std::move(in.node);
    }
    if (held) {
      held = false;
      driver_->rawLock(*this, RawLock::AppendUnlock, 0);
    }
  } catch (...) {
    if (locked && recno == 0) {
      try {
        driver_->rawLock(*this, RawLock::RecordUnlock, locked);
      } catch (...) {
      }
    }
    if (held) driver_->rawLock(*this, RawLock::AppendUnlock, 0);
    restore();
    throw;
  }
  at_ = nullptr;
  std::fill(rec_.begin(), rec_.end(), ' ');
  recno_ = recno;
  eof_ = bof_ = false;
  found_ = false;
  pendingNew_ = true;
  dirty_ = true;
  oldKeys_.clear();
  cursor_.valid = false;
  return true;
}

std::size_t Area::appendRecords(const char* records, std::size_t n) {
  needWritable();
  const std::size_t len = rec_.size();
  if (shared_) {
    // Other programs append too: each record under the append lock, with its
    // record lock, as a single append takes them.
    for (std::size_t i = 0; i < n; ++i) {
      if (!append()) return i;
      std::memcpy(writable(), records + i * len, len);
    }
    return n;
  }
  if (n == 0) return 0;
  if (n > 0xFFFFFFFEu) fail(eval::EG_WRITE, path(), "Zbyt wiele rekordów"_cp);
  flushRecord();
  // Keys queued by single appends before these go in first, as they came.
  if (keysPending_ && keysInOrder_) settleKeys();
  beginChange();
  const uint32_t first = dbf_->appendRecords(records, uint32_t(n));
  // The keys worked out from each record's bytes, as the record at hand for
  // the evaluator, and gathered as a run gathers them. A key that cannot be
  // worked out leaves its index for a rebuild, as for a single append.
  std::exception_ptr failed;
  eof_ = bof_ = found_ = false;
  dirty_ = pendingNew_ = false;
  oldKeys_.clear();
  cursor_.valid = false;
  keysInOrder_ = false;
  {
    // The last record at hand at the end, in this area's own buffer (the
    // caller's goes), whatever is thrown meanwhile.
    struct Last {
      Area& a;
      const char* rec;
      uint32_t recno;
      ~Last() {
        a.at_ = nullptr;
        std::memcpy(a.rec_.data(), rec, a.rec_.size());
        a.recno_ = recno;
      }
    } last{*this, records + (n - 1) * len, first + uint32_t(n - 1)};
    for (Order& o : orders_) {
      if (o.broken) continue;
      const std::size_t size = std::size_t(o.ntx->keySize());
      try {
        for (std::size_t i = 0; i < n; ++i) {
          at_ = records + i * len;
          recno_ = first + uint32_t(i);
          if (!forOf(o)) continue;
          o.pendingKeys.resize(o.pendingKeys.size() + size);
          keyInto(o, o.pendingKeys.data() + o.pendingKeys.size() - size);
          o.pendingRecnos.push_back(recno_);
          keysPending_ = true;
        }
      } catch (const eval::RuntimeError&) {
        o.broken = true;
        if (!failed) failed = std::current_exception();
      }
    }
  }
  if (appendRuns_ == 0) settleKeys();
  if (failed) std::rethrow_exception(failed);
  return n;
}

// A blank record appended to a shared table and left so (its program killed
// before the commit) is what a committed blank record is: only the indexes whose
// condition takes it lack it, and only those need their change marker raised
// before it is written. The others are marked, if at all, when the record's
// values are written. A condition that cannot be worked out counts as taking it.
std::vector<char> Area::blankTakers() {
  std::vector<char> takes(orders_.size());
  const uint32_t wasRecno = recno_;
  const bool wasEof = eof_, wasBof = bof_;
  at_ = nullptr;
  std::fill(rec_.begin(), rec_.end(), ' ');
  recno_ = dbf_->recCount() + 1;  // the number it gets: the count is read under the append lock
  eof_ = bof_ = false;
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    Order& o = orders_[i];
    if (o.broken) continue;
    try {
      takes[i] = forOf(o);
    } catch (const eval::RuntimeError&) {
      takes[i] = true;
    }
  }
  recno_ = wasRecno;
  eof_ = wasEof;
  bof_ = wasBof;
  return takes;
}

// A shared table is changed only under a lock of the record or of the file.
void Area::needRecordLock() {
  if (shared_ && !fileLocked_ && !locks_.count(recno_))
    fail(eval::EG_UNLOCKED, path(), "Rekord nie jest zablokowany: "_cp + std::to_string(recno_));
}

void Area::setDeletedFlag(char flag) {
  needWritable();
  if (eof_) return;
  needRecordLock();
  touch();
  writable()[0] = flag;
}

void Area::deleteRecord() { setDeletedFlag('*'); }

void Area::recall() { setDeletedFlag(' '); }

void Area::commit() {
  if (!dbf_) return;
  flushRecord();
  endChange();
}

void Area::pack() { packLeaving(nullptr, {}); }

void Area::packWithout(int pos, std::string_view stored) {
  need();
  if (pos < 1 || std::size_t(pos) > dbf_->fields().size()) rawOther(pos);
  packLeaving(&dbf_->fields()[std::size_t(pos - 1)], stored);
}

namespace {

// Whether a packed table leaves out the record: deleted, or holding `stored` in
// the field `drop` (when given).
bool leftOut(const char* r, const Field* drop, std::string_view stored) {
  return r[0] == '*' || (drop && std::size_t(drop->width) == stored.size() &&
                         std::memcmp(r + drop->offset, stored.data(), stored.size()) == 0);
}

}  // namespace

void Area::packLeaving(const Field* drop, std::string_view stored) {
  needWritable();
  if (shared_ && !fileLocked_) fail(eval::EG_SHARED, path(), "Operacja wymaga wyłącznego dostępu do zbioru"_cp);
  flushRecord();
  refreshShared();
  beginChange();
  if (!shared_) {
    packAside(drop, stored);
  } else {
    // Others may hold the file open: it is packed where it is.
    uint32_t n = dbf_->recCount(), out = 0;
    std::vector<char> buf(rec_.size());
    for (uint32_t r = 1; r <= n; ++r) {
      dbf_->readRecord(r, buf.data());
      if (leftOut(buf.data(), drop, stored)) continue;
      ++out;
      if (out != r) {
        uint64_t off = uint64_t(dbf_->headerLength()) + uint64_t(out - 1) * buf.size();
        dbf_->file().write(off, buf.data(), buf.size());
      }
    }
    dbf_->setCount(out);
    dbf_->flush();
  }
  rebuildOrders();
  goTop();
}

// The live records are written to a new file beside the table, which is synced
// and renamed over it: a program killed at any moment leaves the old table or
// the packed one, never a table with records written over. The memo file stays:
// the records keep their block numbers.
void Area::packAside(const Field* drop, std::string_view stored) {
  const std::string path = dbf_->path();
  dbf_->flush();
  dbf_->dropAhead();
  const uint32_t n = dbf_->recCount();
  const std::size_t len = std::size_t(dbf_->recordLength());
  const int hdr = dbf_->headerLength();
  File out = File::createBeside(path);
  const std::string tmp = out.path();
  try {
    std::vector<char> head(static_cast<std::size_t>(hdr));
    dbf_->file().readExact(0, head.data(), head.size(), "Uszkodzony nagłówek zbioru"_cp);
    constexpr uint32_t kChunk = 4096;
    // Read into and copied out of only while the pack lasts: in large pages.
    std::vector<char, LargeAllocator<char>> in(std::size_t(kChunk) * len);
    std::vector<char, LargeAllocator<char>> kept;
    kept.reserve(in.size());
    uint64_t at = uint64_t(hdr);
    uint32_t count = 0;
    for (uint32_t first = 1; first <= n; first += kChunk) {
      uint32_t k = std::min<uint32_t>(kChunk, n - first + 1);
      dbf_->readRecords(first, k, in.data());
      kept.clear();
      for (uint32_t i = 0; i < k; ++i) {
        const char* r = in.data() + std::size_t(i) * len;
        if (leftOut(r, drop, stored)) continue;
        kept.insert(kept.end(), r, r + len);
        ++count;
      }
      if (!kept.empty()) out.write(at, kept.data(), kept.size());
      at += kept.size();
    }
    const char end = 0x1A;
    out.write(at, &end, 1);
    put32(head.data() + 4, count);
    out.write(0, head.data(), head.size());
    out.sync();
    os::crashPoint("pack.before_rename");
    if (::rename(tmp.c_str(), path.c_str()) != 0) fail(eval::EG_CREATE, path, "Błąd zmiany nazwy zbioru"_cp, errno);
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
  std::string::size_type slash = path.find_last_of('/');
  os::syncFolder(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
  // The packed file is taken with its opening lock before the old one is let go.
  auto packed = std::make_unique<Dbf>(path, false);
  if (!packed->file().lock(kOpenLockOffset, 1, true, false))
    fail(eval::EG_OPEN, path, "Błąd blokady otwarcia zbioru"_cp, errno);
  packed->file().setCaching(true);
  if (packed->memo()) packed->memo()->file().setCaching(true);
  writable();  // the record at hand may lie in the old file's piece
  dbf_ = std::move(packed);
}

void Area::truncate(uint32_t n) {
  needWritable();
  if (shared_ && !fileLocked_) fail(eval::EG_SHARED, path(), "Operacja wymaga wyłącznego dostępu do zbioru"_cp);
  flushRecord();
  refreshShared();
  if (n >= dbf_->recCount()) return;
  beginChange();
  dbf_->setCount(n);
  dbf_->flush();
  rebuildOrders();
  goTop();
}

void Area::sync() {
  if (!dbf_) return;
  commit();
  if (dbf_->memo()) dbf_->memo()->file().sync();
  dbf_->file().sync();
}

// Builds every open index again after the table changed under it, all from one
// read of the table. When the build fails, the indexes not yet written stay
// marked (built again at the next open) and the area is left without orders.
void Area::rebuildOrders() {
  // Built from the table: keys gathered in a run are in it already (or gone with
  // the records).
  for (Order& o : orders_) {
    o.pendingKeys.clear();
    o.pendingRecnos.clear();
  }
  keysPending_ = false;
  int keep = order_;
  try {
    std::vector<IndexBuild> list;
    for (Order& o : orders_) {
      IndexBuild b;
      b.opt.key = o.key;
      b.opt.forCond = o.forCond;
      b.opt.unique = o.ntx->header().unique;
      b.opt.descending = o.ntx->header().descending;
      b.file = o.ntx->path();
      b.order = &o;
      o.ntx.reset();
      o.broken = false;
      list.push_back(std::move(b));
    }
    // The new index replaces the file: nobody else may have it open (a shared
    // table held by a whole-file lock may still have readers).
    for (const IndexBuild& b : list)
      if (shared_ && fileInUse(b.file))
        fail(eval::EG_SHARED, b.file, "Indeks używany przez inny program lub obszar"_cp, eval::kOsSharingViolation, true);
    if (!list.empty()) buildIndexes(list, 0, true);
  } catch (...) {
    for (auto& o : orders_)
      if (o.ntx) o.ntx->abandon();
    orders_.clear();
    order_ = 0;
    changing_ = false;
    cursor_.valid = false;
    throw;
  }
  changing_ = false;  // the new files carry no marker
  order_ = keep;
  cursor_.valid = false;
}

void Area::zap() {
  needWritable();
  if (shared_ && !fileLocked_) fail(eval::EG_SHARED, path(), "Operacja wymaga wyłącznego dostępu do zbioru"_cp);
  dirty_ = pendingNew_ = false;
  beginChange();
  dbf_->zap();
  dbf_->flush();
  rebuildOrders();
  goTop();
}


}  // namespace zux::xbase
