/*
 * Finds help records by name and module number, shows their summary on the bottom row and their
 * full text in a scrolling window, and lets them be edited. GETHELPITEM turns a name into a
 * {summary, record number} pair; the display functions take that pair later, and the window goes
 * back to the table by record number. The text then passes through the includes first and the
 * dictionary marks second. One process-wide switch stops the look-ups once the table cannot be
 * opened.
 */
#include "ui/help.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "data/dict.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/screen.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "ui/alert.hpp"
#include "ui/application.hpp"
#include "ui/editor.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::ui {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

// The help table: catalogue entry 1, in work area 1 for the whole process.
constexpr int kHelpEntry = 1;
constexpr int kHelpArea = 1;
constexpr int kNameWidth = 10;
// Includes nest at most this deep; deeper ones stay as written.
constexpr int kIncludeDepth = 10;
// The window's text rows at most and at least.
constexpr int kMostRows = 18;
constexpr int kLeastRows = 4;

// Goes off when the help table fails to open, so later look-ups do not try again until SETHELPING
// turns it back on.
std::atomic<bool> gHelping{true};

// The dictionary, shared by every thread (register windows write their key lists).
std::mutex gDictMutex;
// Callers hold gDictMutex for as long as they use the reference. The mutex is not recursive, so
// code holding it must not call the HLP functions.
eval::Array& dictionary() {
  static eval::Array list;
  return list;
}

int moduleNumber() { return application().moduleNumber(); }

// The help table's area when it is open, else null.
xbase::Area* helpArea() {
  xbase::Workspace& ws = xbase::workspace();
  if (!ws.used(kHelpArea)) return nullptr;
  xbase::Area& a = ws.area(kHelpArea);
  return a.fieldPos("POLE") > 0 && a.fieldPos("TEKST") > 0 ? &a : nullptr;
}

// Opens the help table silently and shared when it is not open; the caller's
// work area stays current.
bool openHelp() {
  if (helpArea()) return true;
  xbase::Workspace& ws = xbase::workspace();
  const int caller = ws.current();
  os::ScopeGuard back([&ws, caller] { ws.select(caller); });
  return data::TAVOOPEN(kHelpEntry, {}, "EH") && helpArea();
}

// The help name as the table keys it.
std::string helpKey(std::string name) {
  // An alias is dropped, so "kl->nazwa" and "NAZWA" give the same key. Line ends and bell
  // characters go before the padding, or they would count towards the ten.
  if (std::size_t arrow = name.find("->"); arrow != std::string::npos) name = name.substr(arrow + 2);
  std::erase_if(name, [](char c) { return c == '\r' || c == '\n' || c == '\a'; });
  return padRight(upperText(name), kNameWidth);
}

// The module part of the key, right-aligned in two characters: 7 gives " 7", and 123 keeps only
// "23".
std::string str2(int n) {
  std::string s = std::to_string(n);
  return s.size() >= 2 ? s.substr(s.size() - 2) : std::string(2 - s.size(), ' ') + s;
}

std::string memo(xbase::Area& a) { return a.get("TEKST").text(); }

// Restores the record of the help table when the scope ends.
class KeepRecord {
 public:
  explicit KeepRecord(xbase::Area* a) : area_(a), recno_(a ? a->recno() : 0) {}
  ~KeepRecord() {
    if (area_ && area_->used()) area_->goTo(recno_);
  }
  KeepRecord(const KeepRecord&) = delete;
  KeepRecord& operator=(const KeepRecord&) = delete;

 private:
  xbase::Area* area_;
  uint32_t recno_;
};

