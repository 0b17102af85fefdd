#pragma once
// "PODSUMOWANIE KONTA": one account of the chart at a time with its balance
// and the five lines of its turnovers in the book month.

namespace zux::ledger {

// FK_PKONT: the printout's amount pictures (FWAR, FORMWAR) by the grosze
// setting of the year, the plan and the chart opened, and FK_PODSK; false,
// without a register, when a table cannot be opened.
bool FK_PKONT();
// FK_PODSK: the register over the chart open.
bool FK_PODSK();

}  // namespace zux::ledger
