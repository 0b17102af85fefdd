// The state of the form of the calling thread, its parts and columns, scopes,
// the form's variables and the accessors registers read and set it through.
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/console/console.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/state.hpp"
#include "ui/alert.hpp"

namespace zux::registers {

using namespace zux::literals;

namespace detail {

FormState& state() {
  // One form per thread: register windows run their forms in threads of their own.
  thread_local FormState s;
  return s;
}

// The choice rests on nActive alone; F_NACTIVE also asks whether part N is defined.
Part& activePart() {
  FormState& s = state();
  return s.nActive ? s.n : s.p;
}

// Part P wins when both parts share one work area. With P in area 5 and N in 7, current area 7
// gives N, 5 gives P, and 9 gives the active part.
Part& partOfCurrentArea() {
  FormState& s = state();
  int area = xbase::workspace().current();
  if (s.n.defined && area == s.n.area && area != s.p.area) return s.n;
  if (area == s.p.area) return s.p;
  return activePart();
}

bool isP(const Part& part) { return &part == &state().p; }
bool hasN() { return state().n.defined; }

Value columnsOf(const Part& part) { return &part == &activePart() ? state().working : part.columns; }

// The working columns are replaced by the part's own, so a set given through SETCARGO alone is
// gone after the switch. An area of 0 means none is assigned, and the current area then stays.
void activate(Part& part) {
  FormState& s = state();
  s.nActive = &part == &s.n;
  if (part.area > 0) xbase::workspace().select(part.area);
  s.working = part.columns;
}

// ---------------------------------------------------------------------------
// Columns.

std::vector<eval::ArrayPtr> columnList(const Value& columns) {
  std::vector<eval::ArrayPtr> out;
  if (!columns.isArray()) return out;
  for (const Value& c : columns.array()->items)
    if (c.isArray()) out.push_back(c.array());
  return out;
}

Value cell(const eval::ArrayPtr& column, int c) {
  if (!column || c < 1 || static_cast<std::size_t>(c) > column->items.size()) return Value();
  return column->items[static_cast<std::size_t>(c - 1)];
}

// Writes into the shared array itself. A short column grows first: storing cell 7 in a column of 3
// leaves cells 4 to 6 as NIL.
void setCell(const eval::ArrayPtr& column, int c, Value v) {
  if (!column || c < 1) return;
  if (column->items.size() < static_cast<std::size_t>(c)) column->items.resize(static_cast<std::size_t>(c));
  column->items[static_cast<std::size_t>(c - 1)] = std::move(v);
}

std::string textCell(const eval::ArrayPtr& column, int c) {
  Value v = cell(column, c);
  return v.isText() ? v.text() : std::string();
}

int numberCell(const eval::ArrayPtr& column, int c) {
  Value v = cell(column, c);
  return v.isNumber() ? static_cast<int>(v.number()) : 0;
}

bool displayed(const eval::ArrayPtr& column) { return numberCell(column, C_COL) > 0; }

namespace {
Value alwaysTrue() {
  static const Value block(eval::makeBlock([](eval::Args&) { return Value(true); }));
  return block;
}
}  // namespace

// Cells of the wrong type are replaced as well as missing ones. The resize to 10 comes first, so
// code after this can index up to C_WHEN. A second call changes nothing.
void completeColumns(const Value& columns) {
  for (const eval::ArrayPtr& c : columnList(columns)) {
    if (c->items.size() < 10) c->items.resize(10);
    if (!cell(c, C_LABEL).isText()) setCell(c, C_LABEL, Value(""));
    if (!cell(c, C_ROW).isNumber()) setCell(c, C_ROW, Value(0));
    if (!cell(c, C_COL).isNumber()) setCell(c, C_COL, Value(0));
    if (!cell(c, C_VALID).isBlock()) setCell(c, C_VALID, alwaysTrue());
    if (!cell(c, C_WHEN).isBlock()) setCell(c, C_WHEN, alwaysTrue());
  }
}

// The display block's result takes the place of the stored value before the picture is applied.
// Without a picture a text goes out unchanged and NIL becomes an empty text.
std::string shownText(const eval::ArrayPtr& column, const Value& columns) {
  Value v = cell(column, C_VALUE);
  Value show = cell(column, C_SHOW);
  if (show.isBlock()) v = eval::evalValue(show, eval::Args{columns});
  std::string picture = textCell(column, C_PICTURE);
  if (!picture.empty()) return eval::transform(v, picture);
  if (v.isText()) return v.text();
  return v.isNil() ? std::string() : eval::transform(v, "");
}

// ---------------------------------------------------------------------------
// Scopes.

Value scopeValue(const Value& given) {
  // A text is the source of an expression, not the prefix itself: Scope evaluates the compiled
  // block to get the prefix. A blank text means no scope. Blocks pass through, so a value already
  // converted can be given again.
  if (given.isText()) {
    if (text::trim(given.text()).empty()) return Value();
    return Value(eval::compileBlock(given.text()));
  }
  return given.isBlock() ? given : Value();
}

Value currentKey() {
  xbase::Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current())) return Value();
  xbase::Area& a = ws.area();
  if (a.order() == 0) return Value();
  struct Cached {
    uint64_t stamp = 0;
    int order = 0;
    std::string text;
    xbase::Expression expr;
  };
  thread_local std::map<int, Cached> cache;
  Cached& c = cache[a.number()];
  std::string key = a.orderKey();
  // The compiled key is reused while the area's stamp, the order number and the key text all stay
  // the same; a change in one of them compiles it anew. The test for an empty expression covers a
  // new entry.
  if (c.stamp != a.stamp() || c.order != a.order() || c.text != key || !c.expr) {
    c.expr = xbase::compileExpression(key);
    c.stamp = a.stamp();
    c.order = a.order();
    c.text = key;
  }
  return a.evalHere(c.expr);
}

