// The form: its start (tables opened, columns built, the parts positioned and
// drawn), the main loop over the bar, the switch between the parts, and the
// end (places remembered, tables closed, slots cleared).
#include <algorithm>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/open.hpp"
#include "data/trace.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/callback.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"
#include "registers/state.hpp"
#include "session/login.hpp"
#include "session/macros.hpp"
#include "ui/help.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::registers {

using namespace zux::literals;
using namespace detail;

namespace {

const std::array<std::string, 10>& barLabels() {
  static const std::array<std::string, 10> labels{"Szukaj",     "Następny"_cp, "Poprzedni", "Dopisz",
                                                  "Aktualizuj", "Kasuj",       "Różne"_cp,  "Wydrukuj",
                                                  "F-spec",     "Zakończ"_cp};
  return labels;
}

// The bar items as the evaluator sees them: DELMENU and the others change this
// array in place, so that a bar that is up sees the change.
thread_local Value t_barItems;


void setUpPart(Part& part, bool defined, int table, int order, int top, int left, int bottom, int right, int rows,
               const Value& scope, bool reuse, bool repeat) {
  part.defined = defined;
  part.table = table;
  part.area = table;
  part.order = order;
  part.top = part.fullTop = top;
  part.left = left;
  part.bottom = part.fullBottom = std::max(top, bottom);
  part.right = right;
  part.rows = std::max(0, rows);
  part.position = part.shown = 0;
  part.scope = scopeValue(scope);
  part.reuse = reuse;
  part.repeat = repeat;
  part.empty = false;
  part.marksSaved = false;
}

void prepareBar(FormState& s) {
  bool change = session::USER_RIGHT(4);
  std::vector<Value> items;
  for (int i = 0; i < 10; ++i) {
    // Without right level 4 there is no adding, changing or deleting.
    std::string label = (i >= 3 && i <= 5 && !change) ? std::string() : barLabels()[std::size_t(i)];
    s.barStart[std::size_t(i)] = label;
    items.emplace_back(label);
  }
  t_barItems = Value::array(std::move(items));
}

Value helpNames(const FormDefinition& d) {
  std::vector<Value> names;
  for (int i = 0; i < 10; ++i) {
    Value given;
    if (d.help.isArray() && std::size_t(i) < d.help.array()->items.size()) given = d.help.array()->items[std::size_t(i)];
    names.push_back(given.isText() ? given : Value(barHelpNames()[std::size_t(i)]));
  }
  return Value::array(std::move(names));
}

// The key help of a form with a header part tells about F2.
void addSwitchHelp() {
  const char* key = "KLAWISZEFUNKCYJNE";
  std::string rule;
  for (int i = 0; i < 76; ++i) rule += "─"_cp;
  const std::string f2 = "F2        przełączanie aktywnej części ewidencji między część nagłówkową,"_cp;
  const std::string more = "          a część specyfikacji"_cp;
  const eval::Value stored = ui::HLPGET(eval::Value(key));
  std::string text = stored.isText() ? stored.text() : std::string();
  if (text.find(f2) != std::string::npos) return;  // already told
  std::string lines = rule + "\r\n" + f2 + "\r\n" + more;
  if (text.empty()) {
    text = lines;
  } else {
    std::size_t eol = text.find("\r\n");
    if (eol == std::string::npos) text += "\r\n" + lines;
    else text.insert(eol + 2, lines + "\r\n");
  }
  ui::helpPut(key, text);
}

// A part whose current record is not in its scope goes to the scope's first.
void settle(Part& part) {
  xbase::AreaScope in(part.area);
  Scope scope(part.scope);
  if (scope.contains()) part.empty = false;
  else F_HOME();
}

void toFirst(Part& part) {
  xbase::AreaScope in(part.area);
  F_HOME();
}

void positionParts(const std::optional<int>& found, Value& startMode) {
  FormState& s = state();
  bool n = s.n.defined;
  if (!found || *found == 3) {
    if (n) toFirst(s.n);
    toFirst(s.p);
  } else if (*found == 1) {
    {
      xbase::AreaScope in(s.p.area);
      F_IMAGE(startMode);
    }
    if (n) {
      xbase::AreaScope in(s.n.area);
      Value ignored = startMode;
      F_IMAGE(ignored);
    }
  } else {
    for (Part* part : {&s.n, &s.p}) {
      if (!part->defined) continue;
      xbase::AreaScope in(part->area);
      F_GETTRACE();
    }
  }
  if (n) settle(s.n);
  settle(s.p);
}

void showAtStart(int startMode) {
  FormState& s = state();
  activate(s.p);
  F_CURRENT();
  if (startMode == 2 && s.n.defined) {
    if (s.refresh) {
      F_DRAW();
      F_REDISP();
    }
    activate(s.n);
    F_CURRENT();
    F_DRAW();
    F_REDISP();
    return;
  }
  if (s.n.defined) {
    activate(s.n);
    F_CURRENT();
    F_DRAW();
    F_NREDISP();
    activate(s.p);
    Value mode(startMode);
    F_IMAGE(mode);
  }
  activate(s.p);
  F_DRAW();
  F_REDISP();
}

// "Następny" / "Poprzedni".
void nextOrPrevious(bool next) {
  FormState& s = state();
  if (!s.n.defined) {
    if (next) F_DPNEXT();
    else F_DPPREV();
    return;
  }
  // With a header part they always move the header, and the list follows it.
  bool wasP = !s.nActive;
  if (wasP) activate(s.n);
  bool moved = next ? F_NEXT() : F_PREVIOUS();
  if (moved) {
    F_NREDISP();
    activate(s.p);
    rescopeP(s.refresh || wasP, true);
    if (!wasP) activate(s.n);
  }
  if (wasP) activate(s.p);
}

// After a movement of part N: the list follows (a one-record N has done it in
// its redisplay already).
void afterMove() {
  FormState& s = state();
  if (s.nActive && s.n.rows > 0) rescopeP(s.refresh);
}

// What the form has set up for itself, as of now.
void keepOwn() {
  FormState& s = state();
  s.own = {s.slots, s.p.columns, s.n.columns, s.working};
}

void mainLoop() {
  FormState& s = state();
  const Value help = helpNames(s.def);
  int current = 1;
  for (;;) {
    if (s.leave) return;
    keepOwn();
    F_FRMZAPL();
    int code = 0;
    {
      // The macros leave F2..F12 before the register's own keys take them
      // (a hot key the caller bound stays), and come back after.
      session::MacroKeysAside macrosAside;
      SET_T();
      ScopeGuard keysBack([] { UNSET_T(); });
      code = EWCHOICE(barRow(), 0, 1, t_barItems, current, std::nullopt, help);
    }
    if (s.leave) return;
    F_FRMZGAS();
    if (!runCode(code)) return;
  }
}

// The places remembered and the tables closed; a table the enclosing form
// works on stays open for it.
void leaveParts(bool openedP, bool openedN, const std::vector<int>& keepOpen) {
  FormState& s = state();
  auto leave = [&](Part& part) {
    if (part.area <= 0 || !xbase::workspace().used(part.area)) return;
    xbase::AreaScope in(part.area);
    F_SETTRACE();
    if (std::find(keepOpen.begin(), keepOpen.end(), part.area) == keepOpen.end()) F_CLOSE();
  };
  if (openedP) leave(s.p);
  if (openedN) leave(s.n);
}

// A form opened while another runs in the thread (from a hot key, a VALID):
// the enclosing form's state, the records of its parts, the selected area and
// the screen, put back when the inner form ends, so that the enclosing form goes
// on as it was. The enclosing form keeps its own slots and columns: the inner
// register's BLCHANGE and SETPCARGO calls before it started are the inner form's.
class Enclosing {
 public:
  Enclosing() {
    FormState& s = state();
    if (!s.running) return;
    saved_ = s;
    saved_->slots = s.own.slots;
    saved_->p.columns = s.own.p;
    saved_->n.columns = s.own.n;
    saved_->working = s.own.working;
    xbase::Workspace& ws = xbase::workspace();
    area_ = ws.current();
    for (const Part* part : {&s.p, &s.n}) {
      if (!part->defined || part->area <= 0 || !ws.used(part->area)) continue;
      const xbase::Area& a = ws.area(part->area);
      places_.push_back({part->area, a.order(), a.eof() ? 0u : a.recno()});
    }
    screen_ = console::saveScreen(0, 0, console::maxRow(), console::maxCol());
  }
  bool nested() const { return saved_.has_value(); }
  std::vector<int> areas() const {
    std::vector<int> out;
    for (const Place& p : places_) out.push_back(p.area);
    return out;
  }
  // After the inner form: GETEXIT still tells how the inner form ended.
  void restore() {
    if (!saved_) return;
    FormState& s = state();
    const std::optional<int> exit = s.exit;
    s = *saved_;
    s.exit = exit;
    xbase::Workspace& ws = xbase::workspace();
    for (const Place& p : places_) {
      if (!ws.used(p.area)) continue;
      xbase::AreaScope in(p.area);
      ws.area().setOrder(p.order);
      if (p.recno) ws.area().goTo(p.recno);
      else toPhantom();
    }
    if (area_ > 0 && ws.used(area_)) ws.select(area_);
    console::restScreen(0, 0, console::maxRow(), console::maxCol(), screen_);
  }

