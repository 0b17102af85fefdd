#pragma once
// The balance-confirmation letters: for every counterparty account of the
// settlement register in a range, a two-part letter (the request on the left,
// the reply the counterparty signs on the right) listing the account's open
// items up to a date, the chart's balance of that date's month and, with
// MEMROZ, the rest the items do not explain. Synthetic accounts that share an
// analytic breakdown may be merged into one letter per counterparty.
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::reports {

// FKW_POTR: the menu entry "WYDRUK SALD DO POTWIERDZENIA".
void FKW_POTR();
// DRUK_POTR: the body; the number of settlement lines printed.
double DRUK_POTR(bool preview);

// TMPSALDO: the balance a letter prints for the account at the period: with
// synthetic accounts typed and the account under one of them, the sum of the
// chart balances of every typed synthetic followed by the account's analytic
// suffix; otherwise the account's own chart balance (0 when the chart lacks it).
// The chart's record stays where it was.
double TMPSALDO(const std::vector<std::string>& synthetics, const std::string& account, int period);

void registerConfirmationFunctions();

}  // namespace zux::reports
