/*
 * Follows a menu from script text to the screen and back: parsing into a tree of entries,
 * filtering by the user's rights, walking it with scripted keys, then editing and saving a
 * personal menu. The two parsing tests work on strings alone. The others build an Env first,
 * because the file roots, the current user, the frontend and the menu tree are shared state;
 * alerts are answered by a callback and their texts recorded. MAKE_MENU has to succeed before
 * menuTree or START_MENU is used.
 */
#include "session/menu_script.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "session/children.hpp"
#include "session/login.hpp"
#include "session/menu_editor.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"

using namespace zux::session;
using namespace zux::literals;
using zux::testing::TempDir;
namespace fs = std::filesystem;
namespace con = zux::console;

namespace {

// An installation folder under a temporary root, a user with the given rights,
// and the messages the menu shows.
struct Env {
  // Declared first and so destroyed last: the folder still exists while the destructor body runs
  // and the other members go.
  TempDir dir;
  std::vector<std::string> shown;
  // Returns the 1-based number of the button to press for an alert; while it is empty, button 1 is
  // pressed.
  std::function<int(const std::string&, const std::vector<std::string>&)> answer;
  zux::testing::TestFrontend<> frontend;
  // Each system has one character, counted from 1, so system 6 is rights[5]. A '0' lets that
  // system's entries through.
  explicit Env(const std::string& rights = std::string(25, '0')) {
    zux::os::setRoot(dir.str());
    zux::os::registry::setRoot(dir.file("registry"));
    // An ofstream creates no folders; without this, file() would write nothing and give no sign of
    // it.
    fs::create_directories(dir.path() / "RV" / "INSTAL");
    UserRecord u;
    u.number = " 0";
    u.ident = "ADMIN";
    u.rights = rights;
    setCurrentUser(u);
    frontend.onAlert = [this](const std::string& t, const std::vector<std::string>& b) {
      shown.push_back(t);
      return answer ? answer(t, b) : 1;
    };
    zux::data::setFrontend(&frontend);
    resetMenu();
  }
  // These settings outlive the object and would reach the next test. The frontend pointer is
  // cleared first, since what it points to dies with this Env.
  ~Env() {
    zux::data::setFrontend(nullptr);
    con::closeConsole();
    resetMenu();
    resetLogin();
    zux::os::registry::setRoot("");
    zux::os::setRoot("");
  }
  // Binary mode keeps the bytes as given, including the script's own line ends; the tests use LF
  // as well as CRLF.
  void file(const std::string& name, const std::string& cp852) {
    std::ofstream(dir.path() / "RV" / "INSTAL" / name, std::ios::binary) << cp852;
  }
};

// Returns the top-level entries; what POSITION and OFFSET set comes back through p.
std::vector<MenuEntry> parse(const std::string& script, MenuPosition& p) {
  return parseMenuScript(script, false, {}, "\\RV\\INSTAL\\wmenu.scr000.scr", p);
}

TEST(MenuScript, StatementsFieldsCommentsAndTheEndOfReading) {
  MenuPosition p;
  const std::vector<MenuEntry> tree = parse(
      "# komentarz\r\n"
      "SUBMENU;Ksiegowosc;K;4;opis\r\n"
      "ACTION;Finanse;F;4;Modul\r\n"
      "C:\\RV\\FK;fk WY;T;t;N\r\n"
      "FUNCTION;;;moduly\r\n"
      "FUNCTION;Moje haslo;M;PASSWORD\r\n"
      "FUNCTION;x;;NIEZNANA\r\n"
      "END\r\n"
      "\r\n"
      "OFFSET;2;5\r\n"
      "shell;Lista;;0;\r\n"
      ";ls -l;;;T\r\n"
      "POSITION;5;7\r\n"
      "BOGUS;x\r\n"
      "ACTION;Za koncem;;0;\r\n"
      ";x;;;\r\n"_cp,
      p);
  ASSERT_EQ(tree.size(), 2u);
  const MenuEntry& sub = tree[0];
  EXPECT_EQ(sub.kind, EntryKind::SubMenu);
  EXPECT_EQ(sub.text, "Ksiegowosc");
  EXPECT_EQ(sub.hot, "K");
  EXPECT_EQ(sub.system, 4);
  ASSERT_EQ(sub.entries.size(), 3u);  // the unknown function is dropped
  const MenuEntry& a = sub.entries[0];
  EXPECT_EQ(a.kind, EntryKind::Action);
  EXPECT_EQ(a.ident, "3");
  EXPECT_EQ(a.folder, "C:\\RV\\FK");
  EXPECT_EQ(a.command, "fk WY");
  // The second line of an ACTION holds folder, command and three flags. T and t both count as yes,
  // N as no.
  EXPECT_TRUE(a.keep);
  EXPECT_TRUE(a.clear);
  EXPECT_FALSE(a.wait);
  // Function names match in any case, and an empty text or hot key gets a default, here the
  // function's own title and a space.
  EXPECT_EQ(sub.entries[1].function, kModules);
  EXPECT_EQ(sub.entries[1].text, "Otwarte moduły"_cp);
  EXPECT_EQ(sub.entries[1].hot, " ");
  EXPECT_EQ(sub.entries[2].function, kPassword);
  EXPECT_EQ(sub.entries[2].text, "Moje haslo");
  EXPECT_EQ(sub.entries[2].hot, "M");
  const MenuEntry& s = tree[1];
  EXPECT_EQ(s.kind, EntryKind::Shell);
  EXPECT_EQ(s.ident, "11");
  EXPECT_EQ(s.folder, "");
  EXPECT_EQ(s.command, "ls -l");
  EXPECT_TRUE(s.wait);
  EXPECT_EQ(p.top, 5);
  EXPECT_EQ(p.left, 7);
  EXPECT_EQ(p.nextRow, 5);
  EXPECT_EQ(p.rowStep, 2);
  EXPECT_EQ(p.colStep, 5);
}

TEST(MenuScript, BadStatements) {
  struct Case {
    const char* script;
    std::size_t entries;
    const char* why;
  };
  const Case cases[] = {
      {"FUNCTION;;;MODULY\nSUBMENU;Bez konca;;0\nFUNCTION;;;MSGS\n", 2u, "a sub-menu without END takes the rest"},
      {"FUNCTION;;;MODULY\nACTION;Ostatnia;;0;\n", 1u, "an ACTION on the last line starts nothing"},
      {"NIEZNANE;a\nFUNCTION;;;MODULY\n", 0u, "an unknown keyword on line 1 ends the reading"},
      {"FUNCTION;;;CLOCK\nFUNCTION;;;STANDARD\n", 0u, "no launcher: no clock or keyboard dialogs"},
  };
  for (const Case& c : cases) {
    MenuPosition p;
    EXPECT_EQ(parse(c.script, p).size(), c.entries) << c.why;
  }
  MenuPosition p;
  // Fields that are not numbers leave the position at 0.
  parse("POSITION;x;y\n", p);
  EXPECT_EQ(p.top, 0);
  EXPECT_EQ(p.left, 0);
  MenuPosition q;
  std::vector<MenuEntry> f = parse("FUNCTION;;;ENDMENU\n", q);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].text, "Koniec pracy");
}

