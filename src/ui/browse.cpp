/*
 * Runs modal list windows over the current table area or an array of rows and returns the row
 * chosen or the rows marked. Each list call positions a Source, measures its columns on the
 * current row, works out a Layout and then opens a BrowseWindow, whose constructor and destructor
 * open and close the child window. The key loops share one order: paint, wait, drop stale search
 * text, let the console's browse take its movement keys, then the mouse, Esc, Enter and typed
 * search. Source and browse share one position, so code that reads other rows has to put the
 * source back. The table lists also move the record pointer of the shared workspace area and
 * restore it unless a record was chosen.
 */
#include "ui/browse.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "platform/console/browse.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "ui/alert.hpp"
#include "ui/browse_sources.hpp"
#include "ui/support.hpp"

namespace zux::ui {

using namespace zux::literals;

namespace {

using detail::at;
using detail::ArraySource;
using detail::Source;
using detail::TableSource;

// ---------------------------------------------------------------------------
// Window geometry: the window's corners from its columns and rows, the title,
// header and footer lines.

struct Layout {
  int top = 0, left = 0, bottom = 0, right = 0;  // on the caller's screen
  std::vector<std::string> header, footer;
  std::string title;
  bool pans = false;  // the columns are wider than the screen
};

// The floors of 80 and 25 feed the wrapping and centring sums on small consoles; layoutOf
// afterwards limits the corners by the real maxRow and maxCol.
int screenW() { return std::max(80, console::maxCol()); }
int screenH() { return std::max(25, console::maxRow()); }

// The width is zeroed even when the value is no text, so layoutOf can take its maximum without
// checking whether a header or footer was given.
std::vector<std::string> frmLines(const eval::Value& v, int& width) {
  int lines = 0;
  width = 0;
  return v.isText() ? FRMHEAD(v.text(), lines, width) : std::vector<std::string>{};
}

// aTitles is either the title alone or an array of title, header and footer. A corner that is not
// a number is taken from the centred window of UST_WSP, and a given one replaces only itself, so a
// call may fix the top row and leave the other three to be worked out.
Layout layoutOf(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom,
                const eval::Value& nRight, const eval::Value& aTitles, int contentWidth, long rowCount) {
  Layout l;
  int hw = 0, fw = 0;
  if (aTitles.isText()) {
    l.title = aTitles.text();
  } else if (aTitles.isArray()) {
    l.title = at(aTitles, 0).isText() ? at(aTitles, 0).text() : std::string();
    l.header = frmLines(at(aTitles, 1), hw);
    l.footer = frmLines(at(aTitles, 2), fw);
  }
  int W = screenW();
  l.pans = contentWidth > W - 2;
  // The widest of columns, header, footer and title decides the width; the 4 added to each leaves
  // room for the frame and the margins beside it.
  int content = std::max({contentWidth + 4, std::max(hw, fw) + 4, static_cast<int>(l.title.size()) + 4});
  int top = 0, left = 0, bottom = 0, right = 0;
  UST_WSP(content, rowCount, static_cast<int>(l.header.size()), static_cast<int>(l.footer.size()), top, left,
          bottom, right);
  l.top = nTop.isNumber() ? static_cast<int>(nTop.number()) : top;
  l.left = nLeft.isNumber() ? static_cast<int>(nLeft.number()) : left;
  l.bottom = nBottom.isNumber() ? static_cast<int>(nBottom.number()) : bottom;
  l.right = nRight.isNumber() ? static_cast<int>(nRight.number()) : right;
  // The window stays on the screen and holds at least a frame and one row.
  l.top = std::clamp(l.top, 0, std::max(0, console::maxRow() - 6));
  // Stopping 8 columns short of the right edge keeps the lower limit of the right corner, left +
  // 8, on any screen at least that wide.
  l.left = std::clamp(l.left, 0, std::max(0, console::maxCol() - 8));
  l.bottom = std::clamp(l.bottom, l.top + 6 + static_cast<int>(l.header.size() + l.footer.size()),
                        console::maxRow());
  l.right = std::clamp(l.right, l.left + 8, console::maxCol());
  return l;
}

// 1 puts the text at the right and 2 at the left; any other number centres it, so the default 0
// needs no case of its own.
std::string aligned(const std::string& s, int width, int align) {
  if (align == 1) return padLeft(s, width);
  if (align == 2) return padRight(s, width);
  return padCentre(s, width);
}

// The open browse windows, innermost last, with the colour before each; kept
// apart from the dialog stack.
struct BrowseEntry {
  int window = 0;
  std::string colourBefore;
};
std::vector<BrowseEntry>& browseStack() {
  // Per thread: each window stacks its own browses.
  thread_local std::vector<BrowseEntry> stack;
  return stack;
}

// Rows of the window: the frame from below the header to above the footer.
int frameTopOf(const Layout& l) { return 1 + static_cast<int>(l.header.size()); }
// Counted from the window's own top row. The last row is left to the search text and the footer
// stands just above it: with top 3, bottom 20, one header line and two footer lines the window has
// 18 rows, the frame runs from row 2 to row 14, the footer takes 15 and 16, and row 17 is the
// search row.
int frameBottomOf(const Layout& l) {
  return (l.bottom - l.top + 1) - 2 - static_cast<int>(l.footer.size());
}

// Draws in window coordinates, so the child window has to be the current one already. The title is
// always centred over the full width; align moves only the header and footer lines.
void drawPrepred(const Layout& l, int align) {
  int rows = l.bottom - l.top + 1, cols = l.right - l.left + 1;
  int ft = frameTopOf(l), fb = frameBottomOf(l);
  put(0, 0, aligned(l.title, cols, 0), C_K());
  for (std::size_t i = 0; i < l.header.size(); ++i)
    put(1 + static_cast<int>(i), 2, aligned(l.header[i], cols - 3, align), C_K());
  for (std::size_t i = 0; i < l.footer.size(); ++i)
    put(fb + 1 + static_cast<int>(i), 2, aligned(l.footer[i], cols - 3, align), C_K());
  console::boxSingle(ft, 1, fb, cols - 2, C_K());
  if (l.pans) put(fb, cols - 5, ">>", C_K());
  (void)rows;
}

// A column of a browse window.
struct ColDef {
  std::string heading;
  std::string picture = "@X";
  int width = 1;
  bool frozen = false;
  std::function<eval::Value()> block;
};

// A browse window: a modal child window with the frame, title, header and
// footer, and the console's table browse inside the frame over a source. It
// adds the scroll marks at the right border, the search row with the typed
// text and the incremental search.
class BrowseWindow {
 public:
  // Opens the window as part of construction, so a BrowseWindow lives exactly as long as its child
  // window. searchCol counts from 1, and a number outside the columns becomes 0, which turns the
  // search and its row off. The source has to stand on the wanted row beforehand, because the
  // first paint starts from there.
  BrowseWindow(Source& src, std::vector<ColDef> cols, const Layout& l, int align, int searchCol,
               std::string searchPrefix, std::string shownPrefix, bool arrowMarks = false)
      : src_(src),
        l_(l),
        searchCol_(searchCol >= 1 && searchCol <= static_cast<int>(cols.size()) ? searchCol : 0),
        searchPrefix_(std::move(searchPrefix)),
        shownPrefix_(std::move(shownPrefix)),
        upMark_(arrowMarks ? std::string("\x18") : "«"_cp),
        downMark_(arrowMarks ? std::string("\x19") : "»"_cp),
        tb_(frameTopOf(l) + 1, 2, frameBottomOf(l) - 1, (l.right - l.left + 1) - 3) {
    rows_ = l_.bottom - l_.top + 1;
    cols_ = l_.right - l_.left + 1;
    if (searchCol_) searchPic_ = cols[static_cast<std::size_t>(searchCol_ - 1)].picture;
    if (searchCol_) searchWidth_ = cols[static_cast<std::size_t>(searchCol_ - 1)].width;
    bool anyHeading = false;
    for (const ColDef& c : cols) anyHeading = anyHeading || !c.heading.empty();
    int frozen = 0;
    // Only an unbroken run of frozen columns from the left counts: frozen, frozen, plain, frozen
    // gives 2, since the browse takes a single number of leading columns to hold still.
    bool leading = true;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      ColDef& c = cols[i];
      if (leading && c.frozen) ++frozen;
      else leading = false;
      // The heading row is always there, so the list starts on the same row.
      std::string heading = !anyHeading && i == 0 ? std::string(" ") : c.heading;
      tb_.addColumn(console::Column(heading, "", c.block, std::max(1, c.width), c.picture));
    }
    tb_.freeze = frozen;
    tb_.colorSpec = C_K();
    // These blocks keep a pointer to this object, which is why copying is deleted: in a copy they
    // would still work on the source of the first object.
    tb_.skipBlock = [this](long n) { return src_.skip(n); };
    tb_.goTopBlock = [this] { src_.top(); };
    tb_.goBottomBlock = [this] { src_.bottom(); };
    tb_.emptyBlock = [this] { return !src_.valid(); };
    // Mouse movement and clicks have to reach the key loops, so all events are let through while
    // the window is open; the destructor puts the former mask back.
    mask_ = console::setEventMask(console::INKEY_ALL);
    // The window has to be open before the frame is drawn, or the frame would land on the caller's
    // screen.
    BROWSEPROLOG(l_.top, l_.left, l_.bottom, l_.right, false);
    drawPrepred(l_, align);
    if (searchCol_) tb_.setColPos(searchCol_);
  }
  // Runs on every way out of the list, an exception from an evaluated block included, so neither
  // the child window nor the event mask outlives the list.
  ~BrowseWindow() {
    BROWSEEPILOG();
    console::setEventMask(mask_);
  }
  BrowseWindow(const BrowseWindow&) = delete;
  BrowseWindow& operator=(const BrowseWindow&) = delete;

