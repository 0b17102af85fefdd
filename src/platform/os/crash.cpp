#include "platform/os/crash.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zux::os {

void crashPoint(std::string_view name) {
  // Read at every point: a forked test child sets it after the fork.
  const char* wanted = std::getenv(kCrashPointVariable);
  if (wanted && name == wanted) ::kill(::getpid(), SIGKILL);
  const char* held = std::getenv(kHoldPointVariable);
  const char* file = std::getenv(kHoldFileVariable);
  if (!held || name != held || !file || !*file) return;
  // Per process: a run holds at its point once; later passes go through.
  static std::atomic<bool> once{false};
  if (once.exchange(true)) return;
  if (FILE* f = std::fopen(file, "w")) std::fclose(f);
  while (::access(file, F_OK) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace zux::os
