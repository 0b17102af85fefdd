// The program entry and the menus on the program's own set-up, with the session
// as a login leaves it (the user and his rights, the module's names, the chosen
// firm): which mode a command line reaches, the error box of an unknown word,
// the menu rows a user sees for his rights, a walk through the menus with keys
// and the KEYB= word, and the end of work; and the start-up loop on a demo
// installation.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <future>
#include <map>
#include <stdexcept>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "demo_install.hpp"
#include "output/printers.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/process.hpp"
#include "platform/os/registry.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"
#include "session/datasets.hpp"
#include "session/finish.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "session/printing.hpp"
#include "session/session.hpp"
#include "startup/entry.hpp"
#include "startup/menus.hpp"
#include "startup/setup.hpp"
#include "support/fork_child.hpp"
#include "support/temp_dir.hpp"
#include "ui/menu.hpp"
#include "ui/screen_rows.hpp"

using namespace zux;
using namespace zux::literals;
using eval::Args;
using eval::Value;
using Rows = std::vector<std::string>;

namespace {

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};
struct Quit {
  int status;
};
// The session's end of the program (a step that cannot go on) throws here.
struct Ended {
  int status;
};
struct EndingProgram : session::Program {
  void endProgram(int status) override { throw Ended{status}; }
};

// The session as a login leaves it: the user with his rights (digit 4 is the
// finance system) and his logged-in mark, the module's names and the firm of
// the chosen data set.
void logIn(const std::string& rights = "0000000000", const std::string& number = " 0") {
  session::UserRecord u;
  u.number = number;
  u.ident = "ADMIN";
  u.name = "Administrator";
  u.rights = rights;
  session::setCurrentUser(u);
  session::USER_SYSTEM(4);
  session::REGADDLOGGEDUSER("ADMIN", 4);
}
bool loggedIn() { return session::ISUSERLOGGED("ADMIN"); }

class Entry : public ::testing::Test {
 protected:
  // One virtual printer, the default: the start-up finds its printer without asking.
  static void definePrinter() {
    output::PrinterDef printer;
    printer.name = printer.device = "Drukarka wirtualna";
    printer.type = output::PRN_DOT;
    os::registry::write("HKCU\\Software\\WINTAVO\\PRINTERS", "",
                        eval::A2S(Value::array({output::definitionValue(printer)})));
  }
  void SetUp() override {
    eval::clearVariables();
    os::setRoot(dir.str());
    os::registry::setRoot(dir.file("registry"));
    definePrinter();
    ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
    console::openHeadless(25, 80);
    console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
    startup::setUp();
    // The test machine has no printers: the printer configuration (tested with the
    // output layer) would stop each start at its notice.
    session::printing().loadPrinters = nullptr;
    session::setProgram(&program);
    startup::declareEntryGlobals(false);
    startup::setFinishHandler([](int status) { throw Quit{status}; });
    session::GCFGNS("FK");
    session::GCFGNSS("VOREVOR");
    session::GCFGNSSS("RV - F I N A N S E");
    session::Descriptor firm;
    firm.nazwa = {"Firma Demo", "ul. Prosta 1", "00-001 Warszawa"};
    session::SETDRVRNEW(firm);
    logIn();
    ui::SETKBUFFER("");
    snaps.install();
  }
  void TearDown() override {
    startup::setFinishHandler(nullptr);
    ui::SETKBUFFER("");
    xbase::workspace().closeAll();
    session::SETDRVRNEW({});
    session::resetLogin();
    session::resetStarter();
    session::resetIdentity();
    session::setProgram(nullptr);
    console::closeConsole();
    ::unsetenv("XDG_RUNTIME_DIR");
    os::registry::setRoot("");
    os::setRoot("");
  }
  static void keys(const std::string& script) {
    console::headless()->script(console::parseKeyScript(script));
  }
  // The shown rows of a menu box whose top-left corner is at (row, col), without
  // the frame: the texts between the frame's sides.
  Rows menuRows(const std::vector<std::string>& shot, int row, int col) const {
    Rows out;
    for (int r = row + 1; r < static_cast<int>(shot.size()); ++r) {
      std::string line = shot[static_cast<std::size_t>(r)];
      if (static_cast<int>(line.size()) <= col + 2) break;
      std::string cell = line.substr(static_cast<std::size_t>(col), 1);
      if (cell != "\xba" && cell != "\xb3") break;  // the side of a double or single frame
      std::size_t end = line.find_first_of("\xba\xb3", static_cast<std::size_t>(col + 1));
      std::string t = line.substr(static_cast<std::size_t>(col + 2), end - static_cast<std::size_t>(col + 2));
      while (!t.empty() && t.back() == ' ') t.pop_back();
      out.push_back(t);
    }
    return out;
  }
  zux::testing::TempDir dir;
  EndingProgram program;
  ui::test::Snapshots snaps;
};

