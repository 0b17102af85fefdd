// The program entry and the menus with the login, data-set and session services
// faked by name: which mode a command line reaches, the error box of an unknown
// word, the menu rows a user sees for his rights, a walk through the menus with
// keys and the KEYB= word, and the end of work.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/open.hpp"
#include "data/widths.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "startup/entry.hpp"
#include "startup/menus.hpp"
#include "support/temp_dir.hpp"
#include "ui/menu.hpp"
#include "ui/screen_rows.hpp"
#include "ui/setup.hpp"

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

// The services of the login, data-set and session parts, faked by name; every
// call is counted and its arguments kept.
struct Fakes {
  std::string rights = "0000000000";  // digit 4 is the finance system
  std::string userNumber = " 0";
  bool shell = false;
  std::vector<bool> starter{true};  // answers of STARTER, call by call; false after
  bool dataSet = true;
  bool settings = true;
  Value openWindows;
  std::map<std::string, std::vector<Args>> calls;

  int level() const {
    char c = rights.size() >= 4 ? rights[3] : '6';
    return c == ' ' ? 0 : c - '0';
  }
  void fake(const std::string& name, std::function<Value(Args&)> fn) {
    eval::registerFunction(name, [this, name, fn](Args& a) {
      calls[name].push_back(a);
      return fn(a);
    });
  }
  void install() {
    fake("USER_RIGHT", [this](Args& a) { return Value(level() < 6 && level() <= int(a[0].number())); });
    fake("USER_STR", [this](Args&) { return Value(userNumber); });
    fake("USER_LEVEL", [this](Args&) { return Value(level()); });
    fake("USER_NAME", [](Args&) { return Value("Administrator"); });
    fake("USER_IDENT", [](Args&) { return Value("ADMIN"); });
    fake("GCFGNS", [](Args&) { return Value("FK"); });
    fake("GCFGNSS", [](Args&) { return Value("VOREVOR"); });
    fake("GCFGNSSS", [](Args&) { return Value("RV - F I N A N S E"); });
    fake("SETDRVRPAR", [](Args& a) {
      static const char* const names[] = {"Firma Demo", "ul. Prosta 1", "00-001 Warszawa"};
      int n = int(a[0].number());
      return n >= 7 && n <= 9 ? Value(names[n - 7]) : Value("");
    });
    fake("IS_SHELL", [this](Args&) { return Value(shell); });
    fake("CHECKMTEWID", [this](Args&) { return openWindows; });
    fake("ENDREJMOD", [](Args&) { return Value(true); });
    fake("CHNGUSER", [](Args&) { return Value(true); });
    fake("SETWINPROPERTY", [](Args&) { return Value(true); });
    fake("STARTER", [this](Args&) {
      std::size_t n = calls["STARTER"].size();
      return Value(n <= starter.size() && starter[n - 1]);
    });
    fake("SETDRVRGET", [this](Args&) { return Value(dataSet); });
    fake("UST3_ZEST", [this](Args&) { return Value(settings); });
    fake("UST_ZEST", [](Args&) { return Value(true); });
  }
  int count(const std::string& name) { return static_cast<int>(calls[name].size()); }
};

class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    eval::clearVariables();
    console::openHeadless(25, 80);
    console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
    ui::setupUi();
    fakes.install();
    startup::registerEntryFunctions();
    startup::declareEntryGlobals(false);
    startup::setFinishHandler([](int status) { throw Quit{status}; });
    ui::SETKBUFFER("");
    snaps.install();
  }
  void TearDown() override {
    startup::setFinishHandler(nullptr);
    ui::SETKBUFFER("");
    console::closeConsole();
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
  Fakes fakes;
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
  std::vector<Args> seen;
  // (The reports mode "WY" is the reports' own start-up: the end-to-end tests run it.)
  for (const char* mode : {"FKADM", "PK"})
    eval::registerFunction(mode, [&seen, mode](Args& a) {
      seen.push_back(Args{Value(mode), a.size() ? a[a.size() - 1] : Value()});
      return Value();
    });
  struct Case {
    Value first, second;
    const char* mode;
    Value keyWord;
  } cases[] = {
      {Value(), Value(), "FKADM", Value()},
      {Value("KEYB=12"), Value(), "FKADM", Value("KEYB=12")},
      {Value("KEYB=12"), Value("KEYB=3"), "FKADM", Value("KEYB=12")},
      {Value("pK"), Value("KEYB=2"), "PK", Value("KEYB=2")},
  };
  for (const Case& c : cases) {
    seen.clear();
    EXPECT_EQ(startup::FK(c.first, c.second), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0][0].text(), c.mode);
    EXPECT_EQ(seen[0][1].isNil(), c.keyWord.isNil());
    if (!c.keyWord.isNil()) { EXPECT_EQ(seen[0][1].text(), c.keyWord.text()); }
  }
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
    fakes.rights = c.rights;
    fakes.userNumber = c.user;
    EXPECT_EQ(rowsOf(&startup::mainMenu), c.rows) << c.rights << "/" << c.user;
  }
}

