#pragma once
// The older printout of the turnover-and-balance statement (DRUK_OBR), written
// line by line through the report text output with a line counter that starts
// a new page, under its header, at the page length; and the small routines of
// the same generation: the range and group question with its screen, the
// control levels without duplicates, the firm line of a page, a month and an
// account-mask check, the zero amount, and the totals of a day-book printout.
#include <optional>
#include <string>
#include <vector>

#include "reports/chart_figures.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "reports/turnover_statement.hpp"

namespace zux::reports {

// SPR_SK_K: the control levels without the zeros and the duplicates, from the
// largest; how many are left is the number of levels.
std::vector<int> SPR_SK_K(const Levels& levels);
// SPR_M: a month typed as 1 to 12 accepted and written with two digits; any
// other refused (the text left as it was).
bool SPR_M(std::string& month);
// FKSUM0: a zero amount as the reports print it: "0.00" right-aligned when the
// year keeps grosze, else "0".
std::string FKSUM0();
// TYTUZYT: the first lines of a page, the firm's name (the data set's firm
// lines 1 and 2) at row 1; the page's line counter then stands at 3.
std::vector<std::string> TYTUZYT();
// SPR_K: an account mask typed in a form checked (it must fit the account) and
// its condition added to the conditions (".and."). False for a mask longer than
// the account.
bool SPR_K(const std::string& mask, std::string& conditions);

// The totals of a day-book printout: the month's, the printout's and the
// year's, each debit and credit.
struct DayBookTotals {
  MoneyPair month, total, overall;
};
// ST_WYW: the totals reset and the account group asked ("Grupa kont" on the
// bottom row, S_ variables set). False on Esc.
bool ST_WYW(DayBookTotals& totals);
// KONWY_W: "Razem mc " + month, "Razem", "Ogółem" with the totals and "OGÓŁEM"
// with the year's net debit or credit.
std::vector<std::string> KONWY_W(const DayBookTotals& totals, const std::string& month);

// SPRGRKON: the range and the group asked ("Zakres kont od", "Grupa kont"),
// then shown in the frame: "ZAKRES KONT ", "OD " + from, "DO " + to, "GRUPA
// KONT" and "   WSZYSTKIE" or the mask with its name. Nothing on Esc.
std::optional<GroupRange> SPRGRKON();

// DRUK_OBR (trial flag, code as FKW_ZMM's): the statement through the text
// output under "ZESTAWIENIE " + kind + " OBROTÓW I SALD NA WYBRANYCH
// KONTACH": the open month (monthly postings) or the year's months up to the
// last one posted. True when the tables opened and the dispatcher ran.
bool DRUK_OBR(bool trial, const std::string& code);
// The body: the count of value sets printed (0 with "Brak danych do wydruku").
double DRUK_OBR1(const TurnoverStatementChoice& choice, const std::string& title, bool preview);

void registerStatementPrintFunctions();

}  // namespace zux::reports
