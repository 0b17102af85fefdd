#include "payments/functions.hpp"

#include "payments/desks.hpp"
#include "payments/dialog.hpp"
#include "payments/exportfile.hpp"
#include "payments/json.hpp"
#include "payments/print.hpp"
#include "payments/qor.hpp"
#include "payments/standards.hpp"
#include "payments/transfer.hpp"
#include "payments/webclient.hpp"
#include "payments/whitelist.hpp"
#include "payments/words.hpp"
#include "payments/writers.hpp"
#include "session/session.hpp"

namespace zux::payments {

void registerPaymentFunctions() {
  registerWordFunctions();
  registerTransferFunctions();
  registerDeskFunctions();
  registerDialogFunctions();
  registerPrintFunctions();
  registerJsonFunctions();
  registerWebClientFunctions();
  registerWhiteListFunctions();
  registerStandardFunctions();
  registerExportFileFunctions();
  registerWriterFunctions();
  registerQorFunctions();
  // The session's set-up reads the bank standards table.
  session::setBankStandardsReader(ABANKINIT);
}

}  // namespace zux::payments
