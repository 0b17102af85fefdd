// The action dictionary (registers and hot keys), their keys, the key names,
// the key help and the action menu.
#include "registers/stack.hpp"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "registers/callback.hpp"
#include "registers/callback_internal.hpp"
#include "registers/form.hpp"
#include "registers/stack_internal.hpp"
#include "registers/state.hpp"
#include "session/login.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::registers {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace stack {

// The dictionary is built on a thread's first call and starts empty there. The reference belongs
// to the calling thread, so it must not be passed to another one; adoptActionLists is the way to
// carry the lists over.
Dictionary& dict() {
  thread_local Dictionary d;
  return d;
}

Entries& listOf(ActionList which) { return which == ActionList::Registers ? dict().registers : dict().hotKeys; }

// Searches from the front, which keeps the lists in the order of adding. If a list holds a key
// twice, as setList permits, the first entry is the one found.
Entries::iterator find(Entries& list, int key) {
  return std::find_if(list.begin(), list.end(), [key](const auto& e) { return e.first == key; });
}

}  // namespace stack

using namespace stack;

namespace {

std::string labelText(const Value& v) { return v.isText() ? v.text() : std::string(); }

// Labels are padded with dots to the longest label of the session; a longer
// one re-pads every label of both lists to its length. The width starts again
// when the register stack ends while the registers keep their labels: a label
// is padded up to the width, never lengthened beyond it, so that the labels do
// not grow with every register run of the session.
void widen(int width) {
  Dictionary& d = dict();
  // A width that is not larger changes nothing, so the common width never shrinks here. With width
  // 10, a new label of 14 characters pads the shorter text labels of both lists to 14, while a
  // label of 8 leaves them alone.
  if (width <= d.width) return;
  const std::size_t to = static_cast<std::size_t>(width);
  for (Entries* list : {&d.registers, &d.hotKeys})
    for (auto& [key, e] : *list)
      if (e.label.isText() && e.label.text().size() < to) {
        std::string t = e.label.text();
        t.resize(to, '.');
        e.label = Value(std::move(t));
      }
  d.width = width;
}

Value padded(const Value& label, ActionList which) {
  Dictionary& d = dict();
  // The row of dots counts as text, so a later widen lengthens it with the other labels. At width
  // 0 it starts as an empty string. A hot key's NIL is not text and stays NIL, which keeps it out
  // of the menu and the key help.
  if (!label.isText()) {
    // A register without a label is all dots; a hot key has none.
    return which == ActionList::Registers ? Value(std::string(static_cast<std::size_t>(d.width), '.')) : Value();
  }
  // Must come before the resize below: afterwards the width is at least the label's length, so
  // resize can only append dots. Without it a label longer than the width would be cut.
  widen(static_cast<int>(label.text().size()));
  std::string t = label.text();
  t.resize(static_cast<std::size_t>(d.width), '.');
  return Value(t);
}

// Adds an entry or replaces the one with the same key. A replaced entry keeps its place in the
// list, a new one goes to the end. A missing level becomes 6, which needs no right, and a missing
// key text becomes empty.
void add(ActionList which, int key, const Value& block, const Value& label, std::optional<int> level,
         const Value& condition, const std::optional<std::string>& keyText) {
  ActionEntry e;
  e.block = block;
  e.label = padded(label, which);
  e.level = level.value_or(6);
  e.condition = condition;
  e.keyText = keyText.value_or("");
  Entries& list = listOf(which);
  auto it = find(list, key);
  if (it != list.end()) it->second = std::move(e);
  else list.emplace_back(key, std::move(e));
}

Value remove(ActionList which, int key) {
  Entries& list = listOf(which);
  auto it = find(list, key);
  if (it == list.end()) return Value();
  // The label is copied out before erase, which destroys the entry. The common width stays as it
  // was, even if this was the longest label.
  Value label = it->second.label;
  list.erase(it);
  return label;
}

Value change(ActionList which, int oldKey, int newKey, const Value& block, const Value& label,
             std::optional<int> level, const std::optional<std::string>& keyText) {
  Entries& list = listOf(which);
  auto it = find(list, oldKey);
  Value old = it == list.end() ? Value() : it->second.label;
  // The function has no parameter for the condition, so it is carried over from the old entry.
  // Level and key text are not: when missing they get the defaults of add.
  Value condition = it == list.end() ? Value() : it->second.condition;
  // The old entry goes first, so the changed one lands at the end of the list, even when both keys
  // are equal. If newKey already belongs to another entry, that entry is overwritten in its place.
  // If oldKey is unknown, this amounts to a plain add and NIL is returned.
  if (it != list.end()) list.erase(it);
  add(which, newKey, block, label, level, condition, keyText);
  return old;
}

Value entryValue(const ActionEntry& e) {
  // The order of the cells is a contract with entryFrom, which reads them back by position, and
  // with callers that index the array themselves.
  return Value::array({e.block, e.label, Value(e.level), e.condition, Value(e.keyText)});
}

Value listValue(ActionList which) {
  std::vector<Value> out;
  for (const auto& [key, e] : listOf(which)) out.push_back(Value::array({Value(key), entryValue(e)}));
  return Value::array(std::move(out));
}

ActionEntry entryFrom(const Value& v) {
  ActionEntry e;
  if (!v.isArray()) return e;
  const auto& c = v.array()->items;
  // A short array is accepted: a cell beyond its end reads as NIL, so {block, label} gives an
  // entry with level 6, no condition and an empty key text.
  auto at = [&](std::size_t i) { return i < c.size() ? c[i] : Value(); };
  e.block = at(0);
  e.label = at(1);
  e.level = at(2).isNumber() ? static_cast<int>(at(2).number()) : 6;
  e.condition = at(3);
  e.keyText = labelText(at(4));
  return e;
}

// Replaces the whole list. The new one is built aside and moved in at the end; a value that is not
// an array leaves the list empty. Labels are taken as they stand, without padding.
void setList(ActionList which, const Value& list) {
  Entries fresh;
  if (list.isArray())
    for (const Value& pair : list.array()->items) {
      // A pair needs two cells and a numeric key; others are skipped and the rest of the list is
      // still taken.
      if (!pair.isArray() || pair.array()->items.size() < 2 || !pair.array()->items[0].isNumber()) continue;
      fresh.emplace_back(static_cast<int>(pair.array()->items[0].number()), entryFrom(pair.array()->items[1]));
    }
  listOf(which) = std::move(fresh);
}

bool conditionHolds(const ActionEntry& e) {
  if (!e.condition.isBlock()) return true;
  Value r = eval::evalValue(e.condition);
  // Only a logical false refuses. A condition that yields NIL or a number counts as met, just as
  // an entry without a condition block does.
  return !r.isLogical() || r.logical();
}

bool allowed(int level) { return level == 6 || session::USER_RIGHT(level); }

}  // namespace

