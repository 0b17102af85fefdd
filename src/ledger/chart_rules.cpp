// The chart rules the registers share: the new code's test, the delete check,
// the use of an account in the postings and settlements, and the search.
#include "ledger/chart_rules.hpp"

#include <algorithm>

#include "accounts/places.hpp"
#include "accounts/plan_changes.hpp"
#include "accounts/searches.hpp"
#include "data/account_code.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/money.hpp"

namespace zux::ledger {

using namespace zux::literals;
using accounts::beginsWith;
using accounts::fieldText;
using accounts::PlaceGuard;
using accounts::twoDigits;
using eval::Value;
using xbase::Money;

// Refusals differ in what they leave behind: a code that cannot be read, or an empty one, returns
// before the account is touched, while a duplicate is refused with the account already completed.
bool F_KONO(std::string& account) {
  const std::optional<data::AccountCode> code = data::AccountCode::typed(account);
  if (!code || code->empty()) return false;
  account = code->ledger();
  xbase::Area* chart = accounts::chartTable();
  // The completed code is what gets compared, so a short entry still meets its full-length twin.
  // With no chart open the duplicate test is skipped and the code passes.
  if (chart && chartHolds(*chart, account)) {
    data::alert("Duplikat!!!  " + code->shown());
    return false;
  }
  return true;
}

// The code must be in the form the KONTO field holds, since the comparison is exact. The guard
// puts the order and record back on every return.
bool chartHolds(xbase::Area& chart, const std::string& code, uint32_t except) {
  PlaceGuard guard;
  guard.keep(chart).setOrder(1);
  // Equal codes stand together in order 1, so the walk ends at the first different one. It goes
  // past the first hit because that may be the excepted record itself.
  for (chart.seek(Value(code)); !chart.eof() && fieldText(chart, "KONTO") == code; chart.skip())
    if (chart.recno() != except) return true;
  return false;
}

namespace {

bool openMonthPostings() { return data::OPENOM(); }
bool openYearPostings() { return data::OPENOR(); }
bool openSettlements() { return data::OPENROZL(); }

constexpr struct {
  const char* alias;
  bool (*opener)();
} kUseTables[] = {{"OBRMC", &openMonthPostings}, {"OBRROCZ", &openYearPostings}, {"ROZLICZ", &openSettlements}};

// Whether a record of the table (in its code order) has a code beginning with the prefix.
bool holdsBeginning(xbase::Area& a, const std::string& prefix) {
  // The seek moves the record of a table another register may be using, hence the guard.
  PlaceGuard guard;
  guard.keep(a).setOrder(1);
  return a.seek(Value(prefix)) && beginsWith(fieldText(a, "KONTO"), prefix);
}

// An amount as the reasons show it: 14 characters with the amount's decimals.
std::string amount(Money m) { return eval::strNumber(m.number(), 14, data::dlGr()); }

std::string reason(const std::string& heading, Money wn, Money ma) {
  return heading + ";  Wn = " + amount(wn) + "   Ma = " + amount(ma) + ";";
}

}  // namespace

bool SPR_ZBK(const std::string& account) {
  const std::string code = text::trim(account);
  // A blank code would be a prefix of every record, so it is answered before any table is opened.
  if (code.empty()) return true;
  for (const auto& t : kUseTables) {
    // Borrowed inside the loop, so a table opened for the question is closed before the next one
    // is tried, also on the early return.
    Borrowed table(t.alias, t.opener);
    // A table that cannot be asked cannot vouch for the account.
    if (!table.get() || holdsBeginning(*table.get(), code)) return false;
  }
  return true;
}

// Once these are open, SPR_ZBK finds them by alias and leaves them open. Tables that were open
// already are left out of the result, so the caller closes only what was opened here.
std::vector<int> openUseTables() {
  std::vector<int> opened;
  PlaceGuard keepSelected;
  for (const auto& t : kUseTables)
    if (!accounts::openTable(t.alias) && t.opener())
      if (xbase::Area* a = accounts::openTable(t.alias)) opened.push_back(a->number());
  return opened;
}

// At the end of the chart there is no account to judge, and the result is the same as for one that
// may go.
std::optional<std::string> KAS_BO(xbase::Area& chart) {
  if (chart.eof()) return std::nullopt;
  const int month = data::periodOf(Value(data::memmm()));
  const Money bown = chart.money("BOWN"), boma = chart.money("BOMA");
  // In month 3 this sums periods 1 to 2; in month 1 the range 1 to 0 is empty and both sums stay
  // zero.
  const Money earlierWn = chartTurnover(chart, 'W', 1, month - 1), earlierMa = chartTurnover(chart, 'M', 1, month - 1);
  const Money monthWn = chartTurnover(chart, 'W', month, month), monthMa = chartTurnover(chart, 'M', month, month);
  std::string reasons;
  // Each side is tested by itself, so equal debit and credit amounts still block the deletion.
  if (!bown.zero() || !boma.zero()) reasons += reason("Niezerowy bilans otwarcia    :", bown, boma);
  if (!earlierWn.zero() || !earlierMa.zero())
    reasons += reason("Niezerowe obroty narastające :"_cp, earlierWn, earlierMa);
  if (!monthWn.zero() || !monthMa.zero())
    reasons += reason("Niezerowe obroty miesięczne  :"_cp, monthWn, monthMa);
  const std::string code = text::trim(fieldText(chart, "KONTO"));
  // The postings are searched only when the chart's own amounts raise no objection, which spares
  // opening tables for an account already refused.
  if (reasons.empty() && !SPR_ZBK(code)) reasons = "Konto występuje w zbiorach obrotowych lub rozrachunkach."_cp;
  if (reasons.empty()) return std::nullopt;
  return "Nie można skasować konta "_cp + "\"" + code + "\".;" + reasons;
}

Money chartTurnover(xbase::Area& chart, char side, int from, int to) {
  Money sum;
  // Bounds outside 1 to 13 are cut rather than refused. Side 'W' reads the WN fields, any other
  // letter the MA fields.
  for (int p = std::max(from, 1); p <= std::min(to, 13); ++p) sum += chart.money((side == 'W' ? "WN" : "MA") + twoDigits(p));
  return sum;
}

// Only a table this object opened itself is marked for closing, so a nested borrower of the same
// alias leaves it open for the outer one. The alias pointer is kept, not copied, and must outlive
// the object.
Borrowed::Borrowed(const char* alias, bool (*opener)()) : alias_(alias) {
  area_ = accounts::openTable(alias);
  if (area_) return;
  PlaceGuard keepSelected;
  if (!opener()) return;
  area_ = accounts::openTable(alias);
  opened_ = area_ != nullptr;
}

Borrowed::~Borrowed() {
  // Looked up again: a form over the table may have closed it meanwhile.
  if (!opened_) return;
  if (xbase::Area* a = accounts::openTable(alias_)) xbase::workspace().close(a->number());
}

bool BO_BFIND(int area) {
  return accounts::searchCodeOrName(area, {"Konto :", "Nazwa :", "Konto", "Nazwa konta"});
}

}  // namespace zux::ledger
