/*
 * Runs the program's menus in text mode: a framed pop-up and a one-row bar, a scrolling list with
 * marks, context menus bound to screen rectangles, and the loop that steps from one menu position
 * to the next. Both menus reduce the caller's array to its non-empty texts, hand them to one
 * shared key loop and return the chosen text's 1-based place in that array, or 0 for none. Start
 * keys are shared by the process under a mutex, while context menus and the hot-key flag belong to
 * a thread.
 */
#include "ui/menu.hpp"

#include <algorithm>
#include <functional>
#include <mutex>

#include "data/by_name.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "ui/application.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::ui {

using namespace zux::literals;
using console::Key;

namespace {

struct MenuItem {
  std::string text;
  int row = 0;  // offsets from the menu's base cell
  int col = 0;
  int pos = 0;  // position in the caller's array (1-based)
  eval::Value help;
  std::string helpName;
  // Set once the help has been fetched, so passing over the item again does not repeat the lookup;
  // Shift+F1 fetches it anew after an edit.
  bool looked = false;
};

// Per process, under gKeysMu: the KEYB= keys of the command line are typed into
// the menus of the start, whichever shows them.
std::mutex gKeysMu;
// Each pop-up that has items takes one character from the front.
std::string gMenuKeys;

// Per thread: set while a pop-up menu runs a hot key pressed in it.
thread_local bool tPopupHotKey = false;

// Anything but a text counts as empty, so collect leaves it out of the menu; a number 0 in the
// array therefore hides an entry.
std::string itemText(const eval::Value& v) { return v.isText() ? v.text() : std::string(); }

// A single text names the help for the whole menu, an array names it item by item. A missing or
// non-text element gives an empty name, which means no help.
std::string helpNameAt(const eval::Value& aHelp, int pos) {
  if (aHelp.isText()) return trim(aHelp.text());
  if (aHelp.isArray()) {
    const auto& items = aHelp.array()->items;
    if (pos >= 1 && pos <= static_cast<int>(items.size()) && items[static_cast<std::size_t>(pos - 1)].isText())
      return trim(items[static_cast<std::size_t>(pos - 1)].text());
  }
  return {};
}

// The non-empty text items of aItems.
std::vector<MenuItem> collect(const eval::Value& aItems, const eval::Value& aHelp) {
  std::vector<MenuItem> out;
  if (!aItems.isArray()) return out;
  const auto& items = aItems.array()->items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string t = itemText(items[i]);
    if (t.empty()) continue;
    MenuItem m;
    m.text = t;
    // Counts the skipped elements too: from {"A", "", "B"} the item B gets 3, so the result still
    // indexes the caller's array.
    m.pos = static_cast<int>(i) + 1;
    m.helpName = helpNameAt(aHelp, m.pos);
    out.push_back(std::move(m));
  }
  return out;
}

// nStart is a position in the caller's array, not an index here. If that element was skipped or
// cut off, the menu starts on its first item.
int startIndex(const std::vector<MenuItem>& items, std::optional<int> nStart) {
  if (nStart)
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].pos == *nStart) return static_cast<int>(i);
  return 0;
}

// Skips leading blanks and folds case by code page 852, so that typed letters match whatever their
// case; a text of blanks only gives 0.
unsigned char firstLetter(const std::string& s) {
  std::size_t p = s.find_first_not_of(' ');
  return p == std::string::npos ? 0 : console::upper852(static_cast<unsigned char>(s[p]));
}

