/*
 * Ties the rules for financial years and months to live state: the system clock, the data layer
 * and the session globals. TWORZTT rebuilds the year list in the global TT, and LISTKAT and
 * DAJ_OSTMC work from that copy. LISTKAT does not rebuild it, so TWORZTT has to run first, as
 * SPRKAT does.
 */
#include "session/module.hpp"

#include <chrono>

#include "data/frontend.hpp"
#include "data/periods.hpp"
#include "platform/eval/eval.hpp"
#include "session/datasets.hpp"
#include "session/globals.hpp"
#include "session/months.hpp"

namespace zux::session {

using eval::Value;

eval::Date today() {
  auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes January 2024.
  return eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

namespace periods {

int MCFIN(const std::string& yearMonth) { return data::MCFIN(yearMonth); }

std::string MCNUMPRAWD(const Value& period) { return data::MCNUMPRAWD(period); }

void MC13(const std::string& yearMonth) { data::MC13(std::string_view(yearMonth)); }

std::string archiveRoot() { return SETDRVRPATH("09_FIN"); }

}  // namespace periods

void showWarning(const std::string& text) { data::warning(text); }

std::string DATE2RRRRMM() { return DATE2RRRRMM(today()); }

std::vector<std::string> WEZ_KAT() { return WEZ_KAT(periods::archiveRoot()); }

// `flag` is only ever raised, not cleared, so the caller must set it to false beforehand.
bool TWORZTT(bool withCurrent, bool* flag) {
  std::optional<std::string> current;
  if (withCurrent) {
    current = data::fkmc();
    if (flag) *flag = true;
  }
  globals::setTT(yearList(current, periods::archiveRoot()));
  return true;
}

bool SPRKAT(bool withCurrent) {
  bool included = false;
  TWORZTT(withCurrent, &included);
  if (included) LISTKAT();
  return true;
}

bool LISTKAT() {
  std::vector<std::string> tt = globals::TT();
  std::vector<std::string> labels = yearLabels(tt);
  // The highlight counts from 1 and stays on the first row when memmc is not in the list.
  int highlighted = 1;
  std::string memmc = data::memmc();
  for (std::size_t i = 0; i < tt.size(); ++i)
    if (tt[i] == memmc) highlighted = int(i) + 1;
  int chosen = data::uiChoose("Rok finansowy :", labels, highlighted);
  // Without a valid choice the three settings keep their old values, yet the result is still true.
  if (auto choice = yearChoice(tt, chosen)) {
    globals::setR_ROK(choice->start);
    periods::MC13(choice->mc13From);
    globals::setFKPREVIOUS(choice->previous);
  }
  return true;
}

std::optional<std::string> DAJ_OSTMC() {
  bool flag = false;
  TWORZTT(true, &flag);
  std::vector<std::string> tt = globals::TT();
  std::string memmc = data::memmc();
  // The empty test must come first, since tt[0] needs an element.
  if (tt.empty() || tt[0] != memmc) return lastMonthOf(tt, memmc, std::string());
  return periods::MCNUMPRAWD(Value(data::memmm()));
}

bool OK_MC(const std::string& from, const std::string& to, int which, const std::string& lastMonth, bool allowEqual) {
  int limit;
  // "13" has its limit worked out from DAJ_OSTMC, which also rebuilds TT; other text is read as a
  // decimal number, so "07" gives 7.
  if (lastMonth == "13") {
    auto last = DAJ_OSTMC();
    limit = last ? periods::MCFIN(*last) : 0;
  } else {
    limit = int(std::strtol(lastMonth.c_str(), nullptr, 10));
  }
  auto message = monthRangeMessage(from, to, which, limit, allowEqual,
                                   [](const std::string& ym) { return periods::MCFIN(ym); });
  if (!message) return true;
  showWarning(*message);
  return false;
}

bool MC_NIE14(bool quiet) {
  if (!data::memm14()) return true;
  // A refusal the user must read: the alert box waits for him, where the
  // bottom-row warning would go by itself.
  if (!quiet) data::alert(finalCloseMessage(periods::MCNUMPRAWD(Value(1))));
  return false;
}

}  // namespace zux::session
