// The form engine end to end on the headless console: a register of document
// lines under their headers (tables built by code), driven by key scripts and
// read back from the screen and the tables.
#include <gtest/gtest.h>

#include "data/trace.hpp"
#include "form_fixture.hpp"
#include "ui/help.hpp"

namespace zux::registers::test {
namespace {

class Form : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    tables({{"D001", "Faktura pierwsza"}, {"D002", "Faktura druga"}, {"D003", "Bez pozycji"}},
           {{"D001", 1, "Towar A", 10}, {"D001", 2, "Towar B", 20}, {"D002", 1, "Usługa X"_cp, 30}});
    snaps.install();
  }
  int runTwoParts(const std::string& script, bool refresh = true) {
    SETPCARGO(lineColumns());
    SETNCARGO(headerColumns());
    afterStart([refresh] { SETREFRESH(refresh); });
    keys(script);
    return NFORM(twoParts());
  }
  Snaps snaps;
};

TEST_F(Form, NextMovesTheHeaderAndTheListShowsItsLinesWhicheverPartIsActive) {
  int exit = runTwoParts(std::string(kSnap) + "N" + kSnap + "{F2}N" + kSnap + "P" + kSnap + "{Esc}");
  EXPECT_EQ(exit, 1);
  ASSERT_EQ(snaps.shots.size(), 4u);
  // At the start: the first header and its two lines, the first highlighted.
  EXPECT_EQ(snaps.at(0, 5), "  Dokument: D001    Opis: Faktura pierwsza");
  EXPECT_EQ(snaps.at(0, 10), " >  1  Towar A                    10.00");
  EXPECT_EQ(snaps.at(0, 11), "    2  Towar B                    20.00");
  EXPECT_EQ(snaps.at(0, 12), "");
  // "Następny" with the list active: the next header, its line.
  EXPECT_EQ(snaps.at(1, 5), "  Dokument: D002    Opis: Faktura druga");
  EXPECT_EQ(snaps.at(1, 10), " >  1  Usługa X                   30.00"_cp);
  EXPECT_EQ(snaps.at(1, 11), "");
  // With the header active: a header without lines leaves the list empty.
  EXPECT_EQ(snaps.at(2, 5), "  Dokument: D003    Opis: Bez pozycji");
  EXPECT_EQ(snaps.at(2, 10), "");
  EXPECT_EQ(snaps.at(3, 5), "  Dokument: D002    Opis: Faktura druga");
  EXPECT_EQ(snaps.at(3, 10), "    1  Usługa X                   30.00"_cp);
  // The bar on row 2, all ten items for a user with right level 4.
  EXPECT_EQ(snaps.at(0, 2), "Szukaj Następny Poprzedni Dopisz Aktualizuj Kasuj Różne Wydrukuj F-spec Zakończ"_cp);
}

TEST_F(Form, AddRepeatsUntilEscEachRecordStartingWithTheValuesOfTheOneBefore) {
  // The form's own variables tell what the last action wrote.
  Value nurek, written, mode;
  snaps.probe = [&] {
    nurek = eval::varGet("NUREK");
    written = eval::varGet("WSK_REPL");
    mode = eval::varGet("F");
  };
  // The first new line from line 1 (LP typed, the text changed), the second
  // from the first new one (LP typed, the text kept); Esc ends the adding.
  runTwoParts("D3{Enter}Towar C{Enter}{Enter}" + std::string(kSnap) + "4{Enter}{Enter}{Enter}{Esc}" + kSnap + "{Esc}");
  EXPECT_EQ(lines(), (std::vector<std::string>{"D001 1 Towar A 10.00", "D001 2 Towar B 20.00", "D001 3 Towar C 10.00",
                                               "D001 4 Towar C 10.00", "D002 1 Usługa X 30.00"_cp}));
  ASSERT_EQ(snaps.shots.size(), 2u);
  // While adding, the bar row tells how to give up.
  EXPECT_EQ(snaps.at(0, 2), " Esc- rezygnacja z dopisywania");
  // Afterwards the bar is back and the last new line is current, on the row the
  // current line had before ("«": the lines before it are above the page).
  EXPECT_EQ(snaps.at(1, 2).substr(0, 6), "Szukaj");
  EXPECT_EQ(snaps.at(1, 10), " >  4  Towar C                    10.00" + std::string(22, ' ') + "«"_cp);
  EXPECT_EQ(snaps.at(1, 11), "");
  EXPECT_EQ(nurek.number(), 5);  // the last record added
  EXPECT_TRUE(written.logical());
  EXPECT_EQ(mode.text(), "D");
  // They are the form's private variables: gone with it.
  EXPECT_FALSE(eval::varExists("NUREK"));
  EXPECT_FALSE(eval::varExists("WSK_REPL"));
}

