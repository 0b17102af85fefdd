// Context help over a help table made by the table open service: the help item
// of a name, the bottom row, the F1 window (includes, dictionary entries, its
// height, the keys it keeps quiet) and the Shift+F1 editor with RMAKE set.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "data/functions.hpp"
#include "data/open.hpp"
#include "platform/console/get.hpp"
#include "platform/console/keys.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/help_table.hpp"
#include "ui/application.hpp"
#include "ui/help.hpp"
#include "ui/setup.hpp"
#include "ui/support.hpp"
#include "ui/table_fixture.hpp"

using namespace zux;
using namespace zux::literals;
using eval::Value;
using zux::testing::HelpRecord;

namespace {

// Each test writes a help table, looks names up with GETHELPITEM and passes the item on to the
// bottom row or the window, or opens the editor by name. An item is an array of the summary and
// the record number of the text, or nil when there is no help. The application reports module 4,
// so a record for module 4 wins over the general one, kept under module 0. The table has to exist
// before the first lookup, because a failed one switches help off for the whole process.
struct FinanceModule : ui::Application {
  int moduleNumber() override { return 4; }
};

class Help : public uitest::TableScreen {
 protected:
  void SetUp() override {
    // The base class goes first, since the directories below are made under its `dir`.
    TableScreen::SetUp();
    std::filesystem::create_directories(dir / "RV" / "INSTAL");
    os::setRoot(dir.string());
    data::installOpenService();
    data::registerDataFunctions();
    ui::setupUi();
    ui::setApplication(&module);
    // Help switched off by an earlier test would stay off in this process, so it is switched on
    // again before each one.
    ui::SETHELPING(true);
    ui::HLPINIT();
    ::unsetenv("RMAKE");
  }
  void TearDown() override {
    ::unsetenv("RMAKE");
    // The application is a member of the fixture, so the pointer to it must be dropped before the
    // fixture is destroyed.
    ui::setApplication(nullptr);
    TableScreen::TearDown();
    os::setRoot("");
  }
  // ASSERT_TRUE returns from the function it stands in, so this has to be void, and a failure
  // leaves the helper but not the test that called it.
  static void table(const std::vector<HelpRecord>& records) { ASSERT_TRUE(zux::testing::makeHelpTable(records)); }
  static Value item(const std::string& name) { return ui::GETHELPITEM(Value(name)); }
  static std::string summary(const Value& item) { return item.isArray() ? item.array()->items[0].text() : "NIL"; }
  // A nil item gives -1, which keeps it apart from an item that has a summary but no text.
  static int recno(const Value& item) { return item.isArray() ? int(item.array()->items[1].number()) : -1; }
  // The record of the name and module, read back from the table.
  static xbase::Area& helpTable() { return xbase::workspace().area(1); }
  static bool seek(const std::string& name, int module) {
    // The index key is the name padded to ten characters, then the module right-aligned in two:
    // module 4 becomes a blank and "4".
    std::string key = text::padRight(name, 10) + (module < 10 ? " " : "") + std::to_string(module);
    return helpTable().seek(Value(key));
  }

  FinanceModule module;
};

// The last line gets no line break, so the text has exactly n lines.
std::string lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "wiersz " + std::to_string(i) + (i < n ? "\r\n" : "");
  return s;
}

