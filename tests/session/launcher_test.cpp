/*
 * Checks how a launcher and the modules it starts recognise each other, and the registry, window
 * geometry and process helpers around them. A launcher is a process that holds a lock; it writes a
 * fixed-length record with its instance flag into a pipe, the reader takes the flag over, and the
 * flag then becomes part of the registry path that both use. The lock, flag, registry root and
 * frontend are shared by the whole process, so the tests that touch them first create an Env,
 * which points them at a temporary folder and resets them at the end. Real pipes and forked
 * children stand for the two sides.
 */
#include "session/launcher.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/os/process.hpp"
#include "platform/os/registry.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "support/temp_dir.hpp"
#include "support/frontend.hpp"

using namespace zux::session;
using zux::eval::Value;
using zux::testing::TempDir;
namespace reg = zux::os::registry;

namespace {

// Must exist before the first call that touches the lock, the flag or the registry. The destructor
// body runs before the members are destroyed, so the frontend is uninstalled while it is still
// alive and the folder goes last.
struct Env {
  TempDir dir;
  std::vector<std::string> shown;
  zux::testing::TestFrontend<> frontend;
  Env() {
    ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
    reg::setRoot(dir.file("registry"));
    setInstanceFlag("");
    // The handler keeps a pointer to this Env, so the object must stay where it was built and not
    // be copied.
    frontend.onAlert = [this](const std::string& t, const std::vector<std::string>&) {
      shown.push_back(t);
      return 1;
    };
    zux::data::setFrontend(&frontend);
  }
  ~Env() {
    zux::data::setFrontend(nullptr);
    // Released here as well, so a test that stops at a failed ASSERT does not leave the lock held
    // for the next one.
    zux::os::releaseLauncher();
    reg::setRoot("");
    setInstanceFlag("");
    ::unsetenv("XDG_RUNTIME_DIR");
  }
};

// Runs fn in a child process of this one and gives its exit status.
template <class Fn>
int inChild(Fn fn) {
  // The child leaves through _exit, so it runs neither the destructors of the parent's copied
  // objects nor the exit handlers of the test program. An exit status carries only 0 to 255, which
  // limits what fn may return.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no exit status can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Launcher, ParentIsALauncherOnlyWhileItHoldsTheLock) {
  Env env;
  auto childCode = [] {
    return inChild([] {
      // Starts at 99 so that a call which leaves the code untouched shows up as 99 or 199 and not
      // as a valid answer.
      int code = 99;
      bool yes = PARENTCALL(code);
      // Packs both results into one exit status: false with -4 becomes 4, true with 0 becomes 100.
      // The sign is dropped because a status cannot be negative.
      return (yes ? 100 : 0) + (code < 0 ? -code : code);
    });
  };
  EXPECT_FALSE(IS_SHELL());
  EXPECT_EQ(childCode(), 4);  // not a launcher: code -4, false
  ASSERT_TRUE(zux::os::holdLauncher());
  EXPECT_TRUE(IS_SHELL());
  EXPECT_EQ(childCode(), 100);  // code 0, true
  // This process itself has no launcher for a parent.
  int code = 0;
  // The same question asked without a fork: holding the lock oneself does not count, only the
  // parent's hold does.
  EXPECT_FALSE(PARENTCALL(code));
  EXPECT_EQ(code, -4);
  // Without a launcher parent standard input is never read.
  EXPECT_EQ(READMSGFROMPRNT(), -4);
}

// A whole record is 27 bytes, the 11 of the mark WIN_TAVO_IF and the 16 of the flag. A wrong mark
// or a short record is no error, it just leaves the flag empty; only silence gives a code.
TEST(Launcher, HandshakeTakesTheFlagOnlyFromAWholeRecord) {
  struct Case {
    std::string bytes;
    bool closeEarly;
    int result;
    std::string flag;
    const char* what;
  } cases[] = {
      {"WIN_TAVO_IF2026121420:15:07", false, 0, "2026121420:15:07", "a whole record"},
      {"XIN_TAVO_IF2026121420:15:07", false, 0, "", "27 bytes with the wrong mark: no flag, no error"},
      {"WIN_TAVO_IF2026", true, 0, "", "a short record"},
      {"", false, ETIMEDOUT, "", "nothing comes"},
  };
  for (const Case& c : cases) {
    Env env;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
    // Closing the write end gives the reader an end of file after the short record. In the last
    // row the pipe stays open and empty, so the time limit runs out instead.
    if (c.closeEarly) ::close(fds[1]);
    EXPECT_EQ(readHandshake(fds[0], 200), c.result) << c.what;
    EXPECT_EQ(GETINSTANCEFLAG(), c.flag) << c.what;
    if (!c.flag.empty()) { EXPECT_EQ(KEYWINTAVO(), "HKCU\\Software\\WINTAVO\\SHELL" + c.flag + "\\"); }
    ::close(fds[0]);
    if (!c.closeEarly) ::close(fds[1]);
  }
}

TEST(Launcher, HandshakeWrittenIsReadBack) {
  Env env;
  // Each part is padded with zeros, so the flag has 16 characters whatever the date, as the
  // fixed-length record needs.
  setInstanceFlag(makeInstanceFlag(2026, 1, 2, 3, 4, 5));
  EXPECT_EQ(GETINSTANCEFLAG(), "2026010203:04:05");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_EQ(WRITEMSGTOCHLD(fds[1]), 0);
  // Emptied so that the flag checked below can only have come through the pipe.
  setInstanceFlag("");
  EXPECT_EQ(readHandshake(fds[0], 200), 0);
  EXPECT_EQ(GETINSTANCEFLAG(), "2026010203:04:05");
  ::close(fds[0]);
  ::close(fds[1]);
}

// The handshake names the launcher's user after the flag, in the same write;
// with nobody logged in it is the handshake alone.
TEST(Launcher, HandshakeNamesTheLaunchersUser) {
  Env env;
  setInstanceFlag(makeInstanceFlag(2026, 1, 2, 3, 4, 5));
  struct Case {
    const char* ident;
    std::string bytes;
  } cases[] = {{"JAN", "WIN_TAVO_IF2026010203:04:05ZUX_USERJAN     "},
               {"OPERATOR", "WIN_TAVO_IF2026010203:04:05ZUX_USEROPERATOR"},
               {"", "WIN_TAVO_IF2026010203:04:05"}};
  for (const Case& c : cases) {
    UserRecord u;
    u.ident = c.ident;
    setCurrentUser(u);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    EXPECT_EQ(WRITEMSGTOCHLD(fds[1]), 0);
    ::close(fds[1]);
    std::string got;
    char buf[64];
    // One read may return only part of the bytes, so the loop goes on until 0, which arrives only
    // because the write end was closed above.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
    ::close(fds[0]);
    EXPECT_EQ(got, c.bytes) << c.ident;
  }
  // The current user is not part of what Env resets, so the login is cleared here.
  resetLogin();
}

TEST(Launcher, SetShellWritesItsKeyAndClearShellRemovesIt) {
  Env env;
  // One call takes the lock, makes an instance flag and writes the key; CLEARSHELL has to undo the
  // lock and the key together.
  ASSERT_TRUE(SETSHELL());
  EXPECT_TRUE(IAMSHELL());
  EXPECT_TRUE(IS_SHELL());
  EXPECT_EQ(GETINSTANCEFLAG().size(), 16u);
  EXPECT_EQ(regRead(KEYWINTAVO() + "SHELL"), "1");
  EXPECT_TRUE(CLEARSHELL());
  EXPECT_FALSE(IAMSHELL());
  EXPECT_FALSE(IS_SHELL());
  EXPECT_FALSE(WIN_REGKEYEXIST(KEYWINTAVO()));
  EXPECT_TRUE(env.shown.empty());
}

TEST(Registry, OperationsOnPaths) {
  Env env;
  const std::string root = kWintavoKey;
  EXPECT_TRUE(REGADDKEY("PRINTERS", Value("A1 C2 ab")));
  EXPECT_EQ(REGREADKEY("printers"), "A1 C2 ab");
  EXPECT_EQ(REGREADKEY("NOTHING"), "");
  // The last part of the path names the value and the rest is the key, so T\A ends up with one
  // value, X, and one sub-key, B.
  ASSERT_TRUE(regWrite(root + "T\\A\\X", "1"));
  ASSERT_TRUE(regWrite(root + "T\\A\\B\\Y", "2"));
  EXPECT_EQ(WIN_REGCOUNTKEYS(root + "T\\A"), 1);
  EXPECT_EQ(WIN_REGCOUNTVALUES(root + "T\\A"), 1);
  std::string name;
  // Enumeration counts from 0 and returns the code, while the name comes back through the last
  // argument.
  EXPECT_EQ(WIN_REGENUMKEY(root + "T\\A", 0, name).number(), 0);
  EXPECT_EQ(name, "B");
  // The native enumerations beneath, by name: the code, the name by reference,
  // and no message.
  registerLauncherFunctions();
  zux::eval::publicVar("CNAZWA", Value(""));
  EXPECT_EQ(zux::eval::evaluate("SDREGENUMKEYEX('" + root + "T\\A', 0, @CNAZWA)").number(), 0);
  EXPECT_EQ(zux::eval::varGet("CNAZWA").text(), "B");
  EXPECT_EQ(zux::eval::evaluate("SDREGENUMVALUE('" + root + "T\\A', 0, @CNAZWA)").number(), 0);
  EXPECT_EQ(zux::eval::varGet("CNAZWA").text(), "X");
  // T\A has a single value, so index 1 is already past the end and gives 259, while a key that
  // does not exist gives 2 on the next line.
  EXPECT_EQ(zux::eval::evaluate("SDREGENUMVALUE('" + root + "T\\A', 1, @CNAZWA)").number(), 259);
  EXPECT_EQ(zux::eval::evaluate("SDREGENUMKEYEX('" + root + "NOKEY', 0, @CNAZWA)").number(), 2);
  EXPECT_FALSE(WIN_REGKEYEMPTY(root + "T\\A"));
  // A key that does not exist counts as empty.
  EXPECT_TRUE(WIN_REGKEYEMPTY(root + "NOKEY"));
  EXPECT_TRUE(env.shown.empty());
  // A key with sub-keys is not deleted by the plain deletion: the one message.
  EXPECT_FALSE(WIN_REGDELETEKEY(root + "T\\A"));
  ASSERT_EQ(env.shown.size(), 1u);
  EXPECT_EQ(env.shown[0], registryMessage());
  // The clearing deletes it with everything below.
  EXPECT_TRUE(WIN_REGCLEARKEY(root + "T\\A"));
  EXPECT_FALSE(WIN_REGKEYEXIST(root + "T\\A"));
  EXPECT_TRUE(WIN_REGKEYEXIST(root + "T"));
  // A parent that cannot be opened counts as done.
  EXPECT_TRUE(WIN_REGDELETEKEY(root + "NOKEY\\SUB"));
  EXPECT_TRUE(REGCLEARKEY("PRINTERS"));
  EXPECT_EQ(REGREADKEY("PRINTERS"), "");
}

TEST(Geometry, SavedRecordComesBack) {
  Env env;
  resetIdentity();
  // The record is saved under this identity, so it has to be set before the first read; the lookup
  // below finds it in lower case too.
  GCFGNSS("VOREVOR");
  EXPECT_TRUE(GETWINPROPERTY().isNil());  // nothing saved yet
  ASSERT_TRUE(SETWINPROPERTY());
  Value back = GETWINPROPERTY("vorevor");
  ASSERT_TRUE(back.isArray());
  // Compared as text, which covers all seven items at once.
  EXPECT_EQ(zux::eval::A2S(back), zux::eval::A2S(currentGeometry()));
  EXPECT_EQ(back.array()->items.size(), 7u);
  EXPECT_EQ(back.array()->items[2].text(), "Terminal");
  resetIdentity();
}

TEST(Geometry, UnusablePartsFallBackToTheDefault) {
  auto rec = [](Value left, Value top, Value font) {
    return Value::array({left, top, font, Value(16), Value(8), Value(400), Value(0)});
  };
  struct Case {
    Value record;
    bool font, position;
    const char* what;
  } cases[] = {
      {rec(Value(10), Value(20), Value("Terminal")), true, true, "on the desktop"},
      {rec(Value(1920), Value(20), Value("Terminal")), true, false, "left outside the desktop"},
      {rec(Value(-1), Value(20), Value("Terminal")), true, false, "negative left"},
      {rec(Value(10), Value(20), Value(5)), false, true, "font name not text"},
      {Value::array({Value(1), Value(2)}), false, true, "font part missing"},
      {Value("x"), false, false, "no record"},
  };
  for (const Case& c : cases) {
    // Font and position are judged separately, so one bad part does not discard the other. On a
    // desktop 1920 wide the last usable left is 1919, and the two-item record keeps its position
    // although its font is missing.
    GeometryCheck g = checkGeometry(c.record, 1920, 1080);
    EXPECT_EQ(g.font, c.font) << c.what;
    EXPECT_EQ(g.position, c.position) << c.what;
  }
}

TEST(System, ArchitectureAndProcessList) {
  // The answer is 0 until CHECKREG has run, and then 1 for a 64-bit system or 2 for another, so
  // the order of these lines matters.
  EXPECT_EQ(GETARCHOS(), 0);
  CHECKREG();
  EXPECT_EQ(GETARCHOS(), zux::os::is64BitSystem() ? 1 : 2);
  std::string self = zux::os::exeOfPid(::getpid());
  // Other copies of this test program may run beside it: this one is among them.
  Value pids = GETPIDS(zux::eval::upper(self));
  bool listed = false;
  for (const Value& p : pids.array()->items) listed = listed || int(p.number()) == ::getpid();
  EXPECT_TRUE(listed);
  // Only a positive number is asked for, since the process found by name may be another copy of
  // this program.
  EXPECT_GT(GETPID(self), 0);
  EXPECT_EQ(GETEXENAMEBYPID(::getpid()), zux::eval::upper(self));
  EXPECT_EQ(GETPARENTPID(::getpid()), ::getppid());
  EXPECT_EQ(GETPARENTPID(0), -1);
  EXPECT_EQ(GETPID("/no/such/program"), 0);
}

}  // namespace
