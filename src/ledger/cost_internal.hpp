#pragma once
// What the cost register's pieces share: the register's screen (its columns and
// its group-4 account, the scope), its edit form and the cost reduction.
#include <optional>
#include <string>

#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"

namespace zux::ledger::costs {

inline constexpr int kCostTable = 130;

// The columns of the list, by their place in the column array.
enum CostColumn { kCostAccount = 0, kJournal, kAmount, kMonth };

// The cost table, the chart and the journals, open under their aliases; null
// when not open.
xbase::Area* costTable();

// The group-4 account the running register shows (its scope, KONTO4 as
// stored), per thread; nothing before the register has settled on one.
std::optional<std::string>& scope();
// The scope's first record, the page drawn again and the header box with it.
void showScope();

// The edit form of a cost record (mode 1 append, 2 update) over the working
// columns: true when it was confirmed, the columns then hold the cost account,
// the journal, the amount and the month, and the group-4 account waits for the
// write (writeFormRest).
bool costForm(int mode, const eval::Value& columns);
// After the columns were written: the group-4 account, the date of the
// operation and the text of a new record, the change date and the user.
void writeFormRest(xbase::Area& costs, int mode);

}  // namespace zux::ledger::costs
