// Journal line numbers: the number posting gives a line, from the cache of the
// run and the month's and the year's postings.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "booking/numbering/numbering.hpp"
#include "booking_fixture.hpp"
#include "data/openers.hpp"

namespace zux::booking::test {
namespace {

using testing::Posting;

class Numbering : public BookingTest {
 protected:
  // The year's postings: DZ numbered 1-4 in period 01 and 1-7 in 02 (the
  // positions' second lines share the number), KP only in 01; the month's
  // postings hold DZ of period 03 up to 3.
  void SetUp() override {
    BookingTest::SetUp();
    std::vector<Posting> year;
    for (int lp = 1; lp <= 4; ++lp) year.push_back({"01", "DZ ", lp, "A" + std::to_string(lp)});
    for (int lp = 1; lp <= 7; ++lp) {
      year.push_back({"02", "DZ ", lp, "B" + std::to_string(lp)});
      year.push_back({"02", "DZ ", lp, "B" + std::to_string(lp), 1, 2});
    }
    year.push_back({"01", "KP ", 9, "K1"});
    ledger.postings(true, year);
    ledger.postings(false, {{"03", "DZ ", 2, "C1"}, {"03", "DZ ", 3, "C2"}, {"04", "DZ ", 50, "D1"}});
    ASSERT_TRUE(data::OPENOM());
    ASSERT_TRUE(data::OPENOR());
  }
};

TEST_F(Numbering, LastNumberBeforeAPeriod) {
  struct Case {
    const char* journal;
    const char* mm;
    bool yearly;
    int expected;
  } cases[] = {
      {"DZ ", "02", false, 7},  // lines of the period itself: its last number
      {"DZ ", "02", true, 7},
      {"DZ ", "03", true, 7},   // the latest earlier period, not the largest number
      {"DZ ", "03", false, 0},
      {"DZ ", "01", true, 4},
      {"KP ", "05", true, 9},
      {"KP ", "05", false, 0},
      {"RK ", "05", true, 0},   // a journal without postings (the key below is another journal's)
      {"AA ", "05", true, 0},
  };
  xbase::Area* year = xbase::workspace().find("OBRROCZ");
  year->setOrder(1);
  year->goTo(3);
  for (const Case& c : cases) {
    EXPECT_EQ(POB_OSTP(c.journal, c.mm, c.yearly), c.expected) << c.journal << c.mm << c.yearly;
    EXPECT_EQ(year->order(), 1);
    EXPECT_EQ(year->recno(), 3u);
  }
}

TEST_F(Numbering, LinesOfARunAsPostingCopiesThem) {
  struct Step {
    LpLine line;
    const char* mm;
    bool yearly;
    const char* lp;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"monthly numbering starts every period at 1",
       {{{"KP ", "X1", 1}, "05", false, "     1"}, {{"KP ", "X1", 1}, "05", false, "     1"},
        {{"KP ", "X1", 2}, "05", false, "     2"}, {{"KP ", "X2", 1}, "05", false, "     3"}}},
      {"yearly numbering continues after the latest earlier period",
       {{{"DZ ", "X1", 1}, "05", true, "     8"}, {{"DZ ", "X1", 1}, "05", true, "     8"},
        {{"DZ ", "X1", 2}, "05", true, "     9"}}},
      {"the month's postings of the period go on after their last number",
       {{{"DZ ", "X1", 1}, "03", false, "     4"}, {{"DZ ", "X1", 1}, "03", true, "     4"},
        {{"DZ ", "X2", 1}, "03", true, "     5"}}},
      {"a position numbered in another journal keeps this journal's number",
       {{{"DZ ", "X1", 1}, "03", false, "     4"}, {{"KP ", "X1", 1}, "03", false, "     1"},
        {{"KP ", "X2", 1}, "03", false, "     2"}, {{"DZ ", "X2", 1}, "03", false, "     4"},
        {{"DZ ", "X3", 1}, "03", false, "     5"}}},
      {"the first line of a journal on a position already numbered takes the last number",
       {{{"KP ", "X1", 1}, "02", true, "    10"}, {{"DZ ", "X1", 1}, "02", true, "     7"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LpCache cache;
    for (const Step& s : c.steps) EXPECT_EQ(WEZ_LP(cache, s.line, s.mm, s.yearly), s.lp) << s.line.nrdow;
  }
}

// The line number's text as "%6d" writes it: right-aligned in six, wider numbers whole.
TEST(NumberingText, LineNumbersAreWrittenAsTheSixDigitPictureWritesThem) {
  for (int n : {0, 1, 9, 10, 99999, 999999, 1000000, 123456789, -1, -99999, -100000, INT_MAX, INT_MIN}) {
    char want[32];
    std::snprintf(want, sizeof want, "%6d", n);
    EXPECT_EQ(lpText(n), want) << n;
    if (n >= 0) {
      EXPECT_EQ(lpNumber(lpText(n)), n);
    }
  }
}

TEST_F(Numbering, ByNameTheCacheLivesInTheCallersArray) {
  eval::varSet("CACHE", Value::newArray());
  ASSERT_TRUE(data::OPENPACZ(false, std::string("PACZKA"), "", ledger.packageFolder("P1")));
  xbase::Area* p = xbase::workspace().find("PACZKA");
  xbase::workspace().select(p->number());
  ASSERT_TRUE(data::ADDREC(false));
  p->put("NRDOW", Value("X1"));
  p->put("NR_POZ", Value(1));
  p->put("DZIENNIK", Value("DZ "));
  Value first = eval::evaluate("WEZ_LP(@CACHE, '05', .T.)");
  Value again = eval::evaluate("WEZ_LP(@CACHE, '05', .T.)");
  p->put("NR_POZ", Value(2));
  Value next = eval::evaluate("WEZ_LP(@CACHE, '05', .T.)");
  EXPECT_EQ(first.text(), "     8");
  EXPECT_EQ(again.text(), "     8");
  EXPECT_EQ(next.text(), "     9");
  EXPECT_EQ(eval::evaluate("LEN(CACHE)").number(), 1);
  p->unlock();
}

}  // namespace
}  // namespace zux::booking::test
