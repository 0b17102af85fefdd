#pragma once
// The settlement accounts of the chart, found by the plan's settlement codes
// rather than by asking the plan about every account: an account is a
// settlement account when the shortest code of the plan that begins it has the
// type "R", so the chart's settlement accounts are the ranges of the codes of
// type "R" that no shorter code of the plan begins. A move seeks those ranges
// in the chart's code order; every account it stops at is asked once more
// (session::ROZRACH), so the answer is the plan's own.
#include <string>
#include <vector>

#include "platform/xbase/area.hpp"

namespace zux::ledger {

class SettlementAccounts {
 public:
  // The settlement codes of the plan (DEFPLK, open under its alias; its order
  // and record kept). None when the plan is not open.
  SettlementAccounts();
  bool none() const { return codes_.empty(); }
  const std::vector<std::string>& codes() const { return codes_; }

  // Moves the chart (in its code order) to a settlement account: the first,
  // the last, the next after or the previous before its current record, or its
  // current one when that is one and else the next, wrapping once to the
  // first. Each gives whether one was found; when not, the chart stays on the
  // record it was on.
  bool first(xbase::Area& chart) const;
  bool last(xbase::Area& chart) const;
  bool next(xbase::Area& chart) const;
  bool previous(xbase::Area& chart) const;
  bool hereOrNext(xbase::Area& chart) const;

 private:
  // From the code `from` on (after it, or at it when `inclusive`); "" from the
  // start. The chart is in its code order.
  bool forward(xbase::Area& chart, const std::string& from, bool inclusive) const;
  bool backward(xbase::Area& chart, const std::string& from) const;
  std::vector<std::string> codes_;  // sorted; no one begins another
};

}  // namespace zux::ledger
