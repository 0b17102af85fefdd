#pragma once
// "Obroty miesięczne" and "Obroty roczne": one register of two parts over the
// chart of accounts (the header, one account) and the postings of the open
// months (OBRMC) or of the year (OBRROCZ), the list holding the header
// account's postings. Read only but for a posting's description (Ctrl+F3).
#include <string>

#include "platform/xbase/area.hpp"
#include "platform/xbase/money.hpp"

namespace zux::ledger {

// FK_MIES1 / FK_ROCZ1: open the chart, the plan and the postings and run the
// register ("M" the month postings, shown month the book month; "R" the year
// postings); false, without a register, when a table cannot be opened.
bool FK_MIES1();
bool FK_ROCZ1();
// EWID_OBR: the register of that kind over the tables open.
bool EWID_OBR(char kind);

// The months the header balance runs through: the shown month's number, or,
// with no month shown, the book month's number + 1 but at most 13.
int balanceMonths(const std::string& shownMonth);
// DAJOBRKSO: the balance of the chart's current account through those months
// (BOWN - BOMA + the months' WN - MA).
xbase::Money DAJOBRKSO(xbase::Area& chart, const std::string& shownMonth);

// The debit ("W") and credit sums of the postings whose key (account + month
// ...) begins with the prefix, in one buffered pass by the first order; the
// area's order and record are kept.
struct PostingTotals {
  xbase::Money wn, ma;
};
PostingTotals postingTotals(xbase::Area& postings, const std::string& prefix);

// EDTRE: the description of the current posting of the table (133 or 134)
// changed under its record lock (other locks kept); false when nothing was
// written.
bool EDTRE(int table);
// ZM_MC_OM: the month choice of the month postings (Ctrl+F8); unless it is
// given up, the list shows the chosen month (or both), under its title and
// the header balance through it.
void ZM_MC_OM();

}  // namespace zux::ledger
