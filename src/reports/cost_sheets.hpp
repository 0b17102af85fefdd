#pragma once
// The cost sheets: the cost table KOSZTY cross-tabulated for the year or one
// month, one row per class-4 account and one column per chosen class-5 cost
// account prefix (at most nine), with the row's total and the rest. The general
// sheet takes its columns from one of the eight predefined column sets, the
// detailed sheet from up to nine cost accounts the user types.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/money.hpp"

namespace zux::reports {

// What a report code asks for: the general or the detailed sheet, cumulative or
// for one month. Nothing for a code that is not one ("M" alone).
struct CostSheetKind {
  bool general = false;
  bool monthly = false;
};
std::optional<CostSheetKind> costSheetKind(std::string_view code);

// The nine column prefixes (trimmed; empty where none is chosen).
using CostColumns = std::array<std::string, 9>;

// The nine three-character prefixes of a column-set text (positions 1, 5, ...,
// 33), trimmed.
CostColumns columnSet(const std::string& text);

// FKSUMQ: an amount of the sheet in its picture: in hundreds of złoty (rounded
// half away from zero) with MEMKALK "T", else in złoty, with or without grosze
// by the fiscal year. An amount too wide for the picture is asterisks.
std::string FKSUMQ(xbase::Money amount);

// DRUKKOST (trial flag, kind, month "01".."13" or empty for the year, the
// columns, the title suffix, preview flag): the sheet over the open cost table;
// the count of class-4 accounts printed.
double DRUKKOST(bool trial, const CostSheetKind& kind, const std::string& month, const CostColumns& columns,
                const std::string& titleSuffix, bool preview);

// FKW_KOST (trial flag, code): opens the chart, the plan and the cost table,
// asks the month and the columns, runs the output dispatcher and closes the
// tables. True when it ran.
bool FKW_KOST(bool trial, const std::string& code);

void registerCostSheetFunctions();

}  // namespace zux::reports