Rows rowsOf(startup::MenuDef (*build)()) {
  startup::MenuDef d = build();
  startup::applyGating(d);
  return startup::shownRows(d);
}

// ---------------------------------------------------------------------------
// The entry.

TEST_F(Entry, CommandWordsChooseTheMode) {
  struct Case {
    Value first, second;
    const char* mode;
    Value keyWord;
  } cases[] = {
      {Value(), Value(), "FKADM", Value()},
      {Value("KEYB=12"), Value(), "FKADM", Value("KEYB=12")},
      {Value("KEYB=12"), Value("KEYB=3"), "FKADM", Value("KEYB=12")},
      {Value("wy"), Value("keyb=1"), "FKWYDR", Value("keyb=1")},
      {Value("Wy"), Value(), "FKWYDR", Value()},
      {Value("pK"), Value("KEYB=2"), "PK", Value("KEYB=2")},
      {Value("XX"), Value(), "", Value()},
  };
  for (const Case& c : cases) {
    startup::EntryMode e = startup::entryMode(c.first, c.second);
    EXPECT_EQ(e.mode, c.mode);
    EXPECT_EQ(e.keyWord.isNil(), c.keyWord.isNil());
    if (!c.keyWord.isNil()) { EXPECT_EQ(e.keyWord.text(), c.keyWord.text()); }
  }
  // The full module: its start-up loop runs (here the login refuses at once: this
  // process has started already) and the program ends with the status of a
  // start-up that did not reach the work.
  std::filesystem::create_directories(dir.path() / "RV" / "INSTAL");
  ASSERT_TRUE(session::STARTER(4, "H", ""));
  try {
    startup::FK(Value(), Value());
    ADD_FAILURE() << "the full module returned";
  } catch (const Quit& q) {
    EXPECT_EQ(q.status, session::kExitStartFailed);
  }
  EXPECT_EQ(eval::varGet("NS_R").text(), "A");
  // The booking generator: its own start-up loop runs under the generator's
  // identity, and the refused login ends the program the same way.
  // (Its end writes the process's trace slots in the current folder: the test's own.)
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  session::setFinishHook([](int status, const std::string&) { throw Quit{status}; });
  os::ScopeGuard noHook([&cwd] {
    session::setFinishHook(nullptr);
    std::filesystem::current_path(cwd);
  });
  try {
    startup::FK(Value("pK"), Value("KEYB=2"));
    ADD_FAILURE() << "the generator returned";
  } catch (const Quit& q) {
    EXPECT_EQ(q.status, session::kExitStartFailed);
  }
  EXPECT_EQ(eval::varGet("NS_R").text(), "PK");
  EXPECT_EQ(session::GCFGNS(), "PK");
  EXPECT_EQ(session::GCFGNSSS(), "GENERATOR POLECEŃ KSIĘGOWANIA"_cp);
}

TEST_F(Entry, UnknownWordShowsTheErrorBoxAndWaitsForAKey) {
  for (const char* word : {"keyb=1", "XX", "/I"}) {
    keys("x");
    EXPECT_EQ(startup::FK(Value(word), Value()), startup::kBadParameterStatus) << word;
    EXPECT_EQ(ui::test::shownRow(8, 4, 1), "\xda");   // single frame from row 8, column 4
    EXPECT_EQ(ui::test::shownRow(13, 75, 1), "\xd9");  // to row 13, column 75
    EXPECT_EQ(ui::test::shownRow(10, 5, 70),
              "Błędny parametr! Dozwolone parametry : bez parametru, \"wy\", \"pk\" ."_cp);
  }
}

