/*
 * Shows messages, choices and entry fields in dialog windows and returns the position chosen, or 0
 * when the user gives up. alertBox picks the form from the kind of the options and of the
 * selection; the form has layOut compute the geometry, opens a DialogFrame and then a
 * DialogWindow, and reads keys until it has a result. Windows go through DLGALERTPROLOG and
 * DLGALERTEPILOG, which must be called in pairs because they share a stack kept for each thread. A
 * multiple choice passes its marks as a string of blank-separated words, which CHOOSED and
 * PURECHOOSED search later.
 */
#include "ui/alert.hpp"

#include <algorithm>
#include <memory>

#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "ui/form.hpp"
#include "ui/globals.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::ui {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

// Stands as one word in a selection string for the entry that marks everything; it holds no blank,
// so words keeps it whole.
const char* const ALL_MARKER = "\x01\xF6\x02";

namespace {



int len(const std::string& s) { return static_cast<int>(s.size()); }

// ---------------------------------------------------------------------------
// Message lines.

// Splits at ";" and wraps every line at `width` (at a blank where there is one).
std::vector<std::string> messageLines(const std::string& text, int width, bool trim) {
  std::vector<std::string> out;
  // No text means no rows at all, so layOut adds no blank row below it. Otherwise each ";" starts
  // a row, even an empty one: "a;;b" gives three rows and "a;" gives two.
  if (text.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = text.find(';', start);
    std::string line = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    if (trim) line = text::trim(line);
    while (len(line) > width) {
      // The search starts at index width, one past the last cell, so a word that just fits stays
      // whole: "Hello world" at width 5 finds the blank at 5 and gives "Hello" and "world".
      // Untrimmed text is cut at the width without looking for blanks.
      std::size_t cut = trim ? line.rfind(' ', static_cast<std::size_t>(width)) : std::string::npos;
      // A cut of 0 would take nothing off the line and the loop would not end. For the same reason
      // width must be at least 1.
      if (cut == std::string::npos || cut == 0) cut = static_cast<std::size_t>(width);
      std::string head = line.substr(0, cut);
      line = line.substr(cut);
      if (trim) {
        head = text::trim(head);
        line = text::trim(line);
      }
      out.push_back(head);
    }
    out.push_back(line);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Items of buttons, lists and multiple choices.

struct Item {
  std::string text;
  // Stays 0 for the "all" entry, which is not in the caller's array.
  int pos = 0;      // 1-based position in the caller's array
  int flag = -1;    // selectable flag: -1 none, 0 false, 1 true
  Value key;        // multiple choice
  bool all = false; // the "all" entry
};

// An element is either a text or an array led by its caption. A caption given as a block is
// evaluated with the whole element as its argument. Anything else gives an empty text, and
// shownItems then leaves the element out.
std::string elementText(const Value& v) {
  if (v.isText()) return v.text();
  if (!v.isArray() || v.array()->items.empty()) return {};
  const Value& first = v.array()->items[0];
  if (first.isText()) return first.text();
  if (first.isBlock()) {
    Value r = eval::evalValue(first, Args{v});
    return r.isText() ? r.text() : std::string();
  }
  return {};
}

std::vector<Item> shownItems(const Value& options, bool trim) {
  std::vector<Item> out;
  if (!options.isArray()) return out;
  const auto& items = options.array()->items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    Item it;
    it.text = elementText(items[i]);
    if (trim) it.text = text::trim(it.text);
    if (it.text.empty()) continue;
    // Counts the elements left out as well, so that the result fits the caller's array: of "A", ""
    // and "C" the last keeps position 3.
    it.pos = static_cast<int>(i) + 1;
    if (items[i].isArray()) {
      const auto& a = items[i].array()->items;
      if (a.size() >= 2) {
        // The second element serves two forms: a logical one says whether a list lets the item be
        // chosen, and whatever it is, it is also the key of a multiple choice.
        if (a[1].isLogical()) it.flag = a[1].logical() ? 1 : 0;
        it.key = a[1];
      }
    }
    out.push_back(std::move(it));
  }
  return out;
}

// ---------------------------------------------------------------------------
// The dialog stack and the common frame of every form.

struct DialogEntry {
  // What DLGALERTEPILOG needs to undo one prolog. colorSaved tells whether the prolog changed the
  // colour at all; without it there is nothing to set back.
  int window = 0;
  std::string colorBefore;
  bool colorSaved = false;
};
std::vector<DialogEntry>& dialogStack() {
  // Per thread: each window stacks its own dialogs.
  thread_local std::vector<DialogEntry> stack;
  return stack;
}

// Saves what the caller sees (cursor, colour, cursor shape, bottom row, help
// stack) and gives it back, in that order, when the dialog is over.
class DialogFrame {
 public:
  DialogFrame() {
    con::setEventMask(con::INKEY_ALL);
    row_ = con::row();
    col_ = con::col();
    color_ = con::getColor();
    cursor_ = con::cursorShape();
    bottom_ = con::maxRow();
    // The image has to be taken before the scroll below changes the row.
    bottomImage_ = con::saveScreen(bottom_, 0, bottom_, con::maxCol());
    if (auto k = globals::C_K()) con::setColor(*k);
    con::setCursor(con::SC_NONE);
    con::scroll(bottom_, 0, bottom_, con::maxCol());
    help_ = std::move(helpStack());
    // A vector that was moved from may still hold anything, so it is emptied explicitly; the
    // dialog starts with a help stack of its own.
    helpStack().clear();
  }
  // Has to run after the dialog window is closed. The forms declare the frame before the window,
  // so the window is destroyed first; the position then applies to the caller's window, and the
  // stack tested below holds the outer dialogs alone.
  ~DialogFrame() {
    con::setPos(row_, col_);
    con::setColor(color_);
    con::setCursor(cursor_);
    con::restScreen(bottom_, 0, bottom_, con::maxCol(), bottomImage_);
    helpStack() = std::move(help_);
    // A dialog opened from a dialog gives the outer one its mouse back.
    con::setEventMask(dialogStack().empty() ? con::INKEY_KEYBOARD : con::INKEY_ALL);
  }
  // A copy would give the screen, the colour and the help stack back a second time.
  DialogFrame(const DialogFrame&) = delete;
  DialogFrame& operator=(const DialogFrame&) = delete;

 private:
  int row_, col_, cursor_, bottom_;
  std::string color_, bottomImage_;
  std::vector<HelpEntry> help_;
};

// The dialog window for the time of a scope.
class DialogWindow {
 public:
  DialogWindow(int top, int left, int height, int width, bool titleBar, bool onTop) {
    // Gives no colour and no title, so the prolog takes the global colour, if one is set, and its
    // default title when a title bar is wanted.
    DLGALERTPROLOG(top, left, height, width, std::nullopt, titleBar, std::nullopt, false, true, onTop, false);
  }
  ~DialogWindow() { DLGALERTEPILOG(); }
  // A copy would close one window more than was opened.
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;
};

// Key bindings replaced for the time of a scope.
class KeyOverride {
 public:
  // setKey hands back the binding it replaces, which is kept for the destructor.
  void bind(int key, Value block) { saved_.push_back({key, con::setKey(key, std::move(block))}); }
  ~KeyOverride() {
    // Goes backwards so that a key bound twice ends with the binding it had before the first call.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) con::setKey(it->first, it->second);
  }

 private:
  std::vector<std::pair<int, Value>> saved_;
};

// Runs the caller's binding of a key, as every wait state of the system does.
bool runBinding(int key) {
  if (!con::hasKey(key)) return false;
  // Held in a local value so that the block can rebind its own key while it runs.
  Value b = con::getKey(key);
  // The block gets the name and line of the front frame of the call stack, or "" and 0 when the
  // stack is empty, and an empty third argument.
  auto frames = eval::procStack();
  Args args{Value(frames.empty() ? std::string() : frames.front().name),
            Value(frames.empty() ? 0 : frames.front().line), Value("")};
  eval::evalValue(b, args);
  return true;
}

// Reads the next event of the open dialog; an input that has ended for good
// reads as Esc so that no dialog waits for ever.
int readKey() {
  int k = con::inkeyWait(0);
  return k == 0 ? static_cast<int>(con::K_ESC) : k;
}

// Takes digits, signs and the blank as well as letters, so an item that begins with "1" can be
// reached by that key.
bool isLetterKey(int k) { return k >= 32 && k <= 255; }

// An empty text gives 0, which matches no typed key because isLetterKey begins at 32.
unsigned char firstUpper(const std::string& s) {
  return s.empty() ? 0 : eval::upperChar(static_cast<unsigned char>(s[0]));
}

// ---------------------------------------------------------------------------
// Layout.

enum class Form { Notice, Buttons, List, Multi, Entry };

struct Layout {
  std::vector<std::string> lines;
  // S counts the rows between the message and the items, R the rows left for the items, and Wc is
  // the width inside the frame and its margins. itemRow and itemCol are the window cell where the
  // first item begins.
  int S = 0, R = 0, Wc = 0, itemW = 0, width = 0, height = 0, itemRow = 0, itemCol = 0;
};

// wantRows: the item rows the form would like; itemW: the width of the items.
Layout layOut(Form form, const std::string& text, bool trim, const std::string& caption, int wantRows, int itemW,
              int align) {
  Layout L;
  int drows = con::desktopRows(), dcols = con::desktopCols();
  // The message wraps at nine columns less than the device: 71 on a device 80 wide. The lower
  // bound of 10 also keeps messageLines from being given a width of 0.
  int W = std::max(dcols - 9, 10);
  int H = form == Form::Entry ? drows - 5 : std::max(drows / 2 - 5, con::maxRow());
  // H counts the rows inside the frame, and the two frame rows are what is taken off: on 25 rows
  // at most 23 remain.
  H = std::max(std::min(H, drows - 2), 3);  // the window stays on the device
  L.lines = messageLines(text, W, trim);
  int T = static_cast<int>(L.lines.size());
  bool captionShown = (form == Form::List || form == Form::Multi || form == Form::Entry) && !caption.empty();
  // One blank row parts the message from the items when both are there, and the caption takes one
  // more, right above the items.
  L.S = (T > 0 && wantRows > 0 ? 1 : 0) + (captionShown ? 1 : 0);
  L.R = wantRows;
  if (form == Form::Buttons || form == Form::List || form == Form::Multi) {
    // For a choice the message is shortened first, to leave four rows, and the items get what
    // remains. With H 23, 30 message rows, 10 items and S 1, the message keeps 19 rows and the
    // items 3; a list then scrolls.
    T = std::max(0, std::min(T, H - 4));
    L.R = std::max(0, std::min(L.R, H - T - L.S));
  } else {
    // For a notice or an entry form the fields come first and the message gives way. With H 20, 5
    // field rows, S 1 and 30 message rows, the message keeps 14.
    L.R = std::max(0, std::min(L.R, H - 2));
    T = std::max(0, std::min(T, H - L.R - L.S));
  }
  // Dropped rows go before the longest one is measured, so a row that is not shown cannot widen
  // the window.
  L.lines.resize(static_cast<std::size_t>(T));
  L.itemW = std::min(itemW, dcols - 4);
  int longest = 0;
  for (auto& l : L.lines) longest = std::max(longest, len(l));
  L.Wc = std::min(std::max(L.itemW, longest), dcols - 4);
  // The four columns are the frame and one blank on either side.
  L.width = L.Wc + 4;
  L.height = T + L.S + L.R + 2;
  L.itemRow = T + L.S + 1;
  // Alignment 0 centres the items: in a window 24 wide, items 10 wide begin at column 7. Any other
  // alignment starts them at column 2, next to the left margin.
  L.itemCol = align == 0 && L.width > L.itemW ? (L.width - L.itemW + 1) / 2 : 2;
  return L;
}

// Alignment 1 sets the rows to the right, 2 to the left and anything else in the middle. With Wc
// 20, a row of 5 characters begins at column 17, 2 or 9. Coordinates belong to the dialog window,
// so it must be open already.
void drawMessage(const Layout& L, int align) {
  con::Attr a = con::colorAttr(con::CLR_STANDARD);
  con::boxSingle(0, 0, L.height - 1, L.width - 1);
  for (std::size_t i = 0; i < L.lines.size(); ++i) {
    const std::string& l = L.lines[i];
    int c = 2;
    if (align == 1) c = 2 + L.Wc - len(l);
    else if (align != 2) c = 2 + (L.Wc - len(l)) / 2;
    con::dispOutAt(static_cast<int>(i) + 1, std::max(c, 2), l.substr(0, static_cast<std::size_t>(L.Wc)), a);
  }
}

void drawCaption(const Layout& L, const std::string& caption) {
  // Below row 2 there is only the frame above the items, and a caption would overwrite it.
  if (caption.empty() || L.itemRow < 2) return;
  con::dispOutAt(L.itemRow - 1, L.itemCol, text::padRight(caption, L.itemW), con::colorAttr(con::CLR_STANDARD));
}

int placeRow(const AlertRequest& q) { return q.row; }
int placeCol(const AlertRequest& q) { return q.col; }

// One text serves every item, while an array has a name for each position of the caller's array,
// counted from 1. A position outside the array or an element that is no text gives an empty name.
std::string helpName(const Value& help, int pos) {
  if (help.isText()) return text::trim(help.text());
  if (help.isArray()) {
    const auto& a = help.array()->items;
    if (pos >= 1 && pos <= static_cast<int>(a.size()) && a[static_cast<std::size_t>(pos - 1)].isText())
      return text::trim(a[static_cast<std::size_t>(pos - 1)].text());
  }
  return {};
}

// ---------------------------------------------------------------------------
// Buttons: a horizontal prompt menu.

struct Button {
  int row, col, index;  // index into the shown items
};

int buttonsForm(const AlertRequest& q, std::vector<Item> items) {
  // Leaves before a frame or window is opened, so the screen is not touched.
  if (items.empty()) return 0;
  int maxW = con::desktopCols() - 4;
  // Rows of buttons: one row unless the captions do not fit across the screen.
  std::vector<std::vector<int>> rows(1);
  std::vector<int> rowWidth(1, 0);
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    // A caption wider than the screen is cut, so that each one fits a row by itself.
    int w = std::min(len(items[static_cast<std::size_t>(i)].text), maxW);
    items[static_cast<std::size_t>(i)].text.resize(static_cast<std::size_t>(w));
    // Two blanks part neighbours: captions of 10 and 8 need 20 columns. The first one in a row
    // needs its own width alone.
    int need = rowWidth.back() == 0 ? w : rowWidth.back() + 2 + w;
    if (need > maxW && !rows.back().empty()) {
      rows.emplace_back();
      rowWidth.push_back(0);
      need = w;
    }
    rows.back().push_back(i);
    rowWidth.back() = need;
  }
  int itemW = *std::max_element(rowWidth.begin(), rowWidth.end());
  Layout L = layOut(Form::Buttons, q.text, q.trim, {}, static_cast<int>(rows.size()), itemW, q.align);
  // Filled in the order of the items, so button number i shows item number i, and cur can index
  // both.
  std::vector<Button> buttons;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    int c = L.itemCol;
    for (int i : rows[static_cast<std::size_t>(r)]) {
      buttons.push_back({L.itemRow + r, c, i});
      c += len(items[static_cast<std::size_t>(i)].text) + 2;
    }
  }
  // The default is a position in the caller's array, not an index of the shown items. If no shown
  // item has that position, the first button is current.
  int cur = 0;
  if (q.deflt.isNumber())
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
      if (items[static_cast<std::size_t>(i)].pos == static_cast<int>(q.deflt.number())) cur = i;

