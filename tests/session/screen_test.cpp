// The module's screen routines on the headless console.
#include "session/functions.hpp"
#include "session/screen.hpp"

#include <gtest/gtest.h>

#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "support/frontend.hpp"

using namespace zux::session;
using namespace zux::literals;
namespace con = zux::console;
namespace ev = zux::eval;
using ev::Value;

namespace {

// Runs the screen routines on a headless console of 25 rows by 80 columns. A box that closes
// itself can only be seen while its routine waits for a key, so the screen is copied at that
// moment and compared afterwards.
class ScreenTest : public ::testing::Test {
 protected:
  con::HeadlessBackend* dev = nullptr;
  std::vector<std::string> seen;  // the screen rows when the routine waited for a key
  std::vector<con::Attr> seenAttr;  // and the colour of column 5 of each row

  void SetUp() override {
    ev::clearVariables();
    ev::varSet("PRNPRZER", Value(0));
    // The two colours differ so that the tests can tell frame or inverse text, drawn in C_I, from
    // message text, drawn in C_1.
    ev::varSet("C_I", Value("N/W"));
    ev::varSet("C_1", Value("W+/B"));
    dev = &con::openHeadless(25, 80);
  }
  void TearDown() override {
    con::setInputEndedHandler(nullptr);
    con::closeConsole();
    ev::clearVariables();
  }
  // When the routine waits for a key: note the screen, then answer with `key`.
  void answerWith(int key) {
    // The handler is asked for a key once the scripted ones are used up. It clears the old copy
    // first, so the vectors hold the screen of the latest wait.
    con::setInputEndedHandler([this, key] {
      seen.clear();
      seenAttr.clear();
      for (int r = 0; r <= con::maxRow(); ++r) {
        seen.push_back(con::screenRow(r));
        seenAttr.push_back(con::attrAt(r, 5));
      }
      return key;
    });
  }
  void fillScreen() {
    // 25 rows take 25 different letters, "a" in row 0 to "y" in row 24, so a row restored to the
    // wrong place is noticed.
    for (int r = 0; r <= con::maxRow(); ++r) con::say(r, 0, std::string(80, char('a' + r % 26)));
  }
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int r = 0; r <= con::maxRow(); ++r) out.push_back(con::screenRow(r));
    return out;
  }
};

// An odd number of blanks puts the extra one on the right: "Uwaga" in 78 columns leaves 73, split
// into 36 and 37.
std::string centred(const std::string& s, int width) {
  int pad = width - int(s.size());
  return std::string(std::size_t(pad / 2), ' ') + s + std::string(std::size_t(pad - pad / 2), ' ');
}

}  // namespace

// Empty parts between semicolons give no line, text wider than the box is cut, and each line is
// filled to the full width.
TEST(WarningLines, SplitCutAndCentre) {
  EXPECT_EQ(warningLines("ab;;cd;", 6), (std::vector<std::string>{"  ab  ", "  cd  "}));
  EXPECT_EQ(warningLines("abcdefgh", 4), (std::vector<std::string>{"abcd"}));
  EXPECT_TRUE(warningLines(";;", 10).empty());
}

// Without a frame the two text lines take rows 22 and 23, just above the bottom row. The empty
// part between the semicolons takes no row.
TEST_F(ScreenTest, WarningBoxWithoutFrame) {
  fillScreen();
  auto before = rows();
  answerWith(con::K_ENTER);
  TB_UWAGA("Pierwsza;;Druga", true, Value(0));
  ASSERT_EQ(seen.size(), 25u);
  EXPECT_EQ(seen[22], centred("Pierwsza", 80));
  EXPECT_EQ(seen[23], centred("Druga", 80));
  EXPECT_EQ(seen[24], before[24]);  // the bottom row stays
  EXPECT_EQ(seen[21], before[21]);
  EXPECT_EQ(rows(), before);        // and everything comes back
  EXPECT_FALSE(dev->tones().empty());
}

// With a frame the single line needs three rows, 22 to 24, so here the bottom row is covered and
// must be restored as well. Corner, 78 line characters and corner fill the 80 columns.
TEST_F(ScreenTest, WarningBoxWithDoubleFrame) {
  fillScreen();
  auto before = rows();
  answerWith(con::K_ESC);
  TB_UWAGA("Uwaga", true, Value(2));
  ASSERT_EQ(seen.size(), 25u);
  EXPECT_EQ(seen[22], "\xC9" + std::string(78, '\xCD') + "\xBB");
  EXPECT_EQ(seen[23], "\xBA" + centred("Uwaga", 78) + "\xBA");
  EXPECT_EQ(seen[24], "\xC8" + std::string(78, '\xCD') + "\xBC");
  EXPECT_EQ(seen[21], before[21]);
  EXPECT_EQ(seenAttr[22], con::parseColorPair("N/W", 0));   // the frame in C_I
  // Column 5 lies in the blanks left of the centred word, so this also shows that the text colour
  // covers the whole line.
  EXPECT_EQ(seenAttr[23], con::parseColorPair("W+/B", 0));  // the text in C_1
  EXPECT_EQ(rows(), before);
}

TEST_F(ScreenTest, WarningBoxWithoutWaitGoesAwayByItself) {
  fillScreen();
  auto before = rows();
  // Throwing from the handler makes a wrong wait fail the test at once instead of being answered
  // silently.
  con::setInputEndedHandler([]() -> int { throw std::runtime_error("must not wait for a key"); });
  TB_UWAGA("Chwila", false);
  EXPECT_EQ(rows(), before);
}

