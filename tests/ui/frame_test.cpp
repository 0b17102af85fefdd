// The screen frame on the headless console: header rows, the message row,
// pauses and the error signal, the yes/no question, boxed warnings, progress
// windows and bars, saved screen areas and saved key bindings.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "ui/application.hpp"
#include "ui/frame.hpp"
#include "ui/setup.hpp"
#include "ui/screen_rows.hpp"

using namespace zux;
using namespace zux::literals;
using namespace zux::ui::test;
using eval::Value;

namespace {

// The tests draw on a headless console of 25 rows by 80 columns, feed it scripted keys and compare
// the rows read back. SetUp gives each row its own text and keeps the picture in `before`, so a
// call that must give the screen back is checked against it. A key read beyond the script reaches
// the input-ended handler, which throws until snapOnWait replaces it with one that records the
// screen in `snaps` and returns a key. The progress bar's text is checked without the fixture.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    eval::clearVariables();
    dev = &console::openHeadless(25, 80);
    // A call that waits when it should not ends in an exception here instead of hanging the run.
    console::setInputEndedHandler([]() -> int { throw std::runtime_error("the keys ran out"); });
    ui::setupUi();
    // Both settings are plain variables, so they have to follow clearVariables; tests that need
    // other values set them again.
    eval::varSet("PRNPRZER", Value(0));
    eval::varSet("PRNBELL", Value(1));
    for (int r = 0; r < 25; ++r) console::say(r, 0, "wiersz " + std::to_string(r) + " ekranu");
    before = shownRows(0, 24);
  }
  void TearDown() override { console::closeConsole(); }
  void keys(const std::string& script) { dev->script(console::parseKeyScript(script)); }
  // The screen when the next read finds no key, answered with `key`.
  void snapOnWait(int key) {
    // The handler stays installed after the first wait, so later reads in the same test get the
    // same key and add further shots.
    console::setInputEndedHandler([this, key]() -> int {
      snaps.shots.push_back(shownRows(0, 24));
      return key;
    });
  }

  console::HeadlessBackend* dev = nullptr;
  Snapshots snaps;
  std::vector<std::string> before;
};

TEST_F(Frame, MessageStaysWithoutAWaitAndGoesAfterOne) {
  ui::KOMENT("Zapisano");
  // The text is centred: (80 - 8) / 2 = 36 blanks. The cursor stops right behind it, at column 36
  // + 8 = 44.
  EXPECT_EQ(shownRow(24), std::string(36, ' ') + "Zapisano");
  EXPECT_EQ(console::row(), 24);
  EXPECT_EQ(console::col(), 44);
  EXPECT_TRUE(dev->tones().empty());

  snapOnWait('x');
  // The last two arguments are the row and the column, which replace the centring on the bottom
  // row.
  ui::KOMENT("Czekam", 0.0, true, 3, 5);
  EXPECT_EQ(snaps.rows(3, 3), std::vector<std::string>{"     Czekam"});
  EXPECT_EQ(shownRow(3), "");  // blanked after the key
  // One bell leaves two entries, a tone and a silent one, so PRNBELL = 1 gives two and PRNBELL = 2
  // gives four.
  EXPECT_EQ(dev->tones().size(), 2u);

  snapOnWait('x');
  ui::CZEKAJ("  Koniec ");
  // The blanks around the text are dropped before the prompt is joined on: 36 characters in all,
  // so (80 - 36) / 2 = 22.
  EXPECT_EQ(snaps.rows(24, 24), std::vector<std::string>{std::string(22, ' ') + "Koniec - Naciśnij dowolny klawisz..."_cp});
  EXPECT_EQ(ui::NCENTER("abcd"), 38);
}

TEST_F(Frame, ErrorSignalBeepsAndClearsTheBottomRowWithoutWaiting) {
  eval::varSet("PRNBELL", Value(2));
  console::pushKey('a');  // a typed-ahead key is thrown away, not waited for
  ui::BLAD();
  ASSERT_EQ(dev->tones().size(), 4u);
  EXPECT_EQ(dev->tones()[0].hz, 100);
  EXPECT_EQ(dev->tones()[0].ticks, 2);
  EXPECT_EQ(dev->tones()[1].hz, 0);
  EXPECT_EQ(shownRow(24), "");
  EXPECT_EQ(console::row(), 24);
  EXPECT_EQ(console::col(), 0);
  // BLAD sets this variable itself; SetUp has cleared the variables and the test does not create
  // it.
  EXPECT_EQ(eval::varGet("BLAD").number(), 1);
  EXPECT_EQ(console::inkey(), 0);

  // With a pause the key that ended it is kept.
  eval::varSet("PRNPRZER", Value(2));
  keys("q");
  ui::PRZERWA();
  EXPECT_EQ(eval::varGet("ZN").number(), 'q');
}