  DialogFrame frame;
  DialogWindow window(placeRow(q), placeCol(q), L.height, L.width, q.titleBar, q.onTop);
  drawMessage(L, q.align);
  std::string help = helpName(q.help, 1);
  // F1 and Shift+F1 are bound as keys here, and runBinding carries them out in the loop below. All
  // the buttons share one help name, so nothing has to be looked up per item. The destructor gives
  // the old bindings back on every return.
  KeyOverride keys;
  keys.bind(con::K_F1, Value(eval::makeBlock([help](Args&) {
              helpText(helpItem(help));
              return Value();
            })));
  keys.bind(con::K_SH_F1, Value(eval::makeBlock([help](Args&) {
              helpEdit(help);
              return Value();
            })));
  auto draw = [&](int i, bool current) {
    const Button& b = buttons[static_cast<std::size_t>(i)];
    con::dispOutAt(b.row, b.col, items[static_cast<std::size_t>(b.index)].text,
                   con::colorAttr(current ? con::CLR_ENHANCED : con::CLR_STANDARD));
  };
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i) draw(i, i == cur);
  int last = static_cast<int>(buttons.size()) - 1;
  for (;;) {
    const Button& b = buttons[static_cast<std::size_t>(cur)];
    con::setPos(b.row, b.col);
    int k = readKey();
    // Bindings go first: a key the program has bound, even Esc or Enter, runs its block and does
    // not reach the switch.
    if (runBinding(k)) continue;
    int next = cur;
    switch (k) {
      case con::K_ESC: return 0;
      case con::K_ENTER: return items[static_cast<std::size_t>(cur)].pos;
      case con::K_LEFT:
      case con::K_UP: next = std::max(0, cur - 1); break;
      case con::K_RIGHT:
      case con::K_DOWN: next = std::min(last, cur + 1); break;
      case con::K_HOME: next = 0; break;
      case con::K_END: next = last; break;
      // A click on a button chooses it at once; one between or beside the buttons does nothing.
      case con::K_LBUTTONDOWN: {
        int r = con::mouseRow(), c = con::mouseCol();
        for (int i = 0; i <= last; ++i) {
          const Button& bt = buttons[static_cast<std::size_t>(i)];
          if (bt.row == r && c >= bt.col && c < bt.col + len(items[static_cast<std::size_t>(bt.index)].text))
            return items[static_cast<std::size_t>(bt.index)].pos;
        }
        break;
      }
      default:
        // Chooses the first button whose caption begins with the character, whatever its case; no
        // Enter is needed.
        if (isLetterKey(k)) {
          unsigned char u = eval::upperChar(static_cast<unsigned char>(k));
          for (int i = 0; i <= last; ++i)
            if (firstUpper(items[static_cast<std::size_t>(buttons[static_cast<std::size_t>(i)].index)].text) == u)
              return items[static_cast<std::size_t>(buttons[static_cast<std::size_t>(i)].index)].pos;
        }
        break;
    }
    // Only the two buttons that change colour are drawn again.
    if (next != cur) {
      draw(cur, false);
      cur = next;
      draw(cur, true);
    }
  }
}