TEST_F(Entry, DocumentsAndAdministrationMenusFollowTheRights) {
  fakes.userNumber = " 7";
  fakes.rights = "0005";
  EXPECT_EQ(rowsOf(&startup::dowodyMenu),
            (Rows{"0 Powrót"_cp, "1 Wprowadzanie dowodów"_cp, "2 Generator dowodów z modułów"_cp,
                  "3 Generator PK z zaksięgowanych dowodów"_cp, "4 Próbne księgowanie"_cp}));
  EXPECT_EQ(rowsOf(&startup::probksieMenu), (Rows{"0 Powrót"_cp, "1 Raporty finansowe", "2 Wydruki"}));
  EXPECT_EQ(rowsOf(&startup::adminMenu),
            (Rows{"0 Powrót"_cp, "1 Parametry drukarki", "2 Ustawianie kolorów"_cp, "3 Definiowanie klawiszy",
                  "4 Ustawianie hasła"_cp, "5 Parametry dodatkowe", "6 Wybór roku-bieżący/archiwalny"_cp,
                  "7 Obsługa kodów"_cp, "S Obsługa poczty"_cp, "E Współpraca z Excelem"_cp,
                  "I Informacja o module"_cp}));

  fakes.rights = "0004";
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
  fakes.rights = "0006";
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
  EXPECT_EQ(fakes.count("ENDREJMOD"), 1);
  EXPECT_EQ(fakes.count("CHNGUSER"), 1);
  EXPECT_EQ(fakes.count("SETWINPROPERTY"), 1);
}

TEST_F(Entry, AnsweringNoKeepsTheMenuAndTheLaterPartsSayTheyAreMissing) {
  // "0", then "Nie"; "2" reaches the ledger registers, which are not there yet;
  // "0" and "Tak" end the work.
  keys(std::string("0{Right}{Enter}2") + ui::test::kSnap + "{Enter}0{Enter}");
  EXPECT_EQ(startup::MENUAD(false, -1, 0, 0), 1);
  bool said = false;
  for (const auto& r : snaps.shots.at(0)) said |= r.find("Funkcja niedostępna w tej wersji programu."_cp) != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(fakes.count("ENDREJMOD"), 1);
}

TEST_F(Entry, KeysThatLeadNowhereLeaveTheMenuWaiting) {
  ui::SETKBUFFER("KEYB=ZQ9");
  keys("");
  EXPECT_THROW(startup::MENUAD(false, -1, 0, 0), KeysRanOut);
  EXPECT_EQ(ui::menuKeys(), "Q9");  // one key per menu shown
  EXPECT_EQ(fakes.count("ENDREJMOD"), 0);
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
  EXPECT_EQ(fakes.count("ENDREJMOD"), 1);  // asked once, not twice
  EXPECT_TRUE(eval::varGet("WSK_KON").logical());
}