TEST_F(Help, TheItemOfANameForTheModuleOrTheGeneralText) {
  table({{"POLE_A", 4, "Linia dla systemu", "Tekst A4"},
         {"POLE_A", 0, "Linia ogólna"_cp, "Tekst A0"},
         {"OGOLNA", 0, "  Tylko ogólna  "_cp, "Tekst"},
         {"DALEJ", 0, "#OGOLNA", ""},
         {"DONIKAD", 0, "#BRAK", ""},
         {"PUSTY", 4, "Bez tekstu", ""}});
  // A name is looked up in capitals, without the alias before "->" and without control characters,
  // and only its first ten characters count, which drops the "12". A summary of "#" and a name
  // leads to that record; if it is missing, there is no help.
  struct Case {
    std::string name, summary;
    bool text;
  } cases[] = {
      {"POLE_A", "Linia dla systemu", true},       {"pole_a", "Linia dla systemu", true},
      {"KART->POLE_A", "Linia dla systemu", true}, {"POLE\r\n_A\a", "Linia dla systemu", true},
      {"OGOLNA", "Tylko ogólna"_cp, true},          {"OGOLNA    12", "Tylko ogólna"_cp, true},
      {"DALEJ", "Tylko ogólna"_cp, true},           {"DONIKAD", "NIL", false},
      {"PUSTY", "Bez tekstu", false},              {"BRAK", "NIL", false},
  };
  // The help table is open in area 1, so a lookup that failed to switch back would leave another
  // area current than 7.
  xbase::workspace().select(7);
  for (const Case& c : cases) {
    Value it = item(c.name);
    EXPECT_EQ(summary(it), c.summary) << text::toUtf8(c.name);
    if (c.summary != "NIL") {
      EXPECT_EQ(recno(it) > 0, c.text) << c.name;
    }
  }
  EXPECT_EQ(xbase::workspace().current(), 7);  // the caller's area stays current
  // The table stays on the record it was on.
  helpTable().goTo(2);
  item("OGOLNA");
  EXPECT_EQ(helpTable().recno(), 2u);
  // A redirected name gets the record number of its target, so the window shows the target's text.
  EXPECT_EQ(item("DALEJ").array()->items[1].number(), item("OGOLNA").array()->items[1].number());
}

TEST_F(Help, WithoutTheTableHelpIsOffForTheProcess) {
  EXPECT_TRUE(item("POLE_A").isNil());
  EXPECT_FALSE(ui::SETHELPING());
  // The table comes too late: the failed lookup has switched help off, and area 1 is not even
  // opened.
  table({{"POLE_A", 0, "Linia", "Tekst"}});
  EXPECT_TRUE(item("POLE_A").isNil());
  EXPECT_FALSE(xbase::workspace().used(1));
}

TEST_F(Help, TheBottomRowCentresTheSummaryAndMarksALongText) {
  table({{"DLUGI", 0, "Abc", "Tekst"}, {"KROTKI", 0, "Abc", ""}});
  // The hint takes 10 columns and the summary is centred in the other 70: (70 - 3) / 2 = 33.
  // Without a text it has the whole row: (80 - 3) / 2 = 38.
  EXPECT_EQ(ui::GETHELPLINE(item("DLUGI")), std::string(33, ' ') + "Abc" + std::string(34, ' ') + " F1-POMOC ");
  EXPECT_EQ(ui::GETHELPLINE(item("KROTKI")), std::string(38, ' ') + "Abc" + std::string(39, ' '));
  // No help still gives a full row of blanks, which wipes the summary shown before.
  EXPECT_EQ(ui::GETHELPLINE(Value()), std::string(80, ' '));
  console::setPos(3, 4);
  ui::DISPHELPLINE(item("DLUGI"));
  EXPECT_EQ(row(24), std::string(33, ' ') + "Abc" + std::string(34, ' ') + " F1-POMOC");
  EXPECT_EQ(console::row(), 3);
  EXPECT_EQ(console::col(), 4);
}

TEST_F(Help, TheWindowExpandsIncludesAndDictionaryEntries) {
  // A reference is "#" and a name padded to ten characters, and all of that is replaced: after
  // WSTAWKA three blanks belong to the name and the fourth stays in the text. A name not in the
  // table is left as written.
  table({{"GLOWNA", 0, "G", "Start #WSTAWKA    i #NIEMA      koniec\r\n$KLAWISZEGETA"},
         {"WSTAWKA", 0, "W", "wstawka (#WEWN      )"},
         {"WEWN", 0, "W", "środek"_cp},
         {"SAM", 0, "S", "ja #SAM        ja"},
         {"PIERWSZY", 0, "A", "a #DRUGI      a"},
         {"DRUGI", 0, "B", "b #PIERWSZY   b"}});
  ui::HLPPUT(Value("KLAWISZEGETA"), Value("F2 lista\r\nF3 inne"));
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"GLOWNA", "Start wstawka (środek) i #NIEMA      koniec\r\nF2 lista\r\nF3 inne"_cp},
      {"SAM", "ja #SAM        ja"},
      {"PIERWSZY", "a b #PIERWSZY   b a"},
  };
  // A text already being expanded is not included again, so SAM and the loop between PIERWSZY and
  // DRUGI end with the reference left in place.
  for (const Case& c : cases) EXPECT_EQ(ui::helpWindowText(item(c.name)), c.expected) << c.name;
  // On the screen, with the bottom row's hint.
  std::string shown;
  // The screen is copied to `shown` once the scripted keys are used up; with none scripted, that
  // is the window's first read.
  readAtTheEnd(shown, 0, 25);
  keys("");
  EXPECT_TRUE(ui::DISPHELPTEXT(item("GLOWNA")));
  EXPECT_NE(shown.find("P O M O C"), std::string::npos);
  EXPECT_NE(shown.find("Start wstawka (środek) i #NIEMA      koniec"_cp), std::string::npos) << text::toUtf8(shown);
  EXPECT_NE(shown.find("F3 inne"), std::string::npos);
  EXPECT_NE(shown.find("Strzałki - przewijanie, Esc - wyjście"_cp), std::string::npos);
}

