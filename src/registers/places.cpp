// The register stack: EWGRDO's loop over the registers asked for, the places
// saved into the top entry and restored from it by both engines, and the
// handing over from one register to the next.
#include <algorithm>
#include <functional>

#include "data/trace.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"
#include "registers/callback.hpp"
#include "registers/callback_internal.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "registers/stack_internal.hpp"
#include "registers/state.hpp"
#include "registers/windows.hpp"
#include "session/login.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::registers {

using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace stack {

StackState& stackState() {
  // The main thread's is the register stack; a register window's thread has
  // its own and leaves the main one alone.
  thread_local StackState s;
  return s;
}

namespace {
bool formRunning() { return GETNFORM() && detail::state().running; }
}  // namespace

// Leaves the running register so that EWGRDO can start the one asked for. A caller with a bar of
// its own gets it ended through barCode or a pushed Esc; EWGRDO does not take that Esc for leaving
// while another register is asked for.
void handOver(Value* barCode) {
  if (formRunning()) {
    if (barCode) *barCode = Value(23);
    else F_TOEWID();
    return;
  }
  // The callback register saves its place and leaves its bar.
  ENDEWID(9, Value(true));
  if (barCode) con::pushKey(con::K_ESC);
  else SETMWEWID(true);
}

}  // namespace stack

using namespace stack;

namespace {

// Set for a register window's thread; EWGRDO then leaves the session's trace dictionaries alone.
thread_local bool t_registerThread = false;

// Points into the vector, so it must not be kept across a push or an erase.
Place* top() {
  auto& e = stackState().entries;
  return e.empty() ? nullptr : &e.back();
}

std::vector<Place>::iterator onStack(int id) {
  auto& e = stackState().entries;
  return std::find_if(e.begin(), e.end(), [id](const Place& p) { return p.id == id; });
}

// An id already on the stack is moved, not added again; one already on top is left as it is.
void push(int id) {
  auto& e = stackState().entries;
  auto it = onStack(id);
  if (it == e.end()) {
    // A ninth register drops the oldest.
    if (e.size() >= kStackSize) e.erase(e.begin());
    e.push_back(Place{.id = id});
  } else if (it != e.end() - 1) {
    // Moved to the top with its saved place.
    Place p = *it;
    // The copy is taken first because erasing shifts later entries into its slot.
    e.erase(it);
    e.push_back(p);
  }
}

bool areaUsed(int area) { return area > 0 && xbase::workspace().used(area); }

// Records in the scope after and before the current one (each at most n); the
// skip functions return how many records they moved, either way.
int rowFor(int perPage, const std::function<long(long)>& skip) {
  // Finds the lowest row needed to fill the page: 10 rows, 9 records before and 2 after give
  // min(9, 9 - 2) = 7; with 9 or more after, the record stands on row 0. The record is put back
  // after each count.
  xbase::Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current()) || ws.area().eof() || perPage <= 1) return 0;
  xbase::Area& a = ws.area();
  const uint32_t here = a.recno();
  long after = skip(perPage - 1);
  a.goTo(here);
  long before = skip(-(perPage - 1));
  a.goTo(here);
  return static_cast<int>(std::min<long>(before, perPage - 1 - after));
}

// The order of the cells is the one placeFrom reads by index; change both together.
Value placeValue(const Place& p) {
  return Value::array({Value(p.id), Value(p.pOrder), Value(p.pRec, -1, 0), Value(p.row), p.scope, Value(p.area),
                       Value(p.nOrder), Value(p.nRec, -1, 0), p.unused, Value(p.area10), Value(p.part)});
}

Place placeFrom(const Value& v) {
  Place p;
  if (!v.isArray()) return p;
  const auto& c = v.array()->items;
  // A missing cell or one that is no number reads as 0, so shorter arrays are accepted.
  auto n = [&](std::size_t i) { return i < c.size() && c[i].isNumber() ? c[i].number() : 0.0; };
  p.id = static_cast<int>(n(0));
  p.pOrder = static_cast<int>(n(1));
  p.pRec = n(2);
  p.row = static_cast<int>(n(3));
  p.scope = c.size() > 4 ? c[4] : Value();
  p.area = static_cast<int>(n(5));
  p.nOrder = static_cast<int>(n(6));
  p.nRec = n(7);
  p.unused = c.size() > 8 ? c[8] : Value();
  p.area10 = static_cast<int>(n(9));
  // An array without the eleventh cell means part 1, not 0.
  p.part = c.size() > 10 ? static_cast<int>(n(10)) : 1;
  return p;
}

}  // namespace

void setRegisterThread(bool on) { t_registerThread = on; }
bool registerThread() { return t_registerThread; }

std::vector<int> stackIds() {
  std::vector<int> ids;
  for (const Place& p : stackState().entries) ids.push_back(p.id);
  return ids;
}

