/*
 * Enters the module's functions in the evaluator by running each part's own registration, then
 * hands callbacks to two other modules. The session gets the reader of the bank standards, and the
 * report options window gets a pair of functions for the print currency, so both reach this code
 * without calling it by name.
 */
#include "payments/functions.hpp"

#include "netclients/functions.hpp"
#include "payments/cashreports.hpp"
#include "payments/chart.hpp"
#include "payments/currency.hpp"
#include "payments/desks.hpp"
#include "payments/dialog.hpp"
#include "payments/documents.hpp"
#include "payments/exportfile.hpp"
#include "payments/lookups.hpp"
#include "payments/print.hpp"
#include "payments/qor.hpp"
#include "payments/standards.hpp"
#include "payments/transfer.hpp"
#include "payments/turnover.hpp"
#include "payments/words.hpp"
#include "payments/writers.hpp"
#include "output/options_window.hpp"
#include "session/session.hpp"

namespace zux::payments {

void registerPaymentFunctions() {
  registerWordFunctions();
  registerTransferFunctions();
  registerDeskFunctions();
  registerDialogFunctions();
  registerPrintFunctions();
  netclients::registerNetClientFunctions();
  registerStandardFunctions();
  registerExportFileFunctions();
  registerWriterFunctions();
  registerQorFunctions();
  registerCurrencyFunctions();
  registerTurnoverFunctions();
  registerChartFunctions();
  registerTurnoverLookups();
  registerCashReportFunctions();
  registerDocumentFunctions();
  // The session's set-up reads the bank standards table.
  session::setBankStandardsReader(ABANKINIT);
  // The report options window's print currency.
  output::setPrintCurrencyService({[](const std::string& current) {
                                     // The list is a local copy, so its texts and codes can be
                                     // moved out into the pair.
                                     CurrencyList l = WALUTYLISTA(current);
                                     return std::make_pair(std::move(l.texts), std::move(l.codes));
                                   },
                                   [](const std::optional<std::string>& c) {
                                     // With a currency given, the first call's result is dropped
                                     // and a second call without arguments reads back the value
                                     // now in force. Without one, the first call is already the
                                     // answer.
                                     const std::string before = WALWYDRUKU(c);
                                     return c ? WALWYDRUKU() : before;
                                   }});
}

}  // namespace zux::payments
