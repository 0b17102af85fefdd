/*
 * Runs the five registration routines of the network clients in turn; the mail one also hooks the
 * mail service into the session.
 */
#include "netclients/functions.hpp"

#include "netclients/json.hpp"
#include "netclients/mail.hpp"
#include "netclients/registers.hpp"
#include "netclients/webclient.hpp"
#include "netclients/whitelist.hpp"

namespace zux::netclients {

void registerNetClientFunctions() {
  registerJsonFunctions();
  registerWebClientFunctions();
  registerWhiteListFunctions();
  registerRegisterClientFunctions();
  registerMailFunctions();
}

}  // namespace zux::netclients