// ---------------------------------------------------------------------------
// Timed notice.

int noticeForm(const AlertRequest& q, double seconds) {
  // Asks for no item rows and no item width, so the window is fitted to the message alone.
  Layout L = layOut(Form::Notice, q.text, q.trim, {}, 0, 0, q.align);
  DialogFrame frame;
  DialogWindow window(placeRow(q), placeCol(q), L.height, L.width, q.titleBar, q.onTop);
  drawMessage(L, q.align);
  // With a negative time the window closes again without waiting for a key.
  if (seconds >= 0) {
    con::refresh();
    con::inkeyWait(seconds, con::INKEY_ALL);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Lists: single and multiple choice share the scrolling list.

class ListView {
 public:
  // At least one row is assumed even where the layout left none, so that paging and the range of
  // top stay meaningful.
  ListView(const Layout& L, int count) : L_(L), count_(count), rows_(std::max(L.R, 1)) {}
  int top = 0;  // first item shown
  int cur = 0;
  int rows() const { return rows_; }
  bool scrolls() const { return count_ > rows_; }
  // The column right behind the items. When the items fill the window it is the blank margin
  // before the right frame.
  int scrollCol() const { return L_.itemCol + L_.itemW; }
  void keepVisible() {
    if (cur < top) top = cur;
    // The current item becomes the last row: with 5 rows, cur 7 and top 0, top becomes 3.
    if (cur >= top + rows_) top = cur - rows_ + 1;
    // Keeps the last page full. If the list is shorter than the view, count_ - rows_ is negative
    // and the outer bound brings top to 0.
    top = std::max(0, std::min(top, count_ - rows_));
  }
  void drawScrollBar() {
    if (!scrolls()) return;
    int r0 = L_.itemRow, r1 = L_.itemRow + rows_ - 1, c = scrollCol();
    // The bar is drawn first because the two arrows are written over its end cells.
    VSCROLLBAR(r0, c, r1, count_, cur + 1, cur - top);
    con::Attr at = con::colorAttr(con::CLR_STANDARD);
    con::dispOutAt(r0, c, "«"_cp, at);
    con::dispOutAt(r1, c, "»"_cp, at);
  }
  // Which item a mouse click falls on, or -1; -2 / -3 for the top / bottom
  // cell of the scroll bar.
  int hit(int r, int c) const {
    // Tested before the item area, since the bar lies outside it and would otherwise count as a
    // miss.
    if (scrolls() && c == scrollCol()) {
      if (r == L_.itemRow) return -2;
      if (r == L_.itemRow + rows_ - 1) return -3;
    }
    if (r < L_.itemRow || r >= L_.itemRow + rows_ || c < L_.itemCol || c >= L_.itemCol + L_.itemW) return -1;
    int i = top + r - L_.itemRow;
    return i < count_ ? i : -1;
  }

 private:
  // A reference: the Layout has to outlive the view, which is why the forms declare it first.
  const Layout& L_;
  int count_;
  int rows_;
};

int listForm(const AlertRequest& q, std::vector<Item> items) {
  if (items.empty()) return 0;
  // Flags count only when every item has one. If even one item lacks it, all the items can be
  // chosen.
  bool flagged = std::all_of(items.begin(), items.end(), [](const Item& i) { return i.flag >= 0; });
  auto selectable = [&](int i) { return !flagged || items[static_cast<std::size_t>(i)].flag == 1; };
  int count = static_cast<int>(items.size());
  int itemW = 0;
  for (auto& it : items) itemW = std::max(itemW, len(it.text));
  std::string caption = q.captionLine.isText() ? q.captionLine.text() : std::string();
  Layout L = layOut(Form::List, q.text, q.trim, caption, count, itemW, q.align);
  ListView v(L, count);

  // The number is a position in the caller's array and picks the first shown item at or after it:
  // with positions 1 and 3 shown, start 2 gives the item at 3. Beyond the last position the first
  // item is taken.
  int start = q.selection && q.selection->isNumber() ? static_cast<int>(q.selection->number()) : 1;
  int cur = 0;
  for (int i = 0; i < count; ++i)
    if (items[static_cast<std::size_t>(i)].pos >= start) {
      cur = i;
      break;
    }
  // Walks from one index in steps of 1 or -1, the index itself included, and gives -1 when it runs
  // off the list.
  auto nextSelectable = [&](int from, int step) {
    for (int i = from; i >= 0 && i < count; i += step)
      if (selectable(i)) return i;
    return -1;
  };
  int first = nextSelectable(0, 1);
  if (first < 0) return 0;  // nothing can be chosen
  int last = nextSelectable(count - 1, -1);
  // Looks down first and then up. One of the two succeeds, because first has shown that there is
  // an item to choose.
  if (!selectable(cur)) cur = nextSelectable(cur, 1) >= 0 ? nextSelectable(cur, 1) : nextSelectable(cur, -1);
  v.cur = cur;
  // Decides how far down the view the current item opens: with 20 items, cur 10 and 5 rows, rel is
  // 4 and top 6, so the item stands on the last row. keepVisible then corrects top near the ends.
  int rel = std::min({count / 2, cur, v.rows() - 1});
  v.top = cur - rel;
  v.keepVisible();

  DialogFrame frame;
  DialogWindow window(placeRow(q), placeCol(q), L.height, L.width, q.titleBar, q.onTop);
  drawMessage(L, q.align);
  drawCaption(L, caption);
  auto draw = [&] {
    for (int r = 0; r < v.rows(); ++r) {
      int i = v.top + r;
      // Rows beyond the last item are written as blanks in the standard colour.
      std::string t = i < count ? items[static_cast<std::size_t>(i)].text : std::string();
      int slot = i >= count ? con::CLR_STANDARD
                 : i == v.cur ? con::CLR_ENHANCED
                 : selectable(i) ? con::CLR_STANDARD
                                 : con::CLR_UNSELECTED;
      con::dispOutAt(L.itemRow + r, L.itemCol, text::padRight(t, L.itemW), con::colorAttr(slot));
    }
    v.drawScrollBar();
    con::setPos(L.itemRow + v.cur - v.top, L.itemCol);
  };
  for (;;) {
    draw();
    int k = readKey();
    // The two help keys skip the bindings because here the help depends on the item under the bar.
    if (k != con::K_F1 && k != con::K_SH_F1 && runBinding(k)) continue;
    int next = v.cur;
    switch (k) {
      case con::K_ESC: return 0;
      case con::K_ENTER: return items[static_cast<std::size_t>(v.cur)].pos;
      case con::K_UP: next = nextSelectable(v.cur - 1, -1); break;
      case con::K_DOWN: next = nextSelectable(v.cur + 1, 1); break;
      // Jumps a page and then looks back towards the current item, so the search ends at that item
      // at the latest and cannot fail.
      case con::K_PGUP: next = nextSelectable(std::max(0, v.cur - v.rows()), 1); break;
      case con::K_PGDN: next = nextSelectable(std::min(count - 1, v.cur + v.rows()), -1); break;
      case con::K_HOME:
      case con::K_CTRL_PGUP: next = first; break;
      case con::K_END:
      case con::K_CTRL_PGDN: next = last; break;
      case con::K_F1: helpText(helpItem(helpName(q.help, items[static_cast<std::size_t>(v.cur)].pos))); break;
      case con::K_SH_F1: helpEdit(helpName(q.help, items[static_cast<std::size_t>(v.cur)].pos)); break;
      case con::K_RDBLCLK:
        if (globals::DODMOUSEDBLREV()) return 0;
        break;
      case con::K_LBUTTONDOWN: {
        int h = v.hit(con::mouseRow(), con::mouseCol());
        // The arrow cells move the bar only when the mouse-button setting is on. A click on an
        // item moves the bar there but does not choose it; Enter does.
        if (h == -2 && globals::DODMOUSEBTN()) next = nextSelectable(v.cur - 1, -1);
        else if (h == -3 && globals::DODMOUSEBTN()) next = nextSelectable(v.cur + 1, 1);
        else if (h >= 0 && selectable(h)) next = h;
        break;
      }
      default:
        if (isLetterKey(k)) {
          unsigned char u = eval::upperChar(static_cast<unsigned char>(k));
          // Starts behind the current item and wraps round, so pressing a letter again goes to the
          // next match. With 5 items and cur 3 the order is 4, 0, 1, 2, 3.
          for (int n = 1; n <= count; ++n) {
            int i = (v.cur + n) % count;
            if (selectable(i) && firstUpper(items[static_cast<std::size_t>(i)].text) == u) {
              next = i;
              break;
            }
          }
        }
        break;
    }
    // A search without a result gives -1, and the bar stays where it is.
    if (next >= 0) v.cur = next;
    v.keepVisible();
  }
}

// The words of a selection string.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t b = i;
    while (i < s.size() && s[i] != ' ') ++i;
    // Runs of blanks and blanks at either end make no words: "  A  B " gives "A" and "B".
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

// With a default text, an item that marks everything leads a multiple choice
// (only when every item carries a key).
void addAllItem(const AlertRequest& q, std::vector<Item>& items) {
  // Only array items carry a key; an item written as plain text has none.
  bool anyNil = std::any_of(items.begin(), items.end(), [](const Item& i) { return i.key.isNil(); });
  // In a multiple choice the default is not a position but the caption of the "all" entry; an
  // empty one means no such entry.
  if (!q.deflt.isText() || text::trim(q.deflt.text()).empty() || anyNil) return;
  Item all;
  all.text = "»"_cp + text::trim(q.deflt.text());
  // Gives the entry a key of its own, so that it can be marked like the others.
  all.key = Value(std::string(ALL_MARKER));
  all.all = true;
  items.insert(items.begin(), std::move(all));
}

// The marks of a multiple choice and the selection string they make: the marked
// items' words, blank-separated.
struct Marks {
  // A reference to the form's list: the "all" entry has to be inserted before Marks is built, or
  // the marks would no longer match the indexes.
  const std::vector<Item>& items;
  std::vector<bool> marked;

  Marks(const std::vector<Item>& list, const std::string& selection) : items(list), marked(list.size(), false) {
    // Whole words are compared, so the key "1" is not found in "10". An item without a key starts
    // unmarked.
    auto have = words(selection);
    for (std::size_t i = 0; i < items.size(); ++i)
      if (!items[i].key.isNil()) marked[i] = std::find(have.begin(), have.end(), word(i)) != have.end();
  }
  std::string word(std::size_t i) const { return items[i].all ? std::string(ALL_MARKER) : selectionWord(items[i].key); }
  // The words come out in the order of the items, whatever the order before: "B A" becomes "A B"
  // when A is listed first. A word that belongs to no item is not carried over.
  std::string selection() const {
    std::string s;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!marked[i]) continue;
      if (!s.empty()) s += ' ';
      s += word(i);
    }
    return s;
  }
  // Space: the item's mark turned over, unless the selection string has no room
  // for one more; an item without a key refuses with a tone.
  void toggle(std::size_t i, int room) {
    if (items[i].key.isNil()) {
      con::tone(100, 1);
      return;
    }
    marked[i] = !marked[i];
    // The mark is set first so that the string can be measured with it, and taken back if it is
    // too long. With room for 5 characters "AB CD" fits, and a third word "EF" would make 8.
    if (marked[i] && len(selection()) > room) {
      alert("Zbyt dużo wybranych!"_cp);
      marked[i] = false;
    }
  }
};

