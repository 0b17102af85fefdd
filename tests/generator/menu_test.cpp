// The generator's menu on the program's set-up: its entries by the user's
// rights, the caller's identity given back on every way out of it, a run
// started from it, and the algorithm chooser.
#include "generator_fixture.hpp"
#include "platform/console/keys.hpp"
#include "session/session.hpp"
#include "startup/menus.hpp"
#include "ui/screen_rows.hpp"

namespace zux::generator::test {
namespace {

using Rows = std::vector<std::string>;

class Menu : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    snaps.install();
    session::GCFGNS("FK");
    session::GCFGNSS("VOREVOR");
    session::GCFGNSSS("RV - F I N A N S E");
    eval::varSet("NS_R", Value("A"));
    eval::varSet("MEN_UPR", Value(std::string(25, '5')));
  }
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  // The texts of a menu box whose top-left corner is at (row, col).
  static Rows menuRows(const std::vector<std::string>& shot, int row, int col) {
    Rows out;
    for (int r = row + 1; r < int(shot.size()); ++r) {
      std::string line = shot[std::size_t(r)];
      if (int(line.size()) <= col + 2) break;
      std::string cell = line.substr(std::size_t(col), 1);
      if (cell != "\xba" && cell != "\xb3") break;
      std::size_t end = line.find_first_of("\xba\xb3", std::size_t(col + 1));
      std::string t = line.substr(std::size_t(col + 2), end - std::size_t(col + 2));
      while (!t.empty() && t.back() == ' ') t.pop_back();
      out.push_back(t);
    }
    return out;
  }
  bool shown(const std::vector<std::string>& shot, const std::string& text) {
    for (const std::string& r : shot)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  ui::test::Snapshots snaps;
};

const Rows kAll = {"0 Powrót"_cp,
                   "1 Algorytmy Poleceń Księgowania"_cp,
                   "2 Tworzenie paczki PK",
                   "3 Kompensacja paczki",
                   "4 Zbiorcze generowanie/księgowanie paczek"_cp,
                   "5 Kopiowanie zbiorów"_cp,
                   "6 Kasowanie zbiorów"_cp};

// Level 5 sees the algorithms only, level 4 everything; without access only
// the administrator passes.
TEST_F(Menu, TheEntriesFollowTheRights) {
  struct Case {
    const char* rights;
    const char* user;
    Rows rows;
  } cases[] = {
      {"0004", " 7", kAll},
      {"0005", " 7", {"0 Powrót"_cp, "1 Algorytmy Poleceń Księgowania"_cp}},
      {"0006", " 7", {"0 Powrót"_cp}},
      {"0006", " 0", {"0 Powrót"_cp, "1 Algorytmy Poleceń Księgowania"_cp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rights) + "/" + c.user);
    logIn(c.rights, c.user);
    snaps.shots.clear();
    keys(std::string(ui::test::kSnap) + "{Esc}");
    PK(Value(false), Value(0), Value(0), Value(0), Value());
    ASSERT_EQ(snaps.shots.size(), 1u);
    EXPECT_EQ(menuRows(snaps.shots[0], 1, 10), c.rows);
  }
}

// From the documents menu: the generator's title while its menu runs; the
// caller's module code, names and mode when it is left, also when it is left
// by an error.
TEST_F(Menu, TheCallersIdentityComesBack) {
  keys(std::string("2") + ui::test::kSnap + "{Esc}{Esc}");
  startup::DOWODY(false, 0, 0, 0);
  ASSERT_EQ(snaps.shots.size(), 1u);
  EXPECT_NE(snaps.shots[0][0].find("GENERATOR POLECEŃ KSIĘGOWANIA"_cp), std::string::npos) << snaps.shots[0][0];
  EXPECT_EQ(menuRows(snaps.shots[0], 5, 20), kAll);
  auto same = [] {
    EXPECT_EQ(session::GCFGNS(), "FK");
    EXPECT_EQ(session::GCFGNSS(), "VOREVOR");
    EXPECT_EQ(session::GCFGNSSS(), "RV - F I N A N S E");
    EXPECT_EQ(eval::varGet("NS_R").text(), "A");
    EXPECT_EQ(eval::varGet("MEN_UPR").text(), std::string(25, '5'));
  };
  same();
  // The keys run out inside the generator's menu: the error leaves it, the identity comes back.
  keys("2");
  EXPECT_THROW(startup::DOWODY(false, 0, 0, 0), KeysRanOut);
  same();
}

// "2 Tworzenie paczki PK": the algorithm chosen from the list, the month
// confirmed, the package made and said so.
TEST_F(Menu, ARunFromTheMenu) {
  invoiceData();
  algorithm("FAKTURY", invoiceHeader(), {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO")});
  algorithm("BEZPLIKU", AlgHeader{}, {row("W", "\"1000000000000\"", "NETTO")});
  // The list of algorithms with their descriptions and keys.
  std::vector<std::string> list;
  console::setInputEndedHandler([&]() -> int {
    list = ui::test::shownRows(0, console::desktopRows() - 1);
    throw KeysRanOut();
  });
  keys("2");
  EXPECT_THROW(MENUPK(false, 0, 0, 0), KeysRanOut);
  console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
  EXPECT_TRUE(shown(list, "WYBÓR ALGORYTMU TWORZENIA PK"_cp));
  EXPECT_TRUE(shown(list, "Algorytm FAKTURY"));
  EXPECT_TRUE(shown(list, "Enter-wybór  ESC- powrót"_cp));
  // "BEZPLIKU" stands first; "F" moves to "FAKTURY".
  keys("2F{Enter}{Enter}");
  try {
    MENUPK(false, 0, 0, 0);
  } catch (const KeysRanOut&) {
  }
  EXPECT_EQ(packageLines().size(), 4u);
  ASSERT_GE(alerts.size(), 2u);
  EXPECT_EQ(alerts[alerts.size() - 2], "Paczka PK została utworzona."_cp);
  EXPECT_EQ(alerts.back(), "Przetwarzanie zakończone"_cp);

  // An algorithm without its input and output shows the header form; Esc there ends the run.
  alerts.clear();
  snaps.shots.clear();
  keys("2{Enter}{Alt+F12}{Esc}");
  try {
    MENUPK(false, 0, 0, 0);
  } catch (const KeysRanOut&) {
  }
  EXPECT_TRUE(alerts.empty());
  ASSERT_FALSE(snaps.shots.empty());
  EXPECT_TRUE(shown(snaps.shots.back(), " PARAMETRY ALGORYTMU  BEZPLIKU "));
}

// The chooser with the edit keys: Del deletes an algorithm after the question,
// Ins chooses a new one; without algorithms it says so, or with the edit keys
// makes the list and chooses a new one.
TEST_F(Menu, TheChooser) {
  EXPECT_EQ(WYBOR(false), std::nullopt);
  EXPECT_EQ(alerts.back(), "Brak zbiorów z algorytmami "_cp);
  EXPECT_EQ(WYBOR(true), std::optional<std::string>(""));
  EXPECT_TRUE(os::exists(file(algFolder(), "PAR.WZO")));

  algorithm("JEDEN", AlgHeader{}, {row("W", "\"1\"", "1")});
  algorithm("DWA", AlgHeader{}, {row("W", "\"1\"", "1")});
  answers = {1};  // "Rezygnacja"
  keys("{Down}{Del}{Esc}");
  EXPECT_EQ(WYBOR(true), std::nullopt);
  EXPECT_EQ(alerts.back(), "Wciśnięto klawisz Del;Czy chcesz skasować algorytm JEDEN?"_cp);
  EXPECT_TRUE(has(algFolder(), "JEDEN.ALG"));
  answers = {2};  // "Kasowanie"
  keys("{Down}{Del}{Enter}");
  EXPECT_EQ(WYBOR(true), std::optional<std::string>("DWA"));
  EXPECT_FALSE(has(algFolder(), "JEDEN.ALG"));
  int listed = 0;
  for (const auto& r : rows(file(algFolder(), "PAR.WZO"), {"NAZWA"})) listed += r[0] == "JEDEN";
  EXPECT_EQ(listed, 0);
  keys("{Ins}");
  EXPECT_EQ(WYBOR(true), std::optional<std::string>(""));
  keys("{Ins}{Enter}");
  EXPECT_EQ(WYBOR(false), std::optional<std::string>("DWA"));
}

}  // namespace
}  // namespace zux::generator::test
