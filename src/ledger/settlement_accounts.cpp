/*
 * Reads the plan once into a sorted list of code prefixes, then moves a chart cursor from one
 * prefix range to the next instead of walking the whole chart. The constructor fills codes_, and
 * the public moves only pick a start code for forward or backward, which do the seeking. Codes are
 * compared with the KONTO bytes as stored, so the chart must be in code order before a call. A
 * later change of the plan shows only in a new object.
 */
#include "ledger/settlement_accounts.hpp"

#include <algorithm>

#include "accounts/places.hpp"
#include "platform/eval/text.hpp"
#include "session/plan.hpp"

namespace zux::ledger {

using accounts::beginsWith;
using eval::Value;

namespace {

std::string codeOf(xbase::Area& chart, int pos) { return std::string(chart.raw(pos)); }

// The place a move that finds nothing goes back to.
class Spot {
 public:
  explicit Spot(xbase::Area& a) : a_(a), recno_(a.recno()), eof_(a.eof()) {}
  void back() {
    // The end of the file has no record to go to, so that state is made again by skipping past the
    // last record; an empty table is there already.
    if (eof_) {
      a_.goBottom();
      if (!a_.eof()) a_.skip();
    } else {
      a_.goTo(recno_);
    }
  }

 private:
  xbase::Area& a_;
  uint32_t recno_;
  bool eof_;
};

bool settlement(const std::string& code) { return session::ROZRACH(text::trim(code)); }

}  // namespace

SettlementAccounts::SettlementAccounts() {
  xbase::Area* plan = accounts::openTable("DEFPLK");
  if (!plan) return;
  std::vector<std::pair<std::string, bool>> all;
  {
    accounts::PlaceGuard keep;
    keep.keep(*plan).setOrder(1);
    const int code = plan->fieldPos("KONTO"), kind = plan->fieldPos("TYP_K");
    if (!code || !kind) return;
    xbase::Area::Scan scan(*plan);
    for (plan->goTop(); !plan->eof(); plan->skip()) {
      const std::string c = text::trim(std::string(plan->raw(code)));
      if (!c.empty()) all.emplace_back(c, plan->raw(kind).substr(0, 1) == "R");
    }
  }
  // Pairs of one code sort false before true, so a code listed both with and without type "R" is
  // decided as not "R".
  std::sort(all.begin(), all.end());
  // In code order the codes that begin a code come before it: the one on top of
  // the stack that still begins the code decides it, and the code decides
  // nothing of its own.
  std::vector<std::string> deciding;
  for (const auto& [c, isSettlement] : all) {
    while (!deciding.empty() && !beginsWith(c, deciding.back())) deciding.pop_back();
    // With "2" of type "R" and "201" of another type, "2" is kept and "201" is passed over.
    if (!deciding.empty()) continue;
    deciding.push_back(c);
    if (isSettlement) codes_.push_back(c);
  }
}

bool SettlementAccounts::forward(xbase::Area& chart, const std::string& from, bool inclusive) const {
  const int pos = chart.fieldPos("KONTO");
  if (!pos || codes_.empty()) return false;
  Spot spot(chart);
  // The first code whose accounts may come at or after `from`.
  auto it = std::upper_bound(codes_.begin(), codes_.end(), from);
  // The code just before may be the range `from` lies in: with "20" and "24", from "201" the bound
  // is "24" and the step back gives "20". One step is enough because no code in the list begins
  // another.
  if (it != codes_.begin() && beginsWith(from, *(it - 1))) --it;
  for (; it != codes_.end(); ++it) {
    const std::string& p = *it;
    if (!from.empty() && beginsWith(from, p)) {
      chart.seek(Value(from), true);
      // Every record with the same code is passed, or the move would stop on the account it
      // started from.
      if (!inclusive)
        while (!chart.eof() && codeOf(chart, pos) == from) chart.skip();
    } else {
      chart.seek(Value(p), true);
    }
    for (; !chart.eof() && beginsWith(codeOf(chart, pos), p); chart.skip())
      if (settlement(codeOf(chart, pos))) return true;
  }
  spot.back();
  return false;
}

bool SettlementAccounts::backward(xbase::Area& chart, const std::string& from) const {
  const int pos = chart.fieldPos("KONTO");
  if (!pos || codes_.empty()) return false;
  Spot spot(chart);
  auto it = std::upper_bound(codes_.begin(), codes_.end(), from);
  while (it != codes_.begin()) {
    const std::string& p = *--it;
    if (beginsWith(from, p)) {
      // The record before the first one at or after `from`.
      chart.seek(Value(from), true);
      if (chart.eof()) chart.goBottom();
      else chart.skip(-1);
      // Nothing stands before `from`, and all remaining ranges are lower still, so the search ends
      // and the old place is restored.
      if (chart.bof()) break;
    } else if (!chart.seek(Value(p), false, true)) {
      continue;
    }
    for (; !chart.eof() && beginsWith(codeOf(chart, pos), p); chart.skip(-1)) {
      if (settlement(codeOf(chart, pos))) return true;
      if (chart.bof()) break;
    }
  }
  spot.back();
  return false;
}

bool SettlementAccounts::first(xbase::Area& chart) const { return forward(chart, std::string(), true); }

bool SettlementAccounts::last(xbase::Area& chart) const {
  // After every code of the plan.
  return backward(chart, std::string(1, '\xFF'));
}

bool SettlementAccounts::next(xbase::Area& chart) const {
  if (chart.eof()) return false;
  return forward(chart, codeOf(chart, chart.fieldPos("KONTO")), false);
}

bool SettlementAccounts::previous(xbase::Area& chart) const {
  if (chart.eof()) return false;
  return backward(chart, codeOf(chart, chart.fieldPos("KONTO")));
}

bool SettlementAccounts::hereOrNext(xbase::Area& chart) const {
  if (chart.eof()) return first(chart);
  const int pos = chart.fieldPos("KONTO");
  if (pos && settlement(codeOf(chart, pos))) return true;
  // A failed next puts the chart back first, so when first fails too the chart is still on its
  // starting record.
  return next(chart) || first(chart);
}

}  // namespace zux::ledger
