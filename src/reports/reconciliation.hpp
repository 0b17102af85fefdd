#pragma once
// The turnover reconciliation of the month being posted: every chosen account of
// the chart with its posted lines of the month and, per control level, the
// earlier turnover (or the opening balance) against the month's turnover, the
// cumulative turnover with the opening balance and the balance. Four variants:
// "nar" and "narb" set the month against the earlier turnover, "bo" and "bob"
// against the opening balance; "narb" and "bob" count the month itself in the
// cumulative pair.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/money.hpp"
#include "reports/selection.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::reports {

enum class ReconciliationVariant { Earlier, Opening, EarlierCurrent, OpeningCurrent };

// The variant of a code ("nar", "bo", "narb", "bob", any case); nothing for
// another code.
std::optional<ReconciliationVariant> reconciliationVariant(std::string_view code);

// The seven cells of the current chart record for the month (1..14): 1-2 the
// turnover before the month or the opening balance, 3-4 the month's, 5-6 the
// opening balance with the turnover before the month (and the month's, for the
// current variants, below 14), 7 the balance through the month (debit positive).
using ReconciliationCells = std::array<xbase::Money, 7>;
ReconciliationCells reconciliationCells(xbase::Area& chart, ReconciliationVariant v, int month);

// What the form chose, for the printout and its titles.
struct ReconciliationChoice {
  ReconciliationVariant variant = ReconciliationVariant::Earlier;
  bool trial = false;
  int month = 1;                     // the period printed
  std::string from, to, group;       // trimmed; empty: none
  char kind = ' ';                   // ' ' all, 'B' balance-sheet, 'P' off-balance
  Levels levels{};                   // as chosen, largest first
};

// Prints the reconciliation over the chart's accounts in the chart's current
// order from its top (KSO, OBRMC and DEFPLK open); the count of accounts printed.
double reconciliation(const ReconciliationChoice& c, bool preview);

// FKW_OBSZ_1 (trial flag, variant, preview flag): the form, the levels and the
// printout; 0 when the form or the levels were left.
double FKW_OBSZ_1(bool trial, const std::string& variant, bool preview);
// FKW_OBSZ (trial flag, variant): opens the plan, the month's postings and the
// chart, runs the output dispatcher and closes the three. True when it ran.
bool FKW_OBSZ(bool trial, const std::string& variant);

void registerReconciliationFunctions();

}  // namespace zux::reports