  console::Browse& tb() { return tb_; }
  std::string& typed() { return typed_; }
  int listRow() const { return tb_.rowPos(); }
  bool valid() { return src_.valid(); }
  // 0 stands for no row. The key loops return it as their result, so Enter on an empty list ends
  // like Esc.
  long current() { return src_.valid() ? src_.id() : 0; }
  int searchCol() const { return searchCol_; }
  const std::string& searchPicture() const { return searchPic_; }

  // Shows the current row at list row r (1-based) when the rows above allow it.
  void placeAt(int r) {
    if (!src_.valid() || r <= 1) return;
    // The browse draws from the row `back` rows up, which is its current row
    // until it moves down to the one wanted.
    long back = -src_.skip(-(r - 1));
    tb_.refreshAll();
    tb_.stabilize();
    // With r = 5 and only two rows above, skip(-4) moves by -2, back is 2 and list row 3 is
    // highlighted: the same record as before the call, as near to row 5 as the list allows.
    tb_.moveToRow(1 + static_cast<int>(back));
  }

  void paint() {
    // The drawing is bracketed by dispBegin and dispEnd so that the list, marks and search row
    // appear together.
    console::dispBegin();
    tb_.stabilize();
    int first = tb_.nTop + 1, last = tb_.nBottom, border = cols_ - 2;
    // An empty list keeps both flags true, so it shows no scroll marks and mouse() never scrolls
    // it.
    atTop_ = atBottom_ = true;
    if (src_.valid()) {
      // The two probes below move the source the browse is drawing from, so the row is noted first
      // and gone back to after each of them.
      long id = src_.id();
      int rp = tb_.rowPos();
      // The highlight on list row rp has rp - 1 rows above it on the page, so being able to move
      // up rp rows proves that one is hidden. On row 3, a move of 2 out of 3 means the top is
      // reached, while a full 3 lights the upper mark.
      atTop_ = -src_.skip(-rp) <= rp - 1;
      src_.go(id);
      int below = tb_.rowCount() - rp;
      // The same test downwards: with 10 list rows and the highlight on row 4, below is 6, and
      // only a move of all 7 rows proves that something lies under the page.
      atBottom_ = src_.skip(below + 1) <= below;
      src_.go(id);
    }
    put(first, border, atTop_ ? "│"_cp : upMark_, atTop_ ? C_K() : C_I());
    put(last, border, atBottom_ ? "│"_cp : downMark_, atBottom_ ? C_K() : C_I());
    // The search row is rewritten at each paint: blanked when nothing is typed, so that old text
    // goes away, else the shown prefix and the typed text, formatted with the picture of the
    // search column and padded to its width.
    if (searchCol_) {
      if (typed_.empty()) put(rows_ - 1, 0, std::string(static_cast<std::size_t>(cols_), ' '), C_K());
      else put(rows_ - 1, 2, padRight(console::transform(eval::Value(shownPrefix_ + typed_), searchPic_), searchWidth_), C_I());
    } else if (lineWithoutSearch_) {
      std::string line;
      for (int i = 0; i < cols_; ++i) line += "═"_cp;
      put(rows_ - 1, 0, line, C_K());
    }
    // The highlight comes last, after the probes have put the source back on the current row.
    tb_.hilite();
    console::dispEnd();
  }
  void lineWithoutSearch() { lineWithoutSearch_ = true; }

