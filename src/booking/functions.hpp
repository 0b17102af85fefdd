#pragma once
// The booking package's functions registered with the evaluator by name, and
// its choice of package folders lent to the finance tools below.
namespace zux::booking {

void registerBookingFunctions();
// The posting's functions (posting_functions.cpp).
void registerPostingFunctions();

}  // namespace zux::booking