 private:
  struct Place {
    int area, order;
    uint32_t recno;  // 0: the phantom record
  };
  std::optional<FormState> saved_;
  std::vector<Place> places_;
  int area_ = 0;
  std::string screen_;
};

}  // namespace

namespace detail {

int areaOfTable(int table) {
  if (data::GETOPENMODE()) return data::SELDICTSCAN(table).value_or(table);
  return table;
}

bool runCode(int code) {
  FormState& s = state();
  Part& part = activePart();
  switch (code) {
    case 0: s.exit = 1; return false;
    case 1: F_FIND(); break;
    case 2: nextOrPrevious(true); break;
    case 3: nextOrPrevious(false); break;
    case 4: F_APPE(); break;
    case 5:
      if (!part.empty) F_UPDATE();
      break;
    case 6:
      if (!part.empty) F_DELE();
      break;
    case 7: F_MISCELL(); break;
    case 8:
      if (s.stdPrint) F_PRINT();
      else PFWYDRUK();
      break;
    case 9: EWGRMACTIONS(); break;
    case 10: s.exit = 0; return false;
    case 11: F_LUP(); afterMove(); break;
    case 12: F_LDOWN(); afterMove(); break;
    case 13: F_DPHOME(); afterMove(); break;
    case 14: F_DPEND(); afterMove(); break;
    case 17: F_DPDN(); afterMove(); break;
    case 18: F_DPUP(); afterMove(); break;
    case 19:
      if (s.n.defined) F_SWITCH();
      break;
    case 20: FRM_NUP(s.clickDistance); afterMove(); break;
    case 21: FRM_NDOWN(s.clickDistance); afterMove(); break;
    case 23: F_TOEWID(); return false;
    case 99: break;
    default:
      if (code < 1 || code > 21) {
        s.exit = 1;
        return false;
      }
      break;
  }
  return !s.leave;
}

const std::array<std::string, 10>& barHelpNames() {
  static const std::array<std::string, 10> names{"_L_SZUKAJ", "_L_NASTĘPN"_cp, "_L_POPRZED", "_L_DOPISZ",
                                                 "_L_AKTUALI", "_L_KASUJ",     "_L_GRUPA",   "_L_WYDRUKU",
                                                 "_L_F-SPEC",  "_L_ZAKOŃCZ"_cp};
  return names;
}

bool openDefault(int table, int order) {
  if (!data::TAVOOPEN(table)) return false;
  xbase::Workspace& ws = xbase::workspace();
  int area = areaOfTable(table);
  if (!ws.used(area)) return false;
  ws.select(area);
  xbase::Area& a = ws.area();
  a.setOrder(std::clamp(order, 0, a.orderCount()));
  a.goTop();
  return true;
}

bool startDefault() {
  FormState& s = state();
  for (Part* part : {&s.p, &s.n}) {
    part->position = part->shown = 0;
    part->area = part->table;
    part->empty = false;
  }
  s.refresh = false;
  s.stdPrint = false;
  return true;
}

bool closeDefault(int area) {
  FormState& s = state();
  for (Part* part : {&s.p, &s.n})
    if (part->defined && part->area == area) {
      data::TAVOCLOSE(part->table);
      return true;
    }
  if (area > 0) xbase::workspace().close(area);
  return true;
}

void imageDefault(Value& startMode) {
  if (isP(partOfCurrentArea())) F_PGETIMAGE(startMode);
  else F_NGETIMAGE();
}

bool getTraceDefault(int area, const Value& scope) {
  xbase::Workspace& ws = xbase::workspace();
  if (area <= 0 || !ws.used(area)) return false;
  xbase::AreaScope in(area);
  xbase::Area& a = ws.area();
  Scope sc(scope);
  const std::string key = std::to_string(area);
  bool found = false;
  if (a.order() > 0 && data::TR35EXIST(key)) found = a.seek(data::TR35GET(key)) && sc.contains();
  if (!found) sc.first();
  return found;
}

bool setTraceDefault(int area) {
  xbase::Workspace& ws = xbase::workspace();
  if (area <= 0 || !ws.used(area)) return false;
  xbase::AreaScope in(area);
  if (ws.area().order() == 0) return false;
  data::TR35SET(std::to_string(area), currentKey());
  return true;
}

bool switchDefault(const Value& columns, const Value& box) {
  Part& from = activePart();
  (void)columns;
  return fire(24, partArgs(from), columnArgs(from, {box}));
}

bool switchBody(const Value& box) {
  FormState& s = state();
  if (!s.n.defined) return false;
  Part& from = activePart();
  Part& to = s.nActive ? s.p : s.n;
  s.slaveFromP = isP(from);
  clearMarks(from);
  bool boxed = box.isArray() && box.array()->items.size() >= 4;
  Part& p = s.p;
  if (boxed && isP(from)) {
    // N's box covers part of the list: the list keeps the rows outside it.
    int boxTop = static_cast<int>(box.array()->items[0].number());
    int boxBottom = static_cast<int>(box.array()->items[2].number());
    if (boxTop > p.fullTop) p.bottom = std::max(p.fullTop, std::min(p.fullBottom, boxTop - 1));
    else p.top = std::min(p.fullBottom, std::max(p.fullTop, boxBottom + 1));
    p.position = std::clamp(p.position, 0, p.perPage() - 1);
    p.marksSaved = false;
    F_REDISP();
    F_FRMZAPL();
    clearMarks(p);
  } else if (boxed) {
    p.top = p.fullTop;
    p.bottom = p.fullBottom;
    p.marksSaved = false;
  }
  activate(to);
  F_CURRENT();
  if (boxed && !isP(to)) {
    // The box comes up over the list afresh.
    console::scroll(to.top, to.left, to.bottom, to.right);
    F_DRAW();
  }
  rememberMarks(to);
  F_REDISP();
  return true;
}

}  // namespace detail

