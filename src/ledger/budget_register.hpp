#pragma once
// "PLAN WYDATKÓW BUDŻETU": the planned amount of an account and task code,
// shown beside its execution taken live from the chart of accounts and what
// remains of the plan.
#include <optional>
#include <string>

#include "platform/xbase/area.hpp"

namespace zux::ledger {

// The execution of a budget line's account: minus the account's balance
// through the book month (its opening balance and the turnovers of months 1 to
// MEMMM) when the chart (open in `kso`) holds the account; nothing when it does
// not. The chart's order and record are kept.
std::optional<xbase::Money> budgetExecution(xbase::Area& kso, const std::string& account);

// FK_PLANB: runs the register until it is left; false, without a register,
// when the chart or the budget plan cannot be opened.
bool FK_PLANB();

// ODSWPLANB: while a line is edited at the screen row, the execution and the
// remaining plan of the account shown at once in their columns.
void ODSWPLANB(int row, const std::string& account, double plan);

}  // namespace zux::ledger
