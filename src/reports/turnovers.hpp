#pragma once
// The account turnover ledger: for each selected account its opening balance
// and its posted lines, with totals per account and, for the year's postings,
// per month. It runs over the open months' postings, the year's postings or
// both: the two tables are then walked together in the report's order, the
// open months after the year's within an account, with nothing copied, so two
// users printing at once never share a file.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::reports {

// The postings a run reads: 133 the open months, 134 the year, 0 both.
inline constexpr int kMonthPostings = 133;
inline constexpr int kYearPostings = 134;
inline constexpr int kBothPostings = 0;

// What the form chose (and what the titles say).
struct LedgerChoice {
  int table = kBothPostings;
  bool trial = false;
  std::string fromAccount, toAccount, group;  // trimmed; empty: none
  char kind = ' ';                            // ' ' all, 'B' balance, 'P' off-balance
  std::string fromMonth, toMonth;             // "RRRR/MM" (ten characters for the closing period)
  int nMc = 1;                                // open months: 1 current, 2 next, 3 both
  bool printEmpty = false;
};

// BEZZEROWYCH for the run: the account is printed when the chart has it and
// either empty accounts are printed or it has an opening balance or turnover up
// to the report's last month. Each account is looked up once per run.
class EmptyAccounts {
 public:
  // The last period whose turnover counts; `nextToo`: the open months' next month counts too.
  EmptyAccounts(int lastPeriod, bool printEmpty) : last_(lastPeriod), printEmpty_(printEmpty) {}
  EmptyAccounts(const EmptyAccounts&) = delete;
  EmptyAccounts& operator=(const EmptyAccounts&) = delete;
  bool printed(std::string_view account);
  long lookups() const { return lookups_; }
  // An amount field of the chart that counts, by position.
  struct Amount {
    int pos;
    bool numeric;  // a number field: read from its bytes
  };

 private:
  int last_;
  bool printEmpty_;
  // The fields that count, found at the first lookup in this chart.
  std::vector<Amount> amounts_;
  const xbase::Area* amountsOf_ = nullptr;
  long lookups_ = 0;
  std::map<std::string, bool, std::less<>> cache_;
  // The account asked last: a ledger asks for each of its postings in turn.
  const std::pair<const std::string, bool>* asked_ = nullptr;
};
// The run BEZZEROWYCH checks for while a report's query form evaluates it: the
// postings table of the report (133, 134, or 0 for both) and the form whose
// "DoRRRRMc" bound gives the last month. Outside such a scope BEZZEROWYCH
// checks through the booking month.
class EmptyAccountsScope {
 public:
  EmptyAccountsScope(const eval::Value& form, int table);
  ~EmptyAccountsScope();
  EmptyAccountsScope(const EmptyAccountsScope&) = delete;
  EmptyAccountsScope& operator=(const EmptyAccountsScope&) = delete;

 private:
  const eval::Value* outerForm_;
  int outerTable_;
};
// BEZZEROWYCH(FIELD->KONTO,nMc,nMemZero) as a query form over the chart walks
// it: the run's last month and the amount fields worked out once, each record
// answered from its stored amounts. Empty (the text evaluated instead) when the
// area walked is not the chart or the variables are not what the function takes.
std::function<bool()> emptyAccountsCheck(xbase::Area& area);

// The last period BEZZEROWYCH checks for a choice (the open months: the booking
// month, or the next one when it is printed; otherwise the to-month's period).
int lastCheckedPeriod(const LedgerChoice& c);

// The defaults of the month fields: from the fiscal-year start, to as the Part's
// rules give for the table (`xmc`: the caller's preset month, given when it is
// declared and the table holds the booking month).
void defaultMonths(LedgerChoice& c, const std::optional<std::string>& xmc);

// The postings walked: one area, or the year's and the open months' areas on
// indexes of the same key; each from its current record to its end, or while
// the key starts with `scope`.
struct LedgerSource {
  xbase::Area* first = nullptr;
  xbase::Area* second = nullptr;
  std::string scope;
};
// Prints the ledger of the positioned source; the number of lines printed.
double turnoverLedger(const LedgerChoice& c, const LedgerSource& src, bool preview);

// DRUKOBR1: the body (the first-month refusal, the form, the ledger, the orders
// and records put back).
double DRUKOBR1(bool trial, int table, bool preview);
// DRUKOBR: opens the chart, the plan and the postings of the table (both when
// 0), runs the output dispatcher and closes them. True when the tables opened.
bool DRUKOBR(bool trial, int table = kBothPostings);

void registerTurnoverFunctions();

}  // namespace zux::reports
