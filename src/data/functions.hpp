#pragma once

namespace zux::data {

// Registers every function of this layer with the evaluator under its name.
// Called once at start-up (and by tests).
void registerDataFunctions();

// Also registered: ROZL_DATA_K(RRMM), the booking date a settlement line gets
// when its column is added: the last day of the month of RRMM (YYYYMM; a month
// above 12 counts as 12), empty when RRMM holds no month.
}  // namespace zux::data
