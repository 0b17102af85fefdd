#pragma once
// Year-month texts ("yyyymm"), the list of fiscal years kept in archive folders,
// the month-range check of report dialogs and the final-close guard.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::session {

// Position (1-based) of the first character that is not a digit; length + 1 when none.
int WHERE_CHAR(std::string_view text);
// The year of the date followed by "01".
std::string DATE2RRRRMM(eval::Date today);
// The previous month: month - 1 of the same year, or "12" of the previous year.
std::string POPRZEDNIMC(std::string_view yyyymm);
// The next month: month + 1 of the same year ("12" is followed by "13"), or "01" of the
// next year after the closing period.
std::string NASTMC(std::string_view yyyymm);
// "yyyymm" as "yyyy/mm".
std::string slashMonth(std::string_view yyyymm);

// The entries of a folder that do not begin with "." (sorted by name).
std::vector<std::string> WEZ_KAT(const std::string& folder);

// The year list: `current` first when given, then every entry of the archive root that
// is a folder; newest first (descending text order).
std::vector<std::string> yearList(const std::optional<std::string>& current, const std::string& archiveRoot);
// The labels of the year list: "od yyyy/mm" for the first, " od yyyy/mm do yyyy/mm"
// (the month before the start of the entry above) for the others.
std::vector<std::string> yearLabels(const std::vector<std::string>& tt);
// The last month of the fiscal year starting `memmc` in the list, as "yyyy/mm": the
// current booking month's label for the newest entry, the month before the start of the
// entry above for an older one, nothing when absent.
std::optional<std::string> lastMonthOf(const std::vector<std::string>& tt, const std::string& memmc,
                                       const std::string& currentMonthLabel);

// What the year picker decided.
struct YearChoice {
  std::string start;     // the chosen year start (`R_ROK`)
  std::string mc13From;  // the month whose year labels the closing period
  bool previous = false; // the second entry was chosen (`FKPREVIOUS`)
};
// The effect of choosing entry `chosen` (1-based) of the list; nothing for Escape (0).
std::optional<YearChoice> yearChoice(const std::vector<std::string>& tt, int chosen);

// The month-range check of a report dialog: the message to show, or nothing when the
// range is acceptable. `period` converts "yyyy/mm" into a period number; `limit` is the
// last allowed period.
std::optional<std::string> monthRangeMessage(const std::string& from, const std::string& to, int which,
                                             int limit, bool allowEqual,
                                             const std::function<int(const std::string&)>& period);

// The final-close message for the fiscal year whose first period is labelled so.
std::string finalCloseMessage(const std::string& period1Label);

}  // namespace zux::session
