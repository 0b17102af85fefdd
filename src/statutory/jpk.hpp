#pragma once
// The JPK_KR audit file of the books (`JPKFK`): for a range of fiscal months of
// the current year, the chart of accounts with its turnovers and balances
// (ZOiS), every posted entry by journal (Dziennik) and again by account side
// (KontoZapis), those of the closed months from the year's postings and those
// of the open months from the month's postings, so that every section describes
// the same postings; each with its control section, written by
// TJPKDrvr as one XML file valid against the published schema JPK_KR(1) 1-0.
#include <optional>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::statutory {

// The range of fiscal months of one file and its dates.
struct JpkRange {
  int from = 0, to = 0;  // fiscal months 1 to 13 (13 the closing period)
  eval::Date dataOd, dataDo;
};

// The message that refuses a month typed as "from" or "to" (six digits, year
// and month of the calendar, "YYYY13" the closing period), or "" when it is
// taken. The "from" month's check before the fiscal year is MCFIN's, which
// shows its own alert: the text is then empty and `shown` set.
std::string fromMonthProblem(const std::string& from, bool* shown = nullptr);
std::string toMonthProblem(const std::string& from, const std::string& to);
// The range of two months that passed their checks.
JpkRange rangeOf(const std::string& from, const std::string& to);

// JPKFK: the menu entry. True when a file was written whole.
bool JPKFK();

}  // namespace zux::statutory