// ---------------------------------------------------------------------------
// Rights gating.

TEST_F(Entry, MainMenuRowsFollowTheRights) {
  struct Case {
    const char* rights;
    const char* user;
    Rows rows;
  } cases[] = {
      {"0000", " 0",
       {"0 Zakończenie pracy modułu"_cp, "1 Dowody księgowe"_cp, "2 Księgi rachunkowe"_cp, "3 Wydruki",
        "4 Raporty finansowe", "5 Operacje okresowe", "6 Wybór oddziału/zestawu danych"_cp, "A Administracja"}},
      {"6665", " 7",
       {"0 Zakończenie pracy modułu"_cp, "1 Dowody księgowe"_cp, "2 Księgi rachunkowe"_cp, "3 Wydruki",
        "4 Raporty finansowe", "5 Wybór oddziału/zestawu danych"_cp, "A Administracja"}},
      {"0006", " 7", {"0 Zakończenie pracy modułu"_cp}},
      {"000", " 7", {"0 Zakończenie pracy modułu"_cp}},  // no digit for the system: no access
      // The administrator passes the gate, but the entries of level 4 still need the right.
      {"0006", " 0",
       {"0 Zakończenie pracy modułu"_cp, "1 Dowody księgowe"_cp, "2 Księgi rachunkowe"_cp, "3 Wydruki",
        "4 Raporty finansowe", "5 Wybór oddziału/zestawu danych"_cp, "A Administracja"}},
  };
  for (const Case& c : cases) {
    logIn(c.rights, c.user);
    EXPECT_EQ(rowsOf(&startup::mainMenu), c.rows) << c.rights << "/" << c.user;
  }
}

TEST_F(Entry, DocumentsAndAdministrationMenusFollowTheRights) {
  logIn("0005", " 7");
  EXPECT_EQ(rowsOf(&startup::dowodyMenu),
            (Rows{"0 Powrót"_cp, "1 Wprowadzanie dowodów"_cp, "2 Generator dowodów z modułów"_cp,
                  "3 Generator PK z zaksięgowanych dowodów"_cp, "4 Próbne księgowanie"_cp}));
  EXPECT_EQ(rowsOf(&startup::probksieMenu), (Rows{"0 Powrót"_cp, "1 Raporty finansowe", "2 Wydruki"}));
  EXPECT_EQ(rowsOf(&startup::adminMenu),
            (Rows{"0 Powrót"_cp, "1 Parametry drukarki", "2 Ustawianie kolorów"_cp, "3 Definiowanie klawiszy",
                  "4 Ustawianie hasła"_cp, "5 Parametry dodatkowe", "6 Wybór roku-bieżący/archiwalny"_cp,
                  "7 Obsługa kodów"_cp, "S Obsługa poczty"_cp, "E Współpraca z Excelem"_cp,
                  "I Informacja o module"_cp}));

  logIn("0004", " 7");
  EXPECT_EQ(rowsOf(&startup::dowodyMenu).size(), 9u);
  EXPECT_EQ(rowsOf(&startup::dowodyMenu)[7], "7 Próbne księgowanie"_cp);
  Rows admin = rowsOf(&startup::adminMenu);
  ASSERT_EQ(admin.size(), 15u);
  EXPECT_EQ(admin[10], "0 Czyszczenie kont rozrachunkowych");
  EXPECT_EQ(admin[11], "P Przeniesienie danych kontrahentów"_cp);

  // An archival year: no clean-up of settlement accounts, no copying of counterparties.
  eval::varSet("FKARCHIWUM", Value(true));
  admin = rowsOf(&startup::adminMenu);
  EXPECT_EQ(admin.size(), 13u);
  EXPECT_EQ(admin[10], "S Obsługa poczty"_cp);

  // No access at all: the administration keeps its three ungated entries.
  logIn("0006", " 7");
  EXPECT_EQ(rowsOf(&startup::adminMenu), (Rows{"0 Powrót"_cp, "S Obsługa poczty"_cp, "E Współpraca z Excelem"_cp,
                                                "I Informacja o module"_cp}));
  EXPECT_EQ(rowsOf(&startup::prKsoMenu), (Rows{"0 Powrót"_cp}));
}

