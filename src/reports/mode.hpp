#pragma once
// The reports mode: the reports menu opened from the main menu, or the
// standalone reports mode the command word "WY" starts, which runs its own
// start-up (login, data set, settings) and ends the program when its top menu
// is left.
#include <string>

#include "platform/eval/eval.hpp"
#include "platform/eval/value.hpp"

namespace zux::reports {

// FKWYDR (standalone flag, unused, level, row, column, keys text): with the
// standalone flag (any value but NIL) the standalone mode, which does not return;
// without it the top reports menu one level below the caller, returning the
// position chosen last.
int FKWYDR(const eval::Value& standalone, const eval::Value& unused, const eval::Value& level,
           const eval::Value& row, const eval::Value& col, const eval::Value& keys);
[[noreturn]] void reportsMode(const std::string& keys);

// The variables the standalone mode declares for everything it calls, with
// their first values.
void declareModeVariables(eval::PrivateScope& scope);

// Registers every function of the reports (the menus, FKWYDR, FKW_KER, the
// pickers) with the evaluator by name.
void registerReportFunctions();

}  // namespace zux::reports