TEST_F(Frame, YesNoQuestionOnTheBottomRow) {
  // The preset is the answer going in, and Enter accepts it only when it is T or N: "X" needs a
  // typed letter. Esc answers N even over a preset T, and small letters come back as capitals.
  struct Case {
    const char* preset;
    const char* keys;
    const char* answer;
  } cases[] = {
      {"T", "{Enter}", "T"},
      {"T", "{Esc}", "N"},
      {"", "{Enter}{Enter}xyn", "N"},  // Enter without an answer and other letters are ignored
      {"X", "{Enter}t", "T"},
  };
  for (auto& c : cases) {
    std::string answer = c.preset;
    keys(c.keys);
    EXPECT_EQ(ui::UWAGA("Usunąć?"_cp, false, answer), c.answer) << c.keys;
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(shownRows(0, 24), before);
  }
  // The current letter is shown after the question.
  std::string answer;
  // Y does not end the question but becomes the current letter, so the next wait shows it. The
  // centring counts the question alone: (80 - 6) / 2 = 37.
  keys("y");
  snapOnWait('t');
  ui::UWAGA("Dalej?", false, answer);
  EXPECT_EQ(snaps.rows(24, 24), std::vector<std::string>{std::string(37, ' ') + "Dalej?Y"});
  EXPECT_EQ(shownRows(0, 24), before);

  // As a warning it beeps, pauses and gives the bottom row back.
  ui::UWAGA("Uwaga", std::nullopt, answer);
  // The handler set for the question is still installed, so a pause that runs out of keys gets its
  // 't'.
  EXPECT_FALSE(dev->tones().empty());
  EXPECT_EQ(shownRows(0, 24), before);
}

TEST_F(Frame, BoxedWarning) {
  snapOnWait('x');
  // The first argument is the row of the first text line, and a semicolon starts the next one. Two
  // lines from row 10 put the rules on rows 9 and 12.
  ui::KOMUWAGA(Value(10), Value("Linia pierwsza;druga"), Value(0));
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "─"_cp;
  // The texts start at (79 - length) / 2, rounded down: 14 characters give 32 and 5 give 37.
  EXPECT_EQ(snaps.rows(8, 13), (std::vector<std::string>{
                                   "wiersz 8 ekranu",
                                   rule,
                                   std::string(32, ' ') + "Linia pierwsza",
                                   std::string(37, ' ') + "druga",
                                   rule,
                                   "wiersz 13 ekranu",
                               }));
  EXPECT_EQ(shownRows(0, 24), before);

  // Text and wait alone: the default text over the last rows.
  snapOnWait('x');
  ui::KOMUWAGA(Value(), Value(0), Value());
  // With no row given, the one-line box takes rows 21 to 23 and leaves the bottom row alone.
  EXPECT_EQ(snaps.rows(20, 24), (std::vector<std::string>{
                                    "wiersz 20 ekranu",
                                    rule,
                                    std::string(32, ' ') + "U W A G A  !!!",
                                    rule,
                                    "wiersz 24 ekranu",
                                }));
  EXPECT_EQ(shownRows(0, 24), before);
}

TEST(ProgressBar, FractionPercentageAndFill) {
  // The filled part is width * done / total, rounded down: 10 * 1 / 4 gives 2 cells. The
  // percentage starts at width / 2, so a bar of 4 has room for only two of its characters. A total
  // of zero gives 0% instead of a division.
  struct Case {
    int width;
    double total, done;
    const char* text;  // "░" written as "."; empty: the half of 53 written below
    int filled;
  } cases[] = {
      {10, 0, 5, ".....0%...", 0},
      {10, 4, 1, ".....25%..", 2},
      {53, 2, 1, "", 26},
      {10, 3, 9, ".....100%.", 10},  // more than the total is capped
      {4, 10, 10, "..10", 4},        // the percentage is cut by the bar's end
  };
  for (auto& c : cases) {
    // A value no bar can have, so a count that is not written shows up.
    int filled = -1;
    std::string bar = ui::progressBar(c.width, c.total, c.done, &filled);
    // The shade character is a single byte in the console's code page. The cast matters where char
    // is signed, since a negative value would not equal 0xB0.
    for (char& ch : bar)
      if (static_cast<unsigned char>(ch) == 0xB0) ch = '.';
    std::string expected = *c.text ? c.text : std::string(26, '.') + "50%" + std::string(24, '.');
    EXPECT_EQ(bar, expected) << c.total << " " << c.done;
    EXPECT_EQ(filled, c.filled);
  }
}

