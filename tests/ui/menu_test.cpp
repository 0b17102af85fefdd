// Menus as the user sees them: the pop-up and bar menus walked by keys, by
// selection letters and by the typed-ahead keys of the KEYB= word; word menus,
// the scroll bar, the array mark list and the context menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/console/keys.hpp"
#include "platform/eval/typed.hpp"
#include "ui/application.hpp"
#include "ui/frame.hpp"
#include "ui/menu.hpp"
#include "ui/screen_rows.hpp"
#include "ui/support.hpp"
#include "support/help_table.hpp"
#include "ui_fixture.hpp"

using namespace zux;
using namespace zux::literals;
using eval::Value;

namespace {

Value texts(std::vector<std::string> items) { return Value::array(std::vector<Value>(items.begin(), items.end())); }

class Menu : public uitest::Screen {
 protected:
  Value mainItems = texts({"1 Dowody", "", "2 Raporty", "3 Koniec"});
};

TEST_F(Menu, PopUpIsDrawnActiveThenLeftInactiveWithTheChoice) {
  keys("{Down}{Enter}");
  EXPECT_EQ(ui::VACHOICE(3, 10, mainItems, std::nullopt, "MENU"), 3);  // the empty item is skipped, not counted
  EXPECT_EQ(rows(3, 5, 10), R"(┌── MENU ───┐
│ 1 Dowody  │
│ 2 Raporty │
│ 3 Koniec  │
└───────────┘
)"_cp);
  // The chosen item stays in the inactive current colour, the others in the menu colour.
  EXPECT_NE(console::shownCell(5, 12).attr, console::shownCell(4, 12).attr);
}

TEST_F(Menu, WhileOpenTheFrameIsDoubleAndTheCurrentItemHighlighted) {
  keys("{Down}");
  EXPECT_THROW(ui::VACHOICE(3, 10, mainItems, 4, "MENU"), uitest::KeysRanOut);
  EXPECT_EQ(rows(3, 2, 10), R"(╔══ MENU ═══╗
║ 1 Dowody  ║
)"_cp);
  // Started on position 4 ("3 Koniec"), Down wrapped to the first item.
  EXPECT_NE(console::shownCell(4, 12).attr, console::shownCell(6, 12).attr);
}

// F1 shows the current item in the colour of list items while its help text is
// up; the item is the current one again afterwards.
TEST_F(Menu, F1ShowsTheItemInTheListColourUnderItsHelp) {
  zux::testing::HelpInstallation help({{"M_DOWODY", 0, "Dowody", "Wprowadzanie dowodów"_cp}});
  ASSERT_TRUE(help.made());
  console::Attr underHelp = 0;
  bool shown = false;
  // Looked at in the help window (then Esc), and back in the menu (then Enter).
  zux::testing::keysAfterLooks(
      {console::K_ESC, console::K_ENTER},
      [&] {
        if (shown) return;
        shown = rows(17, 7).find("Wprowadzanie dowodów"_cp) != std::string::npos;
        underHelp = console::shownCell(4, 12).attr;
      },
      []() -> int { throw uitest::KeysRanOut(); });
  keys("{F1}");
  EXPECT_EQ(ui::VACHOICE(3, 10, mainItems, std::nullopt, "MENU", Value("M_DOWODY")), 1);
  EXPECT_TRUE(shown);
  EXPECT_EQ(underHelp, console::ColorSpec::parse(ui::C_I(), {})[console::CLR_STANDARD]);
}

TEST_F(Menu, KeysOfThePopUpMenu) {
  struct Case {
    const char* keys;
    int result;
  } cases[] = {
      {"{Enter}", 1},         {"{Up}{Enter}", 4},  {"{Down*3}{Enter}", 1},  {"{End}{Enter}", 4},
      {"{PgDn}{PgUp}{Enter}", 1}, {"{Right}{Enter}", 3}, {"{Left}{Enter}", 4}, {"3", 4},
      {"2", 3},               {"x{Down}{Enter}", 3}, {"{Esc}", 0},        {"{Down}{Esc}", 0},
      {"{WheelDown}{Enter}", 3}, {"{DblClick 6 14}", 4}, {"{Click 5 14}{Enter}", 3}, {"{Key 1007}", 0},
  };
  for (const Case& c : cases) {
    keys(c.keys);
    EXPECT_EQ(ui::VACHOICE(3, 10, mainItems), c.result) << c.keys;
  }
}

TEST_F(Menu, LetterChoosesTheFirstItemWithItCaseInsensitive) {
  keys("k");
  EXPECT_EQ(ui::VACHOICE(2, 0, texts({"Dopisz", "Kasuj", "Koryguj"})), 2);
  keys("\xc5\xbc");  // Polish letter typed: matches its upper-case form
  EXPECT_EQ(ui::VACHOICE(2, 0, texts({"Dopisz", "\xc5\xbb" "ona"_cp})), 2);
}

// A menu program as the start-up runs it: the main menu, then the sub-menu of
// the chosen entry.
int walk(int* sub) {
  int r = ui::VACHOICE(3, 0, texts({"1 Dowody", "2 Raporty", "3 Koniec"}), 1, "FK");
  *sub = 0;
  if (r == 2) *sub = ui::VACHOICE(5, 10, texts({"1 Dziennik", "2 Obroty", "3 Bilans"}), 1, "RAPORTY");
  return r;
}

TEST_F(Menu, KeyWordFeedsOneKeyPerMenuShown) {
  ui::SETKBUFFER("KEYB=23");
  int sub = 0;
  EXPECT_EQ(walk(&sub), 2);
  EXPECT_EQ(sub, 3);
  EXPECT_EQ(ui::menuKeys(), "");
  EXPECT_EQ(row(5, 10), "┌─ RAPORTY ──┐"_cp);
  // Only what is left of the word is used: one key, then the user's keys.
  ui::SETKBUFFER("2");
  keys("{Down}{Enter}");
  EXPECT_EQ(walk(&sub), 2);
  EXPECT_EQ(sub, 2);
}

TEST_F(Menu, SelectionKeysWalkTheSameMenus) {
  keys("2{Down}{Down}{Enter}");
  int sub = 0;
  EXPECT_EQ(walk(&sub), 2);
  EXPECT_EQ(sub, 3);
}

TEST_F(Menu, KeyWordThroughTheEvaluator) {
  ui::registerMenuFunctions();
  eval::evaluate("SETKBUFFER('KEYB=3')");
  EXPECT_EQ(eval::evaluate("VACHOICE(1, 1, {'1 A', '2 B', '3 C'})").number(), 3);
}

TEST_F(Menu, BarMenuDropsWhatDoesNotFitAndWraps) {
  Value items = texts({std::string(30, 'A'), std::string(30, 'B'), std::string(30, 'C')});
  keys("{Right}{Right}{Enter}");
  EXPECT_EQ(ui::HACHOICE(2, 10, 2, items), 1);  // the third item would end past column 80
  EXPECT_EQ(row(2), std::string(10, ' ') + std::string(30, 'A') + "  " + std::string(30, 'B'));
  keys("{Left}{Enter}");
  EXPECT_EQ(ui::HACHOICE(3, 0, 1, texts({"Szukaj", "Dopisz", "Kasuj"})), 3);
  EXPECT_EQ(row(3), "Szukaj Dopisz Kasuj");
  keys("{Esc}");
  EXPECT_EQ(ui::HACHOICE(2, 0, 1, texts({"Szukaj", "Dopisz"})), 0);
  keys("k");
  EXPECT_EQ(ui::HACHOICE(2, 0, 1, texts({"Szukaj", "", "Kasuj"})), 3);
  keys("{Click 2 8}{Enter}");
  EXPECT_EQ(ui::HACHOICE(2, 0, 1, texts({"Szukaj", "Dopisz", "Kasuj"})), 2);
}

TEST_F(Menu, EmptyMenusReturnZeroWithoutReadingKeys) {
  EXPECT_EQ(ui::VACHOICE(3, 10, texts({"", ""})), 0);
  EXPECT_EQ(ui::VACHOICE(3, 10, Value()), 0);
  EXPECT_EQ(ui::HACHOICE(3, 10, 1, Value::newArray()), 0);
}

TEST_F(Menu, BoundKeyRunsItsCallbackWithThePosition) {
  Value seen;
  console::setKey(console::K_F5, Value(eval::makeBlock([&](eval::Args& a) {
                    seen = a[2];
                    return Value();
                  })));
  keys("{Down}{F5}{Esc}");
  EXPECT_EQ(ui::VACHOICE(3, 10, mainItems), 0);
  EXPECT_EQ(seen.number(), 3);
  console::setKey(console::K_F5, Value());
}

TEST_F(Menu, WordMenus) {
  std::string choice = "N";
  keys("{Enter}");
  EXPECT_EQ(ui::MENUPION(5, 5, choice, "Tak Nie"), 2);
  EXPECT_EQ(choice, "N");
  choice = "T";
  keys("{Esc}");
  ui::MENUPOZ(24, choice, "Tak Nie Anuluj");
  EXPECT_EQ(choice, "\x1b");
  EXPECT_EQ(row(24), " Tak Nie Anuluj");
}

TEST_F(Menu, ScrollBar) {
  ui::VSCROLLBAR(2, 40, 11, 5, 1, 0);  // fits: the column is blanked
  for (int r = 2; r <= 11; ++r) EXPECT_EQ(console::shownCell(r, 40).ch, ' ');
  ui::VSCROLLBAR(2, 40, 11, 100, 1, 0);
  EXPECT_EQ(rows(2, 10, 40, 40), "*\n█\n░\n░\n░\n░\n░\n░\n░\n»\n"_cp);
  ui::VSCROLLBAR(2, 40, 11, 100, 100, 9);
  EXPECT_EQ(rows(2, 10, 40, 40), "«\n░\n░\n░\n░\n░\n░\n░\n█\n*\n"_cp);
}

TEST_F(Menu, MarkListReturnsMarksOrTheCurrentPosition) {
  Value items = texts({"alfa", "beta", "gamma", "delta", "epsilon", "zeta"});
  Value space = Value::array({Value::array({Value(32), Value(eval::makeBlock([](eval::Args&) { return Value(10); }))})});
  int pos = 1, rowNo = 0;
  keys("{Down}{Enter}");
  Value r = ui::BROWSER(5, 5, 4, 12, items, pos, rowNo, space);
  ASSERT_TRUE(r.isArray());
  ASSERT_EQ(r.array()->items.size(), 1u);
  EXPECT_EQ(r.array()->items[0].number(), 2);
  keys("{Space}{Down}{Down}{Space}{Down}{Enter}");
  pos = 1;
  rowNo = 0;
  r = ui::BROWSER(5, 5, 4, 12, items, pos, rowNo, space);
  ASSERT_EQ(r.array()->items.size(), 2u);
  EXPECT_EQ(r.array()->items[0].number(), 1);
  EXPECT_EQ(r.array()->items[1].number(), 3);
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(rowNo, 3);
  EXPECT_EQ(rows(5, 4, 5, 16), "> alfa     *\n  beta     █\n> gamma    ░\n  delta    »\n"_cp);
  keys("{End}{Esc}");
  r = ui::BROWSER(5, 5, 4, 12, items, pos, rowNo, space);
  EXPECT_TRUE(r.isArray() && r.array()->items.empty());
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(rows(5, 4, 5, 16), "  gamma    «\n  delta    ░\n  epsilon  █\n  zeta     *\n"_cp);
  r = ui::BROWSER(5, 5, 4, 12, Value::newArray(), pos, rowNo, space);
  EXPECT_EQ(r.number(), 0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(rowNo, 0);
}

TEST_F(Menu, ContextMenus) {
  // The alert box tells what is wrong; a snapshot is taken while it is shown.
  ui::test::Snapshots snaps;
  snaps.install();
  auto told = [&](std::size_t shot, const std::string& text) {
    const auto& rows = snaps.shots.at(shot);
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
  };
  keys(std::string(ui::test::kSnap) + "{Enter}" + ui::test::kSnap + "{Enter}");
  EXPECT_FALSE(ui::ADDCONTEXTMENU(Value::array({Value(1), Value(2)}), Value::newArray()));
  EXPECT_FALSE(ui::ADDCONTEXTMENU(Value::array({Value(1), Value(2), Value(3), Value(4)}), Value(5)));
  ASSERT_EQ(snaps.shots.size(), 2u);
  EXPECT_TRUE(told(0, "Błędny pierwszy parametr."_cp));
  EXPECT_TRUE(told(1, "Błędny drugi parametr."_cp));
  int ran = 0;
  Value area = Value::array({Value(5), Value(5), Value(10), Value(30)});
  auto block = [&](int n) { return Value(eval::makeBlock([&ran, n](eval::Args&) { ran = n; return Value(); })); };
  ASSERT_TRUE(ui::ADDCONTEXTMENU(area, Value::array({texts({"Jeden"}), Value::array({block(1)})})));
  ASSERT_TRUE(ui::ADDCONTEXTMENU(area, Value::array({texts({"Dwa"}), Value::array({block(2)})})));
  EXPECT_EQ(ui::SCANCOORD(area), 1);
  EXPECT_FALSE(ui::SCANCONTEXT(4, 5));
  // The single choice among the captions: the second.
  keys(std::string(ui::test::kSnap) + "{Down}{Enter}");
  EXPECT_TRUE(ui::SCANCONTEXT(7, 20));
  EXPECT_TRUE(told(2, "Jeden") && told(2, "Dwa"));
  EXPECT_EQ(ran, 2);
  ui::CLEARCONTEXT();
  EXPECT_EQ(ui::SCANCOORD(area), 0);
}

TEST_F(Menu, BarOverARegisterListHandsItsClicksToTheRegister) {
  // The older register's list on rows 5..9, columns 10..40 with its scroll marks
  // beside it: the application (the register engine, in the program) takes the
  // clicks it claims and the menu goes on; the others choose in the menu.
  struct Lists : ui::Application {
    std::vector<std::pair<int, int>> clicks;
    bool registerListClick(const int area[4], int row, int col) override {
      EXPECT_EQ(std::vector<int>(area, area + 4), (std::vector<int>{5, 10, 9, 40}));
      clicks.emplace_back(row, col);
      return row >= area[0] && row <= area[2] && col >= area[1] && col <= area[3] + 1;
    }
  } app;
  ui::setApplication(&app);
  Value area = Value::array({Value(5), Value(10), Value(9), Value(40)});
  keys("{Click 9 41}{Click 8 20}{Click 2 8}{Enter}");
  EXPECT_EQ(ui::HACHOICE(2, 0, 1, texts({"Szukaj", "Dopisz", "Kasuj"}), {}, std::nullopt, {}, area), 2);
  EXPECT_EQ(app.clicks, (std::vector<std::pair<int, int>>{{9, 41}, {8, 20}, {2, 8}}));
  // Without the area the register is not asked.
  app.clicks.clear();
  keys("{Click 8 20}{Enter}");
  EXPECT_EQ(ui::HACHOICE(2, 0, 1, texts({"Szukaj", "Dopisz"})), 1);
  EXPECT_TRUE(app.clicks.empty());
  ui::setApplication(nullptr);
}

TEST_F(Menu, ReadsItsKeysThroughTheApplicationsWait) {
  // The application's wait (the launcher's own, in the program) gives the keys.
  struct Waiting : ui::Application {
    std::vector<int> script{console::K_DOWN, console::K_DOWN, console::K_ENTER};
    std::size_t next = 0;
    int menuKeyWait() override { return script[next++]; }
  } app;
  ui::setApplication(&app);
  EXPECT_EQ(ui::VACHOICE(3, 10, mainItems), 4);
  EXPECT_EQ(app.next, 3u);
  ui::setApplication(nullptr);
  keys("{Enter}");
  EXPECT_EQ(ui::VACHOICE(3, 10, mainItems), 1);
}

TEST_F(Menu, LegacyMenuLoopRunsBuildersAndHandlersByPosition) {
  std::vector<std::string> log;
  auto fn = [&](const std::string& name, std::function<Value(eval::Args&)> body) {
    eval::registerFunction(name, [&log, name, body](eval::Args& a) {
      log.push_back(name);
      return body(a);
    });
  };
  auto nothing = [](eval::Args&) { return Value(); };
  fn("C0", [](eval::Args&) {
    ui::RAMA0(Value("MENU"), Value());
    return Value();
  });
  fn("P0", [](eval::Args& a) {
    int r = ui::VACHOICE(3, 0, texts({"1 Dowody", "2 Koniec"}));
    a.set(0, Value(r == 1 ? "1" : " "));
    return Value();
  });
  fn("C1", nothing);
  fn("P1", [](eval::Args&) { return Value("0"); });
  // The application's end-of-work question: refused once, then answered.
  struct EndOfWork : ui::Application {
    std::vector<std::string>& log;
    int asked = 0;
    explicit EndOfWork(std::vector<std::string>& l) : log(l) { ui::setApplication(this); }
    ~EndOfWork() override { ui::setApplication(nullptr); }
    bool endOfWork() override {
      log.push_back("KONIECPRACY");
      return ++asked == 2;
    }
  } app(log);
  ui::registerMenuFunctions();
  keys("122");
  eval::evaluate("MENUKER()");
  EXPECT_EQ(log, (std::vector<std::string>{"C0", "P0", "C1", "P1", "C0", "P0", "KONIECPRACY", "P0", "KONIECPRACY"}));
  EXPECT_EQ(row(3), "");  // the screen is cleared at the end
  for (const char* n : {"C0", "P0", "C1", "P1"}) eval::registerFunction(n, nullptr);
}

TEST(MenuPlacement, OpensBelowRightOfTheParentAndFits) {
  int row = 7, col = 30;
  ui::MENUDATA(row, col, -1);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 2);
  row = 7, col = 30;
  ui::MENUDATA(row, col, 4);
  EXPECT_EQ(row, 8);
  EXPECT_EQ(col, 40);

  const std::vector<std::string> items = {"1 Jeden", "2 Bardzo długa pozycja"_cp, "3 Trzy"};
  row = 30, col = 70;
  ui::fitMenu(row, col, items, 24, 79);
  EXPECT_EQ(row, 24 - (3 + 3));
  EXPECT_EQ(col, 79 - (int(items[1].size()) + 3));
  row = 2, col = 5;
  ui::fitMenu(row, col, items, 24, 79);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 5);
}

