#pragma once
// Calendar functions of the suite library: the boundaries of months, quarters,
// weeks and ten-day periods, a date as text in a chosen format, and the working
// days of a year under the Polish public holidays. Every boundary of the empty
// date is the empty date.
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"

namespace zux::data {

eval::Date BEGINMONTH(eval::Date d);
eval::Date ENDMONTH(eval::Date d);
// The Sunday on or before the date.
eval::Date BEGINWEEK(eval::Date d);
// The first Friday or Saturday on or after the date.
eval::Date ENDWEEK(eval::Date d);
eval::Date BEGINKWART(eval::Date d);
eval::Date ENDKWART(eval::Date d);
// Ten-day periods: 1-10, 11-20, 21 to the end of the month.
eval::Date BOD(eval::Date d);
eval::Date EOD(eval::Date d);
// A date as text in the format (default "yyyy.mm.dd"); a text comes back as it is,
// any other value gives "". The program's date format is left as it was.
std::string DATALL(const eval::Value& value, std::string_view format = {});
// Working days from 1 January of the date's year to the date, both included.
int KOLDNIROB(eval::Date d);

// The public holidays of a year, in date order.
std::vector<eval::Date> publicHolidays(int year);
// 0 Sunday ... 6 Saturday.
int weekday(eval::Date d);

void registerCalendarFunctions();

}  // namespace zux::data
