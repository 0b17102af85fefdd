#pragma once
// Cash reports and bank statements (RKASOWY): the report a cash document joins,
// found or made, with its balance carried to the desk's later reports; a
// change of a document's amount carried the same way; the payout rate, the
// report's turnovers and what may still be done to its documents.
#include <optional>
#include <string>

#include "platform/eval/value.hpp"
#include "platform/xbase/money.hpp"

namespace zux::payments {

using xbase::Money;

// RK1FIND: the report of the desk for the date (the month's with `monthly`),
// made when there is none; the amount booked to it and carried to the desk's
// later reports of the year. Its IDENT in `ident`; false at once when a report
// is held elsewhere or a later one is closed.
bool RK1FIND(const std::string& desk, eval::Date date, std::string& ident, bool debit, Money amount,
             bool monthly = false);
// WYRAMODIFY: a document's amount changed from old to new in the current report
// and carried to every later report of the desk; false with the reason in
// `message`. The debit flag is as the caller has it (a logical, else refused).
bool WYRAMODIFY(bool statement, const eval::Value& debit, eval::Date date, Money oldValue, Money newValue,
                double oldRate, double newRate, std::string& message, bool closedAllowed = false);
// SETRKKURS: the payout rate of the current report; SETKURSWYPL stores it.
double SETRKKURS();
void SETKURSWYPL();
// WALUTAKASY: the desk's currency and its rate on the date.
bool WALUTAKASY(const std::string& desk, eval::Date date, std::string& currency, double& rate);
// MAXMINDOKDATE: the earliest and latest dates of the current report's
// documents (the report's first date counting too), and the record of the first
// document of the latest date (0 when none).
struct ReportDates {
  eval::Date earliest;
  eval::Date latest;
};
ReportDates MAXMINDOKDATE(uint32_t& record);
// LICZOBROTY / OBROTY: the current report's turnovers, stored or counted again
// over its documents (the last date read in `lastDate`).
struct Turnovers {
  Money debit, credit, debitConverted, creditConverted;
};
Turnovers LICZOBROTY(bool recount, eval::Date* lastDate = nullptr);
Turnovers OBROTY(bool recount, eval::Date* lastDate = nullptr);
// OK_DO_RAP: false for a cash or bank document of a posted or closed report.
bool OK_DO_RAP();
// ALLOWKOBR: 3 for a cash or bank document neither issued nor closed, else 0.
int ALLOWKOBR(const std::optional<std::string>& id = std::nullopt);
// UST_FILTR: the key of the ledger entries made from the current document;
// KAS_STPOZ deletes them.
std::string UST_FILTR();
bool KAS_STPOZ();

// The system currency's rate (MOBWALSYST), 1 when it has none.
double systemCurrencyRate(eval::Date date);

void registerCashReportFunctions();

}  // namespace zux::payments
