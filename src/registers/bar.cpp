// The bar of a form and its key loop, and the bar row.
#include <cmath>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "registers/state.hpp"
#include "ui/application.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::registers {

using namespace detail;
namespace con = zux::console;

namespace {

// One label as laid out on the bar. Its index in the vector and its `pos` differ once a label has
// been skipped: from {"Add", "", "Quit"} the items at 0 and 1 have positions 1 and 3.
struct BarItem {
  std::string text;
  int pos = 0;  // in the caller's array
  int col = 0;  // screen column
  std::string help;
};

// Items whose label is a non-empty text, nGap blanks apart, as many as fit
// within column 80.
std::vector<BarItem> layOut(int nCol, int nGap, const Value& aItems, const Value& aHelp) {
  std::vector<BarItem> out;
  if (!aItems.isArray()) return out;
  const auto& items = aItems.array()->items;
  int col = nCol;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].isText() || items[i].text().empty()) continue;
    int len = static_cast<int>(items[i].text().size());
    // The gap after a label counts too: with nGap 2, ten characters fit at column 68 but not at
    // 69. The first label that doesn't fit ends the bar, even if a later one is shorter.
    if (col + len + nGap > 80) break;
    BarItem b;
    b.text = items[i].text();
    b.pos = static_cast<int>(i) + 1;
    b.col = col;
    if (aHelp.isArray() && i < aHelp.array()->items.size() && aHelp.array()->items[i].isText())
      b.help = aHelp.array()->items[i].text();
    out.push_back(std::move(b));
    col += len + nGap;
  }
  return out;
}

int indexOfPos(const std::vector<BarItem>& items, int pos) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].pos == pos) return static_cast<int>(i);
  return -1;
}

// The blanks between labels belong to no item, so a click there gives -1.
int itemAt(const std::vector<BarItem>& items, int nRow, int r, int c) {
  if (r != nRow) return -1;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (c >= items[i].col && c < items[i].col + static_cast<int>(items[i].text.size())) return static_cast<int>(i);
  return -1;
}

// The keys that leave the bar with a code of their own.
int navigationCode(int k) {
  // 0 stands for "not one of these", which lets the key loop go on to its mouse and letter
  // branches.
  static const std::pair<int, int> codes[] = {{con::K_F2, 19},   {con::K_UP, 11},   {con::K_DOWN, 12},
                                              {con::K_HOME, 13}, {con::K_END, 14},  {con::K_PGUP, 18},
                                              {con::K_PGDN, 17}};
  for (const auto& [key, code] : codes)
    if (k == key) return code;
  return 0;
}

unsigned char firstLetter(const std::string& s) {
  std::size_t p = s.find_first_not_of(' ');
  return p == std::string::npos ? 0 : con::upper852(static_cast<unsigned char>(s[p]));
}

// A select click on the active part's list: its scroll marks give Down / Up, a
// record row the distance from the current record (bar codes 21 / 20).
int listClick(int r, int c) {
  FormState& s = state();
  Part& part = activePart();
  if (part.area <= 0) return 0;
  // The marks stand one column right of the area, so they are tested before the bounds check
  // below, which would turn that column away.
  if (c == part.right + 1) {
    if (r == part.bottom) return 12;
    if (r == part.top) return 11;
  }
  if (part.rows <= 0 || part.empty || r < part.top || r > part.bottom || c < part.left || c > part.right) return 0;
  int inBox = r - part.top + 1;
  int distance = static_cast<int>(std::floor(static_cast<double>(inBox - part.rows * part.position - 1) / part.rows));
  // Kept within the records shown: with 5 shown and position 3, from -3 to 1.
  distance = std::clamp(distance, -part.position, std::max(0, part.shown - 1 - part.position));
  if (distance == 0) return 0;
  // The code returned tells only the direction; the number of records travels in the shared state.
  s.clickDistance = std::abs(distance);
  return distance > 0 ? 21 : 20;
}

}  // namespace

