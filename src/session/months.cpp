/*
 * Computes with fiscal months held as six-digit "yyyymm" texts and with the list of year starts
 * built from them. yearList gathers folder names through WEZ_KAT and sorts them newest first.
 * yearLabels, lastMonthOf and yearChoice rely on that order, because a year ends in the month
 * before the start of the entry above it. The functions keep no state, and the range check gets
 * its period conversion as a callback.
 */
#include "session/months.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/eval/text.hpp"
#include "session/files.hpp"

namespace zux::session {

using namespace zux::literals;
namespace fs = std::filesystem;

namespace {

// Stops at the first character that is not a digit, so "07" gives 7 and an empty text gives 0.
int numberOf(std::string_view s) {
  int n = 0;
  bool neg = false;
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && s[i] == '-') neg = true, ++i;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) n = n * 10 + (s[i] - '0');
  return neg ? -n : n;
}

std::string yearText(int y) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d", y);
  return buf;
}

std::string twoDigits(int m) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", m);
  return buf;
}

// The guard matters because substr throws when the start lies past the end; a text that is too
// short gives an empty part instead.
std::string_view part(std::string_view s, std::size_t from, std::size_t n) {
  return from < s.size() ? s.substr(from, n) : std::string_view();
}

// An unfilled entry field still holds its slash, so blanks and "/" alone count as empty.
bool blankMonth(const std::string& s) {
  return s.find_first_not_of(" /") == std::string::npos;
}

}  // namespace

int WHERE_CHAR(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return int(i) + 1;
  return int(text.size()) + 1;
}

std::string DATE2RRRRMM(eval::Date today) {
  int y, m, d;
  eval::splitDate(today, y, m, d);
  return yearText(y) + "01";
}

std::string POPRZEDNIMC(std::string_view yyyymm) {
  std::string_view year = part(yyyymm, 0, 4), month = part(yyyymm, 4, 2);
  // Two-digit months compare correctly as text. "202413" gives "202412", while "202401" falls
  // through to the year step and gives "202312".
  if (month > std::string_view("01")) return std::string(year) + twoDigits(numberOf(month) - 1);
  return yearText(numberOf(year) - 1) + "12";
}

std::string NASTMC(std::string_view yyyymm) {
  std::string_view year = part(yyyymm, 0, 4), month = part(yyyymm, 4, 2);
  // Only the closing period 13 moves to a new year: "202412" gives "202413", and "202413" gives
  // "202501".
  if (month > std::string_view("12")) return yearText(numberOf(year) + 1) + "01";
  return std::string(year) + twoDigits(numberOf(month) + 1);
}

std::string slashMonth(std::string_view yyyymm) {
  return std::string(part(yyyymm, 0, 4)) + "/" + std::string(part(yyyymm, 4, 2));
}

std::vector<std::string> WEZ_KAT(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a folder that cannot be read gives an empty list instead of an exception.
  fs::directory_iterator it(hostPath(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = text::fromUtf8(it->path().filename().string());
    if (!name.empty() && name[0] != '.') names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> yearList(const std::optional<std::string>& current, const std::string& archiveRoot) {
  std::vector<std::string> tt;
  if (current) tt.push_back(*current);
  std::string root = archiveRoot;
  if (!root.empty() && root.back() != '/' && root.back() != '\\') root += '/';
  for (auto& name : WEZ_KAT(archiveRoot)) {
    std::error_code ec;
    if (fs::is_directory(fs::path(hostPath(root + name)), ec)) tt.push_back(name);
  }
  // With four-digit years, descending text order is also descending date order.
  std::sort(tt.begin(), tt.end(), std::greater<>());
  return tt;
}

std::vector<std::string> yearLabels(const std::vector<std::string>& tt) {
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < tt.size(); ++i) {
    // For {"202401", "202301"} the labels are "od 2024/01" and " od 2023/01 do 2023/12"; the
    // newest year has no known end.
    if (i == 0) labels.push_back("od " + slashMonth(tt[0]));
    else labels.push_back(" od " + slashMonth(tt[i]) + " do " + slashMonth(POPRZEDNIMC(tt[i - 1])));
  }
  return labels;
}

std::optional<std::string> lastMonthOf(const std::vector<std::string>& tt, const std::string& memmc,
                                       const std::string& currentMonthLabel) {
  auto it = std::find(tt.begin(), tt.end(), memmc);
  if (it == tt.end()) return std::nullopt;
  if (it == tt.begin()) return currentMonthLabel;
  return slashMonth(POPRZEDNIMC(*(it - 1)));
}

std::optional<YearChoice> yearChoice(const std::vector<std::string>& tt, int chosen) {
  // This check comes before the indexing below and also covers an empty list.
  if (chosen < 1 || std::size_t(chosen) > tt.size()) return std::nullopt;
  YearChoice c;
  c.start = tt[std::size_t(chosen) - 1];
  // The first two choices share a month: with {"202401", "202301"} both give "202312", the month
  // before the newest start. From the third entry on it is the last month of the chosen year.
  c.mc13From = POPRZEDNIMC(chosen == 1 ? tt[0] : tt[std::size_t(chosen) - 2]);
  c.previous = chosen == 2;
  return c;
}

std::optional<std::string> monthRangeMessage(const std::string& from, const std::string& to, int which,
                                             int limit, bool allowEqual,
                                             const std::function<int(const std::string&)>& period) {
  // The blank checks come first, so the callback is not given an empty month. A `which` other than
  // 1 or 2 passes unchecked.
  if (which == 1 && blankMonth(from)) return "Wypełnij miesiąc początkowy."_cp;
  if (which == 2 && blankMonth(to)) return "Wypełnij miesiąc końcowy."_cp;
  if (which == 1 && period(from) < 1) return "Miesiąc początkowy mniejszy;od początku roku księgowego."_cp;
  if (which == 2) {
    int p = period(to);
    // Period 13, the closing period, is exempt from the limit. With a limit of 5, period 5 passes
    // only when allowEqual is set, and 6 fails either way.
    if (p != 13 && (allowEqual ? p > limit : p >= limit))
      return "Miesiąc końcowy większy"_cp + (allowEqual ? std::string() : " lub równy"_cp) + ";" +
             "od bieżącego miesiąca księgowego"_cp;
  }
  return std::nullopt;
}

std::string finalCloseMessage(const std::string& period1Label) {
  return "Rok rozpoczynający się w "_cp + period1Label + " został;"_cp +
         "ostatecznie zamknięty. Nie można już dopisać obrotów."_cp;
}

}  // namespace zux::session