bool ISACTIV(int id) { return onStack(id) != stackState().entries.end(); }
bool ISONTOP(int id) { return top() && top()->id == id; }

// Returns the top place as it was before any change, so a caller can put it back later. Anything
// but an array only reads; an array replaces the whole entry, its id included.
Value SETIMAGE(const Value& entry) {
  Place* t = top();
  if (!t) return Value();
  Value prev = placeValue(*t);
  if (entry.isArray()) *t = placeFrom(entry);
  return prev;
}

// ---------------------------------------------------------------------------
// Running registers.

void EWGRDO(int id, bool ownThread) {
  if (ownThread) {
    EWGRDOMT(Value(id), Value(), Value());
    return;
  }
  StackState& s = stackState();
  ui::DISPMEMO();
  s.asked = id;
  SETEXIT(Value(3));
  // Each pass runs one register to its end. An id without an action entry ends the loop just as 0
  // does.
  while (s.asked != 0 && actionEntry(ActionList::Registers, s.asked)) {
    const int current = s.asked;
    push(current);
    // Cleared before the block runs, so a value found afterwards was set by the register itself.
    s.asked = 0;
    s.keep = false;
    eval::evalValue(actionEntry(ActionList::Registers, current)->block);
    // Each register adds its own hot keys when it starts.
    AHKEYDEL();
    const bool escaped = con::lastKey() == con::K_ESC;
    // Esc goes back one register: with 4 and 7 on the stack, leaving 7 drops it and asks for 4,
    // whose saved place is then on top. A register that ends otherwise without asking for another
    // ends the loop.
    if (s.asked == 0 && escaped) {
      if (!s.entries.empty()) s.entries.pop_back();
      if (!s.entries.empty()) s.asked = s.entries.back().id;
    } else if (s.asked != 0 && !s.keep) {
      // Asked for by its key: an entry it has starts afresh.
      auto it = onStack(s.asked);
      // With keep set the entry stays, and push brings it to the top with its saved place.
      if (it != s.entries.end()) s.entries.erase(it);
    }
  }
  s.entries.clear();
  s.asked = 0;
  s.keep = false;
  // The trace dictionaries are the session's: a register window leaves them
  // to the other windows.
  if (!registerThread()) {
    data::TRACEINIT();
    data::TR35INIT();
  }
  dict().width = 0;
  AHKEYDEL();
  if (ui::dialogDepth() > 0) ui::DLGALERTEPILOG();
  xbase::workspace().commitAll();
}

// ---------------------------------------------------------------------------
// Places.

bool ENDEWID(int code, const Value& save) {
  // Returns true on every path. Only code 9 saves, and only a logical false in save prevents it; a
  // nil still saves.
  if (code != 9 || (save.isLogical() && !save.logical()) || !top()) return true;
  if (GETNFORM()) {
    // The form keeps its places in its own state, not in the callback variables, and only while it
    // runs.
    if (detail::state().running) {
      F_PSETIMAGE();
      F_NSETIMAGEEPILOG();
    }
    return true;
  }
  // Without the callback variables there would be no row or scope to read.
  if (!eval::varExists(cb::X_WP.name) || !cb::selectArea()) return true;
  xbase::Area& a = xbase::workspace().area();
  Place& t = *top();
  t.pOrder = a.order();
  t.row = cb::PR();
  t.pRec = a.recno();
  t.scope = cb::S_F();
  t.area = xbase::workspace().current();
  t.part = 1;
  return true;
}

void STARTGREWID() {
  Place* t = top();
  // An order above 0 marks a saved place. It is reset below, so the place is used once and a later
  // start works out its row anew.
  if (t && t->pOrder > 0 && cb::selectArea()) {
    xbase::Area& a = xbase::workspace().area();
    cb::PR.set(t->row);
    if (!t->scope.isNil()) cb::S_F.set(t->scope);
    // The table may have fewer orders open than when the place was saved: a saved 4 with 3 open
    // becomes 3.
    a.setOrder(std::min(t->pOrder, a.orderCount()));
    a.goTo(static_cast<uint32_t>(t->pRec));
    // The record may have left the scope since; the scope had to be set above for this test to
    // mean anything.
    if (!ISE_F()) SCOPEHOME(cb::S_F());
    t->pOrder = 0;
    cb::GO_TOP.set(false);
    return;
  }
  if (cb::selectArea()) cb::PR.set(POZYCJA());
}

void F_PSETIMAGE() {
  Place* t = top();
  if (!t) return;
  detail::FormState& s = detail::state();
  const detail::Part& p = s.p;
  if (!areaUsed(p.area)) return;
  xbase::Area& a = xbase::workspace().area(p.area);
  t->pOrder = a.order();
  t->pRec = a.recno();
  t->row = p.position;
  t->scope = p.scope;
  // The area current on leaving, which need not be the one whose order and record are saved.
  t->area = xbase::workspace().current();
  // Part 2 when the form was left with the n part's area current; F_PGETIMAGE hands this back as
  // the start mode.
  t->part = s.n.defined && xbase::workspace().current() == s.n.area ? 2 : 1;
}

