// Navigation in a work area: top, bottom, go to, skip in record or index order
// with deleted and filtered records passed over, and seek. It reads records
// and indexes only; changes are area_records.cpp and area_changes.cpp.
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

// --- navigation -------------------------------------------------------------
void Area::afterMove() {
  for (auto& [child, key] : relations_) {
    if (!ws_.used(child)) continue;
    Area& c = ws_.area(child);
    Value v = evalHere(key);
    if (c.order_ > 0) c.seek(v);
    else if (v.isNumber()) c.goTo(uint32_t(std::max(0.0, v.number())));
  }
}

void Area::syncCursor() {
  Order& o = activeOrder();
  if (cursor_.valid && cursor_.recno == recno_) return;
  std::string key = forOf(o) ? keyOf(o) : std::string();
  o.ntx->locate(cursor_, key, recno_);
}

// One step in the controlling order; false at the edge.
bool Area::orderStep(int dir) {
  if (order_ == 0) {
    uint32_t n = dbf_->recCount();
    if (dir > 0) {
      if (eof_) return false;
      if (recno_ >= n && scanning()) {  // the count as it is now, at the end of a scan
        refreshShared();
        n = dbf_->recCount();
      }
      if (recno_ >= n) return false;
      loadStep(recno_ + 1);
    } else {
      if (eof_) {
        if (n == 0) return false;
        load(n);
      } else {
        if (recno_ <= 1) return false;
        load(recno_ - 1);
      }
    }
    return true;
  }
  Ntx& ntx = *activeOrder().ntx;
  bool ok;
  if (eof_) {
    if (dir > 0) return false;
    ok = ntx.last(cursor_);
  } else {
    bool exact = cursor_.valid && cursor_.recno == recno_;
    if (!exact) {
      syncCursor();
      exact = cursor_.valid && cursor_.recno == recno_;
    }
    if (dir > 0) ok = exact ? ntx.next(cursor_, scanning()) : cursor_.valid;
    else ok = cursor_.valid ? ntx.prev(cursor_) : ntx.last(cursor_);
  }
  if (!ok) return false;
  if (cursor_.recno < 1 || cursor_.recno > dbf_->recCount()) {
    refreshShared();
    if (cursor_.recno < 1 || cursor_.recno > dbf_->recCount())
      fail(eval::EG_CORRUPTION, ntx.path(), "Indeks wskazuje rekord spoza zbioru: "_cp + std::to_string(cursor_.recno), 0,
           false, kIndexNeedsRebuild);
  }
  if (dir > 0) loadStep(cursor_.recno);
  else load(cursor_.recno);
  return true;
}

void Area::orderEdge(bool bottom, bool atHand) {
  if (order_ == 0 || !atHand) refreshShared();
  bool ok;
  if (order_ == 0) {
    uint32_t n = dbf_->recCount();
    ok = n > 0;
    if (ok) load(bottom ? n : 1);
  } else {
    Ntx& ntx = *activeOrder().ntx;
    std::optional<bool> quick = atHand ? ntx.edgeAtHand(cursor_, bottom) : std::nullopt;
    ok = quick ? *quick : bottom ? ntx.last(cursor_) : ntx.first(cursor_);
    if (ok) {
      // Another program may have appended after the count was read and before
      // the index was: the count is read again before the index is blamed.
      if (cursor_.recno > dbf_->recCount()) refreshShared();
      if (cursor_.recno < 1 || cursor_.recno > dbf_->recCount())
        fail(eval::EG_CORRUPTION, ntx.path(), "Indeks wskazuje rekord spoza zbioru: "_cp + std::to_string(cursor_.recno), 0,
           false, kIndexNeedsRebuild);
      load(cursor_.recno);
    }
  }
  if (!ok) loadBlank();
}

void Area::skipVisible(int dir) {
  while (!eof_ && !visible()) {
    if (!orderStep(dir)) {
      loadBlank();
      return;
    }
  }
}

