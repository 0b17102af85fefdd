#pragma once
// The ledger registers' functions by name, for stored texts and callbacks.

namespace zux::ledger {

// Registers the menu, the register groups, the registers with their checks and
// the module's empty hooks with the evaluator. Called by the program's set-up.
void registerLedgerFunctions();

}  // namespace zux::ledger