TEST_F(Entry, PrintoutMenusStartWithReturnAndKeepTheirTexts) {
  Rows kso = rowsOf(&startup::prKsoMenu);
  ASSERT_EQ(kso.size(), 9u);
  EXPECT_EQ(kso[0], "0 Powrót"_cp);
  EXPECT_EQ(kso[8].size(), 42u);  // the plan of accounts entry is padded
  eval::varSet("MEMMC", Value("202601"));
  eval::varSet("MEMMM", Value("03"));
  EXPECT_EQ(startup::prRozobrMenu().title, "ROZLICZENIE OBROTÓW ZA MIESIĄC MARZEC"_cp);
  eval::varSet("MEMMC", Value("202607"));
  EXPECT_EQ(startup::prRozobrMenu().title, "ROZLICZENIE OBROTÓW ZA MIESIĄC WRZESIEŃ"_cp);
}

// ---------------------------------------------------------------------------
// The menus on the screen.

TEST_F(Entry, WalkThroughTheMenusWithTheKeyWordAndEndTheWork) {
  // "1" of the key word opens the documents menu; it is shown below and right of
  // the main menu; Esc goes back; Esc in the main menu asks to end the work.
  ui::SETKBUFFER("KEYB=1");
  keys(std::string(ui::test::kSnap) + "{Esc}" + ui::test::kSnap + "{Esc}" + ui::test::kSnap + "{Enter}");
  EXPECT_EQ(startup::MENUAD(true, -1, 0, 0), 1);
  ASSERT_EQ(snaps.shots.size(), 3u);
  Rows dowody = menuRows(snaps.shots[0], 6, 12);  // main menu at 3,2; entry "1" at row 5
  EXPECT_EQ(dowody.front(), "0 Powrót"_cp);
  EXPECT_EQ(dowody.back(), "8 Kasowanie dowodów PK"_cp);
  EXPECT_NE(snaps.shots[0][6].find("DOWODY KSIĘGOWE"_cp), std::string::npos);

  Rows main = menuRows(snaps.shots[1], 3, 2);
  EXPECT_EQ(main.size(), 8u);
  EXPECT_EQ(main.front(), "0 Zakończenie pracy modułu"_cp);
  EXPECT_EQ(main.back(), "A Administracja");
  // The information box: right-aligned four columns from the edge, ending two rows above the bottom.
  EXPECT_EQ(snaps.shots[1][22].substr(41, 35), "\xc0" + std::string(33, '\xc4') + "\xd9");
  EXPECT_NE(snaps.shots[1][21].find("Poziom uprawnień: 0"_cp), std::string::npos);
  EXPECT_NE(snaps.shots[1][20].find("Administrator ( 0)"), std::string::npos);
  EXPECT_NE(snaps.shots[1][16].find("Firma Demo"), std::string::npos);

  bool asked = false;
  for (const auto& r : snaps.shots[2]) asked |= r.find("Koniec pracy modułu VOREVOR ?"_cp) != std::string::npos;
  EXPECT_TRUE(asked);
  // The end of work: the window's geometry kept, the logged-in mark cleared.
  EXPECT_FALSE(session::GETWINPROPERTY().isNil());
  EXPECT_FALSE(loggedIn());
}

