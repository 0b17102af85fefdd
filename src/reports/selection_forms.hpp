#pragma once
// The pieces of the ledger reports' selection forms. Each appends its entry
// fields and buttons to a report's form list and, parallel to them, a
// scan entry per field to the report's scan list; the report hands
// both to the query form, which builds the seek and the conditions. The values
// typed land in the module's account range (accountRange()), in the caller's
// variables NMC and NMEMZERO, and in the flags given; a report reads them after
// the query form was accepted.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/console/get.hpp"
#include "platform/eval/value.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::reports {

// The chart table and the posting tables as the forms know them.
inline constexpr int kChartTable = 131;
inline constexpr int kMonthPostingsTable = 133;
inline constexpr int kYearPostingsTable = 134;
inline constexpr int kBothPostingsTable = 502;

// A scan entry: {column, order, lower bound, weight, NIL, NIL, NIL, NIL,
// condition} where the condition is a text or a callback giving one (NIL: built
// from the column and the value).
eval::Value scanSpec(const std::string& column, int order, bool lower, double weight,
                     eval::Value condition = {});
// The row two below the last field of the form (1 for an empty form).
int rowBelow(const eval::Value& form);
// The value of the field named `name` (case-insensitive): a check box's state,
// the value of the chosen radio button of a group, else the field's variable.
std::optional<eval::Value> fieldValue(const eval::Value& form, const std::string& name);

// ODDOKONTA: "Konta: od ", "do ", "Grupa kont " with the account pick list of
// the table, and, unless noKind, the three kind buttons (order 1, 3, 5 of the
// chart as a selected one is left). Values start blank, the kind from
// MEMCZYBILA. A scan list that is not a list becomes a callback
// giving GRUPAKONT().
void ODDOKONTA(eval::Value& form, eval::Value& specs, int table, bool noKind);
// ODDOKONT4: the cost accounts of group 4, with the group 5 range for kind "W".
void ODDOKONT4(eval::Value& form, eval::Value& specs, const std::string& kind);
// The pick list of the chart's accounts of a group ("4", "5"), with the balance
// of the current month for the cost kind; the chosen one put into the field.
// True when one was taken.
bool groupAccountLookup(console::Get& field, const std::string& group, bool withBalance);
// PODPKONTO: the chart's accounts from the field's text, the chosen one put into
// the field ("Wybierz konto: "). True when one was taken.
bool PODPKONTO(console::Get& field);

// WYBORMIES: the month part: the buttons of the current and the next month for
// the month postings while two months are open (NMC), or the "RRRR/MM" bounds
// for the yearly and the merged postings. With noFilter every condition is ".t.".
// A caller's XMC replaces the fields (NMC from it: 1, 3 when empty, else 2).
void WYBORMIES(eval::Value& form, eval::Value& specs, int table, bool noFilter);
// Whether a postings table (its order 2 by month) holds the book month; its
// order and record stay.
bool holdsBookMonth(xbase::Area& postings);
// The bounds a month part opens with for the yearly postings (134) or both
// tables (502): from the fiscal-year start; to the month before the book period
// for the yearly table, else the book period or, while two months are open, the
// one after it; in an archive year the book period, both padded to ten. The
// closing period reads "RRRR/MM/13". The book period is the book month, or the
// month after it when the open year's postings already hold it (13 once the
// twelfth month is closed and the year waits for its close).
struct MonthBounds {
  std::string from;
  std::string to;
};
MonthBounds defaultMonthBounds(int table);
// The month bounds of the last month part, "RRRR/MM" (ten characters for the
// closing period).
const std::string& chosenFromMonth();
const std::string& chosenToMonth();

// ODDOPROCW: the radio buttons " Wszystkie" and " Procent wykonania: " with
// its "od " and "do " bounds (enterable only with the second button). The
// choice and the bounds are kept from one call to the next (at first all, 0
// and 100).
struct PercentBounds {
  bool all = true;
  double from = 0, to = 100;
  // PROCWYK: whether an execution percentage passes the choice (bounds
  // inclusive).
  bool takes(double percent) const;
};
PercentBounds& percentBounds();
void ODDOPROCW(eval::Value& form, eval::Value& specs);
// W_SALDA0: " Wydruk kont z zerowym saldem, obrotami i BO" and, with zeroBalance,
// " Wydruk kont z saldem zerowym"; setting the first sets the second, which
// cannot be changed while both are set. The flags are the boxes' states.
void W_SALDA0(eval::Value& form, eval::Value& specs, std::shared_ptr<bool> printEmpty,
              std::shared_ptr<bool> zeroBalance = nullptr);
// W_SALDAR0: " Pomijanie kont z zerowym saldem w rozrachunkach".
void W_SALDAR0(eval::Value& form, eval::Value& specs, std::shared_ptr<bool> skipZero);

// GETSPRSTK0: the five control-level fields "Stopnie kontroli: " at the row and
// column and 22, 26, 30 and 34 columns on, checked as SPRSTK0 checks them; the
// caller sorts the levels.
void GETSPRSTK0(eval::Value& form, int row, int col, std::shared_ptr<std::array<int, 5>> levels);

// SPRSTOPNIE's editing of the "X" level picture: a typed "-" inserts an "X"
// before it (at most five "-"), and the text is padded with "X" to the account
// width plus the separators and then to the account width + 5.
std::string levelPicture(const std::string& typed);

// POCZ_GRUP: the mask asked on the bottom row after RO_KOM; sets the S_
// variables of the walk. False on Esc.
bool POCZ_GRUP(const std::string& field, const std::string& prompt);
// POCZ_GR_Z: "Podaj zakres": the range and the group of the field, the "to" not
// below the "from"; sets the S_ variables with the range. False on Esc.
struct GroupRange {
  std::string from;
  std::string to;
  std::string group;
};
std::optional<GroupRange> POCZ_GR_Z(const std::string& field, const std::string& groupPrompt = {},
                                    const std::string& rangePrompt = {});
// EZAKRES: "Zakres od ..." and "do ..." of the walk's range at the row and
// column; both rows cleared to the right column when there is no range.
void EZAKRES(int row, int col, int right);

void registerSelectionFormFunctions();

}  // namespace zux::reports