TEST_F(Form, DeletingTheLastRecordOfTheScopeLeavesThePartEmptyAtPositionZero) {
  int position = -1;
  bool inScope = true;
  snaps.probe = [&] {
    position = GETPOSITION();
    inScope = F_ISINSCOPE();
  };
  // To the second document (one line), delete it ("Kasowanie" is offered first).
  runTwoParts("N{Down}K{Enter}" + std::string(kSnap) + "Z");
  EXPECT_EQ(lines(), (std::vector<std::string>{"D001 1 Towar A 10.00", "D001 2 Towar B 20.00"}));
  EXPECT_EQ(position, 0);
  EXPECT_FALSE(inScope);
  EXPECT_EQ(snaps.at(0, 10), "");
  // "Aktualizuj" and "Kasuj" do nothing in an empty part: no dialog opens.
  keys("AK" + std::string(kSnap) + "{Esc}");
  snaps.shots.clear();
  SETPCARGO(lineColumns());
  SETNCARGO(headerColumns());
  FormDefinition d = twoParts();
  afterStart([] { SETREFRESH(true); });
  NFORM(d);
  ASSERT_EQ(snaps.shots.size(), 1u);
  EXPECT_EQ(snaps.at(0, 5), "  Dokument: D002    Opis: Faktura druga");
  EXPECT_EQ(snaps.at(0, 2).substr(0, 6), "Szukaj");
}

TEST_F(Form, LeavingAndOpeningAgainLandsOnTheSameRecord) {
  // Down to the second line, "Zakończ".
  EXPECT_EQ(runTwoParts("{Down}Z"), 0);
  EXPECT_EQ(GETEXIT().number(), 0);
  Value lp;
  snaps.probe = [&] { lp = xbase::workspace().area().get("LP"); };
  runTwoParts(std::string(kSnap) + "{Esc}");
  EXPECT_EQ(lp.number(), 2);
  // The page is filled from the top: the record before it stands above it.
  EXPECT_EQ(snaps.at(0, 10), "    1  Towar A                    10.00");
  EXPECT_EQ(snaps.at(0, 11), " >  2  Towar B                    20.00");
}

TEST_F(Form, WithoutRightLevelFourThereIsNoAddingChangingOrDeleting) {
  rights('5');
  runTwoParts(std::string(kSnap) + "DAK" + kSnap + "{Esc}");
  EXPECT_EQ(snaps.at(0, 2), "Szukaj Następny Poprzedni Różne Wydrukuj F-spec Zakończ"_cp);
  // The letters of the missing items choose nothing.
  EXPECT_EQ(snaps.shots[1], snaps.shots[0]);
  EXPECT_EQ(lines().size(), 3u);
}

