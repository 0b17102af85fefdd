// Context help and the function-key macros in the real zux on a demo
// installation whose help table holds the texts of the administration's key
// definitions: the bottom row on the menu entry, F1 in the definition form
// with an included text and the form's key list, a macro defined, saved and
// typed in a second run, and a help text written with Shift+F1 when RMAKE is
// set (read back by python3-dbf), which Shift+F1 cannot reach without it.
#include <fstream>

#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"
#include "support/help_table.hpp"
#include "demo_install.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class HelpInZux : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    zux::os::setRoot(root_.str());
    zux::tools::setUpForDemo();
    made_ = zux::testing::makeHelpTable(
        {{"_A_KLAWISZ", 4, "Definicje klawiszy funkcyjnych użytkownika"_cp, "Tekst o definicjach"},
         {"_KLAWFUN", 4, "Tekst klawisza", "Klawisze F2..F12:\r\n#_KLAWINC  \r\n$KLAWISZEGETA"},
         {"_KLAWINC", 0, "Wstawka", "Tekst dołączony do pomocy"_cp}});
    leaveDemo();
  }
  // The administration menu from the login.
  static constexpr const char* kAdmin = "ADMIN{Enter}A";

  bool made_ = false;
};

TEST_F(HelpInZux, TheMenuEntryShowsItsSummaryAndTheFormItsHelpWindow) {
  ASSERT_TRUE(made_);
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run(std::string(kAdmin) + "{Down*4}"), 0) << errors();
  EXPECT_TRUE(shows("Definicje klawiszy funkcyjnych użytkownika"_cp)) << dump();
  EXPECT_TRUE(shows(" F1-POMOC")) << dump();
  EXPECT_EQ(run(std::string(kAdmin) + "4{F1}"), 0) << errors();
  EXPECT_TRUE(shows("P O M O C")) << dump();
  EXPECT_TRUE(shows("Tekst dołączony do pomocy"_cp)) << dump();
  EXPECT_FALSE(shows("$KLAWISZEGETA")) << dump();
  EXPECT_FALSE(shows("#_KLAWINC")) << dump();
}

TEST_F(HelpInZux, AMacroDefinedInTheFormIsTypedInTheNextRun) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run(std::string(kAdmin) + "4{Down}ABC{Ctrl+W}"), 0) << errors();
  std::vector<zux::eval::MemEntry> saved;
  if (auto entries = zux::eval::readMemFile((work_ / "FKDEF.MEM").string())) saved = *entries;
  std::string f3;
  for (const auto& e : saved)
    if (zux::eval::upper(e.name) == "DEFMEM3") f3 = e.value.text();
  EXPECT_EQ(f3, "ABC") << dump();
  EXPECT_EQ(run(std::string(kAdmin) + "4{F3}"), 0) << errors();
  EXPECT_TRUE(shows(" F2: ABC")) << dump();
}

TEST_F(HelpInZux, ShiftF1WritesAHelpTextOnlyWithRmake) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // Without RMAKE Shift+F1 on "5 Ustawianie hasła" changes nothing.
  EXPECT_EQ(run(std::string(kAdmin) + "{Down*5}"), 0) << errors();
  const std::string before = dump();
  EXPECT_EQ(run(std::string(kAdmin) + "{Down*5}{Shift+F1}"), 0) << errors();
  EXPECT_EQ(dump(), before);
  runEnv_ = "RMAKE=1";
  EXPECT_EQ(run(std::string(kAdmin) + "{Down*5}{Shift+F1}{Down}{Enter}" + utf8("Zmiana hasła{Enter}Jak zmienić hasło"_cp) + "{Ctrl+W}{F1}"),
            0)
      << errors();
  EXPECT_TRUE(shows("Jak zmienić hasło"_cp)) << dump();
  std::vector<std::string> rows = tableRows("TAVOHELP.DBF", "POLE,SYSTEM,LINIA");
  EXPECT_NE(std::find(rows.begin(), rows.end(), utf8("AD_ZMHAS|0|Zmiana hasła"_cp)), rows.end())
      << ::testing::PrintToString(rows);
}

}  // namespace

