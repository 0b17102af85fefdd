#pragma once
// The reports of unsettled settlements over the settlement register: the
// statement of every open line of the chosen accounts with each item's balance
// and each account's rest against the chart ("R"), the same up to a month some
// months back ("N"), and the summary of the age of receivables and payables in
// day classes.
#include <array>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::reports {

// FKW_WNRO: the menu entry of the statement ("R") or of the older lines ("N").
void FKW_WNRO(const std::string& code);
// ROB_WDENROZ: the conversion of unsettled lines between the old and the new
// currency unit, from the conversion register (no menu leads to it).
void ROB_WDENROZ();
// FKW_WIEK: the menu entry of the age summary.
void FKW_WIEK();
// WNIEROZLICZONE: the body of the listings; the number of lines printed.
double WNIEROZLICZONE(const std::string& code, bool conversion, bool preview);
// ZWIEK_ROZR: the body of the age summary; the number of lines read.
double ZWIEK_ROZR(bool preview);

// The cut-off month "RRRRMM" of a month count n counted back from the calendar
// year and month (month 00 stands for December of the year before); empty for
// n 0.
std::string cutOffMonth(int n, int year, int month);

void registerUnsettledFunctions();

}  // namespace zux::reports