void EWGRADD(int id, const Value& block, const Value& label, std::optional<int> level, const Value& condition,
             const std::optional<std::string>& keyText) {
  add(ActionList::Registers, id, block, label, level, condition, keyText);
}
void HKEYADD(int key, const Value& block, const Value& label, std::optional<int> level, const Value& condition,
             const std::optional<std::string>& keyText) {
  add(ActionList::HotKeys, key, block, label, level, condition, keyText);
}
Value EWGRCHANGE(int oldKey, int newKey, const Value& block, const Value& label, std::optional<int> level,
                 const std::optional<std::string>& keyText) {
  return change(ActionList::Registers, oldKey, newKey, block, label, level, keyText);
}
Value HKEYCHANGE(int oldKey, int newKey, const Value& block, const Value& label, std::optional<int> level,
                 const std::optional<std::string>& keyText) {
  return change(ActionList::HotKeys, oldKey, newKey, block, label, level, keyText);
}
Value EWGRDEL(int key) { return remove(ActionList::Registers, key); }
Value HKEYDEL(int key) { return remove(ActionList::HotKeys, key); }
void EWGRCLEAR() {
  dict().registers.clear();
  dict().hotKeys.clear();
}
void AEWGRDEL() { dict().registers.clear(); }
void AHKEYDEL() { dict().hotKeys.clear(); }
Value EWGRGET() { return listValue(ActionList::Registers); }
Value HKEYGET() { return listValue(ActionList::HotKeys); }
Value GETACTIONS() { return listValue(ActionList::Registers); }
Value GETHOTKEYS() { return listValue(ActionList::HotKeys); }
void EWGRSET(const Value& list) {
  // EGKEYSET reads the keys from the list at the moment it binds them, so the new list has to be
  // in place before it runs. The old binding is undone first, so that the new one is not stacked
  // on top of it.
  EGKEYUNSET();
  setList(ActionList::Registers, list);
  EGKEYSET();
}
void HKEYSET(const Value& list) {
  HKKEYUNSET();
  setList(ActionList::HotKeys, list);
  HKKEYSET();
}

