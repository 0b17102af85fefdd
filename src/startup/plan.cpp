/*
 * Tells whether an account is a settlement account by seeking ever longer beginnings of its code
 * in the open plan and testing the kind of the entry found.
 */
#include "startup/plan.hpp"

#include "platform/xbase/area.hpp"
#include "startup/globals.hpp"

namespace zux::startup {

namespace {

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool startsWith(const std::string& s, const std::string& prefix) {
  // An empty prefix matches nothing, so a plan entry with a blank code claims no account.
  return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

bool settlementKind(xbase::Area& plan) { return plan.get("TYP_K").text().substr(0, 1) == "R"; }

}  // namespace

bool ROZRACH(const std::string& account) {
  xbase::Area* plan = xbase::workspace().find("DEFPLK");
  if (!plan || !plan->used()) return false;
  // The record the last question left: most calls ask about the same synthetic account.
  if (!plan->eof() && startsWith(account, trimmed(plan->get("KONTO").text()))) return settlementKind(*plan);
  const int synt = globals::MEMSYNT();
  for (int n = 1; n <= synt && std::size_t(n) <= account.size(); ++n) {
    // The seek may land on a longer code: for account 20112, "2" can stop at 200, and the loop
    // goes on to "201". When no code has this beginning, none has a longer one.
    if (!plan->seek(eval::Value(account.substr(0, std::size_t(n))))) return false;
    if (startsWith(account, trimmed(plan->get("KONTO").text()))) return settlementKind(*plan);
  }
  return false;
}

}  // namespace zux::startup
