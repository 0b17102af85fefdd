// A named crash point kills the process only when the environment names it.
#include "platform/os/crash.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zux::os {
namespace {

// Runs the points in a child with ZUX_CRASH_POINT set to `named` (nullptr: unset);
// the child's wait status.
int runPoints(const char* named) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (named) ::setenv(kCrashPointVariable, named, 1);
    else ::unsetenv(kCrashPointVariable);
    crashPoint("posting.after_chart");
    crashPoint("posting.after_postings");
    ::_exit(7);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  return st;
}

TEST(CrashPoint, KillsAtTheNamedPointOnly) {
  struct Case {
    const char* named;
    bool killed;
  } cases[] = {{nullptr, false}, {"", false}, {"posting.after", false}, {"posting.after_chart", true},
               {"posting.after_postings", true}, {"posting.after_chart ", false}};
  for (const Case& c : cases) {
    int st = runPoints(c.named);
    SCOPED_TRACE(c.named ? c.named : "(unset)");
    if (c.killed) {
      ASSERT_TRUE(WIFSIGNALED(st));
      EXPECT_EQ(WTERMSIG(st), SIGKILL);
    } else {
      ASSERT_TRUE(WIFEXITED(st));
      EXPECT_EQ(WEXITSTATUS(st), 7);
    }
  }
}

}  // namespace
}  // namespace zux::os
