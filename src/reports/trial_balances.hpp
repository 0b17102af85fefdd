#pragma once
// The trial balances of the chart of accounts for a chosen month: the
// statement of account prefixes of one length (forms "O" full, "S" short, "Z"
// the closing balance; "K" is "Z" for the book month, printed by the year
// close) on the page-sum writer, the analytic statement with subtotals at the
// control levels, and the one-page summary of an account group. Every figure
// is read from the chart in grosze.
#include <functional>
#include <string>

#include "reports/chart_figures.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::reports {

// The forms of the prefix statement.
enum class StatementForm { Full, Short, Closing };

// The running record of one prefix: its name, the sums of its accounts and
// its number among the printed lines.
struct PrefixLine {
  std::string prefix, name;
  std::string name1, name2;  // the name cut at its last blank within 20 characters
  long number = 0;
  MoneyPair opening, month, cumulative;
  MoneyPair balances;  // the sums of the accounts' debit and of their credit balances
  xbase::Money net() const { return balances.wn - balances.ma; }
  bool allZero() const { return opening.zero() && month.zero() && cumulative.zero() && balances.zero(); }
};
// The report's sums: opening, month and cumulative pairs of the prefixes whose
// net balance is not zero and, apart, of those whose net balance is zero; the
// sums of all debit and of all credit balances.
struct StatementTotals {
  MoneyPair nonZero[3], zero[3];
  MoneyPair balances;
};

// What the prefix statement prints.
struct StatementChoice {
  StatementForm form = StatementForm::Full;
  int month = 1;
  int level = 3;
  std::string kind = " ";
  bool printEmpty = false;   // accounts with nothing on them
  bool zeroBalance = false;  // prefixes whose net balance is zero
  bool openingInCumulative = false;
};

// The walk of the prefix statement over the chart from its first record in
// the current order: each prefix of the level gathers the following accounts
// of the kind that begin with it; the prefixes that are printed come one by
// one. Every prefix is classed by its final net balance.
class PrefixWalk {
 public:
  PrefixWalk(xbase::Area& kso, const StatementChoice& c);
  // The next printed prefix; false at the end or when `escape` (asked when Esc
  // waits) stops the walk, which then gives no more prefixes.
  bool next(PrefixLine& line, const std::function<bool()>& escape = {});
  const StatementTotals& totals() const { return totals_; }
  bool stopped() const { return stopped_; }

 private:
  bool gather(PrefixLine& line, const std::function<bool()>& escape);
  xbase::Area& kso_;
  ChartFields f_;
  StatementChoice c_;
  StatementTotals totals_;
  bool started_ = false;
  bool stopped_ = false;
  long printed_ = 0;
};

// DR_SYNT (trial flag, form "O", "S", "Z" or "K", preview flag): the prefix
// statement; the count of printed lines.
double DR_SYNT(bool trial, const std::string& form, bool preview);
// DRUKSYNT: the plan and the chart opened (the chart from the trial folder
// with the trial flag), the statement through the output dispatcher, both
// closed. False when the trial folder or a table is missing.
bool DRUKSYNT(bool trial, const std::string& form);

// BEZSTZER (month, print-empty flag): the analytic statement's condition on
// the current chart record: printed when empty accounts are printed or its
// opening balance, the month's turnover or the turnover before it is not zero.
bool BEZSTZER(const std::string& month, bool printEmpty);
// DR_ANAL: the analytic statement; DRUKANAL its entry, as DRUKSYNT.
double DR_ANAL(bool trial, bool preview);
bool DRUKANAL(bool trial);

// WYD_PGK: the summary of an account group for the chosen month or months.
double WYD_PGK(bool trial, bool preview);

void registerTrialBalanceFunctions();

}  // namespace zux::reports