// Includes: "#" and a name of ten characters stands for that record's text.
// Each include is expanded once its first character is written, so the text
// it brings in is scanned as well; a name already being expanded, or one
// nested too deep, stays as written.
void expandIncludes(std::string_view text, std::vector<std::string>& chain, std::string& out) {
  // The table must be open, as the pointer is used unchecked. The look-ups move its record, which
  // the caller has to restore.
  xbase::Area& a = *helpArea();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t hash = text.find('#', pos);
    if (hash == std::string_view::npos) {
      out.append(text.substr(pos));
      return;
    }
    out.append(text.substr(pos, hash - pos));
    // The ten characters include blanks, so a shorter name must be padded in the text. At the very
    // end of the text fewer may be left, which is why the scan later advances by the name's real
    // size.
    std::string_view name = text.substr(hash + 1, kNameWidth);
    std::string key = helpKey(std::string(name));
    bool open = std::find(chain.begin(), chain.end(), key) != chain.end();
    std::string inserted;
    // The chain already holds the displayed record, so size 1 is the first level and size 10 the
    // last allowed, which makes ten nested includes.
    if (!open && static_cast<int>(chain.size()) <= kIncludeDepth && FINDHELPRECORD(std::string(name), moduleNumber()))
      inserted = memo(a);
    // An unknown name, a repeated one and an empty record all end here: only the "#" is written,
    // and the name after it comes through as ordinary text.
    if (inserted.empty()) {
      out += '#';
      pos = hash + 1;
      continue;
    }
    // This character bypasses the scan, so an inserted text starting with "#" shows that mark
    // instead of including again.
    out += inserted[0];
    chain.push_back(key);
    expandIncludes(std::string_view(inserted).substr(1), chain, out);
    chain.pop_back();
    pos = hash + 1 + name.size();
  }
}

void expandDictionary(std::string& text) {
  std::lock_guard lock(gDictMutex);
  // Each pair is applied to the whole text in turn, so a value put in by one pair is searched for
  // the marks of later ones. Marks have no end sign: key AB also matches in "$ABC" and leaves the
  // C behind the value.
  for (const Value& pair : dictionary().items) {
    Value key = data::DICTKEY(pair), value = data::DICTVALUE(pair);
    if (!key.isText() || !value.isText()) continue;
    const std::string mark = "$" + key.text();
    std::string out;
    std::size_t pos = 0;
    for (std::size_t at; (at = text.find(mark, pos)) != std::string::npos; pos = at + mark.size())
      out.append(text, pos, at - pos).append(value.text());
    if (pos == 0) continue;
    out.append(text, pos);
    text = std::move(out);
  }
}

int itemRecord(const Value& item) {
  if (!item.isArray() || item.array()->items.size() < 2) return 0;
  const Value& n = item.array()->items[1];
  return n.isNumber() ? static_cast<int>(n.number()) : 0;
}

std::string itemSummary(const Value& item) {
  if (!item.isArray() || item.array()->items.empty()) return {};
  const Value& s = item.array()->items[0];
  return s.isText() ? s.text() : std::string();
}

Value keyList(std::initializer_list<int> keys) {
  std::vector<Value> v;
  for (int k : keys) v.emplace_back(k);
  return Value::array(std::move(v));
}

// The keys no hot key or macro may take while the window is up.
Value quietKeys() {
  std::vector<Value> v;
  for (int k : {con::K_UP, con::K_DOWN, con::K_LEFT, con::K_RIGHT, con::K_PGUP, con::K_PGDN, con::K_CTRL_PGUP,
                con::K_CTRL_PGDN, con::K_TAB, con::K_SH_TAB, con::K_F1})
    v.emplace_back(k);
  for (int n = 1; n <= 12; ++n) {
    int f = con::fKey(n);
    v.emplace_back(f);
    if (n == 1) {
      v.emplace_back(con::K_SH_F1);
      v.emplace_back(con::K_CTRL_F1);
      v.emplace_back(con::K_ALT_F1);
    } else if (n <= 10) {
      // F2 to F10 have their Shift, Ctrl and Alt codes 10, 20 and 30 below the plain one, F11 and
      // F12 only 2, 4 and 6; F1 follows neither rule and is named outright.
      v.emplace_back(f - 10);
      v.emplace_back(f - 20);
      v.emplace_back(f - 30);
    } else {
      v.emplace_back(f - 2);
      v.emplace_back(f - 4);
      v.emplace_back(f - 6);
    }
  }
  return Value::array(std::move(v));
}

// The editor a key binding or callback was handed.
ZYVEditor* editorOf(Args& a) {
  if (a.size() < 4) return nullptr;
  auto ed = a[3].as<ZYVEditor>();
  return ed.get();
}

// The help table, opened again while help is on: a screen may close every
// table between a look-up and its F1 or Shift+F1.
xbase::Area* reopenedHelp() {
  if (gHelping.load() && !openHelp()) gHelping = false;
  return helpArea();
}