TEST_F(Help, TheWindowIsAsHighAsTheFirstParagraph) {
  table({{"TRZY", 0, "T", lines(3) + "\r\n\r\n" + lines(40)},
         {"TRZYDZIESCI", 0, "T", lines(30)},
         {"PUSTA", 0, "P", "\r\nwiersz"}});
  // Three lines before the blank one give a height of 4 and a top row of 17; thirty are capped at
  // 18, with the top at row 3. The forty lines of the second paragraph do not count.
  struct Case {
    const char* name;
    int top;  // the box's top row on 25 rows: last row - height - 3
  } cases[] = {{"TRZY", 24 - 4 - 3}, {"TRZYDZIESCI", 24 - 18 - 3}};
  console::say(10, 0, "pod oknem");
  for (const Case& c : cases) {
    std::string shown;
    readAtTheEnd(shown, 0, 25);
    keys("");
    EXPECT_TRUE(ui::DISPHELPTEXT(item(c.name)));
    std::vector<std::string> rowsShown;
    for (std::size_t at = 0, next; (next = shown.find('\n', at)) != std::string::npos; at = next + 1)
      rowsShown.push_back(shown.substr(at, next - at));
    // Stops here on a short picture, before the rows are indexed.
    ASSERT_EQ(rowsShown.size(), 25u);
    EXPECT_EQ(rowsShown[std::size_t(c.top)].substr(0, 1), "┌"_cp) << c.name;
    EXPECT_NE(rowsShown[std::size_t(c.top + 1)].find("P O M O C"), std::string::npos) << c.name;
    EXPECT_EQ(rowsShown[23].substr(0, 1), "└"_cp) << c.name;
    // Only the taller box, rows 3 to 23, covers row 10, so that case is the one that proves the
    // restoring.
    EXPECT_EQ(row(10), "pod oknem");  // the screen comes back
  }
  keys("");
  // The text begins with an empty line, so its first paragraph has no height and no window opens.
  EXPECT_FALSE(ui::DISPHELPTEXT(item("PUSTA")));
}

TEST_F(Help, KeysKeepTheirBindingsAndNoMacroFiresInTheWindow) {
  table({{"TEKST", 0, "T", lines(40)}});
  int fired = 0;
  console::setKey(console::K_F3, Value(eval::makeBlock([&fired](eval::Args&) {
                    ++fired;
                    return Value();
                  })));
  console::setKey(console::K_F5, Value(eval::makeBlock([](eval::Args&) { return Value(); })));
  std::string shown;
  readAtTheEnd(shown, 0, 25);
  // F3 is pressed while its block is bound, so `fired` would count it if the window let the macro
  // run.
  keys("{F3}{End}");
  EXPECT_TRUE(ui::DISPHELPTEXT(item("TEKST")));
  EXPECT_EQ(fired, 0);
  EXPECT_NE(shown.find("wiersz 40"), std::string::npos);  // End went to the end of the text
  EXPECT_TRUE(console::hasKey(console::K_F5));
  EXPECT_TRUE(console::hasKey(console::K_F3));
  // End had no binding before the window, so none may be left behind.
  EXPECT_FALSE(console::hasKey(console::K_END));
}

TEST_F(Help, WithoutRmakeTheEditorDoesNothing) {
  table({{"POLE_A", 0, "Linia", "Tekst"}});
  item("POLE_A");
  keys("");  // a key read would end the test
  EXPECT_TRUE(ui::EDITHELP("POLE_A"));
  ::setenv("RMAKE", "", 1);
  // An empty RMAKE counts the same as one that is not set.
  EXPECT_TRUE(ui::EDITHELP("POLE_A"));
}

