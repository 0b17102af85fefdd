#include "data/utils.hpp"

#include <gtest/gtest.h>

using namespace zux::data;
using zux::eval::makeDate;

TEST(Bits, SetClearTest) {
  EXPECT_EQ(BNEW(), 0);
  EXPECT_EQ(BON(5, 2), 7);
  EXPECT_EQ(BOFF(7, 2), 5);
  EXPECT_EQ(BOFF(5, 2), 5);
  EXPECT_FALSE(BISON(5, 2));
  EXPECT_TRUE(BISON(5, 4));
  EXPECT_TRUE(BISON(5, 6));  // any of the bits
  EXPECT_EQ(BON(0, 2147483648.0), 2147483648.0);
}

TEST(Bits, BinaryText) {
  EXPECT_EQ(BB2S(258), std::string("\x02\x01\x00\x00", 4));
  EXPECT_EQ(BS2B(std::string("\x02\x01\x00\x00", 4)), 258);
  EXPECT_EQ(BS2B(BB2S(4000000000.0)), 4000000000.0);
  EXPECT_EQ(BS2B("\x05"), 5);  // a short text reads as far as it goes
}

TEST(DateFromText, FindsTheFirstDateAroundAPoint) {
  const auto today = makeDate(2026, 6, 15);
  const auto def = makeDate(2000, 1, 1);
  struct Case {
    std::string text;
    zux::eval::Date expected;
  };
  const std::vector<Case> cases = {
      {"WB_24.03.15.TXT", makeDate(2024, 3, 15)},
      {"x99.12.31yyyyy", makeDate(1999, 12, 31)},
      {"26.06.29abcde", makeDate(2026, 6, 29)},     // 14 days after today is still fine
      {"26.06.30abcde", def},                       // 15 days is too late
      {"84.12.31abcde", def},                       // before 1985
      {"85.01.01abcde", makeDate(1985, 1, 1)},
      {"a.24.03.15.TXT", makeDate(2024, 3, 15)},    // a point in the first two characters is skipped
      {"24.13.01abcde", def},                       // not a date
      {"24.03.15", makeDate(2024, 3, 15)},
      {"4.03.15", def},                             // the second point lies in the last five characters
      {"plik.txt", def},
      {"", def},
  };
  for (const auto& c : cases) EXPECT_EQ(dateFromText(c.text, def, today), c.expected) << c.text;
}

TEST(Variants, Switches) {
  EXPECT_FALSE(GETMED());
  SQLCRTINDEX();
  EXPECT_FALSE(GETHMG());
  EXPECT_FALSE(GETHMG(true));
  EXPECT_TRUE(GETHMG(false));
  EXPECT_FALSE(GETHMG());
  EXPECT_EQ(lockRegistryBaseDriver(), "DBFNTX");
}