bool rmakeSet() {
  const char* v = std::getenv("RMAKE");
  return v && *v;
}

// Puts back the screen, colour, cursor and bindings saved by a help screen.
struct ScreenState {
  // Members are initialised in this order; the cursor is hidden and its old shape kept in the same
  // call.
  std::string colour = con::getColor();
  int cursor = con::setCursor(con::SC_NONE);
  int row = con::row(), col = con::col();
  ~ScreenState() {
    con::setCursor(cursor);
    con::setColor(colour);
    con::setPos(row, col);
  }
};

}  // namespace

// ---------------------------------------------------------------------------

bool FINDHELPRECORD(const std::string& name, int module) {
  xbase::Area* a = helpArea();
  if (!a) return false;
  const std::string key = helpKey(name);
  // The module's own record wins over the general one, kept under module 0. In module 7 the padded
  // name is tried with " 7", then with " 0". A hit leaves the table on that record, and callers
  // read the fields from there.
  if (a->seek(Value(key + str2(module)))) return true;
  return a->seek(Value(key + " 0"));
}

Value GETHELPITEM(const Value& name) {
  KeepRecord keep(helpArea());
  if (!gHelping.load()) return Value();
  if (!openHelp()) {
    gHelping = false;
    return Value();
  }
  if (!name.isText()) return Value();
  xbase::Area& a = *helpArea();
  KeepRecord back(&a);
  const int module = moduleNumber();
  if (!FINDHELPRECORD(name.text(), module)) return Value();
  std::string line = a.get("LINIA").text();
  // A line starting with "#" redirects to the record it names, whose line and text are both used.
  // This is followed once: a second "#" line is returned as it stands.
  if (!line.empty() && line[0] == '#') {
    if (!FINDHELPRECORD(line.substr(1), module)) return Value();
    line = a.get("LINIA").text();
  }
  // A blank text gives number 0, which drops the F1 hint and makes DISPHELPTEXT return false.
  const double recno = trim(memo(a)).empty() ? 0 : static_cast<double>(a.recno());
  return Value::array({Value(trim(line)), Value(recno)});
}

std::string GETHELPLINE(const Value& item) {
  const std::string suffix = itemRecord(item) > 0 ? " F1-POMOC " : "";
  // On an 80-column screen the ten-character hint leaves 70 for the summary. The max below keeps a
  // negative width from turning into a huge size in the cast.
  const int width = con::maxCol() + 1 - static_cast<int>(suffix.size());
  return padCentre(itemSummary(item), static_cast<std::size_t>(std::max(width, 0))) + suffix;
}

void DISPHELPLINE(const Value& item) {
  // With help off (no help table) the row stays the screen's own.
  if (con::currentTag() == "ID_W_DLG" || !gHelping.load()) return;
  const int r = con::row(), c = con::col();
  put(con::maxRow(), 0, GETHELPLINE(item), C_K());
  con::setPos(r, c);
}

std::string helpWindowText(const Value& item) {
  xbase::Area* a = helpArea();
  const int recno = itemRecord(item);
  if (!a || recno <= 0) return {};
  KeepRecord back(a);
  a->goTo(static_cast<uint32_t>(recno));
  const std::string text = memo(*a);
  // Seeded with the record's own name, so a text that includes itself does not recurse. The memo
  // is copied beforehand because the look-ups move the record.
  std::vector<std::string> chain{helpKey(a->get("POLE").text())};
  std::string out;
  expandIncludes(text, chain, out);
  // Runs after the includes, so marks inside included texts are replaced too, while a "#" in a
  // dictionary value is not taken for an include.
  expandDictionary(out);
  return out;
}

