#include "ui/browse.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"
#include "ui/support.hpp"

namespace zux::ui {

using namespace zux::literals;

namespace {

struct Finally {
  std::function<void()> fn;
  ~Finally() {
    if (fn) fn();
  }
};

const eval::Value& at(const eval::Value& a, std::size_t i) {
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

struct Column {
  std::string heading;
  std::string picture;
  int width = 0;
  bool frozen = false;
};

std::string cellText(const eval::Value& v, const std::string& picture, int width) {
  std::string t = v.isNil() ? std::string() : console::transform(v, picture.empty() ? "@X" : picture);
  return padRight(t, width);
}

// ---------------------------------------------------------------------------
// The table source over the current work area.

class TableSource : public Source {
 public:
  using Source::cell;
  TableSource(xbase::Area& a, std::vector<std::string> exprs, std::string scope, eval::Value cond)
      : a_(a), scope_(std::move(scope)), cond_(std::move(cond)) {
    for (const std::string& e : exprs) cols_.push_back(eval::compile(e));
    std::string k = a_.order() > 0 ? a_.orderKey() : std::string();
    if (!k.empty()) key_ = eval::compile(k);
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

// ---------------------------------------------------------------------------
// The array source over a copy of the caller's rows.

class ArraySource : public Source {
 public:
  ArraySource(eval::ArrayPtr rows, std::vector<std::function<eval::Value(const eval::Value&, long)>> cols,
              std::function<std::string(const eval::Value&, long)> key)
      : rows_(std::move(rows)), cols_(std::move(cols)), key_(std::move(key)) {}
  long count() const { return rows_ ? static_cast<long>(rows_->items.size()) : 0; }
  void top() override { pos_ = count() > 0 ? 1 : 0; }
  void bottom() override { pos_ = count(); }
  long skip(long n) override {
    if (pos_ == 0) return 0;
    long to = std::clamp(pos_ + n, 1L, count());
    long moved = to - pos_;
    pos_ = to;
    return moved;
  }
  bool valid() override { return pos_ >= 1 && pos_ <= count(); }
  long id() override { return pos_; }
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

// ---------------------------------------------------------------------------
// The window and the list in it.

struct Layout {
  int top = 0, left = 0, bottom = 0, right = 0;  // on the caller's screen
  std::vector<std::string> header, footer;
  std::string title;
};

std::vector<std::string> textLines(const eval::Value& v) {
  if (!v.isText() || v.text().empty()) return {};
  return splitLines(v.text());
}

Layout layoutOf(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom,
                const eval::Value& nRight, const eval::Value& aTitles, int contentWidth, long rowCount) {
  Layout l;
  if (aTitles.isText()) l.title = aTitles.text();
  else if (aTitles.isArray()) {
    l.title = at(aTitles, 0).text();
    l.header = textLines(at(aTitles, 1));
    l.footer = textLines(at(aTitles, 2));
  }
  int hf = 0;
  for (const auto& s : l.header) hf = std::max(hf, static_cast<int>(s.size()));
  for (const auto& s : l.footer) hf = std::max(hf, static_cast<int>(s.size()));
  int W = std::max(80, console::maxCol());
  int H = std::max(25, console::maxRow());
  int content = std::max({contentWidth + 4, hf + 4, static_cast<int>(l.title.size()) + 4});
  int width = std::min(W - 2, content);
  int left = static_cast<int>(std::lround((W - width - 2) / 2.0));
  int lines = static_cast<int>(l.header.size() + l.footer.size());
  long want = rowCount + lines + 3;
  int rows = static_cast<int>(std::min<long>(H - 7, want));
  int top = static_cast<int>(std::lround((H - 7 - rows) / 2.0)) + 3;
  l.top = nTop.isNumber() ? static_cast<int>(nTop.number()) : top;
  l.left = nLeft.isNumber() ? static_cast<int>(nLeft.number()) : left;
  l.bottom = nBottom.isNumber() ? static_cast<int>(nBottom.number()) : top + rows + (rowCount > 0 ? 4 : 5);
  l.right = nRight.isNumber() ? static_cast<int>(nRight.number()) : left + width + 1;
  l.bottom = std::min(l.bottom, console::maxRow());
  l.right = std::min(l.right, console::maxCol());
  return l;
}

std::string aligned(const std::string& s, int width, int align) {
  std::string t = s.substr(0, static_cast<std::size_t>(std::max(0, width)));
  int pad = width - static_cast<int>(t.size());
  if (align == 1) return std::string(static_cast<std::size_t>(pad), ' ') + t;
  if (align == 2) return padRight(t, width);
  return std::string(static_cast<std::size_t>(pad / 2), ' ') + padRight(t, width - pad / 2);
}

enum class End { None, Escape, Enter, CtrlEnter };

class Browse {
 public:
  Browse(Source& src, std::vector<Column> cols, const Layout& l, int align, int searchCol, std::string prefix)
      : src_(src), cols_(std::move(cols)), l_(l), align_(align), searchCol_(searchCol), prefix_(std::move(prefix)) {
    rows_ = l_.bottom - l_.top + 1;
    cols_n_ = l_.right - l_.left + 1;
    int h = static_cast<int>(l_.header.size());
    int f = static_cast<int>(l_.footer.size());
    frameTop_ = 1 + h;
    frameBottom_ = rows_ - 2 - f;
    dataTop_ = frameTop_ + 2;
    dataRows_ = std::max(1, frameBottom_ - dataTop_);
    colPos_ = searchCol_ >= 1 && searchCol_ <= static_cast<int>(cols_.size()) ? searchCol_ - 1 : 0;
  }
  int dataRows() const { return dataRows_; }
  int dataTop() const { return dataTop_; }
  long current() const { return cur_; }
  int rowPos() const { return rowPos_; }
  void setRowPos(int r) { rowPos_ = std::clamp(r, 0, dataRows_ - 1); }
  std::string& typed() { return typed_; }
  const std::string& prefix() const { return prefix_; }
  void setPrefix(std::string p) { prefix_ = std::move(p); }
  void setCurrent(long id) { cur_ = id; }
  bool atTop = false, atBottom = false;

  void open() {
    console::openChild(console::windowTop() + l_.top, console::windowLeft() + l_.left, rows_, cols_n_, "", "");
    console::setColor(C_K());
    console::clearScreen();
    put(0, 0, aligned(l_.title, cols_n_, 0), C_K());
    for (std::size_t i = 0; i < l_.header.size(); ++i)
      put(1 + static_cast<int>(i), 2, aligned(l_.header[i], cols_n_ - 3, align_), C_K());
    for (std::size_t i = 0; i < l_.footer.size(); ++i)
      put(frameBottom_ + 1 + static_cast<int>(i), 2, aligned(l_.footer[i], cols_n_ - 3, align_), C_K());
    console::boxSingle(frameTop_, 1, frameBottom_, cols_n_ - 2, C_K());
  }

  // The visible columns from the frozen ones and the pan position.
  std::vector<int> visible() {
    std::vector<int> v;
    int room = cols_n_ - 4;
    int used = 0;
    for (int i = 0; i < static_cast<int>(cols_.size()); ++i)
      if (cols_[static_cast<std::size_t>(i)].frozen && used + cols_[static_cast<std::size_t>(i)].width <= room) {
        v.push_back(i);
        used += cols_[static_cast<std::size_t>(i)].width + 1;
      }
    for (int i = leftCol_; i < static_cast<int>(cols_.size()); ++i) {
      if (cols_[static_cast<std::size_t>(i)].frozen) continue;
      if (used + cols_[static_cast<std::size_t>(i)].width > room && !v.empty()) break;
      v.push_back(i);
      used += cols_[static_cast<std::size_t>(i)].width + 1;
    }
    return v;
  }

  void paint() {
    console::dispBegin();
    std::vector<int> vis = visible();
    if (std::find(vis.begin(), vis.end(), colPos_) == vis.end()) {
      if (!cols_[static_cast<std::size_t>(colPos_)].frozen) {
        leftCol_ = colPos_ < leftCol_ ? colPos_ : leftCol_ + 1;
        console::dispEnd();
        paint();
        return;
      }
    }
    int width = cols_n_ - 4;
    std::string heads;
    for (int c : vis) heads += padRight(cols_[static_cast<std::size_t>(c)].heading, cols_[static_cast<std::size_t>(c)].width) + " ";
    put(frameTop_ + 1, 2, padRight(heads, width), C_K());
    std::vector<long> ids;
    if (src_.valid() || cur_ > 0) {
      src_.go(cur_);
      if (src_.valid()) {
        long back = -src_.skip(-rowPos_);
        rowPos_ = static_cast<int>(back);
        for (int r = 0; r < dataRows_; ++r) {
          ids.push_back(src_.id());
          if (r + 1 < dataRows_ && src_.skip(1) != 1) break;
        }
      }
    }
    for (int r = 0; r < dataRows_; ++r) {
      std::string line;
      int curFrom = -1, curLen = 0;
      if (r < static_cast<int>(ids.size())) {
        src_.go(ids[static_cast<std::size_t>(r)]);
        for (int c : vis) {
          const Column& col = cols_[static_cast<std::size_t>(c)];
          if (c == colPos_) {
            curFrom = static_cast<int>(line.size());
            curLen = col.width;
          }
          line += cellText(src_.cell(static_cast<std::size_t>(c)), col.picture, col.width).substr(0, static_cast<std::size_t>(col.width)) + " ";
        }
      }
      line = padRight(line, width);
      bool here = r == rowPos_ && r < static_cast<int>(ids.size());
      putSlot(dataTop_ + r, 2, line, C_K(), here ? 1 : 0);
      if (here && curFrom >= 0) putSlot(dataTop_ + r, 2 + curFrom, line.substr(static_cast<std::size_t>(curFrom), static_cast<std::size_t>(curLen)), C_1(), 0);
    }
    if (!ids.empty()) src_.go(cur_);
    // The scroll marks at the right border.
    atTop = atBottom = true;
    if (src_.valid()) {
      src_.go(cur_);
      long up = src_.skip(-(rowPos_ + 1));
      atTop = -up <= rowPos_;
      src_.go(cur_);
      long down = src_.skip(dataRows_ - rowPos_);
      atBottom = down < dataRows_ - rowPos_;
      src_.go(cur_);
    }
    put(dataTop_, cols_n_ - 2, atTop ? "│"_cp : "«"_cp, atTop ? C_K() : C_I());
    put(dataTop_ + dataRows_ - 1, cols_n_ - 2, atBottom ? "│"_cp : "»"_cp, atBottom ? C_K() : C_I());
    // The search row.
    if (searchCol_ >= 1 && searchCol_ <= static_cast<int>(cols_.size())) {
      const Column& sc = cols_[static_cast<std::size_t>(searchCol_ - 1)];
      if (typed_.empty()) put(rows_ - 1, 0, std::string(static_cast<std::size_t>(cols_n_), ' '), C_K());
      else put(rows_ - 1, 2, cellText(eval::Value(prefix_ + typed_), sc.picture, sc.width), C_I());
    } else {
      std::string line;
      for (int i = 0; i < cols_n_; ++i) line += "═"_cp;
      put(rows_ - 1, 0, line, C_K());
    }
    console::dispEnd();
  }

  void down() {
    src_.go(cur_);
    if (src_.skip(1) == 1) {
      cur_ = src_.id();
      rowPos_ = std::min(rowPos_ + 1, dataRows_ - 1);
    }
  }
  void up() {
    src_.go(cur_);
    if (src_.skip(-1) == -1) {
      cur_ = src_.id();
      rowPos_ = std::max(rowPos_ - 1, 0);
    }
  }
  void pageDown() {
    src_.go(cur_);
    long m = src_.skip(dataRows_);
    cur_ = src_.id();
    if (m < dataRows_) rowPos_ = std::min(dataRows_ - 1, rowPos_ + static_cast<int>(m));
  }
  void pageUp() {
    src_.go(cur_);
    long m = -src_.skip(-dataRows_);
    cur_ = src_.id();
    if (m < dataRows_) rowPos_ = std::max(0, rowPos_ - static_cast<int>(m));
  }
  void first() {
    src_.top();
    cur_ = src_.id();
    rowPos_ = 0;
  }
  void last() {
    src_.bottom();
    cur_ = src_.id();
    rowPos_ = dataRows_ - 1;
  }
  void colLeft() { colPos_ = std::max(0, colPos_ - 1); }
  void colRight() { colPos_ = std::min(static_cast<int>(cols_.size()) - 1, colPos_ + 1); }
  void colHome() {
    std::vector<int> v = visible();
    if (!v.empty()) colPos_ = v.front();
  }
  void colEnd() {
    std::vector<int> v = visible();
    if (!v.empty()) colPos_ = v.back();
  }
  void panLeft() {
    leftCol_ = std::max(0, leftCol_ - 1);
    colPos_ = std::max(colPos_ - 1, 0);
  }
  void panRight() {
    if (leftCol_ + 1 < static_cast<int>(cols_.size())) ++leftCol_;
    colPos_ = std::min(static_cast<int>(cols_.size()) - 1, std::max(colPos_, leftCol_));
  }
  void panHome() {
    leftCol_ = 0;
    colPos_ = 0;
  }
  void panEnd() {
    colPos_ = static_cast<int>(cols_.size()) - 1;
  }
  // Moves the highlight to a row of the list (0-based) and the cell cursor to
  // the column under `col`; false when the row holds no record.
  bool clickRow(int r, int col) {
    if (r < 0 || r >= dataRows_) return false;
    src_.go(cur_);
    long m = src_.skip(r - rowPos_);
    if (m != r - rowPos_) {
      src_.go(cur_);
      return false;
    }
    cur_ = src_.id();
    rowPos_ = r;
    int x = 2;
    for (int c : visible()) {
      int w = cols_[static_cast<std::size_t>(c)].width;
      if (col >= x && col < x + w) colPos_ = c;
      x += w + 1;
    }
    return true;
  }
  // The incremental search: rows shown above, then below, then a seek.
  void search(const std::string& notFound) {
    std::string want = prefix_ + typed_;
    if (want.empty()) return;
    src_.go(cur_);
    if (src_.key().compare(0, want.size(), want) == 0) return;
    long start = cur_;
    int startRow = rowPos_;
    src_.go(cur_);
    long back = -src_.skip(-rowPos_);
    for (int r = 0; r < dataRows_; ++r) {
      if (src_.key().compare(0, want.size(), want) == 0) {
        cur_ = src_.id();
        rowPos_ = r;
        return;
      }
      if (src_.skip(1) != 1) break;
    }
    (void)back;
    if (src_.seek(want)) {
      cur_ = src_.id();
      return;
    }
    alertBox(notFound);
    cur_ = start;
    rowPos_ = startRow;
    src_.go(cur_);
  }

 private:
  Source& src_;
  std::vector<Column> cols_;
  Layout l_;
  int align_;
  int searchCol_;
  std::string prefix_;
  std::string typed_;
  int rows_ = 0, cols_n_ = 0;
  int frameTop_ = 0, frameBottom_ = 0, dataTop_ = 0, dataRows_ = 1;
  long cur_ = 0;
  int rowPos_ = 0;
  int colPos_ = 0;
  int leftCol_ = 0;
};

// Keys both browses share; returns true when the key was a movement.
bool moveKey(Browse& b, int k) {
  switch (k) {
    case console::K_DOWN: case console::K_MWBACKWARD: b.down(); return true;
    case console::K_UP: case console::K_MWFORWARD: b.up(); return true;
    case console::K_PGDN: b.pageDown(); return true;
    case console::K_PGUP: b.pageUp(); return true;
    case console::K_CTRL_PGUP: b.first(); return true;
    case console::K_CTRL_PGDN: b.last(); return true;
    case console::K_RIGHT: b.colRight(); return true;
    case console::K_LEFT: b.colLeft(); return true;
    case console::K_HOME: b.colHome(); return true;
    case console::K_END: b.colEnd(); return true;
    case console::K_CTRL_LEFT: b.panLeft(); return true;
    case console::K_CTRL_RIGHT: b.panRight(); return true;
    case console::K_CTRL_HOME: b.panHome(); return true;
    case console::K_CTRL_END: b.panEnd(); return true;
    default: return false;
  }
}

// A mouse event on the list: true when it should act as Enter.
bool mouseKey(Browse& b, int k) {
  if (!isSelectClick(k) && !isSelectDouble(k)) return false;
  int r = console::mouseRow() - b.dataTop();
  int c = console::mouseCol();
  if (r == 0 && !b.atTop && c >= 0) {
    // The scroll marks move one row.
  }
  bool onRow = b.clickRow(r, c);
  return onRow && isSelectDouble(k);
}

Column columnOf(const eval::Value& def, const eval::Value& sample) {
  Column c;
  c.heading = at(def, 0).text();
  c.picture = at(def, 2).isText() && !at(def, 2).text().empty() ? at(def, 2).text() : "@X";
  c.frozen = at(def, 3).logical();
  c.width = at(def, 5).isNumber() ? static_cast<int>(at(def, 5).number()) : BROW_DLUGOSC(c.heading, sample, c.picture);
  return c;
}

}  // namespace

int BROW_DLUGOSC(const std::string& heading, const eval::Value& value, const std::string& picture) {
  int w = 0;
  switch (value.type()) {
    case eval::Type::Text: w = static_cast<int>(value.text().size()); break;
    case eval::Type::Number:
    case eval::Type::Date: w = static_cast<int>(console::transform(value, picture).size()); break;
    case eval::Type::Logical: w = 1; break;
    default: break;
  }
  return std::max(w, static_cast<int>(heading.size()));
}

long TAVOBROWSE(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom, const eval::Value& nRight,
                const eval::Value& aCols, const eval::Value& aSeek, const eval::Value& aTitles, int nAlign,
                const eval::Value&, const eval::Value& bCondition) {
  STARTLOG();
  xbase::Area& a = xbase::workspace().area();
  if (!a.used() || !aCols.isArray()) return 0;
  std::string prefix = at(aSeek, 0).isText() ? at(aSeek, 0).text() : std::string();
  const eval::Value& start = at(aSeek, 1);
  int searchCol = at(aSeek, 2).isNumber() ? static_cast<int>(at(aSeek, 2).number()) : 1;
  eval::Value scopeV = at(aSeek, 3);
  if (scopeV.isBlock()) scopeV = eval::evalValue(scopeV);
  std::string scope = scopeV.isText() ? scopeV.text() : std::string();
  std::vector<std::string> exprs;
  for (const eval::Value& c : aCols.array()->items) exprs.push_back(at(c, 1).text());
  TableSource src(a, exprs, bCondition.isBlock() ? std::string() : scope, bCondition);
  uint32_t recBefore = a.recno();
  if (!scope.empty() && !bCondition.isBlock()) {
    src.top();
    if (!src.valid()) {
      alertBox("Brak rekordów spełniających warunki."_cp);
      a.goTo(recBefore);
      return 0;
    }
  }
  // A text scope is the search prefix; the old prefix stays in front of the typed text.
  std::string shownPrefix = prefix;
  std::string searchPrefix = !scope.empty() ? scope : prefix;
  // Start.
  bool startFound = false;
  if (start.isLogical() && start.logical()) {
    src.bottom();
    startFound = src.valid();
  } else if (start.isText() && !trim(start.text()).empty()) {
    startFound = src.seek(start.text());
  }
  if (!startFound) src.top();
  std::vector<Column> cols;
  for (std::size_t i = 0; i < aCols.array()->items.size(); ++i)
    cols.push_back(columnOf(aCols.array()->items[i], src.valid() ? src.cell(i) : eval::Value()));
  int content = 0;
  for (const Column& c : cols) content += c.width + 1;
  Layout l = layoutOf(nTop, nLeft, nBottom, nRight, aTitles, content, static_cast<long>(a.recCount()));
  Browse b(src, cols, l, nAlign, searchCol, searchPrefix);
  b.setCurrent(src.valid() ? src.id() : 0);
  std::string colourBefore = console::getColor();
  int mask = console::setEventMask(console::INKEY_ALL);
  b.open();
  Finally close{[&] {
    console::setEventMask(mask);
    int last = console::lastKey();
    console::closeChild();
    console::setLastKey(last);
    console::setColor(colourBefore);
    ENDLOG();
  }};
  (void)shownPrefix;
  long result = -1;
  while (result < 0) {
    b.paint();
    int k = console::inkeyWait(0);
    bool typedKey = (k >= 32 && k <= 228) || k == console::K_BS;
    if (!typedKey && k != console::K_MOUSEMOVE) b.typed().clear();
    if (moveKey(b, k)) continue;
    if (mouseKey(b, k)) k = console::K_ENTER;
    if (k == console::K_ESC) result = 0;
    else if (k == console::K_ENTER) result = src.valid() ? b.current() : 0;
    else if (typedKey) {
      if (k == console::K_BS) {
        if (!b.typed().empty()) b.typed().pop_back();
      } else {
        unsigned char ch = static_cast<unsigned char>(k);
        if (searchCol >= 1 && searchCol <= static_cast<int>(cols.size()) &&
            cols[static_cast<std::size_t>(searchCol - 1)].picture.find('!') != std::string::npos)
          ch = console::upper852(ch);
        b.typed() += static_cast<char>(ch);
      }
      b.search("Brak szukanej wartości."_cp);
    }
  }
  if (result > 0) a.goTo(static_cast<uint32_t>(result));
  else a.goTo(recBefore);
  return result;
}

long TAVOABROWSE(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom,
                 const eval::Value& nRight, const eval::Value& aCols, const eval::Value& aSeek,
                 const eval::Value& aTitles, eval::Value& aRows, int nAlign, const eval::Value&,
                 const eval::Value& aKeys, bool) {
  if (!aCols.isArray()) return 0;
  auto copy = std::make_shared<eval::Array>();
  if (aRows.isArray()) copy->items = aRows.array()->items;
  std::vector<std::function<eval::Value(const eval::Value&, long)>> getters;
  for (const eval::Value& def : aCols.array()->items) {
    const eval::Value& what = at(def, 1);
    if (at(def, 4).logical()) {
      eval::BlockPtr blk = eval::compileBlock(what.text());
      getters.push_back([blk](const eval::Value& row, long pos) {
        eval::Args a{row, eval::Value(pos)};
        return blk->call(a);
      });
    } else {
      std::size_t n = what.isNumber() ? static_cast<std::size_t>(what.number())
                                      : static_cast<std::size_t>(std::atoi(what.text().c_str()));
      getters.push_back([n](const eval::Value& row, long) { return n >= 1 ? at(row, n - 1) : eval::Value(); });
    }
  }
  int searchCol = at(aSeek, 2).isNumber() ? static_cast<int>(at(aSeek, 2).number()) : 0;
  std::string prefix = at(aSeek, 0).isText() ? at(aSeek, 0).text() : std::string();
  auto key = [&, searchCol](const eval::Value& row, long pos) -> std::string {
    if (searchCol < 1 || searchCol > static_cast<int>(getters.size())) return {};
    eval::Value v = getters[static_cast<std::size_t>(searchCol - 1)](row, pos);
    return v.isText() ? v.text() : console::transform(v, "");
  };
  ArraySource src(copy, getters, key);
  std::vector<Column> cols;
  src.top();
  for (std::size_t i = 0; i < aCols.array()->items.size(); ++i)
    cols.push_back(columnOf(aCols.array()->items[i], src.valid() ? src.cell(i) : eval::Value()));
  int content = 0;
  for (const Column& c : cols) content += c.width + 1;
  Layout l = layoutOf(nTop, nLeft, nBottom, nRight, aTitles, content, src.count());
  Browse b(src, cols, l, nAlign, searchCol, prefix);
  long startRow = at(aSeek, 3).isNumber() ? static_cast<long>(at(aSeek, 3).number()) : 1;
  const eval::Value& startText = at(aSeek, 1);
  if (startText.isText() && !startText.text().empty() && src.seek(startText.text())) startRow = src.id();
  src.go(startRow);
  b.setCurrent(src.valid() ? src.id() : 0);
  if (at(aSeek, 4).isNumber()) b.setRowPos(static_cast<int>(at(aSeek, 4).number()) - 1);
  std::string colourBefore = console::getColor();
  int mask = console::setEventMask(console::INKEY_ALL);
  b.open();
  long result = -2;
  Finally close{[&] {
    console::setEventMask(mask);
    int last = console::lastKey();
    console::closeChild();
    console::setLastKey(last);
    console::setColor(colourBefore);
    aRows = eval::Value(copy);
    if (aSeek.isArray()) {
      auto& items = aSeek.array()->items;
      while (items.size() < 5) items.emplace_back();
      items[4] = eval::Value(b.rowPos() + 1);
    }
  }};
  while (result == -2) {
    b.paint();
    int k = console::inkeyWait(0);
    bool typedKey = ((k >= 32 && k <= 228) || k == console::K_BS) && searchCol >= 1;
    if (!typedKey && k != console::K_MOUSEMOVE) b.typed().clear();
    bool handled = false;
    if (aKeys.isArray())
      for (const eval::Value& pair : aKeys.array()->items) {
        if (!at(pair, 0).isNumber() || static_cast<int>(at(pair, 0).number()) != k) continue;
        eval::Value rowNo(b.current()), again(false), go(true);
        eval::Args args;
        args.pushRef(&rowNo);
        args.pushRef(&again);
        args.pushRef(&go);
        eval::evalValue(at(pair, 1), args);
        src.setRows(copy);
        if (rowNo.isNumber()) {
          src.go(static_cast<long>(rowNo.number()));
          b.setCurrent(src.id());
        }
        if (!go.logical()) result = 0;
        handled = true;
        break;
      }
    if (handled) continue;
    if (moveKey(b, k)) continue;
    if (mouseKey(b, k)) k = console::K_ENTER;
    if (k == console::K_ESC) result = 0;
    else if (k == console::K_ENTER) result = src.valid() ? b.current() : 0;
    else if (k == console::K_CTRL_ENTER) result = -1;
    else if (typedKey) {
      if (k == console::K_BS) {
        if (!b.typed().empty()) b.typed().pop_back();
      } else {
        b.typed() += static_cast<char>(k);
      }
      b.search("Brak szukanej wartosci.");
    }
  }
  return result;
}

namespace {

std::mutex gCheckMu;
std::vector<long> gPresetMarks;
constexpr std::size_t kMaxMarks = 4096;

// The marking list's rows: the first column shows the mark.
class MarkSource : public TableSource {
 public:
  MarkSource(xbase::Area& a, std::vector<std::string> exprs, std::string scope, const std::set<long>& marks)
      : TableSource(a, std::move(exprs), std::move(scope), {}), marks_(marks) {}
  eval::Value cell(std::size_t col) override {
    if (col == 0) return eval::Value(marks_.count(id()) ? ">" : " ");
    return TableSource::cell(col);
  }

 private:
  const std::set<long>& marks_;
};

}  // namespace

void SETCHECK(const eval::Value& aRecNos) {
  std::lock_guard lk(gCheckMu);
  gPresetMarks.clear();
  if (aRecNos.isArray())
    for (const eval::Value& v : aRecNos.array()->items)
      if (v.isNumber() && gPresetMarks.size() < kMaxMarks) gPresetMarks.push_back(static_cast<long>(v.number()));
}

eval::Value MYLISTCHOOSE(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom,
                         const eval::Value& nRight, const eval::Value& aCols, const eval::Value& aSeek,
                         const eval::Value& aTitles, int nAlign) {
  std::set<long> marks;
  {
    std::lock_guard lk(gCheckMu);
    marks.insert(gPresetMarks.begin(), gPresetMarks.end());
    gPresetMarks.clear();
  }
  xbase::Area& a = xbase::workspace().area();
  if (!a.used() || !aCols.isArray()) return eval::Value::newArray();
  int orderBefore = a.order();
  uint32_t recBefore = a.recno();
  std::string colourBefore = console::getColor();
  Finally restoreOrder{[&] {
    a.setOrder(orderBefore);
    console::setColor(colourBefore);
  }};
  if (at(aSeek, 3).isNumber()) a.setOrder(static_cast<int>(at(aSeek, 3).number()));
  std::string prefix = at(aSeek, 0).isText() ? at(aSeek, 0).text() : std::string();
  const eval::Value& start = at(aSeek, 1);
  int searchCol = (at(aSeek, 2).isNumber() ? static_cast<int>(at(aSeek, 2).number()) : 1) + 1;
  eval::Value scopeV = at(aSeek, 4);
  if (scopeV.isBlock()) scopeV = eval::evalValue(scopeV);
  std::string scope = scopeV.isText() ? scopeV.text() : std::string();
  std::vector<std::string> exprs{"' '"};
  for (const eval::Value& c : aCols.array()->items) exprs.push_back(at(c, 1).text());
  MarkSource src(a, exprs, scope, marks);
  if (start.isText() && !trim(start.text()).empty() && src.seek(start.text())) {
  } else {
    src.top();
  }
  std::vector<Column> cols;
  Column mark;
  mark.picture = "!";
  mark.width = 1;
  cols.push_back(mark);
  for (std::size_t i = 0; i < aCols.array()->items.size(); ++i)
    cols.push_back(columnOf(aCols.array()->items[i], src.valid() ? src.cell(i + 1) : eval::Value()));
  int content = 0;
  for (const Column& c : cols) content += c.width + 1;
  eval::Value titles = aTitles;
  if (!titles.isArray()) titles = eval::Value::array({aTitles.isText() ? aTitles : eval::Value(""), eval::Value(""), eval::Value()});
  while (titles.array()->items.size() < 3) titles.array()->items.emplace_back();
  if (!titles.array()->items[2].isText() || titles.array()->items[2].text().empty())
    titles.array()->items[2] = eval::Value(
        "Spacja zaznacz/ odwołaj;+      zaznacz wszystko;-      odwołaj wszystko;Enter  zatwierdź  wybór;Esc    przerwij   wybór"_cp);
  Layout l = layoutOf(nTop, nLeft, nBottom, nRight, titles, content, static_cast<long>(a.recCount()));
  Browse b(src, cols, l, nAlign, searchCol, !scope.empty() ? scope : prefix);
  b.setCurrent(src.valid() ? src.id() : 0);
  int mask = console::setEventMask(console::INKEY_ALL);
  b.open();
  Finally close{[&] {
    console::setEventMask(mask);
    int last = console::lastKey();
    console::closeChild();
    console::setLastKey(last);
  }};
  const std::string tooMany = "Została przekroczona maksymalna liczba rekordów do zaznaczenia."_cp;
  bool done = false;
  while (!done) {
    b.paint();
    int k = console::inkeyWait(0);
    bool typedKey = ((k >= 33 && k <= 175 && k != '+' && k != '-') || k == console::K_BS);
    if (!typedKey && k != console::K_MOUSEMOVE) b.typed().clear();
    if (moveKey(b, k)) continue;
    if (mouseKey(b, k)) k = console::K_ENTER;
    if (k == console::K_ESC) {
      marks.clear();
      done = true;
    } else if (k == console::K_ENTER) {
      done = true;
    } else if (k == console::K_SPACE) {
      if (src.valid()) {
        long id = b.current();
        if (marks.count(id)) marks.erase(id);
        else if (marks.size() >= kMaxMarks) alertBox(tooMany);
        else marks.insert(id);
      }
    } else if (k == '+') {
      long keep = b.current();
      src.top();
      while (src.valid()) {
        if (marks.size() >= kMaxMarks && !marks.count(src.id())) {
          alertBox(tooMany);
          break;
        }
        marks.insert(src.id());
        if (src.skip(1) != 1) break;
      }
      src.go(keep);
    } else if (k == '-') {
      marks.clear();
    } else if (typedKey) {
      if (k == console::K_BS) {
        if (!b.typed().empty()) b.typed().pop_back();
      } else {
        b.typed() += static_cast<char>(k);
      }
      b.search("Brak szukanej wartości."_cp);
    }
  }
  a.goTo(recBefore);
  std::vector<eval::Value> out;
  for (long id : marks) out.emplace_back(static_cast<double>(id));
  return eval::Value::array(std::move(out));
}

long CONDSKIP(long n, const eval::Value& bCondition) {
  xbase::Area& a = xbase::workspace().area();
  long moved = 0;
  int dir = n > 0 ? 1 : -1;
  while (moved != n) {
    uint32_t good = a.recno();
    do a.skip(dir);
    while (!a.eof() && !a.bof() && bCondition.isBlock() && !eval::evalValue(bCondition).logical());
    if (a.eof() || a.bof()) {
      a.goTo(good);
      break;
    }
    moved += dir;
  }
  return moved;
}

long DDSKIP(long n, const eval::Value& bKey, const std::string& cPrefix) {
  xbase::Area& a = xbase::workspace().area();
  auto inside = [&] {
    if (a.eof() || a.bof()) return false;
    eval::Value k = eval::evalValue(bKey);
    return k.text().compare(0, cPrefix.size(), cPrefix) == 0;
  };
  long moved = 0;
  int dir = n > 0 ? 1 : -1;
  while (moved != n) {
    uint32_t good = a.recno();
    a.skip(dir);
    if (!inside()) {
      a.goTo(good);
      break;
    }
    moved += dir;
  }
  return moved;
}

void MYBLOCKTOP(const std::string& cPrefix, const eval::Value& bKey) {
  xbase::Area& a = xbase::workspace().area();
  if (cPrefix.empty()) {
    a.goTop();
    return;
  }
  if (!a.seek(eval::Value(cPrefix), true) || (bKey.isBlock() && eval::evalValue(bKey).text().compare(0, cPrefix.size(), cPrefix) != 0))
    if (!a.found()) a.goTo(a.recCount() + 1);
}

void MYBLOCKBOTTOM(const std::string& cPrefix) {
  xbase::Area& a = xbase::workspace().area();
  if (cPrefix.empty()) {
    a.goBottom();
    return;
  }
  if (!a.seek(eval::Value(cPrefix), false, true)) a.goTo(a.recCount() + 1);
}

bool STARTLOG() { return true; }
void ENDLOG() {}
void WRITELOG(const eval::Value&, const eval::Value&, const eval::Value&) {}

namespace {
long tavobrowseFn(eval::Value t, eval::Value l, eval::Value b, eval::Value r, eval::Value cols, eval::Value seek,
                  eval::Value titles, std::optional<int> align, eval::Value u, eval::Value cond) {
  return TAVOBROWSE(t, l, b, r, cols, seek, titles, align.value_or(0), u, cond);
}
long tavoabrowseFn(eval::Value t, eval::Value l, eval::Value b, eval::Value r, eval::Value cols, eval::Value seek,
                   eval::Value titles, eval::Value& rows, std::optional<int> align, eval::Value u, eval::Value keys,
                   bool keep) {
  return TAVOABROWSE(t, l, b, r, cols, seek, titles, rows, align.value_or(0), u, keys, keep);
}
int browdlugoscFn(std::string h, eval::Value v, std::string p) { return BROW_DLUGOSC(h, v, p); }
long condskipFn(long n, eval::Value c) { return CONDSKIP(n, c); }
long ddskipFn(long n, eval::Value k, std::string p) { return DDSKIP(n, k, p); }
void myblocktopFn(std::string p, eval::Value k) { MYBLOCKTOP(p, k); }
void myblockbottomFn(std::string p) { MYBLOCKBOTTOM(p); }
bool startlogFn() { return STARTLOG(); }
void endlogFn() { ENDLOG(); }
void writelogFn(eval::Value a, eval::Value b, eval::Value c) { WRITELOG(a, b, c); }
}  // namespace

namespace {
void setcheckFn(eval::Value a) { SETCHECK(a); }
eval::Value mylistchooseFn(eval::Value t, eval::Value l, eval::Value b, eval::Value r, eval::Value cols,
                           eval::Value seek, eval::Value titles, std::optional<int> align) {
  return MYLISTCHOOSE(t, l, b, r, cols, seek, titles, align.value_or(0));
}
}  // namespace

void registerBrowseFunctions() {
  eval::registerTyped("SETCHECK", &setcheckFn);
  eval::registerTyped("MYLISTCHOOSE", &mylistchooseFn);
  eval::registerTyped("CHOSEBROWSE", &mylistchooseFn);
  eval::registerTyped("TAVOBROWSE", &tavobrowseFn);
  eval::registerTyped("TAVOABROWSE", &tavoabrowseFn);
  eval::registerTyped("BROW_DLUGOSC", &browdlugoscFn);
  eval::registerTyped("CONDSKIP", &condskipFn);
  eval::registerTyped("INTREPEAT", &condskipFn);
  eval::registerTyped("DDSKIP", &ddskipFn);
  eval::registerTyped("MYBLOCKTOP", &myblocktopFn);
  eval::registerTyped("MYBLOCKBOTTOM", &myblockbottomFn);
  eval::registerTyped("STARTLOG", &startlogFn);
  eval::registerTyped("ENDLOG", &endlogFn);
  eval::registerTyped("WRITELOG", &writelogFn);
}

}  // namespace zux::ui
