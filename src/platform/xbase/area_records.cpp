// The work area's record buffer: records loaded, changed records written with
// their keys, the holds of a change and of a run of appends, the keys put off
// till a run ends, and the record count and visibility. It moves no record
// pointer (area_navigation.cpp) and appends nothing (area_changes.cpp).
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
#include "platform/xbase/collate.hpp"

namespace zux::xbase {

using namespace zux::literals;
using eval::Value;
using detail::truthy;
using detail::upper;

// --- records --------------------------------------------------------------
void Area::load(uint32_t recno) {
  dbf_->readRecord(recno, loading());
  recno_ = recno;
  eof_ = false;
}

void Area::loadStep(uint32_t recno) {
  if (!scanning()) {
    if (order_ != 0) return load(recno);
    dbf_->readInOrder(recno, loading());
    recno_ = recno;
    eof_ = false;
    return;
  }
  // In index order the records lie anywhere: this one and those the next steps
  // come to by the index pages at hand are read together.
  if (order_ > 0 && cursor_.valid && cursor_.recno == recno) {
    if (!dbf_->fromAhead(recno, loading())) {
      aheadRecnos_.assign(1, recno);
      activeOrder().ntx->upcoming(cursor_, aheadRecnos_, dbf_->scatteredMost() - 1);
      dbf_->readScattered(aheadRecnos_.data(), aheadRecnos_.size());
      dbf_->readAhead(recno, rec_.data());
    }
  } else {
    dbf_->readAhead(recno, loading());
  }
  recno_ = recno;
  eof_ = false;
}

void Area::goToNext(uint32_t recno, std::span<const uint32_t> upcoming) {
  if (!scanning() || recno < 1 || recno > dbf_->recCount()) return goTo(recno);
  need();
  flushRecord();
  bof_ = false;
  found_ = false;
  cursor_.valid = false;
  if (!dbf_->fromAhead(recno, loading())) {
    aheadRecnos_.assign(upcoming.begin(), upcoming.begin() + long(std::min(upcoming.size(), dbf_->scatteredMost())));
    if (aheadRecnos_.empty() || aheadRecnos_.front() != recno) aheadRecnos_.insert(aheadRecnos_.begin(), recno);
    dbf_->readScattered(aheadRecnos_.data(), aheadRecnos_.size());
    dbf_->readAhead(recno, rec_.data());
  }
  recno_ = recno;
  eof_ = false;
  afterMove();
}

void Area::loadBlank() {
  at_ = nullptr;
  std::fill(rec_.begin(), rec_.end(), ' ');
  recno_ = dbf_->recCount() + 1;
  eof_ = true;
}

void Area::flushRecord() {
  if (!dirty_ || !dbf_) return;
  bool appended = pendingNew_;
  std::exception_ptr failed;
  // Keys gathered before go in first; one failing leaves its index for a
  // rebuild, and the record is still written (the error reported afterwards).
  auto settle = [&] {
    try {
      settleKeys();
    } catch (const eval::RuntimeError&) {
      if (!failed) failed = std::current_exception();
    }
  };
  // A change of an older record takes its old keys out of the indexes.
  if (!appended) settle();
  // Under the whole-file lock nobody else changes a shared table's indexes (their
  // pages wait for the unlock anyway): its keys are gathered as a table's held
  // exclusively.
  const bool held = appended && (!shared_ || fileLocked_);
  const bool gather = held && appendRuns_ > 0;
  // Outside a run they wait too, a few records' worth, and go in as they came:
  // the index as key-by-key inserts leave it, at every point anyone sees it.
  const bool queue = held && !gather;
  if (keysPending_ && held && keysInOrder_ != queue) settle();
  // The keys first, to know which indexes change. A key that cannot be worked
  // out leaves its index for a rebuild; the other indexes are still brought up to
  // date, and the error is reported afterwards.
  struct KeyChange {
    bool changes = false, failed = false, in = false;
    std::string key;
  };
  std::vector<KeyChange> ch(orders_.size());
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    Order& o = orders_[i];
    if (o.broken) continue;
    try {
      ch[i].in = forOf(o);
      if (ch[i].in) ch[i].key = keyOf(o);
      ch[i].changes = appended ? ch[i].in : !(oldKeys_[i].first == ch[i].in && oldKeys_[i].second == ch[i].key);
    } catch (const eval::RuntimeError&) {
      ch[i].changes = ch[i].failed = true;
      if (!failed) failed = std::current_exception();
    }
  }
  std::vector<char> marked(orders_.size());
  for (std::size_t i = 0; i < ch.size(); ++i) marked[i] = ch[i].changes;
  beginChange(&marked);
  dbf_->writeRecord(recno_, record());
  dirty_ = false;
  pendingNew_ = false;
  // A shared index is changed under one hold of its semaphore: looked at, changed
  // and written, its change marker lowered with the header.
  const bool oneHold = shared_ && !fileLocked_;
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    Order& o = orders_[i];
    if (ch[i].failed) o.broken = true;
    if (o.broken || !ch[i].changes) continue;
    // Let go (the changes dropped) on the way out of a failure.
    struct Hold {
      Ntx* ntx = nullptr;
      ~Hold() {
        if (ntx) ntx->endUpdate(false);
      }
    } held;
    try {
      if (oneHold) {
        o.ntx->beginUpdate();
        held.ntx = o.ntx.get();
      }
      if (!appended && oldKeys_[i].first) o.ntx->remove(oldKeys_[i].second, recno_);
      if (ch[i].in && (gather || queue) && ch[i].key.size() == std::size_t(o.ntx->keySize())) {
        o.pendingKeys.insert(o.pendingKeys.end(), ch[i].key.begin(), ch[i].key.end());
        o.pendingRecnos.push_back(recno_);
        keysPending_ = true;
        keysInOrder_ = queue;
      } else if (ch[i].in) {
        if (queue) settle();  // not past the keys before it
        if (!(o.ntx->header().unique && o.ntx->containsKey(ch[i].key))) o.ntx->insert(ch[i].key, recno_);
      }
      if (held.ntx) {
        held.ntx = nullptr;
        o.ntx->endUpdate(true);
      }
    } catch (const eval::RuntimeError&) {
      o.broken = true;
      if (!failed) failed = std::current_exception();
    }
  }
  oldKeys_.clear();
  cursor_.valid = false;
  if (queue && keysPending_ && keysInOrder_) {
    std::size_t most = 0;
    for (const Order& o : orders_) most = std::max(most, o.pendingRecnos.size());
    if (most >= kQueuedKeys) settle();
  }
  // Under the file lock the index pages wait for the unlock (or a commit).
  if (shared_ && !fileLocked_) endChange();
  if (failed) std::rethrow_exception(failed);
}

