// The real zux binary on a fresh demo installation in a temporary root: headless
// with key scripts (login as ADMIN, the main menu, a sub-menu through the KEYB=
// word, the end of work), the command-line and installation faults, and the same
// walk once in tmux as a real terminal.
#include "e2e/zux_fixture.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

std::vector<std::string> mainRows() {
  return {"0 Zakończenie pracy modułu"_cp, "1 Dowody księgowe"_cp, "2 Księgi rachunkowe"_cp, "3 Wydruki",
          "4 Raporty finansowe",           "5 Operacje okresowe",  "6 Wybór oddziału/zestawu danych"_cp,
          "A Administracja"};
}

TEST_F(Zux, LogsInWalksIntoASubMenuWithTheKeyWordAndEndsTheWork) {
  ASSERT_FALSE(startUpMissing()) << errors();

  // KEYB=1 opens the documents menu right after the login; the script then runs
  // out there and the screen is left in the dump.
  EXPECT_EQ(run("ADMIN{Enter}", "KEYB=1"), 0) << errors();
  EXPECT_TRUE(shows("DOWODY KSIĘGOWE"_cp)) << dump();
  EXPECT_TRUE(shows("0 Powrót"_cp)) << dump();
  EXPECT_TRUE(shows("8 Kasowanie dowodów PK"_cp)) << dump();
  EXPECT_TRUE(shows("1 Dowody księgowe"_cp)) << dump();
  EXPECT_TRUE(shows("Poziom uprawnień: 0"_cp)) << dump();
  EXPECT_TRUE(shows("Zestaw danych:Finanse")) << dump();

  // Esc in the main menu asks to end the work of the module; Esc again keeps it.
  EXPECT_EQ(run("ADMIN{Enter}{Esc}"), 0) << errors();
  EXPECT_TRUE(shows("Koniec pracy modułu VOREVOR ?"_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}{Esc}{Esc}"), 0) << errors();
  for (const std::string& row : mainRows()) EXPECT_TRUE(shows(row)) << utf8(row) << "\n" << dump();

  // "0" and "Tak": the program ends by itself, with the screen cleared and the
  // logout written to the login log.
  EXPECT_EQ(run("ADMIN{Enter}0{Enter}"), 0) << errors();
  EXPECT_FALSE(shows("Zakończenie"_cp)) << dump();
  bool logout = false;
  for (const auto& e : fs::recursive_directory_iterator(root_.path()))
    if (e.path().filename().string().rfind("RejLog", 0) == 0) logout |= readFile(e.path()).find("Logout-") != std::string::npos;
  EXPECT_TRUE(logout);
}

TEST_F(Zux, AUserOfTheLowestLevelSeesTheReducedMenus) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // Level 5 and no access (6) for the finance module.
  addUsers({{"5", "JAN", "Jan Kowalski", "0005"}, {"6", "EWA", "Ewa Nowak", "0006"}});

  EXPECT_EQ(run("JAN{Enter}{Esc}{Esc}"), 0) << errors();
  EXPECT_TRUE(shows("5 Wybór oddziału/zestawu danych"_cp)) << dump();
  EXPECT_FALSE(shows("Operacje okresowe")) << dump();
  EXPECT_TRUE(shows("A Administracja")) << dump();
  EXPECT_TRUE(shows("Poziom uprawnień: 5"_cp)) << dump();
  EXPECT_EQ(run("JAN{Enter}", "KEYB=1"), 0) << errors();
  EXPECT_TRUE(shows("4 Próbne księgowanie"_cp)) << dump();
  EXPECT_FALSE(shows("Przeksięgowania"_cp)) << dump();

  // Without access to the module the user logs in and is offered only the end of
  // work; the administration entries that are never gated stay out of his reach.
  EXPECT_EQ(run("EWA{Enter}"), 0) << errors();
  EXPECT_FALSE(shows("BRAK UPRAWNIEŃ"_cp)) << dump();
  EXPECT_TRUE(shows("0 Zakończenie pracy modułu"_cp)) << dump();
  for (const std::string& row : mainRows())
    if (row[0] != '0') { EXPECT_FALSE(shows(row)) << row << "\n" << dump(); }
  EXPECT_TRUE(shows("Poziom uprawnień: 6"_cp)) << dump();
  EXPECT_EQ(run("EWA{Enter}{Enter}{Enter}"), 0) << errors();  // ends through "Tak"
}