// The loop both menus share. Returns the chosen index, or -1 when left with Esc
// (or the context double click).
// `redraw` draws the menu again after the screen under it was redrawn for a new
// size.
// `follow` (when given) runs before each key with the current item: a menu
// that shows a part of its items brings that item into view.
int menuLoop(std::vector<MenuItem>& items, int& cur, int baseRow, int baseCol, const char* proc,
             const std::function<int(int, int)>& hit, const std::function<void()>& redraw,
             const int* area = nullptr, const std::function<void(int)>& follow = nullptr) {
  // The bottom row serves as the help line while the menu runs. It is saved here with the cursor
  // shape and the event mask, and all three are put back after the loop.
  int last = console::maxRow();
  std::string bottom = console::saveScreen(last, 0, last, console::maxCol());
  int shape = console::setCursor(console::SC_NONE);
  int mask = console::setEventMask(console::INKEY_ALL | console::INKEY_RESIZE);
  int sizeSeen = console::sizeChanges();
  auto draw = [&](int i, const std::string& c) {
    const MenuItem& m = items[static_cast<std::size_t>(i)];
    put(baseRow + m.row, baseCol + m.col, m.text, c);
  };
  const std::string active = C_R1(), current = C_I1(), inactive = C_R();
  // -2 keeps the loop running, -1 means left without a choice, 0 and up is the index of the chosen
  // item.
  int chosen = -2;
  int n = static_cast<int>(items.size());
  while (chosen == -2) {
    if (console::sizeChanges() != sizeSeen) {
      // A new size (while this menu waited or a dialog it opened was up): the
      // screen under the menu is drawn again, then the menu.
      sizeSeen = console::sizeChanges();
      application().screenResized();
      last = console::maxRow();
      // Saved again because the row's number and width may have changed, and before the menu is
      // redrawn so that the copy holds only what lies under it.
      bottom = console::saveScreen(last, 0, last, console::maxCol());
      console::dispBegin();
      redraw();
      console::dispEnd();
    }
    // Must come before the item is drawn: an item scrolled out of view has row 0, and drawing it
    // there would overwrite the top frame.
    if (follow) follow(cur);
    MenuItem& it = items[static_cast<std::size_t>(cur)];
    // Help is looked up and shown only when no key is waiting, so typed-ahead keys are not held up
    // by a lookup for each item passed.
    if (console::nextKey() == 0) {
      if (!it.looked) {
        it.looked = true;
        if (!it.helpName.empty()) it.help = helpItem(it.helpName);
      }
      helpLine(it.help);
    }
    draw(cur, current);
    DISPMEMO();
    int k = application().menuKeyWait();
    // The mark is taken off before cur can change; a mere mouse move leaves it on.
    if (k != console::K_MOUSEMOVE) draw(cur, active);
    if (k == console::K_ESC) {
      chosen = -1;
    } else if (k == console::K_ENTER) {
      chosen = cur;
    } else if (k == console::K_F1) {
      draw(cur, C_I());
      // The lookup above is skipped while keys are waiting, so F1 may be the first to need the
      // help.
      if (!it.looked) {
        it.looked = true;
        if (!it.helpName.empty()) it.help = helpItem(it.helpName);
      }
      helpText(it.help);
    } else if (k == console::K_SH_F1 && !it.helpName.empty()) {
      helpEdit(it.helpName);
      it.help = helpItem(it.helpName);
      it.looked = true;
      helpLine(it.help);
    } else if (k != 0 && console::hasKey(k)) {
      // Hot keys are tested after Esc, Enter and F1 but before the arrows and letters, so a key
      // with a block loses its menu meaning here. The block gets the menu's name, 0 and the item's
      // position; the menu stays open afterwards.
      eval::Value b = console::getKey(k);
      bool was = tPopupHotKey;
      tPopupHotKey = std::string_view(proc) == "VACHOICE";
      // Puts the previous value back even when the block throws, and keeps it right when the block
      // opens a further menu with hot keys of its own.
      os::ScopeGuard back([was] { tPopupHotKey = was; });
      eval::evalValue(b, eval::Args{eval::Value(proc), eval::Value(0), eval::Value(it.pos)});
    } else if (k == console::K_LEFT || k == console::K_UP || k == console::K_MWFORWARD) {
      // Moving past either end wraps round: up from index 0 goes to n - 1.
      cur = cur == 0 ? n - 1 : cur - 1;
    } else if (k == console::K_RIGHT || k == console::K_DOWN || k == console::K_MWBACKWARD) {
      cur = cur == n - 1 ? 0 : cur + 1;
    } else if (k == console::K_HOME || k == console::K_PGUP) {
      cur = 0;
    } else if (k == console::K_END || k == console::K_PGDN) {
      cur = n - 1;
    } else if (k == console::K_RESIZE || k == console::K_MOUSEMOVE) {
    } else if (isContextClick(k)) {
      SCANCONTEXT(console::mouseRow(), console::mouseCol());
    } else if (isSelectClick(k)) {
      // A click the application takes for the given area is finished here and is not tested
      // against the items.
      if (area && application().registerListClick(area, console::mouseRow(), console::mouseCol())) continue;
      int i = hit(console::mouseRow(), console::mouseCol());
      if (i >= 0) cur = i;
    } else if (isSelectDouble(k)) {
      int i = hit(console::mouseRow(), console::mouseCol());
      if (i >= 0) {
        // A double click chooses at once, while the single click above only moves the mark.
        cur = i;
        chosen = i;
      }
    } else if (isContextDouble(k)) {
      console::clearKeys();
      // Makes this way out look like Esc to resultOf and to callers that read the last key.
      console::setLastKey(console::K_ESC);
      chosen = -1;
    } else if (k >= 32 && k <= 255) {
      // A letter chooses without Enter, and the first match wins: with "Print" and "Preview", P
      // takes "Print" and the other is reached only by moving to it.
      unsigned char want = console::upper852(static_cast<unsigned char>(k));
      for (int i = 0; i < n; ++i)
        if (firstLetter(items[static_cast<std::size_t>(i)].text) == want) {
          cur = i;
          chosen = i;
          break;
        }
    }
  }
  console::restScreen(last, 0, last, console::maxCol(), bottom);
  console::setCursor(shape);
  console::setEventMask(mask);
  return chosen;
}

// Turns the index into the caller's position. A last key of Esc gives 0 even when an index was
// chosen.
int resultOf(const std::vector<MenuItem>& items, int chosen) {
  if (chosen < 0 || console::lastKey() == console::K_ESC) return 0;
  return items[static_cast<std::size_t>(chosen)].pos;
}

// Eight border characters clockwise from the top left corner, then the blank that fills the
// inside.
const std::string& doubleFrame() {
  static const std::string f = "╔═╗║╝═╚║ "_cp;
  return f;
}
const std::string& singleFrame() {
  static const std::string f = "┌─┐│┘─└│ "_cp;
  return f;
}

}  // namespace

