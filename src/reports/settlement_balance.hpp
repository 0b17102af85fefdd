#pragma once
// Whether the settlement lines of an account net to zero, as the settlement
// printouts ask it while they pass over settled accounts, and which items of
// the register are settled.
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/eval/value.hpp"
#include "platform/xbase/money.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::reports {

// The settled items of the settlement register, read once over the whole
// register (lines dated after `upTo`, when given, left out: the register as a
// report for that date sees it). An identifier of an account whose lines net
// to zero is settled; where an account's items are settled together
// (MEMSPROZ on), so is every identifier of an account whose lines net to
// zero. A line's side is debit for "W" and credit for any other, as the
// printouts sum them.
class SettledItems {
 public:
  // None yet: the lines are added one by one.
  SettledItems();
  explicit SettledItems(xbase::Area& reg, std::optional<eval::Date> upTo = std::nullopt);
  void add(const std::string& account, const std::string& identifier, bool debit, xbase::Money amount);
  bool settled(const std::string& account, const std::string& identifier) const;

 private:
  std::map<std::pair<std::string, std::string>, xbase::Money> items_;
  std::map<std::string, xbase::Money> accounts_;
  bool byAccount_ = false;
};

// SALDOROZ: in the settlement register (ROZLICZ) the account's lines summed,
// "W" lines as debit and "M" lines as credit (a line of any other side counts
// in neither); true when the two sums are equal to the grosz. The register's
// selected area, order and record are as they were afterwards. The register
// is sought on its current order when that goes by account (a printout's range
// index), else on its account order. False when the register is not open.
bool SALDOROZ(const std::string& account);

// The date a settlement report is made for, asked in a form of one field (the
// date offered, typed as yyyy.mm.dd) and kept within the fiscal year; nothing
// on Esc.
std::optional<eval::Date> settlementDate(const std::string& field, const std::string& prompt, eval::Date offered);

void registerSettlementBalanceFunctions();

}  // namespace zux::reports