  // A select click or double click: on a list row it moves the highlight there
  // and the cell cursor to the clicked column, on a scroll mark one row. True
  // when a double click inside the list should choose.
  bool mouse(int k) {
    // Other keys and mouse events fall through as false, so the loops can pass every key here
    // without testing it first.
    if (!isSelectClick(k) && !isSelectDouble(k)) return false;
    int r = console::mouseRow(), c = console::mouseCol();
    int first = tb_.nTop + 1, last = tb_.nBottom, border = cols_ - 2;
    // The marks react only while they are lit, which the flags of the last paint tell; when the
    // list ends there, the border click goes on to the hit test like any other.
    if (c == border && r == first && !atTop_) {
      tb_.up();
      return false;
    }
    if (c == border && r == last && !atBottom_) {
      tb_.down();
      return false;
    }
    int row = 0, column = 0;
    if (!tb_.hitTest(r, c, row, column)) return false;
    tb_.moveToRow(row);
    if (column > 0) tb_.setColPos(column);
    // A single click only moves the highlight. The loops turn the true of a double click into
    // Enter, so it chooses the row moved to just above.
    return isSelectDouble(k);
  }

  // LOOKUPDOWN: the row of the page (above the current one first, then below)
  // whose key begins with the text, made current; false when none.
  bool lookUpDown(const std::string& want) {
    if (!src_.valid()) return false;
    long start = src_.id();
    int rp = tb_.rowPos(), shown = tb_.rowsShown();
    // Moves to the top of the page and counts how far that was, so r starts at the list row the
    // source now stands on even if fewer rows lie above than the highlight's row suggests.
    long back = -src_.skip(-(rp - 1));
    int found = 0;
    for (int r = rp - static_cast<int>(back); r <= shown; ++r) {
      // The current row is passed over because lookFor has already compared it. The scan runs from
      // the top down, so with several matches the uppermost one wins.
      if (r != rp && src_.key().compare(0, want.size(), want) == 0) {
        found = r;
        break;
      }
      if (src_.skip(1) != 1) break;
    }
    // The source returns to the row the browse still holds as current before moveToRow shifts the
    // highlight from there.
    src_.go(start);
    if (found) tb_.moveToRow(found);
    return found != 0;
  }

  // LOOKFOR: the typed text (after the prefix) sought on the page, then by a
  // seek; when not found the message, and back where the search started.
  void lookFor(const std::string& notFound) {
    // Goes from the cheapest test to the dearest: the current row, the rest of the page, then a
    // seek. If KO is typed on a row with the key KOWAL nothing moves, and a match on the page
    // moves only the highlight. Only a seek changes which rows are shown and so needs a full
    // redraw.
    std::string want = searchPrefix_ + typed_;
    if (typed_.empty() || !src_.valid()) return;
    if (src_.key().compare(0, want.size(), want) == 0) return;
    if (lookUpDown(want)) return;
    long start = src_.id();
    if (src_.seek(want)) {
      tb_.refreshAll();
      return;
    }
    // The failed seek may have left the source elsewhere, hence the return to the start and the
    // redraw. The typed text is kept, so Backspace can correct the last character.
    alertBox(notFound);
    src_.go(start);
    tb_.refreshAll();
  }

  // A key typed into the search text (Backspace takes the last character back),
  // then the text sought; `upper` upper-cases typed letters.
  void typeSearch(int k, const std::string& notFound, bool upper = false) {
    // Taking back the only character leaves an empty text, for which lookFor does nothing, so the
    // highlight stays where the search had brought it.
    if (k == console::K_BS) {
      if (!typed_.empty()) typed_.pop_back();
    } else {
      // Key codes up to 228 fit in one byte and are kept as code page 852 characters; going
      // through unsigned char keeps those above 127 from turning negative.
      unsigned char ch = static_cast<unsigned char>(k);
      typed_ += static_cast<char>(upper ? console::upper852(ch) : ch);
    }
    lookFor(notFound);
  }

 private:
  // Held by reference: the source has to be declared before the window and outlive it.
  Source& src_;
  Layout l_;
  int searchCol_;
  // The first is put before the typed text when seeking, the second when showing it. They differ
  // when a text scope limits the list: the scope is sought but the caller's prefix is displayed.
  std::string searchPrefix_, shownPrefix_;
  std::string upMark_, downMark_;
  console::Browse tb_;
  std::string searchPic_ = "@X";
  int searchWidth_ = 0;
  std::string typed_;
  int rows_ = 0, cols_ = 0;
  int mask_ = 0;
  // Written by paint and read by mouse, so a click is judged by the marks the user saw.
  bool atTop_ = true, atBottom_ = true;
  bool lineWithoutSearch_ = false;
};

// A column definition is an array: the heading is its first element, the picture its third, the
// frozen flag its fourth and the width its sixth. Without a width the column is measured on the
// heading and one sample value, so longer values further down do not widen it.
ColDef columnOf(const eval::Value& def, const eval::Value& sample) {
  ColDef c;
  c.heading = at(def, 0).isText() ? at(def, 0).text() : std::string();
  c.picture = at(def, 2).isText() && !at(def, 2).text().empty() ? at(def, 2).text() : "@X";
  c.frozen = at(def, 3).isLogical() && at(def, 3).logical();
  c.width = at(def, 5).isNumber() ? static_cast<int>(at(def, 5).number()) : BROW_DLUGOSC(c.heading, sample, c.picture);
  c.width = std::max(1, c.width);
  return c;
}

// The columns of a browse: column i shows the source's cell first + i.
std::vector<ColDef> columnsOf(const eval::Value& aCols, Source& src, std::size_t first = 0) {
  // The sample comes from the row the source stands on, so callers position the source first; on
  // an empty list the heading alone gives the width. The caller has checked that aCols is an
  // array.
  std::vector<ColDef> cols;
  for (std::size_t i = 0; i < aCols.array()->items.size(); ++i) {
    const std::size_t cell = first + i;
    cols.push_back(columnOf(aCols.array()->items[i], src.valid() ? src.cell(cell) : eval::Value()));
    // The block reads the source anew at each call and holds it by reference, while the cell
    // number is copied because it belongs to this turn of the loop.
    cols.back().block = [&src, cell] { return src.cell(cell); };
  }
  return cols;
}

int contentOf(const std::vector<ColDef>& cols) {
  int content = 0;
  // The 1 is the gap after each column: widths 5, 8 and 10 need 26 cells.
  for (const ColDef& c : cols) content += c.width + 1;
  return content;
}

bool typedChar(int k, int from, int to) { return k >= from && k <= to; }

}  // namespace