// Returns a copy, so the caller can run the entry's block even if that block changes or removes
// the entry in the dictionary.
std::optional<ActionEntry> actionEntry(ActionList list, int key) {
  Entries& l = listOf(list);
  auto it = find(l, key);
  if (it == l.end()) return std::nullopt;
  return it->second;
}
Value GETEWID(int key) {
  auto e = actionEntry(ActionList::Registers, key);
  return e ? entryValue(*e) : Value();
}
Value GETFUNC(int key) {
  auto e = actionEntry(ActionList::HotKeys, key);
  return e ? entryValue(*e) : Value();
}
bool EVALCONDEWID(int key) {
  auto e = actionEntry(ActionList::Registers, key);
  return e && conditionHolds(*e);
}
bool EVALCONDFUNC(int key) {
  auto e = actionEntry(ActionList::HotKeys, key);
  return e && conditionHolds(*e);
}
bool actionsDefined() { return !dict().registers.empty() || !dict().hotKeys.empty(); }
int labelWidth() { return dict().width; }

ActionLists actionLists() { return {EWGRGET(), HKEYGET(), dict().width}; }
// Runs in the receiving thread, since it fills that thread's dictionary. The width is brought
// along because setList does not measure the labels; later additions then pad to the same length
// as the adopted ones.
void adoptActionLists(const ActionLists& lists) {
  setList(ActionList::Registers, lists.registers);
  setList(ActionList::HotKeys, lists.hotKeys);
  dict().width = lists.width;
}

// ---------------------------------------------------------------------------
// Key names.

std::string FKEYDESC(const Value& key) {
  if (!key.isNumber()) return {};
  const int k = static_cast<int>(key.number());
  // These names are tried before the general rules below, and the order matters: 23 would
  // otherwise come out as CTRL+W instead of Ctrl+End.
  static const std::pair<int, const char*> named[] = {
      {28, "F1"},        {32, "[Spacja]"},  {281, "ALT+P"},     {305, "ALT+N"},    {274, "ALT+E"},
      {401, "Ctrl+\x19"}, {397, "Ctrl+\x18"}, {30, "Ctrl+PgDn"}, {31, "Ctrl+PgUp"}, {23, "Ctrl+End"},
      {29, "Ctrl+Home"},
  };
  for (const auto& [code, name] : named)
    if (k == code) return name;
  struct Range {
    int first, last, from;
    const char* prefix;
  };
  // Function keys: a prefix and the key's number.
  static const Range ranges[] = {
      {-9, -1, 2, "F"},          {-41, -40, 11, "F"},          {-19, -10, 1, "Shift+F"}, {-43, -42, 11, "Shift+F"},
      {-29, -20, 1, "Ctrl+F"},   {-45, -44, 11, "Ctrl+F"},     {-39, -30, 1, "Alt+F"},   {-47, -46, 11, "Alt+F"},
  };
  // The codes run downwards as the key number rises, so the number is counted from the range's
  // last code. For -1 it is 2 + 0, giving F2; for -9 it is 2 + 8, giving F10; for -15 it is 1 + 5,
  // giving Shift+F6.
  for (const Range& r : ranges)
    if (k >= r.first && k <= r.last) return r.prefix + std::to_string(r.from + (r.last - k));
  // Code 1 is A, so 3 gives CTRL+C.
  if (k >= 1 && k <= 26) return std::string("CTRL+") + static_cast<char>('A' + k - 1);
  // Indexed by letter, A first. The codes are not in alphabetical order, so they have to be looked
  // up instead of calculated: 286 stands at index 0 and gives ALT+A.
  static const int altLetters[26] = {286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,
                                     305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300};
  for (int i = 0; i < 26; ++i)
    if (k == altLetters[i]) return std::string("ALT+") + static_cast<char>('A' + i);
  return {};
}