TEST_F(Help, TheEditorOffersWhatTheNameHas) {
  table({{"POLE_A", 4, "A4", "x"}, {"POLE_A", 0, "A0", "x"}, {"TYLKO", 0, "T0", "x"}});
  item("POLE_A");
  ::setenv("RMAKE", "1", 1);
  // Module 4 comes before the general text. A record that exists can be changed or deleted, one
  // that is missing can only be created, so TYLKO gets one choice for the module and two for the
  // general text.
  struct Case {
    const char* name;
    std::vector<std::string> items;
  } cases[] = {
      {"POLE_A",
       {"Modyfikacja helpa dla systemu 4", "Usunięcie helpa dla systemu 4"_cp, "Modyfikacja helpa ogólnego"_cp,
        "Usunięcie helpa ogólnego"_cp}},
      {"tylko", {"Tworzenie helpa dla systemu 4", "Modyfikacja helpa ogólnego"_cp, "Usunięcie helpa ogólnego"_cp}},
      {"NOWY", {"Tworzenie helpa dla systemu 4", "Tworzenie helpa ogólnego"_cp}},
  };
  for (const Case& c : cases) {
    // The shots pile up from case to case, and the checks below read number 0.
    told.snaps.shots.clear();
    keys(std::string(ui::test::kSnap) + "{Esc}");
    EXPECT_TRUE(ui::EDITHELP(c.name));
    ASSERT_EQ(told.count(), 1u);
    EXPECT_TRUE(told.shows(0, "Help dla pola " + ui::upperText(c.name))) << c.name;
    for (const std::string& i : c.items) EXPECT_TRUE(told.shows(0, i)) << c.name << ": " << text::toUtf8(i);
  }
}

TEST_F(Help, TheEditorCreatesChangesAndDeletes) {
  table({{"POLE_A", 0, "Stara linia", "Stary tekst"}});
  item("POLE_A");
  ::setenv("RMAKE", "1", 1);
  // Create the general text of a new name: the summary, the text, Ctrl+W.
  keys("{Down}{Enter}" "Nowa linia{Enter}" "Nowy tekst{Ctrl+W}");
  EXPECT_TRUE(ui::EDITHELP("nowy"));
  // The name typed in small letters is stored in capitals, under module 0.
  ASSERT_TRUE(seek("NOWY", 0));
  EXPECT_EQ(text::trim(helpTable().get("LINIA").text()), "Nowa linia");
  EXPECT_EQ(helpTable().get("TEKST").text(), "Nowy tekst");
  // The lookup finds the new record at once, without the table being opened again.
  EXPECT_EQ(summary(item("NOWY")), "Nowa linia");

  // Esc on the summary keeps the record as it was (the general text is the
  // second choice, after creating one for the module).
  keys("{Down}{Enter}" "Inna{Esc}");
  EXPECT_TRUE(ui::EDITHELP("POLE_A"));
  ASSERT_TRUE(seek("POLE_A", 0));
  EXPECT_EQ(text::trim(helpTable().get("LINIA").text()), "Stara linia");

  // Esc after a change asks; "Nie" goes on editing, Ctrl+W then saves.
  told.snaps.shots.clear();
  // With insert on, the Z goes in front of the text; otherwise it would replace the "S" of
  // "Stary".
  console::Get::setInsertMode(true);
  keys("{Down}{Enter}{Enter}" "Z{Esc}" + std::string(uitest::kTold) + "{Ctrl+W}");
  EXPECT_TRUE(ui::EDITHELP("POLE_A"));
  ASSERT_EQ(told.count(), 1u);
  EXPECT_TRUE(told.shows(0, "Wyjście bez zapisu ?"_cp));
  ASSERT_TRUE(seek("POLE_A", 0));
  EXPECT_EQ(helpTable().get("TEKST").text(), "ZStary tekst");

  // Deletion asks first; "Tak" blanks and deletes the record.
  keys("{Down}{Down}{Enter}{Right}{Enter}");
  // Two steps down pass creating for module 4 and changing the general text. The question does not
  // start on "Tak", so Right is needed before Enter.
  EXPECT_TRUE(ui::EDITHELP("POLE_A"));
  EXPECT_FALSE(seek("POLE_A", 0));
  EXPECT_TRUE(item("POLE_A").isNil());
}

}  // namespace
