#pragma once
// What the session services and the layers below the ledger reports need of the
// reports' number formats and opening balances: the money picture of the reports
// mode (FORMWAR at start-up) and the opening balance of the current chart
// account written from a signed amount, and the package form's printout. The
// reports install it when they are registered; until then the picture is left
// as it is, nothing is written and the printout is not there.
#include <functional>
#include <optional>
#include <string>

namespace zux::session {

struct Reporting {
  // UST_PICT(width): the money picture of that width (whole units or grosze by
  // the fiscal year).
  std::function<std::string(int width)> moneyPicture;
  // ROB_BO: the opening balance of the current KSO record; false when the table
  // could not be locked (nothing written).
  std::function<bool(double balance)> writeOpeningBalance;
  // N2STR: an amount in the reports' standard picture.
  std::function<std::string(double amount)> amountText;
  // The package form's print action: the choice of the package's document
  // register (POCZ_WYD) and, when one was chosen, its output.
  std::function<void()> printPackageRegister;
  // The closing-balance statement of the synthetic accounts for the book
  // month (form "K"), through the output dispatcher over the open chart.
  std::function<void()> closingStatement;
  // The plan register's print action (POCZ_DEFKWYD): the choice of the
  // structure or the synthetic plan and its output; false when none was
  // chosen.
  std::function<bool()> printPlan;
};
Reporting& reporting();

// What the ledger reports need of the booking package above them: the choice of
// several journals (WEZ_RDZ with a selection), the chosen codes as one text, or
// nothing when the choice was left; and the choice of one journal (WEZ_RDZ
// alone), its code and name, or nothing when none was chosen. The booking
// package installs it when it is registered; until then the reports say the
// function is not available.
struct ChosenJournal {
  std::string code;
  std::string name;
};
struct JournalChoice {
  std::function<std::optional<std::string>(const std::string& selection)> chooseMany;
  std::function<std::optional<ChosenJournal>()> chooseOne;
};
JournalChoice& journalChoice();

}  // namespace zux::session