TEST(MenuScript, RightsFilterAndThePersonalMenu) {
  // No right to system 6; full rights to 4.
  std::string rights(25, '0');
  // Index 5 belongs to system 6; system 4 at index 3 keeps its '0'.
  rights[5] = '6';
  Env env(rights);
  env.file("wmenu.scr",
           "ACTION;Szostka;;6;\n;a;;;\n"
           "SUBMENU;Tylko szostka;;0\nACTION;S;;6;\n;b;;;\nEND\n"
           "SUBMENU;Zmieszane;;0\nACTION;S;;6;\n;c;;;\nACTION;Cz;;4;\n;d;;;\nEND\n"
           "FUNCTION;;;USERMENU\n"
           "FUNCTION;;;DEFUSER\n"_cp);
  ASSERT_TRUE(MAKE_MENU(mainScriptName(), false));
  const auto& tree = menuTree();
  // Of five statements two survive: the ACTION of system 6 is filtered out, "Tylko szostka" goes
  // because nothing is left in it, and USERMENU has no entries yet.
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].text, "Zmieszane");
  ASSERT_EQ(tree[0].entries.size(), 1u);
  EXPECT_EQ(tree[0].entries[0].text, "Cz");
  // Without a personal script: USERMENU is left empty and goes, DEFUSER keeps the editor.
  EXPECT_EQ(tree[1].text, "Menu użytkownika"_cp);
  ASSERT_EQ(tree[1].entries.size(), 1u);
  EXPECT_EQ(tree[1].entries[0].function, kDefineMenu);
  EXPECT_EQ(tree[1].entries[0].text, "--- DEFINIOWANIE MENU ---");
  EXPECT_EQ(tree[1].entries[0].parameter, "\\RV\\INSTAL\\wmenu.scr000.scr");

  // The personal script's entries are known apart from the main script's lines.
  env.file("wmenu.scr000.scr", "ACTION;Moje;M;0;;\r\n;x;Tak;Tak;Tak;\r\n");
  ASSERT_TRUE(MAKE_MENU(mainScriptName(), true));
  ASSERT_EQ(menuTree().size(), 3u);
  ASSERT_EQ(menuTree()[1].entries.size(), 1u);
  EXPECT_EQ(menuTree()[1].entries[0].ident, "U1");
  EXPECT_TRUE(menuTree()[1].entries[0].wait);
  // The DEFUSER sub-menu now holds the personal entry followed by the editor.
  EXPECT_EQ(menuTree()[2].entries.size(), 2u);
}

