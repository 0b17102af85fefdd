/*
 * Gives the finance tools a user number, DOS error codes, a notice for unavailable functions and a
 * way to end the process.
 */
#include "fintools/links.hpp"

#include <cerrno>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "ui/support.hpp"

namespace zux::data::links {

using namespace zux::literals;

// The text " 0" stands in when USER_STR is not registered or returns something other than text.
std::string userNumber() {
  if (!eval::functionExists("USER_STR")) return " 0";
  eval::Args none;
  eval::Value v = eval::callFunction("USER_STR", none);
  return v.isText() ? v.text() : std::string(" 0");
}

int dosCode(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    case ENOMEM: return 8;
    // An errno not listed becomes 31, so it cannot pass for success.
    default: return 31;
  }
}

void notAvailable() { ui::alertBox("Funkcja niedostępna w tej wersji programu."_cp); }

}  // namespace zux::data::links

#include <cstdlib>

namespace zux::data::links {
void endProgram() { std::exit(1); }
}  // namespace zux::data::links