// An empty text gives no lines at all rather than one blank line, so the window does not lose a
// row to a missing header. Outer blanks are kept, which lets callers line up their text in
// columns.
std::vector<std::string> FRMHEAD(const std::string& cText, int& nLines, int& nWidth) {
  std::vector<std::string> lines;
  if (!cText.empty()) lines = splitMessage(cText, screenW() - 6, false);
  nLines = static_cast<int>(lines.size());
  nWidth = 0;
  for (const std::string& s : lines) nWidth = std::max(nWidth, static_cast<int>(s.size()));
  return lines;
}

void UST_WSP(int nContent, long nRows, int nHeaderLines, int nFooterLines, int& nTop, int& nLeft, int& nBottom,
             int& nRight) {
  int W = screenW(), H = screenH();
  int width = std::min(W - 2, nContent);
  nLeft = static_cast<int>(std::lround((W - width - 2) / 2.0));
  nRight = nLeft + width + 1;
  long want = nRows + nHeaderLines + 3 + nFooterLines;
  // Long lists are cut to H - 7 rows: on 25 screen rows, 100 records ask for 103 or more but get
  // 18, starting at row 3. The bottom may then reach 25, which layoutOf limits to the real screen.
  int rows = static_cast<int>(std::min<long>(H - 7, want));
  nTop = static_cast<int>(std::lround((H - 7 - rows) / 2.0)) + 3;
  // An empty list gets one row more than the sum for a filled one.
  nBottom = nTop + rows + (nRows > 0 ? 4 : 5);
}

// Draws the surroundings of a list in the current window. The corners serve only to give the
// height and width; they do not move the drawing, and the mark for columns wider than the screen
// is never shown from here.
void PREPRED(int nTop, int nLeft, int nBottom, int nRight, const eval::Value& aTitles, int nAlign) {
  Layout l;
  l.top = nTop;
  l.left = nLeft;
  l.bottom = nBottom;
  l.right = nRight;
  int w = 0;
  if (aTitles.isText()) l.title = aTitles.text();
  else if (aTitles.isArray()) {
    l.title = at(aTitles, 0).isText() ? at(aTitles, 0).text() : std::string();
    l.header = frmLines(at(aTitles, 1), w);
    l.footer = frmLines(at(aTitles, 2), w);
  }
  drawPrepred(l, nAlign);
}

// The corners count from the current window and are turned into desktop cells. A window that would
// run over an edge is first cut to the desktop size and then shifted back inside. Each call needs
// its BROWSEEPILOG, which closes the innermost window.
int BROWSEPROLOG(int nTop, int nLeft, int nBottom, int nRight, bool) {
  // Character cells cannot be narrowed: a window wider than the screen is cut to it.
  int rows = std::clamp(nBottom - nTop + 1, 1, console::desktopRows());
  int cols = std::clamp(nRight - nLeft + 1, 1, console::desktopCols());
  int top = std::clamp(console::windowTop() + nTop, 0, console::desktopRows() - rows);
  int left = std::clamp(console::windowLeft() + nLeft, 0, console::desktopCols() - cols);
  BrowseEntry e;
  // setColor returns the colour it replaces, so this call both saves the caller's colour and sets
  // the new one.
  e.colourBefore = console::setColor(C_K());
  e.window = console::openChild(top, left, rows, cols);
  // The colour is set again once the child is the current window, so that clearing fills it with
  // the list's background.
  console::setColor(C_K());
  console::clearScreen();
  console::setPos(0, 0);
  browseStack().push_back(e);
  return e.window;
}

// Closes the innermost list window; with none open it does nothing.
void BROWSEEPILOG() {
  auto& stack = browseStack();
  if (stack.empty()) return;
  // Closing the window may change the last key, yet callers look at it to learn how the list
  // ended, so it is noted here and put back below.
  int last = console::lastKey();
  BrowseEntry e = stack.back();
  stack.pop_back();
  console::closeChild();
  if (console::lastKey() != last) console::setLastKey(last);
  console::setColor(e.colourBefore);
}

// Text counts with its raw length, without the picture, while numbers and dates are formatted
// first because the picture decides their length. A value of another type adds nothing and leaves
// the heading to decide, so the result can be 0; columnOf raises that to 1.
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