// Shared, only the indexes whose keys change are marked (`only`); exclusive, all
// of them, once for every change until the next commit.
void Area::beginChange(const std::vector<char>* only) {
  if (changing_ && !shared_) return;
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    bool want = shared_ && only ? (*only)[i] != 0 : !orders_[i].broken;
    if (want) orders_[i].ntx->markBusy();  // no-op when already marked
  }
  changing_ = true;
}

void Area::endChange() {
  if (!dbf_) return;
  settleKeys();
  dbf_->flush();
  endAppendHold();
  for (auto& o : orders_)
    if (!o.broken) o.ntx->flush();
  if (!changing_) return;
  for (auto& o : orders_) {
    if (o.broken) o.ntx->abandon();  // stays marked: built again at the next open
    else o.ntx->markIdle();
  }
  changing_ = false;
}

void Area::endAppendHold() {
  if (!appendLock_ || !dbf_) return;
  appendLock_ = false;
  File& f = dbf_->file();
  try {
    f.setCaching(false);  // the records, then the header
  } catch (...) {
    // Not written: the header still counts what it did; the indexes stay marked.
    f.discardCache();
    driver_->rawLock(*this, RawLock::AppendUnlock, 0);
    throw;
  }
  driver_->rawLock(*this, RawLock::AppendUnlock, 0);
}