// ---------------------------------------------------------------------------
// Rights and key presses.

bool CONDRIGHT(int key, ActionList list) {
  auto e = actionEntry(list, key);
  if (!e) {
    ui::alert("Błędny opis ewidencji/funkcji"_cp);
    return false;
  }
  // The condition is tested before the right, so an action that does not apply at the moment is
  // refused without a message about rights.
  if (!conditionHolds(*e)) return false;
  if (!allowed(e->level)) {
    ui::alert("Brak uprawnień do wykonania funkcji"_cp);
    return false;
  }
  return true;
}

namespace {
// The navigation keys of the callback register are off while an action runs;
// the form engine's bar binds none.
void runWithKeysOff(const Value& block) {
  // Decided once, before the action, and captured by value. The action may open a form or change
  // what exists, and a second test afterwards could then leave the keys unbound or restore keys
  // that were never taken off.
  const bool callbackRegister = !GETNFORM() && eval::varExists("X_WP");
  if (callbackRegister) SECUNSETT();
  detail::ScopeGuard back([callbackRegister] {
    if (callbackRegister) SECSETT();
  });
  eval::evalValue(block);
}
}  // namespace

void CONDHOTKEY(int key) {
  if (!CONDRIGHT(key, ActionList::HotKeys)) return;
  auto e = actionEntry(ActionList::HotKeys, key);
  runWithKeysOff(e->block);
  // Asked afresh after the action, not taken from the earlier test, because the action may have
  // changed either answer.
  if (!GETNFORM() && eval::varExists("X_WP")) ZAPL_REK();
}

// Does not open the register itself. It leaves the key in the stack state and hands over, so asked
// and keep must be set before handOver is called.
void CONDRUNACT(int key, Value* barCode) {
  if (!CONDRIGHT(key, ActionList::Registers)) return;
  stackState().asked = key;
  stackState().keep = false;
  handOver(barCode);
}

// ---------------------------------------------------------------------------
// Keys of the lists.

namespace {

// Saved key settings, used as stacks: each binding pushes one and each unbinding pops the latest,
// so nested bindings come off in reverse order.
thread_local std::vector<Value> t_egSaved, t_hkSaved;

Value keysOf(ActionList which) {
  std::vector<Value> keys;
  for (const auto& [key, e] : listOf(which)) keys.emplace_back(key);
  return Value::array(std::move(keys));
}

Value registerKeyBlock() {
  // One block serves every register key, so it finds out which was pressed from lastKey when it
  // runs. The static is built once and shared by the threads; what it acts on is still the calling
  // thread's dictionary and stack.
  static const Value block(eval::makeBlock([](Args& a) {
    Value code = a.size() > 3 ? a[3] : Value();
    CONDRUNACT(con::lastKey(), &code);
    // The bar code is the fourth argument. It is worked on as a local copy and written back, which
    // gives the caller the effect of passing it by reference; with fewer arguments the result is
    // dropped.
    if (a.size() > 3) a.set(3, code);
    return Value();
  }));
  return block;
}

Value hotKeyBlock() {
  static const Value block(eval::makeBlock([](Args&) {
    CONDHOTKEY(con::lastKey());
    return Value();
  }));
  return block;
}

void bindKeys(std::vector<Value>& saved, ActionList which, const Value& block) {
  saved.push_back(ui::SAVESETKEY(keysOf(which), block));
}
void unbindKeys(std::vector<Value>& saved) {
  // An unbinding without a matching binding does nothing, so EWGRSET and HKEYSET may call it when
  // no keys are set.
  if (saved.empty()) return;
  ui::RESTSETKEY(saved.back());
  saved.pop_back();
}

}  // namespace

void EGKEYSET() { bindKeys(t_egSaved, ActionList::Registers, registerKeyBlock()); }
void EGKEYUNSET() { unbindKeys(t_egSaved); }
void HKKEYSET() { bindKeys(t_hkSaved, ActionList::HotKeys, hotKeyBlock()); }
void HKKEYUNSET() { unbindKeys(t_hkSaved); }

void SET_T() {
  // With no register on the stack the keys of the lists are not bound; the LOCALSET hook is called
  // instead.
  if (stackState().entries.empty()) {
    cb::hook("LOCALSET");
    return;
  }
  EGKEYSET();
  HKKEYSET();
}