bool DISPHELPTEXT(const Value& item) {
  if (itemRecord(item) <= 0 || !reopenedHelp()) return false;
  Value quiet = SAVESETKEY(quietKeys(), Value());
  // The guards undo in reverse order: screen areas, cursor and colour, the window's own keys, the
  // child window, and these quiet keys last.
  os::ScopeGuard keysBack([&quiet] { RESTSETKEY(quiet); });
  // A dialog's window is too small for the text: it is shown over the whole screen.
  const bool overDialog = con::childCount() > 0;
  if (overDialog) con::openChild(0, 0, con::desktopRows(), con::desktopCols(), "ID_W_HELP");
  os::ScopeGuard dialogBack([overDialog] {
    if (overDialog) con::closeChild();
  });

  // Measured after the child window is opened, so that the sizes are those of the window being
  // drawn in.
  const int last = con::maxRow(), right = con::maxCol();
  int height = 0, top = 0;
  std::string text = helpWindowText(item);
  const int width = right - 1;
  {
    // Only the lines before the first blank one set the height, up to 18; the rest is reached by
    // scrolling. A text that starts with a blank line gives 0 and no window.
    std::vector<EditLine> lines = splitText(text, width, true);
    while (height < static_cast<int>(lines.size()) && height < kMostRows && !trim(lines[height].text).empty()) ++height;
  }
  if (height == 0) return false;
  height = std::max(height, kLeastRows);
  // Leaves the bottom row for the key hint. With last 24 and height 4, top is 17, the text takes
  // rows 19 to 22 and the frame closes on 23.
  top = last - height - 3;
  const int firstRow = top + 2, lastRow = last - 2;

  // Home, End and the mouse answer as the window's own actions.
  Value own = SAVESETKEY(
      keyList({con::K_HOME, con::K_END, con::K_LBUTTONDOWN, con::K_LDBLCLK, con::K_RDBLCLK}),
      Value(eval::makeBlock([firstRow, lastRow, right](Args& a) {
        ZYVEditor* ed = editorOf(a);
        if (!ed) return Value();
        const int key = con::lastKey();
        if (key == con::K_END) ed->GoBottom();
        else if (key == con::K_HOME) ed->GoTop();
        else if (isSelectDouble(key)) ed->lExitEdit = true;
        else if (isContextDouble(key)) ed->K_Esc();
        else if (isSelectClick(key) && con::mouseCol() == right) {
          if (con::mouseRow() == firstRow) ed->Up();
          else if (con::mouseRow() == lastRow) ed->Down();
        }
        return Value();
      })));
  os::ScopeGuard ownBack([&own] { RESTSETKEY(own); });
  ScreenState state;
  con::setColor(C_H());

  const std::string bottom = con::saveScreen(last, 0, last, right);
  CMT("Strzałki - przewijanie, Esc - wyjście"_cp);
  const std::string under = con::saveScreen(top, 0, last - 1, right);
  os::ScopeGuard screenBack([&] {
    con::restScreen(top, 0, last - 1, right, under);
    con::restScreen(last, 0, last, right, bottom);
  });
  con::box(top, 0, last - 1, right, std::string(con::B_SINGLE) + " ", C_H());
  put(top + 1, 2, padCentre("P O M O C", 76), C_H());
  text = removeSoftBreaks(text);

  int shownLine = 0;
  auto display = [&](Args& a) -> Value {
    ZYVEditor* ed = editorOf(a);
    const int mode = static_cast<int>(a[0].number());
    if (!ed || mode != 0) return Value(0);
    const int total = ed->LastRow();
    // The bar is redrawn only when the current line has changed, and only for a text at least two
    // lines longer than the window.
    if (total - height > 1 && ed->nRow != shownLine) {
      shownLine = ed->nRow;
      VSCROLLBAR(firstRow, right, lastRow, total * 10, ed->nRow * 10, 0);
    }
    return Value(0);
  };
  ZYV_MEMOEDIT(text, firstRow, 1, lastRow, right - 1, false, display, false, std::nullopt, 3, 1, 0, 0, 0, false);
  return true;
}

// ---------------------------------------------------------------------------
// The editor.

