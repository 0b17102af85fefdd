/*
 * Lets the user pick a table record or an array row for an input field, as a drop-down list, a
 * coded combo field or a framed record list. The display functions return the field's text and may
 * correct the bound variable on the way; the edit functions store a choice in that variable and in
 * the field's EXT_CURRENT slot. Combo buffers hold a code, the mark "»" and a description, and the
 * helpers that change them split at that mark. Table lookups move the record pointer of the
 * current work area and put back only the index order, except that a cancelled record list also
 * returns to its starting record. The record list entry points share one routine and act on its
 * result code.
 */
#include "ui/lookups.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "platform/console/browse.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "ui/alert.hpp"
#include "ui/browse.hpp"
#include "ui/browse_sources.hpp"
#include "ui/form.hpp"
#include "ui/support.hpp"

namespace zux::ui {

using namespace zux::literals;
using console::Get;
using detail::at;
using eval::Value;

namespace {

// Helpers ask for the current work area again on each call while their callers may hold a
// reference to it, so a key, text or line block that selects another area has to select the first
// one back before it returns.
xbase::Area& area() { return xbase::workspace().area(); }

// A value as the lists and codes show it.
std::string textOf(const Value& v) {
  if (v.isText()) return v.text();
  if (v.isNil()) return {};
  return console::transform(v, "");
}

// A NIL block gives NIL instead of an error, so optional blocks can be passed without a check.
Value call(const Value& block, eval::Args args = {}) { return block.isNil() ? Value() : eval::evalValue(block, args); }
// The bound variable is reached through a get/set block: evaluated without an argument it reads,
// with one argument it writes. A null block reads as NIL and ignores writes.
Value varOf(const eval::BlockPtr& b) { return b ? eval::evalValue(Value(b)) : Value(); }
void setVar(const eval::BlockPtr& b, const Value& v) {
  if (b) eval::evalValue(Value(b), eval::Args{v});
}

// The empty value of a variable's type: blanks of the same length for a text.
Value blankLike(const Value& v) {
  // The length of a text is kept because the display functions show this value as the code part: a
  // variable holding "ABC " becomes four blanks, so the editable part stays four characters wide.
  switch (v.type()) {
    case eval::Type::Text: return Value(std::string(v.text().size(), ' '));
    case eval::Type::Number: return Value(0);
    case eval::Type::Date: return Value(eval::Date{});
    case eval::Type::Logical: return Value(false);
    default: return Value("");
  }
}

// What is sought for a value within a prefix: the prefix and the value's text,
// or the value itself without a prefix.
Value keyOf(const std::string& prefix, const Value& v) {
  // Without a prefix the value keeps its type, so a numeric or date key is sought as such. With
  // one, everything is joined as text: prefix "01" and value "A5" seek "01A5".
  if (prefix.empty()) return v;
  return Value(prefix + textOf(v));
}

// The index order for the time of a scope (a number: that order).
class OrderScope {
 public:
  OrderScope(xbase::Area& a, const Value& order) : a_(a), before_(a.order()) {
    // An order that is not a number leaves the current one in force. The destructor sets the saved
    // order in either case, so a change made by a block inside the scope is undone too.
    if (order.isNumber()) a_.setOrder(static_cast<int>(order.number()));
  }
  ~OrderScope() { a_.setOrder(before_); }
  OrderScope(const OrderScope&) = delete;
  OrderScope& operator=(const OrderScope&) = delete;

