#pragma once
// What the finance tools beneath the plan of accounts need of it: the pick lists
// of an account field (the chart's accounts with their balances, the plan's
// synthetic accounts). The accounts library installs them when it is registered;
// until then a list key says the function is not available.
#include <functional>
#include <string>

#include "platform/console/get.hpp"

namespace zux::session {

struct AccountLists {
  // SZUKKONTO: the chart's accounts from the prefix; the chosen code goes into the
  // field. True when a code was taken.
  std::function<bool(console::Get* field, const std::string& prefix)> chartAccounts;
  // SZUKKSYNT: the plan's synthetic accounts in code order; the chosen code goes
  // into the field and is returned (empty when none was chosen).
  std::function<std::string(console::Get* field)> syntheticAccounts;
};
AccountLists& accountLists();

}  // namespace zux::session