TEST_F(Frame, ProgressWindowsAndLine) {
  ui::ODOMETER1("Przeliczanie", "Konto 201", 4, 1, Value());
  std::string bar;
  for (int i = 0; i < 53; ++i) bar += i >= 26 && i < 29 ? std::string(1, "25%"[i - 26]) : "░"_cp;
  // The window also blanks a margin round its box: row 8 and the columns left of the border held
  // the numbered text before.
  EXPECT_EQ(shownRows(8, 15, 9, 61), (std::vector<std::string>{
                                         "",
                                         "  ╔═══════════════════════════════════════════════════════╗"_cp,
                                         "  ║"_cp + std::string(21, ' ') + "Przeliczanie" + std::string(22, ' ') + "║"_cp,
                                         "  ║                                                       ║"_cp,
                                         "  ║ Konto 201                                             ║"_cp,
                                         "  ║ "_cp + bar + " ║"_cp,
                                         "  ╚═══════════════════════════════════════════════════════╝"_cp,
                                         "",
                                     }));
  // The first quarter of the bar is drawn in the current-field colour.
  EXPECT_EQ(console::attrAt(13, 13), console::parseColorPair("0/7", 0));
  // 53 * 1 / 4 is 13.25, so 13 cells are filled, columns 13 to 25, and column 26 is the first one
  // in the other colour.
  EXPECT_EQ(console::attrAt(13, 26), console::parseColorPair("7/0", 0));

  ui::ODOMETER2("Zamykanie", "Miesiąc"_cp, 2, 1, "Dziennik", 0, 0, Value());
  // The bar is 53 cells wide, so its percentage starts at cell 26. Byte offsets equal columns
  // because each shade character is one byte.
  EXPECT_EQ(shownRow(12, 13, 53).substr(26, 3), "50%");
  EXPECT_EQ(shownRow(13, 13, 53), "Dziennik");
  EXPECT_EQ(shownRow(14, 13, 53).substr(26, 2), "0%");

  ui::ODOMETERYY(20, 10, 10, std::nullopt);
  // No argument holds this text, so it is the default. Its 13 characters push the start of the bar
  // to column 13.
  EXPECT_EQ(shownRow(20, 0, 13), "Przetwarzanie");
  EXPECT_EQ(shownRow(20, 13 + 26, 4), "100%");
}

TEST_F(Frame, SpinnersCycle) {
  std::string seen;
  for (int i = 0; i < 8; ++i) {
    ui::SMIGLO(5, 10);
    seen += shownRow(5, 10, 1);
  }
  std::string cycle = "\\|/"_cp + "─"_cp;
  // The spinner keeps its phase between calls, so the first character is not fixed. Eight steps
  // from any of the four phases need at most 11 characters, and three cycles give 12.
  EXPECT_NE((cycle + cycle + cycle).find(seen), std::string::npos) << seen;

  ui::ODOMETER0("Czekaj");
  std::string row = shownRow(12, 13, 53);
  EXPECT_NE(row.find("Czekaj "), std::string::npos);
}

