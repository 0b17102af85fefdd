/*
 * Checks the conversions between the numbered periods of a fiscal year and calendar months, in
 * both directions, along with month ends, the checks of four-digit year entries and the reading of
 * dates. Each test runs a table of inputs through functions that get the fiscal start or the
 * archive list as arguments, so no setup or order of tests is needed. Periods 13 and 14 lie past
 * the twelve months, and there the functions differ most.
 */
#include <gtest/gtest.h>

#include "data/periods.hpp"
#include "platform/eval/text.hpp"

namespace zux::data {
namespace {

using namespace zux::literals;

// The fiscal year starts in April 2024.
const FiscalStart kApril{2024, 4};

// Period p is the start month plus p - 1, carried into the next year past December: 4 + 9 = 13
// gives 2025/01 for period 10.
TEST(Periods, PeriodToCalendarMonthAcrossTheYear) {
  struct Row {
    int period;
    const char* numeric;     // MCNUMPRAWD
    const char* numericRaw;  // MCNUMPRAWD raw
    std::string named;       // MCPRAWD
    std::string namedAlways; // MCPRAWD with the name flag
  } rows[] = {
      {1, "2024/04", "2024/04", "kwiecień/2024"_cp, "kwiecień/2024"_cp},
      {2, "2024/05", "2024/05", "maj/2024", "maj/2024"},
      {9, "2024/12", "2024/12", "grudzień/2024"_cp, "grudzień/2024"_cp},
      {10, "2025/01", "2025/01", "styczeń/2025"_cp, "styczeń/2025"_cp},
      {11, "2025/02", "2025/02", "luty/2025", "luty/2025"},
      {12, "2025/03", "2025/03", "marzec/2025", "marzec/2025"},
      {13, "2024/04/13", "2025/04", "13/2024/04", "kwiecień/2025"_cp},
      {14, "2024/14", "2025/05", "14/2024", "maj/2025"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("period " + std::to_string(r.period));
    // The flag matters only from period 13 on. Without it the period number is shown with the
    // starting year; with it the months simply run on, so 13 becomes 2025/04.
    EXPECT_EQ(mcnumprawd(r.period, false, kApril), r.numeric);
    EXPECT_EQ(mcnumprawd(r.period, true, kApril), r.numericRaw);
    EXPECT_EQ(mcprawd(r.period, false, kApril), r.named);
    EXPECT_EQ(mcprawd(r.period, true, kApril), r.namedAlways);
  }
}

// With a January start nothing carries over, so period and month numbers agree up to 12.
TEST(Periods, JanuaryStartKeepsTheCalendarYear) {
  FiscalStart jan{2024, 1};
  EXPECT_EQ(mcnumprawd(1, false, jan), "2024/01");
  EXPECT_EQ(mcnumprawd(12, false, jan), "2024/12");
  EXPECT_EQ(mcnumprawd(13, false, jan), "2024/01/13");
  EXPECT_EQ(mcfin("202412", jan), 12);
}

// The period is 12 * (year - 2024) + month - 3, so 202501 gives 12 + 1 - 3 = 10. Months written as
// 13 or 14 are already periods and come back unchanged. Results below -1 are held at -1: 202312
// would give -3.
TEST(Periods, CalendarMonthToPeriod) {
  struct Row {
    const char* yearMonth;
    int period;
  } rows[] = {
      {"202404", 1},  {"2024.04", 1}, {"202412", 9},  {"202501", 10}, {"2025.03", 12},
      {"202504", 13}, {"202413", 13}, {"202414", 14}, {"2024.03", 0}, {"2024.02", -1},
      {"202312", -1}, {"202601", 22},
  };
  for (const auto& r : rows) EXPECT_EQ(mcfin(r.yearMonth, kApril), r.period) << r.yearMonth;
  EXPECT_EQ(mcfin("202410", parseFiscalStart("2024.04")), 7);
}

// Only the last two digits change; the year and a dot stay as entered. Thus 202503, period 12,
// becomes 202512, which does not mean December 2025.
TEST(Periods, TranMcTurnsCalendarMonthsIntoPeriods) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {{"202404", "202401"}, {"202503", "202512"}, {"202412", "202409"}, {"202501", "202510"},
              {"2024.05", "2024.02"}};
  for (const auto& r : rows) EXPECT_EQ(tranMc(r.in, kApril), r.out) << r.in;
}

TEST(Periods, LastDay) {
  struct Row {
    const char* year;
    const char* month;
    const char* day;
  } rows[] = {{"2024", "02", "29"}, {"2023", "02", "28"}, {"1900", "02", "29"},  // every fourth year
              {"2024", "04", "30"}, {"2024", "06", "30"}, {"2024", "09", "30"}, {"2024", "11", "30"},
              {"2024", "01", "31"}, {"2024", "12", "31"}, {"2024", "07", "31"}};
  for (const auto& r : rows) EXPECT_EQ(LAST_DAY(r.year, r.month), r.day) << r.year << r.month;
}

// Pads to two digits; -1, which mcfin gives for months too early, already fills both places.
TEST(Periods, TwoDigitPeriodText) {
  EXPECT_EQ(strmcfin(7), "07");
  EXPECT_EQ(strmcfin(13), "13");
  EXPECT_EQ(strmcfin(0), "00");
  EXPECT_EQ(strmcfin(-1), "-1");
}

}  // namespace
}  // namespace zux::data

