/*
 * Starts the reports either as a menu inside a running program or as a program of their own, and
 * makes their functions callable by name. FKWYDR chooses between the two: a NIL first argument
 * leads to MENUWY, any other value to reportsMode. That mode declares its variables first, then
 * repeats the start-up steps and XMWY_M until STARTER or UST3_ZEST refuses, and finishes the
 * program. registerReportFunctions has to run before a report can be called by name; it also fills
 * callbacks in session::reporting().
 */
#include "reports/mode.hpp"

#include "data/widths.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"
#include "reports/account_prints.hpp"
#include "reports/cost_sheets.hpp"
#include "reports/documents.hpp"
#include "reports/journals.hpp"
#include "reports/listings.hpp"
#include "reports/journal_print.hpp"
#include "reports/confirmations.hpp"
#include "reports/unsettled.hpp"
#include "reports/settlement_balance.hpp"
#include "reports/group_turnovers.hpp"
#include "reports/kernel.hpp"
#include "reports/turnovers.hpp"
#include "reports/menus.hpp"
#include "reports/pickers.hpp"
#include "reports/report_parts.hpp"
#include "reports/reconciliation.hpp"
#include "reports/register_prints.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "reports/settlement_balance.hpp"
#include "reports/trial_balances.hpp"
#include "reports/statement_print.hpp"
#include "reports/turnover_statement.hpp"
#include "session/datasets.hpp"
#include "session/finish.hpp"
#include "session/login.hpp"
#include "session/reporting.hpp"
#include "session/session.hpp"

namespace zux::reports {

using eval::Value;

namespace {
// A value that is not a number becomes 0, and a fraction is cut toward zero, so 3.9 gives 3.
int number(const Value& v) { return v.isNumber() ? static_cast<int>(v.number()) : 0; }
}  // namespace

void declareModeVariables(eval::PrivateScope& scope) {
  for (const char* n : {"NS", "NSS", "NSSS", "NSSSS", "S_NAZPOL", "S_POCZ", "S_GRUP", "S_ZAK_OD", "S_ZAK_DO", "WERS",
                        "GPTRESC"})
    scope.declare(n, Value(""));
  for (const char* n : {"WERSJA_TB", "UWAGI1_TB", "UWAGI2_TB", "UWAGI3_TB", "RDL_W", "FORMWAR", "IL_KR", "ILL",
                        "KKONTO", "ROBKON", "SUMMA", "SUMW", "SUMWN", "TEXT1", "TEXT2", "TEXT3", "WARTOSCMA",
                        "WARTOSCWN", "SPTRESC", "KSUMWN", "KSUMMA"})
    scope.declare(n);
  // This is the text ".T.", not a logical value as in the two lines after it.
  scope.declare("S_WARUN", Value(".T."));
  scope.declare("INSTALUJ", Value(false));
  scope.declare("SEARCHING", Value(false));
  scope.declare("NZ", Value("wydrmain"));
  scope.declare("AWZOR", Value::array({}));
  scope.declare("WSK_KON", Value(true));
}

void reportsMode(const std::string& keys) {
  // The scope is a local of this function, outside the loop, so the variables keep their values
  // from one pass to the next and still exist when finishProgram runs.
  eval::PrivateScope scope;
  declareModeVariables(scope);
  session::GCFGNSSS("RV-VOREVOR");
  eval::varSet("NS_R", Value("W"));
  xbase::setExclusiveDefault(false);
  session::UST_ZEST();
  for (;;) {
    // The login happens on the first pass only; coming back here ends the program.
    if (!session::STARTER(4, "", keys)) break;
    // A refusal here goes back to STARTER, while a refusal of UST3_ZEST on the next step leaves
    // the loop for good.
    if (!session::SETDRVRGET("00_FIN", true)) continue;
    if (!session::UST3_ZEST()) break;
    session::SPRMEM();
    eval::varSet("SPTRESC", Value(data::dlT()));
    XMWY_M(true, -1, 3, 2);
  }
  session::finishProgram(0);
}

int FKWYDR(const Value& standalone, const Value&, const Value& level, const Value& row, const Value& col,
           const Value& keys) {
  ZUX_PROCEDURE("FKWYDR");
  // reportsMode never returns, so the menu below is reached only with a NIL flag. Keys that are
  // not text count as empty.
  if (!standalone.isNil()) reportsMode(keys.isText() ? keys.text() : std::string());
  return MENUWY(false, number(level), number(row), number(col));
}

namespace {

constexpr eval::FnRow kModeFunctions[] = {
    {"FKWYDR", [](eval::Args& a) { return Value(FKWYDR(a[0], a[1], a[2], a[3], a[4], a[5])); }},
};

}  // namespace

void registerReportFunctions() {
  eval::registerFunctions(kModeFunctions);
  registerMenuFunctions();
  registerKernelFunctions();
  registerPickerFunctions();
  registerSelectionFunctions();
  registerSelectionFormFunctions();
  // Session code reaches these report functions through callbacks. Of the result of ROB_BO only
  // the written member is handed on.
  session::reporting().moneyPicture = [](int width) { return UST_PICT(width); };
  session::reporting().writeOpeningBalance = [](double balance) { return ROB_BO(balance).written; };
  session::reporting().amountText = [](double amount) { return N2STR(amount); };
  registerJournalFunctions();
  registerTurnoverFunctions();
  registerDocumentFunctions();
  registerListingFunctions();
  registerJournalPrintFunctions();
  registerConfirmationFunctions();
  registerUnsettledFunctions();
  registerSettlementBalanceFunctions();
  registerGroupTurnoverFunctions();
  registerTurnoverStatementFunctions();
  registerStatementPrintFunctions();
  registerSettlementBalanceFunctions();
  registerAccountPrintFunctions();
  registerTrialBalanceFunctions();
  // Setting the callback runs nothing yet. When it is called, runContract supplies the preview
  // flag and the lambda fixes the other two arguments of DR_SYNT.
  session::reporting().closingStatement = [] {
    runContract([](bool preview) { return DR_SYNT(false, "K", preview); });
  };
  registerReconciliationFunctions();
  registerCostSheetFunctions();
  registerRegisterPrintFunctions();
}

}  // namespace zux::reports