// True only for code run by a pop-up's hot key on this thread. A hot key of the horizontal menu
// sets it to false for the time of its block, even inside a pop-up's block.
bool hotKeyInPopupMenu() { return tPopupHotKey; }

namespace {

// A pop-up menu laid out at its place: the non-empty items padded to the widest,
// one per row inside a frame. The box stays on the screen, above its last row
// (the help line): it moves up and left as far as it must, items too wide are
// cut, and a menu with more items than rows shows `shown` of them from `first`,
// scrolling with the current one.
struct Popup {
  std::vector<MenuItem> items;
  // All four edges are frame cells. width is the text alone, so right = left + width + 3: frame,
  // blank, text, blank, frame.
  int top = 0, left = 0, bottom = 0, right = 0, width = 0;
  int first = 0, shown = 0;
  std::string title;
};

// Shows the items from `first` (the others get row 0: not on the screen).
void scrollTo(Popup& p, int first) {
  p.first = first;
  // Rows count from 1 under the top frame: with first 2 and shown 3, indexes 2, 3 and 4 get rows
  // 1, 2 and 3.
  for (int i = 0; i < static_cast<int>(p.items.size()); ++i)
    p.items[static_cast<std::size_t>(i)].row = i >= first && i < first + p.shown ? i - first + 1 : 0;
}

// Brings item cur into view; true when the items shown changed.
bool keepInView(Popup& p, int cur) {
  // Scrolls by the least that makes cur visible. With 5 shown from 0, going to 7 gives first 3, so
  // the item is the last one shown; going from there to 1 gives first 1, so it is the top one.
  int first = std::clamp(p.first, std::max(0, cur - p.shown + 1), cur);
  if (first == p.first) return false;
  scrollTo(p, first);
  return true;
}

Popup layOut(int nTop, int nLeft, const eval::Value& aItems, const std::string& cTitle, const eval::Value& aHelp) {
  Popup p;
  p.items = collect(aItems, aHelp);
  const int lastRow = console::maxRow(), lastCol = console::maxCol();
  std::size_t width = 0;
  for (const MenuItem& m : p.items) width = std::max(width, m.text.size());
  // Four columns go to the frame and the blanks beside the text: with lastCol 79 the text may take
  // 76.
  width = std::min<std::size_t>(width, static_cast<std::size_t>(std::max(1, lastCol + 1 - 4)));
  for (std::size_t i = 0; i < p.items.size(); ++i) {
    p.items[i].text = padRight(p.items[i].text.substr(0, width), static_cast<int>(width));
    p.items[i].col = 2;
  }
  const int n = static_cast<int>(p.items.size());
  // Two frame rows and the help line stay free: with lastRow 24 at most 22 items show, filling
  // rows 0 to 23 with the frame.
  p.shown = std::min(n, std::max(1, lastRow - 2));
  p.width = static_cast<int>(width);
  // With lastRow 24 and 5 items the top is at most 17, which puts the bottom frame on row 23, just
  // above the help line. The outer max keeps a large box from starting off the screen.
  p.top = std::max(0, std::min(nTop, lastRow - 1 - (p.shown + 1)));
  p.left = std::max(0, std::min(nLeft, lastCol - (p.width + 3)));
  p.bottom = p.top + p.shown + 1;
  p.right = p.left + p.width + 3;
  p.title = cTitle;
  scrollTo(p, 0);
  return p;
}

// The menu open (double frame, the current item marked) or left behind a menu
// it opened (single frame).
void draw(const Popup& p, int cur, bool open) {
  const std::string& border = open ? doubleFrame() : singleFrame();
  const std::string itemColour = open ? C_R1() : C_R(), curColour = open ? C_I1() : C_I();
  console::dispBegin();
  console::box(p.top, p.left, p.bottom, p.right, border, itemColour);
  std::string t = trim(p.title);
  // Leaves room for the blank put on each side of the title.
  if (static_cast<int>(t.size()) > p.width - 2) t.resize(static_cast<std::size_t>(std::max(0, p.width - 2)));
  if (!t.empty()) {
    // Centred over the full box of width + 4: for a width of 10, "Menu" with its blanks takes 6
    // cells and starts at offset 4.
    std::string shown = " " + t + " ";
    put(p.top, p.left + (p.width + 4 - static_cast<int>(shown.size())) / 2, shown, itemColour);
  }
  for (int i = 0; i < static_cast<int>(p.items.size()); ++i)
    if (p.items[static_cast<std::size_t>(i)].row > 0)
      put(p.top + p.items[static_cast<std::size_t>(i)].row, p.left + 2, p.items[static_cast<std::size_t>(i)].text,
          i == cur ? curColour : itemColour);
  // Items out of view: the scroll bar in the frame's right column.
  if (p.shown < static_cast<int>(p.items.size()))
    VSCROLLBAR(p.top + 1, p.right, p.bottom - 1, static_cast<int>(p.items.size()), cur + 1, cur - p.first);
  console::dispEnd();
}

}  // namespace