// ---------------------------------------------------------------------------

FormDefinition definitionFrom(const eval::Args& a) {
  FormDefinition d;
  auto num = [&](std::size_t i, int dflt) { return a[i].isNumber() ? static_cast<int>(a[i].number()) : dflt; };
  auto flag = [&](std::size_t i, bool dflt) { return a[i].isLogical() ? a[i].logical() : dflt; };
  d.top = num(0, 0);
  d.left = num(1, 0);
  d.bottom = num(2, 0);
  d.right = num(3, 0);
  d.table = num(4, 0);
  d.order = num(5, 1);
  d.scope = a[6];
  d.reuse = flag(7, true);
  d.rows = num(8, 0);
  d.help = a[9];
  d.repeat = flag(10, true);
  d.nTop = num(11, 0);
  d.nLeft = num(12, 0);
  d.nBottom = num(13, 0);
  d.nRight = num(14, 0);
  if (a[15].isNumber()) d.nTable = num(15, 0);
  d.nOrder = num(16, 1);
  d.nScope = a[17];
  d.nReuse = flag(18, true);
  d.nRows = num(19, 0);
  d.nRepeat = flag(20, true);
  d.startMode = num(21, 1);
  if (a[22].isArray() && a[22].array()->items.size() >= 4) {
    std::array<int, 4> box{};
    for (std::size_t i = 0; i < 4; ++i) box[i] = static_cast<int>(a[22].array()->items[i].number());
    d.box = box;
  }
  d.stored24 = a[23];
  d.hotActions = flag(24, true);
  return d;
}