// The keys that move the cursor of a multiple choice; false for any other key
// (letters do not move in a multiple choice).
bool moveMultiCursor(ListView& v, int k, int count) {
  // Every item can be reached here, so moves are simply held between 0 and count - 1. A click
  // moves the cursor and leaves the marks alone.
  switch (k) {
    case con::K_UP: v.cur = std::max(0, v.cur - 1); return true;
    case con::K_DOWN: v.cur = std::min(count - 1, v.cur + 1); return true;
    case con::K_PGUP: v.cur = std::max(0, v.cur - v.rows()); return true;
    case con::K_PGDN: v.cur = std::min(count - 1, v.cur + v.rows()); return true;
    case con::K_HOME:
    case con::K_CTRL_PGUP: v.cur = 0; return true;
    case con::K_END:
    case con::K_CTRL_PGDN: v.cur = count - 1; return true;
    case con::K_LBUTTONDOWN: {
      int h = v.hit(con::mouseRow(), con::mouseCol());
      if (h == -2 && globals::DODMOUSEBTN()) v.cur = std::max(0, v.cur - 1);
      else if (h == -3 && globals::DODMOUSEBTN()) v.cur = std::min(count - 1, v.cur + 1);
      else if (h >= 0) v.cur = h;
      return true;
    }
    default: return false;
  }
}

