// The month routines on the session globals and the data layer's period conversions.
#include "session/module.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/periods.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "session/globals.hpp"
#include "session/utils.hpp"
#include "support/temp_dir.hpp"
#include "support/frontend.hpp"
#include "session/datasets.hpp"

using namespace zux::session;
using namespace zux::literals;
using zux::eval::Args;
using zux::eval::Value;
using zux::testing::TempDir;
namespace ev = zux::eval;
namespace fs = std::filesystem;

namespace {

// A fiscal year starting in `start` (yyyymm); the archive root is a temporary folder.
class ModuleTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::vector<std::string> warnings;
  std::vector<std::vector<std::string>> lists;
  // The position the choose handler gives back, counted from 1; 0 stands for Escape.
  int answer = 0;
  zux::testing::TestFrontend<> frontend;

  // Variables are process-wide, so they are cleared first and then set to a fiscal year from April
  // 2024 with booking month 07. The tests below rely on these values unless they set their own.
  void SetUp() override {
    ev::clearVariables();
    ev::varSet("MEMMC", Value("202404"));
    ev::varSet("FKMC", Value("202404"));
    ev::varSet("MEMMM", Value("07"));
    ev::varSet("MEMM14", Value(false));
    // The data set's archive root.
    zux::session::Descriptor set;
    set.classes.push_back({"09_FIN", zux::session::ClassInfo{dir.str() + "/", 9, "Archiwum", "09_FIN"}});
    zux::session::SETDRVRNEW(set);
    frontend.onAlert = [this](const std::string& t, const std::vector<std::string>&) {
      warnings.push_back(t);
      return 1;
    };
    frontend.onChoose = [this](const std::string&, const std::vector<std::string>& items, int) {
      lists.push_back(items);
      return answer;
    };
    zux::data::setFrontend(&frontend);
  }
  // The data layer holds a pointer to the frontend member, so it is withdrawn here, while the
  // fixture still exists.
  void TearDown() override {
    zux::data::setFrontend(nullptr);
    zux::session::SETDRVRNEW({});
    ev::clearVariables();
  }
  void archive(const char* name) { fs::create_directory(dir.path() / name); }
};

}  // namespace

// TWORZTT lists the newest year first and puts the current year 202404 in front only when its
// first argument is true. WEZ_KAT gives the same folders in ascending order.
TEST_F(ModuleTest, YearListFromTheArchiveRoot) {
  archive("202204");
  archive("202304");
  bool flag = false;
  EXPECT_TRUE(TWORZTT(true, &flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(globals::TT(), (std::vector<std::string>{"202404", "202304", "202204"}));
  bool untouched = false;
  TWORZTT(false, &untouched);
  EXPECT_FALSE(untouched);
  EXPECT_EQ(globals::TT(), (std::vector<std::string>{"202304", "202204"}));
  EXPECT_EQ(WEZ_KAT(), (std::vector<std::string>{"202204", "202304"}));
}

TEST_F(ModuleTest, ChoosingAYear) {
  archive("202304");
  archive("202204");
  TWORZTT(true);
  // In the list 202404, 202304, 202204 the answer 2 picks 202304, the year just before the current
  // one, so FKPREVIOUS becomes true.
  answer = 2;
  EXPECT_TRUE(LISTKAT());
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0], (std::vector<std::string>{"od 2024/04", " od 2023/04 do 2024/03", " od 2022/04 do 2023/03"}));
  EXPECT_EQ(globals::R_ROK(), "202304");
  EXPECT_EQ(zux::data::MC13(), "2024/13");  // from the month before the current year's start
  EXPECT_TRUE(ev::varGet("FKPREVIOUS").logical());

  answer = 0;  // Escape changes nothing
  ev::varSet("R_ROK", Value("x"));
  LISTKAT();
  EXPECT_EQ(globals::R_ROK(), "x");

  // Two lists have been shown so far, the second left with Escape. SPRKAT(false) must keep the
  // count at 2; SPRKAT(true) raises it to 3 and takes the first entry, 202404.
  answer = 1;
  SPRKAT(false);  // without the current year no list is shown
  EXPECT_EQ(lists.size(), 2u);
  SPRKAT(true);
  EXPECT_EQ(lists.size(), 3u);
  EXPECT_EQ(globals::R_ROK(), "202404");
  EXPECT_FALSE(ev::varGet("FKPREVIOUS").logical());
}