 private:
  xbase::Area& a_;
  int before_;
};

// Whether the current record lies in the prefix scope: its index key (of the
// controlling order; the key block without one) begins with the prefix.
bool keyInScope(const Value& bKey, const std::string& prefix) {
  xbase::Area& a = area();
  // Tested first because scopeSkip steps before it asks: running off either end of the table has
  // to count as leaving the scope, even with an empty prefix.
  if (a.eof() || a.bof()) return false;
  if (prefix.empty()) return true;
  // Per thread: the compiled key is kept for the thread's next call.
  thread_local std::string keyText;
  thread_local eval::ExprPtr key;
  std::string k = a.order() > 0 ? a.orderKey() : std::string();
  Value v;
  if (k.empty()) {
    v = call(bKey);
  } else {
    // One compiled key is kept and replaced when the key text differs, so a loop over one order
    // compiles once, while switching between two orders compiles again at each change.
    if (!key || k != keyText) {
      key = eval::compile(k);
      keyText = k;
    }
    v = key->eval();
  }
  // A key shorter than the prefix does not match: with prefix "0123", key "0123A" is in the scope
  // and key "012" is not.
  return textOf(v).compare(0, prefix.size(), prefix) == 0;
}

// Moves up to n records within the prefix scope; the number moved.
long scopeSkip(long n, const Value& bKey, const std::string& prefix) {
  xbase::Area& a = area();
  long moved = 0;
  int dir = n > 0 ? 1 : -1;
  // Counts towards n with its sign, so the result is negative when going back: asked for -5 with
  // three records above, it returns -3. A count of 0 moves nothing.
  while (moved != n) {
    uint32_t good = a.recno();
    a.skip(dir);
    if (!keyInScope(bKey, prefix)) {
      // The step that left the scope is taken back, so the area ends on the last record that was
      // inside it.
      a.goTo(good);
      break;
    }
    moved += dir;
  }
  return moved;
}

// The first record of the prefix scope in the current order; false (past the
// end) when the scope is empty.
bool scopeTop(const Value& bKey, const std::string& prefix) {
  xbase::Area& a = area();
  if (prefix.empty()) a.goTop();
  else a.seek(Value(prefix), true);
  if (keyInScope(bKey, prefix)) return true;
  // The seek may have stopped on a record of a neighbouring prefix. Moving past the end keeps
  // callers from reading that record as if it belonged to the scope.
  a.goTo(a.recCount() + 1);
  return false;
}

// Finds the end of the scope as scopeTop finds its start, but on an empty scope it returns false
// without moving past the end, so the area stays where goBottom or the seek left it.
bool scopeBottom(const Value& bKey, const std::string& prefix) {
  xbase::Area& a = area();
  if (prefix.empty()) a.goBottom();
  else a.seek(Value(prefix), true, true);
  return keyInScope(bKey, prefix);
}

// The code part of a combo buffer: what stands before "»".
std::size_t codeEnd(const std::string& buffer) {
  // A buffer without the mark is all code, so the result is then the full length and the callers
  // need no special case.
  std::size_t m = buffer.find("»"_cp);
  return m == std::string::npos ? buffer.size() : m;
}

// A combo buffer with a new code (cut or padded to the old code's length) and
// a new description (when given).
void setCode(Get& g, const std::string& code, const std::string* description = nullptr) {
  std::string b = g.buffer();
  std::size_t m = codeEnd(b);
  std::string rest = m < b.size() ? b.substr(m) : std::string();
  if (description) rest = "»"_cp + *description;
  std::string c = code;
  // Keeps the mark in its column. With "AB  » Old" the code part is 4 wide, so the code "XYZ12"
  // gives "XYZ1» Old". An empty code part has no width to keep, and the new code goes in whole.
  if (m > 0) c.resize(m, ' ');
  g.setBuffer(c + rest);
  g.display();
}

// Only trailing blanks are dropped, since they are the padding up to the mark: "AB  » Cash" gives
// "AB".
std::string typedCode(const Get& g) { return rtrim(g.buffer().substr(0, codeEnd(g.buffer()))); }

// The combo field of the running read with a name (its own or its help name).
console::GetPtr fieldNamed(const std::string& name) {
  std::string want = upperText(trim(name));
  if (want.empty()) return nullptr;
  // Field numbers start at 1 and the first null ends the list. A field matches by its own name or
  // by its help name, both without outer blanks and in capitals; an empty name finds nothing.
  for (int i = 1;; ++i) {
    console::GetPtr g = GETFROMLIST(i);
    if (!g) return nullptr;
    Value help = ext(*g, EXT_HELPNAME);
    if (upperText(trim(g->name)) == want || (help.isText() && upperText(trim(help.text())) == want)) return g;
  }
}

// The result becomes the result of the edit function. The caller's block receives the field and
// decides by its logical result; without a block NOTINLIST decides.
bool notInList(Get& g, const Value& bNotInList) {
  if (bNotInList.isBlock()) return eval::evalValue(bNotInList, eval::Args{g.self()}).logical();
  return NOTINLIST(g);
}

// A key bound by the caller runs its block, as in every wait state.
bool runBinding(int k) {
  if (k == 0 || !console::hasKey(k)) return false;
  eval::Args args{Value(std::string("LIST")), Value(0), Value("")};
  return console::callKey(k, args);
}

// Separates the two ways the combo edit functions are entered: with an exit state in this range
// they check the typed code, otherwise they open the list.
bool leaving(const Get& g) { return g.exitState >= console::GE_UP && g.exitState <= console::GE_WRITE; }

// The window of a drop-down list: a modal child window under the field (over
// it when it would pass the last row), kept on a stack of its own; closing it
// keeps the last key as it was.
class DropWindow {
 public:
  DropWindow(const Get& g, int rows, int cols) {
    int top = console::windowTop() + g.row + 1;
    int left = console::windowLeft() + g.col;
    // Limited to the desktop before the clamps below, whose upper bounds would otherwise be
    // negative.
    rows = std::min(rows, console::desktopRows());
    cols = std::min(cols, console::desktopCols());
    // Example with 25 desktop rows, the window at row 0, the field in row 20 and a list 12 high:
    // the top would be 21 and the end 33, so the list moves to rows 8 to 19, directly above the
    // field.
    if (top + rows > console::desktopRows()) top = console::windowTop() + g.row - rows;
    top = std::clamp(top, 0, console::desktopRows() - rows);
    left = std::clamp(left, 0, console::desktopCols() - cols);
    colour_ = console::setColor(C_K());
    mask_ = console::setEventMask(console::INKEY_ALL);
    console::openChild(top, left, rows, cols, "ID_W_DLG", "Win TAVO");
    stack().push_back(this);
    console::setColor(C_K());
    console::clearScreen();
    console::boxSingle(0, 0, rows - 1, cols - 1);
  }
  ~DropWindow() {
    int last = console::lastKey();
    console::closeChild();
    stack().pop_back();
    // The key that closed the list must still be the last key for the code that runs after it,
    // even when closing the window has changed it.
    if (console::lastKey() != last) console::setLastKey(last);
    console::setEventMask(mask_);
    console::setColor(colour_);
  }
  DropWindow(const DropWindow&) = delete;
  DropWindow& operator=(const DropWindow&) = delete;

