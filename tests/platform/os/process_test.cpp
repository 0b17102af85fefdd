/*
 * Checks the launcher lock, the runtime folder path and the process queries against real forked
 * processes, because a lock or pipe end held elsewhere cannot be imitated within one process. In
 * the lock cases a Runtime is built first, so a child forked by OtherLauncher inherits the same
 * folder and contends for the same lock file. Children leave through _exit(), which keeps them
 * from running the parent's destructors and remaining tests.
 */
#include "platform/os/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/temp_dir.hpp"

using namespace zux::os;
using zux::testing::TempDir;

namespace {

// A fresh runtime folder for the test.
struct Runtime {
  TempDir dir;
  Runtime() { ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1); }
  ~Runtime() {
    // This body runs before dir is destroyed, so the lock is let go while the variable still names
    // its folder.
    releaseLauncher();
    ::unsetenv("XDG_RUNTIME_DIR");
  }
};

// Another real process that holds the launcher lock until told to end.
struct OtherLauncher {
  pid_t pid = -1;
  // The child inherits both ends, so closing the parent's write end would not wake it; the byte
  // sent by end() does.
  int toChild[2]{-1, -1};
  bool holding = false;
  OtherLauncher() {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(toChild) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      char ok = holdLauncher() ? 'Y' : 'N';
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(toChild[0], &c, 1);
      ::_exit(0);
    }
    // Blocks until the child has tried for the lock, so the outcome is settled when the
    // constructor returns.
    char ok = 0;
    (void)!::read(ready[0], &ok, 1);
    holding = ok == 'Y';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  void end() {
    if (pid <= 0) return;
    char c = 'x';
    (void)!::write(toChild[1], &c, 1);
    // Waiting until the child is gone ensures its lock is gone too before the test asks again.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(toChild[0]);
    ::close(toChild[1]);
    // Makes the destructor's second call to end() do nothing instead of closing the descriptors
    // twice.
    pid = -1;
  }
  ~OtherLauncher() { end(); }
};

TEST(LauncherLock, PresentOnlyWhileAProcessHoldsTheLock) {
  enum class Setup { NoFile, StaleFile, HeldByOther, HeldBySelf };
  struct Case {
    Setup setup;
    bool present;
    const char* what;
  } cases[] = {
      {Setup::NoFile, false, "no lock file"},
      {Setup::StaleFile, false, "a file left behind by a launcher that ended"},
      {Setup::HeldByOther, true, "another process holds the lock"},
      {Setup::HeldBySelf, true, "this process holds the lock"},
  };
  for (const Case& c : cases) {
    Runtime rt;
    OtherLauncher* other = nullptr;
    switch (c.setup) {
      case Setup::NoFile: break;
      // The temporary stream closes at the end of the statement, leaving a written file that
      // nobody has locked.
      case Setup::StaleFile: std::ofstream(launcherLockPath()) << "12345"; break;
      case Setup::HeldByOther: other = new OtherLauncher(); ASSERT_TRUE(other->holding) << c.what; break;
      case Setup::HeldBySelf: ASSERT_TRUE(holdLauncher()) << c.what; break;
    }
    auto holder = launcherHolder();
    EXPECT_EQ(holder.has_value(), c.present) << c.what;
    if (c.setup == Setup::HeldByOther) {
      // No child has pid 0, so a missing holder fails here as well.
      EXPECT_EQ(holder.value_or(0), other->pid) << c.what;
      // A second launcher cannot take the lock while the first holds it.
      EXPECT_FALSE(holdLauncher()) << c.what;
      other->end();
      EXPECT_FALSE(launcherHolder().has_value()) << "after the other process ended";
      delete other;
    }
    if (c.setup == Setup::HeldBySelf) {
      EXPECT_EQ(holder.value_or(0), ::getpid());
      // Asking again must not drop the lock.
      EXPECT_TRUE(launcherHolder().has_value());
      releaseLauncher();
      EXPECT_FALSE(launcherHolder().has_value());
    }
  }
}

TEST(LauncherLock, RuntimeFolderFallsBackToAPrivateFolder) {
  ::unsetenv("XDG_RUNTIME_DIR");
  std::string dir = runtimeDir();
  EXPECT_EQ(dir, "/tmp/zux-" + std::to_string(::getuid()));
  EXPECT_EQ(launcherLockPath(), dir + "/zux-launcher.lock");
}

TEST(Processes, OwnProcessAndParentFromProc) {
  std::string self = exeOfPid(::getpid());
  EXPECT_FALSE(self.empty());
  // Ties the test to its executable's name, which must contain "test_os".
  EXPECT_NE(self.find("test_os"), std::string::npos);
  EXPECT_EQ(parentOfPid(::getpid()).value_or(-1), ::getppid());
  EXPECT_FALSE(parentOfPid(0).has_value());
  bool listed = false;
  for (const auto& p : processes())
    if (p.pid == ::getpid()) listed = p.exe == self;
  EXPECT_TRUE(listed);
}

// A child's input is proved to come from its parent only when it is a pipe whose
// other end the parent holds.
TEST(Processes, ParentHoldsTheChildsPipe) {
  TempDir dir;
  std::ofstream(dir.file("plik")) << "dane";
  enum Input { kParentsPipe, kOwnPipe, kFile };
  struct Case {
    Input input;
    bool held;
  } cases[] = {{kParentsPipe, true}, {kOwnPipe, false}, {kFile, false}};
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[1]);
      // Exit code 1 means held and 0 not held; 2, a failed pipe(), matches neither expectation.
      int in = fds[0];
      if (c.input == kOwnPipe) {
        int own[2];
        if (::pipe(own) != 0) ::_exit(2);
        in = own[0];
      } else if (c.input == kFile) {
        in = ::open(dir.file("plik").c_str(), O_RDONLY);
      }
      ::_exit(parentHoldsPipe(in) ? 1 : 0);
    }
    // The parent keeps fds[1] open until the child has exited, which is what makes the first case
    // true.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.held ? 1 : 0) << c.input;
  }
}

}  // namespace