namespace {

// Whether keys gathered are already in their index's order (equal keys in
// record order): a copy walked in the order of an index like the target's
// gathers them so, and they then need no sort.
bool inIndexOrder(const char* keys, const uint32_t* recnos, std::size_t n, int size, bool descending) {
  const std::size_t w = std::size_t(size);
  for (std::size_t i = 1; i < n; ++i) {
    int c = collateN(keys + (i - 1) * w, keys + i * w, w);
    if (descending) c = -c;
    if (c > 0 || (c == 0 && recnos[i - 1] > recnos[i])) return false;
  }
  return true;
}

}  // namespace

void Area::insertPendingKeys() {
  keysPending_ = false;
  std::exception_ptr failed;
  for (Order& o : orders_) {
    std::vector<char, LargeAllocator<char>> keys;
    std::vector<uint32_t, LargeAllocator<uint32_t>> recnos;
    // A run's keys give their memory back; the few waiting outside one keep it
    // for the next few.
    keys.swap(o.pendingKeys);
    recnos.swap(o.pendingRecnos);
    struct Back {
      Order& o;
      std::vector<char, LargeAllocator<char>>& keys;
      std::vector<uint32_t, LargeAllocator<uint32_t>>& recnos;
      bool keep;
      ~Back() {
        if (!keep) return;
        keys.clear();
        recnos.clear();
        o.pendingKeys.swap(keys);
        o.pendingRecnos.swap(recnos);
      }
    } back{o, keys, recnos, keysInOrder_};
    if (recnos.empty() || o.broken) continue;
    try {
      if (keysInOrder_ || inIndexOrder(keys.data(), recnos.data(), recnos.size(), o.ntx->keySize(),
                                        o.ntx->header().descending)) {
        o.ntx->insertAll(keys.data(), recnos.data(), recnos.size());
      } else {
        // The index's own order; equal keys in record order, as single appends leave them.
        // The order and the sort's own memory in large pages: a run's keys are many.
        std::vector<uint32_t, LargeAllocator<uint32_t>> at(recnos.size());
        detail::SortMemory mem;
        detail::sortKeys(keys.data(), recnos.data(), recnos.size(), o.ntx->keySize(), o.ntx->header().descending,
                         at.data(), mem);
        o.ntx->insertAll(keys.data(), recnos.data(), recnos.size(), at.data());
      }
    } catch (const eval::RuntimeError&) {
      o.broken = true;
      if (!failed) failed = std::current_exception();
    }
  }
  cursor_.valid = false;
  if (failed) std::rethrow_exception(failed);
}

void Area::expectAppends(std::size_t n) {
  // Gathered only on a table this program holds whole (see flushRecord).
  if (n == 0 || !dbf_ || (shared_ && !fileLocked_)) return;
  for (Order& o : orders_) {
    if (o.broken) continue;
    o.pendingKeys.reserve(o.pendingKeys.size() + n * std::size_t(o.ntx->keySize()));
    o.pendingRecnos.reserve(o.pendingRecnos.size() + n);
  }
}

Area::Order& Area::activeOrder() {
  settleKeys();
  Order& o = orders_[std::size_t(order_ - 1)];
  if (o.broken)
    fail(eval::EG_CORRUPTION, o.ntx->path(), "Indeks do odbudowy po nieudanej zmianie"_cp, 0, false, kIndexNeedsRebuild);
  return o;
}

uint32_t Area::recCount() {
  need();
  refreshShared();
  return dbf_->recCount();
}

void Area::refreshShared() {
  if (shared_) dbf_->refresh();
}

bool Area::deleted() { return dbf_ && !eof_ && record()[0] == '*'; }

bool Area::visible() {
  if (eof_) return false;
  if (!ws_.showDeleted() && record()[0] == '*') return false;
  if (filter_) {
    if (!relations_.empty()) afterMove();  // the filter may look at related areas
    if (!truthy(evalHere(filter_))) return false;
  }
  return true;
}

}  // namespace zux::xbase
