#pragma once
// The rules over the chart of accounts (KSO) that its registers share, and that
// the postings and settlements registers reuse: the test of a new account's
// code, the check before an account is deleted with its reasons, whether an
// account occurs in the postings or the settlements, and the search by code or
// name. None of them draws: the registers show what they answer.
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/area.hpp"
#include "platform/xbase/money.hpp"

namespace zux::ledger {

// A table some work needs: the one open under its alias, or opened by its
// opener for the work and closed again afterwards, unless the work closed it
// (get() null when it cannot be opened).
class Borrowed {
 public:
  Borrowed(const char* alias, bool (*opener)());
  ~Borrowed();
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  xbase::Area* get() const { return area_; }

 private:
  const char* alias_;
  xbase::Area* area_ = nullptr;
  bool opened_ = false;
};

// F_KONO: the test the account window runs on a new account's code. The code is
// completed with "0" to the account width (the account comes back completed);
// an empty code, or one with an inner blank, "+", "-" or ".", is refused without
// a word; a code the chart already holds is refused with "Duplikat!!!  " + code.
bool F_KONO(std::string& account);

// Whether the chart holds a record with exactly this code other than record
// `except` (0: none); the chart's order and record are kept.
bool chartHolds(xbase::Area& chart, const std::string& code, uint32_t except = 0);

// SPR_ZBK: true when neither the month's nor the year's postings nor the
// settlement items hold a record whose code begins with the account's code.
// A table that is not open is opened for the question and closed again (a
// table that cannot be opened cannot vouch for the account: false); the open
// ones keep their order and record.
bool SPR_ZBK(const std::string& account);
// Opens those of SPR_ZBK's tables that are not open and gives their work areas,
// for a register that asks many times to close them when it ends.
std::vector<int> openUseTables();

// KAS_BO: the check before the chart's current account is deleted, with the
// current book month m. The reasons, in order: a non-zero opening balance, a
// non-zero turnover of months 1 to m-1, a non-zero turnover of month m, each
// with its debit and credit amounts; when none, the account's use in the
// postings or settlements (SPR_ZBK). Gives the refusal text ("Nie można
// skasować konta "...) or nothing when the account may go.
std::optional<std::string> KAS_BO(xbase::Area& chart);

// The debit ('W') or credit turnover of periods `from` to `to` (within 1..13)
// of the chart's current account.
xbase::Money chartTurnover(xbase::Area& chart, char side, int from, int to);

// BO_BFIND: the search of a register over the chart open in `area`: the query
// form with "Konto :" and "Nazwa :" and the orders "Konto" and "Nazwa konta".
// True when a record was taken (it is the current one).
bool BO_BFIND(int area);

}  // namespace zux::ledger
