/*
 * Gives the browse windows one way to move over rows, whether they come from a database work area
 * or from an array. A caller positions a source with top, bottom, go or seek, checks valid, then
 * reads the key and column values of the current row and moves on with skip, whose result tells
 * how far it really got. The table source keeps its position in the work area itself, so moving
 * one moves the other, and it remembers whether that row passed the scope and condition. The array
 * source keeps its own 1-based position, with 0 for none.
 */
#pragma once
// What the browse windows and the field lookups move over: the current work
// area within a key-prefix scope and a condition, or a copy of an array's rows.
// Internal to the toolkit.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"

namespace zux::ui::detail {

// Reads an element without checks at the call: a non-array or an index past the end gives a shared
// empty value. The reference points into the array, so it must not be kept across a change of the
// array.
inline const eval::Value& at(const eval::Value& a, std::size_t i) {
  static const eval::Value nil;
  if (!a.isArray() || i >= a.array()->items.size()) return nil;
  return a.array()->items[i];
}

// What a browse moves over: rows with an id, a search key and column values.
struct Source {
  virtual ~Source() = default;
  virtual void top() = 0;
  virtual void bottom() = 0;
  virtual long skip(long n) = 0;  // the rows actually moved (negative: back)
  virtual bool valid() = 0;       // positioned on a row
  virtual long id() = 0;
  virtual void go(long id) = 0;
  virtual eval::Value cell(std::size_t col) = 0;
  virtual std::string key() = 0;
  // Positions on the first row whose key begins with text; false (position kept) when none.
  virtual bool seek(const std::string& text) = 0;
};

// The table source over the current work area.

class TableSource : public Source {
 public:
  using Source::cell;
  TableSource(xbase::Area& a, std::vector<std::string> exprs, std::string scope, eval::Value cond)
      : a_(a), scope_(std::move(scope)), cond_(std::move(cond)) {
    for (const std::string& e : exprs) cols_.push_back(eval::compile(e));
    // The key comes from the order active at construction; changing the order later would leave
    // key_ and the scope test on the old one.
    std::string k = a_.order() > 0 ? a_.orderKey() : std::string();
    if (!k.empty()) key_ = eval::compile(k);
    // A scope is compared with the order key, so without a key it is dropped and the rows are
    // limited by the condition alone.
    if (!key_) scope_.clear();
  }
  bool inScope() {
    if (a_.eof() || a_.bof() || a_.recno() == 0) return false;
    if (!scope_.empty() && key().compare(0, scope_.size(), scope_) != 0) return false;
    return true;
  }
  bool ok() {
    if (!inScope()) return false;
    if (cond_.isBlock() && !eval::evalValue(cond_).logical()) return false;
    return true;
  }
  // Steps over rows the condition rejects but stops on leaving the scope, so a scope without an
  // acceptable row ends with valid_ false instead of a scan of the whole table.
  void top() override {
    if (!scope_.empty()) a_.seek(eval::Value(scope_), true);
    else a_.goTop();
    while (!a_.eof() && inScope() && !ok()) a_.skip(1);
    valid_ = ok();
  }
  void bottom() override {
    if (!scope_.empty()) a_.seek(eval::Value(scope_), false, true);
    else a_.goBottom();
    while (!a_.bof() && inScope() && !ok()) a_.skip(-1);
    valid_ = ok();
  }
  // Counts only acceptable rows. With n = -3 and two such rows behind, it returns -2 and goes back
  // to the last good row, so the work area is not left outside the scope.
  long skip(long n) override {
    if (!valid_) return 0;
    long moved = 0;
    int dir = n > 0 ? 1 : -1;
    uint32_t good = a_.recno();
    while (moved != n) {
      a_.skip(dir);
      while (inScope() && !ok()) a_.skip(dir);
      if (!inScope()) {
        a_.goTo(good);
        break;
      }
      good = a_.recno();
      moved += dir;
    }
    return moved;
  }
  bool valid() override { return valid_; }
  long id() override { return static_cast<long>(a_.recno()); }
  void go(long id) override {
    a_.goTo(static_cast<uint32_t>(id));
    valid_ = ok();
  }
  eval::Value cell(std::size_t col) override { return col < cols_.size() ? cols_[col]->eval() : eval::Value(); }
  std::string key() override {
    if (!key_) return {};
    eval::Value v = key_->eval();
    return v.isText() ? v.text() : v.isNumber() ? std::to_string(v.number()) : std::string();
  }
  bool seek(const std::string& text) override {
    uint32_t back = a_.recno();
    if (key_ && a_.seek(eval::Value(text)) && ok()) return valid_ = true;
    a_.goTo(back);
    valid_ = ok();
    return false;
  }
  const std::string& scope() const { return scope_; }

 private:
  xbase::Area& a_;
  std::vector<eval::ExprPtr> cols_;
  eval::ExprPtr key_;
  std::string scope_;
  eval::Value cond_;
  bool valid_ = false;
};

// The array source over a copy of the caller's rows.

class ArraySource : public Source {
 public:
  ArraySource(eval::ArrayPtr rows, std::vector<std::function<eval::Value(const eval::Value&, long)>> cols,
              std::function<std::string(const eval::Value&, long)> key)
      : rows_(std::move(rows)), cols_(std::move(cols)), key_(std::move(key)) {}
  long count() const { return rows_ ? static_cast<long>(rows_->items.size()) : 0; }
  void top() override { pos_ = count() > 0 ? 1 : 0; }
  void bottom() override { pos_ = count(); }
  // Clamps at both ends: from row 2 of 5, n = 10 lands on 5 and returns 3. The test for 0 keeps an
  // empty source from reaching clamp with a lower bound above the upper.
  long skip(long n) override {
    if (pos_ == 0) return 0;
    long to = std::clamp(pos_ + n, 1L, count());
    long moved = to - pos_;
    pos_ = to;
    return moved;
  }
  bool valid() override { return pos_ >= 1 && pos_ <= count(); }
  long id() override { return pos_; }
  // On an empty array the lower bound drops to 0, which keeps the clamp range legal and the
  // position invalid.
  void go(long id) override { pos_ = std::clamp(id, count() > 0 ? 1L : 0L, count()); }
  eval::Value cell(std::size_t col) override {
    if (!valid() || col >= cols_.size()) return {};
    return cols_[col](rows_->items[static_cast<std::size_t>(pos_ - 1)], pos_);
  }
  std::string key() override { return valid() ? key_(rows_->items[static_cast<std::size_t>(pos_ - 1)], pos_) : ""; }
  bool seek(const std::string& text) override {
    for (long p = 1; p <= count(); ++p)
      if (key_(rows_->items[static_cast<std::size_t>(p - 1)], p).compare(0, text.size(), text) == 0) {
        pos_ = p;
        return true;
      }
    return false;
  }
  // The new array may be shorter, so the old position is clamped again.
  void setRows(eval::ArrayPtr rows) {
    rows_ = std::move(rows);
    go(pos_);
  }

 private:
  eval::ArrayPtr rows_;
  std::vector<std::function<eval::Value(const eval::Value&, long)>> cols_;
  std::function<std::string(const eval::Value&, long)> key_;
  long pos_ = 0;
};

}  // namespace zux::ui::detail