void F_NSETIMAGEEPILOG() {
  Place* t = top();
  detail::FormState& s = detail::state();
  // Only the order and the record are kept for this part, no row and no scope.
  if (!t || !s.n.defined || !areaUsed(s.n.area)) return;
  xbase::Area& a = xbase::workspace().area(s.n.area);
  t->nOrder = a.order();
  t->nRec = a.recno();
}

void F_PGETIMAGE(Value& startMode) {
  detail::FormState& s = detail::state();
  detail::Part& p = s.p;
  Place* t = top();
  // Unlike STARTGREWID, it leaves the saved scope and pOrder untouched.
  if (t && t->pOrder > 0 && areaUsed(p.area)) {
    xbase::Area& a = xbase::workspace().area(p.area);
    a.setOrder(std::min(t->pOrder, a.orderCount()));
    a.goTo(static_cast<uint32_t>(t->pRec));
    // The page may be shorter now: row 14 on a page of 10 becomes 9.
    p.position = std::clamp(t->row, 0, p.perPage() - 1);
    startMode = Value(t->part);
    return;
  }
  // rowFor counts in the current area, so the part's area is selected for the calculation.
  // startMode keeps the caller's value here.
  xbase::AreaScope in(p.area > 0 ? p.area : xbase::workspace().current());
  p.position = F_POZYCJA(p.top, p.bottom, p.perPage());
}

void F_NGETIMAGE() {
  detail::FormState& s = detail::state();
  Place* t = top();
  if (!t || t->nOrder <= 0 || !s.n.defined || !areaUsed(s.n.area)) return;
  xbase::Area& a = xbase::workspace().area(s.n.area);
  a.setOrder(std::min(t->nOrder, a.orderCount()));
  a.goTo(static_cast<uint32_t>(t->nRec));
}

void EWGRPROLOG() {
  // Takes the start mode only because F_PGETIMAGE needs somewhere to put it; the value is dropped.
  Value mode(1);
  F_PGETIMAGE(mode);
  F_NGETIMAGE();
}

void EWGREPILOG() {
  if (Place* t = top()) t->area10 = xbase::workspace().current();
}

int POZYCJA() {
  const int lin = std::max(1, cb::X_LIN());
  // Rows 4 to 13 with 2 rows per record give a page of 5.
  const int perPage = std::max(1, (cb::X_WK() - cb::X_WP() + 1) / lin);
  return rowFor(perPage, [](long n) { return cb::skipScope(n); });
}

int F_POZYCJA(int top, int bottom, int perPage) {
  (void)top;
  (void)bottom;
  // Only perPage decides; F_SKIP makes the count follow the form's scope.
  return rowFor(perPage, [](long n) { return F_SKIP(n); });
}

void OFF_MODI(int level, const Value& items) {
  // Does nothing for a user who has the right. Otherwise the numbers, counted from 1, are menu
  // items of a form or labels of the callback register.
  if (session::USER_RIGHT(level) || !items.isArray()) return;
  for (const Value& v : items.array()->items) {
    if (!v.isNumber()) continue;
    const int n = static_cast<int>(v.number());
    if (GETNFORM()) {
      DELMENU(n);
      continue;
    }
    Value labels = cb::AM_K();
    // A label is blanked, not removed, so the numbers of the others stay valid; a number outside
    // the list is skipped.
    if (labels.isArray() && n >= 1 && static_cast<std::size_t>(n) <= labels.array()->items.size())
      labels.array()->items[static_cast<std::size_t>(n - 1)] = Value("");
  }
}

Value SS_AREA() {
  xbase::Workspace& ws = xbase::workspace();
  const int area = ws.current();
  // Zeros for record and order tell SR_AREA to restore the area alone.
  if (!ws.used(area)) return Value::array({Value(area), Value(0), Value(0)});
  return Value::array({Value(area), Value(static_cast<double>(ws.area().recno()), -1, 0), Value(ws.area().order())});
}

void SR_AREA(const Value& snapshot) {
  // Ignores anything but an array of three or more cells. For {3, 120, 2} it selects area 3, goes
  // to record 120 and sets order 2.
  if (!snapshot.isArray() || snapshot.array()->items.size() < 3) return;
  const auto& c = snapshot.array()->items;
  xbase::Workspace& ws = xbase::workspace();
  if (c[0].isNumber() && c[0].number() > 0) ws.select(static_cast<int>(c[0].number()));
  if (!ws.used(ws.current())) return;
  if (c[1].isNumber() && c[1].number() > 0) ws.area().goTo(static_cast<uint32_t>(c[1].number()));
  if (c[2].isNumber() && c[2].number() > 0) ws.area().setOrder(static_cast<int>(c[2].number()));
}

}  // namespace zux::registers
