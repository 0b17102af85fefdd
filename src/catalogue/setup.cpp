#include "catalogue/functions.hpp"
#include "catalogue/providers.hpp"

namespace zux::catalogue {

void registerProviders() {
  data::registerProvider("TA_CENNIK", TA_CENNIK);
  data::registerProvider("TA_FAKTURY", TA_FAKTURY);
  data::registerProvider("TA_KLIENCI", TA_KLIENCI);
  data::registerProvider("TA_KOREKTY", TA_KOREKTY);
  data::registerProvider("TA_UMOWY", TA_UMOWY);
  data::registerProvider("TA_ZAPLATY", TA_ZAPLATY);
}

void setupCatalogue() {
  registerCatalogueFunctions();
  registerProviders();
}

}  // namespace zux::catalogue
