// The diagnostic hot keys on the headless console.
#include "data/hotkeys.hpp"

#include <gtest/gtest.h>

#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "support/frontend.hpp"

using namespace zux::data;
using namespace zux::literals;
namespace con = zux::console;
namespace ev = zux::eval;
using ev::Value;

namespace {

// Checks the diagnostic boxes by running them on a 25 by 80 headless console and reading back the
// characters they drew. When a box waits for a key, the input-ended handler copies the screen into
// seen and answers Enter, so the call returns and the test can look at the copy. What
// con::screenRow gives after the call is the screen once the box has gone. The formatting helpers
// are tested directly, without the fixture.
class HotKeys : public ::testing::Test {
 protected:
  std::vector<std::string> seen;
  void SetUp() override {
    ev::clearVariables();
    con::openHeadless(25, 80);
    // The boxes wait for a key: note the screen and answer.
    con::setInputEndedHandler([this] {
      seen.clear();
      for (int r = 0; r <= con::maxRow(); ++r) seen.push_back(con::screenRow(r));
      return int(con::K_ENTER);
    });
  }
  void TearDown() override {
    con::setInputEndedHandler(nullptr);
    con::closeConsole();
    ev::clearVariables();
  }
};

// Calls fn inside `depth` nested procedure frames named P1, P2 ...
void nested(int depth, const std::function<void()>& fn) {
  // Frames are given raw c_str() pointers, so the names are built in full before the first frame
  // and outlive them. Twenty names exist, hence depth may be at most 20.
  static std::vector<std::string> names;
  names.clear();
  for (int i = 1; i <= 20; ++i) names.push_back("P" + std::to_string(i));
  std::function<void(int)> go = [&](int level) {
    if (level > depth) return fn();
    ev::ProcFrame f(names[std::size_t(level - 1)].c_str(), level * 10);
    go(level + 1);
  };
  go(1);
}

}  // namespace

TEST(CallStackRows, TenAtMostAndStopAtAnEmptyName) {
  std::vector<std::pair<std::string, int>> frames;
  for (int i = 0; i < 15; ++i) frames.push_back({"F" + std::to_string(i), i});
  auto rows = callStackRows(frames);
  ASSERT_EQ(rows.size(), 10u);
  // The name is padded or cut to 12 characters, then come a colon and the number right-aligned in
  // 5, 18 in all.
  EXPECT_EQ(rows[0], "F0          :    0");
  EXPECT_EQ(rows[9], "F9          :    9");
  EXPECT_EQ(callStackRows({{"A", 1}, {"", 2}, {"B", 3}}).size(), 1u);
  EXPECT_EQ(callStackRows({{"AVERYLONGPROCEDURENAME", 12345}})[0], "AVERYLONGPRO:12345");
}

TEST(MemoryFigure, FitsTheRowInItsUnit) {
  struct Case {
    long long kb;
    const char* shown;
  } cases[] = {{0, "0 KB"}, {42, "42 KB"}, {9999999, "9999999 KB"}, {10000000, "9765 MB"},
               {21474836480LL, "20480 GB"}};
  // Up to seven digits stay in KB. 10000000 KB is divided by 1024 and cut to 9765 MB; 21474836480
  // KB would be 20971520 MB, eight digits, so it is divided again to 20480 GB.
  for (const Case& c : cases) EXPECT_EQ(memoryFigure(c.kb), c.shown) << c.kb;
  // This process has a resident size below its virtual size.
  MemoryFigures m = processMemory();
  EXPECT_GT(m.resident, 0);
  EXPECT_GE(m.virtualSize, m.resident);
}

TEST(SwitchedRows, TwentyFiveAndFifty) {
  EXPECT_EQ(switchedRows(43), 25);
  EXPECT_EQ(switchedRows(50), 25);
  EXPECT_EQ(switchedRows(25), 50);
  EXPECT_EQ(switchedRows(24), 50);
}

