// The real zux binary on a fresh demo installation in a temporary root: headless
// with key scripts (login as ADMIN, the main menu, a sub-menu through the KEYB=
// word, the end of work), the command-line and installation faults, and the same
// walk once in tmux as a real terminal.
#include <regex>

#include "e2e/zux_fixture.hpp"
#include "session/finish.hpp"
#include "platform/xbase/ntx.hpp"
#include "support/tmux.hpp"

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
  // The trace slots of the process, written at its end in the current folder.
  EXPECT_EQ(readFile(work_ / "LAST_TRC.CFG").rfind("A50 ", 0), 0u);
  bool logout = false;
  for (const auto& e : fs::recursive_directory_iterator(root_.path()))
    if (e.path().filename().string().rfind("RejLog", 0) == 0) logout |= readFile(e.path()).find("Logout-") != std::string::npos;
  EXPECT_TRUE(logout);
}

// The identifier box shows today's date with the four digits of the year, and
// an identifier of eight letters waits for the user's Enter: the Enter is not
// left over for the next screen.
TEST_F(Zux, AnEightLetterIdentifierWaitsForEnter) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run(""), 0);
  EXPECT_TRUE(std::regex_search(dump(), std::regex("Aktualna data: 2[0-9]{3}\\.[01][0-9]\\.[0-3][0-9]"))) << dump();
  addUsers({{"7", "KSIEGOWA", "Anna Nowak", "0000"}});
  EXPECT_EQ(run("KSIEGOWA{Enter}"), 0) << errors();
  for (const std::string& row : mainRows()) EXPECT_TRUE(shows(row)) << utf8(row) << "\n" << dump();
  EXPECT_FALSE(shows("Koniec pracy modułu"_cp)) << dump();
  EXPECT_TRUE(shows("Anna Nowak ( 7)")) << dump();
}