TEST_F(Form, AFilterTypedUnderRozneNarrowsTheListAndOneCallingAnImpureFunctionIsRefused) {
  // A register over every line with a condition scope offers "Filtr".
  SETPCARGO(lineColumns());
  FormDefinition d = oneList();
  d.scope = Value(".T.");
  keys(std::string("R") + kSnap + "{Enter}{Ctrl+Y}KWOTA > 15{Enter}" + kSnap +
       // Refused: a function with side effects, and a text that is no condition.
       "R{Enter}{Ctrl+Y}TR35SET('x', 1){Enter}" + kSnap + "{Enter}{Ctrl+Y}KWOTA{Enter}{Enter}{Esc}" + kSnap + "{Esc}");
  NFORM(d);
  ASSERT_EQ(snaps.shots.size(), 4u);
  auto has = [&](std::size_t shot, const std::string& text) {
    for (const std::string& r : snaps.shots[shot])
      if (r.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(0, "Filtr"));
  EXPECT_TRUE(has(0, "Porządek"_cp));
  EXPECT_EQ(snaps.at(1, 10), " >  2  Towar B                    20.00");
  EXPECT_EQ(snaps.at(1, 11), "    1  Usługa X                   30.00"_cp);
  EXPECT_EQ(snaps.at(1, 12), "");
  EXPECT_TRUE(has(2, "Błędny warunek filtru:"_cp));
  EXPECT_TRUE(has(2, "TR35SET('x', 1)"));
  EXPECT_FALSE(data::TR35EXIST("x"));
  // Both refused, Esc on the prompt: the list stays as the first filter left it.
  EXPECT_EQ(snaps.at(3, 10), " >  2  Towar B                    20.00");
  EXPECT_EQ(snaps.at(3, 11), "    1  Usługa X                   30.00"_cp);
  EXPECT_EQ(snaps.at(3, 12), "");
}

TEST_F(Form, TheMarksShowAtTheRightRows) {
  tables({{"D001", "Faktura"}}, {{"D001", 1, "a", 1}, {"D001", 2, "b", 2}, {"D001", 3, "c", 3}, {"D001", 4, "d", 4},
                                 {"D001", 5, "e", 5}});
  SETPCARGO(lineColumns(false));
  // A page of three rows: the first page, then the fourth line at its foot, then
  // a click on the page's first row (two records up).
  keys(std::string(kSnap) + "{Down*3}" + kSnap + "{Click 10 20}" + kSnap + "{Esc}");
  NFORM(oneList(10, 12));
  ASSERT_EQ(snaps.shots.size(), 3u);
  // The marks stand right of the list (column 61): "«" records above, "»" below.
  auto line = [](bool lit, int n, const std::string& mark = {}) {
    std::string r = std::string(" ") + (lit ? ">" : " ") + "  " + std::to_string(n) + "  " + std::string(1, char('a' + n - 1)) +
                    std::string(27, ' ') + std::to_string(n) + ".00";
    return mark.empty() ? r : r + std::string(22, ' ') + mark;
  };
  const std::string up = "«"_cp, down = "»"_cp;
  EXPECT_EQ(snaps.at(0, 10), line(true, 1));
  EXPECT_EQ(snaps.at(0, 11), line(false, 2));
  EXPECT_EQ(snaps.at(0, 12), line(false, 3, down));
  EXPECT_EQ(snaps.at(1, 10), line(false, 2, up));
  EXPECT_EQ(snaps.at(1, 11), line(false, 3));
  EXPECT_EQ(snaps.at(1, 12), line(true, 4, down));
  EXPECT_EQ(snaps.at(2, 10), line(true, 2, up));
  EXPECT_EQ(snaps.at(2, 12), line(false, 4, down));
}

TEST_F(Form, ATableThatCannotBeOpenedEndsTheFormCleanly) {
  for (bool header : {false, true}) {
    SCOPED_TRACE(header ? "the header's table" : "the list's table");
    FormDefinition d = header ? twoParts() : oneList();
    if (header) d.nTable = 239;  // no such table in the catalogue
    else d.table = 239;
    SETPCARGO(lineColumns());
    SETNCARGO(headerColumns());
    snaps.shots.clear();
    keys(std::string(kSnap) + "{Enter}");
    EXPECT_EQ(NFORM(d), 1);
    // The open service told why; nothing is left open.
    ASSERT_EQ(snaps.shots.size(), 1u);
    bool told = false;
    for (const std::string& r : snaps.shots[0]) told |= r.find("Próba otwarcia nieznanego zbioru"_cp) != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_FALSE(xbase::workspace().used(kLines));
    EXPECT_FALSE(xbase::workspace().used(kHeaders));
  }
}

TEST_F(Form, AScopeWithoutRecordsIsAnEmptyPartThatStillTakesNewRecords) {
  FormDefinition empty = oneList();
  empty.scope = Value("'D009'");
  Value cols = lineColumns(false);
  cols.array()->items[3].array()->items[2] = Value(eval::compileBlock("{|| 'D009'}"));
  SETPCARGO(cols);
  // Movements, change and delete do nothing; then a new line (blank to start with).
  keys("{Down}{Up}{PgDn}{PgUp}{Home}{End}AK" + std::string(kSnap) + "D5{Enter}Nowa{Enter}1{Enter}{Esc}" + kSnap +
       "{Esc}");
  NFORM(empty);
  ASSERT_EQ(snaps.shots.size(), 2u);
  EXPECT_EQ(snaps.at(0, 10), "");
  EXPECT_EQ(snaps.at(0, 2).substr(0, 6), "Szukaj");
  EXPECT_EQ(snaps.at(1, 10), " >  5  Nowa                        1.00");
  EXPECT_EQ(lines().back(), "D009 5 Nowa 1.00");
}

TEST_F(Form, AGroupLongerThanTheKeyIsCutToTheKey) {
  SETPCARGO(lineColumns(false));
  FormDefinition d = oneList();
  // The key is seven characters (NRDOK + STR(LP,3)): the typed group stops there.
  keys("R{Enter}D001  1999" + std::string(kSnap) + "{Esc}");
  NFORM(d);
  ASSERT_EQ(snaps.shots.size(), 1u);
  EXPECT_EQ(snaps.at(0, 10), " >  1  Towar A                    10.00");
  EXPECT_EQ(snaps.at(0, 11), "");
  // A register's own scope longer than the key holds no record.
  SETPCARGO(lineColumns(false));
  afterStart([] { SETS_FP(Value("'D001  1XYZ'")); });
  snaps.shots.clear();
  keys(std::string(kSnap) + "{Esc}");
  NFORM(d);
  EXPECT_EQ(snaps.at(0, 10), "");
}

TEST_F(Form, TheHeaderBoxOverTheListLeavesTheListTheRowsOutsideIt) {
  SETPCARGO(lineColumns());
  SETNCARGO(headerColumns());
  FormDefinition d = twoParts();
  d.top = 4;  // the list from row 4, the header box on rows 4 to 6 over it
  d.nTop = 4;
  d.nBottom = 6;
  d.box = std::array<int, 4>{4, 0, 6, 79};
  keys(std::string(kSnap) + "{F2}" + kSnap + "{F2}" + kSnap + "{Esc}");
  NFORM(d);
  ASSERT_EQ(snaps.shots.size(), 3u);
  EXPECT_EQ(snaps.at(0, 4), " >  1  Towar A                    10.00");
  EXPECT_EQ(snaps.at(0, 5), "    2  Towar B                    20.00");
  // The header active: its box on rows 4 to 6, the list below it with its
  // current line still marked.
  EXPECT_EQ(snaps.at(1, 4), "  Dokument: D001    Opis: Faktura pierwsza");
  EXPECT_EQ(snaps.at(1, 5), "");
  EXPECT_EQ(snaps.at(1, 7), " >  1  Towar A                    10.00");
  EXPECT_EQ(snaps.at(1, 8), "    2  Towar B                    20.00");
  EXPECT_TRUE(GETSLAVEAREA() == false);  // the last switch started from the header
  // Back to the list: all its rows again.
  EXPECT_EQ(snaps.at(2, 4), " >  1  Towar A                    10.00");
  EXPECT_EQ(snaps.at(2, 7), "");
}

TEST_F(Form, AFormWithAHeaderPartTellsAboutF2InTheKeyHelp) {
  ui::HLPINIT();
  ui::HLPPUT(Value("KLAWISZEFUNKCYJNE"), Value("Klawisze funkcyjne\r\nF3        inne"));
  runTwoParts("{Esc}");
  const Value once = ui::HLPGET(Value("KLAWISZEFUNKCYJNE"));
  runTwoParts("{Esc}");
  // The second form finds the lines there and adds nothing.
  EXPECT_EQ(ui::HLPGET(Value("KLAWISZEFUNKCYJNE")).text(), once.text());
  ui::HLPINIT();
  std::string rule;
  for (int i = 0; i < 76; ++i) rule += "─"_cp;
  EXPECT_EQ(once.text(), "Klawisze funkcyjne\r\n" + rule +
                             "\r\nF2        przełączanie aktywnej części ewidencji między część nagłówkową,"_cp +
                             "\r\n          a część specyfikacji\r\nF3        inne"_cp);
}

TEST_F(Form, AOneRecordFormPagesByFifteen) {
  std::vector<Line> many;
  for (int i = 1; i <= 20; ++i) many.push_back({"D001", i, "x", double(i)});
  tables({{"D001", "Faktura"}}, many);
  std::vector<int> seen;
  snaps.probe = [&] { seen.push_back(int(xbase::workspace().area().get("LP").number())); };
  SETPCARGO(lineColumns(false));
  FormDefinition d = oneList(10, 10);
  d.rows = 0;
  keys("{PgDn}" + std::string(kSnap) + "{PgDn}" + kSnap + "{PgDn}" + kSnap + "{PgUp}" + kSnap + "{Esc}");
  NFORM(d);
  EXPECT_EQ(seen, (std::vector<int>{16, 20, 20, 5}));
  EXPECT_EQ(snaps.at(3, 10), "    5  x                           5.00");
}

TEST_F(Form, PagesMoveByAPageWithinTextAndConditionScopes) {
  std::vector<Line> eight;
  for (int i = 1; i <= 8; ++i) eight.push_back({"D001", i, std::string(1, char('a' + i - 1)), double(i)});
  tables({{"D001", "Faktura"}}, eight);
  struct Case {
    const char* scope;
    const char* keys;
    std::vector<std::pair<int, int>> seen;  // the current line and its row in the page, at each snapshot
  } cases[] = {
      {"'D001'", "{PgDn}@{PgDn}@{PgDn}@{PgUp}@{PgUp}@{PgUp}@",
       {{4, 0}, {7, 0}, {8, 2}, {5, 2}, {2, 1}, {1, 0}}},
      {"LP % 2 == 1", "{PgDn}@{PgDn}@{PgUp}@{Down}{PgDn}@",
       {{7, 0}, {7, 0}, {1, 0}, {7, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    std::vector<std::pair<int, int>> seen;
    snaps.probe = [&] { seen.push_back({int(xbase::workspace().area().get("LP").number()), GETPOSITION()}); };
    std::string script;
    for (const char* k = c.keys; *k; ++k) script += *k == '@' ? std::string(kSnap) : std::string(1, *k);
    keys(script + "{Esc}{Esc}{Esc}");
    SETPCARGO(lineColumns(false));
    FormDefinition d = oneList(10, 12);
    d.scope = Value(c.scope);
    NFORM(d);
    EXPECT_EQ(seen, c.seen);
  }
}

TEST_F(Form, TheExitActionLeavesAtOnceAndLeavesAnEscBehind) {
  SETPCARGO(lineColumns(false));
  console::setKey(console::K_F6, Value(eval::compileBlock("{|| F_EXIT(), TR35SET('po', 1)}")));
  keys("{Down}{F6}");
  EXPECT_EQ(NFORM(oneList()), 1);
  console::setKey(console::K_F6, Value());
  EXPECT_FALSE(data::TR35EXIST("po"));  // nothing after F_EXIT ran
  EXPECT_EQ(GETEXIT().number(), 1);
  EXPECT_FALSE(xbase::workspace().used(kLines));  // the table was closed
  EXPECT_EQ(data::TR35GET(std::to_string(kLines)).text(), "D001  2");  // and its place remembered
  EXPECT_EQ(console::inkey(), console::K_ESC);
}

TEST_F(Form, AFormOpenedWithinAnotherGivesItsWorkingColumnsBack) {
  Value outer, after;
  console::setKey(console::K_F6, Value(eval::makeBlock([&](eval::Args&) {
                    outer = GETCARGO();
                    NFORM(oneList());
                    after = GETCARGO();
                    return Value();
                  })));
  // The header active (its columns the working copy), then a form in a hot key.
  runTwoParts("{F2}{F6}{Esc}{Esc}");
  console::setKey(console::K_F6, Value());
  ASSERT_TRUE(outer.isArray());
  EXPECT_EQ(after.array(), outer.array());
  EXPECT_EQ(outer.array(), GETCARGON().array());
}

TEST_F(Form, TheEnclosingFormGoesOnAsItWasAfterAFormOpenedWithinIt) {
  // The outer register shows the lines of D001 with a display epilog of its own;
  // a hot key opens a register over the same table with slots of its own.
  std::vector<std::string> epilogs;
  Value innerExit;
  console::setKey(console::K_F6, Value(eval::makeBlock([&](eval::Args&) {
                    BLCHANGE(8, Value(), Value(), Value(eval::makeBlock([&](eval::Args&) {
                               epilogs.push_back("inner");
                               return Value();
                             })));
                    SETPCARGO(lineColumns(false));
                    FormDefinition d = oneList();
                    d.scope = Value("'D002'");
                    NFORM(d);
                    innerExit = GETEXIT();
                    return Value();
                  })));
  BLCHANGE(8, Value(), Value(), Value(eval::makeBlock([&](eval::Args&) {
             epilogs.push_back("outer");
             return Value();
           })));
  std::vector<std::size_t> seen;  // how many epilogs had run at each snapshot
  snaps.probe = [&] { seen.push_back(epilogs.size()); };
  // Down to line 2, the inner form ("Zakończ"), then Up, and a new line
  // written through the outer form's table and scope.
  runTwoParts("{Down}" + std::string(kSnap) + "{F6}Z" + kSnap + "{Up}" + kSnap + "D7{Enter}{Ctrl+Y}Nowa{Enter}{Enter}{Esc}" +
              kSnap + "{Esc}");
  console::setKey(console::K_F6, Value());
  ASSERT_EQ(snaps.shots.size(), 4u);
  EXPECT_EQ(innerExit.number(), 0);
  // The screen and the place as they were before the inner form.
  EXPECT_EQ(snaps.shots[1], snaps.shots[0]);
  EXPECT_EQ(snaps.at(2, 10), " >  1  Towar A                    10.00");
  EXPECT_EQ(snaps.at(3, 10), " >  7  Nowa                       10.00" + std::string(22, ' ') + "«"_cp);
  EXPECT_EQ(lines(), (std::vector<std::string>{"D001 1 Towar A 10.00", "D001 2 Towar B 20.00", "D001 7 Nowa 10.00",
                                               "D002 1 Usługa X 30.00"_cp}));
  // The outer form's epilog went on; the inner one's stayed with the inner form.
  EXPECT_EQ(epilogs.back(), "outer");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_GT(std::count(epilogs.begin(), epilogs.begin() + long(seen[1]), "inner"), 0);
  EXPECT_GT(epilogs.size(), seen[1]);
  EXPECT_EQ(std::count(epilogs.begin() + long(seen[1]), epilogs.end(), "inner"), 0);
}

TEST_F(Form, PrintingUsesTheStandardPrintoutOnlyWhenTheRegisterAsksForIt) {
  auto told = [&](std::size_t shot, const std::string& text) {
    for (const std::string& r : snaps.shots.at(shot))
      if (r.find(text) != std::string::npos) return true;
    return false;
  };
  // Without the standard print the register's own print action: the report
  // dialog over the register's print bodies.
  SETPCARGO(lineColumns(false));
  keys("W" + std::string(kSnap) + "{Esc}{Esc}");
  NFORM(oneList());
  ASSERT_EQ(snaps.shots.size(), 1u);
  EXPECT_TRUE(told(0, "Ekran"));
  // With it, the report dialog; the screen preview shows the standard
  // printout of the page-sum writer.
  snaps.shots.clear();
  SETPCARGO(lineColumns(false));
  afterStart([] { SETSTDPRINT(true); });
  // Keys typed ahead would reach the writer's Esc check: the screen is taken
  // when the script has run out, each later wait answered with Esc.
  keys("W" + std::string(kSnap) + "{Enter}");
  std::string shown;
  int waits = 0;
  console::setInputEndedHandler([&]() -> int {
    if (++waits > 10) throw KeysRanOut();
    if (shown.empty())
      for (int r = 0; r < 25; ++r) shown += row(r) + "\n";
    return console::K_ESC;
  });
  NFORM(oneList());
  console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
  ASSERT_EQ(snaps.shots.size(), 1u);
  EXPECT_TRUE(told(0, "Ekran"));
  EXPECT_NE(shown.find("Wydruk ewidencji"), std::string::npos) << shown;
}

// With FLAGMTEWID the form runs under the menu bar on the first row; without
// it under the text bar.
TEST_F(Form, TheWindowedVariantIsTakenWhenAsked) {
  eval::varSet("FLAGMTEWID", Value(true));
  SETPCARGO(lineColumns());
  SETNCARGO(headerColumns());
  keys(std::string(kSnap) + "{Esc}");
  EXPECT_EQ(MTANFORM(twoParts()), 1);
  ASSERT_EQ(snaps.shots.size(), 1u);
  EXPECT_EQ(snaps.at(0, 0).substr(0, 19), " Szukaj  Następny  "_cp);
  EXPECT_EQ(snaps.at(0, 2).find("Szukaj"), std::string::npos);
  eval::varSet("FLAGMTEWID", Value(false));
  SETPCARGO(lineColumns());
  SETNCARGO(headerColumns());
  keys(std::string(kSnap) + "{Esc}");
  EXPECT_EQ(MTANFORM(twoParts()), 1);
  ASSERT_EQ(snaps.shots.size(), 2u);
  EXPECT_EQ(snaps.at(1, 2).substr(0, 6), "Szukaj");
}

}  // namespace
}  // namespace zux::registers::test