// Returns the position in aItems, or 0 on Esc or when no text is left to show. The box stays on
// the screen in the single frame, and the screen under it is not saved here, so clearing it away
// is up to the caller.
int VACHOICE(int nTop, int nLeft, const eval::Value& aItems, std::optional<int> nStart, const std::string& cTitle,
             const eval::Value& aHelp) {
  ZUX_PROCEDURE("VACHOICE");
  Popup p = layOut(nTop, nLeft, aItems, cTitle, aHelp);
  if (p.items.empty()) return 0;
  int cur = startIndex(p.items, nStart);
  keepInView(p, cur);
  draw(p, cur, true);
  {
    // With "AB" waiting, A goes to the first pop-up and B to the next. The test and the removal
    // share one lock so that two threads cannot take the same character.
    std::lock_guard lk(gKeysMu);
    if (!gMenuKeys.empty()) {
      console::pushKey(static_cast<unsigned char>(gMenuKeys[0]));
      gMenuKeys.erase(0, 1);
    }
  }
  int n = static_cast<int>(p.items.size());
  int chosen = menuLoop(
      p.items, cur, p.top, p.left, "VACHOICE",
      [&](int r, int c) {
        // The left frame and the blank after it count as part of an item; the blank and the frame
        // on the right do not.
        if (r <= p.top || r >= p.bottom || c < p.left || c > p.left + 2 + p.width - 1) return -1;
        int i = p.first + r - p.top - 1;
        return i >= 0 && i < n ? i : -1;
      },
      [&] { draw(p, cur, true); }, nullptr,
      [&](int at) {
        // The key loop repaints only single items. A menu that scrolls needs the whole box drawn
        // at each step, as its scroll bar moves even when the same items stay in view.
        if (keepInView(p, at) || p.shown < n) draw(p, at, true);
      });
  // A typed letter can choose an item out of view and end the loop before the follow step runs
  // again.
  keepInView(p, cur);
  draw(p, cur, false);
  return resultOf(p.items, chosen);
}

// Draws the pop-up as VACHOICE leaves it, without waiting for keys. It uses the same layout, so
// equal arguments land on the same cells.
void drawVachoice(int nTop, int nLeft, const eval::Value& aItems, std::optional<int> nStart,
                  const std::string& cTitle) {
  Popup p = layOut(nTop, nLeft, aItems, cTitle, eval::Value());
  if (p.items.empty()) return;
  const int cur = startIndex(p.items, nStart);
  keepInView(p, cur);
  draw(p, cur, false);
}

int HACHOICE(int nRow, int nCol, std::optional<int> nGap, const eval::Value& aItems, const eval::Value&,
             std::optional<int> nStart, const eval::Value& aHelp, const eval::Value& aArea) {
  ZUX_PROCEDURE("HACHOICE");
  int area[4] = {0, 0, 0, 0};
  // An array of fewer than four elements is ignored, and clicks are then tested against the items
  // only.
  bool withArea = aArea.isArray() && aArea.array()->items.size() >= 4;
  if (withArea)
    for (int i = 0; i < 4; ++i) area[i] = static_cast<int>(aArea.array()->items[static_cast<std::size_t>(i)].number());
  int gap = nGap ? *nGap : 1;
  std::vector<MenuItem> all = collect(aItems, aHelp);
  std::vector<MenuItem> items;
  int col = nCol;
  for (MenuItem& m : all) {
    int len = static_cast<int>(m.text.size());
    // The first item that does not fit into 80 columns ends the bar, and the ones after it are
    // dropped too, even shorter ones. At column 70 with gap 1 a text of 9 still fits, one of 10
    // does not.
    if (col + len + gap > 80) break;
    m.row = 0;
    // Kept relative to nCol because the key loop adds the base column again when it draws.
    m.col = col - nCol;
    col += len + gap;
    items.push_back(std::move(m));
  }
  if (items.empty()) return 0;
  const MenuItem& lastItem = items.back();
  int end = nCol + lastItem.col + static_cast<int>(lastItem.text.size());
  int cur = startIndex(items, nStart);
  auto bar = [&](const std::string& itemColour, const std::string& curColour, int mark) {
    // Paints the whole strip first so that the gaps between items take the item colour.
    put(nRow, nCol, std::string(static_cast<std::size_t>(std::max(0, end - nCol)), ' '), itemColour);
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
      put(nRow, nCol + items[static_cast<std::size_t>(i)].col, items[static_cast<std::size_t>(i)].text,
          i == mark ? curColour : itemColour);
  };
  console::dispBegin();
  bar(C_R1(), C_I1(), cur);
  console::dispEnd();
  int n = static_cast<int>(items.size());
  int chosen = menuLoop(
      items, cur, nRow, nCol, "HACHOICE",
      [&](int r, int c) {
        if (r != nRow) return -1;
        for (int i = 0; i < n; ++i) {
          int from = nCol + items[static_cast<std::size_t>(i)].col;
          // The gaps belong to no item, so a click there changes nothing.
          if (c >= from && c < from + static_cast<int>(items[static_cast<std::size_t>(i)].text.size())) return i;
        }
        return -1;
      },
      [&] { bar(C_R1(), C_I1(), cur); }, withArea ? area : nullptr);
  console::dispBegin();
  bar(C_R(), C_I(), cur);
  console::dispEnd();
  return resultOf(items, chosen);
}