// A new user on the demo installation: the login box comes at once (the demo
// tool gave him his default printer), and a report printed on that printer goes
// into a text file in the working folder, CR LF lines in the code page of the
// definition (Windows-1250).
TEST_F(Zux, TheDemoInstallationStartsAtTheLoginAndPrintsIntoAFile) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run(""), 0) << errors();
  EXPECT_TRUE(shows("Podaj identyfikator użytkownika"_cp)) << dump();
  // The journals' turnovers of the month: "Drukarka", then the file it offers.
  EXPECT_EQ(run("ADMIN{Enter}3122{PgDn}{Right}{Enter}{Enter}"), 0) << errors();
  const std::string printed = readFile(work_ / "FK_raport.HTML");
  EXPECT_NE(printed.find("ZESTAWIENIE OBROT\xD3W DZIENNIK\xD3W ZA MIESI\xA5" "C"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\r\nDZ       Dziennik g\xB3\xF3wny"), std::string::npos) << printed;
  EXPECT_EQ(printed.find('\n'), printed.find("\r\n") + 1) << printed;
}

// A machine without the libraries that only single features need (transfers,
// the shop's XML answers, workbooks, PDF documents and their fonts): they are
// loaded at the feature's first use, not with the program, so it starts, logs
// in and prints into a file all the same.
TEST_F(Zux, WithoutTheLibrariesOfSingleFeaturesTheProgramStartsAndPrints) {
  ASSERT_FALSE(startUpMissing()) << errors();
  withoutLibraries({"libcurl.so.4", "libxml2.so.2", "libxlsxwriter.so.4", "libhpdf-2.3.0.so", "libfontconfig.so.1"});
  EXPECT_EQ(run(""), 0) << errors();
  EXPECT_TRUE(shows("Podaj identyfikator użytkownika"_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}3122{PgDn}{Right}{Enter}{Enter}"), 0) << errors();
  EXPECT_NE(readFile(work_ / "FK_raport.HTML").find("ZESTAWIENIE OBROT\xD3W DZIENNIK\xD3W ZA MIESI\xA5" "C"),
            std::string::npos);
}

// Without a printer of his own (the definitions gone, no print server) the user
// is told so, and that no printer is the default, once each before the login:
// one Enter per box, then the login.
TEST_F(Zux, WithoutAPrinterEachWarningComesOnce) {
  ASSERT_FALSE(startUpMissing()) << errors();
  zux::os::registry::setRoot(registry());
  ASSERT_TRUE(zux::os::registry::removeKey("HKCU\\Software\\WINTAVO\\PRINTERS"));
  zux::os::registry::setRoot("");
  runEnv_ = "CUPS_SERVER='" + (root_.path() / "brak.sock").string() + "'";
  const struct {
    const char* keys;
    std::string shown;  // code page 852
  } steps[] = {
      {"", "Brak drukarek zainstalowanych w systemie."_cp},
      {"{Enter}", "Nie zdefiniowano drukarki domyślnej dla systemu RV-TAVO"_cp},
      {"{Enter}{Enter}", "Podaj identyfikator użytkownika"_cp},
      {"{Enter}{Enter}ADMIN{Enter}", "Administrator ( 0)"},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(run(step.keys), 0) << errors();
    EXPECT_TRUE(shows(step.shown)) << step.keys << "\n" << dump();
  }
  for (const std::string& row : mainRows()) EXPECT_TRUE(shows(row)) << utf8(row) << "\n" << dump();
}

// Ctrl+F10 toggles the corner between the maker's name and the free memory: in
// the main menu the menu stays; in the end-of-work question the question stays
// and no answer is given.
TEST_F(Zux, CtrlF10OnlyTogglesTheCorner) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::regex memory("[0-9]+k\n");
  EXPECT_EQ(run("ADMIN{Enter}{Ctrl+F10}"), 0) << errors();
  EXPECT_TRUE(std::regex_search(dump(), memory)) << dump();
  for (const std::string& row : mainRows()) EXPECT_TRUE(shows(row)) << utf8(row) << "\n" << dump();
  EXPECT_EQ(run("ADMIN{Enter}{Esc}{Ctrl+F10}"), 0) << errors();
  EXPECT_TRUE(shows("Koniec pracy modułu VOREVOR ?"_cp)) << dump();
  EXPECT_TRUE(std::regex_search(dump(), memory)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}{Esc}{Ctrl+F10}{Ctrl+F10}{Right}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("0 Zakończenie pracy modułu"_cp)) << dump();
  EXPECT_TRUE(shows("Kelmiron\n")) << dump();
}

// The sixth attempt ends the program with the warning, which stays on the
// screen and is left on the terminal, and with the intruder's status.
TEST_F(Zux, TheSixthFailedLoginEndsWithTheWarning) {
  ASSERT_FALSE(startUpMissing()) << errors();
  std::string attempt = "NIKT{Enter}{Enter}";  // an unknown identifier, then "Nie"
  EXPECT_EQ(run(attempt + attempt + attempt + attempt + attempt), zux::session::kExitIntruder) << errors();
  const std::string warning = "U W A G A !!! - Próba uruchomienia programu przez osobę nieupoważnioną"_cp;
  EXPECT_TRUE(shows(warning)) << dump();
  EXPECT_NE(errors().find(utf8(warning)), std::string::npos) << errors();
}

