/*
 * Computes period boundaries, date texts and working-day counts, and registers them for the
 * evaluator. Month, quarter and ten-day boundaries split a date into year, month and day and build
 * a new one, while week boundaries shift the day number directly. The working-day count joins the
 * weekday rule with the sorted holiday list, whose movable days are offsets from Easter.
 */
#include "fintools/calendar.hpp"

#include <algorithm>
#include <vector>

#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/typed.hpp"

namespace zux::data {

using eval::Date;
using eval::Value;

namespace {

struct Ymd {
  int y = 0, m = 0, d = 0;
};
Ymd split(Date d) {
  Ymd r;
  eval::splitDate(d, r.y, r.m, r.d);
  return r;
}

// The month must be 1 to 12, as it indexes the table. February has 29 days in 2000 but 28 in 1900.
int daysIn(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Easter Sunday of the Gregorian calendar (the anonymous algorithm).
Date easterSunday(int y) {
  // For 2024, h is 4, l is 5 and m is 0, so the sum is 123: 123 / 31 gives month 3 and 123 % 31 +
  // 1 gives day 31.
  int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
  int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  int m = (a + 11 * h + 22 * l) / 451;
  int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return eval::makeDate(y, month, day);
}

// The program's date format for the time of a scope.
class DateFormat {
 public:
  // The setting is shared, so the old value is saved here and put back by the destructor on every
  // way out of the scope.
  explicit DateFormat(std::string_view f) : saved_(eval::settings().dateFormat) {
    eval::settings().dateFormat = std::string(f);
  }
  ~DateFormat() { eval::settings().dateFormat = saved_; }
  DateFormat(const DateFormat&) = delete;
  DateFormat& operator=(const DateFormat&) = delete;

 private:
  std::string saved_;
};

}  // namespace

// The sum is widened first so that adding 1 cannot overflow; a day number divisible by 7 is a
// Monday.
int weekday(Date d) { return int((int64_t(d.jd) + 1) % 7); }

Date BEGINMONTH(Date d) {
  if (d.empty()) return d;
  Ymd t = split(d);
  return eval::makeDate(t.y, t.m, 1);
}

Date ENDMONTH(Date d) {
  if (d.empty()) return d;
  Ymd t = split(d);
  return eval::makeDate(t.y, t.m, daysIn(t.y, t.m));
}

Date BEGINWEEK(Date d) {
  if (d.empty()) return d;
  return Date{d.jd - weekday(d)};
}

Date ENDWEEK(Date d) {
  if (d.empty()) return d;
  int w = weekday(d);
  // A Saturday stays as it is instead of moving on to the next Friday; a Sunday moves 5 days, a
  // Wednesday 2.
  return w >= 5 ? d : Date{d.jd + (5 - w)};
}

Date BEGINKWART(Date d) {
  if (d.empty()) return d;
  Ymd t = split(d);
  // Integer division drops the place within the quarter: August gives 7 / 3 * 3 + 1 = 7, so July.
  return eval::makeDate(t.y, (t.m - 1) / 3 * 3 + 1, 1);
}

Date ENDKWART(Date d) {
  if (d.empty()) return d;
  Ymd t = split(d);
  int m = (t.m - 1) / 3 * 3 + 3;
  return eval::makeDate(t.y, m, daysIn(t.y, m));
}

Date BOD(Date d) {
  if (d.empty()) return d;
  Ymd t = split(d);
  return eval::makeDate(t.y, t.m, t.d <= 10 ? 1 : t.d <= 20 ? 11 : 21);
}

Date EOD(Date d) {
  if (d.empty()) return d;
  Ymd t = split(d);
  return eval::makeDate(t.y, t.m, t.d <= 10 ? 10 : t.d <= 20 ? 20 : daysIn(t.y, t.m));
}

std::string DATALL(const Value& value, std::string_view format) {
  if (value.isText()) return value.text();
  if (!value.isDate()) return "";
  DateFormat scope(format.empty() ? std::string_view("yyyy.mm.dd") : format);
  return eval::dtoc(value.date());
}

std::vector<Date> publicHolidays(int y) {
  Date easter = easterSunday(y);
  // The last two are Easter Monday and Corpus Christi. Easter Sunday itself needs no entry for the
  // count, which skips Sundays anyway.
  std::vector<Date> days = {eval::makeDate(y, 1, 1),   eval::makeDate(y, 5, 1),   eval::makeDate(y, 5, 3),
                            eval::makeDate(y, 8, 15),  eval::makeDate(y, 11, 1),  eval::makeDate(y, 11, 11),
                            eval::makeDate(y, 12, 25), eval::makeDate(y, 12, 26), Date{easter.jd + 1},
                            Date{easter.jd + 60}};
  // Epiphany is a holiday again since 2011, Christmas Eve since 2025.
  if (y >= 2011) days.push_back(eval::makeDate(y, 1, 6));
  if (y >= 2025) days.push_back(eval::makeDate(y, 12, 24));
  // KOLDNIROB looks days up by binary search, which needs this order.
  std::sort(days.begin(), days.end());
  return days;
}

int KOLDNIROB(Date d) {
  if (d.empty()) return 0;
  Ymd t = split(d);
  std::vector<Date> holidays = publicHolidays(t.y);
  int count = 0;
  for (Date day = eval::makeDate(t.y, 1, 1); day <= d; day.jd++) {
    int w = weekday(day);
    // Weekends go first, so a holiday falling on one is not taken off twice.
    if (w == 0 || w == 6) continue;
    if (std::binary_search(holidays.begin(), holidays.end(), day)) continue;
    ++count;
  }
  return count;
}

namespace {

constexpr eval::FnRow kCalendarFunctions[] = {
    {"BEGINMONTH", eval::typed<&BEGINMONTH>},
    {"ENDMONTH", eval::typed<&ENDMONTH>},
    {"BEGINWEEK", eval::typed<&BEGINWEEK>},
    {"ENDWEEK", eval::typed<&ENDWEEK>},
    {"BEGINKWART", eval::typed<&BEGINKWART>},
    {"ENDKWART", eval::typed<&ENDKWART>},
    {"BOD", eval::typed<&BOD>},
    {"EOD", eval::typed<&EOD>},
    {"KOLDNIROB", eval::typed<&KOLDNIROB>},
    {"DATALL",
     [](eval::Args& a) {
       // A second argument that is not a text becomes an empty format, which DATALL turns into its
       // default.
       return Value(DATALL(a[0], a[1].isText() ? std::string_view(a[1].text()) : std::string_view()));
     }},
};

}  // namespace

void registerCalendarFunctions() { eval::registerFunctions(kCalendarFunctions); }

}  // namespace zux::data
