// Register windows: the menu bar and its hot keys, the windowed loops of both
// engines, the start of a register window in a thread of its own with the
// work-area snapshot, and the list of the windows started.
#include "registers/windows.hpp"

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "data/areas.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"
#include "registers/callback_internal.hpp"
#include "registers/stack.hpp"
#include "registers/state.hpp"
#include "session/datasets.hpp"
#include "session/finish.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "ui/alert.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::registers {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

// Ids run on across menus and threads, so an id names one item wherever it sits; byId() relies on
// this when it searches sub-menus.
int nextItemId() {
  static std::atomic<int> next{1};
  return next++;
}

std::vector<int> keyCodes(const Value& keys) {
  std::vector<int> out;
  if (keys.isNumber()) out.push_back(static_cast<int>(keys.number()));
  if (keys.isArray())
    for (const Value& k : keys.array()->items)
      if (k.isNumber()) out.push_back(static_cast<int>(k.number()));
  return out;
}

std::string shownCaption(const std::string& caption) {
  std::string t = caption;
  t.erase(std::remove(t.begin(), t.end(), '~'), t.end());
  return t;
}

// Set by SETEWIDMENUBAR and emptied when windowLoop ends. Null tells NMADISABLEMENU and
// NMAENABLEMENU to work on the text bar instead.
thread_local MenuPtr t_menu;
thread_local AreasSnapshot t_snapshot;

// The windows started in this session: their titles (a title stays after its
// window closes) and their threads.
std::mutex gWindowsMutex;
std::vector<std::string> gTitles;
std::vector<std::thread> gThreads;

}  // namespace

// ---------------------------------------------------------------------------
// BMenuBar.

void BMenuBar::Create(const std::string& caption) {
  caption_ = caption;
  items_.clear();
}

void BMenuBar::AddItem(const std::string& caption, const Value& action, const Value& keys) {
  items_.push_back({caption, keys, action, nullptr, true, nextItemId()});
  // The new item is the last one, so the list's size is its number, counted from 1. Its keys are
  // bound at once, before any loop runs.
  SetHotKey(static_cast<int>(items_.size()));
}

void BMenuBar::AddMenu(const std::string& caption, std::shared_ptr<BMenuBar> sub, const Value& keys) {
  // The item has no action of its own, and SetHotKey passes on to the sub-menu's items; the keys
  // stored here are not bound.
  items_.push_back({caption, keys, Value(), std::move(sub), true, nextItemId()});
  SetHotKey(static_cast<int>(items_.size()));
}

void BMenuBar::DelItem(int n) {
  if (n < 1 || n > static_cast<int>(items_.size())) return;
  // The keys go first, because after the erase number n names the next item. Later items move down
  // by one: with item 3 deleted, the old item 4 becomes 3.
  UnSetHotKey(n);
  items_.erase(items_.begin() + (n - 1));
}

void BMenuBar::EnableItem(int n) {
  if (n < 1 || n > static_cast<int>(items_.size())) return;
  items_[static_cast<std::size_t>(n - 1)].enabled = true;
  SetHotKey(n);
}

void BMenuBar::DisableItem(int n) {
  if (n < 1 || n > static_cast<int>(items_.size())) return;
  UnSetHotKey(n);
  items_[static_cast<std::size_t>(n - 1)].enabled = false;
}

int BMenuBar::FindItembyCaption(const Value& x) const {
  // A block matches by identity, a text with or without its tilde. Sub-menus are not searched, the
  // first match wins, and 0 means none.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    bool same = (x.isBlock() && it.action.isBlock() && x.block() == it.action.block()) ||
                (x.isText() && (x.text() == it.caption || x.text() == shownCaption(it.caption)));
    if (same) return static_cast<int>(i) + 1;
  }
  return 0;
}

void BMenuBar::SetHotKey(int n) {
  if (n < 1 || n > static_cast<int>(items_.size())) return;
  const Item& it = items_[static_cast<std::size_t>(n - 1)];
  // Tested before the sub-menu, so a disabled sub-menu binds none of its items' keys.
  if (!it.enabled) return;
  if (it.sub) {
    it.sub->SetHotKeys();
    return;
  }
  if (!it.action.isBlock()) return;
  for (int k : keyCodes(it.keys)) con::setKey(k, it.action);
}