// The login logs name the program, the module and the process.
TEST_F(Zux, TheLoginLogsNameTheModuleAndTheProcess) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}"), 0) << errors();  // left in the main menu: the process is gone
  std::string logs;
  for (const auto& e : fs::directory_iterator(root_.path() / "RV" / "INSTAL" / "LOGS")) logs += readFile(e.path());
  EXPECT_TRUE(std::regex_search(logs, std::regex("\\[ADMIN\\]\r?\nZUX\\*VOREVOR\\*[0-9]+=Login-[0-9]{2}\\.[0-9]{2}\\.[0-9]{2} "
                                                 "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << logs;
  std::string started = readFile(root_.path() / "RV" / "INSTAL" / "RejStart.ini");
  EXPECT_TRUE(std::regex_search(started, std::regex("\\[ZUX\\*VOREVOR\\]\r?\n[0-9]+-[0-9.]+ [0-9:]+=ADMIN"))) << started;

  // Processes that ended without the end of work (here: twice, left in the main
  // menu) leave their entry of the running modules and their logged-in mark
  // behind; the next login forgets them, so that only the running one stays.
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(run("ADMIN{Enter}"), 0) << errors();
  EXPECT_EQ(run("ADMIN{Enter}"), 0) << errors();
  started = readFile(root_.path() / "RV" / "INSTAL" / "RejStart.ini");
  EXPECT_EQ(count(started, "=ADMIN"), 1u) << started;
  zux::os::registry::setRoot((root_.path() / "registry").string());
  std::vector<std::string> marks = zux::os::registry::valueNames("HKCU\\Software\\WINTAVO\\SHELL\\USERS\\ADMIN");
  zux::os::registry::setRoot("");
  EXPECT_EQ(marks.size(), 2u);  // the mark of the last process and its process number
}

// Alt+F6 in the main menu shows the real callers of the key, innermost first;
// Alt+F5 the process's memory in figures that fit the row.
TEST_F(Zux, TheDiagnosticBoxesShowThisProcess) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}{Alt+F6}"), 0) << errors();
  EXPECT_TRUE(std::regex_search(dump(), std::regex("VACHOICE +: +[0-9]+[^\n]*\n[^\n]*MENUAD +: +[0-9]+[^\n]*\n"
                                                   "[^\n]*FKADM +: +[0-9]+[^\n]*\n[^\n]*FK +: +[0-9]+")))
      << dump();
  EXPECT_EQ(run("ADMIN{Enter}{Alt+F5}"), 0) << errors();
  EXPECT_TRUE(std::regex_search(dump(), std::regex(utf8("Ogólnie"_cp) + " [0-9]+ [KMG]B   Najw. blok [0-9]+ [KMGT]B   DOS=")))
      << dump();
}

// The small files of the current folder, damaged: a folder where the last
// data-set choice should be is unreadable like a corrupt file; the identifier
// of the last login gives only its printable characters.
TEST_F(Zux, DamagedFilesOfTheWorkingFolderAreReadAsWellAsTheyCanBe) {
  ASSERT_FALSE(startUpMissing()) << errors();
  fs::remove(work_ / "LAST_004.CFG");
  fs::create_directory(work_ / "LAST_004.CFG");
  std::ofstream(work_ / "LAST_ID.CFG", std::ios::binary | std::ios::trunc) << "\x01" "AD\x1b" "MIN\x07\r\n";
  EXPECT_EQ(run("{Enter}"), 0) << errors();
  EXPECT_EQ(errors(), "");
  EXPECT_TRUE(shows("Administrator ( 0)")) << dump();
  for (const std::string& row : mainRows()) EXPECT_TRUE(shows(row)) << utf8(row) << "\n" << dump();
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
  // The box waits for a key (the script runs out there and leaves the screen) ...
  EXPECT_EQ(run("", "XX"), 0);
  EXPECT_TRUE(shows("Błędny parametr! Dozwolone parametry : bez parametru, \"wy\", \"pk\" ."_cp)) << dump();
  // ... after which the program ends with the status of a bad word.
  EXPECT_EQ(run("{Enter}", "XX"), zux::session::kExitBadParameter);
  EXPECT_EQ(run("{Enter}", "keyb=1"), zux::session::kExitBadParameter);
  // A refused start writes nothing in the working folder.
  EXPECT_FALSE(fs::exists(work_ / "LAST_TRC.CFG"));
}

