#pragma once
// The figures of a chart-of-accounts record as the balance reports read them,
// in grosze: the opening balance, a month's turnover, the turnover of the
// months before it and the balance through it (KSOSALDO: positive = debit).
// The field positions are found once per run; every amount is read from the
// text of its field, so the widest amounts and the sums of any number of
// accounts stay exact.
#include <algorithm>
#include <array>
#include <functional>
#include <vector>
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"
#include "platform/xbase/money.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::reports {

// A debit and a credit amount.
struct MoneyPair {
  xbase::Money wn, ma;
  MoneyPair& operator+=(const MoneyPair& o) {
    wn += o.wn;
    ma += o.ma;
    return *this;
  }
  friend MoneyPair operator+(MoneyPair a, const MoneyPair& b) { return a += b; }
  bool zero() const { return wn.zero() && ma.zero(); }
  // The net amount as a debit or a credit: one side holds it, the other 0.
  static MoneyPair net(xbase::Money balance) {
    return balance < xbase::Money() ? MoneyPair{{}, -balance} : MoneyPair{balance, {}};
  }
};

// The figures of one account for a month (1 to 13; larger months count as 13).
struct AccountFigures {
  MoneyPair opening;  // BOWN, BOMA
  MoneyPair month;    // WN<mm>, MA<mm>
  MoneyPair before;   // the months 1 .. mm - 1
  // Turnover of the months 1 .. mm.
  MoneyPair cumulative() const { return before + month; }
  // KSOSALDO(mm): opening debit - credit + the turnover of the months 1 .. mm.
  xbase::Money balance() const {
    return opening.wn - opening.ma + cumulative().wn - cumulative().ma;
  }
};

class ChartFields {
 public:
  explicit ChartFields(xbase::Area& kso);
  // The positions of the table in the area, found again only when the area
  // holds a table of other fields: a condition evaluated at every record of a
  // walk reads them without looking each field up by its name.
  static const ChartFields& of(xbase::Area& kso);
  // The figures of the area's current record.
  AccountFigures figures(int month) const;
  // The positions of the amount fields, 0 where the table has none: the
  // opening balance's (BOWN, BOMA) and a month's (WN<mm>, MA<mm>, 1 to 13).
  int openingPos(bool debit) const { return debit ? bown_ : boma_; }
  int monthPos(int month, bool debit) const { return (debit ? wn_ : ma_)[std::size_t(std::clamp(month, 0, 13))]; }
  int accountPos() const { return konto_; }
  int namePos() const { return nazwa_; }
  // The amount of the field at `pos` of the current record (0 for no field).
  xbase::Money amount(int pos) const;
  std::string_view account() const;  // KONTO as stored
  std::string name() const;          // NAZWA, trimmed
  bool offBalance() const;           // POZABILANS "T"
  xbase::Area& area() const { return *a_; }

 private:
  xbase::Area* a_;
  int konto_, nazwa_, pozabilans_, bown_, boma_;
  std::array<int, 14> wn_{}, ma_{};
  // Per field position, whether the field is numeric: its amount is read
  // straight from the record's text.
  std::vector<bool> numeric_;
};

// The months a report reads, 1 to 13.
int clampedMonth(int month);

// The book month (MEMMM) as a number, and the last month a balance report
// offers: the book month, or the month after it while two posting months are
// open (MEMMC2) and the book month is not "13".
int bookMonth();
int lastOfferedMonth();


// The kind word of an account kind letter: "WSZYSTKIE", "BILANSOWE" or
// "POZABILANSOWE".
std::string kindWord(std::string_view kind);
// Whether an account with the off-balance mark belongs to the kind.
bool ofKind(std::string_view kind, bool offBalance);

// The chart on its first (or next) account of the kind; false at its end.
bool nextOfKind(xbase::Area& kso, const ChartFields& f, const std::string& kind, bool first);

// The chart (KSO) on the order of the kind setting MEMCZYBILA ("B": the
// balance-sheet accounts' order, else all accounts).
void chartOrderBySetting(xbase::Area& kso);
// The query form ("Określ zakres wydruku.") of a range over the area, with its
// one order's caption and key, the caller's form and scan lists and the extra
// condition (with the check that answers for it without the evaluator, when
// given); afterwards the area walks the chosen records. False on Esc.
using ExtraCheck = std::function<std::function<bool()>(xbase::Area&)>;
bool rangeQuery(xbase::Area& area, eval::Value& form, eval::Value& specs, const std::string& caption,
                const std::string& key, const std::string& extraFor = {}, ExtraCheck extraCheck = {});
// The query form ("Określ zakres wydruku.") over the chart with the caller's
// form and scan lists, the extra condition added; afterwards the chart walks
// the chosen accounts in account order (its own indexes come back with the
// caller's SavedOrders). False on Esc.
bool chartQuery(eval::Value& form, eval::Value& specs, const std::string& extraFor = {}, ExtraCheck extraCheck = {});
// The range of the account-range dialog of this thread, trimmed.
struct ChosenRange {
  std::string from, to, group;
  std::string kind = " ";
};
ChosenRange chosenRange();
// An account or an account prefix as titles and prefix lines show it: K2S
// without its trailing blanks and separators ("201-01", not "201-01-   -").
std::string accountShown(const std::string& account);
// The titles' range of accounts: `from` + the from-account and `to` + the
// to-account, each when given (`none` when neither is).
std::string boundsText(const ChosenRange& c, const std::string& none, const char* from = " od ",
                       const char* to = " do ");
// The range as the account lists title it: the from-account, else the
// to-account alone, or everything; with both bounds the to-account on a line
// of its own.
std::vector<eval::Value> listRangeTitles(const ChosenRange& c, const std::string& lead, const std::string& all);
// The chart ready for a list of accounts: on the order of the kind setting
// and with the kind buttons (`withKind`), the account range, further fields,
// the query form. False when the chart is not open or the form was left.
bool chartForm(xbase::Area* kso, bool withKind = true,
               const std::function<void(eval::Value& form, eval::Value& specs)>& more = {});

}  // namespace zux::reports
