#pragma once
// The finance ledger's chart of accounts (KSO) for the suite's cash, bank and
// settlement modules: opened with the ledger's own amount picture and posting
// month from its settings file "fkmem.mem", an account look-up list for an
// entry field, and the calling module's own settings given back afterwards.
#include <string>

namespace zux::console {
class Get;
}

namespace zux::payments {

// STARTFK: the chart of accounts opened and the finance settings restored over
// the caller's variables; true only when both the table and the settings file
// were there (without the file the table stays open).
bool STARTFK();
// ENDFK: the chart closed, and every variable of the caller that the settings
// replaced given back (those the settings added stay).
void ENDFK();
// The finance picture and posting month STARTFK read ("" when none).
std::string financePicture();
std::string financeMonth();

// KSOKONTO: the account look-up list for the field, with balances up to the
// finance month when `balance`; Tab switches between account and name order.
// Whether an account was taken into the field.
bool KSOKONTO(console::Get& field, bool balance = false);

// The list's header and the text of the current account's line for the account
// and picture widths (the picture empty: no balance column).
struct ChartListLayout {
  int codeWidth = 0;
  int nameWidth = 0;
  std::string picture;  // empty: no balance column
};
ChartListLayout chartListLayout(int codeWidth, const std::string& picture, bool balance);
std::string chartListHeader(const ChartListLayout& l);
std::string chartListLine(const ChartListLayout& l, const std::string& code, const std::string& name, double saldo);

void registerChartFunctions();

}  // namespace zux::payments