// Returns the number of the chosen record and leaves the area on it, or returns 0 with the area
// back where it was. aSeek holds the shown prefix, the start, the search column and the scope, in
// that order; the start is a text to seek or a true value for the last row.
long TAVOBROWSE(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom, const eval::Value& nRight,
                const eval::Value& aCols, const eval::Value& aSeek, const eval::Value& aTitles, int nAlign,
                const eval::Value&, const eval::Value& bCondition) {
  ZUX_PROCEDURE("TAVOBROWSE");
  STARTLOG();
  os::ScopeGuard log([] { ENDLOG(); });
  xbase::Area& a = xbase::workspace().area();
  if (!a.used() || !aCols.isArray()) return 0;
  std::string prefix = at(aSeek, 0).isText() ? at(aSeek, 0).text() : std::string();
  const eval::Value& start = at(aSeek, 1);
  int searchCol = at(aSeek, 2).isNumber() ? static_cast<int>(at(aSeek, 2).number()) : 1;
  eval::Value scopeV = at(aSeek, 3);
  // A scope given as a block is evaluated once, here, so it does not change while the list is
  // open.
  if (scopeV.isBlock()) scopeV = eval::evalValue(scopeV);
  std::string scope = scopeV.isText() ? scopeV.text() : std::string();
  std::vector<std::string> exprs;
  // A column without an expression gets an empty text in its place, so the expressions keep the
  // same numbers as the columns.
  for (const eval::Value& c : aCols.array()->items) exprs.push_back(at(c, 1).isText() ? at(c, 1).text() : "''");
  // A condition block takes precedence: the source is then given no text scope.
  TableSource src(a, exprs, bCondition.isBlock() ? std::string() : scope, bCondition);
  uint32_t recBefore = a.recno();
  // An empty scope is reported before any window opens. This test moves the area, so the record is
  // restored before leaving.
  if (!scope.empty() && !bCondition.isBlock()) {
    src.top();
    if (!src.valid()) {
      alertBox("Brak rekordów spełniających warunki."_cp);
      a.goTo(recBefore);
      return 0;
    }
  }
  // A text scope is what the typed text is sought after; the prefix text is
  // still shown in front of the typed text.
  std::string searchPrefix = !scope.empty() ? scope : prefix;
  bool startFound = false;
  if (start.isLogical() && start.logical()) {
    src.bottom();
    startFound = src.valid();
  } else if (start.isText() && !trim(start.text()).empty()) {
    startFound = src.seek(start.text());
  }
  // With no start, or one that is not found, the list opens on its first row.
  if (!startFound) src.top();
  // Built only after the source is positioned, as the widths are measured on its current row.
  std::vector<ColDef> cols = columnsOf(aCols, src);
  // The height is taken from the record count of the whole table, so a narrow scope or condition
  // can leave empty rows in the window.
  Layout l = layoutOf(nTop, nLeft, nBottom, nRight, aTitles, contentOf(cols), static_cast<long>(a.recCount()));
  // -1 means still running; real results are 0 or a record number.
  long result = -1;
  {
    BrowseWindow b(src, cols, l, nAlign, searchCol, searchPrefix, prefix);
    // An exclamation mark in the picture shows the column in capitals, so typed letters are raised
    // too, or they would not match what the user sees.
    bool upper = b.searchCol() && b.searchPicture().find('!') != std::string::npos;
    while (result < 0) {
      b.paint();
      int k = console::inkeyWait(0);
      bool typedKey = typedChar(k, 32, 228) || k == console::K_BS;
      // Any key that is not part of the search ends it, so the next letter starts a new text.
      // Mouse movement is excepted because it would wipe the text between two keystrokes.
      if (!typedKey && k != console::K_MOUSEMOVE) b.typed().clear();
      // The browse comes first and takes its own movement keys; what it takes never reaches the
      // choice or the search below.
      if (b.tb().applyKey(k)) continue;
      if (b.mouse(k)) k = console::K_ENTER;
      if (k == console::K_ESC) {
        result = 0;
      } else if (k == console::K_ENTER) {
        result = b.current();
      } else if (typedKey && b.searchCol()) {
        b.typeSearch(k, "Brak szukanej wartości."_cp, upper);
      }
    }
  }
  // Done after the window has closed, since the list used the area's record pointer while it was
  // open.
  if (result > 0) a.goTo(static_cast<uint32_t>(result));
  else a.goTo(recBefore);
  return result;
}