// Takes the keys with or without "KEYB=" in front, in either case of letters, and replaces
// whatever was still waiting.
void SETKBUFFER(const std::string& cKeys) {
  std::lock_guard lk(gKeysMu);
  std::string k = cKeys;
  if (k.size() >= 5 && upperText(k.substr(0, 5)) == "KEYB=") k.erase(0, 5);
  gMenuKeys = k;
}

// Gives only the characters that no pop-up has taken yet.
std::string menuKeys() {
  std::lock_guard lk(gKeysMu);
  return gMenuKeys;
}

namespace {

// Runs of blanks count as one separator, so no word is empty. The menus then skip none, and a
// returned position is also the word's number.
std::vector<eval::Value> words(const std::string& s) {
  std::vector<eval::Value> out;
  std::size_t p = 0;
  while (p < s.size()) {
    std::size_t a = s.find_first_not_of(' ', p);
    if (a == std::string::npos) break;
    std::size_t b = s.find(' ', a);
    out.emplace_back(s.substr(a, b == std::string::npos ? std::string::npos : b - a));
    p = b == std::string::npos ? s.size() : b;
  }
  return out;
}

// Finds the first word that starts with the first letter of choice and gives its 1-based number.
// No match leaves the start open, which puts the menu on its first word.
std::optional<int> wordStart(const std::vector<eval::Value>& w, const std::string& choice) {
  if (choice.empty()) return std::nullopt;
  unsigned char want = console::upper852(static_cast<unsigned char>(choice[0]));
  for (std::size_t i = 0; i < w.size(); ++i)
    if (firstLetter(w[i].text()) == want) return static_cast<int>(i) + 1;
  return std::nullopt;
}

// Hands back the chosen word's first letter, or the Esc character when nothing was chosen. Passed
// in again, the letter starts the menu on the first word beginning with it.
void wordResult(const std::vector<eval::Value>& w, int r, std::string& cChoice) {
  if (r <= 0) cChoice = std::string(1, '\x1b');
  else cChoice = w[static_cast<std::size_t>(r - 1)].text().substr(0, 1);
}

}  // namespace

int MENUPION(int nRow, int nCol, std::string& cChoice, const std::string& cWords) {
  std::vector<eval::Value> w = words(cWords);
  int r = VACHOICE(nRow, nCol, eval::Value::array(w), wordStart(w, cChoice));
  wordResult(w, r, cChoice);
  return r;
}

int MENUPOZ(int nRow, std::string& cChoice, const std::string& cWords) {
  std::vector<eval::Value> w = words(cWords);
  console::scroll(nRow, 0, nRow, console::maxCol());
  int r = HACHOICE(nRow, 1, 1, eval::Value::array(w), {}, wordStart(w, cChoice));
  wordResult(w, r, cChoice);
  return r;
}

void MEN_START(const eval::ArrayPtr& aTable, int nPos) {
  if (!aTable) return;
  // Character p of this text holds the right for menu position p. Without the variable the text is
  // empty, and every position handled below is denied.
  std::string rights = eval::varExists("MEN_UPR") ? eval::varGet("MEN_UPR").text() : std::string();
  int n = static_cast<int>(aTable->items.size());
  for (int p = nPos; p <= nPos + n - 2; ++p) {
    // The first two elements are left alone. With nPos 5 and six elements, positions 5 to 8 govern
    // indexes 2 to 5, and the check below stops at position 9.
    std::size_t idx = static_cast<std::size_t>(p - nPos + 2);  // element p - nPos + 3, 1-based
    if (idx >= aTable->items.size()) break;
    char c = p >= 1 && p <= static_cast<int>(rights.size()) ? rights[static_cast<std::size_t>(p - 1)] : ' ';
    bool allowed = c != ' ';
    // A blank denies and a digit asks the application for the user right of that number; other
    // characters allow the entry.
    if (allowed && c >= '0' && c <= '9') allowed = application().userRight(c - '0');
    if (!allowed) aTable->items[idx] = eval::Value(0);
  }
}

void MENUKER() {
  // The position is a text: "0" the top level; the handler of a position sets
  // the next one (by reference); a blank leaves.
  std::string pos = "0", built;
  for (;;) {
    if (pos != built) {
      // Runs only when the position changes, while the "P" handler runs on every pass: starting at
      // "0" calls C0 and P0, and a move to "12" calls C12 and then P12.
      data::callRequiredByText("C" + pos);
      built = pos;
    }
    eval::Value next(pos);
    eval::Args args;
    args.pushRef(&next);
    eval::Value r = data::callRequiredByText("P" + pos, std::move(args));
    // A text the handler returns takes precedence over the one it set by reference.
    if (r.isText()) next = r;
    pos = next.isText() ? trim(next.text()) : std::string();
    if (!pos.empty()) continue;
    // If the end of work is refused, the loop returns to the top level. Coming from "0" itself,
    // this does not run C0 again, since built still matches.
    if (application().endOfWork()) break;
    pos = "0";
  }
  xbase::workspace().closeAll();
  // Fields live in the forms that read them: no list is left to clear.
  console::clearScreen();
}