// Returns 0 when the bar is left or has no items, the chosen item's position counted from 1, or
// the code of a key or list click. Once items are laid out, every return goes through `result`, so
// nCurrent follows the highlight.
int EWCHOICE(int nRow, int nCol, int nGap, const Value& aItems, int& nCurrent, std::optional<int> nStart,
             const Value& aHelp) {
  FormState& s = state();
  std::vector<BarItem> items = layOut(nCol, nGap, aItems, aHelp);
  if (items.empty()) return 0;
  int cur = indexOfPos(items, nCurrent);
  if (cur < 0 && nStart) cur = indexOfPos(items, *nStart);
  if (cur < 0) cur = 0;
  int version = s.barVersion;
  const int shape = con::setCursor(con::SC_NONE);
  const int mask = con::setEventMask(con::INKEY_ALL);
  ScopeGuard back([&] {
    con::setCursor(shape);
    con::setEventMask(mask);
  });
  auto draw = [&] {
    con::dispBegin();
    const std::string bar = ui::C_R1(), lit = ui::C_I1();
    // Blanked to the screen's edge first, so that labels gone after a rebuild don't stay visible.
    ui::put(nRow, nCol, std::string(static_cast<std::size_t>(std::max(0, con::maxCol() + 1 - nCol)), ' '), bar);
    for (std::size_t i = 0; i < items.size(); ++i)
      ui::put(nRow, items[i].col, items[i].text, static_cast<int>(i) == cur ? lit : bar);
    con::dispEnd();
  };
  // Lays the bar out again when its version has moved, keeping the highlight by position, as
  // indexes may shift. The list can come back empty, so callers check before using `cur`.
  auto rebuild = [&] {
    if (s.barVersion == version) return;
    version = s.barVersion;
    int pos = items[static_cast<std::size_t>(cur)].pos;
    items = layOut(nCol, nGap, aItems, aHelp);
    cur = std::max(0, indexOfPos(items, pos));
  };
  auto result = [&](int code) {
    if (!items.empty()) nCurrent = items[static_cast<std::size_t>(cur)].pos;
    return code;
  };
  for (;;) {
    rebuild();
    if (items.empty()) return result(0);
    draw();
    const BarItem& it = items[static_cast<std::size_t>(cur)];
    // Skipped while keys are waiting, so queued keys aren't held up by drawing hints.
    if (con::nextKey() == 0) ui::helpLine(ui::helpItem(it.help));
    int k = ui::application().menuKeyWait();
    int n = static_cast<int>(items.size());
    if (k == con::K_ESC) return result(0);
    if (k == con::K_ENTER) return result(it.pos);
    if (k == con::K_F1) {
      ui::helpText(ui::helpItem(it.help));
    } else if (k == con::K_SH_F1) {
      ui::helpEdit(it.help);
    } else if (k != 0 && con::hasKey(k)) {
      // A hot key: its block may set the bar code (23 hands the form over).
      Value code(99);
      // The block gets `code` by reference; left alone, or set to something other than a number,
      // it yields 99.
      eval::Args a{Value("EWCHOICE"), Value(0), Value("")};
      a.pushRef(&code);
      con::callKey(k, a);
      con::setLastKey(0);
      // The block may have changed the bar, so nCurrent is taken from the new layout.
      rebuild();
      return result(code.isNumber() ? static_cast<int>(code.number()) : 99);
    } else if (k == con::K_LEFT) {
      cur = cur == 0 ? n - 1 : cur - 1;
    } else if (k == con::K_RIGHT) {
      cur = cur == n - 1 ? 0 : cur + 1;
    } else if (int code = navigationCode(k)) {
      return result(code);
    } else if (ui::isContextClick(k)) {
      ui::SCANCONTEXT(con::mouseRow(), con::mouseCol());
    } else if (ui::isSelectClick(k)) {
      int r = con::mouseRow(), c = con::mouseCol();
      // The list comes first; a click on the current record gives 0 and falls through to the bar.
      if (int code = listClick(r, c)) return result(code);
      int i = itemAt(items, nRow, r, c);
      if (i >= 0) cur = i;
    } else if (ui::isSelectDouble(k)) {
      int i = itemAt(items, nRow, con::mouseRow(), con::mouseCol());
      if (i >= 0) {
        cur = i;
        return result(items[static_cast<std::size_t>(i)].pos);
      }
    } else if (ui::isContextDouble(k)) {
      con::clearKeys();
      con::setLastKey(con::K_ESC);
      return result(0);
    } else if (k >= 32 && k <= 255) {
      unsigned char want = con::upper852(static_cast<unsigned char>(k));
      // Searched from the first item, not from the highlight: of two labels with the same letter,
      // the left one is always chosen.
      for (int i = 0; i < n; ++i)
        if (firstLetter(items[static_cast<std::size_t>(i)].text) == want) {
          cur = i;
          return result(items[static_cast<std::size_t>(i)].pos);
        }
    }
  }
}

// Returns the row set before, so a caller can put it back; without an argument it only reads.
int MW_LINIA(std::optional<int> row) {
  // Each thread draws its own screen: register windows keep their own bar row.
  thread_local int current = 0;
  int prev = current;
  if (row) current = *row;
  return prev;
}

}  // namespace zux::registers
