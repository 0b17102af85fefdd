#pragma once
// What the document registers and the document listings share: the fields of a
// posted line or a package line, amounts in the module's pictures counted in
// grosze, month sets, the last month the yearly postings offer, the login of a
// line's user, the off-balance mark of a line's account, and the text bounds of
// the selection forms.
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fintools/forms.hpp"
#include "platform/eval/value.hpp"
#include "platform/xbase/money.hpp"
#include "reports/pickers.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::reports {

// The tables the document reports run over.
inline constexpr int kMonthLines = 133;    // OBRMC, the open months
inline constexpr int kYearLines = 134;     // OBRROCZ, the closed months of the year
inline constexpr int kPackageLines = 135;  // PACZKA, the package being entered

// The field positions of a line table (0 where the table has no such field:
// the package has no month, journal number nor TRANS).
struct LineFields {
  explicit LineFields(xbase::Area& a);
  int nrdow, nrPoz, kolPoz, konto, str, wartosc, dziennik, lp, dataK, dataDow, dataOp, faktura, tresc, user, mm,
      trans;
};
// The stored bytes of a field of the current record ("" for position 0).
std::string_view rawField(const xbase::Area& a, int pos);
// The same of a record given as its bytes, by the table's field positions.
class StoredFields {
 public:
  explicit StoredFields(xbase::Area& a);
  std::string_view operator()(const char* record, int pos) const {
    if (pos <= 0 || std::size_t(pos) > at_.size()) return {};
    const auto [offset, width] = at_[std::size_t(pos - 1)];
    return {record + offset, std::size_t(width)};
  }

 private:
  std::vector<std::pair<int, int>> at_;  // per position: offset, width
};
// A debit line: its side begins with "W".
bool debitLine(const xbase::Area& a, const LineFields& f);
// An opening-balance correction line of the posted tables (TRANS "0").
bool correctionLine(const xbase::Area& a, const LineFields& f);
// NR_POZ in six digits, "/", KOL_POZ in four.
std::string entryNumber(xbase::Area& a, const LineFields& f);
// A date field as the session shows dates ("yy.mm.dd").
std::string dateText(xbase::Area& a, int pos);
// The same of a date field's stored bytes.
std::string dateOfField(std::string_view stored);

// An amount from grosze in a picture: the picture's own text where the amount
// fits it, else the same digits and separators widened as far as they need:
// a number is never cut nor turned into asterisks.
std::string amountIn(xbase::Money amount, const std::string& picture);
// N2SFK and N2SFKK on grosze: the amount picture MEMWAR (full) and its
// 15-character form (brief), taken once for a run.
// A printout formats every line's amount in one picture: a plain picture
// (leading blanks, digit places, thousands commas, two decimals or none,
// function letters among E, Z, B) is
// worked out once and an amount laid into it from its grosze, exactly as
// TRANSFORM lays it; any other picture, and an amount too wide for it, go
// through amountIn.
class AmountFormat {
 public:
  static AmountFormat full();
  static AmountFormat brief();
  // Any picture: the plain ones are laid, the others formatted as amountIn does.
  static AmountFormat of(std::string picture) { return AmountFormat(std::move(picture)); }
  std::string operator()(xbase::Money amount) const {
    std::string out;
    put(out, amount);
    return out;
  }
  // The amount's text in `out` (its buffer kept from line to line).
  void put(std::string& out, xbase::Money amount) const;
  // The amount laid into the plain picture in `out`; false, `out` untouched,
  // for any other picture or an amount too wide for it.
  bool laid(std::string& out, xbase::Money amount) const;
  // The width of the picture's text.
  int width() const { return int((*this)({}).size()); }

 private:
  explicit AmountFormat(std::string picture);
  std::string picture_;
  // The plain picture's template (empty: not a plain one) and its functions.
  std::string template_;
  int wholePlaces_ = 0;
  bool whole_ = false;  // no decimal places
  bool european_ = false, blankZero_ = false, left_ = false;
};

// The periods of a month set ("01 02"), in their order.
std::vector<std::string> monthsOf(const std::string& set);
// MCE: the periods of the set as "MM/RRRR" (calendar month and year; the
// closing period "13/RRRR") joined by commas.
std::string MCE(const std::string& set);
// The last month the yearly postings offer: the booking month when an exact
// seek of it on the table's order 2 finds a line, else the month before; below
// 1 the refusal is said and nothing comes back. The table's order and record
// stay as they were.
std::optional<int> lastYearlyMonth(xbase::Area& yearly);

// WEZ_IDENT: the login of a user number from the list; unknown: "BRAK UŻYTK.
// NR " + number + "!!!" (long) or "BRAK " + number.
std::string WEZ_IDENT(const UserList& users, const std::string& number, bool longForm);
// The chosen users in a title: "wszyscy" for none, else the first four numbers
// each followed by a blank, "..." when more were chosen.
std::string usersTitle(const ChosenUsers& chosen);

// What a run shows of a line's account, each account looked up once: whether
// it is off-balance by the plan of accounts, and its text (K2S).
class LineAccounts {
 public:
  bool offBalance(std::string_view account);
  const std::string& shown(std::string_view account);

 private:
  std::unordered_map<std::string, bool> off_;
  std::unordered_map<std::string, std::string> shown_;
};
// A period's "RRRR/MM" (MCNUMPRAWD), each period worked out once for a run.
class PeriodNames {
 public:
  const std::string& operator()(std::string_view period);

 private:
  // A year has at most fourteen periods: a short list searched in order is
  // quicker per line than hashing (a deque: the texts given out stay put).
  std::deque<std::pair<std::string, std::string>> names_;
};

// The bounds of the selection forms compare the first characters of a value,
// as many as the bound has (trimmed): a to-bound "FV" takes every "FV...".
bool atOrAbove(std::string_view value, const std::string& bound);
bool atOrBelow(std::string_view value, const std::string& bound);
bool startsWith(std::string_view value, const std::string& prefix);
// A range typed in a form is out of order: the to-bound (trimmed, not empty) is
// below the from-bound's first characters.
bool reversed(const std::string& from, const std::string& to);

// ---------------------------------------------------------------------------
// Form pieces of the selection forms.

// The first and the last day of the calendar month of a fiscal period.
eval::Date firstDay(const std::string& period);
eval::Date lastDay(const std::string& period);
// "Błąd zakresu" when the range of two fields is out of order; the field keeps
// the focus.
eval::BlockPtr textRange(data::forms::Slot from, data::forms::Slot to);
eval::BlockPtr dateRange(data::forms::Slot from, data::forms::Slot to);
// A look-up that puts the date into the field.
eval::BlockPtr dateLookup(eval::Date d);
// The user-number field's look-up (WYB_NRUZYT) and check (SPR_ZN).
eval::BlockPtr usersLookup(const UserList& users);
eval::BlockPtr usersCheck(const UserList& users);
// A text slot as wide as its field; its text; a date slot's date.
data::forms::Slot textSlot(const std::string& value, int width);
std::string slotText(const data::forms::Slot& s);
eval::Date slotDate(const data::forms::Slot& s);
// A field at a row and column with its picture, help key, look-up and check.
data::forms::Field at(int row, int col, data::forms::Slot value, std::string name, std::string prompt,
                      std::string picture = {}, std::string help = {}, eval::BlockPtr lookup = nullptr,
                      eval::BlockPtr valid = nullptr);

}  // namespace zux::reports