void EDITXTHELP(const std::string& name) {
  // Works on the record the table stands on and needs the table open; EDITHELP has locked or added
  // that record before the call.
  xbase::Area& a = *helpArea();
  const int last = con::maxRow(), right = con::maxCol();
  const int top = last - 15;
  // Read once before the loop, so a summary typed earlier survives Esc in the text editor, while
  // the text itself is read from the record afresh each round.
  std::string summary = a.get("LINIA").text();
  for (;;) {
    const std::string saved = con::saveScreen(top, 0, last, right);
    os::ScopeGuard back([&] { con::restScreen(top, 0, last, right, saved); });
    auto field = ALERTGET(eval::makeBlock([&summary](Args& x) {
                            if (x[0].isText()) summary = x[0].text();
                            return Value(summary);
                          }),
                          "LINIA", "@S60");
    AlertRequest q;
    q.text = "Podaj dolną linię helpa: "_cp + name;
    q.options = Value::array({field->self()});
    // Leaving this box with 0 ends the editing without writing to the record.
    if (alertBox(q) == 0) break;

    con::box(top, 0, last, right, std::string(con::B_SINGLE) + " ", C_K());
    put(top + 1, 2, padCentre("P O M O C dla "_cp + name, 76), C_K());
    put(top + 2, 2, padCentre(trim(summary), 76), C_K());
    con::setCursor(con::Get::insertSwitch() ? con::SC_INSERT : con::SC_NORMAL);
    con::setColor(C_K());
    bool escaped = false;
    auto editing = [&escaped](Args& x) -> Value {
      const int mode = static_cast<int>(x[0].number());
      if (mode != 1 && mode != 2) return Value(0);
      // Ins is the editor's own key: it switches the insert mode and the cursor.
      if (con::lastKey() == con::K_ESC) {
        // Only mode 2 asks. Any answer but "Tak" leaves escaped unset, so a later normal exit
        // still saves.
        if (mode == 2 && alert("Wyjście bez zapisu ?"_cp, {"Nie", "Tak"}) != 2) return Value(32);
        escaped = true;
      }
      return Value(0);
    };
    std::string text = ZYV_MEMOEDIT(memo(a), top + 3, 1, last - 1, right - 1, true, editing, false, std::nullopt, 3, 1,
                                    0, 0, 0, false);
    if (!escaped) {
      a.put("LINIA", Value(summary));
      a.put("TEKST", Value(text));
      break;
    }
  }
  con::setCursor(con::SC_NONE);
}

bool EDITHELP(const std::string& rawName) {
  // Without the RMAKE environment variable nothing is edited; the result is true on every path.
  if (!rmakeSet()) return true;
  if (trim(rawName).empty()) {
    alert("Brak nazwy dla pozycji helpa");
    return true;
  }
  xbase::Area* a = reopenedHelp();
  if (!a) {
    alert("Zbiór HELP'a nie jest dostępny"_cp);
    return true;
  }
  Value keys = SAVESETKEY(keyList({con::K_TAB, con::K_SH_TAB, con::K_F1, con::K_INS, con::K_UP, con::K_DOWN,
                                   con::K_LEFT, con::K_RIGHT, con::K_PGUP, con::K_PGDN, con::K_CTRL_PGUP,
                                   con::K_CTRL_PGDN, con::K_HOME, con::K_END, con::K_ENTER, con::K_ESC,
                                   con::K_CTRL_W}),
                          Value());
  os::ScopeGuard keysBack([&keys] { RESTSETKEY(keys); });
  ScreenState state;
  con::setCursor(state.cursor);
  con::setColor(C_H());
  const bool insert = con::Get::insertSwitch();
  os::ScopeGuard insertBack([insert] { con::Get::setInsertMode(insert); });
  KeepRecord keep(a);
  // The data calls below name no area, so the help table is made current for them.
  xbase::AreaScope scope(kHelpArea);
  const std::string name = upperText(rawName);
  const int module = moduleNumber();

  struct Choice {
    char action;  // 'M' modify, 'U' delete, 'T' create
    int module;
  };
  std::vector<Choice> choices;
  std::vector<std::string> items;
  auto offer = [&](int m, const std::string& ending) {
    // Seeks the exact module key without the fall-back of FINDHELPRECORD, so a general record does
    // not hide a missing module one.
    const bool exists = a->seek(Value(helpKey(name) + str2(m)));
    if (exists) {
      choices.push_back({'M', m});
      items.push_back("Modyfikacja" + ending);
      choices.push_back({'U', m});
      items.push_back("Usunięcie"_cp + ending);
    } else {
      choices.push_back({'T', m});
      items.push_back("Tworzenie" + ending);
    }
  };
  offer(module, " helpa dla systemu " + std::to_string(module));
  offer(0, " helpa ogólnego"_cp);
  const int chosen = alertChoice("Help dla pola " + name, items, 1);
  if (chosen < 1 || chosen > static_cast<int>(choices.size())) return true;
  // Both lists are filled in step and the answer counts from 1. If only the module's record
  // exists, the items are modify, delete and create, and answer 3 picks {'T', 0}.
  const Choice c = choices[static_cast<std::size_t>(chosen - 1)];
  // The probes in offer moved the record, the last one looking for module 0, so the chosen key is
  // sought again.
  const bool found = a->seek(Value(helpKey(name) + str2(c.module)));
  switch (c.action) {
    case 'U':
      if (found && alert("Usunąć help: "_cp + name + " ??????????", {"Nie", "Tak"}) == 2 && data::LOCKREC()) {
        data::CZYSCREK();
        a->deleteRecord();
      }
      break;
    case 'T':
      if (data::ADDREC()) {
        a->put("POLE", Value(name));
        a->put("SYSTEM", Value(c.module));
        EDITXTHELP(name);
      }
      break;
    default:
      if (found && data::LOCKREC()) EDITXTHELP(name);
      break;
  }
  // Changes are written out before the lock goes, so the next one to lock the record does not meet
  // the old contents.
  a->commit();
  a->unlock();
  return true;
}

