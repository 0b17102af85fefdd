#pragma once
// Whether the settlement lines of an account net to zero, as the settlement
// printouts ask it while they pass over settled accounts.
#include <string>

namespace zux::reports {

// SALDOROZ: in the settlement register (ROZLICZ) the account's lines summed,
// "W" lines as debit and "M" lines as credit (a line of any other side counts
// in neither); true when the two sums are equal to the grosz. The register's
// selected area, order and record are as they were afterwards. The register
// is sought on its current order when that goes by account (a printout's range
// index), else on its account order. False when the register is not open.
bool SALDOROZ(const std::string& account);

void registerSettlementBalanceFunctions();

}  // namespace zux::reports