int multiForm(const AlertRequest& q, std::vector<Item> items) {
  Value* sel = q.selection;
  const std::string original = sel->text();
  // The length of the string passed in is the room for the result, so the caller pads it to the
  // longest selection it can take.
  const int maxLen = len(original);
  // Comes before the test for an empty list, so the "all" entry alone is enough to open the
  // dialog.
  addAllItem(q, items);
  if (items.empty()) return 0;
  int count = static_cast<int>(items.size());
  Marks marks(items, original);
  int itemW = 0;
  // The two extra columns hold the mark and a blank.
  for (auto& it : items) itemW = std::max(itemW, len(it.text) + 2);
  std::string caption = q.captionLine.isText() ? q.captionLine.text() : std::string();
  Layout L = layOut(Form::Multi, q.text, q.trim, caption, count, itemW, q.align);
  ListView v(L, count);
  // One help name serves the whole form, and a standard one stands in when the caller gives none.
  std::string help = helpName(q.help, 1);
  if (help.empty()) help = "___CHOOSER";

  DialogFrame frame;
  DialogWindow window(placeRow(q), placeCol(q), L.height, L.width, q.titleBar, q.onTop);
  drawMessage(L, q.align);
  drawCaption(L, caption);
  auto draw = [&] {
    for (int r = 0; r < v.rows(); ++r) {
      int i = v.top + r;
      std::string t;
      if (i < count)
        t = std::string(marks.marked[static_cast<std::size_t>(i)] ? ">" : " ") + " " +
            items[static_cast<std::size_t>(i)].text;
      con::dispOutAt(L.itemRow + r, L.itemCol, text::padRight(t, L.itemW),
                     con::colorAttr(i == v.cur ? con::CLR_ENHANCED : con::CLR_STANDARD));
    }
    v.drawScrollBar();
    con::setPos(L.itemRow + v.cur - v.top, L.itemCol);
  };
  for (;;) {
    draw();
    int k = readKey();
    // Space is kept from the bindings too, since it turns the mark over.
    if (k != con::K_F1 && k != con::K_SH_F1 && k != con::K_SPACE && runBinding(k)) continue;
    switch (k) {
      // Leaves before the selection is written, so the caller's string stays as it was.
      case con::K_ESC: return 0;
      case con::K_ENTER: {
        std::string s = marks.selection();
        // Padded back to the length it came with, so that the string has the same room when it is
        // next edited.
        if (len(s) < maxLen) s = text::padRight(s, maxLen);
        *sel = Value(s);
        // The position in the caller's items, hidden ones counted; the "all"
        // entry, when there, is position 1 and moves the others by one.
        const Item& at = items[static_cast<std::size_t>(v.cur)];
        return at.all ? 1 : at.pos + (items.front().all ? 1 : 0);
      }
      case con::K_SPACE: marks.toggle(static_cast<std::size_t>(v.cur), maxLen); break;
      case con::K_F1: helpText(helpItem(help)); break;
      case con::K_SH_F1: helpEdit(help); break;
      case con::K_RDBLCLK:
        if (globals::DODMOUSEDBLREV()) return 0;
        break;
      default: moveMultiCursor(v, k, count); break;
    }
    v.keepVisible();
  }
}

