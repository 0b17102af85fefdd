// The pick list EWIDTAB: a framed list of the current work area's records in a
// scope, drawn by the "Ds_" callback of its name, with its key loop POMTAB and
// the incremental search SZUKLIT.
#include <algorithm>
#include <vector>

#include "data/by_name.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/callback.hpp"
#include "registers/callback_internal.hpp"
#include "registers/form.hpp"
#include "registers/state.hpp"
#include "ui/alert.hpp"
#include "ui/support.hpp"

namespace zux::registers {

using namespace zux::literals;
using namespace cb;
using eval::Args;
namespace con = zux::console;

namespace {

// What the search handler of the innermost pick list needs.
struct Search {
  // A length of 0 both hides the field (showSearch returns early) and refuses every character in
  // SZUKLIT.
  int row = 0, col = 0, length = 0;
  std::string typed;
};
// A stack, because a list's handler or tab action may open another list: POMTAB pushes one entry
// and pops it on the way out, so the outer list finds its typed text again.
thread_local std::vector<Search> t_search;

int num(const Value& v, int dflt) { return v.isNumber() ? static_cast<int>(v.number()) : dflt; }
bool flag(const Value& v, bool dflt) { return v.isLogical() ? v.logical() : dflt; }
std::string textOf(const Value& v) { return v.isText() ? v.text() : std::string(); }

void showSearch() {
  if (t_search.empty()) return;
  const Search& s = t_search.back();
  if (s.length <= 0) return;
  std::string prefix = eval::varValue("ZM_SS").value_or(Value()).isText() ? eval::varGet("ZM_SS").text() : "";
  std::string shown = prefix + s.typed;
  // Padding to the full length wipes characters removed by backspace: prefix "AB", length 5 and
  // typed "X" give "ABX" and four blanks.
  shown.resize(prefix.size() + static_cast<std::size_t>(s.length), ' ');
  ui::put(s.row, s.col, shown, ui::C_I());
}

// The scope's prefix followed by the typed text, and whether the current
// record's key begins with it.
std::string target() {
  Value scope = S_F();
  std::string prefix;
  // A block is run and a text is evaluated as an expression; a blank text is not evaluated and
  // leaves the prefix empty.
  if (scope.isBlock()) prefix = detail::keyText(eval::evalValue(scope));
  else if (scope.isText() && !text::trim(scope.text()).empty()) prefix = detail::keyText(eval::evaluate(scope.text()));
  return prefix + (t_search.empty() ? std::string() : t_search.back().typed);
}
bool keyBegins(const std::string& t) {
  std::string key = detail::keyText(detail::currentKey());
  return key.size() >= t.size() && key.compare(0, t.size(), t) == 0;
}

bool isNavigation(int k) {
  switch (k) {
    case con::K_UP:
    case con::K_DOWN:
    case con::K_PGUP:
    case con::K_PGDN:
    case con::K_HOME:
    case con::K_END:
    case con::K_MWFORWARD:
    case con::K_MWBACKWARD: return true;
    default: return ui::isSelectClick(k) || ui::isSelectDouble(k);
  }
}

// Moves the highlight within the page towards the typed text; true when a
// record on the page begins with it.
bool withinPage(const std::string& t) {
  // Relies on the keys rising in record order: from key "KOT" the target "M" is searched
  // downwards, from "ZUK" upwards. Changes the row only on success.
  xbase::Area& a = xbase::workspace().area();
  const uint32_t from = a.recno();
  const int fromRow = PR();
  std::string key = detail::keyText(detail::currentKey());
  const int dir = key.compare(0, t.size(), t) < 0 ? 1 : -1;
  int row = fromRow;
  for (;;) {
    if (dir > 0 ? row >= lastPageRow() : row <= 0) break;
    if (!stepScope(dir)) break;
    row += dir;
    std::string k = detail::keyText(detail::currentKey()).substr(0, t.size());
    if (k == t) {
      PR.set(row);
      return true;
    }
    // Once a key has passed the target, no later one in this direction can match.
    if (dir > 0 ? k > t : k < t) break;
  }
  // The steps moved the record, so it is put back together with its row before the caller tries a
  // seek.
  a.goTo(from);
  PR.set(fromRow);
  return false;
}

}  // namespace

// Works from the last key, not from its argument. The result steers POMTAB: 1 chooses the record,
// 0 leaves the list, 2 goes on.
int SZUKLIT(int) {
  const int k = con::lastKey();
  if (k == con::K_ENTER) return 1;
  if (k == con::K_ESC) return 0;
  if (t_search.empty()) return 2;
  Search& s = t_search.back();
  // POMTAB has already moved the highlight, so the typed text no longer fits the record and the
  // search starts anew.
  if (isNavigation(k)) {
    s.typed.clear();
    showSearch();
    return 2;
  }
  if (k == con::K_BS) {
    if (!s.typed.empty()) s.typed.pop_back();
    showSearch();
    return 2;
  }
  if (k < 32 || k > 228) return 2;
  if (static_cast<int>(s.typed.size()) >= s.length) return 2;
  unsigned char c = static_cast<unsigned char>(k);
  Value upper = eval::varValue(kUpper).value_or(Value());
  // The mere presence of a logical kUpper variable switches the capitals off; whether it is true
  // or false makes no difference.
  if (!(eval::varExists(kUpper) && upper.isLogical())) c = con::upper852(c);
  s.typed.push_back(static_cast<char>(c));
  showSearch();
  if (!selectArea()) return 2;
  xbase::Area& a = xbase::workspace().area();
  const std::string t = target();
  // Cheapest way first: the current record, then the page already drawn, and only then a seek with
  // a redraw.
  if (keyBegins(t)) return 2;
  if (withinPage(t)) return 2;
  const uint32_t from = a.recno();
  // A seek needs an active order, and the record it lands on must also begin with the text and
  // pass ISE_F, or it counts as not found.
  if (a.order() > 0 && a.seek(Value(t)) && keyBegins(t) && ISE_F()) {
    drawPage();
    return 2;
  }
  // Nothing begins with it: a tone, the character goes, the record stays.
  con::tone(440, 1);
  s.typed.pop_back();
  showSearch();
  // The failed seek may have moved the record pointer; without this it would no longer match the
  // lit row.
  a.goTo(from);
  return 2;
}

// Reads the arguments by position; a value of the wrong type gives the default instead of an
// error.
PickList pickListFrom(const Args& a) {
  PickList d;
  d.top = num(a[0], 0);
  d.left = num(a[1], 0);
  d.bottom = num(a[2], 0);
  d.right = num(a[3], 0);
  d.scope = a[4];
  d.filter = a[5];
  d.name = text::trim(textOf(a[6]));
  d.search = flag(a[12], false);
  // The search flag is read before the handler because it supplies the default one; a handler
  // named by the caller takes precedence over SZUKLIT.
  d.handler = a[7].isText() && !text::trim(a[7].text()).empty() ? a[7] : (d.search ? Value("SZUKLIT") : Value());
  d.row = num(a[8], 0);
  d.frame = flag(a[9], true);
  d.header = textOf(a[10]);
  d.keyHint = flag(a[11], false);
  d.searchLen = num(a[13], 0);
  d.searchCol = num(a[14], d.left);
  // At least 1, since setUpList and EWIDTAB divide by it.
  d.rowsPerRecord = std::max(1, num(a[15], 1));
  d.helpName = textOf(a[16]);
  d.tabAction = a[17];
  d.ownWindow = flag(a[18], false);
  return d;
}

namespace {

// Publishes the description in the list's variables, where the moving, drawing and mouse functions
// find it. declareVariables must have run in the caller's private scope first.
void setUpList(const PickList& d) {
  X_WP.set(d.top);
  X_KP.set(d.left);
  X_WK.set(d.bottom);
  X_KK.set(d.right);
  SELS.set(Value(xbase::workspace().current()));
  S_F.set(d.scope.isBlock() || d.scope.isText() ? d.scope : Value(""));
  // A blank filter becomes the expression for true, so that there is always something to evaluate.
  E_F.set(d.filter.isText() && !text::trim(d.filter.text()).empty() ? d.filter : Value(".T."));
  NT.set(Value(d.name));
  X_LIN.set(d.rowsPerRecord);
  std::vector<Value> names(10, Value(""));
  names[0] = Value("Ds_" + d.name);
  AM_P.set(Value::array(std::move(names)));
  const int lin = d.rowsPerRecord;
  // Only whole records count: rows 5 to 12 with 3 rows each give 2 records and a last used row of
  // 10, leaving rows 11 and 12 empty.
  X_IL.set(std::max(1, (d.bottom - d.top + 1) / lin));
  X_WKL.set(d.top + X_IL() * lin - 1);
  IL_REK.set(1);
  const int col = d.right + 1;
  // When the list reaches the screen's right edge there is no column beside it to save.
  if (col <= con::maxCol()) {
    POD_S1.set(Value(con::saveScreen(d.top, col, d.top, col)));
    POD_S2.set(Value(con::saveScreen(X_WKL(), col, X_WKL(), col)));
  }
}

void pickClick(int k) {
  const int r = con::mouseRow(), c = con::mouseCol();
  if (MOUSEINDOWN(r, c)) {
    LDOWN();
    return;
  }
  if (MOUSEINUP(r, c)) {
    LUP();
    return;
  }
  (void)k;
  if (MOUSEINLIST(X_WP(), X_KP(), X_WKL(), X_KK(), r, c) == 0) return;
  int distance = HITTEST(X_WP(), X_KP(), X_WKL(), X_KK(), r, c, PR(), X_LIN());
  // Keeps the move on the page: with PR() 2 and PEL_STR() 5 it may be -2 to 2. The inner maximum
  // keeps the bounds in order when the page has no rows.
  distance = std::clamp(distance, -PR(), std::max(0, PEL_STR() - 1 - PR()));
  long moved = skipScope(distance);
  // skipScope gives the records moved without a sign, so the direction comes from the distance; if
  // fewer could be moved, the row follows only that far.
  PR.set(PR() + static_cast<int>(distance > 0 ? moved : -moved));
}

void tabAction(const PickList& d) {
  if (eval::varExists(kPodTab)) {
    data::callRequiredByText("Tab_" + d.name);
    return;
  }
  if (!d.tabAction.isBlock()) return;
  Args a;
  // Passed by reference, so the block can change the list's own state. The order is what the
  // blocks rely on.
  for (const char* name : {X_WP.name, X_KP.name, X_WK.name, X_KK.name, S_F.name, E_F.name, NT.name, PR.name,
                           X_LIN.name, X_IL.name, PEL_STR.name})
    a.pushRef(eval::varRef(name));
  eval::evalValue(d.tabAction, a);
}

}  // namespace

// Returns 1 with the area on the chosen record, 0 when the list is left or has nothing to show.
int POMTAB(const PickList& d) {
  eval::ProcFrame frame("POMTAB");
  eval::PrivateScope privates;
  declareVariables(privates);
  // Set again even after EWIDTAB did so, because that may since have shrunk the rectangle or
  // shifted it into a window.
  setUpList(d);
  // The search line is the row below the list, which EWIDTAB's frame leaves free for it.
  t_search.push_back({d.bottom + 1, d.searchCol, d.search ? d.searchLen : 0, {}});
  detail::ScopeGuard back([] { t_search.pop_back(); });
  if (!selectArea()) return 0;
  if (!ISE_F() && !SCOPEHOME(S_F())) return 0;
  PR.set(std::clamp(d.row, 0, X_IL() - 1));
  drawPage();
  showSearch();
  const int mask = con::setEventMask(con::INKEY_ALL);
  detail::ScopeGuard maskBack([mask] { con::setEventMask(mask); });
  // A mouse move leaves the bar lit, so it is not put out and drawn again for each movement.
  bool lit = false;
  for (;;) {
    if (!lit) ZAPL_REK();
    int k = con::inkeyWait(0);
    lit = k == con::K_MOUSEMOVE;
    if (!lit) ZGAS_REK();
    bool choose = false;
    if (ui::isSelectClick(k)) {
      pickClick(k);
    } else if (ui::isSelectDouble(k)) {
      pickClick(k);
      // The first part of a double click moves the highlight; it chooses only if it fell on the
      // list, not on the arrows.
      choose = MOUSEINLIST(X_WP(), X_KP(), X_WKL(), X_KK(), con::mouseRow(), con::mouseCol()) > 0;
    } else if (ui::isContextDouble(k)) {
      choose = MOUSEINLIST(X_WP(), X_KP(), X_WKL(), X_KK(), con::mouseRow(), con::mouseCol()) > 0;
    } else {
      switch (k) {
        case con::K_HOME: LHOME(); break;
        case con::K_END: LEND(); break;
        case con::K_PGDN: LPGDN(); break;
        case con::K_PGUP: LPGUP(); break;
        case con::K_UP:
        case con::K_MWFORWARD: LUP(); break;
        case con::K_DOWN:
        case con::K_MWBACKWARD: LDOWN(); break;
        case con::K_F1: ui::helpText(ui::helpItem(d.helpName)); break;
        case con::K_SH_F1: ui::helpEdit(d.helpName); break;
        case con::K_TAB:
        case con::K_ALT_F1: tabAction(d); break;
        default: break;
      }
    }
    if (choose) return 1;
    // The handler runs after the built-in keys and replaces the meaning of Enter and Esc: with one
    // set, only its 1 or 0, or a double click, ends the loop. A result that is no number counts as
    // 2.
    if (d.handler.isText()) {
      Args args{Value(PR())};
      Value r = data::callRequiredByText(text::trim(d.handler.text()), args);
      int code = r.isNumber() ? static_cast<int>(r.number()) : 2;
      if (code == 1) return 1;
      if (code == 0) return 0;
    } else if (k == con::K_ENTER) {
      return 1;
    } else if (k == con::K_ESC) {
      return 0;
    }
  }
}

// Fits the list to the records there are, draws the surroundings and leaves the keys to POMTAB,
// whose result it returns.
int EWIDTAB(const PickList& given) {
  eval::ProcFrame frame("EWIDTAB");
  PickList d = given;
  eval::PrivateScope privates;
  declareVariables(privates);
  setUpList(d);
  // The frame: the scope's first record, or nothing to show.
  if (!selectArea()) return 0;
  if (!ISE_F() && !SCOPEHOME(S_F())) {
    ui::alert("Brak pozycji.");
    return 0;
  }
  const int lin = d.rowsPerRecord;
  const int perPage = std::max(1, (d.bottom - d.top + 1) / lin);
  // The current record's row: as asked, or lower so that the page is full.
  xbase::Area& a = xbase::workspace().area();
  const uint32_t current = a.recno();
  // Looks at most a page ahead and back, returning to the record after each count.
  int after = static_cast<int>(skipScope(perPage - 1));
  a.goTo(current);
  int before = static_cast<int>(skipScope(-(perPage - 1)));
  a.goTo(current);
  const int count = std::min(perPage, before + 1 + after);
  // A framed list shrinks around few records: top 5 with 3 one-row records ends at row 7.
  if (d.frame && count < perPage) d.bottom = d.top + count * lin - 1;
  // With 10 rows, 2 records after and 9 before, the lowest row allowed is 10 - 1 - 2 = 7, so an
  // asked row 0 becomes 7 and the page is full.
  d.row = std::clamp(std::max(d.row, count - 1 - after), 0, std::min(before, count - 1));
  const int boxTop = d.top - 1 - (d.header.empty() ? 0 : 1);
  const int boxBottom = d.bottom + 1 + (d.search ? 1 : 0);
  bool window = false;
  if (d.ownWindow) {
    const int wTop = d.frame ? boxTop : d.top, wLeft = d.frame ? d.left - 1 : d.left;
    const int wBottom = d.frame ? boxBottom : d.bottom + (d.search ? 1 : 0), wRight = d.frame ? d.right + 1 : d.right;
    ui::DLGALERTPROLOG(wTop, wLeft, wBottom - wTop + 1, wRight - wLeft + 1, ui::C_S(), false, std::nullopt, false,
                       true, false, false);
    window = true;
    // From here on coordinates count from the window's corner: left 10 in a frame starting at
    // column 9 becomes 1.
    d.top -= wTop;
    d.bottom -= wTop;
    d.left -= wLeft;
    d.right -= wLeft;
    d.searchCol -= wLeft;
  }
  detail::ScopeGuard close([window] {
    if (window) ui::DLGALERTEPILOG();
  });
  if (d.keyHint) {
    const int bar = MW_LINIA();
    con::scroll(bar, 0, bar, con::maxCol());
    con::say(bar, 0, "Strzałki, Home, End, PgUp ,PgDn - przeglądanie    Esc - koniec przeglądania"_cp);
  }
  if (d.frame) {
    // Worked out again because boxTop was taken before the shift into the window.
    const int top = d.top - 1 - (d.header.empty() ? 0 : 1);
    con::boxSingle(top, d.left - 1, d.bottom + 1 + (d.search ? 1 : 0), d.right + 1);
    if (!d.header.empty()) con::say(d.top - 1, d.left, d.header);
  }
  return POMTAB(d);
}

}  // namespace zux::registers