TEST_F(Entry, EndOfWork) {
  // Started by the launcher: no question.
  fakes.shell = true;
  keys("");
  EXPECT_TRUE(startup::KONIECPRACY());
  EXPECT_EQ(fakes.count("ENDREJMOD"), 1);

  // Register windows still open: refused, with their list.
  fakes.openWindows = Value::array({Value("PLAN KONT")});
  keys(std::string(ui::test::kSnap) + "{Esc}");
  EXPECT_FALSE(startup::KONIECPRACY());
  bool listed = false;
  for (const auto& r : snaps.shots.at(0)) listed |= r.find("PLAN KONT") != std::string::npos;
  EXPECT_TRUE(listed);
  EXPECT_EQ(fakes.count("ENDREJMOD"), 1);

  // "Nie" and Esc keep the module running.
  fakes.openWindows = Value();
  fakes.shell = false;
  for (const char* k : {"{Right}{Enter}", "{Esc}"}) {
    keys(k);
    EXPECT_FALSE(startup::KONIECPRACY()) << k;
  }
  EXPECT_EQ(fakes.count("ENDREJMOD"), 1);
}

// ---------------------------------------------------------------------------
// The start-up loop.

class StartUp : public Entry {
 protected:
  void SetUp() override {
    Entry::SetUp();
    os::setRoot(dir.str());
    data::installOpenService();
    data::setClassFolderResolver([](std::string_view cls) -> std::optional<std::string> {
      if (cls == "00_FIN") return std::string("\\RV\\FK\\");
      return std::nullopt;
    });
    data::Widths w;
    for (int i = 0; i < data::kWidthCount; ++i) w[static_cast<data::Width>(i)] = 8;
    w[data::Width::K] = 13;
    w[data::Width::W] = 17;
    w[data::Width::GR] = 2;
    std::filesystem::create_directories(dir.path() / "RV" / "FK");
    xbase::Workspace::create((dir.path() / "RV" / "FK" / "FKWZOR.DBF").string(), data::fkwzorStructure(w));
    // As installed: the template completed by the open service with the module's other columns.
    ASSERT_TRUE(data::TAVOOPEN(125, {}, "P"));
    data::TAVOCLOSE(125);
  }
  void TearDown() override {
    data::setClassFolderResolver(nullptr);
    os::setRoot("");
    Entry::TearDown();
  }
  int run(const std::string& key = {}) {
    try {
      startup::FKADM(Value(), Value(), key.empty() ? Value() : Value(key));
    } catch (const Quit& q) {
      return q.status;
    } catch (const KeysRanOut&) {
      for (const auto& r : ui::test::shownRows(0, 24)) std::fprintf(stderr, "%s\n", text::toUtf8(r).c_str());
      throw;
    }
    return -1;
  }
  zux::testing::TempDir dir;
};

TEST_F(StartUp, LogsInChoosesTheDataSetShowsTheMenuAndEndsAfterIt) {
  eval::varSet("MEMMC", Value("202601"));
  eval::varSet("MEMMM", Value("04"));
  keys("0{Enter}");
  EXPECT_EQ(run("keyb=1"), 0);
  EXPECT_EQ(fakes.count("STARTER"), 2);  // the second call refuses, which ends the program
  EXPECT_EQ(fakes.calls["STARTER"][0][0].number(), 4);
  EXPECT_EQ(fakes.calls["STARTER"][0][2].text(), "KEYB=1");
  EXPECT_TRUE(fakes.calls["SETDRVRGET"][0][1].logical());
  EXPECT_EQ(fakes.count("ENDREJMOD"), 1);
  EXPECT_EQ(eval::varGet("FKMC").text(), "202601");
  EXPECT_EQ(eval::varGet("FKMM").text(), "04");
  EXPECT_EQ(eval::varGet("NS_R").text(), "A");
}

TEST_F(StartUp, AFailedStepEndsTheProgramWithoutTheMenu) {
  struct Case {
    bool login, dataSet, settings;
    int starterCalls;
  } cases[] = {{false, true, true, 1}, {true, false, true, 2}, {true, true, false, 1}};
  for (const Case& c : cases) {
    fakes.calls.clear();
    fakes.starter = {c.login};
    fakes.dataSet = c.dataSet;
    fakes.settings = c.settings;
    keys("");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fakes.count("STARTER"), c.starterCalls);
    EXPECT_EQ(fakes.count("ENDREJMOD"), 0);
  }
}

TEST_F(StartUp, WidthTemplateRepairKeepsTheOldTableAndRefusesZeroWidths) {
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
