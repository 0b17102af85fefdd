// Drop-down lists over arrays, the validators of VALID blocks, and the form
// functions as the evaluator reaches them.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"
#include "ui/form.hpp"
#include "ui/support.hpp"

namespace zux::ui {

using namespace zux::literals;
using console::Get;
using console::GetPtr;

namespace {


// Gives the inner list at index i of a drop-down array: 0 holds the labels, 1 the values. The
// pointer leads into the array itself, so pushing through it changes the caller's list. It is null
// when dd is not an array, has fewer than three items or holds something else than an array at i;
// callers test it before use.
std::vector<eval::Value>* part(const eval::Value& dd, int i) {
  if (!dd.isArray() || dd.array()->items.size() < 3) return nullptr;
  eval::Value& p = dd.array()->items[static_cast<std::size_t>(i)];
  if (!p.isArray()) return nullptr;
  return &p.array()->items;
}

// A label that is not text counts as an empty string, so it adds nothing to the width and shows as
// blanks.
std::string labelText(const eval::Value& v) { return v.isText() ? v.text() : std::string(); }

// Width in bytes of the longest label, and 0 when there is no label list. The display functions
// pad to it, so the shown text keeps its width whichever entry is current.
int longest(const eval::Value& dd) {
  std::size_t w = 0;
  if (auto* labels = part(dd, 0))
    for (const eval::Value& l : *labels) w = std::max(w, labelText(l).size());
  return static_cast<int>(w);
}

// The padded label of a value, or question marks when the value is not listed.
std::string shownLabel(const eval::Value& dd, const eval::Value& value) {
  int w = longest(dd);
  int p = DDARPOSITION(value, dd);
  auto* labels = part(dd, 0);
  if (p == 0 || !labels || p > static_cast<int>(labels->size())) return std::string(static_cast<std::size_t>(w), '?');
  return padRight(labelText((*labels)[static_cast<std::size_t>(p - 1)]), w);
}

}  // namespace

// A pick list in a modal child window under (or over) a cell of the current
// window: Up, Down, PgUp, PgDn, Home, End move, Enter chooses, Esc leaves.
// Returns the chosen 1-based index, 0 on Esc.
int pickList(int row, int col, const std::vector<std::string>& labels, int start) {
  int n = static_cast<int>(labels.size());
  // An empty list returns the same 0 as Esc, before a window is opened.
  if (n == 0) return 0;
  int shown = std::min(10, n);
  int width = 0;
  for (const std::string& l : labels) width = std::max(width, static_cast<int>(l.size()));
  int rows = shown + 2, cols = width + 2;
  int top = console::windowTop() + row + 1;
  int left = console::windowLeft() + col;
  // When the list would run past the bottom of the desktop it moves above the cell. With 25
  // desktop rows, a window at row 0, cell row 20 and 5 labels, rows is 7 and top 21; 28 exceeds
  // 25, so top becomes 13 and the box covers rows 13 to 19.
  if (top + rows > console::desktopRows()) top = console::windowTop() + row - rows;
  top = std::max(0, top);
  // The inner max keeps the upper bound from going below 0 when the list is wider than the
  // desktop; std::clamp requires the lower bound not to exceed the upper.
  left = std::clamp(left, 0, std::max(0, console::desktopCols() - cols));
  std::string colourBefore = console::setColor(C_K());
  console::openChild(top, left, rows, cols, "ID_W_DLG", "Win TAVO");
  console::setColor(C_K());
  console::boxSingle(0, 0, rows - 1, cols - 1);
  int cur = std::clamp(start, 1, n);
  // Opens with the current entry near the middle, without running past either end. Of 30 entries
  // with 10 shown, entry 17 gives first 12 and entries 12 to 21; entry 29 would give 24, which is
  // cut to 21 so that the last page is full.
  int first = std::clamp(cur - shown / 2, 1, std::max(1, n - shown + 1));
  // -1 means undecided, since 0 is already the answer for Esc.
  int chosen = -1;
  // The list needs mouse events as well as keys; the previous mask is kept and put back after the
  // loop.
  int mask = console::setEventMask(console::INKEY_ALL);
  while (chosen < 0) {
    // Scrolls by the least amount that brings the current entry back into view: with 10 shown and
    // first 1, moving to entry 11 makes first 2.
    if (cur < first) first = cur;
    if (cur >= first + shown) first = cur - shown + 1;
    console::dispBegin();
    for (int i = 0; i < shown; ++i) {
      int p = first + i;
      putSlot(1 + i, 1, padRight(p <= n ? labels[static_cast<std::size_t>(p - 1)] : "", width), C_K(), p == cur ? 1 : 0);
    }
    console::dispEnd();
    int k = console::inkeyWait(0);
    switch (k) {
      case console::K_UP: cur = std::max(1, cur - 1); break;
      case console::K_DOWN: cur = std::min(n, cur + 1); break;
      // A page is the number of visible entries, and the move stops at the ends of the list
      // instead of wrapping round.
      case console::K_PGUP: cur = std::max(1, cur - shown); break;
      case console::K_PGDN: cur = std::min(n, cur + shown); break;
      case console::K_HOME: cur = 1; break;
      case console::K_END: cur = n; break;
      case console::K_ENTER: chosen = cur; break;
      case console::K_ESC: chosen = 0; break;
      default:
        // A double click chooses the entry under the mouse, while a single click just moves the
        // bar to it. Row 0 of the window is the frame, hence the minus 1: a click on the top frame
        // gives -1 and is ignored, as is one on the bottom frame, where r equals shown.
        if (isSelectDouble(k)) {
          int r = console::mouseRow() - 1;
          if (r >= 0 && r < shown && first + r <= n) chosen = first + r;
        } else if (isSelectClick(k)) {
          int r = console::mouseRow() - 1;
          if (r >= 0 && r < shown && first + r <= n) cur = first + r;
        }
        break;
    }
  }
  console::setEventMask(mask);
  // The last key is read before the child window closes and set again afterwards, so the caller
  // still finds the key that ended the list.
  int last = console::lastKey();
  console::closeChild();
  console::setLastKey(last);
  console::setColor(colourBefore);
  return chosen;
}

// Builds the three-item array the other DDAR functions work on: labels, values, and the 1-based
// position of the default entry. A default of 0 means none, as DDARDISPLAY accepts positions from
// 1 on.
eval::Value DDARNEW(int nDefault) {
  return eval::Value::array({eval::Value::newArray(), eval::Value::newArray(), eval::Value(nDefault)});
}

// Label and value are appended together, because an entry is identified by having the same
// position in both lists. Both lists are checked before either is touched, so a malformed dd is
// left unchanged rather than half extended. The const reference does not protect the contents: the
// shared array is modified.
void DDARADD(const eval::Value& dd, const eval::Value& label, const eval::Value& value) {
  auto* labels = part(dd, 0);
  auto* values = part(dd, 1);
  if (!labels || !values) return;
  labels->push_back(label);
  values->push_back(value);
}

// The position is stored unchecked, so it may be set before the entries are added; DDARDISPLAY
// tests the range when it uses it.
void DDARDEFAULT(const eval::Value& dd, int n) {
  if (dd.isArray() && dd.array()->items.size() >= 3) dd.array()->items[2] = eval::Value(n);
}

// Returns the 1-based position of the first value that is exactly equal, or 0 when there is none
// or dd is malformed. Where a value is listed twice, the first entry wins and its label is the one
// shown.
int DDARPOSITION(const eval::Value& value, const eval::Value& dd) {
  auto* values = part(dd, 1);
  if (!values) return 0;
  for (std::size_t i = 0; i < values->size(); ++i)
    if (((*values)[i]).exactlyEquals(value)) return static_cast<int>(i) + 1;
  return 0;
}

// Drawing can change the variable: if its value is not in the list and the default position is
// valid, the default value is written back through bVar and shown. With values "A" and "B",
// default 2 and a variable holding "X", the variable becomes "B". Without a valid default the
// variable stays as it is and question marks appear.
std::string DDARDISPLAY(const eval::Value& dd, eval::BlockPtr bVar) {
  eval::Value v = bVar ? eval::evalValue(eval::Value(bVar)) : eval::Value();
  auto* values = part(dd, 1);
  if (values && DDARPOSITION(v, dd) == 0) {
    int def = static_cast<int>(dd.array()->items[2].number());
    if (def >= 1 && def <= static_cast<int>(values->size())) {
      v = (*values)[static_cast<std::size_t>(def - 1)];
      // The block is called without arguments to read the variable and with one argument to assign
      // it.
      if (bVar) eval::evalValue(eval::Value(bVar), eval::Args{v});
    }
  }
  return "[" + shownLabel(dd, v) + "]v";
}

// One blank before and two after take the place of "[" and "]v", so this text is as wide as the
// one from DDARDISPLAY.
std::string DDARDESC(const eval::Value& dd, const eval::Value& value) { return " " + shownLabel(dd, value) + "  "; }

bool DDAREDIT(Get& g, const eval::Value& dd, eval::BlockPtr bVar) {
  g.changed = true;
  auto* labels = part(dd, 0);
  auto* values = part(dd, 1);
  if (!labels || !values || labels->empty()) {
    refuse();
    return false;
  }
  std::vector<std::string> texts;
  for (const eval::Value& l : *labels) texts.push_back(labelText(l));
  eval::Value cur = bVar ? eval::evalValue(eval::Value(bVar)) : eval::Value();
  // A value that is not in the list has position 0; the list then opens on its first entry.
  int start = std::max(1, DDARPOSITION(cur, dd));
  int r = pickList(g.row, g.col, texts, start);
  // Esc gives 0. The upper test is needed because r counts labels, and there may be more labels
  // than values.
  if (r <= 0 || r > static_cast<int>(values->size())) return false;
  eval::Value v = (*values)[static_cast<std::size_t>(r - 1)];
  // The choice goes to the variable first, then to the field's extension record, and the field is
  // drawn last so that it is displayed after both have been updated.
  if (bVar) eval::evalValue(eval::Value(bVar), eval::Args{v});
  setExt(g, EXT_CURRENT, v);
  g.display();
  return true;
}

// A block is evaluated without arguments and its result returned; anything else passes through
// unchanged.
eval::Value WRITEDISPLAY(const eval::Value& x) { return x.isBlock() ? eval::evalValue(x) : x; }

// Shows the message and refuses without looking at the field, so the test for membership has to be
// made by the caller.
bool NOTINLIST(Get&) {
  alertBox("Wartość spoza listy"_cp);
  return false;
}

// Requires a value that is not empty. With bTransform the test applies to the block's result, so
// the block can reject a filled but wrong entry by returning an empty value. The caller's message
// takes precedence; otherwise the text depends on whether a block was given.
bool NKONTRW(Get& g, eval::BlockPtr bTransform, const std::string& cMessage) {
  eval::Value v = g.varGet();
  if (bTransform) v = eval::evalValue(eval::Value(bTransform), eval::Args{v});
  if (!v.empty()) return true;
  refuse();
  alertBox(!cMessage.empty() ? cMessage
                             : bTransform ? "Wprowadzono błędne/niepełne dane!"_cp : "Pole musi być wypełnione!"_cp);
  return false;
}

// Rejects text holding one of the characters @ ? " ' or a character of cExtra, which is a set of
// single characters and not a word. The message names the first offender in the text: with cExtra
// "/", the entry "AB/C?" reports "/". A value that is not text is treated as empty and passes.
bool NKONTRS(Get& g, const std::string& cExtra) {
  eval::Value v = g.varGet();
  std::string t = trim(v.isText() ? v.text() : std::string());
  std::string bad = cExtra + "@?\"'";
  auto p = t.find_first_of(bad);
  if (p == std::string::npos) return true;
  alertBox("Niedozwolony znak: \"" + t.substr(p, 1) + "\"");
  return false;
}

namespace {

// Looks the value up in the current table: by seek in order xOrder (a number) or
// the current order, or by a scan comparing xOrder's block result. Returns the
// record found, 0 when none; the record and order are restored.
uint32_t findValue(const eval::Value& value, const eval::Value& xOrder) {
  xbase::Area& a = xbase::workspace().area();
  if (!a.used()) return 0;
  uint32_t rec = a.recno();
  int order = a.order();
  uint32_t found = 0;
  if (xOrder.isBlock()) {
    // The block takes no argument and reads the current record, so the scan has to move the table
    // itself. It stops at the first match.
    a.goTop();
    while (!a.eof()) {
      eval::Value v = eval::evalValue(xOrder);
      // Texts also match when they differ just in trailing blanks, so a padded field "ABC  "
      // matches the entry "ABC".
      if ((v).exactlyEquals(value) || (v.isText() && value.isText() && rtrim(v.text()) == rtrim(value.text()))) {
        found = a.recno();
        break;
      }
      a.skip(1);
    }
  } else {
    if (xOrder.isNumber()) a.setOrder(static_cast<int>(xOrder.number()));
    // Without an active order there is nothing to seek in, and the result stays 0.
    if (a.order() > 0 && a.seek(value)) found = a.recno();
  }
  a.setOrder(order);
  a.goTo(rec);
  return found;
}

}  // namespace

// Refuses a value that another record already has. The value searched for is the block's result
// when bTransform is given, so it must have the form of the key or of the block result it is
// compared with.
bool NKONTRD(Get& g, bool lNew, const eval::Value& xOrder, eval::BlockPtr bTransform) {
  eval::Value v = g.varGet();
  if (bTransform) v = eval::evalValue(eval::Value(bTransform), eval::Args{v});
  uint32_t self = xbase::workspace().area().used() ? xbase::workspace().area().recno() : 0;
  uint32_t found = findValue(v, xOrder);
  // Finding the current record itself is no repetition while that record is being edited, but it
  // is one when lNew says the entry is for a new record. On record 7, a match at 7 passes with
  // lNew false and is refused with lNew true. When no table is open nothing is found and the value
  // passes.
  if (found == 0 || (found == self && !lNew)) return true;
  refuse();
  alertBox("Powtórzenie wartości pola!"_cp);
  return false;
}

// The reverse of NKONTRD: the value must exist in the table. With no table open the search finds
// nothing, so here the value is refused. Without a message from the caller the box names the
// missing value, formatted first if it is not text.
bool NKONTRR(Get& g, const eval::Value& xOrder, eval::BlockPtr bTransform, const std::string& cMessage) {
  eval::Value v = g.varGet();
  if (bTransform) v = eval::evalValue(eval::Value(bTransform), eval::Args{v});
  if (findValue(v, xOrder)) return true;
  refuse();
  alertBox(!cMessage.empty() ? cMessage : "Brak " + trim(v.isText() ? v.text() : console::transform(v, "")));
  return false;
}

bool NRREPL(const std::string& cField, double nValue, bool lShowMessage) {
  xbase::Area& a = xbase::workspace().area();
  std::string name = upperText(trim(cField));
  // Position 0 covers both no open table and an unknown field name; nothing is written in either
  // case. Positions count from 1, hence the minus 1 when the structure is indexed.
  int pos = a.used() ? a.fieldPos(name) : 0;
  if (pos == 0) {
    if (lShowMessage) alertBox("UWAGA!;Brak pola: " + name + " w: " + a.alias());
    return false;
  }
  const xbase::FieldDef f = a.structure()[static_cast<std::size_t>(pos - 1)];
  // Digits left of the decimal point, which itself takes one place when there are decimals: width
  // 5 with 2 decimals leaves 2.
  int w = f.width - f.decimals - (f.decimals > 0 ? 1 : 0);
  double top = std::pow(10.0, w) - 1;
  // A negative number gives up one digit to the minus sign, so with 2 integer digits the limits
  // are 99 and -9. With a single integer digit the lower limit is 0.
  double bottom = -(std::pow(10.0, w - 1) - 1);
  // The integer digits decide, of the value as the field's decimals keep it:
  // 99.5 fits a field of 5 with 2 decimals, 99.996 (100.00) does not.
  double v = eval::xround(nValue, f.decimals);
  double whole = std::trunc(v);
  bool fits = whole <= top && whole >= bottom;
  // A value out of range is replaced by the nearest limit, which is a whole number: in a field of
  // 5 with 2 decimals, 150 is stored as 99 and -12.5 as -9. The write happens either way, so a
  // false result for an existing field means that a limit was stored.
  if (!fits) v = whole > top ? top : bottom;
  a.put(pos, eval::Value(v, f.width, f.decimals));
  if (!fits && lShowMessage) alertBox("UWAGA!;Przekroczenie zakresu pola: " + name + " w: " + a.alias());
  return fits;
}

// ---------------------------------------------------------------------------
// The evaluator's view.

namespace {

// Null when the object is missing or is not a field. The wrappers below that need a reference test
// the result before dereferencing it.
GetPtr getOf(const eval::ObjectPtr& o) { return std::dynamic_pointer_cast<Get>(o); }
// Turns a field into a value for the evaluator; a null pointer becomes an empty value instead of
// being dereferenced.
eval::Value objectOf(const GetPtr& g) { return g ? g->self() : eval::Value(); }

eval::Value normalgetFn(eval::BlockPtr v, std::string name, std::string pic, eval::BlockPtr valid, eval::BlockPtr when) {
  return objectOf(NORMALGET(v, name, pic, valid, when));
}
eval::Value getnewFn(int r, int c, eval::BlockPtr v, std::string name, std::string pic, std::string colour) {
  return objectOf(GETNEW(r, c, v, name, pic, colour));
}
eval::Value cargoprepFn(eval::ObjectPtr g, std::string help, std::string prompt, std::string desc, eval::BlockPtr vk,
                        eval::BlockPtr value) {
  return objectOf(GETCARGOPREPARE(getOf(g), help, prompt, desc, vk, value));
}
eval::Value alertgetFn(eval::BlockPtr v, std::string name, std::string pic, eval::BlockPtr when, eval::BlockPtr valid,
                       std::string prompt, std::string desc, std::string help, eval::BlockPtr vk, int r, int c) {
  return objectOf(ALERTGET(v, name, pic, when, valid, prompt, desc, help, vk, r, c));
}
// Gathers the positional arguments into the ButtonSpec that BUTTONNEW takes. A missing kind means
// BT_ACTION, and a picture that is not text is treated as none.
eval::Value buttonnewFn(eval::Value caption, eval::BlockPtr action, std::string help, int r, int c,
                        std::optional<int> kind, eval::BlockPtr when, eval::BlockPtr valid, eval::Value value,
                        std::string colour, eval::Value picture) {
  ButtonSpec s;
  s.caption = caption;
  s.action = action;
  s.helpName = help;
  s.row = r;
  s.col = c;
  s.kind = kind.value_or(BT_ACTION);
  s.when = when;
  s.valid = valid;
  s.value = value;
  s.color = colour;
  s.picture = picture.isText() ? picture.text() : std::string();
  return objectOf(BUTTONNEW(s));
}
eval::Value buttonokFn(eval::BlockPtr a, std::string help, int r, int c, eval::BlockPtr when) {
  return objectOf(BUTTONOK(a, help, r, c, when));
}
eval::Value buttoncancelFn(eval::BlockPtr a, std::string help, int r, int c, eval::BlockPtr when) {
  return objectOf(BUTTONCANCEL(a, help, r, c, when));
}
// Items that are not fields are left out, so positions in the list handed to READMODAL can differ
// from those in the array. A missing array gives an empty list.
bool readmodalFn(eval::ArrayPtr fields, int ro, int co, eval::BlockPtr mouse, bool checkAll) {
  std::vector<GetPtr> list;
  if (fields)
    for (const eval::Value& v : fields->items)
      if (auto g = v.as<Get>()) list.push_back(g);
  return READMODAL(list, ro, co, mouse, checkAll);
}
void readkillFn() { READKILL(); }
bool updatedFn() { return UPDATED(); }
// The previous field is fetched before the new one is set, so a caller can keep the result and
// restore it later. Without an argument the active field is left alone.
eval::Value getactiveFn(eval::Args& a) {
  eval::Value prev = objectOf(GETACTIVE());
  if (a.size() > 0) setGetActive(a[0].as<Get>());
  return prev;
}
bool readexitFn(std::optional<bool> l) { return READEXIT(l); }
bool readinsertFn(std::optional<bool> l) { return READINSERT(l); }
void setnextposFn(int n) { SETNEXTPOS(n); }
eval::Value getfromlistFn(int n) { return objectOf(GETFROMLIST(n)); }
void setformatFn(eval::Value) {}
void applykeyFn(eval::ObjectPtr g, int k, eval::BlockPtr mouse) {
  if (auto f = getOf(g)) GETAPPLYKEY(*f, k, mouse);
}
// An object that is not a field gives false here, whereas postvalidFn and rangecheckFn answer true
// for it.
bool prevalidFn(eval::ObjectPtr g) {
  auto f = getOf(g);
  return f ? GETPREVALIDATE(*f) : false;
}
bool postvalidFn(eval::ObjectPtr g) {
  auto f = getOf(g);
  return f ? GETPOSTVALIDATE(*f) : true;
}
void dosetkeyFn(eval::Value b, eval::ObjectPtr g) {
  if (auto f = getOf(g)) GETDOSETKEY(b, *f);
}
bool rangecheckFn(eval::ObjectPtr g, eval::Value u, eval::Value lo, eval::Value hi) {
  auto f = getOf(g);
  return f ? RANGECHECK(*f, u, lo, hi) : true;
}
void cmtFn(std::string t) { CMT(t); }
void gpasteFn() { GPASTE(); }
eval::Value ddarnewFn(std::optional<int> d) { return DDARNEW(d.value_or(0)); }
void ddaraddFn(eval::Value dd, eval::Value l, eval::Value v) { DDARADD(dd, l, v); }
void ddardefaultFn(eval::Value dd, int n) { DDARDEFAULT(dd, n); }
int ddarpositionFn(eval::Value v, eval::Value dd) { return DDARPOSITION(v, dd); }
std::string ddardisplayFn(eval::Value dd, eval::BlockPtr b) { return DDARDISPLAY(dd, b); }
std::string ddardescFn(eval::Value dd, eval::Value v) { return DDARDESC(dd, v); }
bool ddareditFn(eval::ObjectPtr g, eval::Value dd, eval::BlockPtr b) {
  auto f = getOf(g);
  return f ? DDAREDIT(*f, dd, b) : false;
}
eval::Value writedisplayFn(eval::Value x) { return WRITEDISPLAY(x); }
bool notinlistFn(eval::ObjectPtr g) {
  auto f = getOf(g);
  return f ? NOTINLIST(*f) : false;
}
// For an object that is not a field the validator wrappers return false without showing a message.
bool nkontrwFn(eval::ObjectPtr g, eval::BlockPtr t, std::string m) {
  auto f = getOf(g);
  return f ? NKONTRW(*f, t, m) : false;
}
bool nkontrsFn(eval::ObjectPtr g, std::string extra) {
  auto f = getOf(g);
  return f ? NKONTRS(*f, extra) : false;
}

}  // namespace

bool nkontrdFn(eval::ObjectPtr g, bool lNew, eval::Value order, eval::BlockPtr t) {
  auto f = std::dynamic_pointer_cast<Get>(g);
  return f ? NKONTRD(*f, lNew, order, t) : false;
}
bool nkontrrFn(eval::ObjectPtr g, eval::Value order, eval::BlockPtr t, std::string m) {
  auto f = std::dynamic_pointer_cast<Get>(g);
  return f ? NKONTRR(*f, order, t, m) : false;
}
// The message box is on unless the caller passes false.
bool nrreplFn(std::string f, double v, std::optional<bool> show) { return NRREPL(f, v, show.value_or(true)); }

void GETSYSPREPARE() {
  // Every field made anywhere (also by the platform itself) is a BGet from now
  // on. The messages of the extension record are the C++ functions of form.hpp
  // (ext, setExt, fieldWidth, PUTVALUE ...): the evaluator sends no messages.
  // Per process, once: the field factory serves every thread.
  static std::once_flag once;
  // This runs at registration and again whenever a program calls GETSYSPREPARE; call_once makes
  // the repeats harmless, and a thread arriving during the first call waits until the factory is
  // set.
  std::call_once(once, [] {
    console::setGetFactory([](int r, int c, eval::BlockPtr b, std::string n, std::string p, std::string colour) {
      return std::static_pointer_cast<Get>(GETNEW(r, c, std::move(b), n, p, colour));
    });
  });
}

// Names as the evaluator knows them, each bound to a C++ function whose parameters eval::typed
// converts. The wrappers exist where the C++ signature does not suit this: references to fields,
// optional arguments with defaults, and returned field pointers. READKILL and __KILLREAD share one
// function.
constexpr eval::FnRow kFormFunctions[] = {
    {"GETSYSPREPARE", eval::typed<&GETSYSPREPARE>},
    {"NRREPL", eval::typed<&nrreplFn>},
    {"NKONTRD", eval::typed<&nkontrdFn>},
    {"NKONTRR", eval::typed<&nkontrrFn>},
    {"NORMALGET", eval::typed<&normalgetFn>},
    {"GETNEW", eval::typed<&getnewFn>},
    {"GETCARGOPREPARE", eval::typed<&cargoprepFn>},
    {"ALERTGET", eval::typed<&alertgetFn>},
    {"BUTTONNEW", eval::typed<&buttonnewFn>},
    {"BUTTONOK", eval::typed<&buttonokFn>},
    {"BUTTONCANCEL", eval::typed<&buttoncancelFn>},
    {"READMODAL", eval::typed<&readmodalFn>},
    {"READKILL", eval::typed<&readkillFn>},
    {"__KILLREAD", eval::typed<&readkillFn>},
    {"UPDATED", eval::typed<&updatedFn>},
    {"GETACTIVE", eval::typed<&getactiveFn>},
    {"READEXIT", eval::typed<&readexitFn>},
    {"READINSERT", eval::typed<&readinsertFn>},
    {"SETNEXTPOS", eval::typed<&setnextposFn>},
    {"GETFROMLIST", eval::typed<&getfromlistFn>},
    {"__SETFORMAT", eval::typed<&setformatFn>},
    {"GETAPPLYKEY", eval::typed<&applykeyFn>},
    {"GETPREVALIDATE", eval::typed<&prevalidFn>},
    {"GETPOSTVALIDATE", eval::typed<&postvalidFn>},
    {"GETDOSETKEY", eval::typed<&dosetkeyFn>},
    {"RANGECHECK", eval::typed<&rangecheckFn>},
    {"CMT", eval::typed<&cmtFn>},
    {"GPASTE", eval::typed<&gpasteFn>},
    {"DDARNEW", eval::typed<&ddarnewFn>},
    {"DDARADD", eval::typed<&ddaraddFn>},
    {"DDARDEFAULT", eval::typed<&ddardefaultFn>},
    {"DDARPOSITION", eval::typed<&ddarpositionFn>},
    {"DDARDISPLAY", eval::typed<&ddardisplayFn>},
    {"DDARDESC", eval::typed<&ddardescFn>},
    {"DDAREDIT", eval::typed<&ddareditFn>},
    {"WRITEDISPLAY", eval::typed<&writedisplayFn>},
    {"NOTINLIST", eval::typed<&notinlistFn>},
    {"NKONTRW", eval::typed<&nkontrwFn>},
    {"NKONTRS", eval::typed<&nkontrsFn>},
};

// The field factory is installed before the names are registered, so a function called through
// this table finds it in place.
void registerFormFunctions() {
  GETSYSPREPARE();
  eval::registerFunctions(kFormFunctions);
}

}  // namespace zux::ui

#include "ui/browse.hpp"
#include "ui/lookups.hpp"
#include "ui/menu.hpp"
#include "ui/query.hpp"
#include "ui/register.hpp"

namespace zux::ui {

// Registers the function groups in one call; through registerFormFunctions it also installs the
// field factory.
void registerMenuFormBrowseFunctions() {
  registerMenuFunctions();
  registerFormFunctions();
  registerBrowseFunctions();
  registerLookupFunctions();
  registerQueryFunctions();
}

}  // namespace zux::ui