// A register of a menu opens from its group: the group is loaded (it describes
// its members: the administration's -2 is the plan of synthetic accounts, the
// documents' -11 the document entry), then the member opens in the register
// service. Without the group's part the notice says the function is missing.
TEST_F(Entry, MenuRegistersOpenFromTheirGroups) {
  // "2 Słowniki-ewidencja" and "3 Definicje słowników" are the program's own
  // registers: each opens its tables (here the open service offers to create
  // the missing table; Esc declines).
  for (const char* entry : {"2", "3"}) {
    snaps.shots.clear();
    keys(std::string(entry) + ui::test::kSnap + "{Esc}{Esc}{Esc}{Esc}");
    startup::AD_OBSKOD(false, -1, 0, 0);
    bool asked = false;
    for (const auto& r : snaps.shots.at(0)) asked |= r.find("SLOW") != std::string::npos;
    EXPECT_TRUE(asked) << entry;
  }
  // The journal kinds are the program's own register: it opens the journals
  // (here the open service offers to create the missing table; Esc declines).
  snaps.shots.clear();
  keys(std::string("4") + ui::test::kSnap + "{Esc}{Esc}{Esc}{Esc}");
  startup::AD_OBSKOD(false, -1, 0, 0);
  bool journals = false;
  for (const auto& r : snaps.shots.at(0)) journals |= r.find("RDZIENN.DBF") != std::string::npos;
  EXPECT_TRUE(journals);
  registers::EWGRCLEAR();
}

TEST_F(Entry, AnsweringNoKeepsTheMenuAndItsEntriesStillWork) {
  // "0", then "Nie"; "A" reaches the administration, whose "2 Parametry
  // drukarki" opens the printer setup (no printers here: it says so, Esc
  // leaves it); "0" back, "0" and "Tak" end the work.
  keys(std::string("0{Right}{Enter}A2") + ui::test::kSnap + "{Esc}00{Enter}");
  EXPECT_EQ(startup::MENUAD(false, -1, 0, 0), 1);
  bool said = false;
  for (const auto& r : snaps.shots.at(0)) said |= r.find("Brak zdefiniowanych drukarek."_cp) != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_FALSE(loggedIn());
}

// The report generator on the trial data is reached directly from the trial
// posting's menu and first checks the trial folder (there is none here); the
// runs over packages are the booking package's, reached directly: the path
// dialog shows.
TEST_F(Entry, TrialMenuReachesTheGeneratorAndThePackageRuns) {
  // Documents: 6 (the path dialog, left with Esc); trial posting (7): 2 (no
  // catalogue: nothing to mark, which it says), 3 (the path dialog again) and
  // 5 (the trial folder refused); then back and the end of work.
  const std::string snap = ui::test::kSnap;
  keys("16" + snap + "{Esc}" "72" + snap + "{Enter}" "3" + snap + "{Esc}" "5" + snap + "{Enter}" "00" "0{Enter}");
  EXPECT_EQ(startup::MENUAD(false, -1, 0, 0), 1);
  bool refused = false;
  for (const auto& r : snaps.shots.at(3))
    refused |= r.find("Brak zbiorów wymaganych podczas obsługi próbnego księgowania."_cp) != std::string::npos;
  EXPECT_TRUE(refused);
  int dialogs = 0;
  for (const auto& shot : snaps.shots)
    for (const auto& r : shot)
      if (r.find("Wskazanie nowego pliku PACZKA.DBF") != std::string::npos) {
        ++dialogs;
        break;
      }
  EXPECT_EQ(dialogs, 2);
  ASSERT_EQ(snaps.shots.size(), 4u);
  bool none = false;
  for (const auto& r : snaps.shots[1]) none |= r.find("Brak paczek do zaksięgowania."_cp) != std::string::npos;
  EXPECT_TRUE(none);
}

TEST_F(Entry, KeysThatLeadNowhereLeaveTheMenuWaiting) {
  ui::SETKBUFFER("KEYB=ZQ9");
  keys("");
  EXPECT_THROW(startup::MENUAD(false, -1, 0, 0), KeysRanOut);
  EXPECT_EQ(ui::menuKeys(), "Q9");  // one key per menu shown
  EXPECT_TRUE(loggedIn());
}

TEST_F(Entry, AClearedRunFlagShowsTheMenuAgainWithoutRunningTheEntry) {
  // A hot key that clears WSK_KON and pushes Enter, as the memo toggle does.
  console::setKey(console::K_CTRL_F10, Value(eval::makeBlock([](Args&) {
                    eval::varSet("WSK_KON", Value(false));
                    console::pushKey(console::K_ENTER);
                    return Value();
                  })));
  keys("{Ctrl+F10}{Esc}{Enter}");
  EXPECT_EQ(startup::MENUAD(false, -1, 0, 0), 1);
  EXPECT_FALSE(loggedIn());  // asked once: a second question would find no key
  EXPECT_TRUE(eval::varGet("WSK_KON").logical());
}