TEST_F(Frame, HeaderRowsAreEightyColumns) {
  eval::varSet("S", Value("Kelmiron"));
  // The module's names and the data set as the application tells them.
  struct Names : ui::Application {
    std::string moduleName() override { return "VOREVOR"; }
    std::string dataSetName() override { return "Firma  Test  "; }
    std::string branchName() override { return "ODD1 "; }
    // The application is held by pointer; the destructor takes it back, so it does not outlive
    // this object even when the test is left early.
    Names() { ui::setApplication(this); }
    ~Names() override { ui::setApplication(nullptr); }
  } names;
  ui::RAMA(Value("PLAN KONT"), Value());
  EXPECT_EQ(ui::RAMA0(Value("PLAN KONT"), Value()), 2);
  // The title is centred in what the module name and the text of S leave free: 80 - 8 - 9 = 63
  // columns, less 9 for the title, gives 27 on each side.
  EXPECT_EQ(shownRow(0), "VOREVOR " + std::string(27, ' ') + "PLAN KONT" + std::string(27, ' ') + " Kelmiron");
  EXPECT_EQ(shownRow(0).size(), 80u);
  // The double blank inside the data set's name shrinks to one, and the trailing blanks of both
  // names are dropped.
  EXPECT_EQ(shownRow(1), "Zestaw danych:Firma Test" + std::string(43, ' ') + " Oddział:ODD1"_cp);
  EXPECT_EQ(shownRow(3, 0, 1), "┌"_cp);
  EXPECT_EQ(shownRow(23, 79, 1), "┘"_cp);
  EXPECT_EQ(shownRow(10, 1, 78), "");  // the work area is blank
  EXPECT_EQ(shownRow(24), "wiersz 24 ekranu");

  ui::RAMA0(Value("X"), Value("Oddział 2"_cp));
  EXPECT_EQ(shownRow(0).substr(0, 18), "VOREVOR Oddział 2 "_cp);

  ui::RAMA1(Value("Tytuł"_cp));
  // Without the module name 71 columns are free, so five letters get 33 blanks on each side.
  EXPECT_EQ(shownRow(0), std::string(33, ' ') + "Tytuł"_cp + std::string(33, ' ') + " Kelmiron");
  EXPECT_EQ(shownRow(1), "");

  eval::varSet("MEMMEMO", Value(true));
  ui::DISPMEMO();
  std::string corner = shownRow(0, 72);
  // The header left an 'n' in the last column, so a 'k' shows that DISPMEMO wrote over it.
  EXPECT_EQ(corner.back(), 'k');
}

TEST_F(Frame, SavedAreasAndWindows) {
  Value area = ui::SSCREEN(2, 3, 6, 20);
  std::string image = ui::WINDOW(2, 3, 6, 20, Value(2), std::nullopt);
  EXPECT_EQ(shownRow(2, 3, 18), "╔════════════════╗"_cp);
  EXPECT_EQ(shownRow(4, 3, 18), "║                ║"_cp);
  EXPECT_TRUE(ui::RSCREEN(area));
  EXPECT_EQ(shownRows(0, 24), before);
  EXPECT_FALSE(ui::RSCREEN(Value()));

  ui::WINDOW(0, 0, 24, 79, Value(), std::nullopt);
  EXPECT_EQ(shownRow(0), "");
  // The saved value carries its own corners, which is why RSCREEN needs no others; item 4 is the
  // bare image that restScreen takes.
  console::restScreen(0, 0, 24, 79, ui::SSCREEN(0, 0, 24, 79).array()->items[4].text());
  EXPECT_EQ(ui::RSCREEN(ui::SSCREEN(std::nullopt, std::nullopt, std::nullopt, std::nullopt)), true);
  (void)image;
}

TEST_F(Frame, SavedKeyBindingsComeBack) {
  // The blocks return different numbers, so evaluating a key's binding tells which of them it
  // holds.
  Value a = Value(eval::makeBlock([](eval::Args&) { return Value(1); }));
  Value b = Value(eval::makeBlock([](eval::Args&) { return Value(2); }));
  console::setKey(console::K_F5, a);
  Value keysList = Value::array({Value(console::K_F5), Value(console::K_F6)});
  Value saved = ui::SAVESETKEY(keysList, b);
  EXPECT_TRUE(console::getKey(console::K_F6).isBlock());
  // A nil block unbinds the keys, and the value returned still holds the bindings to `b` that were
  // in force before.
  Value none = ui::SAVESETKEY(keysList, Value());
  EXPECT_FALSE(console::hasKey(console::K_F5));
  EXPECT_FALSE(console::hasKey(console::K_F6));
  ui::RESTSETKEY(none);
  EXPECT_EQ(eval::evalValue(console::getKey(console::K_F5)).number(), 2);
  ui::RESTSETKEY(saved);
  EXPECT_EQ(eval::evalValue(console::getKey(console::K_F5)).number(), 1);
  // F6 had no binding when `saved` was taken, so restoring it has to remove the one set since.
  EXPECT_FALSE(console::hasKey(console::K_F6));
}

TEST_F(Frame, ReachedByName) {
  eval::evaluate("KOMENT('Gotowe')");
  EXPECT_EQ(shownRow(24), std::string(37, ' ') + "Gotowe");
  // The call returns the shape in force before it and then hides the cursor.
  EXPECT_EQ(eval::evaluate("CURSOR(0)").number(), console::SC_NORMAL);
  EXPECT_EQ(console::cursorShape(), console::SC_NONE);
  EXPECT_TRUE(eval::evaluate("MSGYESNO('x', 'y')").isNil());
}

}  // namespace
