#pragma once
// The booking package's functions registered with the evaluator by name, and
// its choice of package folders lent to the finance tools below.
namespace zux::booking {

void registerBookingFunctions();
// The posting's functions (posting_functions.cpp).
void registerPostingFunctions();
// The package check and the journal numbering (a part of the registration above).
void registerCheckFunctions();
// The closes, the ledger checks and the chart repair (close_functions.cpp).
void registerCloseFunctions();

}  // namespace zux::booking