// ---------------------------------------------------------------------------
// Entry form.

std::string cargoText(const con::Get& g, std::size_t slot) {
  // The texts lie in an array that is itself the first element of the field's cargo. The slot
  // counts from 0, and any part that is absent or of another kind gives an empty text.
  if (!g.cargo.isArray() || g.cargo.array()->items.empty()) return {};
  const Value& ext = g.cargo.array()->items[0];
  if (!ext.isArray() || ext.array()->items.size() <= slot) return {};
  const Value& v = ext.array()->items[slot];
  return v.isText() ? v.text() : std::string();
}
std::string promptOf(const con::Get& g) { return cargoText(g, 3); }
std::string descriptOf(const con::Get& g) { return cargoText(g, 4); }
int fieldWidth(const con::Get& g) {
  // The width is that of the value after its picture is applied, not of the raw value; a nil value
  // takes no room.
  Value v = g.varGet();
  return v.isNil() ? 0 : len(eval::transform(v, g.picture()));
}

int entryForm(const AlertRequest& q) {
  std::vector<std::shared_ptr<con::Get>> fields;
  // Elements that are not fields are passed over.
  for (const Value& v : q.options.array()->items)
    if (auto g = v.as<con::Get>()) fields.push_back(g);
  if (fields.empty()) return 0;
  // Fields with no position at all are put one below the other. As soon as one field has a
  // position, all of them are taken as placed. The caller's own field objects are changed, since
  // they are shared and not copied.
  bool placed = std::any_of(fields.begin(), fields.end(), [](auto& g) { return g->row != 0 || g->col != 0; });
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto& g = fields[i];
    if (!placed) {
      g->row = static_cast<int>(i);
      g->col = 0;
    }
    g->row = std::max(g->row, 0);
    g->col = std::max(g->col, 0);
  }
  int wantRows = 0, itemW = 0;
  for (auto& g : fields) {
    // Rows count from 0, so the lowest field needs one more than its row number. The width reaches
    // the farthest end of prompt, value and description together.
    wantRows = std::max(wantRows, g->row + 1);
    itemW = std::max(itemW, g->col + len(promptOf(*g)) + fieldWidth(*g) + len(descriptOf(*g)));
  }
  std::string caption = q.captionLine.isText() ? q.captionLine.text() : std::string();
  Layout L = layOut(Form::Entry, q.text, q.trim, caption, wantRows, itemW, q.align);
  std::vector<std::shared_ptr<con::Get>> shown;
  // A field below the rows that the layout could give is neither shown nor edited.
  for (auto& g : fields)
    if (g->row < L.R) shown.push_back(g);
  if (shown.empty()) return 0;

  DialogFrame frame;
  DialogWindow window(placeRow(q), placeCol(q), L.height, L.width, q.titleBar, q.onTop);
  drawMessage(L, q.align);
  drawCaption(L, caption);
  // The fields keep positions relative to the form, and the item row and column are passed along
  // to place them in the window.
  READMODAL(std::vector<con::GetPtr>(shown.begin(), shown.end()), L.itemRow, L.itemCol, nullptr, true);
  // The key is read before the window and the frame are destroyed, because the result is worked
  // out first. Esc gives 0, any other ending 1.
  return con::lastKey() == con::K_ESC ? 0 : 1;
}