TEST_F(Zux, UnknownCommandWordShowsTheErrorBoxAndEndsWithAnErrorStatus) {
  EXPECT_EQ(run("{Enter}", "XX"), 2);
  EXPECT_TRUE(shows("Błędny parametr! Dozwolone parametry : bez parametru, \"wy\", \"pk\" ."_cp)) << dump();
  EXPECT_EQ(run("{Enter}", "keyb=1"), 2);
}

TEST_F(Zux, AMissingPieceOfTheInstallationEndsCleanly) {
  ASSERT_FALSE(startUpMissing()) << errors();
  fs::path install = root_.path() / "RV" / "INSTAL";
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    std::string keys;     // up to the message
    std::string message;  // code page 852
  } cases[] = {
      {"settings file", [&] { removeNoCase(root_.path(), "FKMEM.MEM"); }, "ADMIN{Enter}",
       "Brak zbioru parametrów modułu: VOREVOR"_cp},
      {"data-set folder", [&] { fs::remove_all(root_.path() / "RV" / "FK"); }, "ADMIN{Enter}",
       "Brak zbioru parametrów modułu: VOREVOR"_cp},
      {"data-set table", [&] { fs::remove(install / "SETHEADS.DBF"); }, "ADMIN{Enter}", "SETHEADS.DBF"},
      {"users table", [&] { fs::remove(install / "UZYTK.DBF"); }, "", "UZYTK.DBF"},
  };
  for (const Case& c : cases) {
    freshInstallation();
    c.breakIt();
    // The message of the part that finds the fault, waiting for a key ...
    EXPECT_EQ(run(c.keys), 0) << c.what << ": " << errors();
    EXPECT_TRUE(shows(c.message)) << c.what << "\n" << dump();
    // ... after which the program ends by itself (the screen cleared); one that
    // hangs is killed by the time limit, one that crashes ends with a signal.
    // (A choice remembered from today is tried first, so a message may come twice.)
    EXPECT_EQ(run(c.keys + "{Enter}{Enter}{Enter}"), 0) << c.what << ": " << errors();
    EXPECT_EQ(dump().find_first_not_of(" \n"), std::string::npos) << c.what << "\n" << dump();
    EXPECT_EQ(errors(), "") << c.what;
  }
}

TEST_F(Zux, AdditionalParametersAreSavedReadBackAndKeepTheServiceKeyOut) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // A parameters file an older version wrote, with the service key in it.
  {
    zux::eval::PrivateScope scope;
    scope.declare("DODBELL", zux::eval::Value(2));
    scope.declare("DODGUSLOG", zux::eval::Value("KLUCZ-GUS-1"));
    ASSERT_TRUE(zux::eval::saveMem((work_ / "DODPAR.MEM").string(), "DOD*"));
  }
  // Administracja, "6 Parametry dodatkowe": the first field is the number of beeps.
  EXPECT_EQ(run("ADMIN{Enter}A6"), 0) << errors();
  EXPECT_TRUE(shows("Podaj parametry dodatkowe")) << dump();
  EXPECT_TRUE(shows("Ilość sygnałów po błędzie  2"_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}A67{PgDn}"), 0) << errors();
  std::string saved = readFile(work_ / "DODPAR.MEM");
  EXPECT_NE(saved.find("DODBELL"), std::string::npos);
  EXPECT_EQ(saved.find("KLUCZ-GUS-1"), std::string::npos);
  EXPECT_EQ(saved.find("GUSLOG"), std::string::npos);
  EXPECT_EQ(readFile(root_.path() / "secrets" / "GUSLOG"), "KLUCZ-GUS-1");
  // A new start reads the value back.
  EXPECT_EQ(run("ADMIN{Enter}A6"), 0) << errors();
  EXPECT_TRUE(shows("Ilość sygnałów po błędzie  7"_cp)) << dump();
}

// ---------------------------------------------------------------------------