// The demo installation as zux-demo makes it, with no table added by hand:
// its help table answers a new user on the main screens.
namespace {

using HelpOnTheDemo = Zux;

TEST_F(HelpOnTheDemo, TheInstallationMakesTheHelpTableWithTheModulesTexts) {
  EXPECT_FALSE(findNoCase("TAVOHELP.NTX").empty());
  std::vector<std::string> rows = tableRows("TAVOHELP.DBF", "POLE,SYSTEM,LINIA");
  for (const std::string& row :
       {"FK_DOWODY|4|Wprowadzanie dowodów księgowych do paczek i ich księgowanie"_cp,
        "EW_KLAWDOW|4|Klawisze wprowadzania dowodów"_cp, "_L_ZAKOŃCZ|4|Zakończenie pracy z ewidencją"_cp})
    EXPECT_NE(std::find(rows.begin(), rows.end(), utf8(row)), rows.end()) << ::testing::PrintToString(rows);
}

// Each main screen, reached by the keys a user types, shows its item's summary
// with the F1 marker, and F1 there opens the help window with the item's text.
TEST_F(HelpOnTheDemo, F1AnswersOnTheMainScreens) {
  ASSERT_FALSE(startUpMissing()) << errors();
  fs::create_directories(root_.path() / "PK1");
  // A new package in \PK1, month, identifier, document D1 with the journal and
  // dates offered: the entry form's bar.
  const std::string entryBar = "ADMIN{Enter}11{Enter}\\PK1{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}";
  struct Case {
    const char* where;
    std::string keys;
    bool fresh;                       // each run on a new installation (the run makes a package)
    std::vector<std::string> bottom;  // the summary row (code page 852)
    std::vector<std::string> window;  // in the F1 window
  };
  const std::vector<Case> cases = {
      {"main menu", "ADMIN{Enter}{Down}", false, {"Wprowadzanie dowodów księgowych do paczek i ich księgowanie"_cp, " F1-POMOC"},
       {"P O M O C", "Po wybraniu \"Wprowadzanie dowodów\""_cp}},
      {"documents menu", "ADMIN{Enter}1{Down*5}", false, {"Księgowanie paczek dowodów do ksiąg roku"_cp, " F1-POMOC"},
       {"klawiszem Ctrl+F2 w ewidencji dowodów"_cp}},
      {"document entry", entryBar, true, {"Szukanie dowodu lub pozycji paczki", " F1-POMOC"},
       {"Alt+F6    dopisanie nowego dowodu", "Ctrl+F2   kontrola paczki"}},
      {"registers menu", "ADMIN{Enter}2{Down*3}", false, {"Plan kont: konta z obrotami i saldami", " F1-POMOC"},
       {"nowe konto dopisuje"}},
      {"register bar", "ADMIN{Enter}23", false, {"Szukanie zapisu ewidencji", " F1-POMOC"},
       {"Pasek ewidencji: strzałki w lewo i w prawo"_cp, "pierwsza litera nazwy akcji"}},
      {"printouts menu", "ADMIN{Enter}3{Down*4}", false, {"Wydruki z kartoteki sald i obrotów"_cp, " F1-POMOC"},
       {"zestawienia obrotów i sald"_cp}},
      // A report's form, on the screen: the account range (a dialog window
      // has no summary row).
      {"report form", "ADMIN{Enter}313E", false, {}, {"Konto, od którego zaczyna się wydruk"_cp}},
      {"financial reports", "ADMIN{Enter}4{Down}", false, {"Wydruk naliczonego raportu finansowego"_cp, " F1-POMOC"},
       {"raport trzeba wcześniej naliczyć"_cp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    auto fresh = [&] {
      if (!c.fresh) return;
      freshInstallation();
      fs::create_directories(root_.path() / "PK1");
    };
    fresh();
    EXPECT_EQ(run(c.keys), 0) << errors();
    for (const std::string& s : c.bottom) EXPECT_TRUE(shows(s)) << s << "\n" << dump();
    fresh();
    EXPECT_EQ(run(c.keys + "{F1}"), 0) << errors();
    EXPECT_TRUE(shows("P O M O C")) << dump();
    for (const std::string& s : c.window) EXPECT_TRUE(shows(s)) << s << "\n" << dump();
  }
}

// With RMAKE set the administrator's Shift+F1 on a main-menu item offers a
// general text beside the module's, and writes it through the text editor,
// Polish letters kept.
TEST_F(HelpOnTheDemo, ShiftF1WritesTheFirstGeneralText) {
  ASSERT_FALSE(startUpMissing()) << errors();
  runEnv_ = "RMAKE=1";
  EXPECT_EQ(run("ADMIN{Enter}{Down}{Shift+F1}"), 0) << errors();
  EXPECT_TRUE(shows("Help dla pola FK_DOWODY")) << dump();
  EXPECT_TRUE(shows("Modyfikacja helpa dla systemu 4")) << dump();
  EXPECT_TRUE(shows("Tworzenie helpa ogólnego"_cp)) << dump();
  const std::string create = "ADMIN{Enter}{Down}{Shift+F1}{Down*2}{Enter}" + utf8("Dowody ogólnie{Enter}"_cp);
  EXPECT_EQ(run(create), 0) << errors();
  EXPECT_TRUE(shows("P O M O C dla FK_DOWODY")) << dump();
  // The run that ended in the editor left its new record behind: start again.
  freshInstallation();
  EXPECT_EQ(run(create + utf8("Żółta paczka{Ctrl+W}"_cp)), 0) << errors();
  std::vector<std::string> rows = tableRows("TAVOHELP.DBF", "POLE,SYSTEM,LINIA,TEKST");
  EXPECT_NE(std::find(rows.begin(), rows.end(), utf8("FK_DOWODY|0|Dowody ogólnie|Żółta paczka"_cp)), rows.end())
      << ::testing::PrintToString(rows);
}

}  // namespace
