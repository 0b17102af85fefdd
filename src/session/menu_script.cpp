/*
 * Turns a line-based script into a tree of menu entries and runs it as nested menus. MAKE_MENU
 * reads and parses the script, merges the user's personal one, drops what his rights do not allow
 * and stores the tree in gMenu; it has to succeed before START_MENU has anything to show.
 * showLevel calls itself for each sub-menu and starts programs, shells or built-in functions.
 * After most functions all levels close, START_MENU redraws the screen, and the levels reopen
 * along the recorded path of choices. gMutex is taken for short accesses to gMenu and released
 * before a dialog or a program runs.
 */
#include "session/menu_script.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

#include "data/frontend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/os/spawn.hpp"
#include "session/children.hpp"
#include "session/dialog_fields.hpp"
#include "session/globals.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "session/login_internal.hpp"
#include "session/mail.hpp"
#include "session/menu_editor.hpp"
#include "session/program.hpp"
#include "session/utils.hpp"
#include "ui/alert.hpp"
#include "ui/colours.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/menu.hpp"

namespace zux::session {

using namespace zux::literals;
namespace con = zux::console;
using eval::Args;
using eval::Value;
using text::trim;

namespace {


// The interpreter's state: one menu per process, run by its main thread.
struct Interpreter {
  // Open levels hold references to vectors inside this tree, so it may be replaced only when no
  // level is showing.
  std::vector<MenuEntry> tree;
  std::string mainScript, personalScript;
  // The number of levels now open; the top level is 1.
  int depth = 0;
  // The 1-based choice made at each open level, outermost first. {3, 2} means item 3 of the top
  // level, then item 2 of its sub-menu.
  std::vector<int> path;
  // Set while the levels close after a function and reopen along the path; cleared by the level
  // that reaches the end of the path.
  bool replay = false;
  // Asks START_MENU to rebuild the tree once all levels have closed.
  bool userChanged = false;
  // Until START_MENU sets it, MENU_Y and MENU_X answer with the caller's default.
  bool ready = false;
  // Once set, each open level leaves its loop and START_MENU returns.
  bool ending = false;
  MenuPosition position;
};
// Not recursive: code that holds it must not call menuReady, MENU_Y, MENU_X or MAKE_MENU.
std::mutex gMutex;
Interpreter gMenu;

// Empty fields are kept, so positions stay fixed: "a;;b" gives three fields. An empty line gives
// one empty field, which is why f[0] may be read without a check.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = line.find(';', start);
    out.push_back(line.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

// Trailing fields may be left out of a statement; they read as empty.
std::string field(const std::vector<std::string>& f, std::size_t i) { return i < f.size() ? f[i] : std::string(); }

// The usual text-to-number rule: leading blanks, a sign, the digits; none give 0.
int number(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool minus = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) minus = s[i++] == '-';
  // Digits stop being taken once the value reaches 100000, so a long run cannot overflow:
  // "1234567" gives 123456.
  long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000) v = v * 10 + (s[i++] - '0');
  return int(minus ? -v : v);
}

// Only the first letter counts: "Tak", "t" and " T" are true, everything else, also an empty
// field, is false.
bool flag(const std::string& s) {
  std::string t = trim(s);
  return !t.empty() && (t[0] == 'T' || t[0] == 't');
}

std::string hotOf(const std::string& s) { return s.empty() ? std::string(" ") : s.substr(0, 1); }

struct Builtin {
  const char* name;
  int code;
  // The caption used when the script's statement gives none.
  std::string text;
};
const std::vector<Builtin>& builtins() {
  static const std::vector<Builtin> list = {
      {"ENDMENU", kEndMenu, "Koniec pracy"},
      {"DOSSHELL", kDosShell, "Wyjście do DOS"_cp},
      {"COLORS", kColors, "Ustawianie kolorów"_cp},
      {"USER", kUser, "Zmiana użytkownika"_cp},
      {"PASSWORD", kPassword, "Zmiana hasła"_cp},
      {"CLOCK", kClock, "Ustawianie zegara"},
      {"STANDARD", kStandard, "Polskie znaki"},
      {"RETURN", kReturn, "Powrót"_cp},
      {"REJESTR", kRegistry, "Czyszczenie rejestru"},
      {"MODULY", kModules, "Otwarte moduły"_cp},
      {"POCZTA", kMail, "Obsługa poczty"_cp},
      {"MSGS", kMessages, "Wysłanie wiadomości"_cp},
      {"MINFO", kModuleInfo, "Informacja o modułach"_cp},
  };
  return list;
}

// Accepts both line endings. Blank lines are kept, because entries are identified by line number;
// a final line break adds no extra line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t p = text.find('\n', start);
    std::string line = text.substr(start, p == std::string::npos ? std::string::npos : p - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return lines;
}

std::optional<std::string> readScript(const std::string& local) {
  if (local.empty()) return std::nullopt;
  return os::readWholeFile(local);
}

class Reader {
 public:
  // The lines are held by reference and must outlive the reader; the position is written straight
  // into the caller's object.
  Reader(const std::vector<std::string>& lines, bool personal, const std::string& personalFile,
         const std::string& personalName, MenuPosition& position)
      : lines_(lines), personal_(personal), personalFile_(personalFile), personalName_(personalName),
        position_(position) {}

