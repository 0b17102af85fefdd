/*
 * Makes the finance tools callable by name in the evaluator by running the registration of each
 * group; a new group needs its call here.
 */
#include "fintools/functions.hpp"

#include "fintools/balances.hpp"
#include "fintools/calendar.hpp"
#include "fintools/lookups.hpp"
#include "fintools/maintenance.hpp"
#include "fintools/searches.hpp"
#include "fintools/packages.hpp"

namespace zux::data {

void registerFintoolsFunctions() {
  registerCalendarFunctions();
  registerBalanceFunctions();
  registerPackageFunctions();
  registerMaintenanceFunctions();
  registerLookupListFunctions();
  registerSearchFunctions();
}

}  // namespace zux::data
