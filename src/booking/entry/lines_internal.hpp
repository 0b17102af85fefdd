#pragma once
// What the files that change the package lines and headers share: field widths,
// a document number as the table holds it, keeping an area's place and
// selection, and the lock of the whole table for a change of several records.
// It holds no entry behaviour, so the entry run, the positions and the form all
// build on it without reaching into one another.
#include <cstdint>
#include <string>

#include "data/locks.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"

namespace zux::booking::entry {

inline int fieldWidth(xbase::Area& a, const char* name) {
  int pos = a.fieldPos(name);
  return pos ? a.structure()[std::size_t(pos - 1)].width : 0;
}

// A document number as the area's NRDOW holds it.
inline std::string docText(xbase::Area& a, const std::string& nrdow) {
  return text::padRight(nrdow, fieldWidth(a, "NRDOW"));
}

// Gives the area its order and record back when it goes.
class Place {
 public:
  explicit Place(xbase::Area& a) : a_(a), order_(a.order()), recno_(a.recno()) {}
  ~Place() {
    a_.setOrder(order_);
    a_.goTo(recno_);
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

 private:
  xbase::Area& a_;
  int order_;
  uint32_t recno_;
};

// Selects the area for the lock functions and gives the selection back.
class Selection {
 public:
  explicit Selection(xbase::Area& a) : selected_(xbase::workspace().current()) { xbase::workspace().select(a.number()); }
  ~Selection() { xbase::workspace().select(selected_); }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  int selected_;
};

// The whole table locked (with the timed retries) for a change of several
// records, committed and released when it goes.
class TableLock {
 public:
  explicit TableLock(xbase::Area& a) : a_(a), selection_(a) { held_ = data::LOCKFILE(true); }
  ~TableLock() {
    if (held_) {
      a_.commit();
      a_.unlock(0);
    }
  }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  bool held() const { return held_; }

 private:
  xbase::Area& a_;
  Selection selection_;
  bool held_ = false;
};

}  // namespace zux::booking::entry