bool isGet(const Value& v) { return v.as<con::Get>() != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------

std::vector<std::string> splitMessage(const std::string& text, int width, bool trim) {
  // Holds the width to at least 1, without which messageLines would not end.
  return messageLines(text, std::max(width, 1), trim);
}

int alertBox(const AlertRequest& q) {
  const Value& opt = q.options;
  // A number as the options means a notice shown for that many seconds.
  if (opt.isNumber()) return noticeForm(q, opt.number());
  if (opt.isNil()) {
    Item ok;
    ok.text = "Naciśnij ENTER lub ESC"_cp;
    // Makes Enter return 1, while Esc returns 0 as in the other forms.
    ok.pos = 1;
    return buttonsForm(q, {ok});
  }
  // Tested before the selection, since MYALERT passes a selection with every call, even for an
  // entry form.
  if (opt.isArray() && !opt.array()->items.empty() && isGet(opt.array()->items[0])) return entryForm(q);
  // The value behind the pointer decides, not the pointer alone: a text opens the multiple choice,
  // a number the list, and anything else falls through to the buttons.
  if (q.selection && q.selection->isText()) return multiForm(q, shownItems(opt, q.trim));
  if (q.selection && q.selection->isNumber()) return listForm(q, shownItems(opt, q.trim));
  return buttonsForm(q, shownItems(opt, q.trim));
}

int MYALERT(const Value& cText, const Value& xOptions, const Value& cCaptionLine, const Value& xDefault,
            Value& xSelection, const Value& xHelp, const Value& nRow, const Value& nCol, const Value& lKeep,
            const Value& lTrim, const Value& nAlign, const Value& lTitleBar, const Value& lOnTop) {
  ZUX_PROCEDURE("MYALERT");
  AlertRequest q;
  q.text = cText.isText() ? cText.text() : std::string();
  q.options = xOptions;
  q.captionLine = cCaptionLine;
  q.deflt = xDefault;
  // Points at the caller's own variable, so a multiple choice ended with Enter writes its result
  // straight there.
  q.selection = &xSelection;
  q.help = xHelp;
  // A missing or negative place becomes -1, which DLGALERTPROLOG takes as centred.
  q.row = nRow.isNumber() && nRow.number() >= 0 ? static_cast<int>(nRow.number()) : -1;
  q.col = nCol.isNumber() && nCol.number() >= 0 ? static_cast<int>(nCol.number()) : -1;
  q.trim = lTrim.isLogical() ? lTrim.logical() : true;
  q.align = nAlign.isNumber() ? static_cast<int>(nAlign.number()) : 0;
  q.titleBar = lTitleBar.isLogical() ? lTitleBar.logical() : true;
  q.onTop = lOnTop.isLogical() && lOnTop.logical();
  return alertBox(q);
}

int alert(const std::string& text, const std::vector<std::string>& buttons, int focus) {
  AlertRequest q;
  q.text = text;
  if (!buttons.empty()) q.options = Value::array(std::vector<Value>(buttons.begin(), buttons.end()));
  // The focus is the position of the button that is current at the start, counted from 1.
  q.deflt = Value(focus);
  return alertBox(q);
}

void notAvailable() { alert("Funkcja niedostępna w tej wersji programu."_cp); }

void alertWait(const std::string& text, double seconds) {
  AlertRequest q;
  q.text = text;
  // The number leads alertBox to the timed notice.
  q.options = Value(seconds);
  alertBox(q);
}

int alertChoice(const std::string& text, const std::vector<std::string>& items, int start,
                const std::string& captionLine) {
  AlertRequest q;
  q.text = text;
  q.options = Value::array(std::vector<Value>(items.begin(), items.end()));
  // A number is what selects the list form. It gives only the starting position; the choice comes
  // back as the result, so a local value is enough.
  Value sel(start);
  q.selection = &sel;
  if (!captionLine.empty()) q.captionLine = Value(captionLine);
  return alertBox(q);
}

// ---------------------------------------------------------------------------

namespace {
Value deepCopy(const Value& v) {
  // Arrays are rebuilt at every level and other values are passed on as they are. An array must
  // not contain itself, or the recursion would not end.
  if (!v.isArray()) return v;
  std::vector<Value> out;
  for (const Value& e : v.array()->items) out.push_back(deepCopy(e));
  return Value::array(std::move(out));
}
}  // namespace

Value MYALCHADD(const Value& caption, const Value& key, const Value& extra) {
  // Makes an item in the shape shownItems reads: the caption first and the key second. The third
  // element is a copy, so later changes to the caller's array do not reach it.
  return Value::array({caption, key, deepCopy(extra)});
}

std::string CHOOSER(const std::string& cSelection, const Value&, const Value&, const Value&, const Value& aItems,
                    const Value& cText, bool lAll) {
  AlertRequest q;
  q.text = cText.isText() ? cText.text() : std::string();
  q.options = aItems;
  // Brings in the entry that marks everything, provided each shown item has a key.
  if (lAll) q.deflt = Value("░WSZYSTKIE"_cp);
  Value sel(cSelection);
  q.selection = &sel;
  // Gives the string back unchanged when the dialog is left with Esc or had nothing to show.
  return alertBox(q) == 0 ? cSelection : sel.text();
}

std::string selectionWord(const Value& key) {
  // Marks and the later lookups both build their words here, so the two agree. A text key must
  // hold no inner blank, because words would split it and the lookup would not find it.
  if (key.isText()) return text::trim(key.text());
  if (key.isNumber()) return text::trim(eval::strValue(key));
  if (key.isDate()) return eval::dtos(key.date());
  return {};
}

Value PURECHOOSED(const std::string& cSelection, const Value& xKey) {
  // A nil key gives nil and not false, so callers that need a logical value test for nil first, as
  // CHOOSED does.
  if (xKey.isNil()) return Value();
  auto w = words(cSelection);
  return Value(std::find(w.begin(), w.end(), selectionWord(xKey)) != w.end());
}

bool CHOOSED(const std::string& cSelection, const Value& xKey) {
  if (xKey.isNil()) return false;
  // A string that begins with the marker counts every key as chosen. Marks writes the marker first
  // because its entry leads the list.
  if (text::trim(cSelection).rfind(ALL_MARKER, 0) == 0) return true;
  return PURECHOOSED(cSelection, xKey).logical();
}

bool MYALCHSED(const std::string& cSelection, const Value& xKey) { return CHOOSED(cSelection, xKey); }

Value PREPLABELS(const Value& x) { return x; }

// ---------------------------------------------------------------------------

int DLGALERTPROLOG(int nTop, int nLeft, int nHeight, int nWidth, const std::optional<std::string>& cColor,
                   std::optional<bool> lTitleBar, const std::optional<std::string>& cTitle,
                   std::optional<bool> lResizable, std::optional<bool> lModal, std::optional<bool> lOnTop,
                   std::optional<bool> lKeepFont) {
  // Every child window of the console is modal and drawn over the others; a
  // window larger than the device is cut to it (cells cannot be narrowed).
  int drows = con::desktopRows(), dcols = con::desktopCols();
  int h = std::clamp(nHeight, 1, drows), w = std::clamp(nWidth, 1, dcols);
  // A given place is counted from the current window, a negative one centres the dialog on the
  // device: 9 rows on 25 begin at row 8.
  int top = nTop < 0 ? (drows - h) / 2 : con::windowTop() + nTop;
  int left = nLeft < 0 ? (dcols - w) / 2 : con::windowLeft() + nLeft;
  // h and w were cut to the device above, so the upper bounds are not negative, as std::clamp
  // requires.
  top = std::clamp(top, 0, drows - h);
  left = std::clamp(left, 0, dcols - w);
  std::string title = lTitleBar.value_or(true) ? cTitle.value_or("Win TAVO") : std::string();
  DialogEntry e;
  std::optional<std::string> color = cColor ? cColor : globals::C_K();
  if (color) {
    // Set before the window is opened and cleared, so that the clearing uses the dialog's colour;
    // the former one is kept for the epilog.
    e.colorBefore = con::setColor(*color);
    e.colorSaved = true;
  }
  e.window = con::openChild(top, left, h, w, "ID_W_DLG", title);
  con::clearScreen();
  con::setPos(0, 0);
  dialogStack().push_back(e);
  return e.window;
}

void DLGALERTEPILOG() {
  // Remembered because closing the window may change the last key, and callers ask for it
  // afterwards to learn how the dialog ended.
  int key = con::lastKey();
  auto& stack = dialogStack();
  // Without an open dialog there is nothing to close, and the call has no effect.
  if (stack.empty()) return;
  DialogEntry e = stack.back();
  stack.pop_back();
  con::closeChild();
  if (con::lastKey() != key) con::setLastKey(key);
  // Set back last, after the window that used the dialog's colour is gone.
  if (e.colorSaved) con::setColor(e.colorBefore);
}

int dialogDepth() { return static_cast<int>(dialogStack().size()); }

// ---------------------------------------------------------------------------

constexpr eval::FnRow kAlertFunctions[] = {
    {"MYALERT", eval::typed<&MYALERT>},
    {"MYALCHADD", eval::typed<&MYALCHADD>},
    {"CHOOSER", eval::typed<&CHOOSER>},
    {"CHOOSED", eval::typed<&CHOOSED>},
    {"MYALCHSED", eval::typed<&MYALCHSED>},
    {"PURECHOOSED", eval::typed<&PURECHOOSED>},
    {"PREPLABELS", eval::typed<&PREPLABELS>},
    {"DLGALERTPROLOG", eval::typed<&DLGALERTPROLOG>},
    {"DLGALERTEPILOG", eval::typed<&DLGALERTEPILOG>},
};

// Makes the functions of the table known to the evaluator under the names given there.
void registerAlertFunctions() { eval::registerFunctions(kAlertFunctions); }

}  // namespace zux::ui
