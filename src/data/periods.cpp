/*
 * Converts between calendar months and fiscal periods counted from a given FiscalStart, checks
 * year-and-month entries and turns six-digit texts into dates. Year-and-month texts are read from
 * both ends, so a separator in the middle does no harm. periodMonth is the way back from a period
 * to the calendar, and the printed forms and wezData build on it. Both entry checks run commonCode
 * first, and the code they return selects the text in the matching message function.
 */
#include "data/periods.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/eval/text.hpp"

namespace zux::data {

std::string periodDigits(int n) {
  if (n >= 0 && n < 100) return {char('0' + n / 10), char('0' + n % 10)};
  return (n < 10 ? "0" : "") + std::to_string(n);
}

using namespace zux::literals;

namespace {

// VAL(): the leading number of a text, blanks skipped; 0 when there is none.
int val(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int n = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n = n * 10 + (s[i++] - '0');
  return neg ? -n : n;
}

std::string lastTwo(std::string_view s) { return std::string(s.size() >= 2 ? s.substr(s.size() - 2) : s); }

std::string pad(int n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*d", width, n);
  return buf;
}

}  // namespace

FiscalStart parseFiscalStart(std::string_view ym) {
  return {val(ym.substr(0, std::min<std::size_t>(4, ym.size()))), val(lastTwo(ym))};
}

// With a start of 2024/04, "202404" gives 1 and "202501" gives 12 + (1 - 4) + 1 = 10. A month
// before the start in the same year gives 0 or less, "202403" giving 0.
int mcfin(std::string_view ym, FiscalStart start) {
  int year = val(ym.substr(0, std::min<std::size_t>(4, ym.size())));
  int month = val(lastTwo(ym));
  // Tested before the years are compared, so a closing period such as "202413" stays 13 whatever
  // the start.
  if (month > 12) return month;
  if (year == start.year) return month - start.month + 1;
  if (year > start.year) return (year - start.year) * 12 + (month - start.month) + 1;
  return -1;
}

std::string strmcfin(int period) {
  // STRZERO(period, 2): a negative period keeps its sign.
  if (period < 0) return period > -10 ? "-" + std::to_string(-period) : std::to_string(period);
  return pad(period, 2);
}

void periodMonth(int period, FiscalStart start, int& year, int& month) {
  // Period 10 with an April start: (10 + 4 - 2) % 12 = 0, so January, and 10 + 4 - 1 = 13 is past
  // 12, so the next year. A negative remainder is brought back into 0 to 11.
  int m = (period + start.month - 2) % 12;
  if (m < 0) m += 12;
  month = m + 1;
  year = start.year + (period + start.month - 1 > 12 ? 1 : 0);
}

// With a start of 2024/04, period 13 gives "2024/04/13", but "2025/04" when raw, which counts 13
// and 14 on as ordinary months.
std::string mcnumprawd(int period, bool raw, FiscalStart start) {
  if (!raw && period == 13) return pad(start.year, 4) + "/" + pad(start.month, 2) + "/13";
  if (!raw && period == 14) return pad(start.year, 4) + "/14";
  int y, m;
  periodMonth(period, start, y, m);
  return pad(y, 4) + "/" + pad(m, 2);
}

std::string monthNameLower(int month) {
  static const std::string names[12] = {"styczeń"_cp,   "luty",     "marzec",       "kwiecień"_cp,
                                        "maj",          "czerwiec", "lipiec",       "sierpień"_cp,
                                        "wrzesień"_cp,  "październik"_cp, "listopad", "grudzień"_cp};
  return month >= 1 && month <= 12 ? names[month - 1] : std::string();
}

std::string mcprawd(int period, bool withName, FiscalStart start) {
  if (!withName && period == 13) return "13/" + pad(start.year, 4) + "/" + pad(start.month, 2);
  if (!withName && period == 14) return "14/" + pad(start.year, 4);
  int y, m;
  periodMonth(period, start, y, m);
  return monthNameLower(m) + "/" + pad(y, 4);
}

std::string tranMc(std::string_view ym, FiscalStart start) {
  int m = val(lastTwo(ym));
  // Months before the start month come late in the fiscal year: with an April start, 2 gives 2 - 4
  // + 13 = 11. The year in front is left alone, so "202502" becomes "202511".
  int p = m >= start.month ? m - start.month + 1 : m - start.month + 13;
  std::string_view head = ym.size() >= 2 ? ym.substr(0, ym.size() - 2) : std::string_view{};
  return std::string(head) + pad(p, 2);
}

std::string LAST_DAY(std::string_view yearText, std::string_view monthText) {
  int y = val(yearText);
  int m = val(monthText);
  if (m == 4 || m == 6 || m == 9 || m == 11) return "30";
  if (m == 2) return y % 4 == 0 ? "29" : "28";
  return "31";
}

std::string badMonthMessage() {
  return "Błędnie ustawiony miesiąc księgowy.;Miesiąc księgowy jest wcześniejszy od początku roku księgowego."_cp;
}

namespace {

int twoDigitYear(const std::string& folder) { return folder.size() >= 4 ? val(folder.substr(2, 2)) : -1; }

// Returns -1 when the entry passes, so past this check the callers can count on four characters.
// The period is tested before the year: "8914" gives 1, not 2.
int commonCode(std::string_view entry) {
  std::string_view e = entry;
  while (!e.empty() && e.back() == ' ') e.remove_suffix(1);
  if (e.size() < 4) return 0;
  int mm = val(e.substr(2, 2));
  if (mm < 1 || mm > 13) return 1;
  int rr = val(e.substr(0, 2));
  if (rr < 90 || rr > 99) return 2;
  return -1;
}

}  // namespace

int rrmmCode(std::string_view entry, const std::vector<std::string>& folders) {
  if (int c = commonCode(entry); c >= 0) return c;
  int rr = val(entry.substr(0, 2));
  int newest = -1;
  for (const auto& f : folders) {
    int y = twoDigitYear(f);
    if (y == rr) return 3;
    newest = std::max(newest, y);
  }
  // With 1996 as the newest archive, "9701" passes and "9801" gives 5, since 98 > 96 + 1. Without
  // folders newest stays -1 and neither test applies.
  if (newest > rr) return 4;
  if (newest >= 0 && rr > newest + 1) return 5;
  return -1;
}

int rrokCode(std::string_view entry, std::string_view bookingStart, const std::vector<std::string>& folders) {
  if (int c = commonCode(entry); c >= 0) return c;
  int rr = val(entry.substr(0, 2));
  // A start text that is too short gives -1, so an entry that got this far counts as later and
  // returns 3.
  int booking = bookingStart.size() >= 4 ? val(bookingStart.substr(2, 2)) : -1;
  if (rr > booking) return 3;
  // The booking year itself needs no folder; only an earlier year does.
  if (rr < booking && std::none_of(folders.begin(), folders.end(), [&](const std::string& f) { return twoDigitYear(f) == rr; })) {
    return 4;
  }
  return -1;
}

namespace {
std::string commonMessage(int code) {
  switch (code) {
    case 0: return "Należy podać cztery cyfry.  ( Np. \"9201\" lub \"9913\" )"_cp;
    case 1: return "Dopuszczalne miesiące od 01 do 13.  ( Np. \"9901\" lub \"9913\" )"_cp;
    case 2: return "Dopuszczalny zakres lat od 90 do 99.  ( Np. \"9001\" lub \"9901\" )";
    default: return "";
  }
}
}  // namespace

std::string rrmmMessage(int code, const std::vector<std::string>& folders) {
  switch (code) {
    case 3: return "Ten rok nie może być rokiem księgowym,; gdyż istnieje już katalog archiwalny tego roku !"_cp;
    case 4: return "Ten rok nie może być rokiem księgowym,; gdyż istnieje już katalog archiwalny wyższego roku !"_cp;
    case 5: {
      int newest = -1;
      for (const auto& f : folders) newest = std::max(newest, twoDigitYear(f));
      return "Ten rok nie może być rokiem księgowym,; gdyż ostatnim rokiem  archiwalnym jest rok "_cp +
             pad(newest, 2) + " !";
    }
    default: return commonMessage(code);
  }
}

std::string rrokMessage(int code) {
  switch (code) {
    case 3: return "Rok archiwalny może być mniejszy lub równy w stosunku do roku księgowego"_cp;
    case 4: return "Rok archiwalny może być tylko rokiem bieżącym ;lub rokiem archiwalnym istniejącym na dysku."_cp;
    default: return commonMessage(code);
  }
}

eval::Date wstData(std::string_view t) {
  if (t.size() < 6) return {};
  for (std::size_t i = 0; i < 6; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return {};
  }
  // Leaves the years 90 to 99 and 00 to 09: "970531" is 31 May 1997, "031215" is 15 December 2003.
  // Characters after the sixth are ignored.
  if (t[0] != '9' && t[0] != '0') return {};
  int yy = val(t.substr(0, 2));
  // Two-digit years below 40 belong to the 2000s.
  int year = yy < 40 ? 2000 + yy : 1900 + yy;
  return eval::makeDate(year, val(t.substr(2, 2)), val(t.substr(4, 2)));
}

// For a start of 2024/04 this is 1 April 2024 to 31 March 2025, period 12 being the last month.
FiscalDays fiscalYearDays(FiscalStart start) { return {eval::makeDate(start.year, start.month, 1), wezData(12, start)}; }

eval::Date wezData(int period, FiscalStart start) {
  if (period == 13 || period == 14) return eval::makeDate(start.year, 12, 31);
  int y, m;
  periodMonth(period, start, y, m);
  char ys[8], ms[4];
  std::snprintf(ys, sizeof ys, "%04d", y);
  std::snprintf(ms, sizeof ms, "%02d", m);
  return eval::makeDate(y, m, val(LAST_DAY(ys, ms)));
}

}  // namespace zux::data