int NFORM(const FormDefinition& d) { return runForm(d, mainLoop, false); }

int detail::runForm(const FormDefinition& d, const std::function<void()>& loop, bool windowed) {
  eval::ProcFrame frame(windowed ? "MTNFORM" : "NFORM");
  FormState& s = state();
  // One form per thread: a form opened from within another gives the other its
  // working columns back, and its whole state with them (see Enclosing).
  const Value outerWorking = s.working;
  Enclosing enclosing;
  eval::PrivateScope privates;
  vars::declare(privates);
  bool openedP = false, openedN = false, aborted = false;
  if (!s.slotsReady) CLEARBLOCK();
  ScopeGuard back([&] {
    s.working = outerWorking;
    s.running = false;
    s.leave = false;
    CLEARBLOCK();
    enclosing.restore();
  });
  const std::optional<int> found = s.exit;
  s.def = d;
  s.running = true;
  s.leave = false;
  s.nform = true;
  s.nActive = false;
  setUpPart(s.p, true, d.table, d.order, d.top, d.left, d.bottom, d.right, d.rows, d.scope, d.reuse, d.repeat);
  setUpPart(s.n, d.nTable.has_value(), d.nTable.value_or(0), d.nOrder, d.nTop, d.nLeft, d.nBottom, d.nRight, d.nRows,
            d.nScope, d.nReuse, d.nRepeat);
  if (!s.p.columns.isArray()) s.p.columns = Value::newArray();
  if (s.n.defined && !s.n.columns.isArray()) s.n.columns = Value::newArray();
  s.working = s.p.columns;
  keepOwn();
  prepareBar(s);
  try {
    F_LOAD();
    if (!F_OPEN(d.table, d.order)) {
      s.exit = 1;
      return 1;
    }
    openedP = true;
    s.p.area = areaOfTable(d.table);
    activate(s.p);
    if (s.n.defined) {
      addSwitchHelp();
      if (!F_OPEN(*d.nTable, d.nOrder)) {
        s.exit = 1;
        leaveParts(openedP, false, enclosing.areas());
        return 1;
      }
      openedN = true;
      s.n.area = areaOfTable(*d.nTable);
    }
    activate(s.p);
    F_ASSIGN();
    completeColumns(s.p.columns);
    if (s.n.defined) {
      xbase::AreaScope in(s.n.area);
      F_ASSIGN();
      completeColumns(s.n.columns);
    }
    Value startMode(d.startMode);
    positionParts(found, startMode);
    if (windowed) {
      // A register window always starts at the remembered records too.
      for (Part* part : {&s.n, &s.p}) {
        if (!part->defined) continue;
        xbase::AreaScope in(part->area);
        F_GETTRACE();
      }
    }
    rememberMarks(s.p);
    if (s.n.defined) rememberMarks(s.n);
    showAtStart(startMode.isNumber() ? static_cast<int>(startMode.number()) : d.startMode);
    loop();
  } catch (const FormAborted&) {
    aborted = true;
    s.exit = 1;
  }
  leaveParts(openedP, openedN, enclosing.areas());
  ui::CLEARCONTEXT();
  // The exit action leaves an Esc behind for whatever reads keys next.
  if (aborted) console::pushKey(console::K_ESC);
  return s.exit.value_or(1);
}

int MTANFORM(const FormDefinition& d) { return multiThreaded() ? MTNFORM(d) : NFORM(d); }

// ---------------------------------------------------------------------------
// Changes of the running bar.

namespace {
void setBarItem(int n, const std::string& label) {
  if (!t_barItems.isArray() || n < 1 || n > static_cast<int>(t_barItems.array()->items.size())) return;
  t_barItems.array()->items[std::size_t(n - 1)] = Value(label);
  ++state().barVersion;
}
}  // namespace

void DELMENU(int n) { setBarItem(n, ""); }

void RESTMENU(int n) {
  if (n >= 1 && n <= 10) setBarItem(n, state().barStart[std::size_t(n - 1)]);
}

std::string PUTMENU(int n, const std::string& label) {
  if (!t_barItems.isArray() || n < 1 || n > static_cast<int>(t_barItems.array()->items.size())) return {};
  Value old = t_barItems.array()->items[std::size_t(n - 1)];
  setBarItem(n, label);
  return old.isText() ? old.text() : std::string();
}

}  // namespace zux::registers