// nCurrent counts items from 1, nRelRow is the current item's row in the window from 0. nTop and
// nBottom both belong to the bar.
void VSCROLLBAR(int nTop, int nCol, int nBottom, int nCount, int nCurrent, int nRelRow) {
  int height = nBottom - nTop + 1;
  if (height <= 0) return;
  console::Attr a = console::colorAttr();
  if (nCount > height) {
    console::dispBegin();
    // The end marks tell whether items lie beyond the window. For item 7 at row 4 of a five-row
    // window the first item shown is 3, so there is more above; the last shown is 7, so with 20
    // items there is more below.
    console::dispOutAt(nTop, nCol, nCurrent > nRelRow + 1 ? "«"_cp : "*", a);
    console::dispOutAt(nBottom, nCol, nCount > nBottom - nTop - nRelRow + nCurrent ? "»"_cp : "*", a);
    for (int r = nTop + 1; r < nBottom; ++r) console::dispOutAt(r, nCol, "░"_cp, a);
    if (height >= 3) {
      // Scales the position to the cells between the end marks: in a bar of 10 rows, item 50 of
      // 100 gives 3, the fourth inner cell, and the last item gives the cell just above nBottom.
      int thumb = nTop + 1 + static_cast<int>(static_cast<double>(nCurrent) / nCount * (height - 3));
      thumb = std::clamp(thumb, nTop + 1, std::max(nTop + 1, nBottom - 1));
      console::dispOutAt(thumb, nCol, "█"_cp, a);
    }
    console::dispEnd();
  } else {
    // Everything fits, so the column is blanked, which also wipes a bar left from a longer list.
    for (int r = nTop; r <= nBottom; ++r) console::dispOutAt(r, nCol, " ", a);
  }
}

// ---------------------------------------------------------------------------
// BROWSER

eval::Value BROWSER(int nTop, int nLeft, int nHeight, int nWidth, const eval::Value& aItems, int& nPos, int& nRow,
                    const eval::Value& aKeys) {
  // The result's form tells the endings apart: the number 0 for nothing to list, an empty array
  // for leaving, and otherwise an array of 1-based positions.
  if (!aItems.isArray() || aItems.array()->items.empty() || nHeight <= 0) {
    nPos = 0;
    nRow = 0;
    return eval::Value(0);
  }
  const auto& items = aItems.array()->items;
  int n = static_cast<int>(items.size());
  std::vector<bool> marks(static_cast<std::size_t>(n), false);
  int pos = std::clamp(nPos, 1, n);
  // The row may not exceed pos - 1, or the window would begin before item 1: nPos 2 with nRow 5
  // becomes row 1.
  int row = std::clamp(nRow, 0, std::min(nHeight - 1, pos - 1));
  // An item is either a text or an array whose first element is the text to show.
  auto text = [&](int p) -> std::string {
    const eval::Value& v = items[static_cast<std::size_t>(p - 1)];
    if (v.isText()) return v.text();
    if (v.isArray() && !v.array()->items.empty() && v.array()->items[0].isText()) return v.array()->items[0].text();
    return "Unknown";
  };
  std::string colours = console::getColor();
  // The last column is kept for the scroll bar.
  int width = std::max(0, nWidth - 1);
  auto draw = [&] {
    console::dispBegin();
    int first = pos - row;
    for (int r = 0; r < nHeight; ++r) {
      int p = first + r;
      std::string line;
      if (p >= 1 && p <= n) line = (marks[static_cast<std::size_t>(p - 1)] ? "> " : "  ") + text(p);
      putSlot(nTop + r, nLeft, padRight(line, width), colours, p == pos ? 1 : 0);
    }
    VSCROLLBAR(nTop, nLeft + nWidth - 1, nTop + nHeight - 1, n, pos, row);
    console::dispEnd();
  };
  auto moveTo = [&](int p) {
    p = std::clamp(p, 1, n);
    // The mark moves inside the window first, and the list scrolls only at its edge. In five rows,
    // going from item 5 at row 4 to item 6 keeps row 4, so the window begins at item 2.
    row = std::clamp(row + (p - pos), 0, std::min(nHeight - 1, p - 1));
    pos = p;
  };
  // Pairs of key and action number. A block in aKeys answers with the same numbers; the marking
  // actions 10 to 13 have no default key and are reached only that way.
  static const int kDefaults[][2] = {{console::K_ESC, 1},       {console::K_ENTER, 2},      {console::K_DOWN, 3},
                                     {console::K_UP, 4},        {console::K_PGDN, 5},       {console::K_MWFORWARD, 4},
                                     {console::K_MWBACKWARD, 3}, {console::K_PGUP, 6},      {console::K_HOME, 7},
                                     {console::K_END, 8}};
  eval::Value result;
  for (;;) {
    draw();
    // Drops keys typed ahead, so a key acts on the list as it was last drawn.
    console::clearKeys();
    int k = console::inkeyWait(0);
    int action = 0;
    bool found = false;
    if (aKeys.isArray())
      for (const eval::Value& pair : aKeys.array()->items) {
        if (!pair.isArray() || pair.array()->items.size() < 2) continue;
        const auto& pv = pair.array()->items;
        if (!pv[0].isNumber() || static_cast<int>(pv[0].number()) != k) continue;
        eval::Value r = eval::evalValue(pv[1], eval::Args{items[static_cast<std::size_t>(pos - 1)], eval::Value(pos),
                                                          eval::Value(row + 1)});
        // A number replaces the key's default, and one without a case below, such as 0, makes the
        // key do nothing. Any other result lets the default action run. Only the first pair for a
        // key is tried.
        if (r.isNumber()) {
          action = static_cast<int>(r.number());
          found = true;
        }
        break;
      }
    if (!found)
      for (const auto& d : kDefaults)
        if (d[0] == k) {
          action = d[1];
          break;
        }
    int page = std::max(1, nHeight);
    switch (action) {
      case 1: result = eval::Value::newArray(); break;
      case 2: {
        std::vector<eval::Value> out;
        for (int p = 1; p <= n; ++p)
          if (marks[static_cast<std::size_t>(p - 1)]) out.emplace_back(p);
        // Marks take precedence over the current item, which is returned only when nothing is
        // marked.
        if (out.empty()) out.emplace_back(pos);
        result = eval::Value::array(std::move(out));
        break;
      }
      case 3: moveTo(pos + 1); break;
      case 4: moveTo(pos - 1); break;
      case 5:
        if (pos + page > n) moveTo(n);
        else pos += page;
        break;
      case 6:
        if (pos - page < 1) moveTo(1);
        else pos -= page;
        // Near the start the kept row may be too large: from item 12 at row 5, ten up gives item
        // 2, so the row drops to 1.
        row = std::min(row, pos - 1);
        break;
      case 7: pos = 1; row = 0; break;
      case 8: pos = n; row = std::min(nHeight - 1, n - 1); break;
      case 10: marks[static_cast<std::size_t>(pos - 1)] = !marks[static_cast<std::size_t>(pos - 1)]; break;
      case 11: std::fill(marks.begin(), marks.end(), true); break;
      case 12: std::fill(marks.begin(), marks.end(), false); break;
      case 13: marks.flip(); break;
      default: break;
    }
    // The result stays nil until action 1 or 2 sets it; the other actions go round again.
    if (!result.isNil()) break;
  }
  nPos = pos;
  nRow = row;
  return result;
}