namespace zux::data {
namespace {

// Entries are two digits of year and two of month or period, and -1 means accepted. With 1996 as
// the newest archive, 9701 may be booked but 9801 would skip a year (5); as an archive, 9801 lies
// after the booking year (3). 9601 already exists, so it is refused for booking and accepted as an
// archive.
TEST(Periods, OldYearMonthValidators) {
  const std::vector<std::string> archives = {"199601", "199501"};
  struct Row {
    const char* entry;
    int booking;  // code as a booking year
    int archive;  // code as an archive year, the booking year starting 1997.01
  } rows[] = {
      {"970", 0, 0},   {"9700", 1, 1}, {"9714", 1, 1}, {"8901", 2, 2}, {"0001", 2, 2},
      {"9601", 3, -1}, {"9501", 3, -1}, {"9401", 4, 4}, {"9701", -1, -1}, {"9713", -1, -1},
      {"9801", 5, 3},  {"9901", 5, 3},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(rrmmCode(r.entry, archives), r.booking) << r.entry;
    EXPECT_EQ(rrokCode(r.entry, "199701", archives), r.archive) << r.entry;
  }
  EXPECT_EQ(rrmmCode("9001", {}), -1);  // no archive yet: any year of the range
  EXPECT_EQ(rrmmMessage(5, archives),
            "Ten rok nie może być rokiem księgowym,; gdyż ostatnim rokiem  archiwalnym jest rok 96 !"_cp);
  EXPECT_EQ(rrokMessage(0), "Należy podać cztery cyfry.  ( Np. \"9201\" lub \"9913\" )"_cp);
}

}  // namespace
}  // namespace zux::data

namespace zux::data {
namespace {

// Periods 1 to 12 end with their calendar month, while 13 and 14 both fall back to 31 December of
// the starting year.
TEST(Periods, DatesOfPeriodsAndOfSixDigitTexts) {
  struct Row {
    int period;
    eval::Date last;
  } rows[] = {{1, eval::makeDate(2024, 4, 30)},  {11, eval::makeDate(2025, 2, 28)},
              {9, eval::makeDate(2024, 12, 31)}, {12, eval::makeDate(2025, 3, 31)},
              {13, eval::makeDate(2024, 12, 31)}, {14, eval::makeDate(2024, 12, 31)}};
  for (const auto& r : rows) EXPECT_EQ(wezData(r.period, kApril), r.last) << r.period;

  // The first six characters are read as year, month and day, and the rest is ignored. Years 9x
  // belong to the 1900s and 0x to the 2000s; a short text, a non-digit or an impossible day gives
  // an empty date.
  struct Text {
    const char* text;
    eval::Date date;
  } texts[] = {{"991231", eval::makeDate(1999, 12, 31)}, {"050229", {}},  // 2005 is no leap year
               {"040229", eval::makeDate(2004, 2, 29)},  {"851010", {}},  // year not 9x or 0x
               {"99123", {}},                            {"9912x1", {}},
               {"990230", {}},                           {"000101 FV 12", eval::makeDate(2000, 1, 1)}};
  for (const auto& t : texts) EXPECT_EQ(wstData(t.text), t.date) << t.text;
}

}  // namespace
}  // namespace zux::data
