/*
 * Tests the launcher against real processes, files and a registry kept in a temporary folder. Env
 * points the system root, the registry and the runtime folder there, logs a user in and records
 * each alert text. The child tests start shell scripts, end or kill them, and poll reapChildren()
 * until childList() shows the expected state. The message tests send through files in the MSGS
 * folder, once from a forked process, and read them back as the recipient. The rest covers the
 * clearing of registry keys and the version strings of a program file.
 */
#include "session/children.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/process.hpp"
#include "platform/os/registry.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "session/menu_script.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"

using namespace zux::session;
using namespace zux::literals;
using zux::eval::Value;
using zux::testing::TempDir;
namespace fs = std::filesystem;
namespace reg = zux::os::registry;

namespace {

// The root, registry, login, child list and frontend are shared by the whole process, so the
// destructor puts each of them back; a test that left them set would point the next one at a
// deleted folder.
struct Env {
  TempDir dir;
  std::vector<std::string> shown;
  zux::testing::TestFrontend<> frontend;
  Env() {
    ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
    zux::os::setRoot(dir.str());
    reg::setRoot(dir.file("registry"));
    fs::create_directories(dir.path() / "RV" / "INSTAL" / "MSGS");
    setUser("ADMIN");
    frontend.onAlert = [this](const std::string& t, const std::vector<std::string>&) {
      shown.push_back(t);
      // The alert is answered with its second button, whatever the question.
      return 2;
    };
    zux::data::setFrontend(&frontend);
  }
  ~Env() {
    // Kill first, then reap for at most 100 rounds of 20 ms, about two seconds, and only then
    // forget the list. Forgetting earlier would lose the process numbers and leave the ended
    // children as zombies.
    for (const ChildEntry& c : childList()) ::kill(c.pid, SIGKILL);
    for (int i = 0; i < 100 && !childList().empty(); ++i) {
      reapChildren();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    forgetChildren();
    zux::data::setFrontend(nullptr);
    resetLogin();
    reg::setRoot("");
    zux::os::setRoot("");
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  void setUser(const std::string& ident) {
    UserRecord u;
    u.ident = ident;
    setCurrentUser(u);
  }
  // A helper program: a shell script of the given body.
  std::string script(const std::string& name, const std::string& body) {
    fs::path p = dir.path() / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    // Without the execute permission the script could not be started as a program.
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }
  void waitUntil(const std::function<bool()>& done) {
    // Gives up after 250 rounds of 20 ms, about five seconds, without failing by itself, so the
    // caller has to check the state afterwards.
    for (int i = 0; i < 250 && !done(); ++i) {
      reapChildren();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

TEST(LauncherChildren, EveryEndedChildIsReapedAndARunningOneBlocksTheEnd) {
  Env env;
  const std::string ok = env.script("ok.sh", "exit 0"), three = env.script("three.sh", "exit 3"),
                    killed = env.script("killed.sh", "sleep 30"), sleeping = env.script("sleeping.sh", "sleep 30");
  EXPECT_EQ(CTRLRUNPRG(4, "1", ok, ""), 0);
  EXPECT_EQ(CTRLRUNPRG(4, "3", three, ""), 0);
  EXPECT_EQ(CTRLRUNPRG(4, "5", killed, ""), 0);
  EXPECT_EQ(CTRLRUNPRG(4, "7", sleeping, ""), 0);
  // A program that cannot be started gives 2 and leaves no entry in the list; 1, further down,
  // means that the entry is already running.
  EXPECT_EQ(CTRLRUNPRG(4, "9", "/nie/ma/takiego", ""), 2);
  // This has to stop the test, because kill with process number 0 would signal the test's own
  // process group.
  ASSERT_GT(GETPROCHANDLER("5"), 0);
  ::kill(GETPROCHANDLER("5"), SIGKILL);
  // Three of the four children end, with code 0, with code 3 and by a signal; each way has to take
  // the child off the list, leaving entry 7.
  env.waitUntil([] { return childList().size() == 1; });
  ASSERT_EQ(childList().size(), 1u);
  EXPECT_EQ(childList()[0].ident, "7");
  EXPECT_EQ(ISACTIVEWINDOW(), SYSNAME(4));

  // The running entry again: refused, with the message; the end and the change of
  // user are refused while it runs.
  EXPECT_EQ(CTRLRUNPRG(4, "7", sleeping, ""), 1);
  MenuEntry entry;
  entry.system = 4;
  entry.ident = "7";
  entry.command = sleeping;
  SETPROGRAM(entry);
  ASSERT_FALSE(env.shown.empty());
  EXPECT_NE(env.shown.back().find("jest już uruchomiony."_cp), std::string::npos) << env.shown.back();
  EXPECT_FALSE(PYT_KONIEC());
  // Searching backwards from position 0 can only match at the start, so this tests the beginning
  // of the text and leaves the module list after it open.
  EXPECT_EQ(env.shown.back().rfind("Trwa praca w następujących modułach:;"_cp, 0), 0u);
  ZMIANA_UZYTK();
  EXPECT_EQ(env.shown.back().rfind("Nie można zmienić uzytkownika,"_cp, 0), 0u);
  DISPMOD();
  EXPECT_EQ(env.shown.back(), "Otwarte moduły:;"_cp + SYSNAME(4));

  // Once it ended, the entry starts again (and is waited for).
  ::kill(childList()[0].pid, SIGKILL);
  env.waitUntil([] { return childList().empty(); });
  entry.command = ok;
  // Emptied so that the next check sees only alerts from this start.
  env.shown.clear();
  SETPROGRAM(entry);
  EXPECT_TRUE(env.shown.empty());
  EXPECT_TRUE(childList().empty());
  DISPMOD();
  EXPECT_EQ(env.shown.back(), "Brak otwartych modułów."_cp);
  // A folder on a drive that is not a letter: told, the program starts in the
  // current folder.
  entry.folder = "XY:\\RV";
  env.shown.clear();
  SETPROGRAM(entry);
  ASSERT_EQ(env.shown.size(), 1u);
  EXPECT_EQ(env.shown[0], "Nieudana zmiana dysku");
  EXPECT_TRUE(childList().empty());
  // The bad folder is taken out again, so that the alert below comes from the command alone.
  entry.folder.clear();
  entry.command = "/nie/ma/takiego";
  SETPROGRAM(entry);
  EXPECT_EQ(env.shown.back(), "Błąd wywołania programu: "_cp + SYSNAME(4) + "(/nie/ma/takiego)");
}

TEST(LauncherChildren, TheChildReadsTheHandshake) {
  Env env;
  setInstanceFlag("2026121607:00:00");
  const std::string out = (env.dir.path() / "hs.txt").string();
  // The handshake arrives on standard input. Its length is 11 characters of WIN_TAVO_IF plus 16 of
  // the instance flag, 27 in all, so head ends by itself without waiting for the input to close.
  const std::string reader = env.script("reader.sh", "head -c 27 > '" + out + "'");
  ASSERT_EQ(CTRLRUNPRG(0, "2", reader, ""), 0);
  // The output file is complete once the script has ended, so the wait comes before the read.
  env.waitUntil([] { return childList().empty(); });
  std::ifstream in(out, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "WIN_TAVO_IF2026121607:00:00");
  setInstanceFlag("");
}

TEST(LauncherMessages, DeliveredToOthersNeverToTheSenderNorOutsideTheFolder) {
  Env env;
  const fs::path folder = env.dir.path() / "RV" / "INSTAL" / "MSGS";
  // Three names are given but 2 is returned: the sender is skipped. The blanks after the text and
  // around KSIEGOWA are trimmed before the file names are made.
  EXPECT_EQ(sendMessage("Obiad o 13   ", {"ADMIN", "OPERATOR", " KSIEGOWA "}, "ADMIN"), 2);
  EXPECT_TRUE(fs::exists(folder / "$$$-OPERATOR-Obiad o 13 ADMIN"));
  EXPECT_TRUE(fs::exists(folder / "$$$-KSIEGOWA-Obiad o 13 ADMIN"));
  EXPECT_FALSE(fs::exists(folder / "$$$-ADMIN-Obiad o 13 ADMIN"));
  // Texts that would steer the file elsewhere, or cannot be a file name, are not delivered.
  for (const std::string& text : {std::string("../../x"), std::string("a\\b"), std::string("a\nb"), std::string(300, 'x')})
    EXPECT_EQ(sendMessage(text, {"OPERATOR"}, "ADMIN"), 0) << text;
  // Still the two files of the first call, so the refused texts left nothing behind in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

  // The recipient's read takes the file away; the other user's stays.
  env.setUser("OPERATOR");
  CLEARMSGSTOME();
  EXPECT_FALSE(fs::exists(folder / "$$$-OPERATOR-Obiad o 13 ADMIN"));
  EXPECT_TRUE(fs::exists(folder / "$$$-KSIEGOWA-Obiad o 13 ADMIN"));
}

// Two processes of two users: the other user's process sends, this one's key
// wait reads: the file goes first, then the message shows text, sender, date, time.
TEST(LauncherMessages, FromAnotherProcessReadOnceAndShown) {
  Env env;
  pid_t pid = ::fork();
  if (pid == 0) {
    // The forked copy changes only its own current user. It must leave through _exit, since a
    // normal return would run the destructor of Env and go on with the remaining tests in a second
    // process.
    env.setUser("OPERATOR");
    ::_exit(sendMessage("Hej", {"ADMIN", "OPERATOR"}, "OPERATOR"));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // The exit code carries the number of messages delivered: 1, since OPERATOR is the sender.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  auto& dev = zux::console::openHeadless(25, 80);
  std::string screen;
  // Called when a key is wanted and the input is used up, which is while the message stands on the
  // screen. It copies the 25 rows and answers Escape so that the wait ends.
  zux::console::setInputEndedHandler([&]() -> int {
    for (int r = 0; r < 25; ++r) screen += zux::console::screenRow(r) + "\n";
    return zux::console::K_ESC;
  });
  (void)dev;
  READMSGSFROMUSERS();
  EXPECT_TRUE(std::regex_search(screen, std::regex("Hej OPERATOR [0-9.]{8} [0-9]{2}:[0-9]{2}:[0-9]{2}"))) << screen;
  EXPECT_FALSE(fs::exists(env.dir.path() / "RV" / "INSTAL" / "MSGS" / "$$$-ADMIN-Hej OPERATOR"));
  screen.clear();
  READMSGSFROMUSERS();
  // No key was waited for, so no message was shown the second time.
  EXPECT_TRUE(screen.empty());
  zux::console::closeConsole();
}

TEST(LauncherRegistry, CleaningKeepsTheOwnAndTheEmptyFlagKeys) {
  Env env;
  const std::string root = "HKCU\\Software\\WINTAVO";
  for (const char* k : {"SHELL2026010110:00:00", "SHELL2026121607:00:00", "SHELL", "PRINTERS"})
    ASSERT_TRUE(reg::write(root + "\\" + k, "X", "1"));
  ASSERT_TRUE(reg::write(root + "\\SHELL\\USERS", "DATA", "x"));
  // One key is removed, the SHELL key with another flag. The key with the given flag, the bare
  // SHELL with its subkey and PRINTERS stay.
  EXPECT_EQ(WIN_REGCLEARTAVOKEY(std::string(kWintavoKey), "2026121607:00:00", "SHELL"), 1);
  EXPECT_FALSE(reg::keyExists(root + "\\SHELL2026010110:00:00"));
  EXPECT_TRUE(reg::keyExists(root + "\\SHELL2026121607:00:00"));
  EXPECT_TRUE(reg::keyExists(root + "\\SHELL\\USERS"));
  EXPECT_TRUE(reg::keyExists(root + "\\PRINTERS"));
  EXPECT_EQ(WIN_REGCLEARTAVOKEY("HKCU\\Software\\NIEMA\\", "", "SHELL"), 0);
}

TEST(LauncherVersions, ProgramsOfTheProjectCarryTheirStrings) {
  const Value names = Value::array({Value("FileDescription"), Value("CompanyName"), Value("LegalCopyright"),
                                    Value("FileVersion"), Value("ProductVersion"), Value("Comments")});
  Value info = FILEVERSINFO(names, Value(), Value(std::string(ZUX_BINARY_DIR) + "/src/zux"));
  ASSERT_TRUE(info.isArray());
  // The values come back in the order of the names asked for, so index 3 is FileVersion and index
  // 5 is Comments.
  ASSERT_EQ(info.array()->items.size(), 6u);
  EXPECT_EQ(info.array()->items[3].text(), "1,0,0,0");
  EXPECT_EQ(info.array()->items[5].text(), "");
  // A file without version strings gives an empty array, not six empty texts.
  EXPECT_EQ(FILEVERSINFO(names, Value(), Value(std::string("/bin/sh"))).array()->items.size(), 0u);
}

}  // namespace
