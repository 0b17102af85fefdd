#pragma once
// The chart of accounts as the account functions of the financial reports read
// it: the opening balances and the turnovers of periods 1 to 13 of every
// account, read once per computation from KSO in account-code order, so that
// every row of a report sees one state of the chart, and summed in grosze.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/money.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::repgen {

// The nine account functions, in the order of the language's function table.
enum class AccountFunction { BOMA, BOWN, MIESMA, MIESWN, NARMA, NARWN, SAL2WN, SAL2MA, SALDO };

inline constexpr int kPeriods = 13;

// MCNUMFIN: the fiscal period of calendar month m when the fiscal year starts in
// calendar month s.
int MCNUMFIN(int month, int fiscalStartMonth);

class ChartSnapshot {
 public:
  struct Account {
    std::string code;  // trimmed
    xbase::Money bown, boma;
    std::array<xbase::Money, kPeriods> wn{}, ma{};
  };

  // Reads every account of the area in its current (account-code) order; the
  // area's record and order are kept. `stop` is asked now and then: true ends
  // the reading (false returned).
  bool read(xbase::Area& kso, const std::function<bool()>& stop = {});
  void add(Account a);  // accounts added in code order
  std::size_t size() const { return accounts_.size(); }

  // GR_W_DODAJ: the function summed over the accounts from the first whose code
  // is not below `from` while their first LEN(to) characters are not above `to`;
  // `period` 1 to 13.
  xbase::Money sum(AccountFunction f, std::string_view from, std::string_view to, int period) const;

 private:
  std::vector<Account> accounts_;
};

// The amount of one account for the function in the period.
xbase::Money accountAmount(const ChartSnapshot::Account& a, AccountFunction f, int period);

}  // namespace zux::repgen