TEST(MenuScript, AMissingScriptIsReported) {
  Env env;
  EXPECT_FALSE(MAKE_MENU("\\RV\\INSTAL\\wmenu.scr", false));
  ASSERT_EQ(env.shown.size(), 1u);
  EXPECT_EQ(env.shown[0], "Brak skryptu zawierjącego menu (\\RV\\INSTAL\\wmenu.scr).; Dalsza praca nie jest możliwa."_cp);
}

// The menu driven by keys: an end with the end question, a sub-menu left with
// Esc, and a function whose entry is taken again after the menu comes back.
TEST(MenuScript, DisplayWalksBackToTheSameEntry) {
  Env env;
  env.file("wmenu.scr", "FUNCTION;;;MODULY\nSUBMENU;Podmenu;;0\nFUNCTION;;;MSGS\nFUNCTION;;;MODULY\nEND\n"_cp);
  ASSERT_TRUE(MAKE_MENU(mainScriptName(), false));
  auto& dev = con::openHeadless(25, 80);
  // Into the sub-menu, its second entry, then the same entry again by Enter alone;
  // Esc to the parent, Esc at the top: "Nie", the menu again at item 1 (Enter runs
  // it), Esc and "Tak".
  dev.script(con::parseKeyScript("{Down}{Enter}{Down}{Enter}{Enter}{Esc}{Esc}{Enter}{Esc}"));
  // If the menu asks for more keys than were scripted, the throw fails the test instead of leaving
  // it waiting.
  con::setInputEndedHandler([]() -> int { throw std::runtime_error("keys ran out"); });
  int ends = 0;
  env.answer = [&](const std::string& t, const std::vector<std::string>&) {
    // Button 2 is "Nie" the first time and button 1 is "Tak" after that, so the menu returns
    // exactly once.
    if (t == "Zakończyć pracę?"_cp) return ++ends == 1 ? 2 : 1;
    return 1;
  };
  EXPECT_FALSE(START_MENU());
  // The sub-menu's first entry is MSGS, so a cursor that fell back to the top would not give the
  // second of these messages in a row.
  const std::string modules = "Brak otwartych modułów."_cp;
  std::vector<std::string> expected = {modules, modules, "Zakończyć pracę?"_cp, modules, "Zakończyć pracę?"_cp};
  // Guards the begin() + 5 below, which would run past the end of a shorter list.
  ASSERT_GE(env.shown.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(env.shown.begin(), env.shown.begin() + 5), expected);
}

