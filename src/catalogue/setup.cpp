/*
 * Hands the catalogue the providers, each under its name, and has the functions that their texts
 * call by name registered first. Only function addresses are passed on, so a provider that keeps
 * its rows in a function's static builds them at its first look-up.
 */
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
  data::registerProvider("TA_MAGAZYN", TA_MAGAZYN);
  data::registerProvider("TA_OBROTY", TA_OBROTY);
  data::registerProvider("TA_PRODUKCJA", TA_PRODUKCJA);
  data::registerProvider("TA_KADPLA", TA_KADPLA);
  data::registerProvider("TA_ST", TA_ST);
  data::registerProvider("TA_KPR", TA_KPR);
  data::registerProvider("TA_KSI", TA_KSI);
  data::registerProvider("TA_EPP", TA_EPP);
}

void setupCatalogue() {
  registerCatalogueFunctions();
  registerProviders();
}

}  // namespace zux::catalogue