TEST_F(HotKeys, CallStackBoxShowsTenCallers) {
  con::say(13, 7, "untouched");
  nested(14, [] { DISP_LAY_S(); });
  ASSERT_EQ(seen.size(), 25u);
  EXPECT_EQ(seen[2].substr(5, 23), "\xC9" + std::string(21, '\xCD') + "\xBB");
  // Innermost caller first: P14 called the key handler.
  EXPECT_EQ(seen[3].substr(7, 18), "P14         :  140");
  // Rows 3 to 12 hold the ten callers P14 down to P5; row 13 is blank inside the box and hides the
  // text said there.
  EXPECT_EQ(seen[12].substr(7, 18), "P5          :   50");
  EXPECT_EQ(seen[13].substr(7, 18), std::string(18, ' '));
  EXPECT_EQ(con::screenRow(13).substr(7, 9), "untouched");  // the screen comes back
}

TEST_F(HotKeys, VersionBox) {
  ev::varSet("WERSJA_TB", Value("850.001"));
  DISP_LAY_W();
  EXPECT_EQ(seen[3].substr(4, 35), "Szczegółowa wersja modułu : 850.001"_cp);
  EXPECT_EQ(seen[5].substr(5, 28), "Brak specjalnych informacji.");
  EXPECT_EQ(seen[8].substr(4, 18), "Pamięć :  Ogólnie "_cp);
  EXPECT_NE(seen[8].find("B   Najw. blok "), std::string::npos) << seen[8];
  EXPECT_NE(seen[8].find("B   DOS="), std::string::npos) << seen[8];
  EXPECT_EQ(seen[8].find('*'), std::string::npos) << seen[8];

  ev::clearVariables();
  ev::varSet("UWAGI1_TB", Value("uwaga 1"));
  ev::varSet("UWAGI3_TB", Value("uwaga 3"));
  ev::varSet("UWAGI2_TB", Value(2));  // not text: left out
  DISP_LAY_W();
  // Without WERSJA_TB the version row stays blank, and the numeric UWAGI2_TB leaves row 5 empty
  // instead of moving the third remark up.
  EXPECT_EQ(seen[3].substr(4, 10), std::string(10, ' '));
  EXPECT_EQ(seen[4].substr(4, 7), "uwaga 1");
  EXPECT_EQ(seen[5].substr(4, 7), std::string(7, ' '));
  EXPECT_EQ(seen[6].substr(4, 7), "uwaga 3");
}

TEST_F(HotKeys, FilesAlert) {
  std::string text;
  std::vector<std::string> buttons;
  zux::testing::TestFrontend<> frontend;
  frontend.onAlert = [&](const std::string& t, const std::vector<std::string>& b) {
    text = t;
    buttons = b;
    return 1;
  };
  {
    zux::testing::FrontendScope installed(frontend);
    DISP_LAY_C();
  }
  const std::string head = "   W systemie można otworzyć "_cp;
  ASSERT_EQ(text.substr(0, head.size()), head);
  // The limit depends on the system, so its three columns are skipped; filesMessage(7) below shows
  // the padding.
  EXPECT_EQ(text.substr(head.size() + 3), " zbiorow.");
  EXPECT_EQ(buttons, std::vector<std::string>{"     Naciśnij ENTER      "_cp});
  EXPECT_EQ(filesMessage(7), head + "  7 zbiorow.");
}

TEST_F(HotKeys, InstalledKeysRunTheBoxes) {
  INST_BAJERY();
  for (int key : {con::K_ALT_F5, con::K_ALT_F6, con::K_ALT_F7}) EXPECT_TRUE(con::getKey(key).isBlock()) << key;
  seen.clear();
  ev::evalValue(con::getKey(con::K_ALT_F6));
  EXPECT_EQ(seen.size(), 25u);
  for (int key : {con::K_ALT_F5, con::K_ALT_F6, con::K_ALT_F7}) con::setKey(key, Value());
}

TEST_F(HotKeys, ScreenHeightToggle) {
  // 43 rows count as tall, so the first switch goes to 25 and the second to 50; the width stays at
  // 80 columns.
  con::closeConsole();
  con::openHeadless(43, 80);
  SWITCH5025();
  EXPECT_EQ(con::maxRow(), 24);
  SWITCH5025();
  EXPECT_EQ(con::maxRow(), 49);
  EXPECT_EQ(con::maxCol(), 79);
}
