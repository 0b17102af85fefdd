#pragma once
// The booking package's functions registered with the evaluator by name.
namespace zux::booking {

void registerBookingFunctions();

}  // namespace zux::booking
