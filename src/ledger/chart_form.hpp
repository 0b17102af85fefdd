#pragma once
// What the registers over the chart of accounts (KSO) share on the form engine:
// the list of accounts from row 6 with the code shown through its account mask,
// a new account's code typed as its synthetic part and completed in the account
// window, the write of a new account under the chart's file lock, the
// off-balance flag taken from the plan after every write, the delete check, the
// search and the orders, the read-only account window on Ctrl+F2, the printout
// by the register's own print body, and the account remembered for the other
// registers (key 131) whenever a row is shown.
#include <functional>
#include <string>
#include <vector>

#include "data/by_name.hpp"
#include "platform/eval/value.hpp"

namespace zux::ledger {

// The first two columns of every chart register.
enum ChartColumn { kCode = 0, kName = 1 };

// Where the list stands.
inline constexpr int kTopRow = 6, kBottomRow = 22, kLeftCol = 1, kRightCol = 78;
// The column of the code and of the name (after the widest masked code).
int codeColumn();
int nameColumn();
// The amount picture (`MEMWAR`) and the column an amount of it stands in when
// it ends `fromRight` amounts before the right edge (0: the last one).
std::string amountPicture();
int amountColumn(int fromRight);

// A register over the chart.
struct ChartRegister {
  std::string code;               // the register's code ("KO", "BO")
  std::string title;              // the frame's title
  eval::Value columns;            // code, name, then its own
  bool nameTyped = true;          // on append the name is typed (else only shown)
  bool changes = true;            // "Dopisz", "Aktualizuj" and "Kasuj" offered
  std::function<void()> headings; // the column headings above the list
  data::PendingName print;        // its printout's body, called by its name
  std::vector<eval::Value> printArgs;  // the body's arguments before the preview flag
  std::function<void()> hotKeys;  // its hot keys besides Ctrl+F2
};

// The print action of a register (code `code`): its printout through the
// output dispatcher, the body called by its name while its part is not in the
// program (with `printArgs`, then the preview flag); without it the notice.
void printRegister(const std::string& code, data::PendingName print, const std::vector<eval::Value>& printArgs);

// The two columns every chart register starts with.
eval::Value codeAndName(int nameWidth);

// Opens the chart and the plan and runs the register until it is left; false,
// without a register, when either table cannot be opened.
bool runChartRegister(const ChartRegister& r);

}  // namespace zux::ledger