TEST_F(Entry, EndOfWork) {
  // Started by the launcher (a launcher runs for the user): no question.
  {
    zux::testing::Holder launcher([] { return os::holdLauncher(); });
    ASSERT_TRUE(launcher.took());
    keys("");
    EXPECT_TRUE(startup::KONIECPRACY());
    EXPECT_FALSE(loggedIn());
    launcher.release();
  }
  logIn();

  // A register window still open: refused, with the list of the open ones.
  {
    eval::varSet("FLAGMTEWID", Value(true));
    std::promise<void> close;
    std::shared_future<void> closed = close.get_future().share();
    registers::EWGRADD(-3, Value(eval::makeBlock([closed](Args&) {
                         closed.wait();
                         return Value();
                       })),
                       Value("PLAN KONT"), std::nullopt, Value(), std::nullopt);
    os::ScopeGuard gone([&] {
      close.set_value();
      registers::joinRegisterWindows();
      registers::EWGRCLEAR();
      eval::varSet("FLAGMTEWID", Value(false));
    });
    registers::MTEWGRDO(-3);
    console::showTopWindow(0);
    keys(std::string(ui::test::kSnap) + "{Esc}");
    EXPECT_FALSE(startup::KONIECPRACY());
    bool listed = false;
    for (const auto& r : snaps.shots.at(0)) listed |= r.find("PLAN KONT") != std::string::npos;
    EXPECT_TRUE(listed);
    EXPECT_TRUE(loggedIn());
  }

  // "Nie" and Esc keep the module running.
  for (const char* k : {"{Right}{Enter}", "{Esc}"}) {
    keys(k);
    EXPECT_FALSE(startup::KONIECPRACY()) << k;
  }
  EXPECT_TRUE(loggedIn());
}

// ---------------------------------------------------------------------------
// The start-up loop.