// ---------------------------------------------------------------------------
// Context menus

namespace {

struct ContextEntry {
  // Top, left, bottom and right, all inclusive.
  int area[4];
  std::vector<eval::Value> captions;
  // Matched to captions by index: choosing caption 2 runs block 2.
  std::vector<eval::Value> blocks;
};
// Per thread: the context menus belong to the regions of a window's own screen.
thread_local std::vector<ContextEntry> gContext;
thread_local std::vector<ContextEntry> gSavedContext;

// Demands exactly four elements and leaves out untouched when it returns false.
bool areaOf(const eval::Value& v, int out[4]) {
  if (!v.isArray() || v.array()->items.size() != 4) return false;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<int>(v.array()->items[static_cast<std::size_t>(i)].number());
  return true;
}

}  // namespace

bool ADDCONTEXTMENU(const eval::Value& aArea, const eval::Value& aItems) {
  int area[4];
  if (!areaOf(aArea, area)) {
    alertBox("Błędny pierwszy parametr."_cp);
    return false;
  }
  if (!aItems.isArray()) {
    alertBox("Błędny drugi parametr."_cp);
    return false;
  }
  const auto& parts = aItems.array()->items;
  std::vector<eval::Value> caps, blocks;
  if (parts.size() >= 1 && parts[0].isArray()) caps = parts[0].array()->items;
  if (parts.size() >= 2 && parts[1].isArray()) blocks = parts[1].array()->items;
  // A rectangle already registered with the same four edges gets the new entries appended to its
  // menu. Captions and blocks are joined separately, so both lists must be equally long on each
  // call, or the later captions run the wrong blocks.
  for (ContextEntry& e : gContext)
    if (std::equal(std::begin(e.area), std::end(e.area), std::begin(area))) {
      e.captions.insert(e.captions.end(), caps.begin(), caps.end());
      e.blocks.insert(e.blocks.end(), blocks.begin(), blocks.end());
      return true;
    }
  ContextEntry e;
  std::copy(std::begin(area), std::end(area), std::begin(e.area));
  e.captions = std::move(caps);
  e.blocks = std::move(blocks);
  gContext.push_back(std::move(e));
  return true;
}

void CLEARCONTEXT(bool lSaved) {
  (lSaved ? gSavedContext : gContext).clear();
}

void SETCONTEXT() {
  gContext = std::move(gSavedContext);
  gSavedContext.clear();
}

// Compares all four edges for equality and does not test for overlap. Returns the entry's 1-based
// number in the order of registration, or 0.
int SCANCOORD(const eval::Value& aArea) {
  int area[4];
  if (!areaOf(aArea, area)) return 0;
  for (std::size_t i = 0; i < gContext.size(); ++i)
    if (std::equal(std::begin(area), std::end(area), std::begin(gContext[i].area))) return static_cast<int>(i) + 1;
  return 0;
}

