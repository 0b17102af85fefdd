#pragma once
// The printouts of the closes and the service operations. Each is offered
// through the output dispatcher: the screen gets a window of its own (a box or a
// pick-list), the print destinations a report of the page-strip writer (the
// grouped writer for the new-accounts list).
#include <functional>
#include <string>
#include <vector>

#include "booking/service/service_checks.hpp"

namespace zux::booking {

// DR_RAPORT: the lines printed by the page-strip writer under the report name,
// the three titles as its report titles and the end line after the last line.
// The number of lines written.
double DR_RAPORT(const std::vector<std::string>& lines, const std::string& name, const std::string& title1,
                 const std::string& title2, const std::string& title3, const std::string& endLine);

// The dispatcher's menu for one report: the screen runs `preview`, every print
// destination `print` (its count; 0 shows "Brak danych do wydruku").
void offerOutput(const std::string& name, const std::function<void()>& preview, const std::function<double()>& print);

// The printout shown in the text viewer (its page file).
void previewPrintout(const std::function<double()>& print);
// Screen windows of the previews. A framed box of lines waiting for a key.
void previewBox(const std::vector<std::string>& lines);
// A pick-list over rows of cells under the column headings, titled; the list
// starts at row `start` (1-based).
void previewList(const std::string& title, const std::vector<std::string>& headings,
                 const std::vector<std::vector<std::string>>& rows, int start = 1);
// The report lines of a repair in a list titled.
void previewLines(const std::string& title, const std::vector<std::string>& lines);

// The year's postings by month: the preview box (months up to the book month)
// and the printout "RO" (months 1 to 13).
void previewYearSums(const YearSums& sums, int bookPeriod);
double printYearSums(const YearSums& sums);
// The accounts whose chart turnovers disagree with the postings: "KR".
void previewDisagreements(const std::vector<Disagreement>& rows);
double printDisagreements(const std::vector<Disagreement>& rows);
// The journals check: the rows under the heading, the verdict after them.
double printJournalCheck(const std::string& heading, const std::vector<std::string>& rows, const std::string& verdict);
// The month's new accounts through the grouped writer: "LP" and the account in
// its structure picture.
double printNewAccounts(const std::vector<std::string>& accounts);

}  // namespace zux::booking
