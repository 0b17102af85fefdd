#include "payments/functions.hpp"

#include "payments/desks.hpp"
#include "payments/dialog.hpp"
#include "payments/json.hpp"
#include "payments/mail.hpp"
#include "payments/print.hpp"
#include "payments/registers.hpp"
#include "payments/transfer.hpp"
#include "payments/webclient.hpp"
#include "payments/whitelist.hpp"
#include "payments/words.hpp"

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
  registerRegisterClientFunctions();
  registerMailFunctions();
}

}  // namespace zux::payments