// Booking month 07 counted from April is October, hence 2024/10. For the archived year 202304 the
// answer is the month before 202404 begins, and a year that is neither current nor archived gives
// no value.
TEST_F(ModuleTest, LastMonthOfTheFiscalYear) {
  archive("202304");
  EXPECT_EQ(DAJ_OSTMC(), "2024/10");  // the current year: its booking month 07
  ev::varSet("MEMMC", Value("202304"));
  EXPECT_EQ(DAJ_OSTMC(), "2024/03");
  ev::varSet("MEMMC", Value("201904"));
  EXPECT_EQ(DAJ_OSTMC(), std::nullopt);
}

// With a year starting in April, booking month 07 is 2024/10, so that end month lies exactly on
// the limit and passes only when the last argument allows equality. 2024/06 is period 3 and passes
// without it.
TEST_F(ModuleTest, MonthRangeCheckShowsItsMessage) {
  EXPECT_TRUE(OK_MC("2024/04", "2024/06", 2, "07", false));
  EXPECT_FALSE(OK_MC("2024/04", "2024/10", 2, "07", false));
  EXPECT_TRUE(OK_MC("2024/04", "2024/10", 2, "07", true));
  // "13": the limit is the period of the last month of the year (booking month 07).
  EXPECT_FALSE(OK_MC("2024/04", "2024/10", 2, "13", false));
  EXPECT_TRUE(OK_MC("2024/04", "2024/10", 2, "13", true));
  EXPECT_FALSE(OK_MC("", "2024/10", 1, "13", true));
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "Miesiąc końcowy większy lub równy;od bieżącego miesiąca księgowego"_cp);
  EXPECT_EQ(warnings[2], "Wypełnij miesiąc początkowy."_cp);
}

// The guard answers false once MEMM14 is true. Its argument only silences the message and does not
// change the answer.
TEST_F(ModuleTest, FinalCloseGuard) {
  EXPECT_TRUE(MC_NIE14(false));
  ev::varSet("MEMM14", Value(true));
  EXPECT_FALSE(MC_NIE14(true));
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(MC_NIE14(false));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "Rok rozpoczynający się w 2024/04 został;ostatecznie zamknięty. Nie można już dopisać obrotów."_cp);
}

// XTYPE gives the type letter of an expression held as text, with "U" for whatever it cannot
// evaluate. The second argument decides whether the failure is also shown.
TEST(XType, TypeLettersAndErrors) {
  std::vector<std::string> alerts;
  zux::testing::TestFrontend<> frontend;
  frontend.onAlert = [&](const std::string& t, const std::vector<std::string>&) {
    alerts.push_back(t);
    return 1;
  };
  zux::testing::FrontendScope installed(frontend);
  EXPECT_EQ(XTYPE(Value("1+1"), true), "N");
  EXPECT_EQ(XTYPE(Value("'a'+'b'"), true), "C");
  EXPECT_EQ(XTYPE(Value(".T."), true), "L");
  EXPECT_EQ(XTYPE(Value("NO_SUCH_FUNCTION_X()"), false), "U");
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(XTYPE(Value("NO_SUCH_FUNCTION_X()"), true), "U");
  EXPECT_EQ(XTYPE(Value(5), true), "U");
  EXPECT_EQ(XTYPE(Value("  "), true), "U");
  EXPECT_EQ(XTYPE(Value("1+"), true), "U");
  // One alert for each failing call made with true: the unknown function, the number in place of
  // text, the blanks and the unfinished expression.
  ASSERT_EQ(alerts.size(), 4u);
  EXPECT_FALSE(alerts[0].empty());
  EXPECT_EQ(alerts[1], "Błąd typu wyrażenia !"_cp);
  EXPECT_EQ(alerts[2], "Wyrażenie puste !"_cp);
}