void UNSET_T() {
  // Looks at the saved settings and not at the stack, which may have changed since SET_T. What was
  // bound is therefore undone even if the stack is empty by now.
  if (t_egSaved.empty() && t_hkSaved.empty()) {
    cb::hook("LOCALUNSET");
    return;
  }
  // The reverse of the order in SET_T. If a key is in both lists, the hot keys saved the
  // register's binding; undoing the registers first would let that binding come back afterwards
  // and remain.
  HKKEYUNSET();
  EGKEYUNSET();
}

// ---------------------------------------------------------------------------
// The key help.

namespace {
std::mutex gHelpMutex;  // the help texts are the process's, written from every window
}

void EWGRDESCRIPT(const std::string& helpName) {
  std::string rule;
  for (int i = 0; i < 76; ++i) rule += "─"_cp;
  std::string text = "Klawisze funkcyjne\r\n" + rule;
  auto section = [&](const Entries& list) {
    // Kept per section: a key repeated within one list is shown once, while a key in both lists
    // appears in both sections.
    std::vector<int> seen;
    for (const auto& [key, e] : list) {
      if (!e.label.isText() || std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      std::string name = FKEYDESC(Value(key));
      // Key names fill a column of 10, so F2 gets eight blanks. The max keeps resize from cutting
      // a longer name.
      name.resize(std::max<std::size_t>(name.size(), 10), ' ');
      text += "\r\n" + name + e.label.text();
    }
  };
  section(dict().hotKeys);
  text += "\r\n" + rule;
  section(dict().registers);
  // Taken only now because the text was built from the thread's own dictionary; the lock covers
  // just the shared help texts.
  std::lock_guard lock(gHelpMutex);
  ui::helpPut(helpName.empty() ? "KLAWISZEFUNKCYJNE" : helpName, text);
}

// ---------------------------------------------------------------------------
// The action menu.

void EWGRMACTIONS() {
  struct Item {
    enum Kind { Hot, Register, Active } kind;
    int key = 0;
    int level = 6;
  };
  // items and captions run in parallel: an entry pushed to one needs its partner in the other,
  // since the choice comes back as a position among the captions.
  std::vector<Item> items;
  std::vector<std::string> captions;
  std::vector<int> named;
  auto caption = [&](int key, const std::string& label) {
    std::string c = label;
    // The key name is added only the first time a key occurs in the whole menu. If a hot key and a
    // register share a key, the hot key, listed first, carries the name.
    if (std::find(named.begin(), named.end(), key) == named.end()) {
      named.push_back(key);
      c += " (" + FKEYDESC(Value(key)) + ")";
    }
    return c;
  };
  for (const auto& [key, e] : dict().hotKeys) {
    if (!e.label.isText()) continue;
    items.push_back({Item::Hot, key, e.level});
    captions.push_back(caption(key, e.label.text()));
  }
  const int top = stackState().entries.empty() ? 0 : stackState().entries.back().id;
  for (const auto& [key, e] : dict().registers) {
    // The register on top of the stack is the one already running, so it is not offered.
    if (key == top) continue;
    items.push_back({Item::Register, key, e.level});
    captions.push_back(caption(key, labelText(e.label)));
  }
  if (!dict().registers.empty()) {
    items.push_back({Item::Active, 0, 6});
    captions.push_back("Aktywne ewidencje");
  }
  if (items.empty()) return;
  int chosen = ui::alertChoice("Wybierz akcję do wykonania"_cp, captions);
  if (chosen < 1) return;
  // Choices count from 1, and anything below 1 meant that none was made, so choice 1 is items[0].
  const Item& it = items[static_cast<std::size_t>(chosen - 1)];
  switch (it.kind) {
    case Item::Hot: {
      if (!allowed(it.level)) {
        ui::alert("Brak uprawnień do wykonania funkcji."_cp);
        return;
      }
      runWithKeysOff(actionEntry(ActionList::HotKeys, it.key)->block);
      return;
    }
    case Item::Register:
      if (!CONDRIGHT(it.key, ActionList::Registers)) return;
      stackState().asked = it.key;
      stackState().keep = false;
      handOver(nullptr);
      return;
    case Item::Active: {
      std::optional<int> id = EWGRAKTY();
      // Ends quietly when the second menu was left or the running register itself was picked, as
      // there is nowhere to go.
      if (!id || *id == top) return;
      stackState().asked = *id;
      // True here, unlike for a register picked from the dictionary: this one is already on the
      // stack.
      stackState().keep = true;
      handOver(nullptr);
      return;
    }
  }
}

std::optional<int> EWGRAKTY() {
  std::vector<std::string> labels;
  std::vector<int> ids;
  for (const Place& p : stackState().entries) {
    auto e = actionEntry(ActionList::Registers, p.id);
    // A register may have been removed from the dictionary while still open; its number then
    // stands in for the label.
    labels.push_back(e ? labelText(e->label) : std::to_string(p.id));
    ids.push_back(p.id);
  }
  if (labels.empty()) return std::nullopt;
  // The places are listed bottom first, so the last position passed here is the top of the stack.
  int chosen = ui::alertChoice("Aktywne ewidencje", labels, static_cast<int>(labels.size()));
  if (chosen < 1) return std::nullopt;
  return ids[static_cast<std::size_t>(chosen - 1)];
}

// ---------------------------------------------------------------------------
// Registration.

namespace {

using OptInt = std::optional<int>;
using OptText = std::optional<std::string>;

int num(const Value& v) { return v.isNumber() ? static_cast<int>(v.number()) : 0; }
// Keeps a missing number apart from 0, so that add can apply its default level; num would turn it
// into level 0.
OptInt optNum(const Value& v) { return v.isNumber() ? OptInt(static_cast<int>(v.number())) : std::nullopt; }
OptText optText(const Value& v) { return v.isText() ? OptText(v.text()) : std::nullopt; }

Value ewgradd(Args& a) {
  EWGRADD(num(a[0]), a[1], a[2], optNum(a[3]), a[4], optText(a[5]));
  return Value();
}
Value hkeyadd(Args& a) {
  HKEYADD(num(a[0]), a[1], a[2], optNum(a[3]), a[4], optText(a[5]));
  return Value();
}
Value ewgrchange(Args& a) { return EWGRCHANGE(num(a[0]), num(a[1]), a[2], a[3], optNum(a[4]), optText(a[5])); }
Value hkeychange(Args& a) { return HKEYCHANGE(num(a[0]), num(a[1]), a[2], a[3], optNum(a[4]), optText(a[5])); }

// Cell is the position in the entry's array counted from 1: 1 the block, 2 the label, 4 the
// condition. An unknown key gives NIL.
template <ActionList L, int Cell>
Value entryCell(Args& a) {
  auto e = actionEntry(L, num(a[0]));
  if (!e) return Value();
  return Cell == 1 ? e->block : Cell == 2 ? e->label : e->condition;
}

Value ewgrdo(Args& a) {
  EWGRDO(num(a[0]), a[1].isLogical() && a[1].logical());
  return Value();
}
Value ewgrakty(Args&) {
  std::optional<int> id = EWGRAKTY();
  return id ? Value(*id) : Value();
}
Value ewgrdescript(Args& a) {
  EWGRDESCRIPT(a[0].isText() ? a[0].text() : std::string());
  return Value();
}
Value fkeydesc(Args& a) { return Value(FKEYDESC(a[0])); }
// CONDRIGHT (key, list): the list is the registers' or the hot keys' (as GETACTIONS
// or GETHOTKEYS gave it); the registers' when not given.
Value condright(Args& a) {
  ActionList which = ActionList::Registers;
  if (a[1].isArray()) {
    for (const Value& pair : a[1].array()->items)
      if (pair.isArray() && !pair.array()->items.empty() && num(pair.array()->items[0]) == num(a[0])) {
        which = actionEntry(ActionList::HotKeys, num(a[0])) && !actionEntry(ActionList::Registers, num(a[0]))
                    ? ActionList::HotKeys
                    : ActionList::Registers;
        break;
      }
  }
  return Value(CONDRIGHT(num(a[0]), which));
}
Value condhotkey(Args& a) {
  CONDHOTKEY(a[0].isNumber() ? num(a[0]) : con::lastKey());
  return Value();
}
Value condrunact(Args& a) {
  Value code = a[1];
  CONDRUNACT(a[0].isNumber() ? num(a[0]) : con::lastKey(), &code);
  // Written back even if the register was refused; the copy then still holds the value that came
  // in.
  a.set(1, code);
  return Value();
}
Value endewid(Args& a) { return Value(ENDEWID(num(a[0]), a[1])); }
Value pgetimage(Args& a) {
  Value mode = a[0];
  F_PGETIMAGE(mode);
  a.set(0, mode);
  return Value();
}

constexpr eval::FnRow kStackFunctions[] = {
    {"EWGRADD", ewgradd},
    {"HKEYADD", hkeyadd},
    {"EWGRCHANGE", ewgrchange},
    {"HKEYCHANGE", hkeychange},
    {"EWGRDEL", eval::typed<&EWGRDEL>},
    {"HKEYDEL", eval::typed<&HKEYDEL>},
    {"EWGRCLEAR", eval::typed<&EWGRCLEAR>},
    {"AEWGRDEL", eval::typed<&AEWGRDEL>},
    {"AHKEYDEL", eval::typed<&AHKEYDEL>},
    {"EWGRGET", eval::typed<&EWGRGET>},
    {"HKEYGET", eval::typed<&HKEYGET>},
    {"GETACTIONS", eval::typed<&GETACTIONS>},
    {"GETHOTKEYS", eval::typed<&GETHOTKEYS>},
    {"EWGRSET", eval::typed<&EWGRSET>},
    {"HKEYSET", eval::typed<&HKEYSET>},
    {"GETEWID", eval::typed<&GETEWID>},
    {"GETFUNC", eval::typed<&GETFUNC>},
    {"GETACTIONEWID", entryCell<ActionList::Registers, 1>},
    {"GETLABELEWID", entryCell<ActionList::Registers, 2>},
    {"GETCONDEWID", entryCell<ActionList::Registers, 4>},
    {"GETACTIONFUNC", entryCell<ActionList::HotKeys, 1>},
    {"GETLABELFUNC", entryCell<ActionList::HotKeys, 2>},
    {"GETCONDFUNC", entryCell<ActionList::HotKeys, 4>},
    {"EVALCONDEWID", eval::typed<&EVALCONDEWID>},
    {"EVALCONDFUNC", eval::typed<&EVALCONDFUNC>},
    {"EWGRDO", ewgrdo},
    {"EWGRMACTIONS", eval::typed<&EWGRMACTIONS>},
    {"EWGRAKTY", ewgrakty},
    {"EWGRDESCRIPT", ewgrdescript},
    {"FKEYDESC", fkeydesc},
    {"CONDRIGHT", condright},
    {"CONDHOTKEY", condhotkey},
    {"CONDRUNACT", condrunact},
    {"SET_T", eval::typed<&SET_T>},
    {"UNSET_T", eval::typed<&UNSET_T>},
    {"HKKEYSET", eval::typed<&HKKEYSET>},
    {"HKKEYUNSET", eval::typed<&HKKEYUNSET>},
    {"EGKEYSET", eval::typed<&EGKEYSET>},
    {"EGKEYUNSET", eval::typed<&EGKEYUNSET>},
    {"ENDEWID", endewid},
    {"STARTGREWID", eval::typed<&STARTGREWID>},
    {"F_PGETIMAGE", pgetimage},
    {"F_NGETIMAGE", eval::typed<&F_NGETIMAGE>},
    {"F_PSETIMAGE", eval::typed<&F_PSETIMAGE>},
    {"F_NSETIMAGEEPILOG", eval::typed<&F_NSETIMAGEEPILOG>},
    {"EWGRPROLOG", eval::typed<&EWGRPROLOG>},
    {"EWGREPILOG", eval::typed<&EWGREPILOG>},
    {"POZYCJA", eval::typed<&POZYCJA>},
    {"F_POZYCJA", eval::typed<&F_POZYCJA>},
    {"ISACTIV", eval::typed<&ISACTIV>},
    {"ISONTOP", eval::typed<&ISONTOP>},
    {"SETIMAGE", eval::typed<&SETIMAGE>},
    {"OFF_MODI", eval::typed<&OFF_MODI>},
    {"SS_AREA", eval::typed<&SS_AREA>},
    {"SR_AREA", eval::typed<&SR_AREA>},
};

}  // namespace

void setupRegisterStack() { eval::registerFunctions(kStackFunctions); }

}  // namespace zux::registers
