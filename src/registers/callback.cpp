// The callback register: its variables and cargo, the callbacks by number, the
// hooks, the navigation keys, and the bar loop of EWIDENGR.
#include "registers/callback.hpp"

#include <array>
#include <map>
#include <vector>

#include "data/by_name.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"
#include "registers/application.hpp"
#include "registers/callback_internal.hpp"
#include "registers/form.hpp"
#include "registers/legacy.hpp"
#include "registers/stack.hpp"
#include "registers/state.hpp"
#include "session/login.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"
#include "ui/menu.hpp"

namespace zux::registers {

using namespace zux::literals;
using eval::Args;
namespace con = zux::console;

namespace cb {

namespace {

// The cargo of each running register of this thread, innermost last.
thread_local std::vector<Value> t_cargo;
// SETMWEWID is the one way in. barLoop clears the flag before each wait and reads it after the
// action, so a true value there was set during that pass. It belongs to the thread, not to one
// register, so nested registers share it.
thread_local bool t_anotherRegister = false;

// The order is the contract behind CONTROL's numbers: index i serves callback i + 1. With the
// register name "KLI", index 6 gives "Us_KLI", which CONTROL(7) calls. Moving an entry would
// redirect every call made by number.
const std::array<const char*, 10>& callbackPrefixes() {
  static const std::array<const char*, 10> p{"Ds_", "Szuk", "grup", "nag", "Str_", "Rp_", "Us_", "Gt_", "Sp_", "Kas_"};
  return p;
}

// Positions match the item numbers that act() switches on: index 3, "Dopisz", is item 4 and
// reaches PFDOPISZ. The first letters also matter, because itemLetter hands them to the STARTFUN
// and ENDFUN hooks.
const std::array<std::string, 10>& barLabels() {
  static const std::array<std::string, 10> labels{"Szukaj",     "Następny"_cp, "Poprzedni", "Dopisz",
                                                  "Aktualizuj", "Kasuj",       "Grupa",     "Wydrukuj",
                                                  "F-spec",     "Zakończ"_cp};
  return labels;
}

}  // namespace

// The innermost register's cargo. An empty stack gets a first NIL slot, so callbacks can also be
// called when no register has pushed one.
Value& cargo() {
  if (t_cargo.empty()) t_cargo.emplace_back();
  return t_cargo.back();
}

// Must run before setUp, which only assigns. Variables that setUp leaves alone, such as IL_REK and
// PEL_STR, keep the starting value given here.
void declareVariables(eval::PrivateScope& scope) {
  detail::vars::declare(scope);
  for (const NumVar* v : {&X_WP, &X_KP, &X_WK, &X_KK, &X_LIN, &PR, &IL_REK, &X_IL, &X_WKL, &PEL_STR, &MW_K, &MW_POCZ,
                          &MW_ODST})
    scope.declare(v->name, Value(0));
  for (const FlagVar* v : {&RECAL, &WS_WYS, &WSK_KON}) scope.declare(v->name, Value(false));
  // The one flag that starts true, hence its own line.
  scope.declare(GO_TOP.name, Value(true));
  for (const AnyVar* v : {&SELS, &S_F, &E_F, &NT, &FUNC_C, &EWGRHELP, &POD_S1, &POD_S2, &AM_P, &AM_K})
    scope.declare(v->name, Value());
}

// Item 4 with the label "Dopisz" gives "D". Item 0, an item past the end, and a label blanked for
// lack of rights all give an empty text.
std::string itemLetter(int item) {
  Value labels = AM_K();
  if (!labels.isArray() || item < 1 || static_cast<std::size_t>(item) > labels.array()->items.size()) return {};
  const Value& l = labels.array()->items[static_cast<std::size_t>(item - 1)];
  std::string t = l.isText() ? text::trim(l.text()) : std::string();
  return t.substr(0, t.empty() ? 0 : 1);
}

}  // namespace cb

using namespace cb;

// ---------------------------------------------------------------------------
// Callbacks.

Value CONTROL(int n, const Value& a, const Value& b, const Value& c) {
  // The names are read from the running register's AM_P on each call, so a nested register reaches
  // its own callbacks. A number outside 1 to 10, or an entry that is not text, leaves the name
  // empty for callRequiredByText to deal with.
  Value names = AM_P();
  std::string name;
  if (names.isArray() && n >= 1 && static_cast<std::size_t>(n) <= names.array()->items.size()) {
    const Value& v = names.array()->items[static_cast<std::size_t>(n - 1)];
    if (v.isText()) name = text::trim(v.text());
  }
  Args args{a, b, c};
  // The cargo goes last, after a, b and c, and by reference, so what a callback writes there is
  // seen by the next callback.
  args.pushRef(&cargo());
  return data::callRequiredByText(name, args);
}

Value EVALFUNC_C(const std::string& expr) {
  std::string t = text::trim(expr);
  // "MYFUNC()" becomes "MYFUNC" and takes the direct call below, where it receives the cargo.
  // "MYFUNC(1)" keeps its parentheses, fails the bare-name test and is compiled.
  if (t.size() > 2 && t.compare(t.size() - 2, 2, "()") == 0) t.resize(t.size() - 2);
  bool bareName = !t.empty() && t.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
                                    std::string::npos;
  if (bareName) {
    Args args;
    args.pushRef(&cargo());
    return data::callRequiredByText(t, args);
  }
  // Keyed by the text as given, not trimmed, so two texts differing only in spaces are compiled
  // separately. The blocks stay for the life of the thread.
  thread_local std::map<std::string, eval::BlockPtr> cache;
  eval::BlockPtr& b = cache[expr];
  if (!b) b = eval::compileBlock(expr);
  Args args;
  args.pushRef(&cargo());
  return b->call(args);
}

// The callback's own result is dropped. What counts is what it left in the cargo, so a callback
// that writes nothing returns the earlier contents.
Value GETSELFCARGO(const Value& x) {
  CONTROL(7, x);
  return cargo();
}

// Without a value this only reads the flag; with one it sets it and returns the previous state.
bool SETMWEWID(std::optional<bool> on) {
  bool prev = t_anotherRegister;
  if (on) t_anotherRegister = *on;
  return prev;
}

// ---------------------------------------------------------------------------
// Keys.

namespace {

// Shared by SETT, UNSETT and SECUNSETT, so all three touch the same keys. A key added here needs a
// case in navigate(), or pressing it only takes the highlight off and puts it back.
const std::vector<int>& navigationKeys() {
  static const std::vector<int> keys{con::K_UP,  con::K_DOWN, con::K_PGUP,      con::K_PGDN,      con::K_HOME,
                                     con::K_END, con::K_F10,  con::K_MWFORWARD, con::K_MWBACKWARD};
  return keys;
}

Value keyArray(const std::vector<int>& keys) {
  std::vector<Value> v;
  for (int k : keys) v.emplace_back(k);
  return Value::array(std::move(v));
}

// One navigation key while the bar waits: the highlight moves with the record.
void navigate(int key) {
  // The highlight is taken off while PR still points at the old row. After the movement PR may
  // differ, and ZAPL_REK then marks the new row.
  ZGAS_REK();
  switch (key) {
    case con::K_UP:
    case con::K_MWFORWARD: LUP(); break;
    case con::K_DOWN:
    case con::K_MWBACKWARD: LDOWN(); break;
    case con::K_PGUP: LPGUP(); break;
    case con::K_PGDN: LPGDN(); break;
    case con::K_HOME: LHOME(); break;
    case con::K_END: LEND(); break;
    case con::K_F10:
      // F10 runs callback 5 ("Str_") with "S" and then draws the page again from the state the
      // callback left.
      CONTROL(5, Value("S"));
      drawPage();
      break;
    default: break;
  }
  ZAPL_REK();
}

Value navigationBlock() {
  // Built once and bound to all the navigation keys. The block ignores its arguments and learns
  // which key was pressed from lastKey().
  static const Value block(eval::makeBlock([](Args&) {
    navigate(con::lastKey());
    return Value();
  }));
  return block;
}

// Stacks, because a register opened from within another calls SETT again before the outer one
// calls UNSETT. SECUNSETT has its own stack, so a suspension inside a SETT pair cannot take that
// pair's saved bindings.
thread_local std::vector<Value> t_settSaved;    // SETT's previous bindings, innermost last
thread_local std::vector<Value> t_secSaved;     // SECUNSETT's

}  // namespace

void SETT() { t_settSaved.push_back(ui::SAVESETKEY(keyArray(navigationKeys()), navigationBlock())); }

// Without a matching SETT there is nothing to put back, so the navigation keys are simply unbound.
void UNSETT() {
  if (t_settSaved.empty()) {
    ui::SAVESETKEY(keyArray(navigationKeys()), Value());
    return;
  }
  ui::RESTSETKEY(t_settSaved.back());
  t_settSaved.pop_back();
}

// Suspends the navigation keys by binding them to NIL until SECSETT restores them. An unmatched
// SECSETT does nothing, unlike UNSETT.
void SECUNSETT() { t_secSaved.push_back(ui::SAVESETKEY(keyArray(navigationKeys()), Value())); }

void SECSETT() {
  if (t_secSaved.empty()) return;
  ui::RESTSETKEY(t_secSaved.back());
  t_secSaved.pop_back();
}

Value SETTABKLAW(const Value& old) {
  static const std::vector<int> keys{con::K_TAB, con::K_CTRL_F1, con::K_ALT_F1};
  // An array is taken as bindings saved by an earlier call and is put back; any other value means
  // bind. PFDOPISZ and PFAKTUAL make both calls, the second with the result of the first.
  if (old.isArray()) {
    ui::RESTSETKEY(old);
    return old;
  }
  static const Value block(eval::makeBlock([](Args& a) { return cb::hook("TABKLAW", Args{a[0], a[1], a[2]}); }));
  return ui::SAVESETKEY(keyArray(keys), block);
}

// ---------------------------------------------------------------------------
// The special functions of "F-spec".

int specialFunctions(int item) {
  detail::vars::setF("F");
  // The variable's type decides the course: an array is a menu of offers, a block is evaluated
  // directly, and anything else falls through to the action menu or the FUNSPEC hook.
  Value fx = eval::varValue(kFunSpecX).value_or(Value());
  if (eval::varExists(kFunSpecX) && fx.isArray()) {
    struct Offer {
      std::string caption;
      Value block;
    };
    std::vector<Offer> offers;
    for (const Value& e : fx.array()->items) {
      // An offer needs at least a caption and a block; shorter entries and entries that are not
      // arrays are skipped.
      if (!e.isArray() || e.array()->items.size() < 2) continue;
      const auto& c = e.array()->items;
      // The optional third element is the right level needed. Without it the level is 6, which is
      // offered without asking USER_RIGHT; {caption, block, 4} appears only to a user with right
      // 4.
      int level = c.size() > 2 && c[2].isNumber() ? static_cast<int>(c[2].number()) : 6;
      if (level != 6 && !session::USER_RIGHT(level)) continue;
      offers.push_back({c[0].isText() ? c[0].text() : std::string(), c[1]});
    }
    if (offers.empty()) {
      ui::alert("Nie posiadasz uprawnień do funkcji specjalnych!"_cp);
      return item;
    }
    thread_local int lastChoice = 1;
    std::vector<std::string> captions;
    for (const Offer& o : offers) captions.push_back(o.caption);
    // The remembered choice is a position in the filtered list, which may now be shorter: with 5
    // remembered and 3 offers, the menu starts at 3.
    int start = std::clamp(lastChoice, 1, static_cast<int>(offers.size()));
    int chosen = ui::alertChoice("Funkcje specjalne", captions, start);
    if (chosen >= 1) {
      lastChoice = chosen;
      // The offer's result is ignored and the bar item kept, unlike the single block below, whose
      // number replaces the item.
      eval::evalValue(offers[static_cast<std::size_t>(chosen - 1)].block);
    }
    return item;
  }
  if (eval::varExists(kFunSpecX) && fx.isBlock()) {
    Value r = eval::evalValue(fx);
    // A block that returns 0 makes act() return 0, the same result that "Zakończ" gives.
    return r.isNumber() ? static_cast<int>(r.number()) : item;
  }
  // Without special functions the action menu of the register stack serves,
  // and the hook when the session defines no actions.
  if (actionsDefined()) EWGRMACTIONS();
  else cb::hook("FUNSPEC");
  return item;
}

// ---------------------------------------------------------------------------
// The register.

CallbackDefinition callbackDefinitionFrom(const Args& a) {
  // Only the coordinates and the name are converted here. The other arguments pass through as
  // given, and setUp replaces unsuitable ones with defaults.
  CallbackDefinition d;
  // Anything but a number counts as 0, and fractions are cut off.
  auto num = [&](std::size_t i) { return a[i].isNumber() ? static_cast<int>(a[i].number()) : 0; };
  d.top = num(0);
  d.left = num(1);
  d.bottom = num(2);
  d.right = num(3);
  d.area = a[4];
  d.scope = a[5];
  d.filter = a[6];
  d.name = a[7].isText() ? text::trim(a[7].text()) : std::string();
  d.reuse = a[8];
  d.funcC = a[9];
  d.rowsPerRecord = a[10];
  d.help = a[11];
  return d;
}

namespace cb {

// Needs the variables from declareVariables and must come before the first CONTROL call, which
// looks up its names in the AM_P filled here.
void setUp(const CallbackDefinition& d) {
  X_WP.set(d.top);
  X_KP.set(d.left);
  X_WK.set(d.bottom);
  X_KK.set(d.right);
  SELS.set(d.area);
  S_F.set(d.scope.isBlock() || d.scope.isText() ? d.scope : Value(""));
  // A missing or blank filter becomes ".T.", so E_F holds a usable logical expression in either
  // case.
  E_F.set(d.filter.isText() && !text::trim(d.filter.text()).empty() ? d.filter : Value(".T."));
  NT.set(Value(d.name));
  RECAL.set(d.reuse.isLogical() ? d.reuse.logical() : true);
  FUNC_C.set(d.funcC);
  // At least one screen row per record: 0 or a negative number becomes 1.
  X_LIN.set(d.rowsPerRecord.isNumber() ? std::max(1, static_cast<int>(d.rowsPerRecord.number())) : 1);
  std::vector<Value> help;
  for (std::size_t i = 0; i < 10; ++i) {
    // Defaults apply item by item, so a help array of three texts still gets the standard names
    // for items 4 to 10.
    Value given = d.help.isArray() && i < d.help.array()->items.size() ? d.help.array()->items[i] : Value();
    help.push_back(given.isText() ? given : Value(detail::barHelpNames()[i]));
  }
  EWGRHELP.set(Value::array(std::move(help)));
  // The bar first opens on item 1; afterwards barLoop keeps the last chosen item in MW_K.
  MW_K.set(1);
  MW_POCZ.set(0);
  MW_ODST.set(1);
  PR.set(0);
  std::vector<Value> names, labels;
  const bool change = session::USER_RIGHT(4);
  // Index i is bar item i + 1, so indexes 3 to 5 are items 4 to 6. The callback names are filled
  // in whatever the rights are; only the labels are blanked.
  for (std::size_t i = 0; i < 10; ++i) {
    names.emplace_back(std::string(callbackPrefixes()[i]) + d.name);
    // Without right level 4 there is no adding, changing or deleting.
    labels.emplace_back(i >= 3 && i <= 5 && !change ? std::string() : barLabels()[i]);
  }
  AM_P.set(Value::array(std::move(names)));
  AM_K.set(Value::array(std::move(labels)));
}

namespace {
Value listArea() { return Value::array({Value(X_WP()), Value(X_KP()), Value(X_WK()), Value(X_KK())}); }

}  // namespace

namespace {
// Tries three ways in turn: a block in the kPgDnUp variable, the built-in movement, and the
// PGDN_UP hook. The first two return, so just one of them acts.
void nextOrPrevious(int item) {
  const bool next = item == 2;
  detail::vars::setF(next ? "N" : "P");
  Value block = eval::varValue(kPgDnUp).value_or(Value());
  if (eval::varExists(kPgDnUp) && block.isBlock()) {
    eval::evalValue(block, Args{Value(next ? "N" : "P")});
    return;
  }
  // Only the existence of the direction's variable is tested, not its value. Where it exists, the
  // built-in movement gives way to the hook.
  if (!eval::varExists(next ? kPgDn : kPgUp)) {
    // On a page of one record the single-step movements are used instead of the page ones.
    if (X_IL() == 1) next ? LDOWN() : LUP();
    else next ? LPGDN() : LPGUP();
    return;
  }
  cb::hook("PGDN_UP", Args{Value(next ? "N" : "P")});
}

}  // namespace

// The result becomes barLoop's item, and 0 asks it to end. Items 4 to 6 are settled before FUNC_C
// is looked at, so a register's own expression cannot take over adding, changing or deleting.
int act(int item) {
  switch (item) {
    case 0:
    case 10: return 0;
    case 4: PFDOPISZ(); return item;
    case 5:
      // On an empty list, changing and deleting do nothing and the bar simply comes back.
      if (IL_REK() != 0) PFAKTUAL();
      return item;
    case 6:
      if (IL_REK() != 0) {
        // barLoop has already taken the highlight off; it is put back so that the record about to
        // be deleted is marked while PFKASUJ asks.
        ZAPL_REK();
        PFKASUJ();
      }
      return item;
    default: break;
  }
  // A FUNC_C text handles all remaining items by itself. A result that is not a number counts as
  // 0, so the expression must return a positive number to keep the bar running.
  Value funcC = FUNC_C();
  if (funcC.isText() && !text::trim(funcC.text()).empty()) {
    Value r = EVALFUNC_C(funcC.text());
    return r.isNumber() ? static_cast<int>(r.number()) : 0;
  }
  switch (item) {
    case 1: PFSZUKAJ(); break;
    case 2:
    case 3: nextOrPrevious(item); break;
    case 7: PFGRUPA(); break;
    case 8: PFWYDRUK(); break;
    case 9: return specialFunctions(item);
    default: break;
  }
  return item;
}

namespace {
void barLoop() {
  int item = 0;
  do {
    // Cleared on every pass, or a flag left from an earlier choice would end this register after
    // its next action.
    SETMWEWID(false);
    detail::vars::setF(" ");
    ZAPL_REK();
    const int bar = MW_LINIA();
    con::scroll(bar, 0, bar, con::maxCol());
    {
      // The inner block limits the key bindings to the wait. The guard undoes them in reverse
      // order, also on an exception, before act() runs, so the navigation keys do not move the
      // list during the action.
      SETT();
      SET_T();
      detail::ScopeGuard keys([] {
        UNSET_T();
        UNSETT();
      });
      int start = MW_K();
      item = ui::HACHOICE(bar, MW_POCZ(), MW_ODST(), AM_K(), Value(), start, EWGRHELP(), listArea());
    }
    ZGAS_REK();
    // Item 0 is not stored, so MW_K keeps the last real choice.
    if (item > 0) MW_K.set(item);
    // Taken before act(), which replaces the item, so STARTFUN and ENDFUN receive the same letter.
    const std::string letter = itemLetter(item);
    if (item > 0) cb::hook("STARTFUN", Args{Value(letter)});
    item = act(item);
    // Another register chosen from the action menu: the place is saved and
    // this register hands over.
    const bool another = SETMWEWID(std::nullopt);
    ENDEWID(item, Value(another));
    cb::hook("ENDFUN", Args{Value(letter)});
    if (another) break;
  } while (item > 0);
}

}  // namespace

// A select click on the list of the register that runs the bar: the scroll
// marks move one record, a record row moves to that record.
bool listClick(const int area[4], int row, int col) {
  // The existence of X_WP is the sign that a callback register is running; without one the click
  // is left to others.
  if (!eval::varExists(X_WP.name)) return false;
  if (MOUSEINDOWN(row, col) || MOUSEINUP(row, col)) {
    ZGAS_REK();
    MOUSEINDOWN(row, col) ? LDOWN() : LUP();
    ZAPL_REK();
    return true;
  }
  if (MOUSEINLIST(area[0], area[1], area[2], area[3], row, col) == 0) return false;
  // A click inside an empty list counts as handled but moves nothing.
  if (IL_REK() == 0) return true;
  int distance = HITTEST(area[0], area[1], area[2], area[3], row, col, PR(), X_LIN());
  // Keeps the target among the rows in use: with PR at 2 and PEL_STR at 5, the distance stays
  // between -2 and 2.
  distance = std::clamp(distance, -PR(), std::max(0, PEL_STR() - 1 - PR()));
  if (distance != 0) {
    ZGAS_REK();
    long moved = skipScope(distance);
    // skipScope may manage fewer records than asked, so PR follows the count it returns, with the
    // direction added back: distance -3 with 2 moved lowers PR by 2.
    PR.set(PR() + static_cast<int>(distance > 0 ? moved : -moved));
    ZAPL_REK();
  }
  return true;
}

// The variables are filled first because the STARTEWID hook and the callbacks work on them. The
// hook comes before the area is selected and the first page is set up by USTZERO.
void start(const CallbackDefinition& d) {
  setUp(d);
  // The lambda is called on the spot, since pushRef needs an Args object to work on before it is
  // passed.
  hook("STARTEWID", [] {
    Args a;
    a.pushRef(&cargo());
    return a;
  }());
  selectArea();
  STARTGREWID();
  USTZERO();
  CONTROL(5, Value("M"));
  SETEXIT(Value(1));
}

}  // namespace cb

void EWIDENGR(const CallbackDefinition& d) {
  eval::ProcFrame frame("EWIDENGR");
  // The caller's cargo waits while this register keeps its own.
  t_cargo.emplace_back();
  eval::PrivateScope privates;
  declareVariables(privates);
  const bool outerForm = SETNFORM(false);
  // Runs on a normal end and on an exception alike. Being declared after the private scope, it
  // runs before that scope ends, so the register's variables still exist while the cargo is
  // popped.
  detail::ScopeGuard back([outerForm] {
    t_cargo.pop_back();
    SETNFORM(outerForm);
    ui::CLEARCONTEXT();
  });
  cb::start(d);
  barLoop();
}

namespace cb {
// For code that needs a cargo of its own without EWIDENGR. Each popCargo must follow its
// pushCargo, as popping an empty stack is undefined.
void pushCargo() { t_cargo.emplace_back(); }
void popCargo() { t_cargo.pop_back(); }
}  // namespace cb

// ---------------------------------------------------------------------------
// Registration.

namespace {

Value ewidengr(Args& a) {
  EWIDENGR(callbackDefinitionFrom(a));
  return Value();
}
Value control(Args& a) {
  // An argument that is not a number becomes callback 0, which lies outside the table and yields
  // an empty name.
  return CONTROL(a[0].isNumber() ? static_cast<int>(a[0].number()) : 0, a[1], a[2], a[3]);
}
Value evalfuncC(Args& a) { return EVALFUNC_C(a[0].isText() ? a[0].text() : std::string()); }
Value getselfcargo(Args& a) { return GETSELFCARGO(a[0]); }
Value settabklaw(Args& a) { return SETTABKLAW(a[0]); }
Value ewidtab(Args& a) { return Value(EWIDTAB(pickListFrom(a))); }
Value pomtab(Args& a) {
  // POMTAB's arguments are EWIDTAB's first nine, then rows per record, help and Tab action.
  Args full{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], Value(false), Value(), Value(false), Value(false),
            Value(), Value(), a[9], a[10], a[11]};
  // The list has eighteen entries: a[9], a[10] and a[11] arrive at indexes 15 to 17, behind the
  // fixed values for the options POMTAB does not take.
  return Value(POMTAB(pickListFrom(full)));
}
Value trueHook(Args&) { return Value(true); }
// The register start: a register of the booking generator (register letter
// "PK") takes the legacy kernel's callback names.
Value startEwid(Args&) {
  std::optional<Value> mode = eval::varValue("NS_R");
  if (mode && mode->isText() && text::trim(mode->text()) == "PK") STARTPK();
  return Value(true);
}
Value nilHook(Args&) { return Value(); }

// The KY names are second names for the six list movements. Functions needing the raw argument
// list have adapters above; the others go through eval::typed.
constexpr eval::FnRow kCallbackFunctions[] = {
    {"EWIDENGR", ewidengr},
    {"CONTROL", control},
    {"EVALFUNC_C", evalfuncC},
    {"GETSELFCARGO", getselfcargo},
    {"LHOME", eval::typed<&LHOME>},
    {"LEND", eval::typed<&LEND>},
    {"LUP", eval::typed<&LUP>},
    {"LDOWN", eval::typed<&LDOWN>},
    {"LPGUP", eval::typed<&LPGUP>},
    {"LPGDN", eval::typed<&LPGDN>},
    {"KY1", eval::typed<&LHOME>},
    {"KY6", eval::typed<&LEND>},
    {"KY5", eval::typed<&LUP>},
    {"KY24", eval::typed<&LDOWN>},
    {"KY18", eval::typed<&LPGUP>},
    {"KY3", eval::typed<&LPGDN>},
    {"WYSCAL", eval::typed<&WYSCAL>},
    {"ZM_EKR", eval::typed<&ZM_EKR>},
    {"SKEND", eval::typed<&SKEND>},
    {"SKBEGIN", eval::typed<&SKBEGIN>},
    {"SKOKI", eval::typed<&SKOKI>},
    {"ODTW_STR", eval::typed<&ODTW_STR>},
    {"B_STRDEL", eval::typed<&B_STRDEL>},
    {"WYSW_STR", eval::typed<&WYSW_STR>},
    {"CZPOL", eval::typed<&CZPOL>},
    {"USTZERO", eval::typed<&USTZERO>},
    {"ZAPL_REK", eval::typed<&ZAPL_REK>},
    {"ZGAS_REK", eval::typed<&ZGAS_REK>},
    {"STRZ_D", eval::typed<&STRZ_D>},
    {"STRZ_G", eval::typed<&STRZ_G>},
    {"SPRGORA", eval::typed<&SPRGORA>},
    {"SPRDOL", eval::typed<&SPRDOL>},
    {"DODAJREK", eval::typed<&DODAJREK>},
    {"ISE_F", eval::typed<&ISE_F>},
    {"ISINSCOPE", eval::typed<&ISINSCOPE>},
    {"SCOPEHOME", eval::typed<&SCOPEHOME>},
    {"SETCONJ", eval::typed<&SETCONJ>},
    {"SETT", eval::typed<&SETT>},
    {"UNSETT", eval::typed<&UNSETT>},
    {"SECUNSETT", eval::typed<&SECUNSETT>},
    {"SECSETT", eval::typed<&SECSETT>},
    {"SETTABKLAW", settabklaw},
    {"SETMWEWID", eval::typed<&SETMWEWID>},
    {"PFSZUKAJ", eval::typed<&PFSZUKAJ>},
    {"PFDOPISZ", eval::typed<&PFDOPISZ>},
    {"PFAKTUAL", eval::typed<&PFAKTUAL>},
    {"PFKASUJ", eval::typed<&PFKASUJ>},
    {"PFGRUPA", eval::typed<&PFGRUPA>},
    {"PFWYDRUK", eval::typed<&PFWYDRUK>},
    {"EWIDTAB", ewidtab},
    {"POMTAB", pomtab},
    {"SZUKLIT", eval::typed<&SZUKLIT>},
    {"MOUSEINLIST", eval::typed<&MOUSEINLIST>},
    {"HITTEST", eval::typed<&HITTEST>},
    {"MOUSEINDOWN", eval::typed<&MOUSEINDOWN>},
    {"MOUSEINUP", eval::typed<&MOUSEINUP>},
    {"MOUSEINESC", eval::typed<&MOUSEINESC>},
};

// The hooks: empty functions that a module may replace by registering its own
// under the same name; the ones already there are kept.
constexpr eval::FnRow kHooks[] = {
    {"STARTFUN", trueHook}, {"FUNSPEC", nilHook},  {"PGDN_UP", nilHook},  {"SZUK_EW", nilHook},
    {"TABKLAW", nilHook},   {"STARTEWID", startEwid}, {"ENDFUN", trueHook}, {"LOCALSET", trueHook},
    {"LOCALUNSET", trueHook},
};

}  // namespace

void setupCallbackRegister() {
  eval::registerFunctions(kCallbackFunctions);
  // Each hook is checked and registered on its own, so one replaced hook does not keep the others
  // from getting their defaults. A module must register its replacement before this runs for the
  // check to find it.
  for (const eval::FnRow& row : kHooks)
    if (!data::canCallByText(row.name)) eval::registerFunctions(std::span<const eval::FnRow>(&row, 1));
}

bool RegisterApplication::registerListClick(const int area[4], int row, int col) {
  return cb::listClick(area, row, col);
}

bool RegisterApplication::registerEscArea(int row, int col) {
  // Only while a register adds or changes a record does its bar row show the hint.
  Value f = cb::F();
  // "D" and "A" are the letters PFDOPISZ and PFAKTUAL pass to setF. The type is tested first so
  // that text() is read only from a text.
  return f.isText() && (f.text() == "D" || f.text() == "A") && MOUSEINESC(row, col);
}

}  // namespace zux::registers
