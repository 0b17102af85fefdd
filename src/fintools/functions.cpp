#include "fintools/functions.hpp"

#include "fintools/balances.hpp"
#include "fintools/calendar.hpp"
#include "fintools/packages.hpp"

namespace zux::data {

void registerFintoolsFunctions() {
  registerCalendarFunctions();
  registerBalanceFunctions();
  registerPackageFunctions();
}

}  // namespace zux::data
