#pragma once
// "KOSZTY": the cost register, one group-4 account at a time: its cost
// accounts, journals, amounts and months, the header box with the account's
// chart name, the current row's document in the status lines, "Następny" and
// "Poprzedni" moving to the next or previous group-4 account, and the cost
// reduction on F5.

namespace zux::ledger {

// FK_KOSZT: a leftover record of an interrupted change of the ledger is dealt
// with first (as at the start of the program); then the register runs over the
// cost table with the chart and the journals until it is left. False, without
// a register, when one of the three tables cannot be opened.
bool FK_KOSZT();

}  // namespace zux::ledger