void toPhantom() {
  xbase::Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current())) return;
  xbase::Area& a = ws.area();
  a.goBottom();
  if (!a.eof()) a.skip(1);
}

std::string keyText(const Value& key) {
  if (key.isText()) return key.text();
  if (key.isDate()) return eval::dtos(key.date());
  if (key.isNumber()) return eval::strValue(key);
  if (key.isLogical()) return key.logical() ? "T" : "F";
  return {};
}

// The area current now is remembered for moving, but currentKey() and toPhantom() work on
// whichever area is current later. Keep the same area selected for as long as the scope is used.
Scope::Scope(const Value& scope) {
  xbase::Workspace& ws = xbase::workspace();
  if (ws.used(ws.current())) area_ = &ws.area();
  Value s = scopeValue(scope);
  if (!s.isBlock()) return;
  // The type of this one result decides the kind: a logical keeps the block to be called per
  // record, a text fixes the prefix for the object's life, and another type leaves the whole table
  // in scope.
  Value r = eval::evalValue(s);
  if (r.isLogical()) {
    logical_ = true;
    cond_ = s.block();
  } else if (r.isText()) {
    prefix_ = r.text();
  }
}

bool Scope::contains() {
  if (!area_ || area_->eof()) return false;
  if (logical_) {
    eval::Args none;
    return cond_->call(none).logical();
  }
  // Without a controlling order there is no key to compare, so a prefix limits nothing.
  if (prefix_.empty() || area_->order() == 0) return true;
  std::string key = keyText(currentKey());
  return key.size() >= prefix_.size() && key.compare(0, prefix_.size(), prefix_) == 0;
}

bool Scope::first() {
  if (!area_) return false;
  if (logical_) {
    area_->goTop();
    while (!area_->eof() && !contains()) area_->skip(1);
    return !area_->eof();
  }
  if (prefix_.empty() || area_->order() == 0) {
    area_->goTop();
    return !area_->eof();
  }
  area_->seek(Value(prefix_), true);
  if (contains()) return true;
  toPhantom();
  return false;
}