void Area::goTop() {
  need();
  flushRecord();
  orderEdge(false, true);
  skipVisible(+1);
  if (eof_ && order_ != 0) {  // the count was not read for the index: the end after the count as it is now
    refreshShared();
    loadBlank();
  }
  bof_ = eof_;
  found_ = false;
  afterMove();
}

void Area::goBottom() {
  need();
  flushRecord();
  orderEdge(true, true);
  skipVisible(-1);
  if (eof_ && order_ != 0) {  // the count was not read for the index: the end after the count as it is now
    refreshShared();
    loadBlank();
  }
  bof_ = eof_;
  found_ = false;
  afterMove();
}

void Area::goTo(uint32_t recno) {
  need();
  flushRecord();
  refreshShared();
  bof_ = false;
  found_ = false;
  cursor_.valid = false;
  if (recno >= 1 && recno <= dbf_->recCount()) load(recno);
  else {
    loadBlank();
  }
  afterMove();
}

void Area::skip(long n) {
  // The usual step of a walk through a table held alone in its own order: the
  // next record straight from the piece of the file at hand. Nobody else changes
  // the table, so the count needs no reading; a record not visible is passed as
  // the general step passes it.
  if (n == 1 && dbf_ && order_ == 0 && !shared_ && !dirty_ && !eof_) {
    bof_ = false;
    Dbf& d = *dbf_;
    for (;;) {
      if (recno_ >= d.recCount()) {
        loadBlank();
        break;
      }
      // The record is read where the piece holds it, copied only to be changed.
      at_ = d.inOrderView(recno_ + 1);
      if (!at_) d.readRecord(recno_ + 1, rec_.data());
      ++recno_;
      if ((record()[0] != '*' && !filter_) || visible()) break;
    }
    if (!relations_.empty()) afterMove();
    return;
  }
  skipSteps(n);
}

void Area::skipSteps(long n) {
  need();
  flushRecord();
  // A scan reads the count with each buffer of records.
  if (!(scanning() && n > 0)) refreshShared();
  bof_ = false;
  if (n == 0) {
    if (!eof_) load(recno_);
    afterMove();
    return;
  }
  int dir = n > 0 ? 1 : -1;
  for (long i = 0; i < std::labs(n); ++i) {
    if (dir > 0 && eof_) break;
    uint32_t from = recno_;
    bool wasEof = eof_;
    bool moved = false;
    while (orderStep(dir)) {
      if (visible()) {
        moved = true;
        break;
      }
    }
    if (!moved) {
      if (dir > 0) {
        loadBlank();
      } else {
        // Before the first record: stay on the first visible one.
        if (wasEof && from == 0) loadBlank();
        orderEdge(false);
        skipVisible(+1);
        bof_ = true;
      }
      break;
    }
  }
  afterMove();
}

bool Area::seek(const Value& key, bool soft, bool last) {
  need();
  flushRecord();
  refreshShared();
  if (order_ == 0) fail(eval::EG_NOORDER, path(), "Brak aktywnego indeksu"_cp);
  Order& o = activeOrder();
  std::string k = seekKey(o, key);
  bof_ = false;
  found_ = false;
  bool at = o.ntx->seek(cursor_, k, last);
  if (at && cursor_.recno > dbf_->recCount()) refreshShared();  // appended since the count was read
  auto matches = [&] { return o.ntx->compareKeys(cursor_.key.data(), k.data(), std::min(k.size(), cursor_.key.size())) == 0; };
  if (at) {
    load(cursor_.recno);
    found_ = matches();
    if (!visible()) {
      int dir = last && found_ ? -1 : 1;
      bool ok = false;
      while (orderStep(dir)) {
        if (visible()) {
          ok = true;
          break;
        }
      }
      found_ = ok && matches();
      if (!ok) loadBlank();
      if (!found_ && last && dir < 0) {  // no visible equal key: behave as a plain seek
        at = o.ntx->seek(cursor_, k, false);
        if (at) load(cursor_.recno);
        else loadBlank();
        skipVisible(+1);
      }
    }
  }
  if (!at) loadBlank();
  if (!found_ && !soft) loadBlank();
  afterMove();
  return found_;
}


}  // namespace zux::xbase
