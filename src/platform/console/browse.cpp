/*
 * Shows a scrolling table of records through caller-supplied blocks that move a position in the
 * data and fetch column values. configure() measures columns and rows, layout() turns them into
 * horizontal spans, and stabilize() reads the visible records into rows_ and paints them. The
 * movement methods mostly shift the data position and the cursor and clear stable_, so the screen
 * catches up at the next stabilize(). Between calls the data position has to stay on the record
 * shown at rowPos_, because both re-reading and single-row refresh start from there.
 */
#include "platform/console/browse.hpp"

#include <algorithm>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/text.hpp"

namespace zux::console {
namespace {

// Splits at semicolons: "a;b" gives two lines and "a;" gives "a" and an empty one. An empty text
// gives no lines at all, so a table without headings or footings spends no screen rows on them.
std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = s.find(';', start);
    out.push_back(s.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

}  // namespace

Browse::Browse(int top, int left, int bottom, int right) : nTop(top), nLeft(left), nBottom(bottom), nRight(right) {}

// Installs navigation blocks over a 1-based position in the array. The blocks capture this, so the
// Browse must stay at the same address while they are in use. A null pointer becomes an empty
// array, which lets the blocks dereference array_ without a check.
void Browse::setArray(eval::ArrayPtr rows) {
  array_ = rows ? std::move(rows) : std::make_shared<eval::Array>();
  arrayPos_ = 1;
  skipBlock = [this](long n) -> long {
    long size = static_cast<long>(array_->items.size());
    if (size == 0) return 0;
    // The return value is the distance really moved, which the callers rely on: with 10 items,
    // position 8 and n = 5, the target is clamped to 10 and 2 is returned.
    long target = std::clamp(arrayPos_ + n, 1L, size);
    long moved = target - arrayPos_;
    arrayPos_ = target;
    return moved;
  };
  goTopBlock = [this] { arrayPos_ = 1; };
  goBottomBlock = [this] { arrayPos_ = std::max<long>(1, static_cast<long>(array_->items.size())); };
  emptyBlock = [this] { return array_->items.empty(); };
  stable_ = false;
}

// The returned block looks up arrayPos_ when it is called, so it follows skipBlock from row to
// row. A row that is not itself an array counts as a single value in column 1; a column outside
// the row yields an empty value.
std::function<eval::Value()> Browse::arrayColumn(int n) const {
  return [this, n]() -> eval::Value {
    if (!array_ || arrayPos_ < 1 || arrayPos_ > static_cast<long>(array_->items.size())) return {};
    const eval::Value& row = array_->items[static_cast<std::size_t>(arrayPos_ - 1)];
    if (!row.isArray()) return n == 1 ? row : eval::Value();
    const auto& items = row.array()->items;
    return n >= 1 && n <= static_cast<int>(items.size()) ? items[static_cast<std::size_t>(n - 1)] : eval::Value();
  };
}

void Browse::addColumn(Column c) {
  cols_.push_back(std::move(c));
  configured_ = false;
  stable_ = false;
}
void Browse::insColumn(int pos, Column c) {
  pos = std::clamp(pos, 1, colCount() + 1);
  cols_.insert(cols_.begin() + (pos - 1), std::move(c));
  configured_ = false;
  stable_ = false;
}
void Browse::delColumn(int pos) {
  if (pos < 1 || pos > colCount()) return;
  cols_.erase(cols_.begin() + (pos - 1));
  // The inner max keeps the upper bound at 1 when the last column goes, since clamp needs a range
  // that is not reversed.
  colPos_ = std::clamp(colPos_, 1, std::max(1, colCount()));
  configured_ = false;
  stable_ = false;
}
// An invalid position gives a shared static column, reset on each such call, so nothing written to
// it lasts. Changes made through the reference do not clear configured_, as setColumn does.
Column& Browse::getColumn(int pos) {
  static Column none;
  if (pos < 1 || pos > colCount()) return none = Column{};
  return cols_[static_cast<std::size_t>(pos - 1)];
}
void Browse::setColumn(int pos, Column c) {
  if (pos < 1 || pos > colCount()) return;
  cols_[static_cast<std::size_t>(pos - 1)] = std::move(c);
  configured_ = false;
  stable_ = false;
}

// Slot 0 paints ordinary text and slot 1 the lit cell. The standard colours serve as the base over
// which colorSpec is parsed.
Attr Browse::attr(int slot) const {
  ColorSpec base;
  base.slot[0] = colorAttr(CLR_STANDARD);
  base.slot[1] = colorAttr(CLR_ENHANCED);
  ColorSpec own = colorSpec.empty() ? base : ColorSpec::parse(colorSpec, base);
  return own[slot];
}

int Browse::widthOf(int column) const {
  return column >= 1 && column <= static_cast<int>(widths_.size()) ? widths_[static_cast<std::size_t>(column - 1)] : 1;
}

// Evaluates the column blocks at the current data position, so the caller must have moved to the
// wanted record first. It also needs the widths from configure(); without them widthOf() falls
// back to 1.
std::vector<std::string> Browse::readRow() {
  std::vector<std::string> cells;
  cells.reserve(cols_.size());
  for (std::size_t i = 0; i < cols_.size(); ++i) {
    const Column& c = cols_[i];
    eval::Value v = c.block ? c.block() : eval::Value();
    cells.push_back(text::padRight(transform(v, c.picture), widthOf(static_cast<int>(i) + 1)));
  }
  return cells;
}

void Browse::configure() {
  headRows_ = footRows_ = 0;
  for (const Column& c : cols_) {
    headRows_ = std::max(headRows_, static_cast<int>(splitLines(c.heading).size()));
    footRows_ = std::max(footRows_, static_cast<int>(splitLines(c.footing).size()));
  }
  headSepRows_ = headSep.empty() ? 0 : 1;
  footSepRows_ = footSep.empty() ? 0 : 1;
  // Data gets what the headings, footings and separators leave: from nTop 2 to nBottom 21 there
  // are 20 rows, and one heading line with its separator leaves 18.
  rowCount_ = std::max(0, (nBottom - nTop + 1) - headRows_ - headSepRows_ - footRows_ - footSepRows_);
  bool empty = emptyBlock && emptyBlock();
  widths_.assign(cols_.size(), 1);
  for (std::size_t i = 0; i < cols_.size(); ++i) {
    const Column& c = cols_[i];
    int w = c.width;
    // A column without a set width is measured from its heading, its footing and the value in the
    // current record; other records are not looked at. The block is not called on empty data.
    if (w <= 0) {
      w = 1;
      for (auto& l : splitLines(c.heading)) w = std::max(w, static_cast<int>(l.size()));
      for (auto& l : splitLines(c.footing)) w = std::max(w, static_cast<int>(l.size()));
      if (!empty && c.block) w = std::max(w, static_cast<int>(transform(c.block(), c.picture).size()));
    }
    widths_[i] = w;
  }
  colPos_ = std::clamp(colPos_, 1, std::max(1, colCount()));
  freeze = std::clamp(freeze, 0, colCount());
  // Scrollable columns start after the frozen ones, so leftVisible_ may not point into the frozen
  // part.
  leftVisible_ = std::max(leftVisible_, freeze + 1);
  layout();
  ensureColVisible();
  rowPos_ = std::clamp(rowPos_, 1, std::max(1, rowCount_));
  configured_ = true;
  frameDirty_ = true;
  stable_ = false;
}

// Places the frozen columns first, then the scrollable ones from leftVisible_. With screen columns
// 0 to 19, a one-character separator and three columns of width 8, the first takes 0-7 and the
// second 9-16; the third would need 18-25 and is left out, so rightVisible_ is 2.
void Browse::layout() {
  spans_.clear();
  int sep = static_cast<int>(colSep.size());
  int x = nLeft;
  // False means that the column was cut or did not get a span at all; either way nothing more fits
  // after it.
  auto add = [&](int column) -> bool {
    int start = spans_.empty() ? x : x + sep;
    if (start > nRight) return false;
    int w = widthOf(column);
    int shown = std::min(w, nRight - start + 1);
    spans_.push_back(Span{column, start, shown});
    x = start + shown;
    return shown == w;
  };
  for (int c = 1; c <= freeze && c <= colCount(); ++c)
    if (!add(c)) break;
  rightVisible_ = freeze;
  int first = std::max(leftVisible_, freeze + 1);
  for (int c = first; c <= colCount(); ++c) {
    int before = static_cast<int>(spans_.size());
    int start = spans_.empty() ? x : x + sep;
    int w = widthOf(c);
    // A column that does not fit is shown cut only when it is the first one.
    if (start + w - 1 > nRight && c != first) break;
    bool whole = add(c);
    // A cut column still counts as visible, so the test is whether a span was added and not what
    // add() returned.
    if (static_cast<int>(spans_.size()) > before) rightVisible_ = c;
    if (!whole) break;
  }
}

void Browse::ensureColVisible() {
  if (colCount() == 0) return;
  colPos_ = std::clamp(colPos_, 1, colCount());
  // Frozen columns are laid out whatever leftVisible_ is, so scrolling would not help them.
  if (colPos_ <= freeze) return;
  if (colPos_ < leftVisible_) {
    leftVisible_ = colPos_;
    layout();
  }
  // Scrolls one column at a time until the cursor column fits. Stopping at leftVisible_ == colPos_
  // ends the loop even when that column gets no room.
  while (colPos_ > rightVisible_ && leftVisible_ < colPos_) {
    ++leftVisible_;
    layout();
  }
}

void Browse::drawFrame() {
  int sep = static_cast<int>(colSep.size());
  Attr a = attr(0);
  for (int k = 0; k < headRows_; ++k) {
    int y = nTop + k;
    // The whole line is blanked first, so that gaps between spans keep nothing from an earlier
    // layout.
    dispOutAt(y, nLeft, std::string(static_cast<std::size_t>(std::max(0, nRight - nLeft + 1)), ' '), a);
    for (const Span& s : spans_) {
      auto lines = splitLines(cols_[static_cast<std::size_t>(s.column - 1)].heading);
      std::string t = k < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(k)] : "";
      dispOutAt(y, s.x, text::padRight(t, s.width), a);
    }
  }
  auto sepLine = [&](int y, const std::string& pattern) {
    char fill = pattern[0];
    char junction = pattern.size() >= 2 ? pattern[1] : fill;
    std::string line(static_cast<std::size_t>(std::max(0, nRight - nLeft + 1)), fill);
    for (std::size_t i = 1; i < spans_.size(); ++i) {
      // Puts the junction in the middle of the column separator: with a separator of 3 and the
      // next span at offset 11, the separator covers 8-10 and the junction lands on 9.
      int jx = spans_[i].x - sep + sep / 2 - nLeft;
      if (jx >= 0 && jx < static_cast<int>(line.size())) line[static_cast<std::size_t>(jx)] = junction;
    }
    dispOutAt(y, nLeft, line, a);
  };
  if (headSepRows_) sepLine(nTop + headRows_, headSep);
  int footTop = nTop + headRows_ + headSepRows_ + rowCount_;
  if (footSepRows_) sepLine(footTop, footSep);
  for (int k = 0; k < footRows_; ++k) {
    int y = footTop + footSepRows_ + k;
    dispOutAt(y, nLeft, std::string(static_cast<std::size_t>(std::max(0, nRight - nLeft + 1)), ' '), a);
    for (const Span& s : spans_) {
      auto lines = splitLines(cols_[static_cast<std::size_t>(s.column - 1)].footing);
      std::string t = k < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(k)] : "";
      dispOutAt(y, s.x, text::padRight(t, s.width), a);
    }
  }
  frameDirty_ = false;
}