TEST_F(ScreenTest, BoxesAndPrompt) {
  fillScreen();
  // The arguments are top, left, bottom and right, both ends included: columns 3 to 10 are 8
  // characters, two of them border. The inside is blanked, as row 3 shows.
  BOXC(2, 3, 5, 10);
  EXPECT_EQ(con::screenRow(2).substr(3, 8), "\xDA" + std::string(6, '\xC4') + "\xBF");
  EXPECT_EQ(con::screenRow(3).substr(3, 8), "\xB3      \xB3");
  EXPECT_EQ(con::screenRow(5).substr(3, 8), "\xC0" + std::string(6, '\xC4') + "\xD9");
  EXPECT_EQ(con::screenRow(3).substr(0, 3), "ddd");  // outside the area nothing changes

  PROMPT("Tak", 10, 20, 2);
  // From (9, 19) to (11, 20 + 1 + 3 + 2).
  EXPECT_EQ(con::screenRow(9).substr(19, 8), "\xDA" + std::string(6, '\xC4') + "\xBF");
  EXPECT_EQ(con::screenRow(10).substr(19, 8), "\xB3Tak   \xB3");
  EXPECT_EQ(con::screenRow(11).substr(19, 8), "\xC0" + std::string(6, '\xC4') + "\xD9");
  EXPECT_EQ(con::screenRow(10).substr(27, 3), "kkk");
}

// Both routines return the row they replace, so LINIA24 works as a swap: putting back the saved
// row yields the message, and putting back the message yields the saved row.
TEST_F(ScreenTest, BottomRowSavers) {
  fillScreen();
  const std::string bottom = con::screenRow(24);
  std::string saved = CLEAR24(std::string("W+/R"));
  EXPECT_EQ(con::screenRow(24), std::string(80, ' '));
  EXPECT_EQ(con::attrAt(24, 10), con::parseColorPair("W+/R", 0));
  EXPECT_EQ(con::row(), 24);
  EXPECT_EQ(con::col(), 0);
  EXPECT_NE(con::getColor().substr(0, 4), "W+/R");  // the current colour is kept

  con::say(24, 0, "komunikat");
  std::string current = LINIA24(saved);
  EXPECT_EQ(con::screenRow(24), bottom);
  EXPECT_EQ(LINIA24(current), saved);
  EXPECT_EQ(con::screenRow(24).substr(0, 9), "komunikat");

  // The second argument chooses another row in place of the bottom one.
  CLEAR24(std::nullopt, 3);
  EXPECT_EQ(con::screenRow(3), std::string(80, ' '));
}

// Only the closing key decides: Enter means yes even after "n", Escape means no even after "t".
// The final letter then overwrites the typed one, so the screen agrees with the result.
TEST_F(ScreenTest, YesNoAnswer) {
  struct Case {
    std::string keys;
    bool result;
    char shown;
  };
  const std::vector<Case> cases = {
      {"{Enter}", true, 'T'}, {"{Esc}", false, 'N'}, {"n{Enter}", true, 'T'}, {"t{Esc}", false, 'N'},
  };
  for (const auto& c : cases) {
    // GET_TN draws at the cursor, so the position is set again before each case.
    con::setPos(5, 7);
    dev->script(con::parseKeyScript(c.keys));
    EXPECT_EQ(GET_TN(), c.result) << c.keys;
    EXPECT_EQ(char(con::charAt(5, 7)), c.shown) << c.keys;
    EXPECT_EQ(con::attrAt(5, 7), con::parseColorPair("N/W", 0));
  }
  // Each key is shown in its place while the answer is open.
  con::setPos(6, 0);
  // The script holds only the "x"; the next read falls to the handler, which copies the screen
  // while the answer is still open and then sends Escape.
  dev->script(con::parseKeyScript("x"));
  answerWith(con::K_ESC);
  GET_TN();
  EXPECT_EQ(seen[6][0], 'x');
}

TEST_F(ScreenTest, InverseText) {
  INVER(4, 2, "abc");
  EXPECT_EQ(con::screenRow(4).substr(2, 3), "abc");
  EXPECT_EQ(con::attrAt(4, 3), con::parseColorPair("N/W", 0));
}

TEST_F(ScreenTest, InformBoxGoesAwayAndTheBottomRowComesBack) {
  fillScreen();
  const std::string bottom = con::screenRow(24);
  INFORM1("Linia", "Druga linia");
  EXPECT_EQ(con::screenRow(24), bottom);
  // Row 6 was filled with "g". Blanks here mean the box area is left cleared, while only the
  // bottom row gets its old text back.
  EXPECT_EQ(con::screenRow(6).substr(1, 45), std::string(45, ' '));
  EXPECT_FALSE(dev->tones().empty());
}

// The hint reaches the user through the frontend and not through the console, so it is collected
// there.
TEST_F(ScreenTest, MenuHintOnTheBottomRow) {
  std::vector<std::string> cmts;
  zux::testing::TestFrontend<> frontend;
  frontend.onBottomRow = [&](const std::string& t) { cmts.push_back(t); };
  {
    zux::testing::FrontendScope installed(frontend);
    KOMWYB();
  }
  EXPECT_EQ(cmts, std::vector<std::string>{"Wybierz funkcję przy pomocy pierwszego znaku lub strzałek i klawisza Enter"_cp});
}

