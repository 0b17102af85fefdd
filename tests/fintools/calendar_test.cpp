// Calendar boundaries and working days: the cases of the suite's calendar, the
// holidays that changed over the years, empty dates and the date format kept.
#include "fintools/calendar.hpp"

#include <gtest/gtest.h>

#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"

namespace zux::data {
namespace {

using eval::Date;
using eval::makeDate;

// Runs date functions over tables of cases and compares the results with fixed dates, counts and
// texts. The boundary functions share one signature, so a single loop calls them through a
// pointer. The working-day cases count from 1 January up to and including the given day. The
// formatting test works on the process-wide date format and sets it again at its end.
TEST(Calendar, BoundariesOfMonthsQuartersWeeksAndTenDayPeriods) {
  // Ten-day periods end on the 10th, the 20th and the last day of the month. A week begins on
  // Sunday and ends on Friday, so Sunday 16 June gives the 21st, while a Saturday is its own end.
  struct Case {
    const char* what;
    Date (*fn)(Date);
    Date in, out;
  } cases[] = {
      {"EOD of 25 Feb 2024 (leap)", &EOD, makeDate(2024, 2, 25), makeDate(2024, 2, 29)},
      {"EOD of the 10th", &EOD, makeDate(2024, 3, 10), makeDate(2024, 3, 10)},
      {"EOD of the 11th", &EOD, makeDate(2024, 3, 11), makeDate(2024, 3, 20)},
      {"BOD of 11 March", &BOD, makeDate(2024, 3, 11), makeDate(2024, 3, 11)},
      {"BOD of the 21st", &BOD, makeDate(2024, 3, 31), makeDate(2024, 3, 21)},
      {"BOD of the 10th", &BOD, makeDate(2024, 3, 10), makeDate(2024, 3, 1)},
      {"ENDWEEK of a Saturday", &ENDWEEK, makeDate(2024, 6, 15), makeDate(2024, 6, 15)},
      {"ENDWEEK of a Friday", &ENDWEEK, makeDate(2024, 6, 14), makeDate(2024, 6, 14)},
      {"ENDWEEK of a Sunday", &ENDWEEK, makeDate(2024, 6, 16), makeDate(2024, 6, 21)},
      {"BEGINWEEK of a Wednesday", &BEGINWEEK, makeDate(2024, 6, 12), makeDate(2024, 6, 9)},
      {"BEGINWEEK of a Sunday", &BEGINWEEK, makeDate(2024, 6, 9), makeDate(2024, 6, 9)},
      {"BEGINKWART of 15 May", &BEGINKWART, makeDate(2024, 5, 15), makeDate(2024, 4, 1)},
      {"ENDKWART of 15 May", &ENDKWART, makeDate(2024, 5, 15), makeDate(2024, 6, 30)},
      {"ENDKWART of 1 Aug", &ENDKWART, makeDate(2024, 8, 1), makeDate(2024, 9, 30)},
      {"ENDKWART of 31 Dec", &ENDKWART, makeDate(2024, 12, 31), makeDate(2024, 12, 31)},
      {"BEGINKWART of 1 Jan", &BEGINKWART, makeDate(2024, 1, 1), makeDate(2024, 1, 1)},
      {"BEGINMONTH", &BEGINMONTH, makeDate(2023, 2, 17), makeDate(2023, 2, 1)},
      {"ENDMONTH of Feb 2023", &ENDMONTH, makeDate(2023, 2, 17), makeDate(2023, 2, 28)},
      {"ENDMONTH of Feb 2000", &ENDMONTH, makeDate(2000, 2, 1), makeDate(2000, 2, 29)},
  };
  // Dates are compared by day number; the message prints the date itself so that a failure can be
  // read.
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.in).jd, c.out.jd) << c.what << " gives " << eval::dtos(c.fn(c.in));
  // An empty date has to pass through as empty instead of becoming the boundary of some real
  // month.
  for (auto fn : {&BEGINMONTH, &ENDMONTH, &BEGINWEEK, &ENDWEEK, &BEGINKWART, &ENDKWART, &BOD, &EOD})
    EXPECT_TRUE(fn(Date{}).empty());
}

TEST(Calendar, WorkingDaysFollowTheHolidaysOfEachYear) {
  // The short cases can be counted by hand. In 2010 the days 4 to 8 January give 5; in 2011 the
  // 1st is a Saturday and the 6th a holiday, which leaves 3, 4, 5 and 7 January, so 4.
  struct Case {
    Date day;
    int workingDays;
  } cases[] = {
      {makeDate(2019, 12, 31), 251},  // Easter Monday 22 April, Corpus Christi 20 June
      {makeDate(2025, 12, 31), 251},  // Christmas Eve is a holiday from 2025 on
      {makeDate(2024, 12, 31), 252},
      {makeDate(2018, 1, 2), 1},      // 1 January 2018 is a Monday
      {makeDate(2010, 1, 8), 5},      // 6 January a working day before 2011
      {makeDate(2011, 1, 7), 4},      // and a holiday since
      {makeDate(2024, 1, 1), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KOLDNIROB(c.day), c.workingDays) << eval::dtos(c.day);
  EXPECT_EQ(KOLDNIROB(Date{}), 0);
}

TEST(Calendar, DatallFormatsDatesPassesTextsAndKeepsTheProgramsFormat) {
  // Differs from both formats used by the calls below, so a format that DATALL changed and did not
  // put back would show in the last check.
  eval::settings().dateFormat = "dd-mm-yy";
  EXPECT_EQ(DATALL(eval::Value(makeDate(2024, 3, 5))), "2024.03.05");
  EXPECT_EQ(DATALL(eval::Value(makeDate(2024, 3, 5)), "dd/mm/yyyy"), "05/03/2024");
  EXPECT_EQ(DATALL(eval::Value("tekst")), "tekst");
  // A value that is neither a date nor a text gives an empty text, and so does NIL.
  EXPECT_EQ(DATALL(eval::Value(12.0)), "");
  EXPECT_EQ(DATALL(eval::Value()), "");
  EXPECT_EQ(eval::settings().dateFormat, "dd-mm-yy");
  // The settings outlive the test, so later tests in the same process would otherwise format dates
  // this way.
  eval::settings().dateFormat = "yy.mm.dd";
}

}  // namespace
}  // namespace zux::data