// Builds the full line in memory and writes it once, unlit. A row number past the records read
// gives blank cells with the separators still drawn, which clears old text below the last record.
void Browse::drawRow(int r) {
  int y = nTop + headRows_ + headSepRows_ + r - 1;
  Attr a = attr(0);
  std::string line(static_cast<std::size_t>(std::max(0, nRight - nLeft + 1)), ' ');
  int sep = static_cast<int>(colSep.size());
  const std::vector<std::string>* row = r >= 1 && r <= static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(r - 1)] : nullptr;
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    const Span& s = spans_[i];
    if (i > 0)
      for (int k = 0; k < sep; ++k) {
        int px = s.x - sep + k - nLeft;
        if (px >= 0 && px < static_cast<int>(line.size())) line[static_cast<std::size_t>(px)] = colSep[static_cast<std::size_t>(k)];
      }
    std::string t = row ? (*row)[static_cast<std::size_t>(s.column - 1)] : std::string();
    t = text::padRight(t, s.width);
    for (int k = 0; k < s.width; ++k) {
      int px = s.x + k - nLeft;
      if (px >= 0 && px < static_cast<int>(line.size())) line[static_cast<std::size_t>(px)] = t[static_cast<std::size_t>(k)];
    }
  }
  dispOutAt(y, nLeft, line, a);
}