 private:
  static std::vector<DropWindow*>& stack() {
    // Per thread: each window stacks its own drop-down lists.
    thread_local std::vector<DropWindow*> s;
    return s;
  }
  std::string colour_;
  int mask_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Table drop-down

std::string DDDBDISPLAY(eval::BlockPtr bVar, const Value& bKey, const Value& bText, const Value& nSeekOrder,
                        const Value& nScopeOrder, const std::string& cPrefix) {
  xbase::Area& a = area();
  if (!a.used()) return "[]v";
  Value v = varOf(bVar);
  bool found;
  {
    OrderScope o(a, nSeekOrder);
    found = a.seek(keyOf(cPrefix, v));
  }
  // A value that is not in the table is replaced while the field is being drawn: by the first key
  // of the prefix scope, or by a blank of its type when the scope is empty. Drawing can therefore
  // change the bound variable.
  if (!found) {
    OrderScope o(a, nScopeOrder);
    if (scopeTop(bKey, cPrefix)) v = call(bKey);
    else v = blankLike(v);
    setVar(bVar, v);
  }
  // The text block reads the current record, which is the one found above, or the position past
  // the end when the scope is empty.
  return "[" + textOf(call(bText)) + "]v";
}

bool DDDBEDIT(Get& g, eval::BlockPtr bVar, const Value& bKey, const Value& bText, const Value& nSeekOrder,
              const Value& nListOrder, const std::string& cPrefix) {
  xbase::Area& a = area();
  if (!a.used()) {
    refuse();
    return false;
  }
  Value v = varOf(bVar);
  // Record numbers start at 1, so 0 stands for a value that was not found.
  uint32_t wanted = 0;
  {
    OrderScope o(a, nSeekOrder);
    if (a.seek(keyOf(cPrefix, v))) wanted = a.recno();
  }
  OrderScope o(a, nListOrder);
  if (!scopeTop(bKey, cPrefix)) {
    refuse();
    return false;
  }
  int count = 0, width = 1;
  // Only the first ten records of the scope are measured. Their number becomes the height of the
  // list and their longest text its width, even if later records are longer.
  do {
    ++count;
    width = std::max(width, static_cast<int>(textOf(call(bText)).size()));
  } while (count < 10 && scopeSkip(1, bKey, cPrefix) == 1);
  if (wanted) a.goTo(wanted);
  // The value is sought in one order and listed in another, so a record that was found can still
  // lie outside the listed scope. The list then starts at the scope's first record.
  if (!wanted || !keyInScope(bKey, cPrefix)) {
    if (wanted || !v.empty()) refuse();  // the value is not in the list
    scopeTop(bKey, cPrefix);
  }
  bool taken = false;
  {
    DropWindow w(g, count + 2, width + 3);
    console::Browse tb(1, 1, count, width + 1);
    tb.colorSpec = C_K();
    tb.addColumn(console::Column("", "", [&] { return Value(textOf(call(bText))); }, width + 1, "@X"));
    tb.skipBlock = [&](long n) { return scopeSkip(n, bKey, cPrefix); };
    tb.goTopBlock = [&] { scopeTop(bKey, cPrefix); };
    tb.goBottomBlock = [&] { scopeBottom(bKey, cPrefix); };
    // The current record in the middle of the list.
    long back = -scopeSkip(-(count / 2), bKey, cPrefix);
    tb.stabilize();
    // The bar goes back to the wanted record after the page has been started further up. With a
    // count of 10 and three records above, the skip of -5 returns -3, back is 3 and the bar goes
    // to row 4.
    tb.moveToRow(1 + static_cast<int>(back));
    for (bool done = false; !done;) {
      tb.stabilize();
      int k = console::inkeyWait(0);
      if (runBinding(k)) continue;
      switch (k) {
        case console::K_DOWN: tb.down(); break;
        case console::K_UP: tb.up(); break;
        case console::K_PGDN: tb.pageDown(); break;
        case console::K_PGUP: tb.pageUp(); break;
        case console::K_HOME: tb.goTop(); break;
        case console::K_END: tb.goBottom(); break;
        case console::K_ENTER:
          // The key block has to run here, while the area still stands on the chosen record.
          setVar(bVar, call(bKey));
          taken = true;
          done = true;
          break;
        case console::K_ESC: done = true; break;
        default: break;
      }
    }
  }
  // Runs after the block above has closed the list window, so the field is drawn in its own
  // window. After Escape the variable is unchanged and the field shows its old value.
  setExt(g, EXT_CURRENT, varOf(bVar));
  g.display();
  return taken;
}

// ---------------------------------------------------------------------------
// Combo fields over a table

std::string CBDBDISPLAY(eval::BlockPtr bVar, const Value& bKey, const Value& bCode, const Value& nSeekOrder,
                        const Value& nScopeOrder, const std::string& cPrefix, bool lFirstOfScope,
                        const Value& bDescription, const std::string& cFieldName) {
  xbase::Area& a = area();
  Value v = varOf(bVar);
  std::string code, description;
  bool found = false;
  // An empty value is not sought, so lFirstOfScope does not fill in a field that was left blank.
  if (v.empty() || !a.used()) {
    code = textOf(blankLike(v));
  } else {
    {
      OrderScope o(a, nSeekOrder);
      found = a.seek(keyOf(cPrefix, v));
    }
    if (!found && lFirstOfScope) {
      OrderScope o(a, nScopeOrder);
      if (scopeTop(bKey, cPrefix)) {
        v = call(bKey);
        setVar(bVar, v);
        found = true;
      }
    }
    if (found) {
      code = textOf(call(bCode));
    } else {
      code = textOf(v);
      // An unknown text is shown at full length, which keeps the width of the code part, but is
      // stored without outer blanks.
      if (v.isText()) setVar(bVar, Value(trim(v.text())));
    }
  }
  if (console::GetPtr self = fieldNamed(cFieldName)) setExt(*self, EXT_CURRENT, varOf(bVar));
  // An unknown code still gets the single blank after the mark, followed by an empty description.
  if (!bDescription.isNil()) description = " " + (found ? textOf(call(bDescription)) : std::string());
  return code + "»"_cp + description;
}

bool CBDBEDIT(Get& g, eval::BlockPtr bVar, const Value& bKey, const Value& bCode, const Value& aCols,
              const Value& nOrder, const std::string& cPrefix, bool lMustExist, const Value& bNotInList,
              const Value& bDescription, bool lPrefixSeek) {
  xbase::Area& a = area();
  if (!a.used()) return !lMustExist;
  std::string code = typedCode(g);
  // Reads everything from the current record, so the area must stand on the chosen one. The typed
  // code is replaced by the table's own spelling, and the description is touched only when there
  // is a block for it.
  auto takeRecord = [&] {
    Value key = call(bKey);
    setVar(bVar, key);
    setExt(g, EXT_CURRENT, key);
    std::string d = bDescription.isNil() ? std::string() : " " + textOf(call(bDescription));
    setCode(g, textOf(call(bCode)), bDescription.isNil() ? nullptr : &d);
  };
  if (leaving(g)) {
    // An emptied field may be left without a lookup, even with lMustExist.
    if (code.empty()) {
      setExt(g, EXT_CURRENT, Value(""));
      return true;
    }
    bool found = false;
    {
      OrderScope o(a, nOrder);
      // With an order given and in force the index finds the code. Otherwise the table is read
      // from the top, comparing codes without outer blanks and accepting only records of the
      // prefix scope, which takes time on a large table.
      if (nOrder.isNumber() && a.order() > 0) {
        found = a.seek(Value((lPrefixSeek ? cPrefix : std::string()) + code));
      } else {
        for (a.goTop(); !a.eof(); a.skip(1))
          if (trim(textOf(call(bCode))) == trim(code) && keyInScope(bKey, cPrefix)) {
            found = true;
            break;
          }
      }
    }
    if (found) {
      takeRecord();
      return true;
    }
    if (lMustExist) return notInList(g, bNotInList);
    // A code that need not exist is stored as typed, without its trailing blanks.
    setVar(bVar, Value(code));
    setExt(g, EXT_CURRENT, Value(code));
    return true;
  }
  // Activated: the table browse over the prefix scope, from the typed code.
  OrderScope o(a, nOrder);
  Value seek = Value::array({Value(""), Value(cPrefix + code), Value(1), Value(cPrefix)});
  long r = TAVOBROWSE({}, {}, {}, {}, aCols, seek, Value(""), 0, {}, {});
  // Zero or less means nothing was chosen: the variable and the buffer stay as they were.
  // Otherwise takeRecord reads the record the browse left as current.
  if (r <= 0) return false;
  takeRecord();
  return true;
}

// ---------------------------------------------------------------------------
// Combo fields over array rows

namespace {

// One view of the rows for display and edit. Row and column numbers start at 1, so 0 can mean not
// found. It holds references to the caller's values and must not outlive the call it is made in.
struct ArrayCombo {
  const Value& rows;
  int codeCol;
  const Value& values;
  int count() const { return rows.isArray() ? static_cast<int>(rows.array()->items.size()) : 0; }
  const Value& row(int i) const { return at(rows, static_cast<std::size_t>(i - 1)); }
  std::string code(int i) const { return textOf(at(row(i), static_cast<std::size_t>(codeCol - 1))); }
  Value value(int i) const {
    // The stored value comes from a parallel array with one item per row, from the numbered column
    // of the row, or from the code column when neither is given.
    if (values.isArray()) return at(values, static_cast<std::size_t>(i - 1));
    if (values.isNumber()) return at(row(i), static_cast<std::size_t>(values.number()) - 1);
    return at(row(i), static_cast<std::size_t>(codeCol - 1));
  }
  // Descriptions are padded to the longest, so a shorter one covers a longer.
  std::string description(int i, int col) const {
    if (col < 1) return {};
    std::size_t w = 0;
    for (int k = 1; k <= count(); ++k) w = std::max(w, textOf(at(row(k), static_cast<std::size_t>(col - 1))).size());
    // Row 0, an unknown value, gives blanks of the full width, so the description of an earlier
    // choice is wiped from the screen.
    std::string d = i >= 1 ? textOf(at(row(i), static_cast<std::size_t>(col - 1))) : std::string();
    d.resize(w, ' ');
    return d;
  }
  int byValue(const Value& v) const {
    for (int i = 1; i <= count(); ++i) {
      // Texts also match without their outer blanks, because the variable may hold a trimmed value
      // while the rows hold padded ones: "AB" finds "AB  ". The first matching row wins.
      Value x = value(i);
      if (x.exactlyEquals(v) || (x.isText() && v.isText() && trim(x.text()) == trim(v.text()))) return i;
    }
    return 0;
  }
  int byCode(const std::string& c) const {
    for (int i = 1; i <= count(); ++i)
      if (trim(code(i)) == trim(c)) return i;
    return 0;
  }
};

}  // namespace

std::string CBARDISPLAY(eval::BlockPtr bVar, const Value& aRows, int nCodeCol, const Value& xValues, bool lFirst,
                        int nDescCol, const std::string& cFieldName) {
  ArrayCombo c{aRows, std::max(1, nCodeCol), xValues};
  Value v = varOf(bVar);
  int i = v.empty() ? 0 : c.byValue(v);
  // Only a value that is present but unknown falls back on the first row. An empty variable stays
  // empty, as in the table combo.
  if (!i && !v.empty() && lFirst && c.count() > 0) {
    i = 1;
    setVar(bVar, c.value(1));
  }
  std::string code;
  if (i) code = c.code(i);
  else if (v.empty()) code = textOf(blankLike(v));
  else {
    code = textOf(v);
    if (v.isText()) setVar(bVar, Value(trim(v.text())));
  }
  if (console::GetPtr self = fieldNamed(cFieldName)) setExt(*self, EXT_CURRENT, varOf(bVar));
  std::string d = nDescCol >= 1 ? " " + c.description(i, nDescCol) : std::string();
  return code + "»"_cp + d;
}

bool CBAREDIT(Get& g, eval::BlockPtr bVar, const Value& aRows, int nCodeCol, const Value& xValues,
              const Value& aCols, bool lMustExist, const Value& bNotInList, int nDescCol) {
  ArrayCombo c{aRows, std::max(1, nCodeCol), xValues};
  std::string code = typedCode(g);
  auto takeRow = [&](int i) {
    Value v = c.value(i);
    setVar(bVar, v);
    setExt(g, EXT_CURRENT, v);
    std::string d = " " + c.description(i, nDescCol);
    setCode(g, c.code(i), nDescCol >= 1 ? &d : nullptr);
  };
  // Same rules as for the table combo: an empty code passes, a known one takes its row, and an
  // unknown one goes to the not-in-list handling or is stored as typed.
  if (leaving(g)) {
    if (code.empty()) {
      setExt(g, EXT_CURRENT, Value(""));
      return true;
    }
    if (int i = c.byCode(code)) {
      takeRow(i);
      return true;
    }
    if (lMustExist) return notInList(g, bNotInList);
    setVar(bVar, Value(code));
    setExt(g, EXT_CURRENT, Value(code));
    return true;
  }
  // Activated: the array browse, searching the code column when it is shown.
  int searchCol = 0;
  if (aCols.isArray())
    for (std::size_t k = 0; k < aCols.array()->items.size(); ++k) {
      // The second item of a column definition is the number of the array column it shows, as a
      // number or as text. With columns showing 2 and 1 and the code in column 1, the search
      // column is 2. It stays 0 when the code is not shown.
      const Value& what = at(aCols.array()->items[k], 1);
      int n = what.isNumber() ? static_cast<int>(what.number()) : std::atoi(what.text().c_str());
      if (n == c.codeCol) searchCol = static_cast<int>(k) + 1;
    }
  Value seek = Value::array({Value(""), Value(code), Value(searchCol)});
  Value rows = aRows;
  long r = TAVOABROWSE({}, {}, {}, {}, aCols, seek, Value(""), rows, 0, {}, {}, false);
  // takeRow uses the result as a row number of aRows, so a number beyond its rows is treated like
  // a cancelled browse.
  if (r <= 0 || r > c.count()) return false;
  takeRow(static_cast<int>(r));
  return true;
}

// Applies an editing key to a combo buffer so that only the code part changes. The whole buffer
// goes through the ordinary key handling, then the code is fitted back to its old width and the
// saved mark and description are attached again.
void CBDBAPPLYKEY(Get& g, int key) {
  std::string before = g.buffer();
  std::size_t m = codeEnd(before);
  if (m == before.size()) {
    GETAPPLYKEY(g, key);
    return;
  }
  std::string rest = before.substr(m);
  int len = static_cast<int>(m);
  if (g.pos() > len) g.setPos(len);
  GETAPPLYKEY(g, key);
  std::string after = g.buffer();
  std::string code = after.substr(0, codeEnd(after));
  // If inserting X turns "AB  » Cash" into "XAB  » Cas", the code part has grown to 5 characters;
  // cut back to 4, it gives "XAB » Cash". A deletion is padded in the same way, and if the mark
  // itself was overwritten the cut still finds the old width.
  code.resize(m, ' ');
  if (after != code + rest) {
    int p = g.pos();
    g.setBuffer(code + rest);
    g.setPos(std::min(p, std::max(1, len)));
  }
  // After a key in the last code column the cursor would stand on the mark; it is held on that
  // last column instead.
  if (g.pos() > len) g.setPos(std::max(1, len));
  if (g.hasFocus()) g.display();
}

// ---------------------------------------------------------------------------
// Record lists

namespace {

// The list being shown, for its line drawer.
struct ListContext {
  // Evaluated on the current record for each row drawn. DS_SEARCH_ reads the topmost entry, so
  // nested lists each draw with their own block.
  Value bLine;
  int left = 0;
  int width = 0;
};
std::vector<ListContext>& lists() {
  // Per thread: each window stacks its own lists.
  thread_local std::vector<ListContext> l;
  return l;
}

// The colour variables changed for the time of a list.
class ColourVars {
 public:
  ColourVars() {
    for (const char* n : {"C_S", "C_1"}) saved_.push_back({n, eval::varExists(n) ? eval::varGet(n) : Value()});
    eval::varSet("C_S", Value(C_K()));
    eval::varSet("C_1", Value(C_I()));
  }
  ~ColourVars() {
    for (auto& [n, v] : saved_) {
      // A saved NIL stands for a variable that did not exist before. It is released, not set to
      // NIL, so that a varExists test gives the same answer as before the list.
      if (v.isNil()) eval::releaseVar(n);
      else eval::varSet(n, v);
    }
  }
  ColourVars(const ColourVars&) = delete;
  ColourVars& operator=(const ColourVars&) = delete;