// The start-up loop on a demo installation: the administrator without a
// password, one firm with one data set for 2026.
class StartUp : public Entry {
 protected:
  void SetUp() override {
    Entry::SetUp();
    oldCwd = std::filesystem::current_path();
    session::setHashIterations(10);
    freshInstallation();
  }
  void TearDown() override {
    std::filesystem::current_path(oldCwd);
    Entry::TearDown();
  }
  // Nobody logged in, nothing chosen, and the installation built anew; the
  // program works in a folder of its own.
  void freshInstallation() {
    xbase::workspace().closeAll();
    session::REGCLEARLOGGEDUSER(Value("ADMIN"), Value(4));
    session::resetLogin();
    session::resetStarter();
    session::SETDRVRNEW({});
    std::filesystem::current_path(oldCwd);
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(e.path());
    tools::DemoResult r = tools::createDemoInstallation(2026);
    ASSERT_TRUE(r.ok) << text::toUtf8(r.message);
    xbase::workspace().closeAll();
    std::filesystem::create_directories(dir.path() / "praca");
    std::filesystem::current_path(dir.path() / "praca");
    definePrinter();
  }
  // The exit status: the program's end (0 after the loop), or the session's end
  // of a step that cannot go on.
  int run(const std::string& key = {}) {
    try {
      startup::FKADM(Value(), Value(), key.empty() ? Value() : Value(key));
    } catch (const Quit& q) {
      return q.status;
    } catch (const Ended& e) {
      return 100 + e.status;
    } catch (const KeysRanOut&) {
      for (const auto& r : ui::test::shownRows(0, 24)) std::fprintf(stderr, "%s\n", text::toUtf8(r).c_str());
      throw;
    }
    return -1;
  }
  bool shot(std::size_t i, const std::string& text) const {
    if (i >= snaps.shots.size()) return false;
    for (const auto& r : snaps.shots[i])
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path oldCwd;
};

TEST_F(StartUp, LogsInChoosesTheDataSetShowsTheMenuAndEndsAfterIt) {
  // The login; "1" of the key word opens the documents menu; Esc goes back to
  // the main menu, where "0" and "Tak" end the work; the loop then ends the
  // program (the login happens once).
  keys(std::string("ADMIN{Enter}") + ui::test::kSnap + "{Esc}0{Enter}");
  EXPECT_EQ(run("keyb=1"), 0);
  EXPECT_TRUE(shot(0, "DOWODY KSIĘGOWE"_cp));
  EXPECT_TRUE(shot(0, "Zestaw danych:Finanse"));
  EXPECT_EQ(session::USER_IDENT(), "ADMIN");
  EXPECT_EQ(eval::varGet("FKMC").text(), "202601");
  EXPECT_EQ(eval::varGet("FKMM").text(), data::memmm());
  EXPECT_EQ(eval::varGet("NS_R").text(), "A");
  EXPECT_FALSE(loggedIn());  // the end of work cleared the mark
}

TEST_F(StartUp, AFailedStepEndsTheProgramWithoutTheMenu) {
  namespace fs = std::filesystem;
  struct Case {
    const char* step;
    std::function<void(const fs::path& root)> breakIt;
    std::string keys;
    int status;
  } cases[] = {
      {"login", [](const fs::path&) {}, "{Esc}", session::kExitStartFailed},
      {"data set", [](const fs::path& root) { fs::remove(root / "RV" / "INSTAL" / "SETHEADS.DBF"); },
       "ADMIN{Enter}{Enter}", session::kExitStartFailed},
      {"settings", [](const fs::path& root) {
         for (const auto& e : fs::recursive_directory_iterator(root))
           if (e.path().filename() == "FKWZOR.DBF") fs::remove(e.path());
       }, "ADMIN{Enter}{Enter}", 100 + session::kExitStartFailed},
  };
  for (const Case& c : cases) {
    freshInstallation();
    c.breakIt(dir.path());
    keys(c.keys);
    // The message of the step that fails is answered; had the main menu come, it
    // would wait for a key the script does not have.
    EXPECT_EQ(run(), c.status) << c.step;
  }
}

// The width template in the data set's "00_FIN" folder, as installed: built
// from widths and completed by the open service with the module's other columns.
class WidthTemplate : public Entry {
 protected:
  void SetUp() override {
    Entry::SetUp();
    session::Descriptor set;
    set.classes.push_back({"00_FIN", session::ClassInfo{"\\RV\\FK\\", 0, "", "00_FIN"}});
    session::SETDRVRNEW(set);
    data::Widths w;
    for (int i = 0; i < data::kWidthCount; ++i) w[static_cast<data::Width>(i)] = 8;
    w[data::Width::K] = 13;
    w[data::Width::W] = 17;
    w[data::Width::GR] = 2;
    std::filesystem::create_directories(dir.path() / "RV" / "FK");
    xbase::Workspace::create((dir.path() / "RV" / "FK" / "FKWZOR.DBF").string(), data::fkwzorStructure(w));
    ASSERT_TRUE(data::TAVOOPEN(125, {}, "P"));
    data::TAVOCLOSE(125);
  }
};

TEST_F(WidthTemplate, RepairKeepsTheOldTableAndRefusesZeroWidths) {
  data::Widths w;
  for (int i = 0; i < data::kWidthCount; ++i) w[static_cast<data::Width>(i)] = 5;
  w[data::Width::K] = 15;
  w[data::Width::W] = 17;
  w[data::Width::GR] = 2;
  data::declareWidthVariables();
  data::setWidthVariables(w);
  EXPECT_TRUE(startup::POPRAW_WZOR());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "RV" / "FK" / "FKWZOR.OLD"));
  EXPECT_EQ(data::dlK(), 15);
  Value awzor = eval::varGet("AWZOR");
  ASSERT_TRUE(awzor.isArray());
  EXPECT_EQ(awzor.array()->items.front().array()->items[0].text(), "BOMA");

  w[data::Width::T] = 0;
  data::setWidthVariables(w);
  keys(std::string(ui::test::kSnap) + "{Enter}");
  EXPECT_FALSE(startup::POPRAW_WZOR());
  bool said = false;
  for (const auto& r : snaps.shots.at(0)) said |= r.find("WYMIANA ZBIORU WZORCOWEGO PRZERWANA.") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