// ---------------------------------------------------------------------------
// The dictionary and the switch.

Value HLPPUT(const Value& key, const Value& text) {
  // An empty key would make the mark a bare "$" and replace each one in the text.
  if (!key.isText() || trim(key.text()).empty() || !text.isText()) return Value();
  std::lock_guard lock(gDictMutex);
  return data::DICTPUT(dictionary(), key, text);
}

Value HLPGET(const Value& key) {
  std::lock_guard lock(gDictMutex);
  return data::DICTSCAN(dictionary(), key);
}

Value HLPDEL(const Value& key) {
  std::lock_guard lock(gDictMutex);
  return data::DICTREMOVE(dictionary(), key);
}

void HLPINIT() {
  std::lock_guard lock(gDictMutex);
  dictionary().items.clear();
}

bool SETHELPING(std::optional<bool> on) {
  // Returns the earlier setting, so a caller can switch help off and put it back later; without a
  // value the switch is only read.
  return on ? gHelping.exchange(*on) : gHelping.load();
}

namespace {

Value getHelpItem(Args& a) { return GETHELPITEM(a[0]); }
Value getHelpLine(Args& a) { return Value(GETHELPLINE(a[0])); }
Value dispHelpLine(Args& a) {
  DISPHELPLINE(a[0]);
  return Value();
}
Value dispHelpText(Args& a) { return Value(DISPHELPTEXT(a[0])); }
Value findHelpRecord(Args& a) {
  if (!a[0].isText()) return Value(false);
  // A missing or non-numeric module means the application's own. The record found stays current,
  // unlike after GETHELPITEM.
  return Value(FINDHELPRECORD(a[0].text(), a.size() > 1 && a[1].isNumber() ? static_cast<int>(a[1].number())
                                                                          : moduleNumber()));
}
Value editHelp(Args& a) { return Value(EDITHELP(a[0].isText() ? a[0].text() : std::string())); }
Value editTxtHelp(Args& a) {
  // EDITXTHELP uses the table unchecked, hence this test.
  if (helpArea()) EDITXTHELP(a[0].isText() ? a[0].text() : std::string());
  return Value();
}
Value hlpPut(Args& a) { return HLPPUT(a[0], a[1]); }
Value hlpGet(Args& a) { return HLPGET(a[0]); }
Value hlpDel(Args& a) { return HLPDEL(a[0]); }
Value hlpInit(Args&) {
  HLPINIT();
  return Value();
}
Value setHelping(Args& a) {
  return Value(SETHELPING(a[0].isLogical() ? std::optional<bool>(a[0].logical()) : std::nullopt));
}

constexpr eval::FnRow kHelpFunctions[] = {
    {"FINDHELPRECORD", findHelpRecord}, {"GETHELPITEM", getHelpItem}, {"GETHELPLINE", getHelpLine},
    {"DISPHELPLINE", dispHelpLine},     {"DISPHELPTEXT", dispHelpText}, {"EDITHELP", editHelp},
    {"EDITXTHELP", editTxtHelp},        {"HLPPUT", hlpPut},             {"HLPGET", hlpGet},
    {"HLPDEL", hlpDel},                 {"HLPINIT", hlpInit},           {"SETHELPING", setHelping},
};

}  // namespace

void registerHelpFunctions() { eval::registerFunctions(kHelpFunctions); }

}  // namespace zux::ui
