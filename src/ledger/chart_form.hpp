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

#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"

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
  std::function<double(bool preview)> print;  // its printout's body
  std::function<void()> hotKeys;  // its hot keys besides Ctrl+F2
};

// The form's open-tables slot when its tables were opened before it: the area
// `areaOf` gives for the table asked is selected, in the order asked, at its
// top; none, no form.
void setOpenedTablesSlot(std::function<xbase::Area*(int table)> areaOf);
// The print slot: `print` does the printout.
void setPrintSlot(std::function<void()> print);

// The search by code or name ("Szukaj") and the orders "Konto" and "Nazwa
// konta" of a form over the chart.
void setChartSearchAndOrders();

// A register's printout through the output dispatcher: the body for print
// (false) and for preview (true), the register's code in NT.
void printThrough(const std::string& code, const std::function<eval::Value(bool preview)>& body);

// The two columns every chart register starts with.
eval::Value codeAndName(int nameWidth);

// The open slot of a register whose table (open under the alias) was opened
// before the form: selected, in its first order, at its top; false without it.
void setOpenedTableSlot(const char* alias);

// An account code through its account mask (an empty code as it is).
std::string maskedCode(const std::string& code);


// Opens the chart and the plan and runs the register until it is left; false,
// without a register, when either table cannot be opened.
bool runChartRegister(const ChartRegister& r);

}  // namespace zux::ledger
