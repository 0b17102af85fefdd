// Event slots and the runners: each event runs its prolog, its default when the
// prolog left lOk true, and its epilog; BLCHANGE replaces blocks of a slot and
// CLEARBLOCK puts the starting blocks back.
#include "platform/xbase/area.hpp"
#include "registers/stack.hpp"
#include "registers/state.hpp"

namespace zux::registers {

using namespace detail;
using eval::Args;

namespace detail {

namespace {

// The last argument of a default is lOk by reference; `at` picks an earlier one.
void setOk(Args& a, bool ok, std::size_t at) {
  if (at < a.size()) a.set(at, Value(ok));
}
// Anything but a number counts as 0, and a fraction is cut toward zero.
int intArg(const Args& a, std::size_t i) { return a[i].isNumber() ? static_cast<int>(a[i].number()) : 0; }

// One shared block that returns NIL and writes to no argument, so lOk passes through it unchanged.
// Slots hold this block instead of NIL, which means BLCHANGE hands back something that can be put
// in again.
Value nothing() {
  static const Value block(eval::makeBlock([](Args&) { return Value(); }));
  return block;
}

// A default over (args..., @lOk) whose result becomes lOk.
Value okDefault(std::function<bool(Args&)> fn) {
  return Value(eval::makeBlock([fn = std::move(fn)](Args& a) {
    // Without arguments there is no place for lOk, so the result is only returned. Otherwise fn
    // runs first and the last argument is overwritten after it: with (row, columns, @lOk) the
    // write goes to index 2, and fire reads it from there.
    if (a.size() == 0) return Value(fn(a));
    bool ok = fn(a);
    setOk(a, ok, a.size() - 1);
    return Value(ok);
  }));
}

// The engine's defaults, built once for the whole process (blocks are immutable).
const std::array<Value, kEvents + 1>& defaults() {
  // The index is the event number itself, so entries 0 and 3 stay NIL. The static initializer runs
  // once, on the first call.
  static const std::array<Value, kEvents + 1> table = [] {
    std::array<Value, kEvents + 1> d;
    d[1] = okDefault([](Args& a) { return openDefault(intArg(a, 0), a[1].isNumber() ? intArg(a, 1) : 1); });
    d[2] = okDefault([](Args& a) { return assignDefault(a[0]); });
    d[4] = okDefault([](Args&) { return startDefault(); });
    d[5] = okDefault([](Args& a) { return loadDefault(a[0]); });
    d[6] = okDefault([](Args& a) { return drawDefault(a[0]); });
    d[7] = okDefault([](Args& a) { return dispDefault(intArg(a, 0), a[1]); });
    // Event 8 has no work of its own; whatever the prolog left in lOk stands.
    d[8] = nothing();
    d[9] = okDefault([](Args& a) { return editDefault(intArg(a, 0), intArg(a, 1), a[2]); });
    d[10] = okDefault([](Args& a) { return nextDefault(a[0]); });
    d[11] = okDefault([](Args& a) { return previousDefault(a[0]); });
    d[12] = okDefault([](Args& a) { return appendDefault(a[0]); });
    d[13] = okDefault([](Args& a) { return updateDefault(a[0]); });
    d[14] = okDefault([](Args& a) { return replaceDefault(a[0]); });
    d[15] = okDefault([](Args& a) { return deleteDefault(a[0]); });
    d[16] = okDefault([](Args& a) { return homeDefault(a[0]); });
    d[17] = okDefault([](Args& a) { return endDefault(a[0]); });
    // The image default reports no success, so it is not an okDefault: lOk keeps the value the
    // prolog left. The start mode is at index 1, behind the part flag, and goes back only when the
    // caller passed it by reference.
    d[18] = Value(eval::makeBlock([](Args& a) {
      Value mode = a[1];
      imageDefault(mode);
      if (a.byRef(1)) a.set(1, mode);
      return Value();
    }));
    d[19] = okDefault([](Args& a) { return closeDefault(intArg(a, 0)); });
    d[20] = okDefault([](Args& a) { return nRedispDefault(a[0]); });
    d[21] = okDefault([](Args& a) { return switchDefault(a[0], a[1]); });
    d[22] = okDefault([](Args& a) { return previousDefault(a[0]); });
    d[23] = okDefault([](Args& a) { return nextDefault(a[0]); });
    // The inner switch: slot 24's prolog and epilog stand around it.
    d[24] = okDefault([](Args& a) { return switchBody(a[1]); });
    d[25] = okDefault([](Args& a) { return redispDefault(a[0]); });
    d[26] = okDefault([](Args&) { return printDefault(); });
    d[27] = okDefault([](Args& a) { return findDefault(a[0]); });
    // The default works on a local copy of the scope, which is then written back through the
    // reference. Events 28 to 31 share this pattern, so a scope changed here is what the epilog
    // sees.
    d[28] = okDefault([](Args& a) {
      Value scope = a[0];
      bool ok = miscellDefault(scope, a[1]);
      if (a.byRef(0)) a.set(0, scope);
      return ok;
    });
    // Here lOk sits at index 2 with the prompt behind it at index 3. okDefault would write the
    // result over the last argument, the prompt, so this block sets lOk by its position.
    d[29] = Value(eval::makeBlock([](Args& a) {
      Value scope = a[0];
      bool ok = groupDefault(scope, a[1], a[3]);
      if (a.byRef(0)) a.set(0, scope);
      setOk(a, ok, 2);
      return Value(ok);
    }));
    d[30] = okDefault([](Args& a) {
      Value scope = a[0];
      bool ok = filterDefault(scope, a[1]);
      if (a.byRef(0)) a.set(0, scope);
      return ok;
    });
    d[31] = okDefault([](Args& a) {
      Value scope = a[0];
      bool ok = orderDefault(scope, a[1], a[2]);
      if (a.byRef(0)) a.set(0, scope);
      return ok;
    });
    d[32] = okDefault([](Args& a) { return getTraceDefault(intArg(a, 0), a[1]); });
    d[33] = okDefault([](Args& a) { return setTraceDefault(intArg(a, 0)); });
    return d;
  }();
  return table;
}

void resetSlots(FormState& s) {
  for (int e = 1; e <= kEvents; ++e) s.slots[std::size_t(e)] = Slot{nothing(), defaults()[std::size_t(e)], nothing()};
  s.slotsReady = true;
}

// Slots are filled on first use, so BLCHANGE works before any form has run. Every access to a slot
// must come through here, or it may meet slots that are not filled yet.
Slot& slotOf(int event) {
  FormState& s = state();
  if (!s.slotsReady) resetSlots(s);
  return s.slots[std::size_t(event)];
}

bool validEvent(int event) { return event >= 1 && event <= kEvents && event != 3; }

// Builds the argument list of one block. An isOk entry marks where lOk belongs; without such an
// entry a given lOk is appended last. When ok is null the marked place still gets NIL, so the
// arguments behind it keep their positions. Entries with ref are passed by reference, so the
// variables they point to must outlive the call.
Args build(const std::vector<EvArg>& xs, Value* ok) {
  Args a;
  bool placed = false;
  for (const EvArg& x : xs) {
    if (x.isOk) {
      if (ok) a.pushRef(ok);
      else a.push(Value());
      placed = true;
    } else if (x.ref) {
      a.pushRef(x.ref);
    } else {
      a.push(x.value);
    }
  }
  if (ok && !placed) a.pushRef(ok);
  return a;
}

void call(const Value& block, Args a) {
  // A slot value that is not a block is skipped without an error.
  if (block.isBlock()) block.block()->call(a);
}

}  // namespace

Value defaultBlock(int event) { return validEvent(event) ? defaults()[std::size_t(event)] : Value(); }

bool fire(int event, const std::vector<EvArg>& pre, const std::vector<EvArg>& def, bool ok, Epilog epilog) {
  // The blocks are taken before they run: a prolog may change its own slot.
  Slot slot = slotOf(event);
  // lOk is shared by reference between the steps. It starts as ok, the prolog may clear or set it,
  // and the default runs only if it is true at that moment.
  Value lOk(ok);
  call(slot.prolog, build(pre, &lOk));
  if (lOk.logical()) call(slot.def, build(def, &lOk));
  // WithOk lets the epilog change the result through lOk. NoOk always runs the epilog but
  // withholds lOk, so the result is settled before it. OnlyIfOk also skips the epilog when lOk is
  // false.
  switch (epilog) {
    case Epilog::WithOk: call(slot.epilog, build(pre, &lOk)); break;
    case Epilog::NoOk: call(slot.epilog, build(pre, nullptr)); break;
    case Epilog::OnlyIfOk:
      if (lOk.logical()) call(slot.epilog, build(pre, nullptr));
      break;
  }
  return lOk.logical();
}

std::vector<EvArg> partArgs(const Part& part, std::vector<EvArg> more) {
  std::vector<EvArg> out{EvArg(Value(xbase::workspace().current() == state().p.area)), EvArg(columnsOf(part))};
  for (auto& m : more) out.push_back(std::move(m));
  return out;
}

std::vector<EvArg> columnArgs(const Part& part, std::vector<EvArg> more) {
  std::vector<EvArg> out{EvArg(columnsOf(part))};
  for (auto& m : more) out.push_back(std::move(m));
  return out;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Slots.

Value BLCHANGE(int event, const Value& prolog, const Value& def, const Value& epilog) {
  if (!validEvent(event)) return Value();
  Slot& slot = slotOf(event);
  // Taken before anything is replaced. The array has the shape the second argument accepts, so
  // passing it back restores all three blocks.
  Value previous = Value::array({slot.prolog, slot.def, slot.epilog});
  Value p = prolog, d = def, e = epilog;
  // The three blocks may come as one array in the second argument.
  if (prolog.isArray()) {
    const auto& items = prolog.array()->items;
    // With an array the separate def and epilog arguments are ignored. Missing items become NIL
    // and leave their block alone: an array of one block changes the prolog only.
    p = items.size() > 0 ? items[0] : Value();
    d = items.size() > 1 ? items[1] : Value();
    e = items.size() > 2 ? items[2] : Value();
  }
  if (p.isBlock()) slot.prolog = p;
  if (d.isBlock()) slot.def = d;
  if (e.isBlock()) slot.epilog = e;
  return previous;
}

void CLEARBLOCK() { resetSlots(state()); }

// ---------------------------------------------------------------------------
// Runners.

namespace {
// Picks the part by the selected work area, whereas activePart, used by the switch and scope
// runners below, goes by the form's active part.
Part& cur() { return partOfCurrentArea(); }
bool simple(int event, bool ok = true) {
  Part& p = cur();
  return fire(event, partArgs(p), columnArgs(p), ok);
}
// The part argument: whether the current work area is part P's.
EvArg partFlag() { return EvArg(Value(xbase::workspace().current() == state().p.area)); }
// The definition's box over the list, as the switch gets it.
Value boxValue() {
  const auto& box = state().def.box;
  if (!box) return Value();
  return Value::array({Value((*box)[0]), Value((*box)[1]), Value((*box)[2]), Value((*box)[3])});
}
}  // namespace

bool F_OPEN(int table, std::optional<int> order) {
  Value t(table), o(order.value_or(1));
  // The order is filled in before the event, so the prolog also sees 1 rather than NIL when none
  // was given.
  return fire(1, {t, o}, {t, o}, true, Epilog::NoOk);
}
bool F_ASSIGN() { return simple(2); }
bool F_LOAD() {
  FormState& s = state();
  Value tp(s.def.table);
  Value tn = s.def.nTable ? Value(*s.def.nTable) : Value();
  return fire(4, {tp, tn}, {tp, tn}, true, Epilog::NoOk);
}
bool F_CURRENT() { return simple(5); }
bool F_DRAW() { return simple(6); }
bool F_DISP(int row) {
  Part& p = cur();
  return fire(7, {partFlag(), Value(row), columnsOf(p)}, {Value(row), columnsOf(p)});
}
bool F_SUPDISP(int row) {
  Part& p = cur();
  // The epilog is skipped when the prolog or the default leaves lOk false.
  return fire(8, {partFlag(), Value(row), columnsOf(p)}, {}, true, Epilog::OnlyIfOk);
}
bool F_REKDISP(int row) {
  bool ok = F_DISP(row);
  // F_SUPDISP stands on the left of && so that it runs even when F_DISP returned false.
  return F_SUPDISP(row) && ok;
}
bool F_GET(int row, int mode) {
  Part& p = cur();
  return fire(9, {partFlag(), Value(row), Value(mode), columnsOf(p)}, {Value(row), Value(mode), columnsOf(p)});
}
bool F_NEXT() { return simple(10); }
bool F_PREVIOUS() { return simple(11); }
bool F_UP() { return simple(22); }
bool F_DOWN() { return simple(23); }
bool F_APPE() { return simple(12); }
bool F_UPDATE() { return simple(13); }
bool F_REPLACE(int mode) {
  Part& p = cur();
  // The mode reaches the prolog and epilog only; the default gets just the columns.
  return fire(14, {partFlag(), Value(mode), columnsOf(p)}, columnArgs(p));
}
bool F_DELE() { return simple(15); }
bool F_HOME() { return simple(16); }
bool F_END() { return simple(17); }
// All three blocks share startMode by reference, so a mode set by the prolog is what the default
// starts from.
bool F_IMAGE(Value& startMode) { return fire(18, {partFlag(), EvArg(&startMode)}, {partFlag(), EvArg(&startMode)}); }
bool F_SETIMAGE() { return ENDEWID(9, Value(true)); }
bool F_CLOSE() {
  // Read before the event runs, so a prolog that selects another work area does not change which
  // one the default closes.
  Value area(xbase::workspace().current());
  return fire(19, {}, {area});
}
bool F_NREDISP() {
  Part& n = state().n;
  return fire(20, partArgs(n), columnArgs(n));
}
bool F_SWITCH() {
  Part& p = activePart();
  return fire(21, partArgs(p), columnArgs(p, {boxValue()}));
}
bool F_TSWITCH() {
  Part& p = activePart();
  return fire(24, partArgs(p), columnArgs(p, {boxValue()}));
}
bool F_REDISP() { return simple(25); }
bool F_PRINT() { return fire(26, {}, {}); }
// lOk starts false: the default search runs only if the prolog sets lOk to true, while the epilog
// runs either way.
bool F_FIND() { return simple(27, false); }
bool F_MISCELL() {
  Part& p = activePart();
  // The blocks get a reference to this copy, so assigning to the argument does not by itself
  // change the part's scope. The same holds for F_GROUP, F_FILTER and F_ORDER.
  Value scope = p.scope;
  return fire(28, {EvArg(&scope), Value(isP(p)), columnsOf(p)}, {EvArg(&scope), columnsOf(p)});
}
bool F_GROUP(const Value& prompt) {
  Part& p = activePart();
  Value scope = p.scope;
  return fire(29, {EvArg(&scope), Value(isP(p)), columnsOf(p), EvArg::ok(), prompt},
              {EvArg(&scope), columnsOf(p), EvArg::ok(), prompt});
}
bool F_FILTER() {
  Part& p = activePart();
  Value scope = p.scope;
  return fire(30, {EvArg(&scope), Value(isP(p)), columnsOf(p)}, {EvArg(&scope), columnsOf(p)});
}
bool F_ORDER(const Value& orders) {
  Part& p = activePart();
  Value scope = p.scope;
  return fire(31, {EvArg(&scope), orders, Value(isP(p)), columnsOf(p)}, {EvArg(&scope), orders, columnsOf(p)});
}
bool F_GETTRACE() {
  Part& p = cur();
  Value area(p.area);
  return fire(32, {area, p.scope}, {area, p.scope});
}
bool F_SETTRACE() {
  Value area(cur().area);
  return fire(33, {area}, {area});
}
bool F_EXIT() {
  FormState& s = state();
  // The code must be set before the throw, since nothing after it runs while a form is active.
  // Without a running form the call just records the code and returns true.
  s.exit = 1;
  if (s.running) throw FormAborted{};
  return true;
}
bool F_TOEWID() {
  // The place is saved before the form is marked for leaving. Unlike F_EXIT this only sets a flag
  // and returns, so the calling block finishes normally.
  F_SETIMAGE();
  FormState& s = state();
  s.exit = 2;
  s.leave = true;
  return true;
}

}  // namespace zux::registers