// Every start-up failure shows the message of the part that finds it, waits for
// a key and ends the program by itself (the screen cleared) with the status of a
// failed start-up; only the end of work ends with 0.
TEST_F(Zux, StartUpFailuresEndWithTheirStatus) {
  ASSERT_FALSE(startUpMissing()) << errors();
  fs::path install = root_.path() / "RV" / "INSTAL";
  const std::string elsewhere = (root_.path() / "praca" / "pusty").string();
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    std::string keys;     // up to the message
    std::string message;  // code page 852
    std::string root;     // the root the program is given ("" the installation's)
    std::function<bool()> untouched = [] { return true; };  // what the program must have left alone
  } cases[] = {
      {"settings file", [&] { removeNoCase(root_.path(), "FKMEM.MEM"); }, "ADMIN{Enter}",
       "Brak zbioru parametrów modułu: VOREVOR"_cp, ""},
      {"data-set folder", [&] { fs::remove_all(root_.path() / "RV" / "FK"); }, "ADMIN{Enter}",
       "Brak zbioru parametrów modułu: VOREVOR"_cp, ""},
      {"data-set table", [&] { fs::remove(install / "SETHEADS.DBF"); }, "ADMIN{Enter}", "SETHEADS.DBF", ""},
      {"users table", [&] { fs::remove(install / "UZYTK.DBF"); }, "", "UZYTK.DBF", ""},
      {"damaged users table", [&] { fs::resize_file(install / "UZYTK.DBF", 20); }, "", "UZYTK.DBF", ""},
      // A new password file would turn every stored password into a wrong one.
      {"password file", [&] { fs::remove(install / "UZSALT.CFG"); }, "",
       "Plik haseł instalacji UZSALT.CFG jest niedostępny lub uszkodzony"_cp, "",
       [&] { return findNoCase("UZSALT.CFG").empty(); }},
      // Nothing is written under a root that holds no installation, nor in the
      // working folder.
      {"mistyped root", [&] { fs::create_directories(elsewhere); }, "",
       "Brak katalogu instalacji \\RV\\INSTAL\\ w katalogu głównym danych"_cp, elsewhere,
       [&] { return fs::is_empty(elsewhere) && !fs::exists(work_ / "LAST_TRC.CFG"); }},
  };
  for (const Case& c : cases) {
    freshInstallation();
    c.breakIt();
    const std::string root = c.root.empty() ? root_.str() : c.root;
    // The message of the part that finds the fault, waiting for a key ...
    EXPECT_EQ(runIn(root, c.keys), 0) << c.what << ": " << errors();
    EXPECT_TRUE(shows(c.message)) << c.what << "\n" << dump();
    // ... after which the program ends by itself (the screen cleared); one that
    // hangs is killed by the time limit, one that crashes ends with a signal.
    // (A choice remembered from today is tried first, so a message may come twice.)
    EXPECT_EQ(runIn(root, c.keys + "{Enter}{Enter}{Enter}"), zux::session::kExitStartFailed) << c.what << ": "
                                                                                              << errors();
    EXPECT_EQ(dump().find_first_not_of(" \n"), std::string::npos) << c.what << "\n" << dump();
    EXPECT_EQ(errors(), "") << c.what;
    EXPECT_TRUE(c.untouched()) << c.what;
  }

  // A damaged index is no start-up failure: the open service names it, builds it
  // again and the start-up goes on to the login.
  freshInstallation();
  std::ofstream(install / "UZYTKA.NTX", std::ios::trunc) << "garbage";
  EXPECT_EQ(run(""), 0) << errors();
  EXPECT_TRUE(shows("UZYTKA.NTX")) << dump();
  EXPECT_TRUE(shows("Indeksy zostaną zbudowane od nowa."_cp)) << dump();
  EXPECT_EQ(run("{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Podaj identyfikator użytkownika"_cp)) << dump();
  EXPECT_EQ(zux::xbase::indexProblem(findNoCase("UZYTKA.NTX")), "");

  // A root the user may not write to: the tables cannot be opened for writing.
  // (The superuser writes anywhere: then this case cannot be shown.)
  if (::geteuid() == 0) return;
  freshInstallation();
  auto writable = [&](bool on) {
    const fs::perms w = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (const auto& e : fs::recursive_directory_iterator(root_.path() / "RV"))
      fs::permissions(e.path(), w, on ? fs::perm_options::add : fs::perm_options::remove);
    fs::permissions(root_.path() / "RV", w, on ? fs::perm_options::add : fs::perm_options::remove);
  };
  writable(false);
  EXPECT_EQ(run(""), 0) << errors();
  EXPECT_TRUE(shows("UZYTK.DBF")) << dump();
  EXPECT_EQ(run("{Enter}{Enter}{Enter}"), zux::session::kExitStartFailed) << errors();
  writable(true);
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
    if (!zux::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    Zux::SetUp();
  }
  void TearDown() override { tmux.kill(); }
  std::string pane() { return tmux.pane(); }
  bool waitFor(const std::string& cp852) { return tmux.waitFor(utf8(cp852)); }
  void keys(const std::string& args) { tmux.keys(args); }
  std::string paneState() { return tmux.output("list-panes -t 0 -F '#{pane_dead} #{pane_dead_status} #{alternate_on}'"); }
  // Starts zux in a new tmux session, as a new user (his own home and key-value
  // store): the pane's process is zux itself, or, with `keepStatus`, a shell that
  // writes zux's exit status to status.txt after it. `before`: a command the
  // pane's shell runs first.
  void start(const std::string& words, bool keepStatus = false, const std::string& term = "screen",
             int cols = 100, int rows = 30, const std::string& before = "") {
    std::string run = "env TERM=" + term + " HOME='" + home() + "' ZUX_CONSOLE=terminal ZUX_ESC_DELAY=50 ZUX_ROOT='" +
                      root_.str() + "' ZUX_REGISTRY='" + registry() + "' '" + zux_ + "' " + words;
    ASSERT_TRUE(tmux.start("cd '" + work_.string() + "' && " + (before.empty() ? "" : before + " && ") +
                               (keepStatus ? run + "; echo $? >status.txt" : "exec " + run),
                           true, cols, rows));
  }
  // Waits until the pane's process has ended; its state "dead status alternate".
  // With `withStatus` it also waits for the exit status (tmux records it a moment
  // after the pane's death; a process ended by a signal has none).
  std::string waitForEnd(bool withStatus = false) {
    std::string state;
    for (int i = 0; i < 600; ++i) {
      state = paneState();
      if (state.rfind("1 ", 0) == 0 && (!withStatus || (state.size() > 2 && state[2] != ' '))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return state;
  }
  zux::testing::TmuxSession tmux{"zuxe2e"};
};

TEST_F(ZuxInTmux, TheSameWalkInARealTerminal) {
  ASSERT_FALSE(startUpMissing()) << errors();
  start("KEYB=1", true);
  ASSERT_TRUE(waitFor("Podaj identyfikator"_cp)) << pane();
  // The terminal's title is the module's short name.
  EXPECT_EQ(tmux.output("list-panes -t 0 -F '#{pane_title}'"), "VOREVOR\n");
  keys("-l ADMIN");
  keys("Enter");
  ASSERT_TRUE(waitFor("DOWODY KSIĘGOWE"_cp)) << pane();
  EXPECT_TRUE(waitFor("1 Dowody księgowe"_cp)) << pane();
  keys("Escape");
  ASSERT_TRUE(waitFor("A Administracja")) << pane();
  keys("-l A");
  ASSERT_TRUE(waitFor("FK - ADMINISTRACJA")) << pane();
  EXPECT_TRUE(waitFor("I Informacja o module"_cp)) << pane();
  // Two Escapes at once are two keys: out of the sub-menu, then the question of
  // the main menu.
  keys("Escape Escape");
  ASSERT_TRUE(waitFor("Koniec pracy modułu VOREVOR ?"_cp)) << pane();
  keys("Enter");
  // Ended by itself with status 0, the terminal back on its normal screen.
  std::string state = waitForEnd();
  EXPECT_EQ(state.substr(0, 2), "1 ") << state << pane();
  EXPECT_EQ(state.substr(state.size() - 2, 1), "0") << "still on the alternate screen: " << state;
  EXPECT_EQ(readFile(work_ / "status.txt"), "0\n");
}

// Keys typed while the program is still starting (the terminal not yet taken,
// its line settings turning the Enter key into a line feed) are kept as typed:
// the identifier and its Enter reach the login box, and the main menu follows.
TEST_F(ZuxInTmux, KeysTypedBeforeTheStartAreKept) {
  ASSERT_FALSE(startUpMissing()) << errors();
  start("", false, "screen", 100, 30, "sleep 1");
  keys("-l ADMIN");
  keys("Enter");
  EXPECT_TRUE(waitFor("A Administracja")) << pane();
  EXPECT_TRUE(waitFor("Administrator ( 0)")) << pane();
}

// Two stations of the demo installation: its second user works at one; at the
// other (a key-value store of its own, without a printer) the same user is
// refused while he works, and the administrator logs in.
TEST_F(ZuxInTmux, TheDemoHasASecondUserForASecondStation) {
  ASSERT_FALSE(startUpMissing()) << errors();
  start("");
  ASSERT_TRUE(waitFor("Podaj identyfikator"_cp)) << pane();
  keys("-l OPERATOR");
  keys("Enter");
  ASSERT_TRUE(waitFor("Operator ( 1)")) << pane();
  EXPECT_TRUE(waitFor("Poziom uprawnień: 5"_cp)) << pane();
  EXPECT_TRUE(waitFor("5 Wybór oddziału/zestawu danych"_cp)) << pane();
  EXPECT_EQ(pane().find("Operacje okresowe"), std::string::npos) << pane();

  runEnv_ = "ZUX_REGISTRY='" + (root_.path() / "stanowisko2").string() + "' CUPS_SERVER='" +
            (root_.path() / "brak.sock").string() + "'";
  const std::string second = "{Enter}{Enter}OPERATOR{Enter}";  // the two printer warnings, then the login
  EXPECT_EQ(run(second), 0) << errors();
  EXPECT_TRUE(shows("Błąd podczas logowania. Prawdopodobnie użytkownik już pracuje."_cp)) << dump();
  EXPECT_EQ(run(second + "{Enter}ADMIN{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Administrator ( 0)")) << dump();
  EXPECT_TRUE(shows("5 Operacje okresowe")) << dump();
}

// The colours of a cell of the pane, as tmux reports them: the SGR colour
// numbers of the foreground and the background (30..37, 40..47, or 90.. and 100..
// for the bright ones; 39 and 49 the defaults) and the bold (bright) flag.
struct CellColour {
  int fg = 39, bg = 49;
  bool bold = false;
  bool operator==(const CellColour&) const = default;
};
std::ostream& operator<<(std::ostream& o, const CellColour& c) {
  return o << "{fg " << c.fg << ", bg " << c.bg << (c.bold ? ", bold}" : "}");
}

// The colours of every cell of a pane captured with its escape sequences
// (capture-pane -e), row by row; the state runs on from row to row.
std::vector<std::vector<CellColour>> cellColours(const std::string& pane) {
  std::vector<std::vector<CellColour>> rows(1);
  CellColour now;
  for (std::size_t i = 0; i < pane.size();) {
    unsigned char c = static_cast<unsigned char>(pane[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1b && i + 1 < pane.size() && pane[i + 1] == '[') {
      std::size_t end = pane.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
      if (end == std::string::npos) break;
      if (pane[end] == 'm') {
        std::vector<int> p;
        std::stringstream ps(pane.substr(i + 2, end - i - 2));
        for (std::string n; std::getline(ps, n, ';');) p.push_back(n.empty() ? 0 : std::stoi(n));
        if (p.empty()) p.push_back(0);
        for (std::size_t k = 0; k < p.size(); ++k) {
          int v = p[k];
          if (v == 0) now = CellColour{};
          else if (v == 1) now.bold = true;
          else if (v == 22) now.bold = false;
          else if ((v >= 30 && v <= 39) || (v >= 90 && v <= 97)) now.fg = v;
          else if ((v >= 40 && v <= 49) || (v >= 100 && v <= 107)) now.bg = v;
          else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            int n = p[k + 2];
            int sgr = n < 8 ? n : n < 16 ? n - 8 + 60 : -1;  // the 16 basic colours only
            if (sgr >= 0) (v == 38 ? now.fg : now.bg) = (v == 38 ? 30 : 40) + sgr;
            k += 2;
          }
        }
      }
      i = end + 1;
    } else {
      // One cell per character (UTF-8 continuation bytes belong to it).
      rows.back().push_back(now);
      ++i;
      while (i < pane.size() && (static_cast<unsigned char>(pane[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return rows;
}

// The column of the first (or the last) cell of a text on a row of plain
// (UTF-8) pane text; -1 when it is not there.
int columnOf(const std::string& row, const std::string& utf8Text, bool last = false) {
  std::size_t at = last ? row.rfind(utf8Text) : row.find(utf8Text);
  if (at == std::string::npos) return -1;
  int col = 0;
  for (std::size_t i = 0; i < at; ++i)
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++col;
  return col;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The login screen in the colours of a new installation: the header in the
// colour of messages (bright blue on white), the frame in normal text (black on
// white), the identifier box and its field, the field being typed in (bright
// white on black).
TEST_F(ZuxInTmux, TheLoginScreenInTheDefaultColours) {
  ASSERT_FALSE(startUpMissing()) << errors();
  start("");
  ASSERT_TRUE(waitFor("Podaj identyfikator"_cp)) << pane();
  keys("-l ADMIN");
  ASSERT_TRUE(waitFor("ADMIN")) << pane();
  std::vector<std::string> rows = linesOf(pane());
  auto colours = cellColours(tmux.pane(true));
  auto at = [&](const std::string& text, int plus = 0) {
    for (std::size_t r = 0; r < rows.size() && r < colours.size(); ++r)
      if (int c = columnOf(rows[r], utf8(text)); c >= 0 && c + plus < static_cast<int>(colours[r].size()))
        return colours[r][static_cast<std::size_t>(c + plus)];
    ADD_FAILURE() << "not on the screen: " << utf8(text) << "\n" << pane();
    return CellColour{};
  };
  const CellColour message{34, 47, true}, normal{30, 47, true}, typed{37, 40, true};
  EXPECT_EQ(at("VOREVOR"), message);
  EXPECT_EQ(at("Podaj identyfikator"_cp), message);
  EXPECT_EQ(at("ADMIN"), typed);
  ASSERT_GT(rows.size(), 3u);
  EXPECT_EQ(colours[3][0], normal) << rows[3];
}

// A new size of the terminal draws the whole screen again: the frame to the new
// edges, no trace of the old one, the header's 80 columns once, the menus.
TEST_F(ZuxInTmux, ANewSizeDrawsTheWholeScreenAgain) {
  ASSERT_FALSE(startUpMissing()) << errors();
  start("");
  ASSERT_TRUE(waitFor("Podaj identyfikator"_cp)) << pane();
  keys("-l ADMIN");
  keys("Enter");
  ASSERT_TRUE(waitFor("A Administracja")) << pane();
  keys("-l A");
  ASSERT_TRUE(waitFor("FK - ADMINISTRACJA")) << pane();
  // The frame runs from row 3 to the row above the last (the message row).
  for (auto [cols, rows] : {std::pair{90, 28}, std::pair{110, 34}}) {
    tmux.run("resize-window -t 0 -x " + std::to_string(cols) + " -y " + std::to_string(rows));
    // The redraw reaches tmux in pieces: wait for the whole picture (its last
    // corner alone may come before the menus under a loaded machine), then check.
    auto whole = [&](const std::vector<std::string>& l) {
      if (static_cast<int>(l.size()) < rows - 1) return false;
      if (columnOf(l[static_cast<std::size_t>(rows - 2)], utf8("┘"_cp), true) != cols - 1) return false;
      if (columnOf(l[3], utf8("┐"_cp), true) != cols - 1 || columnOf(l[0], "Kelmiron") != 72) return false;
      for (int r = 4; r < rows - 2; ++r)
        if (columnOf(l[static_cast<std::size_t>(r)], utf8("│"_cp), true) != cols - 1) return false;
      std::string all = pane();
      return all.find(utf8("Poziom uprawnień: 0"_cp)) != std::string::npos &&
             all.find(utf8("0 Zakończenie pracy modułu"_cp)) != std::string::npos &&
             all.find(utf8("I Informacja o module"_cp)) != std::string::npos;
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) {
      lines = linesOf(pane());
      if (whole(lines)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(static_cast<int>(lines.size()), rows - 1) << pane();
    EXPECT_EQ(columnOf(lines[rows - 2], utf8("└"_cp)), 0) << pane();
    EXPECT_EQ(columnOf(lines[rows - 2], utf8("┘"_cp), true), cols - 1) << pane();
    EXPECT_EQ(columnOf(lines[3], utf8("┐"_cp), true), cols - 1) << pane();
    for (int r = 4; r < rows - 2; ++r)
      EXPECT_EQ(columnOf(lines[static_cast<std::size_t>(r)], utf8("│"_cp), true), cols - 1) << "row " << r << "\n" << pane();
    EXPECT_EQ(lines[0].find("Kelmiron"), lines[0].rfind("Kelmiron")) << lines[0];
    EXPECT_EQ(columnOf(lines[0], "Kelmiron"), 72) << lines[0];
    EXPECT_NE(pane().find(utf8("0 Zakończenie pracy modułu"_cp)), std::string::npos) << pane();
    EXPECT_NE(pane().find(utf8("I Informacja o module"_cp)), std::string::npos) << pane();
    EXPECT_NE(pane().find(utf8("Poziom uprawnień: 0"_cp)), std::string::npos) << pane();
  }
}

// A terminal the screens cannot use is told so before the login, and the program
// ends with the status of a failed start-up: one without cursor addressing, one
// smaller than 80 columns by 24 rows.
TEST_F(ZuxInTmux, AnUnusableTerminalIsToldBeforeTheLogin) {
  ASSERT_FALSE(startUpMissing()) << errors();
  struct Case {
    const char* term;
    int cols, rows;
    const char* message;
  } cases[] = {{"dumb", 100, 30, "adresowaniem kursora"},
               {"screen", 70, 20, "terminal ma 70x20"},
               {"screen", 80, 23, "terminal ma 80x23"},
               {"screen", 40, 20, "terminal ma 40x20"}};
  for (const Case& c : cases) {
    fs::remove(work_ / "status.txt");
    start("", true, c.term, c.cols, c.rows);
    waitForEnd(true);
    EXPECT_EQ(readFile(work_ / "status.txt"), "1\n") << c.term << " " << c.cols << "x" << c.rows;
    // The whole pane with its history, wrapped lines joined (the line tmux adds
    // for the ended process scrolls the first row into the history): the message
    // is there, in lines that fit the terminal.
    const std::string all = tmux.output("capture-pane -p -J -S - -t 0");
    EXPECT_NE(all.find(c.message), std::string::npos) << c.term << "\n" << all;
    for (const std::string& line : linesOf(all)) {
      if (line.rfind("Pane is dead", 0) == 0) continue;  // tmux's own, cut at the edge
      auto cells = std::count_if(line.begin(), line.end(), [](char ch) { return (ch & 0xC0) != 0x80; });
      EXPECT_LT(cells, c.cols) << c.cols << "x" << c.rows << ": " << line;
    }
    EXPECT_EQ(all.find("Podaj identyfikator"), std::string::npos) << all;
    tmux.kill();
  }
}

TEST_F(ZuxInTmux, ASignalLeavesTheTerminalRestored) {
  ASSERT_FALSE(startUpMissing()) << errors();
  for (const char* sig : {"TERM", "HUP", "INT"}) {
    start("");
    ASSERT_TRUE(waitFor("Podaj identyfikator"_cp)) << pane();
    std::string pid = tmux.output("list-panes -t 0 -F '#{pane_pid}'");
    ASSERT_EQ(std::system(("kill -" + std::string(sig) + " " + pid).c_str()), 0);
    std::string state = waitForEnd();
    EXPECT_EQ(state.substr(0, 2), "1 ") << sig << ": " << state;
    EXPECT_EQ(state.substr(state.size() - 2, 1), "0") << sig << ": still on the alternate screen: " << state;
    tmux.kill();
  }
}

}  // namespace
