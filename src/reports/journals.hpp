#pragma once
// The two journal summaries of the reports: the journal turnovers of one month
// with the chart's opening sums under them, and the monthly sums of chosen
// journals. Both print through the grouped report writer; the month or the
// journals are asked before the output is chosen, so a refusal prints nothing.
#include <optional>
#include <string>
#include <vector>

namespace zux::reports {

// FKW_WOD: the journal turnovers of a month, of the monthly postings or (with the
// yearly flag) of the closed months. True when the report ran.
bool FKW_WOD(bool trial, bool yearly);
// The month of a printout over the open months: the booking month, or while
// two months are open the current or the next one chosen in "Określ zakres
// wydruku:"; nothing when the form was left.
std::optional<std::string> openMonthChoice();
// The month of FKW_WOD ("01".."13"); nothing after a refusal or a cancel (the
// message is shown). The journals table is open.
std::optional<std::string> journalTurnoverMonth(bool yearly);
// FKW_WOD1: the body over the open journals and chart for the month; the count
// of journals printed ("Brak danych do wydruku" when none).
double FKW_WOD1(bool trial, bool preview, const std::string& month);

// FKW_SDZ: the monthly sums of the journals the user chooses. True when the
// report ran.
bool FKW_SDZ(bool trial);
// The journal codes of a chooser's answer (blank-separated words, each cut into
// three characters), as the report takes them: at most 21, the title list with
// "..." before the 21st.
struct JournalSelection {
  std::vector<std::string> codes;
  std::string title;
};
JournalSelection journalSelection(const std::string& answer);
// FKW_SDZ2: the body over the open journals for the chosen codes.
double FKW_SDZ2(bool trial, bool preview, const JournalSelection& chosen);

void registerJournalFunctions();

}  // namespace zux::reports