  // Reads statements into the list up to an "END" (true) or the end of reading.
  void level(std::vector<MenuEntry>& list) {
    while (!stopped_ && next_ < lines_.size()) {
      // lineNo is 1-based while next_ already points behind the line. next_ belongs to the reader,
      // not to the call, so a nested level goes on where its parent stopped and the parent resumes
      // after the nested END.
      std::size_t lineNo = ++next_;
      const std::vector<std::string> f = fieldsOf(lines_[lineNo - 1]);
      std::string key = eval::upper(trim(f[0]));
      if (key.empty() || key[0] == '#') continue;
      // Closes only the current level. At the top level it ends the reading, and what follows it
      // is ignored.
      if (key == "END") return;
      if (key == "SUBMENU") {
        MenuEntry e;
        e.kind = EntryKind::SubMenu;
        head(e, f);
        // Reads the following statements into the sub-menu until its END; without one the sub-menu
        // takes everything to the end of the script.
        level(e.entries);
        list.push_back(std::move(e));
      } else if (key == "ACTION" || key == "SHELL") {
        MenuEntry e;
        e.kind = key == "ACTION" ? EntryKind::Action : EntryKind::Shell;
        head(e, f);
        e.ident = (personal_ ? "U" : "") + std::to_string(lineNo);
        // Without its second line the statement starts nothing: it is dropped.
        if (next_ >= lines_.size()) return;
        // The line right after the statement is taken whatever it contains: a blank or "#" line
        // placed there would be read as the folder and command, not skipped.
        const std::vector<std::string> g = fieldsOf(" " + lines_[next_++]);
        e.folder = trim(field(g, 0));
        e.command = trim(field(g, 1));
        e.keep = flag(field(g, 2));
        e.clear = flag(field(g, 3));
        e.wait = flag(field(g, 4));
        list.push_back(std::move(e));
      } else if (key == "FUNCTION") {
        function(list, f);
      } else if (key == "POSITION") {
        // Sets both the place where the first level opens and the starting point for MENU_Y and
        // MENU_X.
        position_.top = position_.nextRow = number(field(f, 1));
        position_.left = position_.nextCol = number(field(f, 2));
      } else if (key == "OFFSET") {
        // The distance by which a sub-menu opens below and to the right of its parent.
        position_.rowStep = number(field(f, 1));
        position_.colStep = number(field(f, 2));
      } else {
        stopped_ = true;  // an unknown statement ends the whole script
      }
    }
  }

 private:
  void head(MenuEntry& e, const std::vector<std::string>& f) {
    e.text = field(f, 1);
    e.hot = hotOf(field(f, 2));
    e.system = number(field(f, 3));
    e.description = field(f, 4);
  }

  void function(std::vector<MenuEntry>& list, const std::vector<std::string>& f) {
    // Field 3 holds the function's name here; in the other statements head reads a system number
    // from it.
    std::string name = eval::upper(trim(field(f, 3)));
    const std::string caption = field(f, 1);
    MenuEntry e;
    e.kind = EntryKind::Function;
    e.text = caption;
    e.hot = hotOf(field(f, 2));
    if (name == "USERMENU" || name == "DEFUSER") {
      e.kind = EntryKind::SubMenu;
      if (caption.empty()) {
        e.text = "Menu użytkownika"_cp;
        e.hot = " ";
      }
      // A personal script is not read from inside a personal script, so a USERMENU statement in it
      // cannot recurse without end.
      if (!personal_ && !personalFile_.empty()) {
        if (auto script = readScript(personalFile_)) {
          // A POSITION or OFFSET in the personal script goes into this throwaway object and does
          // not move the main menu.
          MenuPosition ignored;
          const std::vector<std::string> lines = linesOf(*script);
          Reader inner(lines, true, {}, {}, ignored);
          inner.level(e.entries);
        }
      }
      // The editor's entry goes last, where showLevel looks for it and where DEF_MENU expects the
      // closing element. It also keeps the sub-menu from being empty, so filterByRights does not
      // drop it for a user with no personal script yet.
      if (name == "DEFUSER") {
        MenuEntry editor;
        editor.kind = EntryKind::Function;
        editor.text = "--- DEFINIOWANIE MENU ---";
        editor.function = kDefineMenu;
        editor.parameter = personalName_;
        e.entries.push_back(std::move(editor));
      }
      list.push_back(std::move(e));
      return;
    }
    // A name that is not in the table adds no entry, but unlike an unknown statement it lets the
    // reading go on.
    for (const Builtin& b : builtins()) {
      if (name != b.name) continue;
      // The clock and keyboard dialogs are the launcher's window's.
      if ((b.code == kClock || b.code == kStandard) && !IS_SHELL()) return;
      e.function = b.code;
      if (caption.empty()) {
        e.text = b.text;
        e.hot = " ";
      }
      list.push_back(std::move(e));
      return;
    }
  }