// The personal menu editor's list and writing, through the dialogs.
TEST(MenuEditor, NewEntryFullListAndTheWrittenScriptReadBack) {
  Env env;
  std::vector<MenuEntry> list;
  MenuEntry closing;
  closing.kind = EntryKind::Function;
  closing.function = kDefineMenu;
  list.push_back(closing);
  // Fourteen entries: no new-entry item, no "Wstaw".
  std::vector<MenuEntry> full(14);
  for (int i = 0; i < 14; ++i) full[std::size_t(i)].text = "P" + std::to_string(i);
  full.push_back(closing);
  std::vector<std::string> items;
  std::vector<std::string> buttons;
  env.frontend.onChoose = [&](const std::string&, const std::vector<std::string>& it, int) {
    items = it;
    // Picks item 1 once; after the alert has filled buttons, 0 acts as Esc and ends the list. A
    // wrong item count also gives 0, so the test fails rather than loops.
    return items.size() == 14 && buttons.empty() ? 1 : 0;
  };
  env.answer = [&](const std::string& t, const std::vector<std::string>& b) {
    if (t.find("Wybierz") != std::string::npos) {
      buttons = b;
      // Buttons count from 1 and cancel is the last, so the size is its number.
      return int(b.size());  // cancel
    }
    return 2;  // "Nie" to saving
  };
  DEF_MENU(full, "\\RV\\INSTAL\\wmenu.scr000.scr");
  // Fifteen entries went in; the closing editor entry is not offered for editing.
  EXPECT_EQ(items.size(), 14u);
  EXPECT_EQ(buttons, (std::vector<std::string>{"Edytuj", "Usuń"_cp, "Anuluj"}));
  // Looking only, then Esc: the question is still asked.
  EXPECT_NE(std::find(env.shown.begin(), env.shown.end(), "Zapisać zmiany?"_cp), env.shown.end());

  // The new-entry item offers "Wstaw" and cancel only.
  buttons.clear();
  // Both records start empty again; the new onChoose relies on empty buttons to pick an item the
  // first time.
  env.shown.clear();
  env.frontend.onChoose = [&](const std::string&, const std::vector<std::string>& it, int) {
    items = it;
    return buttons.empty() ? 1 : 0;
  };
  DEF_MENU(list, "\\RV\\INSTAL\\wmenu.scr000.scr");
  EXPECT_EQ(items, std::vector<std::string>{"--- Nowa pozycja ---"});
  EXPECT_EQ(buttons, (std::vector<std::string>{"Wstaw", "Anuluj"}));

  // Written with all flags on, and read back by the menu.
  MenuEntry e;
  e.text = "Notatnik";
  e.hot = "N";
  e.command = "nano notatki.txt";
  e.folder = "\\RV\\DOK";
  e.keep = e.clear = e.wait = true;
  std::vector<MenuEntry> written = {e, closing};
  // The closing entry is not written, as DEFUSER adds it again on reading. Each entry takes two
  // lines, and a set flag is written as "Tak".
  EXPECT_EQ(personalScriptText(written), "ACTION;Notatnik;N;0;;\r\n\\RV\\DOK;nano notatki.txt;Tak;Tak;Tak;\r\n");
  ASSERT_TRUE(ZAPISZ(written, "\\RV\\INSTAL\\wmenu.scr000.scr"));
  env.file("wmenu.scr", "FUNCTION;;;DEFUSER\n");
  ASSERT_TRUE(MAKE_MENU(mainScriptName(), false));
  ASSERT_EQ(menuTree().size(), 1u);
  // The saved entry comes first, then the editor entry that DEFUSER supplies.
  ASSERT_EQ(menuTree()[0].entries.size(), 2u);
  const MenuEntry& back = menuTree()[0].entries[0];
  EXPECT_EQ(back.text, "Notatnik");
  EXPECT_EQ(back.command, "nano notatki.txt");
  EXPECT_EQ(back.folder, "\\RV\\DOK");
  EXPECT_TRUE(back.keep && back.clear && back.wait);
}

}  // namespace
