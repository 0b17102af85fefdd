#pragma once
// "PLAN KONT": the register of the chart's accounts with their names.

namespace zux::ledger {

// FK_KONTA: runs the register until it is left; false when the chart or the
// plan cannot be opened (no register then).
bool FK_KONTA();

}  // namespace zux::ledger
