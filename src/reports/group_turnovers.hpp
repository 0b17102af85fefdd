#pragma once
// The turnover-and-balance statements for account groups, summed at the
// control levels: "Obroty i salda dla grup kont" (ANALOBR) prints per account
// its opening balance, its posted lines period by period and the period's,
// earlier and cumulative turnover with the balance; "Zbiorcze obroty i salda
// dla grup kont" (SYNTOBR) prints the same figures from the chart of accounts
// alone. Every sum is kept in grosze.
#include <string_view>

namespace zux::reports {

// ANALOBR / SYNTOBR (trial flag, table 133 or 134): the trial folder checked,
// the plan of accounts, the chart of accounts and (ANALOBR) the postings
// opened, the output dispatcher run, the tables closed again. False when they
// did not open.
bool ANALOBR(bool trial, int table);
bool SYNTOBR(bool trial, int table);
// The bodies: the count of account periods (ANALOBR) or accounts (SYNTOBR)
// printed; 0 after a refusal, a cancelled form or levels, or with "Brak danych
// do wydruku" when nothing was printed.
double ANALOBR1(bool trial, int table, bool preview);
double SYNTOBR1(bool trial, int table, bool preview);

// STHARDSEEK: whether a posting of `account` belongs to the walk of a chart
// standing at `chartAccount`: the same account, or the kind " " (all), or "P"
// with an off-balance account, or "B" with one that is not.
bool STHARDSEEK(std::string_view chartAccount, std::string_view account, char kind, bool offBalance);

void registerGroupTurnoverFunctions();

}  // namespace zux::reports