bool Scope::last() {
  if (!area_) return false;
  if (logical_) {
    area_->goBottom();
    while (!area_->eof() && !area_->bof() && !contains()) area_->skip(-1);
    // The loop ends on a hit, at the start or at the end of the file; this test tells a hit from
    // the other two.
    if (contains()) return true;
    toPhantom();
    return false;
  }
  if (prefix_.empty() || area_->order() == 0) {
    area_->goBottom();
    return !area_->eof();
  }
  // The last key that begins with the prefix, found in the index at once.
  area_->seek(Value(prefix_), true, true);
  if (contains()) return true;
  toPhantom();
  return false;
}

bool Scope::step(int dir) {
  // The start is kept because a step that fails must leave the record unchanged.
  const uint32_t from = area_->recno();
  for (;;) {
    area_->skip(dir);
    if (dir > 0 ? area_->eof() : area_->bof()) break;
    if (contains()) return true;
    // In a text scope the matching keys lie side by side in the order, so the first record outside
    // ends the search. A logical scope may have gaps and goes on.
    if (!logical_) break;
  }
  area_->goTo(from);
  return false;
}

// The result is a count without sign: with two records left above in scope, skip(-5) moves up two
// and returns 2. On the phantom record nothing moves.
long Scope::skip(long n) {
  if (!area_ || area_->eof() || n == 0) return 0;
  int dir = n > 0 ? 1 : -1;
  long moved = 0;
  for (long i = 0; i < std::labs(n); ++i) {
    if (!step(dir)) break;
    ++moved;
  }
  return moved;
}

// ---------------------------------------------------------------------------
// Screen helpers.

int lastRow() { return console::maxRow(); }
int barRow() { return MW_LINIA(); }

Colour::Colour(const std::string& spec) : saved_(console::setColor(spec)) {}
Colour::~Colour() { console::setColor(saved_); }

// ---------------------------------------------------------------------------
// The form's variables.

namespace vars {
void declare(eval::PrivateScope& scope) {
  scope.declare("F", Value(" "));
  scope.declare("BLAD", Value(0));
  scope.declare("NUREK", Value(0));
  scope.declare("WSK_REPL", Value(false));
  scope.declare("UCIECZKA", Value(false));
}
void setF(const std::string& mode) { eval::varSet("F", Value(mode)); }
void setBLAD(int v) { eval::varSet("BLAD", Value(v)); }
void setNUREK(double recno) { eval::varSet("NUREK", Value(recno, -1, 0)); }
void setWSK_REPL(bool v) { eval::varSet("WSK_REPL", Value(v)); }
bool UCIECZKA() { return eval::varExists("UCIECZKA") && eval::varGet("UCIECZKA").logical(); }
}  // namespace vars

}  // namespace detail

bool F_NACTIVE() { return detail::state().n.defined && detail::state().nActive; }

using namespace detail;

// ---------------------------------------------------------------------------
// Accessors.

namespace {
Value rectOf(const Part& p) { return Value::array({Value(p.top), Value(p.left), Value(p.bottom), Value(p.right)}); }
Value setRect(Part& p, const Value& rect) {
  Value prev = rectOf(p);
  // A value that is not an array of at least four items changes nothing, and the call only reads.
  // The full rows are set along with top and bottom, so the given rectangle also becomes the
  // defined one.
  if (rect.isArray() && rect.array()->items.size() >= 4) {
    auto n = [&](std::size_t i) { return static_cast<int>(rect.array()->items[i].number()); };
    p.top = p.fullTop = n(0);
    p.left = n(1);
    p.bottom = p.fullBottom = n(2);
    p.right = n(3);
  }
  return prev;
}
Value swapValue(Value& slot, Value v) {
  Value prev = slot;
  slot = std::move(v);
  return prev;
}
bool swapFlag(bool& slot, bool v) {
  bool prev = slot;
  slot = v;
  return prev;
}
}  // namespace

