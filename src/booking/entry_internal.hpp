#pragma once
// What the document entry's files share about the package lines: field widths,
// keeping an area's place, and the lock of the whole table for a change of
// several records.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/locks.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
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

// A value an entry field edits, and the field's block reading and writing it.
using Cell = std::shared_ptr<eval::Value>;
inline eval::BlockPtr variable(const Cell& c) {
  return eval::makeBlock([c](eval::Args& a) {
    if (a.size() > 0) *c = a[0];
    return *c;
  });
}

// A VALID or WHEN block over the field it is called with.
inline eval::BlockPtr fieldRule(std::function<bool(console::Get&)> fn) {
  return eval::makeBlock([fn = std::move(fn)](eval::Args& a) {
    auto g = a[0].as<console::Get>();
    return eval::Value(g ? fn(*g) : true);
  });
}

}  // namespace zux::booking::entry
