// The launcher zux-menu on the demo installation, headless with key scripts: its
// menu script, a module started as its child with the user taken from the
// launcher, the open-modules notice, the personal menu written and shown, the end.
#include <regex>

#include "e2e/zux_fixture.hpp"
#include "platform/os/registry.hpp"
#include "session/login.hpp"
#include "support/run_command.hpp"
#include "support/tmux.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class Launcher : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    menu_ = std::string(ZUX_BINARY_DIR) + "/src/zux-menu";
    ASSERT_TRUE(fs::exists(menu_)) << menu_;
    runtime_ = root_.path() / "run";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
  }

  std::string installFolder() { return (fs::path(findNoCase("UZYTK.DBF")).parent_path()).string(); }

  void writeScript(const std::string& cp852) {
    std::ofstream(fs::path(installFolder()) / "wmenu.scr", std::ios::binary) << cp852;
  }

  int runMenu(const std::string& keys, const std::string& words = "") {
    std::ofstream(work_ / "keys.txt", std::ios::binary) << keys;
    fs::remove(work_ / "dump.txt");
    std::string cmd = "cd '" + work_.string() + "' && env -u ZUX_CONSOLE XDG_RUNTIME_DIR='" + runtime_.string() +
                      "' ZUX_ROOT='" + root_.str() + "' ZUX_REGISTRY='" + registry() +
                      "' ZUX_KEYS=keys.txt ZUX_SCREEN_DUMP=dump.txt timeout -s KILL 60 '" + menu_ + "' " + words +
                      " </dev/null >stdout.txt 2>stderr.txt";
    return statusOf(std::system(cmd.c_str()));
  }

  // The launcher keys left in the user's store.
  std::vector<std::string> launcherKeys() {
    zux::os::registry::setRoot(registry());
    std::vector<std::string> out;
    for (const std::string& k : zux::os::registry::subKeys("HKCU\\Software\\WINTAVO"))
      if (k.size() > 5 && zux::text::asciiUpper(k).rfind("SHELL", 0) == 0) out.push_back(k);
    zux::os::registry::setRoot("");
    return out;
  }

  std::string menu_;
  fs::path runtime_;
};

TEST_F(Launcher, StartsAModuleWithItsUserListsModulesEditsThePersonalMenuAndEnds) {
  const std::string child = (work_ / "child.txt").string();
  std::ofstream(child, std::ios::binary) << "0";
  writeScript("ACTION;Finanse;F;4;Modu\xB3 finansowy\r\n"
              ";env ZUX_KEYS=" + child + " ZUX_SCREEN_DUMP=" + (work_ / "child_dump.txt").string() + " " + zux_ +
              ";F;F;F\r\n"
              "FUNCTION;;;MODULY\r\n"
              "FUNCTION;;;DEFUSER\r\n");

  // The end: Esc at the top, "Tak": the launcher's key goes with it.
  EXPECT_EQ(runMenu("ADMIN{Enter}{Esc}{Enter}"), 0) << errors() << dump();
  EXPECT_TRUE(launcherKeys().empty());

  // The module runs as the launcher's child with the launcher's user: its key
  // script holds no login, only "0" for the end of its work.
  EXPECT_EQ(runMenu("ADMIN{Enter}{Enter}{Down}{Enter}"), 0) << errors() << dump();
  bool childLog = false;
  for (const auto& e : fs::recursive_directory_iterator(root_.path()))
    if (e.path().filename().string().rfind("RejLog", 0) == 0) {
      std::istringstream in(readFile(e.path()));
      for (std::string line; std::getline(in, line);)
        childLog |= std::regex_search(line, std::regex("^zux\\*.*Login-.*Logout-", std::regex::icase));
    }
  EXPECT_TRUE(childLog);
  EXPECT_TRUE(shows("Brak otwartych modułów."_cp)) << dump();

  // A ";" typed as the hot letter would split the script's statement: refused
  // as in the other fields (the key script ends on the message), nothing written.
  EXPECT_EQ(runMenu("ADMIN{Enter}{Down*2}{Enter}{Enter}{Enter}{Enter}{Down};{Down}"), 0) << errors() << dump();
  EXPECT_TRUE(shows("Średnik jest w tym polu niedozwolony."_cp)) << dump();
  EXPECT_FALSE(fs::exists(fs::path(installFolder()) / "wmenu.scr000.scr"));

  // The personal menu: a new entry, "Tak" writes the user's script, and the
  // menu comes back to the editor's entry with the new entry above it.
  EXPECT_EQ(runMenu("ADMIN{Enter}{Down*2}{Enter}{Enter}{Enter}{Enter}{Down}{Down}Notatnik{Down}{Down}true{PgDn}"
                    "{Esc}{Enter}"),
            0)
      << errors() << dump();
  const std::string personal = readFile(fs::path(installFolder()) / "wmenu.scr000.scr");
  EXPECT_EQ(personal, "ACTION;Notatnik; ;0;;\r\n;true;Tak;Tak;Tak;\r\n");
  EXPECT_TRUE(shows("Notatnik")) << dump();
  EXPECT_TRUE(shows("--- DEFINIOWANIE MENU ---")) << dump();

}