Value GETCARGO() { return state().working; }
Value SETCARGO(const Value& columns) { return swapValue(state().working, columns); }
Value GETCARGOP() { return state().p.columns; }
Value SETPCARGO(const Value& columns) {
  FormState& s = state();
  Value prev = swapValue(s.p.columns, columns);
  // While P is active its columns and the working copy must change together, since columnsOf()
  // gives events the working copy.
  if (!s.nActive) s.working = columns;
  return prev;
}
Value GETCARGON() { return state().n.columns; }
Value SETNCARGO(const Value& columns) {
  FormState& s = state();
  Value prev = swapValue(s.n.columns, columns);
  if (s.nActive) s.working = columns;
  return prev;
}
int GETPOSITION() { return activePart().position; }
int SETPOSITION(int position) {
  Part& p = activePart();
  int prev = p.position;
  // Positions count from 0. Rows 5 to 14 at two rows per record hold 5 records, so 7 becomes 4; a
  // one-record form stays at 0.
  p.position = std::clamp(position, 0, p.perPage() - 1);
  return prev;
}
Value GETS_F() { return activePart().scope; }
// The text is compiled on storing, so the value returned is a block or NIL and can be passed back
// to restore the scope.
Value SETS_F(const Value& scope) { return swapValue(activePart().scope, scopeValue(scope)); }
Value GETS_FP() { return state().p.scope; }
Value SETS_FP(const Value& scope) { return swapValue(state().p.scope, scopeValue(scope)); }
Value GETS_FN() { return state().n.scope; }
Value SETS_FN(const Value& scope) { return swapValue(state().n.scope, scopeValue(scope)); }

Value GETEXIT() {
  const auto& e = state().exit;
  return e ? Value(*e) : Value();
}
bool SETEXIT(const Value& code) {
  // A value that is not a number becomes -1 and is refused like 4 or 1.5. The earlier exit code
  // then stays as it was.
  double n = code.isNumber() ? code.number() : -1;
  if (n < 0 || n > 3 || n != std::floor(n)) {
    ui::alert("Błędny parametr"_cp);
    return false;
  }
  state().exit = static_cast<int>(n);
  return true;
}
bool GETNFORM() { return state().nform; }
bool SETNFORM(bool on) { return swapFlag(state().nform, on); }
bool SETREFRESH(bool on) { return swapFlag(state().refresh, on); }
bool SETSTDPRINT(bool on) { return swapFlag(state().stdPrint, on); }

Value GETXY() { return rectOf(activePart()); }
Value SETXY(const Value& rect) { return setRect(activePart(), rect); }
Value GETXYP() { return rectOf(state().p); }
Value SETXYP(const Value& rect) { return setRect(state().p, rect); }
Value GETXYN() { return rectOf(state().n); }
Value SETXYN(const Value& rect) { return setRect(state().n, rect); }
int GETXIL() { return activePart().perPage(); }
int GETXILP() { return state().p.perPage(); }
int GETXILN() { return state().n.perPage(); }
int GETXWP() { return activePart().top; }
int GETXWK() { return activePart().bottom; }
int GETXWPP() { return state().p.top; }
int GETXWKP() { return state().p.bottom; }
int GETXWPN() { return state().n.top; }
int GETXWKN() { return state().n.bottom; }
int GETPAREA() { return state().p.area; }
int SETPAREA(int area) {
  int prev = state().p.area;
  state().p.area = area;
  return prev;
}
int GETNAREA() { return state().n.area; }
int SETNAREA(int area) {
  int prev = state().n.area;
  state().n.area = area;
  return prev;
}
bool GETSLAVEAREA() { return state().slaveFromP; }

}  // namespace zux::registers
