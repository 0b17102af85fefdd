#include "platform/os/crash.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace zux::os {

void crashPoint(std::string_view name) {
  // Read at every point: a forked test child sets it after the fork.
  const char* wanted = std::getenv(kCrashPointVariable);
  if (wanted && name == wanted) ::kill(::getpid(), SIGKILL);
}

}  // namespace zux::os