// Does nothing for a column scrolled out of view. Lighting a cell also moves the screen cursor to
// it.
void Browse::drawCell(int r, int column, bool lit) {
  if (r < 1 || r > static_cast<int>(rows_.size())) return;
  for (const Span& s : spans_) {
    if (s.column != column) continue;
    int y = nTop + headRows_ + headSepRows_ + r - 1;
    const std::string& cell = rows_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(column - 1)];
    dispOutAt(y, s.x, text::padRight(cell, s.width), attr(lit ? 1 : 0));
    if (lit) console::setPos(y, s.x);
    return;
  }
}

std::string Browse::cellText(int row, int column) const {
  if (row < 1 || row > static_cast<int>(rows_.size()) || column < 1 || column > colCount()) return {};
  return rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

void Browse::hilite() {
  drawCell(rowPos_, colPos_, true);
  lit_ = true;
}

// Repaints the cell at the current rowPos_ and colPos_, so movement methods must call it before
// changing either one.
void Browse::deHilite() {
  if (lit_) drawCell(rowPos_, colPos_, false);
  lit_ = false;
}

bool Browse::stabilize() {
  if (!configured_) configure();
  // Cursor moves within the rows already read end here: only the highlight has to come back.
  if (stable_ && refreshRow_ == 0 && !frameDirty_) {
    if (autoLite && !lit_) hilite();
    return true;
  }
  dispBegin();
  if (frameDirty_) drawFrame();
  if (!stable_) {
    bool empty = (emptyBlock && emptyBlock()) || !skipBlock;
    rows_.clear();
    if (!empty && rowCount_ > 0) {
      // Steps back to the record for the top row. If fewer records lie above than the cursor row
      // asks for, the cursor moves up: at row 5 with 2 records above, back is -2 and rowPos_
      // becomes 3.
      long back = skipBlock(-(rowPos_ - 1));
      rowPos_ = static_cast<int>(-back) + 1;
      for (int i = 0; i < rowCount_; ++i) {
        rows_.push_back(readRow());
        if (i < rowCount_ - 1 && skipBlock(1) != 1) break;
      }
      long filled = static_cast<long>(rows_.size());
      // Reading left the data on the last row read; this returns it to the cursor's record, for
      // example by -7 from row 10 to row 3.
      if (rowPos_ - filled != 0) skipBlock(rowPos_ - filled);
      if (rowPos_ > filled) rowPos_ = static_cast<int>(filled);
    } else {
      rowPos_ = 1;
    }
    for (int r = 1; r <= rowCount_; ++r) drawRow(r);
  } else if (refreshRow_ > 0 && refreshRow_ <= static_cast<int>(rows_.size())) {
    rows_[static_cast<std::size_t>(refreshRow_ - 1)] = readRow();
    drawRow(refreshRow_);
  }
  stable_ = true;
  refreshRow_ = 0;
  // Freshly drawn rows are unlit, so the flag is dropped before the highlight is painted again.
  lit_ = false;
  if (autoLite) hilite();
  dispEnd();
  return true;
}

void Browse::refreshAll() { stable_ = false; }
// Re-reads one row without moving the data, which works because the data already stands on the
// cursor's record.
void Browse::refreshCurrent() { refreshRow_ = rowPos_; }
void Browse::invalidate() {
  frameDirty_ = true;
  stable_ = false;
}

// On the last screen row rowPos_ stays put while the data moves on, so the next stabilize()
// scrolls the table by one. When no record follows, hitBottom_ is set and the rows already read
// remain valid.
void Browse::down() {
  hitTop_ = hitBottom_ = false;
  if (!skipBlock || (emptyBlock && emptyBlock())) {
    hitBottom_ = true;
    return;
  }
  deHilite();
  if (skipBlock(1) <= 0) {
    hitBottom_ = true;
    return;
  }
  if (rowPos_ < rowCount_) ++rowPos_;
  stable_ = false;
}

void Browse::up() {
  hitTop_ = hitBottom_ = false;
  if (!skipBlock || (emptyBlock && emptyBlock())) {
    hitTop_ = true;
    return;
  }
  deHilite();
  if (skipBlock(-1) >= 0) {
    hitTop_ = true;
    return;
  }
  if (rowPos_ > 1) --rowPos_;
  stable_ = false;
}

void Browse::pageDown() {
  hitTop_ = hitBottom_ = false;
  if (!skipBlock || (emptyBlock && emptyBlock()) || rowCount_ <= 0) {
    hitBottom_ = true;
    return;
  }
  deHilite();
  long n = skipBlock(rowCount_);
  if (n <= 0) {
    hitBottom_ = true;
    return;
  }
  // A full page keeps the cursor row and changes the records under it. A shorter move lowers the
  // cursor instead: from row 4 of 10 with 3 records moved it goes to row 7, and the top record
  // stays the same.
  if (n < rowCount_) rowPos_ = std::min(rowCount_, rowPos_ + static_cast<int>(n));
  stable_ = false;
}

void Browse::pageUp() {
  hitTop_ = hitBottom_ = false;
  if (!skipBlock || (emptyBlock && emptyBlock()) || rowCount_ <= 0) {
    hitTop_ = true;
    return;
  }
  deHilite();
  long n = skipBlock(-rowCount_);
  if (n >= 0) {
    hitTop_ = true;
    return;
  }
  // Here n is negative: from row 5 with n = -3 the cursor rises to row 2.
  if (-n < rowCount_) rowPos_ = std::max(1, rowPos_ + static_cast<int>(n));
  stable_ = false;
}

void Browse::goTop() {
  hitTop_ = hitBottom_ = false;
  deHilite();
  if (goTopBlock) goTopBlock();
  rowPos_ = 1;
  stable_ = false;
}

void Browse::goBottom() {
  hitTop_ = hitBottom_ = false;
  deHilite();
  if (goBottomBlock) goBottomBlock();
  if (!configured_) configure();
  // Asks for the last screen row; stabilize() corrects it for short data. With 20 rows and 3
  // records it can step back only 2, so the cursor ends on row 3.
  rowPos_ = std::max(1, rowCount_);
  stable_ = false;
}

void Browse::setColPos(int c) {
  if (!configured_) configure();
  deHilite();
  int before = leftVisible_;
  colPos_ = c;
  ensureColVisible();
  // The rows need redrawing only when the columns scrolled; otherwise moving the highlight is
  // enough.
  if (leftVisible_ != before) invalidate();
}

void Browse::right() {
  if (!configured_) configure();
  if (colPos_ < colCount()) setColPos(colPos_ + 1);
}
void Browse::left() {
  if (!configured_) configure();
  if (colPos_ > 1) setColPos(colPos_ - 1);
}
// Goes to the first column on screen without scrolling: a frozen one if there is any, else
// leftVisible_.
void Browse::home() {
  if (!configured_) configure();
  setColPos(freeze > 0 ? 1 : leftVisible_);
}
void Browse::end() {
  if (!configured_) configure();
  setColPos(rightVisible_);
}

void Browse::panLeft() {
  if (!configured_) configure();
  if (leftVisible_ <= freeze + 1) return;
  deHilite();
  --leftVisible_;
  layout();
  // The cursor is pulled along when its column drops off the right edge.
  if (colPos_ > rightVisible_) colPos_ = rightVisible_;
  invalidate();
}

void Browse::panRight() {
  if (!configured_) configure();
  if (rightVisible_ >= colCount()) return;
  deHilite();
  ++leftVisible_;
  layout();
  // A cursor in a frozen column stays there, as that column remains on screen.
  if (colPos_ > freeze && colPos_ < leftVisible_) colPos_ = leftVisible_;
  invalidate();
}

void Browse::panHome() {
  if (!configured_) configure();
  deHilite();
  leftVisible_ = freeze + 1;
  colPos_ = 1;
  layout();
  invalidate();
}

void Browse::panEnd() {
  if (!configured_) configure();
  deHilite();
  colPos_ = colCount();
  // Starting again from the leftmost position lets ensureColVisible() scroll no further than the
  // last column needs, which keeps as many columns before it in view as fit.
  leftVisible_ = freeze + 1;
  layout();
  ensureColVisible();
  invalidate();
}

// Moves among rows already on screen, so stable_ is kept and nothing is read again. The cursor
// follows the distance really moved, keeping it on the data's record.
void Browse::moveToRow(int r) {
  if (r < 1 || r > static_cast<int>(rows_.size()) || r == rowPos_ || !skipBlock) return;
  deHilite();
  long moved = skipBlock(r - rowPos_);
  rowPos_ += static_cast<int>(moved);
}

// Returns false for a key it does not handle, leaving it to the caller. A true result means the
// key was taken, even if the cursor was already at the edge.
bool Browse::applyKey(int key) {
  switch (key) {
    case K_DOWN: case K_MWBACKWARD: down(); break;
    case K_UP: case K_MWFORWARD: up(); break;
    case K_PGDN: pageDown(); break;
    case K_PGUP: pageUp(); break;
    case K_CTRL_PGUP: goTop(); break;
    case K_CTRL_PGDN: goBottom(); break;
    case K_RIGHT: right(); break;
    case K_LEFT: left(); break;
    case K_HOME: home(); break;
    case K_END: end(); break;
    case K_CTRL_LEFT: panLeft(); break;
    case K_CTRL_RIGHT: panRight(); break;
    case K_CTRL_HOME: panHome(); break;
    case K_CTRL_END: panEnd(); break;
    default: return false;
  }
  return true;
}

// Rows are counted from the first data line: with nTop 2, one heading line and a separator, screen
// row 6 is data row 3. Outside the filled rows it returns false and leaves the outputs untouched.
bool Browse::hitTest(int screenRow, int screenCol, int& row, int& column) const {
  int dataTop = nTop + headRows_ + headSepRows_;
  int r = screenRow - dataTop + 1;
  if (r < 1 || r > rowCount_ || r > static_cast<int>(rows_.size())) return false;
  row = r;
  column = 0;
  for (const Span& s : spans_)
    if (screenCol >= s.x && screenCol < s.x + s.width) column = s.column;
  // A hit on a separator or right of the last span picks the row and keeps the current column.
  if (column == 0) column = colPos_;
  return true;
}

}  // namespace zux::console