TEST_F(Menu, MenuPositionByName) {
  eval::varSet("NROW", Value(30));
  eval::varSet("NCOL", Value(70));
  eval::Args args;
  args.pushRef(eval::varRef("NROW"));
  args.pushRef(eval::varRef("NCOL"));
  args.push(Value::array({Value("1 Jeden"), Value("2 Dwa")}));
  ui::registerMenuFunctions();
  eval::callFunction("CHECKMENUPOS", args);
  EXPECT_EQ(eval::varGet("NROW").number(), 19);
  EXPECT_EQ(eval::varGet("NCOL").number(), 79 - (7 + 3));
}

}  // namespace

namespace {

// A menu opened near the corner of the smallest screen with more entries than
// rows: its box moves onto the screen above the help line, shows what the rows
// hold and scrolls with the current entry; a letter chooses an entry out of view.
TEST_F(Menu, APopUpMenuStaysOnTheScreenAndScrolls) {
  console::closeConsole();
  console::openHeadless(24, 80);
  console::setInputEndedHandler([]() -> int { throw uitest::KeysRanOut(); });
  std::vector<std::string> entries;
  for (int i = 1; i <= 29; ++i) entries.push_back((i < 10 ? "0" : "") + std::to_string(i) + " Pozycja");
  entries.push_back("Z Ostatnia");
  keys("{End}{Enter}");
  EXPECT_EQ(ui::VACHOICE(10, 70, texts(entries), std::nullopt, "LISTA"), 30);
  EXPECT_EQ(row(0, 66), "┌── LISTA ───┐"_cp);
  EXPECT_EQ(row(21, 66, 78), "│ Z Ostatnia"_cp);
  EXPECT_EQ(row(22, 66), "└────────────┘"_cp);
  EXPECT_EQ(row(23), "");
  keys("{Down}{Enter}");
  EXPECT_EQ(ui::VACHOICE(10, 70, texts(entries), 21, "LISTA"), 22);
  EXPECT_EQ(row(21, 66, 78), "│ 22 Pozycja"_cp);
  keys("z");
  EXPECT_EQ(ui::VACHOICE(30, 90, texts(entries)), 30);
}

}  // namespace