  const std::vector<std::string>& lines_;
  bool personal_;
  std::string personalFile_, personalName_;
  MenuPosition& position_;
  std::size_t next_ = 0;
  bool stopped_ = false;
};

// Gives the local path, matched without regard to case, or an empty string when the name does not
// resolve; readScript takes an empty path as no file.
std::string localOf(const std::string& name) {
  auto p = os::resolve(name);
  return p ? os::findNoCase(*p) : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------
std::vector<MenuEntry> parseMenuScript(const std::string& text, bool personal, const std::string& personalFile,
                                       const std::string& personalName, MenuPosition& position) {
  std::vector<MenuEntry> list;
  const std::vector<std::string> lines = linesOf(text);
  Reader r(lines, personal, personalFile, personalName, position);
  r.level(list);
  return list;
}

int POZIOM_UPR(int system) { return rightLevel(currentUser().rights, system); }

// Removes, at every depth, what the current user may not use. Entries are moved out of the old
// list, which is then replaced, so the order stays the same.
void filterByRights(std::vector<MenuEntry>& list) {
  std::vector<MenuEntry> kept;
  for (MenuEntry& e : list) {
    // System 0 means no check at all. For other systems a level of 6 or more hides the entry, and
    // a hidden sub-menu takes its whole contents with it.
    if (e.system != 0 && POZIOM_UPR(e.system) >= 6) continue;
    if (e.kind == EntryKind::SubMenu) {
      filterByRights(e.entries);
      // A sub-menu whose entries were all removed is removed too, so the user cannot open an empty
      // box.
      if (e.entries.empty()) continue;
    }
    kept.push_back(std::move(e));
  }
  list = std::move(kept);
}

std::string mainScriptName() {
  const std::string installed = globals::DIRINST() + "wmenu.scr";
  std::string local = localOf(installed);
  // The installed script wins over one in the current folder. When neither exists the installed
  // name is returned, and MAKE_MENU names it in its message.
  if (!local.empty() && os::exists(local)) return installed;
  // A relative name stays in the current folder.
  if (os::exists(localOf("wmenu.scr"))) return "wmenu.scr";
  return installed;
}

std::string personalScriptName(const std::string& userNumber) {
  char digits[8];
  // User 7 gets "wmenu.scr007.scr". Clamping to 0..999 keeps the number at three digits, so it
  // fits the buffer; text without digits gives 000.
  std::snprintf(digits, sizeof digits, "%03d", std::clamp(number(userNumber), 0, 999));
  return globals::DIRINST() + "wmenu.scr" + digits + ".scr";
}

bool MAKE_MENU(const std::string& file, bool rebuild) {
  std::string local = localOf(file);
  std::optional<std::string> script = readScript(local);
  // Nothing has been stored yet, so a script that cannot be read leaves the previous tree in
  // place.
  if (!script) {
    data::alert("Brak skryptu zawierjącego menu ("_cp + file + ").; Dalsza praca nie jest możliwa."_cp);
    return false;
  }
  const std::string personal = personalScriptName(currentUser().number);
  MenuPosition position;
  std::vector<MenuEntry> tree = parseMenuScript(*script, false, localOf(personal), personal, position);
  filterByRights(tree);
  // Parsing and filtering are done before the lock is taken; only the finished tree is moved in
  // under it.
  std::lock_guard lock(gMutex);
  gMenu.tree = std::move(tree);
  gMenu.position = position;
  gMenu.mainScript = file;
  gMenu.personalScript = personal;
  (void)rebuild;
  return true;
}

// Reads a script as a flat table of nine columns per line, without touching gMenu. Blank lines
// give records too, and a file that cannot be read gives an empty array.
Value flatMenuRecords(const std::string& file) {
  std::vector<Value> out;
  auto script = readScript(localOf(file));
  if (!script) return Value::array({});
  for (const std::string& line : linesOf(*script)) {
    std::vector<std::string> f = fieldsOf(line);
    out.push_back(Value::array({Value(text::padRight(field(f, 0), 5)), Value(trim(field(f, 1))),
                                Value(trim(field(f, 2))), Value(number(field(f, 3))), Value(trim(field(f, 4))),
                                Value(trim(field(f, 5))), Value(number(field(f, 6))), Value(trim(field(f, 7))),
                                Value(flag(field(f, 8)))}));
  }
  return Value::array(std::move(out));
}

// This and menuPosition return references into gMenu without locking; a later MAKE_MENU or
// resetMenu changes what they refer to.
const std::vector<MenuEntry>& menuTree() { return gMenu.tree; }
const MenuPosition& menuPosition() { return gMenu.position; }
bool menuReady() {
  std::lock_guard lock(gMutex);
  return gMenu.ready;
}
void resetMenu() {
  std::lock_guard lock(gMutex);
  gMenu = Interpreter{};
}

int MENU_Y(int n, int deflt) {
  std::lock_guard lock(gMutex);
  // With nextRow 5 and a row step of 2, n = 3 gives row 11. MENU_X works the same way on columns.
  return gMenu.ready ? gMenu.position.nextRow + n * gMenu.position.rowStep : deflt;
}
int MENU_X(int n, int deflt) {
  std::lock_guard lock(gMutex);
  return gMenu.ready ? gMenu.position.nextCol + n * gMenu.position.colStep : deflt;
}

// ---------------------------------------------------------------------------
void INFOMENU() {
  const int right = con::maxCol() - 4, bottom = con::maxRow() - 2;
  const int width = 35;
  const UserRecord u = currentUser();
  const std::vector<std::string> lines = {"Win TAVO", "Zintegrowany pakiet", "zarządzania firmą"_cp,
                                          u.name + " (" + u.number + ")", ""};
  // Leaves one row for each line between the frame's edges. On a screen whose last row is 24 and
  // last column 79, the box runs from row 16 to 22 and from column 39 to 75, with the text in rows
  // 17 to 21.
  const int top = bottom - int(lines.size()) - 1, left = right - width - 1;
  const std::string colour = globals::C_I();
  con::boxSingle(top, left, bottom, right, colour);
  for (std::size_t i = 0; i < lines.size(); ++i)
    con::say(top + 1 + int(i), left + 1, text::padCentre(lines[i].substr(0, width), width), colour);
}

bool PYT_KONIEC() {
  // Children that have already ended are collected first, so they are not reported as modules
  // still running.
  reapChildren();
  std::string running = ISACTIVEWINDOW();
  if (!running.empty()) {
    data::alert("Trwa praca w następujących modułach:;"_cp + running);
    return false;
  }
  if (data::alert("Zakończyć pracę?"_cp, {"Tak", "Nie"}) != 1) return false;
  const UserRecord u = currentUser();
  CHNGUSER(u.ident);
  ENDREJMOD();
  // A record number of 0 means there is no user record to unlock.
  if (u.recno)
    if (xbase::Area* a = login_detail::usersArea()) a->unlock(u.recno);
  con::setColor("W/N");
  con::clearScreen();
  return true;
}

void ZMIANA_UZYTK() {
  reapChildren();
  std::string running = ISACTIVEWINDOW();
  if (!running.empty()) {
    data::alert("Nie można zmienić uzytkownika,;trwa praca w następujących modułach:;"_cp + running);
    return;
  }
  const std::string before = USER_IDENT();
  {
    std::lock_guard lock(gMutex);
    // The recorded choices belong to the old user's tree and might point at other entries in the
    // new one.
    gMenu.path.clear();
  }
  // The old user's registration is cleared only when the login succeeded with a different user;
  // logging in again as the same one keeps it.
  if (UZYTKOWNIK(true, 0, GETSTARTERMODE()) && USER_IDENT() != before) REGCLEARLOGGEDUSER(Value(before), Value(0));
  std::lock_guard lock(gMutex);
  // Set after a cancelled login as well, so the menu is rebuilt either way. Only the early return
  // for running modules skips it.
  gMenu.userChanged = true;
}

// The clock and keyboard dialogs drive the console stubs, which hold no state.
void UST_ZEGARA() {
  auto on = std::make_shared<bool>(true);
  ui::AlertRequest q;
  q.text = "Ustawienie zegara";
  q.options = Value::array({formField(checkBoxField(0, 0, on, " Zegar włączony"_cp, "zegar")),
                            formField(ui::BUTTONOK(nullptr, {}, 2, 0)), formField(ui::BUTTONCANCEL(nullptr, {}, 2, 10))});
  // The clock is switched off and on in the chosen state at column last - 7: the
  // console's clock stub keeps nothing, so the answer changes nothing on a terminal.
  ui::alertBox(q);
}

void UST_KL_DIS() {
  auto standard = std::make_shared<int>(0);
  auto left = std::make_shared<bool>(false), right = std::make_shared<bool>(false),
       screen = std::make_shared<bool>(false);
  ui::AlertRequest q;
  q.text = "Standard klawiatury i ekranu";
  q.options = Value::array(
      {formField(dropDownField(0, 9, standard, {{"Bez obsługi"_cp, 0}, {"Latin 2", 3}}, "Standard ", "std")),
       formField(checkBoxField(1, 0, left, " Polskie znaki z lewym ALT", "altl")),
       formField(checkBoxField(2, 0, right, " Polskie znaki z prawym ALT", "altp")),
       formField(checkBoxField(3, 0, screen, " Obsługa ekranu"_cp, "ekr")), formField(ui::BUTTONOK(nullptr, {}, 5, 0)),
       formField(ui::BUTTONCANCEL(nullptr, {}, 5, 10))});
  // The standard, the Alt handling (2 left, 8 right) and the display handling go
  // to the console's stubs, which keep nothing: a terminal types Polish letters itself.
  ui::alertBox(q);
}

Value SETUSERH(const Value& record) {
  Value old = userRecordValue(currentUser());
  // Anything but an array leaves the user as he is, so a call with nil just reads the current
  // record.
  if (record.isArray()) setCurrentUser(userRecordFrom(record));
  return old;
}

// ---------------------------------------------------------------------------
std::vector<std::string> GETEXEFROMMENU(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> names;
  // The set only filters repeats; the result keeps the order of the menu.
  std::set<std::string> seen;
  std::function<void(const std::vector<MenuEntry>&)> walk = [&](const std::vector<MenuEntry>& list) {
    for (const MenuEntry& e : list) {
      if (e.kind == EntryKind::SubMenu) walk(e.entries);
      if (e.kind != EntryKind::Action) continue;
      auto words = os::splitWords(e.command);
      if (words.empty()) continue;
      // The name is the first word of the command in upper case, so "prog.exe /a" and "PROG.EXE
      // /b" count as one program.
      std::string name = eval::upper(words[0]);
      if (seen.insert(name).second) names.push_back(name);
    }
  };
  walk(entries);
  return names;
}

namespace {

// The program file of a menu's program name: in the folder of one of its
// entries, else along PATH.
std::string programFileOf(const std::vector<MenuEntry>& list, const std::string& name) {
  std::string found;
  std::function<void(const std::vector<MenuEntry>&)> walk = [&](const std::vector<MenuEntry>& l) {
    for (const MenuEntry& e : l) {
      // The first file found ends the search at all depths. An entry whose search finds nothing
      // lets the walk go on to the next entry with the same program.
      if (!found.empty()) return;
      if (e.kind == EntryKind::SubMenu) walk(e.entries);
      if (e.kind != EntryKind::Action) continue;
      auto words = os::splitWords(e.command);
      if (words.empty() || eval::upper(words[0]) != name) continue;
      std::string folder;
      // Cuts a drive prefix up to the last colon; a folder without a colon is used whole.
      std::string f = e.folder.substr(e.folder.rfind(':') == std::string::npos ? 0 : e.folder.rfind(':') + 1);
      if (!trim(f).empty())
        if (auto p = os::resolve(f)) folder = *p;
      found = os::findProgram(words[0], folder);
    }
  };
  walk(list);
  return found;
}

// "1,2,3,4" or "1.2.3.4": the second and third parts joined, ".", the fourth.
std::string shortVersion(const std::string& full) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : full) {
    // Runs of separators count as one, so "1, 2, 3, 4" splits into four parts.
    if (c == '.' || c == ',' || c == ' ') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  // "2,0,15,3" gives "015.3". Fewer than four parts give an empty string, which SHOWINFOVERS shows
  // as "Brak danych".
  if (parts.size() < 4) return {};
  return parts[1] + parts[2] + "." + parts[3];
}

std::string clipped(const std::string& s, int width) {
  // Keeps the end of the text, where a path or name differs most: 25 characters at width 20 become
  // "..." and the last 17. A text of exactly the given width is shortened too.
  return int(s.size()) >= width ? "..." + s.substr(s.size() - std::size_t(width - 3)) : s;
}

}  // namespace

void SHOWINFOVERS() {
  std::vector<MenuEntry> tree;
  {
    // Works on a copy of the tree, so the lock is not held while files are searched and read.
    std::lock_guard lock(gMutex);
    tree = gMenu.tree;
  }
  struct Row {
    std::string name, description, version, date;
  };
  std::vector<Row> rows;
  const std::vector<std::string> names = GETEXEFROMMENU(tree);
  const std::string screen = con::saveScreen(0, 0, con::maxRow(), con::maxCol());
  ui::ODOMETER0("Zbieranie informacji");
  int done = 0;
  for (const std::string& name : names) {
    ui::ODOMETER1("Zbieranie informacji", name, double(names.size()), double(++done), Value());
    std::string file = programFileOf(tree, name);
    if (file.empty()) continue;
    Value info = FILEVERSINFO(Value::array({Value("FileDescription"), Value("CompanyName"), Value("LegalCopyright"),
                                            Value("FileVersion"), Value("ProductVersion")}),
                              Value(), Value(file));
    // The fourth item, FileVersion, is the last one used below, so a shorter answer cannot be
    // shown and the program is left out.
    if (!info.isArray() || info.array()->items.size() < 4) continue;
    const auto& it = info.array()->items;
    Row r;
    r.name = name;
    r.description = it[0].isText() ? recode(it[0].text(), "CP1250", "CP852") : std::string();
    r.version = it[3].isText() ? shortVersion(it[3].text()) : std::string();
    // When the file cannot be examined the row is still listed, with an empty date.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
      std::tm tm{};
      localtime_r(&st.st_mtime, &tm);
      r.date = eval::dtoc(eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
    }
    rows.push_back(std::move(r));
  }
  // Takes the progress display away before the list is shown, also when there turns out to be
  // nothing to list.
  con::restScreen(0, 0, con::maxRow(), con::maxCol(), screen);
  if (rows.empty()) return;
  std::vector<std::string> items;
  for (const Row& r : rows)
    items.push_back(text::padRight(clipped(r.name, 20), 20) + " " +
                    text::padRight(r.description.empty() ? "Brak danych" : clipped(r.description, 40), 40) + " " +
                    text::padRight(r.version.empty() ? "Brak danych" : r.version, 12) + " " + r.date);
  const std::string header =
      text::padRight("Program", 20) + " " + text::padRight("Opis", 40) + " " + text::padRight("Wersja", 12) + " Data";
  ui::alertChoice("Wersje modułów"_cp, items, 1, header);
}

// ---------------------------------------------------------------------------
// The display.
namespace {

// The header rows with the title; the work area under them stays as it is.
void showTitle(const std::string& title) { ui::RAMA0(Value(title), Value()); }
std::string launcherTitle() { return "Win TAVO Zintegrowany system zarządzania firmą"_cp; }

// The title of a program being started, on the header row.
void startingTitle(const std::string& program) { ui::RAMA1(Value("Trwa uruchamianie programu "_cp + program + " ")); }

// Looks at the most recent console event, so it must be asked before anything else reads a key.
bool shiftWithEnter() { return (con::lastEvent().mods & con::MOD_SHIFT) != 0; }

void runFunction(MenuEntry& entry, std::vector<MenuEntry>* personal, bool shift) {
  showTitle(entry.text);
  // A function may change the menu or the screen, so the levels close and reopen afterwards. The
  // end question and the shell are left out: when the user answers "Nie" or returns from the
  // shell, the level simply goes on.
  if (entry.function != kEndMenu && entry.function != kDosShell) {
    std::lock_guard lock(gMutex);
    gMenu.replay = true;
  }
  switch (entry.function) {
    case kEndMenu:
      if (PYT_KONIEC()) {
        std::lock_guard lock(gMutex);
        gMenu.ending = true;
      }
      break;
    case kDosShell: {
      MenuEntry shell;
      // Built on the spot rather than taken from the tree: the screen is cleared first and a key
      // is awaited at the end.
      shell.kind = EntryKind::Shell;
      shell.clear = shell.wait = true;
      shell.command = "";  // the user's own shell, interactive
      runShellEntry(shell, "Aby powrócić do programu napisz EXIT i naciśnij ENTER"_cp, shift);
      break;
    }
    case kColors: {
      std::string saved = con::saveScreen(0, 0, con::maxRow(), con::maxCol());
      ui::KOLOR();
      con::restScreen(0, 0, con::maxRow(), con::maxCol(), saved);
      break;
    }
    case kUser: ZMIANA_UZYTK(); break;
    case kPassword: USTHASLO(); break;
    case kClock: UST_ZEGARA(); break;
    case kStandard: UST_KL_DIS(); break;
    case kDefineMenu:
      if (personal) {
        // The editor changes the list that holds this entry: the file name is taken first.
        const std::string file = entry.parameter;
        DEF_MENU(*personal, file);
        // New entries are known by their line in the written script.
        for (std::size_t i = 0; i < personal->size(); ++i)
          if ((*personal)[i].kind != EntryKind::Function) (*personal)[i].ident = "U" + std::to_string(2 * i + 1);
      }
      break;
    case kRegistry: REGCLEAR(); break;
    case kModules: DISPMOD(); break;
    case kMail:
      // The mail service sits above the session: reached through its hook.
      if (mail().parameters) mail().parameters();
      else ui::notAvailable();
      break;
    case kMessages: SENDMSGTOUSERS(Value()); break;
    case kModuleInfo: SHOWINFOVERS(); break;
    default: break;
  }
}

void startAction(const MenuEntry& entry, bool shift) {
  // In the launcher the program is handed to SETPROGRAM; otherwise it runs on this terminal, with
  // the menu waiting until it ends.
  if (IS_SHELL()) {
    con::setPos(0, 0);
    auto words = os::splitWords(entry.command);
    startingTitle(words.empty() ? std::string() : words[0]);
    SETPROGRAM(entry);
    // Keys typed while the program started are dropped; a key script's keys were
    // typed before it, not meanwhile.
    if (!con::headless()) KBDSLEEP(Value(0.7));
  } else {
    runShellEntry(entry, {}, shift);
  }
}

// Shows one level; the entries of a sub-menu stay where they are in the tree.
void showLevel(std::vector<MenuEntry>& list, int top, int left) {
  std::vector<std::string> items;
  // The hot key column is shown for all entries or for none: one entry with a hot key is enough to
  // give each of them the two extra characters.
  bool hot = std::any_of(list.begin(), list.end(), [](const MenuEntry& e) { return trim(e.hot) != ""; });
  int width = 0;
  for (const MenuEntry& e : list) {
    items.push_back(hot ? e.hot + " " + e.text : e.text);
    width = std::max(width, int(items.back().size()));
  }
  int right = left + width + 3, bottom = top + int(items.size()) + 1;
  const int lastRow = con::maxRow(), lastCol = con::maxCol();
  // Moves a box that is too low upwards, to end one row above the last. With last row 24, top 20
  // and 6 items, bottom is 27 and both edges move by 4, to 16 and 23. The top goes first because
  // its shift is computed from the old bottom.
  if (bottom >= lastRow) {
    top -= bottom - lastRow + 1;
    bottom -= bottom - lastRow + 1;
  }
  if (right >= lastCol) {
    left -= right - lastCol;
    right = lastCol;
  }
  // A menu larger than the screen would otherwise start at a negative row or column.
  top = std::max(top, 0);
  left = std::max(left, 0);
  // The same limits are used when the area is put back at the end; the two calls have to agree.
  const std::string saved = con::saveScreen(top, left, std::min(bottom, lastRow), std::min(right, lastCol));
  int depth;
  int start = 1;
  {
    std::lock_guard lock(gMutex);
    depth = ++gMenu.depth;
    // While reopening, the cursor starts on the item chosen here before, so the Enter pushed below
    // picks it again.
    if (gMenu.replay && depth - 1 < int(gMenu.path.size())) start = gMenu.path[std::size_t(depth - 1)];
  }
  std::vector<Value> menuItems;
  for (const std::string& s : items) menuItems.push_back(Value(s));
  const Value itemsValue = Value::array(std::move(menuItems));
  for (;;) {
    {
      std::lock_guard lock(gMutex);
      if (gMenu.replay) {
        // With path {3, 2} level 1 gets an automatic Enter on item 3. Level 2 is the last one: it
        // drops its own choice from the path, ends the replay and waits for the user with the
        // cursor on item 2.
        if (depth < int(gMenu.path.size())) {
          con::pushKey(con::K_ENTER);
        } else {
          gMenu.path.resize(std::size_t(std::max(depth - 1, 0)));
          gMenu.replay = false;
        }
      }
    }
    showTitle(launcherTitle());
    int choice = ui::VACHOICE(top, left, itemsValue, start);
    bool replaying;
    {
      std::lock_guard lock(gMutex);
      // Set again after each choice, because deeper levels overwrite it. It starts from where this
      // box really stands after being moved to fit, so a sub-menu opens one step from it.
      gMenu.position.nextRow = top + gMenu.position.rowStep;
      gMenu.position.nextCol = left + gMenu.position.colStep;
      replaying = gMenu.replay;
      // During a replay the choice is already in the path; adding it again would lengthen the path
      // by one at each level.
      if (!replaying) gMenu.path.push_back(choice);
    }
    const bool shift = shiftWithEnter();
    bool valid = choice >= 1 && choice <= int(list.size());
    if (valid) {
      MenuEntry& e = list[std::size_t(choice - 1)];
      start = choice;
      switch (e.kind) {
        case EntryKind::SubMenu: {
          MenuPosition p = menuPosition();
          showLevel(e.entries, p.nextRow, p.nextCol);
          break;
        }
        case EntryKind::Shell: runShellEntry(e, {}, shift); break;
        case EntryKind::Function:
          // "Powrót" is handled like leaving the level: a sub-menu closes, and the top level asks
          // whether to end the work.
          if (e.function == kReturn) valid = false;
          else runFunction(e, &e == &list.back() && e.function == kDefineMenu ? &list : nullptr, shift);
          break;
        case EntryKind::Action: startAction(e, shift); break;
      }
    }
    bool end = false;
    // The top level cannot just close: leaving it means ending the program, which PYT_KONIEC must
    // allow.
    if (!valid && depth == 1) {
      end = PYT_KONIEC();
      start = 1;
      if (end) {
        std::lock_guard lock(gMutex);
        gMenu.ending = true;
      }
      valid = true;  // answered "Nie": the top level stays
    }
    bool again;
    {
      std::lock_guard lock(gMutex);
      // Takes back this level's choice, so the path again holds only the outer levels. During a
      // replay it must stay, as it is what the levels reopen by.
      if (!gMenu.replay && !gMenu.path.empty()) gMenu.path.pop_back();
      // A pending replay closes this level, and each outer one makes the same test after its call
      // returns, so control gets back to START_MENU.
      again = !gMenu.ending && valid && !gMenu.replay;
    }
    if (!again) break;
  }
  {
    std::lock_guard lock(gMutex);
    --gMenu.depth;
  }
  con::restScreen(top, left, std::min(bottom, lastRow), std::min(right, lastCol), saved);
}

}  // namespace

// Runs the menu until the user ends the work. Each turn redraws the frame and opens the top level;
// a further turn comes only after a function asked for a replay or the user was changed.
bool START_MENU() {
  {
    std::lock_guard lock(gMutex);
    gMenu.ready = true;
    gMenu.ending = false;
  }
  for (;;) {
    ui::RAMA(Value(launcherTitle()), Value());
    INFOMENU();
    MenuPosition p;
    {
      std::lock_guard lock(gMutex);
      p = gMenu.position;
    }
    showLevel(gMenu.tree, p.top, p.left);
    bool changed;
    std::string script;
    {
      std::lock_guard lock(gMutex);
      if (gMenu.ending) break;
      changed = gMenu.userChanged;
      // Cleared as it is read, so one change of user causes one rebuild.
      gMenu.userChanged = false;
      script = gMenu.mainScript;
      if (!gMenu.replay && !changed) break;
    }
    if (changed) {
      // Done here because showLevel has returned and no longer holds references into the tree. If
      // the script cannot be read, the old tree is shown again.
      MAKE_MENU(script, true);
      std::lock_guard lock(gMutex);
      gMenu.path.clear();
      gMenu.depth = 0;
      // The new menu starts from its top level instead of following choices made in the old one.
      gMenu.replay = false;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
void runShellEntry(const MenuEntry& entry, const std::string& note, bool shift) {
  char buf[4096];
  // When the current folder cannot be determined the name stays empty and the way back to it is
  // skipped.
  const std::string here = ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
  const int lastRow = con::maxRow(), lastCol = con::maxCol();
  const std::string screen = con::saveScreen(0, 0, lastRow, lastCol);
  const std::string colour = con::getColor();
  // Folder, colours and screen are put back by the guard when the function is left, so the menu
  // finds them as they were.
  os::ScopeGuard back([&] {
    if (!here.empty() && ::chdir(here.c_str()) != 0) {
    }
    con::setColor(colour);
    con::restScreen(0, 0, lastRow, lastCol, screen);
  });
  if (std::optional<std::string> folder = folderOnDataDrive(entry.folder); folder && !trim(*folder).empty()) {
    auto p = os::resolve(trim(*folder));
    std::string local = p ? os::findNoCase(*p) : std::string();
    // A folder that cannot be entered is only reported: the command still runs, in the folder that
    // was current.
    if (local.empty() || ::chdir(local.c_str()) != 0) data::alert("Nieudana zmiana katalogu");
  }
  if (entry.clear) {
    con::setColor("W/N");
    con::clearScreen();
  }
  con::setPos(0, 0);
  if (!note.empty()) con::devOut(note);
  ui::CURSOR(1);
  auto words = os::splitWords(entry.command);
  startingTitle(words.empty() ? std::string() : words[0]);
  const bool terminal = con::headless() == nullptr;
  // A real terminal is given up to the program for as long as it runs. With a headless console
  // there is no device to hand over.
  if (terminal) con::suspendDevice();
  if (!note.empty() && terminal) std::printf("%s\n", text::toUtf8(note).c_str());
  // Flushed before the child starts, as text still in the buffer could otherwise appear after the
  // child's own output.
  std::fflush(stdout);
  if (entry.command.empty()) {
    const char* sh = std::getenv("SHELL");
    // An empty command means an interactive shell: the one named in SHELL, or /bin/sh when that is
    // unset or empty.
    os::runOnTerminal("", sh && *sh ? sh : "/bin/sh");
  } else {
    os::runOnTerminal(entry.command);
  }
  // The console has to be back before the message below is drawn and a key is read through it.
  if (terminal) con::resumeDevice();
  if (entry.wait) {
    con::say(lastRow, 0, "Aby powrócić do RV-TAVO naciśnij dowolny klawisz"_cp);
    con::inkeyWait(0);
  }
  // Shift held with Enter keeps the program's output on the screen until a key is pressed, even
  // for an entry without the pause; with the pause on, two keys are needed.
  if (shift) con::inkeyWait(0);
}

// ---------------------------------------------------------------------------
namespace {

Value makeMenuFn(Args& a) {
  // With an array as third argument the call only fills it with the flat records, replacing its
  // contents in place, and the running menu is not changed. Without one it builds the menu. In
  // both cases a first argument that is not text means the default script.
  if (a.size() > 2 && a[2].isArray()) {
    Value records = flatMenuRecords(a[0].isText() ? a[0].text() : mainScriptName());
    auto& target = a[2].array()->items;
    target = records.array()->items;
    return Value(true);
  }
  return Value(MAKE_MENU(a[0].isText() ? a[0].text() : mainScriptName(), a.size() > 1 && a[1].isLogical() && a[1].logical()));
}

constexpr eval::FnRow kMenuFunctions[] = {
    {"MAKE_MENU", makeMenuFn},
    {"START_MENU", eval::typed<&START_MENU>},
    {"POZIOM_UPR", eval::typed<&POZIOM_UPR>},
    {"MENU_Y", eval::typed<&MENU_Y>},
    {"MENU_X", eval::typed<&MENU_X>},
    {"SHOWINFOVERS", eval::typed<&SHOWINFOVERS>},
    {"INFOMENU", eval::typed<&INFOMENU>},
    {"PYT_KONIEC", eval::typed<&PYT_KONIEC>},
    {"ZMIANA_UZYTK", eval::typed<&ZMIANA_UZYTK>},
    {"UST_ZEGARA", eval::typed<&UST_ZEGARA>},
    {"UST_KL_DIS", eval::typed<&UST_KL_DIS>},
    {"SETUSERH", eval::typed<&SETUSERH>},
};

}  // namespace

void registerMenuScriptFunctions() { eval::registerFunctions(kMenuFunctions); }

}  // namespace zux::session
