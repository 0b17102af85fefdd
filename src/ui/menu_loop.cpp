/*
 * Runs nested pop-up menus: runMenu rebuilds a menu's entries on each turn, shows them, runs the
 * chosen entry's action and returns once an action sets the exit flag. While an action runs,
 * t_place holds the screen place of the chosen entry, from which sub and menuByName open the next
 * menu. Each running menu also stands on t_openMenus, so redrawMenus can repaint the stack and
 * replace the saved screens that the loops restore. The remaining functions build entries and wrap
 * functions as their actions.
 */
#include "ui/menu_loop.hpp"

#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "ui/alert.hpp"
#include "ui/application.hpp"
#include "ui/frame.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::ui {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

// Per thread: where the running menu stands and where its chosen entry is shown;
// each window's menus are placed from its own.
thread_local MenuPlace t_place;

// The number of shown entries before and including position pos.
int shownIndex(const MenuDef& def, int pos) {
  // Hidden entries take no row on the screen: with the texts "0 A", "", "2 C", position 3 gives 2.
  int n = 0;
  for (int i = 0; i < pos && i < static_cast<int>(def.entries.size()); ++i)
    if (!def.entries[static_cast<std::size_t>(i)].text.empty()) ++n;
  return n;
}

// A menu that is open on the screen, as the screen is drawn again for a new
// size: its place, items and current entry, and the screen under it, taken
// again then.
struct OpenMenu {
  bool showInfo = false;
  std::string title;
  Value items;
  int row = 0, col = 0, current = 1;
  std::string* under = nullptr;
};
// Per thread: each window's menus, outermost first.
thread_local std::vector<OpenMenu*> t_openMenus;

// Only a logical false in WSK_KON holds the chosen entry back; an undeclared variable or a value
// of another type counts as true.
bool wskKon() {
  if (!eval::varExists("WSK_KON")) return true;
  Value v = eval::varGet("WSK_KON");
  return !v.isLogical() || v.logical();
}

}  // namespace

void applyGating(MenuDef& def) {
  if (application().userRight(5) || application().administrator()) return;
  for (MenuEntry& e : def.entries)
    if (e.gated) e.text.clear();
}

std::vector<std::string> shownRows(const MenuDef& def) {
  std::vector<std::string> out;
  for (const MenuEntry& e : def.entries)
    if (!e.text.empty()) out.push_back(e.text);
  return out;
}

void redrawMenus(const std::string& frameTitle) {
  std::string colour = con::setColor(C_S());
  con::clearScreen();
  RAMA(Value(frameTitle), Value());
  for (std::size_t i = 0; i < t_openMenus.size(); ++i) {
    // The screen is taken before this menu draws itself, so it holds the frame and the menus
    // outside it, which is what runMenu puts back on leaving.
    OpenMenu& m = *t_openMenus[i];
    *m.under = con::saveScreen(0, 0, con::maxRow(), con::maxCol());
    if (m.showInfo) application().infoBox();
    RAMA0(Value(m.title), Value());
    // The innermost menu draws itself.
    if (i + 1 < t_openMenus.size()) drawVachoice(m.row, m.col, m.items, m.current, m.title);
  }
  con::setColor(colour);
}

int runMenu(bool showInfo, int parentPos, int row, int col, const std::function<MenuDef()>& build) {
  std::string saved = con::saveScreen(0, 0, con::maxRow(), con::maxCol());
  // The entry points at saved, so a screen taken by redrawMenus is the one the restScreen calls
  // below use. The guard is declared last and therefore pops the entry before saved and open go.
  OpenMenu open{showInfo, {}, Value(), 0, 0, 1, &saved};
  t_openMenus.push_back(&open);
  os::ScopeGuard closed([] { t_openMenus.pop_back(); });
  MENUDATA(row, col, parentPos);
  int start = 1;
  for (;;) {
    MenuDef def = build();
    applyGating(def);
    // The fit works on copies because the number of shown rows may differ on each turn; row and
    // col keep the place the menu was given.
    int r = row, c = col;
    CHECKMENUPOS(r, c, shownRows(def));
    std::vector<Value> items, helps;
    for (const MenuEntry& e : def.entries) {
      items.emplace_back(e.text);
      helps.emplace_back(e.help);
    }
    open.title = def.title;
    open.items = Value::array(items);
    open.row = r;
    open.col = c;
    open.current = start;
    con::restScreen(0, 0, con::maxRow(), con::maxCol(), saved);
    if (showInfo) application().infoBox();
    RAMA0(Value(def.title), Value());
    int choice = VACHOICE(r, c, open.items, start, def.title, Value::array(helps));
    // With a menu from withBack, position 1 is the back entry, so Esc leaves the menu. The list
    // needs at least one entry, as position 1 is used even when nothing was chosen.
    if (choice < 1 || choice > static_cast<int>(def.entries.size())) choice = 1;
    start = choice;
    open.current = choice;
    if (!wskKon()) {
      eval::varSet("WSK_KON", Value(true));
      continue;
    }
    MenuEntry& e = def.entries[static_cast<std::size_t>(choice - 1)];
    bool exit = false;
    std::string text = e.text;
    MenuPlace outer = t_place;
    // The frame takes row r, so the chosen entry stands its shown index below it. Back restores
    // the outer place at the end of the turn, on return and on an exception.
    t_place = MenuPlace{r + shownIndex(def, choice), c};
    struct Back {
      MenuPlace outer;
      ~Back() { t_place = outer; }
    } back{outer};
    if (e.action) e.action(exit, text, choice);
    if (exit) {
      con::restScreen(0, 0, con::maxRow(), con::maxCol(), saved);
      return choice;
    }
  }
}

MenuPlace menuPlace() { return t_place; }

// ---------------------------------------------------------------------------

MenuEntry entry(std::string text, std::string help, MenuAction action, bool gated) {
  return MenuEntry{std::move(text), std::move(help), std::move(action), gated};
}

MenuEntry backEntry() {
  return entry("0 Powrót"_cp, "__POWRÓT"_cp, [](bool& exit, std::string&, int) { exit = true; }, false);
}

MenuDef withBack(std::string title, std::vector<MenuEntry> entries) {
  MenuDef d;
  d.title = std::move(title);
  d.entries.push_back(backEntry());
  for (auto& e : entries) d.entries.push_back(std::move(e));
  return d;
}

MenuEntry onlyIf(bool condition, MenuEntry e) {
  if (!condition) e.text.clear();
  return e;
}

MenuAction run(std::function<void()> fn) {
  return [fn = std::move(fn)](bool&, std::string&, int) { fn(); };
}

MenuAction sub(MenuFn fn) {
  // t_place is read when the action runs, not when the entry is built; by then runMenu has set it
  // to the chosen entry.
  return [fn](bool&, std::string&, int pos) { fn(false, pos, t_place.row, t_place.col); };
}

MenuAction byName(data::PendingName name, std::vector<Value> args) {
  return [name, args = std::move(args)](bool&, std::string&, int) {
    if (!data::callByName(name, Args(args))) notAvailable();
  };
}

MenuAction menuByName(data::PendingName name, std::vector<Value> first, std::vector<Value> after) {
  return [name, first = std::move(first), after = std::move(after)](bool&, std::string&, int pos) {
    std::vector<Value> v = first;
    v.emplace_back(pos);
    v.emplace_back(t_place.row);
    v.emplace_back(t_place.col);
    v.insert(v.end(), after.begin(), after.end());
    if (!data::callByName(name, Args(std::move(v)))) notAvailable();
  };
}

}  // namespace zux::ui
