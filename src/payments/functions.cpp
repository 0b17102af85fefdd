#include "payments/functions.hpp"

#include "payments/desks.hpp"
#include "payments/dialog.hpp"
#include "payments/print.hpp"
#include "payments/transfer.hpp"
#include "payments/words.hpp"

namespace zux::payments {

void registerPaymentFunctions() {
  registerWordFunctions();
  registerTransferFunctions();
  registerDeskFunctions();
  registerDialogFunctions();
  registerPrintFunctions();
}

}  // namespace zux::payments