 private:
  std::vector<std::pair<std::string, Value>> saved_;
};

std::string prefixOf(const Value& xPrefix, Get* g) {
  // A block gives the complete prefix and the field's value is not added to it. Otherwise the
  // trimmed value follows the fixed text: "01" with a field holding "AB  " gives "01AB". Without a
  // field the text stands alone.
  if (xPrefix.isBlock()) return textOf(g ? eval::evalValue(xPrefix, eval::Args{g->self()}) : eval::evalValue(xPrefix));
  std::string p = xPrefix.isText() ? xPrefix.text() : std::string();
  if (g) p += trim(textOf(g->varGet()));
  return p;
}

// What the field shows: its edit buffer, or its formatted value without the focus.
std::string fieldText(Get& g) {
  return trim(g.hasFocus() ? g.buffer() : console::transform(g.varGet(), g.picture()));
}

std::string promptOf(const Get& g) {
  Value p = ext(g, EXT_PROMPT);
  return p.isText() ? trim(p.text()) : std::string();
}

}  // namespace

namespace {

// The rows of a record list: counted whole (and summed) when there is a sum
// row, otherwise only as far as the window's height needs.
struct ListRows {
  long count = 0;
  double sum = 0;
};

ListRows countRows(const DbList& l, detail::TableSource& src, bool summing) {
  ListRows r;
  // Expects a valid current row, since the first one is counted before any step. The position is
  // restored at the end because the window width and the browse both start from that row.
  long first = src.id();
  do {
    ++r.count;
    if (summing) r.sum += call(l.bSum).number();
    // The window shows at most 17 rows, so stopping at 19 cannot change its size, and a count of 1
    // is still exact. A sum needs every row.
    if (!summing && r.count >= 19) break;
  } while (src.skip(1) == 1);
  src.go(first);
  return r;
}

// The record list's window: up to 17 rows under the title, the header line
// above them, the sum row and the search row below.
struct ListWindow {
  int width = 0, height = 0, rows = 0;
  int listTop = 0, sumRow = 0, searchRow = 0;  // sumRow 0: none
};

ListWindow listWindow(const DbList& l, long count, const std::optional<std::string>& sumText) {
  ListWindow w;
  bool search = l.searchLen > 0;
  int below = (sumText ? 1 : 0) + (search ? 1 : 0);
  int rows = static_cast<int>(std::min<long>(count, 17));
  w.width = std::max({static_cast<int>(l.header.size()), static_cast<int>(l.title.size()),
                      static_cast<int>(textOf(call(l.bLine)).size()), static_cast<int>(sumText.value_or("").size()), 10});
  // Leaves room for the border and one blank on each side, which make the window 4 columns wider
  // than its text. Of the record lines only the current one has been measured.
  w.width = std::min(w.width, console::desktopCols() - 4);
  w.height = std::min(2 + (l.header.empty() ? 0 : 1) + rows + below, console::desktopRows());
  // Rows are what remains of the height after the border and the extra lines. With 30 records, a
  // header, a sum and a search row on 25 screen rows: height 22, 17 rows from row 2, sum in row
  // 19, search in row 20. On 20 screen rows the same list keeps 15 rows.
  w.rows = std::max(1, w.height - 2 - (l.header.empty() ? 0 : 1) - below);
  w.listTop = 1 + (l.header.empty() ? 0 : 1);
  if (sumText) w.sumRow = w.listTop + w.rows;
  w.searchRow = w.listTop + w.rows + (sumText ? 1 : 0);
  return w;
}

// The frame, the title in its top border, the header and the sum row.
void drawListFrame(const DbList& l, const ListWindow& w, const std::optional<std::string>& sumText) {
  console::boxSingle(0, 0, w.height - 1, w.width + 3);
  // The title stands in the top border, where a character screen shows it.
  std::string title = trim(l.title).substr(0, static_cast<std::size_t>(w.width));
  // Centred with a blank on each side: for a width of 30 and a title of 10 characters the start is
  // (34 - 10 - 2) / 2 = 11. The cut above keeps even the longest title between the corners.
  if (!title.empty()) put(0, (w.width + 4 - static_cast<int>(title.size()) - 2) / 2, " " + title + " ", C_K());
  if (!l.header.empty()) put(1, 2, padRight(l.header, w.width), C_K());
  if (sumText) put(w.sumRow, 2, padRight(*sumText, w.width), C_K());
}

// A character typed into the search text: the first record whose key begins
// with the prefix and the text, or a refusal (the text and the place as they were).
void typeInList(const DbList& l, detail::TableSource& src, console::Browse& tb, std::string& typed, int k, bool upper) {
  if (k == console::K_BS) {
    // Shortening the text does not search again; the bar stays on the record found with the longer
    // text.
    if (!typed.empty()) typed.pop_back();
    return;
  }
  if (static_cast<int>(typed.size()) >= l.searchLen) {
    refuse();
    return;
  }
  unsigned char ch = static_cast<unsigned char>(k);
  typed += static_cast<char>(upper ? console::upper852(ch) : ch);
  long here = src.id();
  if (src.seek(l.prefix + typed)) {
    tb.refreshAll();
  } else {
    refuse();
    typed.pop_back();
    // The failed seek has moved the area, so the row the browse shows as current must be made
    // current again.
    src.go(here);
  }
}

// The key loop of the record list: 1 when a record is taken, 0 on Escape.
int chooseInList(const DbList& l, detail::TableSource& src, console::Browse& tb, const ListWindow& w) {
  const bool search = l.searchLen > 0;
  // Typed letters become capitals unless a variable UPPER of logical type exists; its value makes
  // no difference.
  const bool upper = !(eval::varExists("UPPER") && eval::varGet("UPPER").isLogical());
  std::string typed;
  int mask = console::setEventMask(console::INKEY_ALL);
  os::ScopeGuard restoreMask([mask] { console::setEventMask(mask); });
  for (;;) {
    tb.stabilize();
    if (search) {
      put(w.searchRow, 2, padRight(std::string(), w.width), C_K());
      put(w.searchRow, 2 + std::max(0, l.searchCol - 1), typed, C_I());
    }
    int k = console::inkeyWait(0);
    if (runBinding(k)) continue;
    bool typedKey = search && ((k >= 32 && k <= 228) || k == console::K_BS);
    // Any other key ends the search text, so typing after an arrow key starts a new search. Mouse
    // movement is left out because the event mask lets it through and a slight touch would
    // otherwise erase the text.
    if (!typedKey && k != console::K_MOUSEMOVE) typed.clear();
    switch (k) {
      case console::K_DOWN:
      case console::K_MWBACKWARD: tb.down(); continue;
      case console::K_UP:
      case console::K_MWFORWARD: tb.up(); continue;
      case console::K_PGDN: tb.pageDown(); continue;
      case console::K_PGUP: tb.pageUp(); continue;
      case console::K_HOME: tb.goTop(); continue;
      case console::K_END: tb.goBottom(); continue;
      // With no valid row there is nothing to take, so Enter then counts as Escape.
      case console::K_ENTER: return src.valid() ? 1 : 0;
      case console::K_ESC: return 0;
      case console::K_TAB:
        // Result 4 tells the caller that Tab ended the list; MYDBLIST returns to the starting
        // record for it, as it does for Escape.
        if (l.tabEnds) return 4;
        break;
      default: break;
    }
    if (isSelectClick(k) || isSelectDouble(k)) {
      int r = 0, c = 0;
      if (tb.hitTest(console::mouseRow(), console::mouseCol(), r, c)) {
        // A single click only moves the bar; a double click moves it and takes the record.
        tb.moveToRow(r);
        if (isSelectDouble(k)) return 1;
      }
      continue;
    }
    if (typedKey) typeInList(l, src, tb, typed, k, upper);
  }
}

}  // namespace

// Results: 0 left with Escape, 1 record taken, 2 the only record taken without asking, 3 no table
// or no matching record, 4 ended with Tab. After 1 and 2 the area stays on the record for the
// caller to read; otherwise it returns to where it was, if a table is open.
int MYDBLIST(const DbList& l) {
  xbase::Area& a = area();
  if (!a.used()) return 3;
  OrderScope order(a, l.order);
  uint32_t rec = a.recno();
  bool found = l.prefix.empty() ? (a.goTop(), !a.eof()) : a.seek(Value(l.prefix));
  if (!found) {
    a.goTo(rec);
    return 3;
  }
  detail::TableSource src(a, {}, l.prefix, l.bScope);
  // The scope block can reject records that match the prefix, so a successful seek does not yet
  // mean there is something to list.
  src.top();
  if (!src.valid()) {
    a.goTo(rec);
    return 3;
  }
  bool summing = !l.bSum.isNil() && !l.bSumText.isNil();
  ListRows counted = countRows(l, src, summing);
  // countRows has returned to the first row, so the area already stands on the single record.
  if (counted.count == 1 && !l.alwaysAsk) return 2;
  std::optional<std::string> sumText;
  if (summing) {
    Value t = call(l.bSumText, eval::Args{Value(counted.sum)});
    // A result that is not a text leaves out the sum row.
    if (t.isText()) sumText = t.text();
  }
  const ListWindow w = listWindow(l, counted.count, sumText);
  // The objects from here on undo their work in reverse order: the list entry goes first, then the
  // dialog closes, then the colour variables return, and last the index order.
  ColourVars colours;
  DLGALERTPROLOG(-1, -1, w.height, w.width + 4, std::nullopt, true, l.title, false, true, false, false);
  os::ScopeGuard epilog([] { DLGALERTEPILOG(); });
  lists().push_back({l.bLine, 2, w.width});
  os::ScopeGuard popList([] { lists().pop_back(); });
  drawListFrame(l, w, sumText);
  console::Browse tb(w.listTop, 2, w.listTop + w.rows - 1, w.width + 1);
  tb.colorSpec = C_K();
  tb.addColumn(console::Column("", "", [&] { return Value(textOf(call(l.bLine))); }, w.width, "@X"));
  tb.skipBlock = [&](long n) { return src.skip(n); };
  tb.goTopBlock = [&] { src.top(); };
  tb.goBottomBlock = [&] { src.bottom(); };
  tb.emptyBlock = [&] { return !src.valid(); };
  int result = chooseInList(l, src, tb, w);
  if (result == 0 || result == 4) a.goTo(rec);
  return result;
}

bool MYDBDEFAULT(Get& g, const Value& bValue, DbList l, const Value& xPrefix) {
  std::string prompt = promptOf(g);
  if (l.title.empty() && !prompt.empty()) l.title = "Podpowiedź dla "_cp + prompt + " " + fieldText(g);
  l.prefix = prefixOf(xPrefix, &g);
  int r = MYDBLIST(l);
  // A single match is filled in without showing a list, just like a chosen one. Escape returns
  // false silently, while an empty result also signals a refusal.
  if (r == 1 || r == 2) {
    g.varPut(call(bValue));
    g.reset();
    g.display();
    return true;
  }
  if (r == 3) refuse();
  return false;
}

bool MYDBSEARCH(Get& g, DbList l, const Value& xPrefix) {
  // Searches only when the field was confirmed with Enter. The result is true in every case, so
  // the search never keeps the user in the field.
  if (console::lastKey() != console::K_ENTER) return true;
  std::string prompt = promptOf(g);
  std::string what = prompt + " " + fieldText(g);
  if (l.title.empty()) l.title = "Rezultat wyszukiwania dla " + what;
  l.prefix = prefixOf(xPrefix, &g);
  int r = MYDBLIST(l);
  // The record found is the outcome, so the read is ended as if by Escape, with the area left on
  // that record for the code after the read.
  if (r == 1 || r == 2) g.exitState = console::GE_ESCAPE;
  else if (r == 3) alertBox("Brak danych dla podanego zakresu " + what);
  return true;
}

long MYDBCHOOSE(DbList l, const Value& xPrefix) {
  l.prefix = prefixOf(xPrefix, nullptr);
  int r = MYDBLIST(l);
  // Record numbers start at 1, so 0 safely means that nothing was chosen. The area also stays on
  // the chosen record.
  return r == 1 || r == 2 ? static_cast<long>(area().recno()) : 0;
}

void DS_SEARCH_(int nRow, const Value&, bool lHigh) {
  if (lists().empty()) return;
  const ListContext& c = lists().back();
  int left = c.left, width = c.width;
  // A register pick list keeps its corners in X_KP and X_KK.
  if (eval::varExists("X_KP") && eval::varExists("X_KK") && eval::varGet("X_KP").isNumber()) {
    left = static_cast<int>(eval::varGet("X_KP").number());
    // Both corner columns belong to the line: with 5 and 24 it is 20 wide.
    width = static_cast<int>(eval::varGet("X_KK").number()) - left + 1;
  }
  putSlot(nRow, left, padRight(textOf(call(c.bLine)), width), console::getColor(), lHigh ? 1 : 0);
}

// ---------------------------------------------------------------------------

namespace {

// Gives null for an object that is not an input field; the wrappers below then return a fixed
// answer and do nothing.
console::Get* getOf(const eval::ObjectPtr& o) { return dynamic_cast<console::Get*>(o.get()); }

DbList listOf(eval::Args& a, std::size_t first) {
  // bLine, cHeader, nOrder, (prefix), cTitle, bSum, bSumText, nSearchLen, nSearchCol, bScope, lAlwaysAsk
  DbList l;
  // The same run of arguments starts at a different place in each function, hence the offset. The
  // prefix at offset 3 is skipped, as each caller reads it itself: as plain text for MYDBLIST,
  // otherwise through prefixOf.
  l.bLine = a[first];
  l.header = a[first + 1].isText() ? a[first + 1].text() : std::string();
  l.order = a[first + 2];
  l.title = a[first + 4].isText() ? a[first + 4].text() : std::string();
  l.bSum = a[first + 5];
  l.bSumText = a[first + 6];
  // A missing length becomes 0, which turns off both the search row and typing in the list.
  l.searchLen = a[first + 7].isNumber() ? static_cast<int>(a[first + 7].number()) : 0;
  l.searchCol = a[first + 8].isNumber() ? static_cast<int>(a[first + 8].number()) : 0;
  l.bScope = a[first + 9];
  l.alwaysAsk = a[first + 10].isLogical() && a[first + 10].logical();
  return l;
}

std::string dddbdisplayFn(eval::BlockPtr v, Value k, Value t, Value so, Value sco, std::string p) {
  return DDDBDISPLAY(v, k, t, so, sco, p);
}
bool dddbeditFn(eval::ObjectPtr g, eval::BlockPtr v, Value k, Value t, Value so, Value lo, std::string p) {
  auto* f = getOf(g);
  return f ? DDDBEDIT(*f, v, k, t, so, lo, p) : false;
}
std::string cbdbdisplayFn(eval::BlockPtr v, Value k, Value c, Value so, Value sco, std::string p, bool first,
                          Value d, std::string name) {
  return CBDBDISPLAY(v, k, c, so, sco, p, first, d, name);
}
// The unnamed argument between the columns and the order is accepted and ignored; it has to stay,
// because callers pass their arguments by position.
bool cbdbeditFn(eval::ObjectPtr g, eval::BlockPtr v, Value k, Value c, Value cols, Value, Value order, std::string p,
                bool must, Value notIn, Value d, bool prefixSeek) {
  auto* f = getOf(g);
  return f ? CBDBEDIT(*f, v, k, c, cols, order, p, must, notIn, d, prefixSeek) : false;
}
std::string cbardisplayFn(eval::BlockPtr v, Value rows, int code, Value values, bool first, int desc,
                          std::string name) {
  return CBARDISPLAY(v, rows, code, values, first, desc, name);
}
bool cbareditFn(eval::ObjectPtr g, eval::BlockPtr v, Value rows, int code, Value values, Value cols, bool must,
                Value notIn, int desc) {
  auto* f = getOf(g);
  return f ? CBAREDIT(*f, v, rows, code, values, cols, must, notIn, desc) : false;
}
void cbdbapplykeyFn(eval::ObjectPtr g, int k) {
  if (auto* f = getOf(g)) CBDBAPPLYKEY(*f, k);
}
Value mydblistFn(eval::Args& a) {
  DbList l = listOf(a, 0);
  l.prefix = a[3].isText() ? a[3].text() : std::string();
  return Value(MYDBLIST(l));
}
Value mydbdefaultFn(eval::Args& a) {
  auto* f = a[0].isObject() ? getOf(a[0].object()) : nullptr;
  if (!f) return Value(false);
  return Value(MYDBDEFAULT(*f, a[1], listOf(a, 2), a[5]));
}
Value mydbsearchFn(eval::Args& a) {
  auto* f = a[0].isObject() ? getOf(a[0].object()) : nullptr;
  // True matches what MYDBSEARCH itself returns in every case, so a call without a field does not
  // hold the user back.
  if (!f) return Value(true);
  return Value(MYDBSEARCH(*f, listOf(a, 1), a[4]));
}
Value mydbchooseFn(eval::Args& a) { return Value(static_cast<double>(MYDBCHOOSE(listOf(a, 0), a[3]))); }
void dssearchFn(int r, Value mode, bool high) { DS_SEARCH_(r, mode, high); }

}  // namespace

// The names by which blocks and other run-time code call these functions. The typed rows convert
// the arguments to the wrapper's parameter types; the plain ones receive the argument list and
// check the types themselves.
constexpr eval::FnRow kLookupFunctions[] = {
    {"DDDBDISPLAY", eval::typed<&dddbdisplayFn>},
    {"DDDBEDIT", eval::typed<&dddbeditFn>},
    {"CBDBDISPLAY", eval::typed<&cbdbdisplayFn>},
    {"CBDBEDIT", eval::typed<&cbdbeditFn>},
    {"CBARDISPLAY", eval::typed<&cbardisplayFn>},
    {"CBAREDIT", eval::typed<&cbareditFn>},
    {"CBDBAPPLYKEY", eval::typed<&cbdbapplykeyFn>},
    {"MYDBLIST", &mydblistFn},
    {"MYDBDEFAULT", &mydbdefaultFn},
    {"MYDBSEARCH", &mydbsearchFn},
    {"MYDBCHOOSE", &mydbchooseFn},
    {"DS_SEARCH_", eval::typed<&dssearchFn>},
};

void registerLookupFunctions() { eval::registerFunctions(kLookupFunctions); }

}  // namespace zux::ui