void BMenuBar::UnSetHotKey(int n) {
  if (n < 1 || n > static_cast<int>(items_.size())) return;
  const Item& it = items_[static_cast<std::size_t>(n - 1)];
  if (it.sub) {
    it.sub->UnSetHotKeys();
    return;
  }
  for (int k : keyCodes(it.keys)) con::setKey(k, Value());
}

void BMenuBar::SetHotKeys() {
  for (int n = 1; n <= static_cast<int>(items_.size()); ++n) SetHotKey(n);
}

void BMenuBar::UnSetHotKeys() {
  for (int n = 1; n <= static_cast<int>(items_.size()); ++n) UnSetHotKey(n);
}

const BMenuBar::Item* BMenuBar::byId(int id) const {
  // The pointer leads into the menu's own list and holds only until an item is added or deleted.
  for (const Item& it : items_) {
    if (it.id == id) return &it;
    if (it.sub)
      if (const Item* found = it.sub->byId(id)) return found;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The bar on the first row.

namespace {

struct Placed {
  int col = 0;
  int width = 0;
};

std::vector<Placed> layOut(const BMenuBar& menu) {
  std::vector<Placed> out;
  // The first caption starts at column 1 and two columns separate neighbours: "~Szukaj" is 6 wide,
  // so the next begins at 1 + 6 + 2 = 9. Drawing and clicking both use this layout and so agree.
  int col = 1;
  for (const BMenuBar::Item& it : menu.items()) {
    int w = static_cast<int>(shownCaption(it.caption).size());
    out.push_back({col, w});
    col += w + 2;
  }
  return out;
}

}  // namespace

void drawMenuBar(const BMenuBar& menu) {
  const int width = con::maxCol() + 1;
  con::dispBegin();
  ui::put(0, 0, std::string(static_cast<std::size_t>(width), ' '), ui::C_R1());
  std::vector<Placed> at = layOut(menu);
  for (std::size_t i = 0; i < menu.items().size(); ++i) {
    const BMenuBar::Item& it = menu.items()[i];
    if (at[i].col + at[i].width > width) break;
    const std::string shown = shownCaption(it.caption);
    // Disabled items are dimmed; the accelerator letter stands out.
    ui::put(0, at[i].col, shown, it.enabled ? ui::C_R1() : ui::C_R());
    // Nothing before the first tilde is removed, so its index is also the letter's offset in the
    // shown caption: in "Za~pisz" both are 2. A tilde at the end marks no letter.
    std::size_t tilde = it.caption.find('~');
    if (it.enabled && tilde != std::string::npos && tilde + 1 < it.caption.size())
      ui::put(0, at[i].col + static_cast<int>(tilde), it.caption.substr(tilde + 1, 1), ui::C_I1());
  }
  con::dispEnd();
}

bool menuClick(const BMenuBar& menu, int row, int col) {
  // The result tells whether the click belonged to the bar. Gaps and disabled items on row 0 also
  // give true, which keeps windowLoop from passing the click to the list.
  if (row != 0) return false;
  std::vector<Placed> at = layOut(menu);
  for (std::size_t i = 0; i < at.size(); ++i) {
    if (col < at[i].col || col >= at[i].col + at[i].width) continue;
    const BMenuBar::Item& it = menu.items()[i];
    if (!it.enabled) return true;
    int chosenId = it.id;
    if (it.sub) {
      // The drop-down under the item.
      std::vector<Value> captions;
      // Disabled entries go in as empty texts instead of being left out, so the number chosen
      // still matches the sub-menu's own numbering.
      for (const BMenuBar::Item& s : it.sub->items())
        captions.emplace_back(s.enabled ? shownCaption(s.caption) : std::string());
      int n = ui::VACHOICE(1, at[i].col, Value::array(std::move(captions)));
      if (n < 1) return true;
      chosenId = it.sub->items()[static_cast<std::size_t>(n - 1)].id;
    }
    // The action is not run here: the event reaches windowLoop as a key, which runs it through
    // ACTIVATEMENU with the hot keys off.
    con::postMenuEvent(con::currentTopWindow(), chosenId);
    return true;
  }
  return true;
}

namespace {

MenuPtr build(const Value& items) {
  auto m = std::make_shared<BMenuBar>();
  m->Create("Menu Bar");
  // Each entry reads {caption, keys, action or sub-menu array, right level}; missing places count
  // as NIL. Entries that are not arrays are skipped and take no number.
  for (const Value& d : items.array()->items) {
    if (!d.isArray()) continue;
    const auto& c = d.array()->items;
    auto at = [&](std::size_t i) { return i < c.size() ? c[i] : Value(); };
    const std::string caption = at(0).isText() ? at(0).text() : std::string();
    if (at(2).isArray()) m->AddMenu(caption, build(at(2)), at(1));
    else m->AddItem(caption, at(2), at(1));
    // The item is added first and then disabled, because DisableItem needs its number; that also
    // takes back the keys AddItem has bound.
    if (at(3).isNumber() && !session::USER_RIGHT(static_cast<int>(at(3).number())))
      m->DisableItem(static_cast<int>(m->items().size()));
  }
  return m;
}

}  // namespace

MenuPtr SETMENU(const Value& items) {
  if (!items.isArray() || items.array()->items.empty()) {
    ui::alert("Błędne parametry."_cp);
    return nullptr;
  }
  return build(items);
}

void SETEWIDMENUBAR(const MenuPtr& menu) {
  t_menu = menu;
  if (menu) drawMenuBar(*menu);
}

MenuPtr runningMenu() { return t_menu; }

void ACTIVATEMENU(const MenuPtr& menu) {
  if (!menu) return;
  const BMenuBar::Item* it = menu->byId(con::lastMenuItem());
  // The item is tested again here, since it may have been disabled or deleted between the post and
  // the run.
  if (it && it->enabled && it->action.isBlock()) eval::evalValue(it->action);
}

std::string REMOVEDOT(const std::string& text) {
  // Trailing dots and the blanks around them go: " Kasa ... " becomes "Kasa". EWGRDOMT uses the
  // result as the window title by which it finds a window already open.
  std::string t = text::trim(text);
  while (!t.empty() && t.back() == '.') t.pop_back();
  return text::rtrim(t);
}

Value SETRUNEWIDMT(int id) {
  return Value(eval::makeBlock([id](Args&) {
    EWGRDOMT(Value(id), Value(), Value());
    return Value();
  }));
}

void REDACTHOTACT(Value& hot, Value& registers) {
  // Both lists get entries in the shape build() reads: caption with the key's name, key, block,
  // right level. A hot key without a text label is left out, while a register without one stays
  // with its key name alone.
  std::vector<Value> h, r;
  const Value hotList = HKEYGET(), regList = EWGRGET();
  for (const Value& pair : hotList.array()->items) {
    const int key = static_cast<int>(pair.array()->items[0].number());
    auto e = actionEntry(ActionList::HotKeys, key);
    if (!e || !e->label.isText()) continue;
    Value run(eval::makeBlock([key](Args&) {
      CONDHOTKEY(key);
      return Value();
    }));
    h.push_back(Value::array({Value(REMOVEDOT(e->label.text()) + "\t [" + FKEYDESC(Value(key)) + "]"),
                              Value::array({Value(key)}), run, Value(e->level)}));
  }
  for (const Value& pair : regList.array()->items) {
    const int key = static_cast<int>(pair.array()->items[0].number());
    auto e = actionEntry(ActionList::Registers, key);
    if (!e) continue;
    std::string label = e->label.isText() ? e->label.text() : std::string();
    r.push_back(Value::array({Value(REMOVEDOT(label) + "\t [" + FKEYDESC(Value(key)) + "] "),
                              Value::array({Value(key)}), SETRUNEWIDMT(key), Value(e->level)}));
  }
  hot = Value::array(std::move(h));
  registers = Value::array(std::move(r));
}

// ---------------------------------------------------------------------------
// Changes of the running register's menu.

namespace {

const std::array<std::string, 8>& standardCaptions() {
  static const std::array<std::string, 8> c{"~Szukaj",     "~Następny"_cp, "~Poprzedni", "~Dopisz",
                                            "~Aktualizuj", "~Kasuj",       "~Grupa",     "~Wydrukuj"};
  return c;
}

// Only a position that still holds its standard item (1..8) is changed.
template <class F>
void onStandardItem(int n, F f) {
  // After NMDELMENU(3) the old item 4 stands at 3 and its caption no longer fits that position.
  // Calls for 3 to 8 then do nothing, while 1 and 2 still work.
  if (!t_menu || n < 1 || n > 8 || n > static_cast<int>(t_menu->items().size())) return;
  if (t_menu->items()[static_cast<std::size_t>(n - 1)].caption != standardCaptions()[static_cast<std::size_t>(n - 1)])
    return;
  f(*t_menu);
  drawMenuBar(*t_menu);
}

void textBarItem(int n, bool on) {
  // A form changes its labels through RESTMENU and DELMENU. For a callback register the label is
  // written into the array AM_K() gives, an empty text standing for an item switched off.
  if (GETNFORM()) {
    on ? RESTMENU(n) : DELMENU(n);
    return;
  }
  Value labels = cb::AM_K();
  if (!labels.isArray() || n < 1 || static_cast<std::size_t>(n) > labels.array()->items.size()) return;
  static const std::array<std::string, 10> standard{"Szukaj",     "Następny"_cp, "Poprzedni", "Dopisz",
                                                    "Aktualizuj", "Kasuj",       "Grupa",     "Wydrukuj",
                                                    "F-spec",     "Zakończ"_cp};
  labels.array()->items[static_cast<std::size_t>(n - 1)] = Value(on ? standard[static_cast<std::size_t>(n - 1)] : "");
}

}  // namespace

void NMDISABLEMENU(int n) {
  onStandardItem(n, [n](BMenuBar& m) { m.DisableItem(n); });
}
void NMENABLEMENU(int n) {
  onStandardItem(n, [n](BMenuBar& m) { m.EnableItem(n); });
}
void NMDELMENU(int n) {
  onStandardItem(n, [n](BMenuBar& m) { m.DelItem(n); });
}
void NMADISABLEMENU(int n) {
  if (t_menu) NMDISABLEMENU(n);
  else textBarItem(n, false);
}
void NMAENABLEMENU(int n) {
  if (t_menu) NMENABLEMENU(n);
  else textBarItem(n, true);
}

// ---------------------------------------------------------------------------
// The windowed loops.

namespace {

// The standard menu of both engines: items 1..8 run their action codes; item 9
// is the hot actions' and registers' sub-menu, or the "F-spec" action.
MenuPtr standardMenu(bool callbackRegister, bool hotActions, const std::function<void(int)>& run) {
  auto m = std::make_shared<BMenuBar>();
  m->Create("Menu Bar");
  static const char letters[] = "SNPDAKGW";
  auto action = [&run](int n) {
    // The block holds its own copy of run, so it stays usable after standardMenu returns; what run
    // itself refers to must outlive the menu's use.
    return Value(eval::makeBlock([run, n](Args&) {
      run(n);
      return Value();
    }));
  };
  auto keys = [](char c) {
    // Adding 32 gives the lower-case letter in ASCII: 'S' is 83 and 's' is 115, so both forms
    // start the item.
    return Value::array({Value(static_cast<int>(c)), Value(static_cast<int>(c) + 32)});
  };
  for (int n = 1; n <= 8; ++n)
    m->AddItem(standardCaptions()[static_cast<std::size_t>(n - 1)], action(n), keys(letters[n - 1]));
  // Without right level 4 adding, changing and deleting are dimmed.
  if (!session::USER_RIGHT(4))
    for (int n : {4, 5, 6}) m->DisableItem(n);
  // The ninth item has three outcomes: a sub-menu when actions are wanted and defined, hot keys
  // before registers; the plain action 9 when they are not wanted, or in a form that has none
  // defined; no item in a callback register that wants them but has none, or where both lists come
  // out empty.
  if (hotActions && actionsDefined()) {
    Value hot, regs;
    REDACTHOTACT(hot, regs);
    std::vector<Value> all = hot.array()->items;
    all.insert(all.end(), regs.array()->items.begin(), regs.array()->items.end());
    if (!all.empty()) m->AddMenu("~F-Spec", build(Value::array(std::move(all))), keys('F'));
  } else if (!hotActions || !callbackRegister) {
    m->AddItem("~F-Spec", action(9), keys('F'));
  }
  return m;
}

struct LoopKeys {
  std::function<void()> bind, unbind;
  std::vector<int> navigation;
};

// Reads keys until Esc: a click on the bar posts its item's menu event, a
// click on the list moves there, the navigation keys move, and any other key
// with a block (a menu hot key, the menu event) runs it with the keys off.
void windowLoop(const MenuPtr& menu, const LoopKeys& keys, const std::function<bool(int, int)>& listClick,
                const bool& leave) {
  const Value activate(eval::makeBlock([menu](Args&) {
    ACTIVATEMENU(menu);
    return Value();
  }));
  auto install = [&] {
    // This runs again after each action, because a window loop nested in the action sets t_menu to
    // null when it ends, and the bar may need drawing again.
    SETEWIDMENUBAR(menu);
    menu->SetHotKeys();
    con::setKey(con::K_MENUEVENT, activate);
  };
  auto uninstall = [&] {
    menu->UnSetHotKeys();
    con::setKey(con::K_MENUEVENT, Value());
  };
  install();
  // The engine's keys are bound after the menu's and released before them. MTNFORM's bind
  // remembers the blocks it replaces, so the undoing must go in reverse order.
  keys.bind();
  detail::ScopeGuard back([&] {
    keys.unbind();
    uninstall();
    t_menu = nullptr;
  });
  const int mask = con::setEventMask(con::INKEY_ALL);
  detail::ScopeGuard maskBack([mask] { con::setEventMask(mask); });
  // leave is the caller's own variable, set from within an action, and it is looked at after that
  // action before the next key is read.
  while (!leave) {
    const int k = con::inkeyWait(0);
    if (k == con::K_ESC) break;
    if (ui::isSelectClick(k)) {
      if (!menuClick(*menu, con::mouseRow(), con::mouseCol())) listClick(con::mouseRow(), con::mouseCol());
      continue;
    }
    if (k == 0 || !con::hasKey(k)) continue;
    const bool navigation = std::find(keys.navigation.begin(), keys.navigation.end(), k) != keys.navigation.end();
    // Fetched before the keys are released, because uninstall() empties the very entry this block
    // comes from.
    Value block = con::getKey(k);
    if (navigation) {
      eval::evalValue(block, Args{Value("MTEWID"), Value(0), Value("")});
      continue;
    }
    keys.unbind();
    uninstall();
    eval::evalValue(block, Args{Value("MTEWID"), Value(0), Value("")});
    keys.bind();
    install();
  }
}

}  // namespace

bool multiThreaded() {
  std::optional<Value> v = eval::varValue("FLAGMTEWID");
  return v && v->isLogical() && v->logical();
}

void MTAEWIDENGR(const CallbackDefinition& def, bool hotActions) {
  if (multiThreaded()) MTEWIDENGR(def, hotActions);
  else EWIDENGR(def);
}

void MTEWIDENGR(const CallbackDefinition& def, bool hotActions) {
  eval::ProcFrame frame("MTEWIDENGR");
  cb::pushCargo();
  eval::PrivateScope privates;
  cb::declareVariables(privates);
  // While this register runs, GETNFORM() must be false so that textBarItem changes the callback
  // register's labels. The old value is kept for a form that opened it.
  const bool outerForm = SETNFORM(false);
  const int shape = con::cursorShape();
  // Declared after privates, so it ends before them: popCargo() still finds the register's
  // variables in place.
  detail::ScopeGuard back([outerForm, shape] {
    cb::popCargo();
    SETNFORM(outerForm);
    con::setCursor(shape);
    ui::CLEARCONTEXT();
  });
  cb::start(def);
  // The menu's blocks hold a reference to this variable, so it must live until windowLoop has
  // returned.
  bool leave = false;
  // Every action starts without the highlight and with the bar row clear, and
  // ends with the current record highlighted again.
  MenuPtr menu = standardMenu(true, hotActions, [&leave](int n) {
    ZGAS_REK();
    const int bar = MW_LINIA();
    con::scroll(bar, 0, bar, con::maxCol());
    if (cb::act(n) == 0) leave = true;
    ZAPL_REK();
  });
  ZAPL_REK();
  LoopKeys keys{[] { SETT(); }, [] { UNSETT(); },
                {con::K_UP, con::K_DOWN, con::K_PGUP, con::K_PGDN, con::K_HOME, con::K_END, con::K_F10,
                 con::K_MWFORWARD, con::K_MWBACKWARD}};
  windowLoop(menu, keys,
             [](int row, int col) {
               const int area[4] = {cb::X_WP(), cb::X_KP(), cb::X_WK(), cb::X_KK()};
               return cb::listClick(area, row, col);
             },
             leave);
}

int MTNFORM(const FormDefinition& def) {
  return detail::runForm(
      def,
      [&def] {
        bool leave = false;
        auto run = [&leave](int code) {
          F_FRMZGAS();
          const int bar = MW_LINIA();
          con::scroll(bar, 0, bar, con::maxCol());
          if (!detail::runCode(code)) leave = true;
          else F_FRMZAPL();
        };
        MenuPtr menu = standardMenu(false, def.hotActions, run);
        // The form's movements: Up, Down, Home, End, PgUp, PgDn and F2.
        static const std::pair<int, int> moves[] = {{con::K_UP, 11},   {con::K_DOWN, 12}, {con::K_HOME, 13},
                                                    {con::K_END, 14},  {con::K_PGUP, 18}, {con::K_PGDN, 17},
                                                    {con::K_F2, 19}};
        // Shared by pointer, since bind and unbind are separate function objects and must see one
        // list. Entry i belongs to moves[i].
        auto saved = std::make_shared<std::vector<Value>>();
        LoopKeys keys;
        keys.bind = [saved, run] {
          saved->clear();
          for (const auto& [key, code] : moves)
            saved->push_back(con::setKey(key, Value(eval::makeBlock([run, code = code](Args&) {
                                            run(code);
                                            return Value();
                                          }))));
        };
        keys.unbind = [saved] {
          for (std::size_t i = 0; i < saved->size(); ++i) con::setKey(moves[i].first, (*saved)[i]);
          // Emptied so that a second unbind does nothing: when an action throws, its keys are
          // already released and windowLoop's guard calls unbind again.
          saved->clear();
        };
        for (const auto& [key, code] : moves) keys.navigation.push_back(key);
        F_FRMZAPL();
        windowLoop(menu, keys, [](int, int) { return false; }, leave);
        // Esc ends the loop with leave still false, and code 0 then has to run; a form ended by
        // one of its actions skips this.
        if (!leave) detail::runCode(0);
      },
      true);
}

// ---------------------------------------------------------------------------
// Windows and threads.

AreasSnapshot MTSAVEAREAS() {
  AreasSnapshot s;
  xbase::Workspace& ws = xbase::workspace();
  s.current = ws.current();
  for (int n = 1; n <= 512; ++n) {
    if (!ws.used(n)) continue;
    xbase::Area& a = ws.area(n);
    s.areas.push_back({n, static_cast<double>(a.recno()), a.order(), a.alias()});
  }
  return s;
}

bool MTRESTAREAS(const AreasSnapshot& snapshot) {
  xbase::Workspace& ws = xbase::workspace();
  // Stops at the first table that does not open: tables opened before it stay open, and the
  // current area is not selected.
  for (const AreaSnapshot& e : snapshot.areas) {
    if (!data::TAVOOPEN(e.area)) return false;
    const int area = detail::areaOfTable(e.area);
    if (!ws.used(area)) return false;
    xbase::Area& a = ws.area(area);
    // The order is capped at the number there is: a saved order 4 with 3 orders present becomes 3.
    // The record is set last, after the order.
    a.setOrder(std::min(e.order, a.orderCount()));
    a.goTo(static_cast<uint32_t>(e.recno));
  }
  ws.select(snapshot.current);
  return true;
}

bool MTRESTAREA(const Value& area) {
  for (const AreaSnapshot& e : t_snapshot.areas) {
    const bool same = (area.isNumber() && static_cast<int>(area.number()) == e.area) ||
                      (area.isText() && text::trim(area.text()) == text::trim(e.alias));
    if (!same) continue;
    xbase::Workspace& ws = xbase::workspace();
    const int n = detail::areaOfTable(e.area);
    // True says that the snapshot knows the area, not that the table is open; nothing is selected
    // or moved here.
    if (!ws.used(n)) return true;
    ws.select(n);
    ws.area().setOrder(std::min(e.order, ws.area().orderCount()));
    ws.area().goTo(static_cast<uint32_t>(e.recno));
    return true;
  }
  return false;
}

void MTEWGRDO(int id) {
  if (multiThreaded()) EWGRDOMT(Value(id), Value(), Value());
  else EWGRDO(id);
}

namespace {

// The body of a register window's thread: its window, its own copy of the
// action lists, the snapshot's tables, the block; whatever happens, the
// window closes and the tables of the thread with it.
void threadBody(const Value& block, const std::string& title, const AreasSnapshot& snapshot,
                const ActionLists& lists, std::promise<void>* opened) {
  session::runThreadBody([&] {
    con::openTopWindow(title);
    setRegisterThread(true);
    adoptActionLists(lists);
    // The guard is set only after the window has opened, so a window that failed to open is not
    // closed. Tables close before their window.
    detail::ScopeGuard closed([] {
      xbase::workspace().closeAll();
      con::closeTopWindow();
    });
    // From here the opener may return and its promise be gone, so the pointer is dropped at once.
    // The opener's wait covers the window, not the block's run.
    opened->set_value();
    opened = nullptr;
    MASTERMTEWID(block, title, snapshot);
  });
  // Reached with the pointer still set when the body ended before the signal; without this
  // EWGRDOMT would wait for ever.
  if (opened) opened->set_value();
}

}  // namespace

void MASTERMTEWID(const Value& block, const std::string& title, const AreasSnapshot& snapshot) {
  // Set before the block runs, because the block may call MTRESTAREA, which looks here.
  t_snapshot = snapshot;
  MTRESTAREAS(snapshot);
  session::GETWINPROPERTY(title);
  eval::evalValue(block);
  session::SETWINPROPERTY(title);
}

void EWGRDOMT(const Value& id, const Value& block, const Value& title) {
  Value body = block;
  std::string name = title.isText() ? title.text() : std::string();
  // A numeric id takes block and title from the register list and overrides the other two
  // arguments; an id without an entry starts nothing.
  if (id.isNumber()) {
    auto e = actionEntry(ActionList::Registers, static_cast<int>(id.number()));
    if (!e) {
      ui::alert("Błędny opis ewidencji/funkcji"_cp);
      return;
    }
    body = e->block;
    name = REMOVEDOT(e->label.isText() ? e->label.text() : std::string());
  }
  std::promise<void> opened;
  std::future<void> ready = opened.get_future();
  {
    // Held over both the search and the start, so two threads asking for one title do not both add
    // it. It is released before the wait.
    std::lock_guard lock(gWindowsMutex);
    // A known title whose window has closed drops through to the start below without being listed
    // twice.
    if (std::find(gTitles.begin(), gTitles.end(), name) != gTitles.end()) {
      for (int w : con::topWindows())
        if (w != 0 && con::topWindowTitle(w) == name) {
          // Open already: brought forward, nothing started.
          con::showTopWindow(w);
          return;
        }
    } else {
      gTitles.push_back(name);
    }
    // The snapshot and the action lists are taken on the calling thread, before the new one
    // starts, and handed over as copies. Only the promise goes by pointer; it lives in this
    // function, which waits below.
    gThreads.emplace_back(threadBody, body, name, MTSAVEAREAS(), actionLists(), &opened);
  }
  // The window is there before anyone asks for it again.
  ready.wait();
}

std::vector<std::string> CHECKMTEWID() {
  std::vector<std::string> open;
  std::lock_guard lock(gWindowsMutex);
  const std::vector<int> windows = con::topWindows();
  for (const std::string& t : gTitles)
    for (int w : windows)
      if (w != 0 && con::topWindowTitle(w) == t) {
        open.push_back(t);
        break;
      }
  return open;
}

void joinRegisterWindows() {
  std::vector<std::thread> threads;
  {
    // The lock covers the swap alone. A window still running may need it in EWGRDOMT or
    // CHECKMTEWID, and joining under it would block both sides.
    std::lock_guard lock(gWindowsMutex);
    threads.swap(gThreads);
  }
  for (std::thread& t : threads)
    if (t.joinable()) t.join();
}

// ---------------------------------------------------------------------------
// Registration.

namespace {

Value snapshotValue(const AreasSnapshot& s) {
  // The shape is {{{area, record, order, alias}, ...}, current area}, and snapshotFrom reads the
  // same one back.
  std::vector<Value> areas;
  for (const AreaSnapshot& e : s.areas)
    areas.push_back(Value::array({Value(e.area), Value(e.recno, -1, 0), Value(e.order), Value(e.alias)}));
  return Value::array({Value::array(std::move(areas)), Value(s.current)});
}

AreasSnapshot snapshotFrom(const Value& v) {
  AreasSnapshot s;
  // A value of another shape gives a snapshot without areas; a malformed entry is skipped alone.
  if (!v.isArray() || v.array()->items.size() < 2 || !v.array()->items[0].isArray()) return s;
  for (const Value& e : v.array()->items[0].array()->items) {
    if (!e.isArray() || e.array()->items.size() < 4) continue;
    const auto& c = e.array()->items;
    s.areas.push_back({static_cast<int>(c[0].number()), c[1].number(), static_cast<int>(c[2].number()),
                       c[3].isText() ? c[3].text() : std::string()});
  }
  s.current = v.array()->items[1].isNumber() ? static_cast<int>(v.array()->items[1].number()) : 0;
  return s;
}

MenuPtr menuOf(const Value& v) {
  return v.isObject() ? std::dynamic_pointer_cast<BMenuBar>(v.object()) : nullptr;
}

Value titles(const std::vector<std::string>& t) {
  std::vector<Value> v(t.begin(), t.end());
  return Value::array(std::move(v));
}

constexpr eval::FnRow kWindowFunctions[] = {
    {"MTEWGRDO", eval::typed<&MTEWGRDO>},
    {"EWGRDOMT",
     [](Args& a) {
       EWGRDOMT(a[0], a[1], a[2]);
       return Value();
     }},
    {"MASTERMTEWID",
     [](Args& a) {
       MASTERMTEWID(a[0], a[1].isText() ? a[1].text() : std::string(), snapshotFrom(a[2]));
       return Value();
     }},
    {"MTSAVEAREAS", [](Args&) { return snapshotValue(MTSAVEAREAS()); }},
    {"MTRESTAREAS", [](Args& a) { return Value(MTRESTAREAS(snapshotFrom(a[0]))); }},
    {"MTRESTAREA", [](Args& a) { return Value(MTRESTAREA(a[0])); }},
    {"MTAEWIDENGR",
     [](Args& a) {
       // The thirteenth argument switches hot actions off only when it is a logical false; left
       // out, it counts as true.
       MTAEWIDENGR(callbackDefinitionFrom(a), !a[12].isLogical() || a[12].logical());
       return Value();
     }},
    {"MTEWIDENGR",
     [](Args& a) {
       MTEWIDENGR(callbackDefinitionFrom(a), !a[12].isLogical() || a[12].logical());
       return Value();
     }},
    {"MTNFORM", [](Args& a) { return Value(MTNFORM(definitionFrom(a))); }},
    {"NMADISABLEMENU", eval::typed<&NMADISABLEMENU>},
    {"NMAENABLEMENU", eval::typed<&NMAENABLEMENU>},
    {"NMDISABLEMENU", eval::typed<&NMDISABLEMENU>},
    {"NMENABLEMENU", eval::typed<&NMENABLEMENU>},
    {"NMDELMENU", eval::typed<&NMDELMENU>},
    {"SETMENU",
     [](Args& a) {
       MenuPtr m = SETMENU(a[0]);
       return m ? Value(eval::ObjectPtr(m)) : Value();
     }},
    {"SETEWIDMENUBAR",
     [](Args& a) {
       SETEWIDMENUBAR(menuOf(a[0]));
       return Value();
     }},
    {"ACTIVATEMENU",
     [](Args& a) {
       ACTIVATEMENU(menuOf(a[0]).get() ? menuOf(a[0]) : runningMenu());
       return Value();
     }},
    {"REDACTHOTACT",
     [](Args& a) {
       Value hot, regs;
       REDACTHOTACT(hot, regs);
       // The two lists go back through the arguments, so the caller passes both by reference.
       a.set(0, hot);
       a.set(1, regs);
       return Value();
     }},
    {"SETRUNEWIDMT", eval::typed<&SETRUNEWIDMT>},
    {"REMOVEDOT", eval::typed<&REMOVEDOT>},
    {"CHECKMTEWID", [](Args&) { return titles(CHECKMTEWID()); }},
};

}  // namespace

void setupRegisterWindows() {
  eval::registerFunctions(kWindowFunctions);
}

}  // namespace zux::registers