// Returns the number of the chosen row, 0 for Esc or an empty list, and -1 for Ctrl+Enter. The
// keys of aKeys are looked at before all others, so a caller can take over Enter, Esc or the
// arrows.
long TAVOABROWSE(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom,
                 const eval::Value& nRight, const eval::Value& aCols, const eval::Value& aSeek,
                 const eval::Value& aTitles, eval::Value& aRows, int nAlign, const eval::Value&,
                 const eval::Value& aKeys, bool) {
  ZUX_PROCEDURE("TAVOABROWSE");
  if (!aCols.isArray()) return 0;
  // The list works on an array of its own with the same row values, and aRows receives it at the
  // end. A value that was no array thus comes back as an empty one.
  auto copy = std::make_shared<eval::Array>();
  if (aRows.isArray()) copy->items = aRows.array()->items;
  std::vector<std::function<eval::Value(const eval::Value&, long)>> getters;
  for (const eval::Value& def : aCols.array()->items) {
    const eval::Value& what = at(def, 1);
    // A true fifth element makes the second an expression, compiled once here and called with the
    // row and its number. Otherwise the second element is the number of a cell in the row, counted
    // from 1, and a number below 1 gives an empty value.
    if (at(def, 4).isLogical() && at(def, 4).logical()) {
      eval::BlockPtr blk = eval::compileBlock(what.isText() ? what.text() : "NIL");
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
  // Without a search column there is no search here, whereas TAVOBROWSE falls back to the first
  // column.
  int searchCol = at(aSeek, 2).isNumber() ? static_cast<int>(at(aSeek, 2).number()) : 0;
  if (searchCol < 1 || searchCol > static_cast<int>(getters.size())) searchCol = 0;
  std::string prefix = at(aSeek, 0).isText() ? at(aSeek, 0).text() : std::string();
  auto key = [&getters, searchCol](const eval::Value& row, long pos) -> std::string {
    if (searchCol < 1) return {};
    eval::Value v = getters[static_cast<std::size_t>(searchCol - 1)](row, pos);
    // A number or date is compared in its formatted form, because the typed text is text.
    return v.isText() ? v.text() : console::transform(v, "");
  };
  ArraySource src(copy, getters, key);
  src.top();
  std::vector<ColDef> cols = columnsOf(aCols, src);
  Layout l = layoutOf(nTop, nLeft, nBottom, nRight, aTitles, contentOf(cols), src.count());
  long startRow = at(aSeek, 3).isNumber() ? static_cast<long>(at(aSeek, 3).number()) : 1;
  const eval::Value& startText = at(aSeek, 1);
  // A start text that is found overrides the start row; one that is not leaves the row number in
  // force.
  if (startText.isText() && !startText.text().empty() && src.seek(startText.text())) startRow = src.id();
  src.go(startRow);
  // -2 means still running, because -1 is already the answer for Ctrl+Enter.
  long result = -2;
  int listRow = 1;
  {
    BrowseWindow b(src, cols, l, nAlign, searchCol, prefix, prefix);
    b.lineWithoutSearch();
    // The fifth element is also where the call leaves its last list row, so passing the same aSeek
    // again puts the highlight back at the same height in the window.
    if (at(aSeek, 4).isNumber()) b.placeAt(static_cast<int>(at(aSeek, 4).number()));
    while (result == -2) {
      b.paint();
      int k = console::inkeyWait(0);
      bool typedKey = (typedChar(k, 32, 228) || k == console::K_BS) && searchCol >= 1;
      if (!typedKey && k != console::K_MOUSEMOVE) b.typed().clear();
      bool handled = false;
      if (aKeys.isArray())
        for (const eval::Value& pair : aKeys.array()->items) {
          if (!at(pair, 0).isNumber() || static_cast<int>(at(pair, 0).number()) != k) continue;
          // The block gets these three by reference: the row number, which it may change to move
          // the list; a flag to repeat the search for the typed text; and a flag that ends the
          // list with 0 when set to false.
          eval::Value rowNo(b.current()), again(false), go(true);
          eval::Args args;
          args.pushRef(&rowNo);
          args.pushRef(&again);
          args.pushRef(&go);
          eval::evalValue(at(pair, 1), args);
          src.setRows(copy);
          if (rowNo.isNumber()) src.go(static_cast<long>(rowNo.number()));
          // The block may have changed what the rows show, so everything is drawn again. Mouse
          // movement is spared, or each small move would redraw the whole list.
          if (k != console::K_MOUSEMOVE) b.tb().invalidate();
          if (again.isLogical() && again.logical()) b.lookFor("Brak szukanej wartosci.");
          if (go.isLogical() && !go.logical()) result = 0;
          handled = true;
          // Only the first entry for a key is run; later ones with the same key are not reached.
          break;
        }
      if (handled) continue;
      if (b.tb().applyKey(k)) continue;
      if (b.mouse(k)) k = console::K_ENTER;
      if (k == console::K_ESC) {
        result = 0;
      } else if (k == console::K_ENTER) {
        result = b.current();
      } else if (k == console::K_CTRL_ENTER) {
        result = -1;
      } else if (typedKey) {
        b.typeSearch(k, "Brak szukanej wartosci.");
      }
    }
    // Read while the window still exists, for the write-back below.
    listRow = b.listRow();
  }
  aRows = eval::Value(copy);
  if (aSeek.isArray()) {
    // The array is shared with the caller, so filling it up to five elements and setting the fifth
    // is seen outside, even though aSeek itself is const.
    auto& items = aSeek.array()->items;
    while (items.size() < 5) items.emplace_back();
    items[4] = eval::Value(listRow);
  }
  return result;
}

namespace {

// Per thread: SETCHECK hands its marks to the next marking list of the same window.
thread_local std::vector<long> gPresetMarks;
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

// Each call replaces the earlier marks. Values that are not numbers are skipped, and numbers
// beyond the limit are dropped without a message.
void SETCHECK(const eval::Value& aRecNos) {
  gPresetMarks.clear();
  if (aRecNos.isArray())
    for (const eval::Value& v : aRecNos.array()->items)
      if (v.isNumber() && gPresetMarks.size() < kMaxMarks) gPresetMarks.push_back(static_cast<long>(v.number()));
}

namespace {

// The marking list's titles: the caller's (copied), with the keys' help as the
// footer when it has none.
eval::Value markTitles(const eval::Value& aTitles) {
  eval::Value titles = aTitles;
  if (!titles.isArray())
    titles = eval::Value::array({aTitles.isText() ? aTitles : eval::Value(""), eval::Value(""), eval::Value()});
  else
    titles = eval::Value::array(titles.array()->items);  // the caller's array stays as it was
  while (titles.array()->items.size() < 3) titles.array()->items.emplace_back();
  // An empty footer counts as none, so the help on the keys appears unless the caller gave a text
  // of his own.
  if (!titles.array()->items[2].isText() || titles.array()->items[2].text().empty())
    titles.array()->items[2] = eval::Value(
        "Spacja zaznacz/ odwołaj;+      zaznacz wszystko;-      odwołaj wszystko;Enter  zatwierdź  wybór;Esc    przerwij   wybór"_cp);
  return titles;
}

const std::string& tooManyMarks() {
  static const std::string text = "Została przekroczona maksymalna liczba rekordów do zaznaczenia."_cp;
  return text;
}

// Space: the current row marked or unmarked.
void toggleMark(BrowseWindow& b, MarkSource& src, std::set<long>& marks) {
  if (!src.valid()) return;
  long id = b.current();
  // Unmarking is tested first, so a full list can still give marks back; only a new mark meets the
  // limit.
  if (marks.count(id)) marks.erase(id);
  else if (marks.size() >= kMaxMarks) alertBox(tooManyMarks());
  else marks.insert(id);
  b.tb().refreshCurrent();
}

// "+": every row of the list marked, up to the most marks a list holds.
void markAll(BrowseWindow& b, MarkSource& src, std::set<long>& marks) {
  if (!src.valid()) return;
  // The walk runs through the whole source, not just the page, so the current row is noted and
  // returned to at the end.
  long keep = b.current();
  src.top();
  while (src.valid()) {
    // A row that is already marked needs no room, so the walk goes on past it even when the set is
    // full. Marks set before the limit was met stay.
    if (marks.size() >= kMaxMarks && !marks.count(src.id())) {
      alertBox(tooManyMarks());
      break;
    }
    marks.insert(src.id());
    if (src.skip(1) != 1) break;
  }
  src.go(keep);
  b.tb().refreshAll();
}

// The key loop of the marking list; Esc takes every mark back.
void chooseMarks(BrowseWindow& b, MarkSource& src, std::set<long>& marks) {
  for (;;) {
    b.paint();
    int k = console::inkeyWait(0);
    // Space, plus and minus are commands here and so cannot be part of a search text: space lies
    // below the range and the other two are taken out by name.
    bool typedKey = ((typedChar(k, 33, 175) && k != '+' && k != '-') || k == console::K_BS);
    if (!typedKey && k != console::K_MOUSEMOVE) b.typed().clear();
    if (b.tb().applyKey(k)) continue;
    // A double click confirms the whole list, as Enter does; it does not mark the row clicked.
    if (b.mouse(k)) k = console::K_ENTER;
    if (k == console::K_ESC) {
      marks.clear();
      return;
    }
    if (k == console::K_ENTER) return;
    if (k == console::K_SPACE) {
      toggleMark(b, src, marks);
    } else if (k == '+') {
      markAll(b, src, marks);
    } else if (k == '-') {
      marks.clear();
      b.tb().refreshAll();
    } else if (typedKey && b.searchCol()) {
      b.typeSearch(k, "Brak szukanej wartości."_cp);
    }
  }
}

}  // namespace

// Returns the marked record numbers as an array, empty after Esc or when nothing is marked. aSeek
// differs from TAVOBROWSE: its fourth element is the order to use and the scope moves to the
// fifth.
eval::Value MYLISTCHOOSE(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom,
                         const eval::Value& nRight, const eval::Value& aCols, const eval::Value& aSeek,
                         const eval::Value& aTitles, int nAlign) {
  std::set<long> marks;
  marks.insert(gPresetMarks.begin(), gPresetMarks.end());
  // Emptied before the early return below, so that marks meant for this list cannot turn up in a
  // later one.
  gPresetMarks.clear();
  xbase::Area& a = xbase::workspace().area();
  if (!a.used() || !aCols.isArray()) return eval::Value::newArray();
  int orderBefore = a.order();
  uint32_t recBefore = a.recno();
  std::string colourBefore = console::getColor();
  // Covers every way out from here on. The order is restored before the record, so the area ends
  // on the caller's record under the caller's order.
  os::ScopeGuard restoreOrder([&] {
    a.setOrder(orderBefore);
    a.goTo(recBefore);
    console::setColor(colourBefore);
  });
  if (at(aSeek, 3).isNumber()) a.setOrder(static_cast<int>(at(aSeek, 3).number()));
  std::string prefix = at(aSeek, 0).isText() ? at(aSeek, 0).text() : std::string();
  const eval::Value& start = at(aSeek, 1);
  // The caller counts his own columns, and the mark column stands before them: his column 1 is
  // column 2 of the window.
  int searchCol = (at(aSeek, 2).isNumber() ? static_cast<int>(at(aSeek, 2).number()) : 1) + 1;
  eval::Value scopeV = at(aSeek, 4);
  if (scopeV.isBlock()) scopeV = eval::evalValue(scopeV);
  std::string scope = scopeV.isText() ? scopeV.text() : std::string();
  // A blank expression holds the place of the mark, so that expression i still belongs to the
  // caller's column i.
  std::vector<std::string> exprs{"' '"};
  for (const eval::Value& c : aCols.array()->items) exprs.push_back(at(c, 1).isText() ? at(c, 1).text() : "''");
  MarkSource src(a, exprs, scope, marks);
  if (!(start.isText() && !trim(start.text()).empty() && src.seek(start.text()))) src.top();
  // The first column shows the mark.
  ColDef mark;
  mark.picture = "!";
  mark.width = 1;
  mark.block = [&src] { return src.cell(0); };
  std::vector<ColDef> cols{mark};
  // Starting at cell 1 skips the mark, which has just been given its own column.
  for (ColDef& c : columnsOf(aCols, src, 1)) cols.push_back(std::move(c));
  Layout l = layoutOf(nTop, nLeft, nBottom, nRight, markTitles(aTitles), contentOf(cols), static_cast<long>(a.recCount()));
  {
    BrowseWindow b(src, cols, l, nAlign, searchCol, !scope.empty() ? scope : prefix, prefix, true);
    chooseMarks(b, src, marks);
  }
  std::vector<eval::Value> out;
  // The set runs in ascending order, so the numbers come back sorted by record and not as they
  // stood on the screen or were marked.
  for (long id : marks) out.emplace_back(static_cast<double>(id));
  return eval::Value::array(std::move(out));
}

// Opens a list from an entry field and puts the chosen value into it. Returns true when a row was
// chosen, even if no block is given and the field keeps its value.
bool MYLISTBOX(console::Get& field, const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom,
               const eval::Value& nRight, const eval::Value& aCols, const eval::Value& aSeek, const eval::Value& aRows) {
  // The value taken over: aSeek's sixth element, else its fifth, when a block.
  eval::Value take = at(aSeek, 5).isBlock() ? at(aSeek, 5) : at(aSeek, 4).isBlock() ? at(aSeek, 4) : eval::Value();
  // While the field is being edited its buffer holds what the user has typed so far, which is
  // newer than the variable; otherwise the formatted value is used. Either way the list opens on
  // the matching row if there is one.
  std::string start = trim(field.hasFocus() ? field.buffer() : console::transform(field.varGet(), field.picture()));
  long r = 0;
  if (aRows.isArray()) {
    eval::Value seek = eval::Value::array({at(aSeek, 0), eval::Value(start), at(aSeek, 2)});
    // TAVOABROWSE writes its array back into this local value, so the caller's aRows is not
    // replaced.
    eval::Value rows = aRows;
    r = TAVOABROWSE(nTop, nLeft, nBottom, nRight, aCols, seek, at(aSeek, 6), rows, 0, {}, {}, false);
    if (r > 0 && take.isBlock()) {
      // The result counts rows from 1 and the array from 0. The block receives both the row and
      // its number.
      eval::Value row = at(rows, static_cast<std::size_t>(r - 1));
      field.varPut(eval::evalValue(take, eval::Args{row, eval::Value(r)}));
    }
  } else {
    xbase::Area& a = xbase::workspace().area();
    if (!a.used()) return false;
    int orderBefore = a.order();
    os::ScopeGuard order([&] { a.setOrder(orderBefore); });
    // In the table case a number as the fifth element is the order; in either case a block there
    // serves as the value to take when the sixth is none.
    if (at(aSeek, 4).isNumber()) a.setOrder(static_cast<int>(at(aSeek, 4).number()));
    eval::Value seek = eval::Value::array({at(aSeek, 0), eval::Value(start), at(aSeek, 2), at(aSeek, 3)});
    r = TAVOBROWSE(nTop, nLeft, nBottom, nRight, aCols, seek, at(aSeek, 6), 0, {}, {});
    // The area stands on the chosen record at this point and the block reads its fields, so it has
    // to run before anything moves the area.
    if (r > 0 && take.isBlock()) field.varPut(eval::evalValue(take));
  }
  // Catches Esc and also the -1 of Ctrl+Enter, which leaves the field untouched.
  if (r <= 0) return false;
  field.reset();
  field.display();
  return true;
}

// Moves by n rows that meet the condition and returns how many it managed, negative when going up.
// With n = 3 and two more such rows ahead it returns 2 and stays on the second; with n = 0 it does
// nothing.
long CONDSKIP(long n, const eval::Value& bCondition) {
  xbase::Area& a = xbase::workspace().area();
  long moved = 0;
  int dir = n > 0 ? 1 : -1;
  while (moved != n) {
    uint32_t good = a.recno();
    // Steps over the rows that fail the condition and counts none of them. Without a block each
    // step is a plain skip.
    do a.skip(dir);
    while (!a.eof() && !a.bof() && bCondition.isBlock() && !eval::evalValue(bCondition).logical());
    if (a.eof() || a.bof()) {
      // Back to the last row that counted, so the area is not left at the end of the file or
      // before its start.
      a.goTo(good);
      break;
    }
    moved += dir;
  }
  return moved;
}

// Unlike CONDSKIP it stops at the first row outside the prefix instead of passing over it, which
// suits an order that keeps such keys together. With the prefix 12 and the keys 121, 125, 130, a
// move of 5 from the first returns 1 and ends on 125.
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
    // The row outside the block is left again at once, so the area stays on the last row inside
    // it.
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
  // No prefix means no limit, so the block is the whole table in its current order.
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
  // When the seek fails the area goes one past the last record, which reads as end of file, so
  // callers see an empty block and not some unrelated row.
  if (!a.seek(eval::Value(cPrefix), false, true)) a.goTo(a.recCount() + 1);
}

// The log calls have no effect here: STARTLOG answers true and the other two do nothing. They stay
// callable by name from evaluated code.
bool STARTLOG() { return true; }
void ENDLOG() {}
void WRITELOG(const eval::Value&, const eval::Value&, const eval::Value&) {}

namespace {
// These small functions fit the calls to the evaluator: an alignment left out becomes 0, and the
// rows of the array list are passed by reference so that the array written back reaches the
// caller.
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
bool mylistboxFn(eval::ObjectPtr g, eval::Value t, eval::Value l, eval::Value b, eval::Value r, eval::Value cols,
                 eval::Value seek, eval::Value rows) {
  // An object that is no entry field gives a null pointer here and the call answers false instead
  // of failing.
  auto f = std::dynamic_pointer_cast<console::Get>(g);
  return f ? MYLISTBOX(*f, t, l, b, r, cols, seek, rows) : false;
}
// The line count and the width go back through the reference arguments, while the lines become an
// array of texts.
eval::Value frmheadFn(std::string text, int& lines, int& width) {
  auto v = FRMHEAD(text, lines, width);
  return eval::Value::array(std::vector<eval::Value>(v.begin(), v.end()));
}
void ustwspFn(int content, long rows, int head, int foot, int& t, int& l, int& b, int& r) {
  UST_WSP(content, rows, head, foot, t, l, b, r);
}
int browseprologFn(int t, int l, int b, int r, bool keep) { return BROWSEPROLOG(t, l, b, r, keep); }
eval::Value mylistchooseFn(eval::Value t, eval::Value l, eval::Value b, eval::Value r, eval::Value cols,
                           eval::Value seek, eval::Value titles, std::optional<int> align) {
  return MYLISTCHOOSE(t, l, b, r, cols, seek, titles, align.value_or(0));
}
}  // namespace

// Some functions answer to two names: CHOSEBROWSE runs the same code as MYLISTCHOOSE, and
// INTREPEAT the same as CONDSKIP.
constexpr eval::FnRow kBrowseFunctions[] = {
    {"SETCHECK", eval::typed<&setcheckFn>},
    {"MYLISTCHOOSE", eval::typed<&mylistchooseFn>},
    {"CHOSEBROWSE", eval::typed<&mylistchooseFn>},
    {"TAVOBROWSE", eval::typed<&tavobrowseFn>},
    {"TAVOABROWSE", eval::typed<&tavoabrowseFn>},
    {"BROW_DLUGOSC", eval::typed<&browdlugoscFn>},
    {"CONDSKIP", eval::typed<&condskipFn>},
    {"INTREPEAT", eval::typed<&condskipFn>},
    {"DDSKIP", eval::typed<&ddskipFn>},
    {"MYBLOCKTOP", eval::typed<&myblocktopFn>},
    {"MYBLOCKBOTTOM", eval::typed<&myblockbottomFn>},
    {"STARTLOG", eval::typed<&startlogFn>},
    {"MYLISTBOX", eval::typed<&mylistboxFn>},
    {"FRMHEAD", eval::typed<&frmheadFn>},
    {"UST_WSP", eval::typed<&ustwspFn>},
    {"PREPRED", eval::typed<&PREPRED>},
    {"BROWSEPROLOG", eval::typed<&browseprologFn>},
    {"BROWSEEPILOG", eval::typed<&BROWSEEPILOG>},
    {"ENDLOG", eval::typed<&endlogFn>},
    {"WRITELOG", eval::typed<&writelogFn>},
};

// Has to run before evaluated code calls any of these names.
void registerBrowseFunctions() { eval::registerFunctions(kBrowseFunctions); }

}  // namespace zux::ui