// True means that the cell lies in a registered rectangle, even when the user then chose nothing.
// Where rectangles overlap, the one registered first wins.
bool SCANCONTEXT(int nRow, int nCol) {
  ContextEntry hit;
  bool found = false;
  for (const ContextEntry& e : gContext)
    if (nRow >= e.area[0] && nRow <= e.area[2] && nCol >= e.area[1] && nCol <= e.area[3]) {
      // Works on a copy, because the block run below may itself add or clear context menus and
      // change the list.
      hit = e;
      found = true;
      break;
    }
  if (!found) return false;
  std::vector<std::string> caps;
  for (const eval::Value& c : hit.captions) caps.push_back(c.isText() ? c.text() : std::string());
  int r = choiceBox(caps, nRow, nCol);
  // No choice, or a caption without a block, runs nothing.
  if (r >= 1 && r <= static_cast<int>(hit.blocks.size())) eval::evalValue(hit.blocks[static_cast<std::size_t>(r - 1)]);
  return true;
}

// ---------------------------------------------------------------------------
// Placing a menu.

void MENUDATA(int& row, int& col, int parentPosition) {
  // A parent position of -1 places the menu at the fixed first cell. Otherwise row and col come in
  // as the parent menu's place and go out one row down and ten columns to the right.
  if (parentPosition == -1) {
    row = 3;
    col = 2;
  } else {
    row += 1;
    col += 10;
  }
}

// Only moves the place up or left, never down or right. With lastRow 24 and 5 items the row is at
// most 16; with lastCol 79 and a longest text of 20 the column is at most 56. Large menus can give
// negative values, which layOut raises to 0.
void fitMenu(int& row, int& col, const std::vector<std::string>& items, int lastRow, int lastCol) {
  std::size_t longest = 0;
  for (const auto& item : items) longest = std::max(longest, item.size());
  row = std::min(row, lastRow - (int(items.size()) + 3));
  col = std::min(col, lastCol - (int(longest) + 3));
}

void CHECKMENUPOS(int& row, int& col, const std::vector<std::string>& items) {
  fitMenu(row, col, items, console::maxRow(), console::maxCol());
}

// ---------------------------------------------------------------------------

namespace {

// The functions from here on adapt the C++ interfaces to the parameter types used in the
// registration table below; reference parameters carry a changed choice, position or place.
int vachoiceFn(int t, int l, eval::Value items, std::optional<int> start, std::string title, eval::Value help) {
  return VACHOICE(t, l, items, start, title, help);
}
int hachoiceFn(int r, int c, std::optional<int> gap, eval::Value items, eval::Value u, std::optional<int> start,
               eval::Value help, eval::Value area) {
  return HACHOICE(r, c, gap, items, u, start, help, area);
}
void setkbufferFn(std::string k) { SETKBUFFER(k); }
int menupionFn(int r, int c, std::string& ch, std::string w) { return MENUPION(r, c, ch, w); }
int menupozFn(int r, std::string& ch, std::string w) { return MENUPOZ(r, ch, w); }
void menstartFn(eval::ArrayPtr a, int p) { MEN_START(a, p); }
void vscrollFn(int t, int c, int b, int n, int cur, int rel) { VSCROLLBAR(t, c, b, n, cur, rel); }
eval::Value browserFn(int t, int l, int h, int w, eval::Value items, int& pos, int& row, eval::Value keys) {
  return BROWSER(t, l, h, w, items, pos, row, keys);
}
bool addctxFn(eval::Value a, eval::Value i) { return ADDCONTEXTMENU(a, i); }
void clearctxFn(bool s) { CLEARCONTEXT(s); }
void setctxFn() { SETCONTEXT(); }
bool scanctxFn(int r, int c) { return SCANCONTEXT(r, c); }
int scancoordFn(eval::Value a) { return SCANCOORD(a); }
void menudataFn(int& row, int& col, int parent) { MENUDATA(row, col, parent); }
void checkmenuposFn(int& row, int& col, eval::Value items) {
  std::vector<std::string> texts;
  if (items.isArray())
    for (const auto& v : items.array()->items) texts.push_back(v.isText() ? v.text() : std::string());
  CHECKMENUPOS(row, col, texts);
}

}  // namespace

// The names under which evaluated code reaches these functions. A new one needs an adapter above
// and a row here.
constexpr eval::FnRow kMenuFunctions[] = {
    {"VACHOICE", eval::typed<&vachoiceFn>},     {"HACHOICE", eval::typed<&hachoiceFn>},
    {"SETKBUFFER", eval::typed<&setkbufferFn>}, {"MENUPION", eval::typed<&menupionFn>},
    {"MENUPOZ", eval::typed<&menupozFn>},       {"MEN_START", eval::typed<&menstartFn>},
    {"VSCROLLBAR", eval::typed<&vscrollFn>},    {"MENUKER", eval::typed<&MENUKER>},
    {"BROWSER", eval::typed<&browserFn>},       {"ADDCONTEXTMENU", eval::typed<&addctxFn>},
    {"CLEARCONTEXT", eval::typed<&clearctxFn>}, {"SETCONTEXT", eval::typed<&setctxFn>},
    {"SCANCONTEXT", eval::typed<&scanctxFn>},   {"SCANCOORD", eval::typed<&scancoordFn>},
    {"MENUDATA", eval::typed<&menudataFn>},     {"CHECKMENUPOS", eval::typed<&checkmenuposFn>},
};

void registerMenuFunctions() { eval::registerFunctions(kMenuFunctions); }

}  // namespace zux::ui