TEST_F(Launcher, WithoutAScriptSaysSoAndASecondLauncherIsRefused) {
  fs::remove(fs::path(installFolder()) / "wmenu.scr");
  EXPECT_EQ(runMenu("ADMIN{Enter}"), 0) << errors() << dump();
  EXPECT_TRUE(shows("Brak skryptu zawierjącego menu ("_cp)) << dump();
  EXPECT_EQ(runMenu("ADMIN{Enter}{Enter}"), 1) << errors() << dump();

  // One launcher per user: while one waits for its module, another stops at once.
  const fs::path slow = work_ / "slow.sh";
  std::ofstream(slow) << "#!/bin/sh\ntouch '" + (work_ / "started").string() + "'\nsleep 4\n";
  fs::permissions(slow, fs::perms::owner_all);
  writeScript("ACTION;Powolny;P;0;\r\n;" + slow.string() + ";F;F;F\r\n");
  std::ofstream(work_ / "first.txt") << "ADMIN{Enter}{Enter}";
  std::string first = "cd '" + work_.string() + "' && env -u ZUX_CONSOLE XDG_RUNTIME_DIR='" + runtime_.string() +
                      "' ZUX_ROOT='" + root_.str() + "' ZUX_REGISTRY='" + registry() +
                      "' ZUX_KEYS=first.txt timeout -s KILL 60 '" + menu_ + "' </dev/null >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(first.c_str()), 0);
  for (int i = 0; i < 400 && !fs::exists(work_ / "started"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(work_ / "started"));
  EXPECT_EQ(runMenu("ADMIN{Enter}"), 1) << dump();
  EXPECT_NE(errors().find(utf8("już pracuje"_cp)), std::string::npos) << errors();
  EXPECT_FALSE(shows("Podaj identyfikator"_cp)) << dump();
}

// Logged into the launcher as OPERATOR, a program started from its menu writes
// the administrator into the user record of the launcher's key in the user's
// key-value store; the module started next still comes up as OPERATOR, with his
// level, and without a login: its user comes through the launcher's pipe.
TEST_F(Launcher, AForgedUserRecordLogsInNobody) {
  const std::string childKeys = (work_ / "child.txt").string();
  std::ofstream(childKeys, std::ios::binary) << "";
  const fs::path forge = work_ / "forge.sh";
  std::ofstream(forge) << "#!/bin/sh\ntouch '" + (work_ / "started").string() + "'\n"
                          "i=0\nwhile [ ! -f '" + (work_ / "forged").string() + "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n";
  fs::permissions(forge, fs::perms::owner_all);
  writeScript("ACTION;Podmiana;P;0;\r\n;" + forge.string() + ";F;F;F\r\n"
              "ACTION;Finanse;F;4;\r\n;env ZUX_KEYS=" + childKeys + " ZUX_SCREEN_DUMP=" + (work_ / "child_dump.txt").string() +
              " " + zux_ + ";F;F;F\r\n");
  std::ofstream(work_ / "keys.txt") << "OPERATOR{Enter}{Enter}{Down}{Enter}";
  const std::string launcher = "cd '" + work_.string() + "' && (env -u ZUX_CONSOLE XDG_RUNTIME_DIR='" + runtime_.string() +
                               "' ZUX_ROOT='" + root_.str() + "' ZUX_REGISTRY='" + registry() +
                               "' ZUX_KEYS=keys.txt ZUX_SCREEN_DUMP=dump.txt timeout -s KILL 60 '" + menu_ +
                               "' </dev/null >stdout.txt 2>stderr.txt; echo $? >status.txt) &";
  ASSERT_EQ(std::system(launcher.c_str()), 0);
  for (int i = 0; i < 600 && !fs::exists(work_ / "started"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(work_ / "started")) << errors();

  // The record as the launcher wrote it names OPERATOR; the program makes it the administrator's.
  std::vector<std::string> keys = launcherKeys();
  ASSERT_EQ(keys.size(), 1u);
  zux::os::registry::setRoot(registry());
  const std::string usersKey = "HKCU\\Software\\WINTAVO\\" + keys[0] + "\\USERS";
  auto record = zux::os::registry::read(usersKey, "DATA");
  ASSERT_TRUE(record.has_value());
  zux::session::UserRecord user = zux::session::userRecordFrom(zux::eval::S2A(*record));
  EXPECT_EQ(user.ident, "OPERATOR");
  user.number = " 0";
  user.ident = "ADMIN";
  user.name = "Administrator";
  user.rights = std::string(20, '0');
  ASSERT_TRUE(zux::os::registry::write(usersKey, "DATA", zux::eval::A2S(zux::session::userRecordValue(user))));
  zux::os::registry::setRoot("");
  std::ofstream(work_ / "forged") << "";

  for (int i = 0; i < 1200 && !fs::exists(work_ / "status.txt"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(readFile(work_ / "status.txt"), "0\n") << errors() << dump();
  const std::string child = readFile(work_ / "child_dump.txt");
  EXPECT_NE(child.find("Operator ( 1)"), std::string::npos) << child;
  EXPECT_NE(child.find(utf8("Poziom uprawnień: 5"_cp)), std::string::npos) << child;
  EXPECT_EQ(child.find("Administrator"), std::string::npos) << child;
  EXPECT_EQ(child.find("Podaj identyfikator"), std::string::npos) << child;
}

// In a real terminal: the module started from the menu takes the terminal (its
// input a pipe, its screen on the terminal), ends, and the menu is back.
TEST_F(Launcher, InATerminalTheModuleBorrowsTheScreenAndGivesItBack) {
  if (!zux::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  zux::testing::TmuxSession tmux{"zuxmenu"};
  writeScript("ACTION;Finanse;F;4;\r\n;" + zux_ + ";F;F;F\r\nFUNCTION;;;MODULY\r\n");
  std::string run = "env TERM=screen HOME='" + home() + "' ZUX_CONSOLE=terminal ZUX_ESC_DELAY=50 XDG_RUNTIME_DIR='" +
                    runtime_.string() + "' ZUX_ROOT='" + root_.str() + "' ZUX_REGISTRY='" + registry() + "' '" + menu_ +
                    "'";
  ASSERT_TRUE(tmux.start("cd '" + work_.string() + "' && " + run + "; echo $? >status.txt", true, 100, 30));
  ASSERT_TRUE(tmux.waitFor(utf8("Podaj identyfikator"_cp))) << tmux.pane();
  tmux.keys("-l ADMIN");
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.waitFor("F Finanse")) << tmux.pane();
  EXPECT_TRUE(tmux.waitFor("Zintegrowany pakiet")) << tmux.pane();
  tmux.keys("Enter");
  // The module, with the launcher's user: no login box.
  ASSERT_TRUE(tmux.waitFor("A Administracja")) << tmux.pane();
  tmux.keys("-l 0");
  ASSERT_TRUE(tmux.waitFor("Zintegrowany pakiet")) << tmux.pane();
  EXPECT_TRUE(tmux.waitFor("F Finanse")) << tmux.pane();
  // Keys typed in the moment after a module's start are dropped: the next one waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.waitFor(utf8("Zakończyć pracę?"_cp))) << tmux.pane();
  tmux.keys("Enter");
  for (int i = 0; i < 200 && !fs::exists(work_ / "status.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(readFile(work_ / "status.txt"), "0\n");
  tmux.kill();
}

}  // namespace

// The demo tool makes the whole installation a new user needs for the launcher:
// the folder the program runs in and a menu whose entry starts the module built
// beside it. A word it does not know prints the usage and touches nothing.
TEST_F(Launcher, TheDemoInstallationStartsTheModuleFromTheLaunchersMenu) {
  zux::testing::TempDir fresh;
  const std::string env = "ZUX_ROOT='" + fresh.str() + "' HOME='" + home() + "' ZUX_REGISTRY='" + registry() + "' ";
  struct Case {
    const char* word;
    int status;
    std::string says;
  };
  for (const Case& c : {Case{"--help", 0, utf8("Użycie: zux-demo"_cp)}, Case{"--inny", 2, "nieznany argument"}}) {
    int rc = 0;
    std::string out = zux::testing::runCommand(env + "'" + demo_ + "' " + c.word + " 2>&1", &rc);
    EXPECT_EQ(statusOf(rc), c.status) << c.word << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(fresh.path())) << c.word;
  }
  int rc = 0;
  std::string out = zux::testing::runCommand(env + "'" + demo_ + "' 2>&1", &rc);
  ASSERT_EQ(statusOf(rc), 0) << out;
  EXPECT_TRUE(fs::is_directory(fresh.path() / "praca"));

  // The fixture's installation came from the same tool: its menu script names an
  // existing program, and the launcher shows the entry.
  const std::string script = readFile(fs::path(installFolder()) / "wmenu.scr");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(script, m, std::regex("\r\n\\\\praca\\\\;([^;]+);F;F;F\r\n"))) << script;
  EXPECT_TRUE(fs::exists(m[1].str())) << m[1];
  EXPECT_EQ(runMenu("ADMIN{Enter}"), 0) << errors() << dump();
  EXPECT_TRUE(shows("Finanse i księgowość"_cp)) << dump();
}
