#pragma once
// "BILANS OTWARCIA": the opening balance of each account, and its sum check.
#include <string>

#include "platform/xbase/money.hpp"

namespace zux::ledger {

// FK_BILO: runs the register until it is left; false when the chart or the
// plan cannot be opened (no register then).
bool FK_BILO();

// The opening balances summed apart for the balance and the off-balance
// accounts (by the plan).
struct OpeningSums {
  xbase::Money wn, ma, offWn, offMa;
};
// The text SPR_BO shows for the sums.
std::string openingSumsText(const OpeningSums& sums);

// SPR_BO: walks the chart (Esc stops early), summing the opening balances, and
// shows the sums; the chart's record and the screen stay as they were.
void SPR_BO();

}  // namespace zux::ledger
