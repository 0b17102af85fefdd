#pragma once
// What the session services and the layers below the ledger reports need of the
// reports' number formats and opening balances: the money picture of the reports
// mode (FORMWAR at start-up) and the opening balance of the current chart
// account written from a signed amount. The reports install it when they are
// registered; until then the picture is left as it is and nothing is written.
#include <functional>
#include <string>

namespace zux::session {

struct Reporting {
  // UST_PICT(width): the money picture of that width (whole units or grosze by
  // the fiscal year).
  std::function<std::string(int width)> moneyPicture;
  // ROB_BO: the opening balance of the current KSO record; false when the table
  // could not be locked (nothing written).
  std::function<bool(double balance)> writeOpeningBalance;
};
Reporting& reporting();

}  // namespace zux::session
