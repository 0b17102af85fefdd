#pragma once
// The printouts of the ledger registers: the account summary, the cost
// register, the chart of accounts, the opening balance, the budget plan, the
// structure and the synthetic plan of the plan of accounts, the package
// folders, the journal kinds and the dictionary definitions; and the group and
// range line of a statement's header. Each body prints through the grouped
// report writer (the account summary through the page-strip writer) inside
// CALLPRINT, returns the number of records printed ("Brak danych do wydruku"
// when none) and leaves its table's order and record as they were.
#include <string>

namespace zux::reports {

// WYD_PK: the summary of the chart account at the record number for the month
// chosen (the book month when the choice is given up; both open months in two
// blocks).
double WYD_PK(double record, bool preview);
// DRUKKS: the cost register grouped by group-4 account; in the reports mode
// (NS_R "W") one month of it, with the journal column only in the registers.
double DRUKKS(bool trial, bool preview);
// DRUKKO: the chart of accounts.
double DRUKKO(bool preview);
// DRUKBO: the opening balance of the chosen accounts (zero ones only with
// MEMZERO).
double DRUKBO(bool trial, bool preview);
// DRUKPB: the budget plan with its execution, by the control levels.
double DRUKPB(bool trial, bool preview);
// POCZ_DEFKWYD: the print action of the plan register: "Wybierz rodzaj
// wydruku:" the structure or the synthetic plan, then its output; false when
// none was chosen.
bool POCZ_DEFKWYD();
// DRUKPL: the structure of the synthetic accounts with their segments.
double DRUKPL(bool preview);
// DRUK_WYDSPL: the synthetic plan from the reports menu.
void DRUK_WYDSPL();
// DRUKSPL: the synthetic plan; `registerForm` gives the register's wide
// columns.
double DRUKSPL(bool registerForm, bool preview);
// DRUKPP: the package folders.
double DRUKPP(bool preview);
// DRUKDZ: the journal kinds.
double DRUKDZ(bool preview);
// DRUKSLDEF: the dictionary definitions with their description headings.
double DRUKSLDEF(bool preview);
// WZAKRES: the group and range line (S_GRUP, S_ZAK_OD, S_ZAK_DO) on the
// report's header row LW between "|" and "|", a dashed row under it; LW
// advances by two. Nothing when no group nor bound is set.
void WZAKRES(int width);
// The text of that line ("" when nothing is set).
std::string rangeHeaderText();

void registerRegisterPrintFunctions();

}  // namespace zux::reports