class ZuxInTmux : public Zux {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    Zux::SetUp();
    sock_ = "zuxe2e" + std::to_string(getpid());
  }
  void TearDown() override {
    if (!sock_.empty()) std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
  }
  std::string tmux() const { return "tmux -u -L " + sock_; }
  std::string pane() { return capture(tmux() + " capture-pane -p -t 0"); }
  bool waitFor(const std::string& cp852) {
    std::string t = utf8(cp852);
    for (int i = 0; i < 200; ++i) {
      if (pane().find(t) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void keys(const std::string& args) { std::system((tmux() + " send-keys -t 0 " + args).c_str()); }
  std::string paneState() { return capture(tmux() + " list-panes -t 0 -F '#{pane_dead} #{pane_dead_status} #{alternate_on}'"); }
  // Starts zux in a new tmux session: the pane's process is zux itself, or, with
  // `keepStatus`, a shell that writes zux's exit status to status.txt after it.
  void start(const std::string& words, bool keepStatus = false) {
    std::string run = "env TERM=screen ZUX_CONSOLE=terminal ZUX_ESC_DELAY=50 ZUX_ROOT='" + root_.str() + "' ZUX_REGISTRY='" +
                      (root_.path() / "registry").string() + "' '" + zux_ + "' " + words;
    std::string cmd = tmux() + " -f /dev/null new-session -d -x 100 -y 30 \"cd '" + work_.string() + "' && " +
                      (keepStatus ? run + "; echo $? >status.txt" : "exec " + run) + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::system((tmux() + " set-option -t 0 remain-on-exit on >/dev/null 2>&1").c_str());
  }
  // Waits until the pane's process has ended; its state "dead status alternate".
  // With `withStatus` it also waits for the exit status (tmux records it a moment
  // after the pane's death; a process ended by a signal has none).
  std::string waitForEnd(bool withStatus = false) {
    std::string state;
    for (int i = 0; i < 200; ++i) {
      state = paneState();
      if (state.rfind("1 ", 0) == 0 && (!withStatus || (state.size() > 2 && state[2] != ' '))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return state;
  }
  std::string sock_;
};

TEST_F(ZuxInTmux, TheSameWalkInARealTerminal) {
  ASSERT_FALSE(startUpMissing()) << errors();
  start("KEYB=1", true);
  ASSERT_TRUE(waitFor("Podaj identyfikator"_cp)) << pane();
  keys("-l ADMIN");
  keys("Enter");
  ASSERT_TRUE(waitFor("DOWODY KSIĘGOWE"_cp)) << pane();
  EXPECT_TRUE(waitFor("1 Dowody księgowe"_cp)) << pane();
  keys("Escape");
  ASSERT_TRUE(waitFor("A Administracja")) << pane();
  keys("-l A");
  ASSERT_TRUE(waitFor("FK - ADMINISTRACJA")) << pane();
  EXPECT_TRUE(waitFor("I Informacja o module"_cp)) << pane();
  keys("-l 0");
  keys("-l 0");
  ASSERT_TRUE(waitFor("Koniec pracy modułu VOREVOR ?"_cp)) << pane();
  keys("Enter");
  // Ended by itself with status 0, the terminal back on its normal screen.
  std::string state = waitForEnd();
  EXPECT_EQ(state.substr(0, 2), "1 ") << state << pane();
  EXPECT_EQ(state.substr(state.size() - 2, 1), "0") << "still on the alternate screen: " << state;
  EXPECT_EQ(readFile(work_ / "status.txt"), "0\n");
}

TEST_F(ZuxInTmux, ASignalLeavesTheTerminalRestored) {
  ASSERT_FALSE(startUpMissing()) << errors();
  for (const char* sig : {"TERM", "HUP", "INT"}) {
    start("");
    ASSERT_TRUE(waitFor("Podaj identyfikator"_cp)) << pane();
    std::string pid = capture(tmux() + " list-panes -t 0 -F '#{pane_pid}'");
    ASSERT_EQ(std::system(("kill -" + std::string(sig) + " " + pid).c_str()), 0);
    std::string state = waitForEnd();
    EXPECT_EQ(state.substr(0, 2), "1 ") << sig << ": " << state;
    EXPECT_EQ(state.substr(state.size() - 2, 1), "0") << sig << ": still on the alternate screen: " << state;
    std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
  }
}

}  // namespace
