// The list of definitions: titles from the title caches (made when missing),
// Del with its seven files, the create entry with the name and width rules,
// copying, and the list of print files.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/os/files.hpp"
#include "repgen/list.hpp"
#include "repgen/menu.hpp"
#include "repgen_fixture.hpp"

namespace zux::repgen::test {
namespace {

namespace fs = std::filesystem;

class Listing : public RepgenTest {
 protected:
  std::string folder() const { return testing::LedgerYear::host(definitionFolder()); }
  std::string file(const std::string& name) const { return os::findNoCase(folder() + name); }
  bool has(const std::string& name) const { return fs::exists(file(name)); }
  std::string screen() const {
    std::string s;
    for (int r = 0; r < console::desktopRows(); ++r) s += console::shownRowUtf8(r) + "\n";
    return s;
  }
  // The list run with the keys; what it returned.
  std::string list(const std::string& script) {
    keys(script);
    return GR_CHOICE(false, 1);
  }
  // Where the keys run out the screen is kept in `shown` and Esc given.
  void keepScreenAtTheEnd() {
    console::setInputEndedHandler([this]() -> int {
      shown = screen();
      return console::K_ESC;
    });
  }
  std::string shown;
};

TEST_F(Listing, TitlesComeFromTheCachesMadeWhenMissing) {
  definition("A", "Aktywa", 80, {{.lp = 1, .formula = "1"}}, {"x"});
  definition("B", "Bilans", 80, {{.lp = 1, .formula = "1"}}, {"x"});
  definition("C", "Cele", 80, {{.lp = 1, .formula = "1"}}, {"x"});
  // A cache of another letter case is the definition's own.
  ASSERT_TRUE(eval::writeMemFile(folder() + "c.ora", {{"ORANAZWA", Value("Male litery")}, {"ORASTR", Value(999)},
                                                      {"ORAWIERSZ", Value(999)}, {"ORAKOLUMN", Value(80)}}));
  ASSERT_TRUE(eval::writeMemFile(folder() + "A.ORA", {{"ORANAZWA", Value("Z pamieci")}, {"ORASTR", Value(999)},
                                                      {"ORAWIERSZ", Value(999)}, {"ORAKOLUMN", Value(80)}}));
  ASSERT_FALSE(has("B.ORA"));
  keepScreenAtTheEnd();
  keys("");
  EXPECT_EQ(GR_CHOICE(false, 1), "");
  EXPECT_NE(shown.find(text::toUtf8("UTWÓRZ  NOWĄ  DEFINICJĘ  RAPORTU"_cp)), std::string::npos) << shown;
  EXPECT_NE(shown.find("Z pamieci"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Bilans"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Aktywa"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Male litery"), std::string::npos) << shown;
  EXPECT_FALSE(fs::exists(folder() + "C.ORA"));
  ASSERT_TRUE(has("B.ORA"));
  std::optional<TitleCache> b = READ_ORA_FILE("B");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->title, "Bilans");
  EXPECT_EQ(b->page, 999);
  EXPECT_EQ(b->column, 80);
  // Enter on the second definition chooses it.
  EXPECT_EQ(list("{Down*2}{Enter}"), "B");
}

// A title cache is written without waiting for the disk: after a crash it may
// be empty, cut short or filled with zeros. The listing takes such a cache for
// a missing one and writes it again from the definition.
TEST_F(Listing, TornTitleCachesAreMadeAgain) {
  definition("A", "Aktywa", 80, {{.lp = 1, .formula = "1"}}, {"x"});
  ASSERT_TRUE(MAKE_ORA_FILE("A"));
  const std::string whole = os::readWholeFile(file("A.ORA")).value();
  const std::size_t title = 32 + std::string("Aktywa").size() + 1, number = 32 + 8;
  std::string garbled = whole;
  garbled[title + 11] = 'X';  // the second entry's type
  const std::string torn[] = {
      "",
      whole.substr(0, 20),
      whole.substr(0, title),
      whole.substr(0, title + number),
      whole.substr(0, title + 3 * number - 5),
      std::string(whole.size(), '\0'),
      garbled,
  };
  for (const std::string& bytes : torn) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    std::ofstream(file("A.ORA"), std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(READ_ORA_FILE("A"));
    keepScreenAtTheEnd();
    keys("");
    EXPECT_EQ(GR_CHOICE(false, 1), "");
    EXPECT_NE(shown.find("Aktywa"), std::string::npos) << shown;
    std::optional<TitleCache> made = READ_ORA_FILE("A");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->title, "Aktywa");
    EXPECT_EQ(made->page, 999);
    EXPECT_EQ(made->column, 80);
  }
}

TEST_F(Listing, DelRemovesTheSevenFilesAndKeepsTheBackups) {
  definition("KASUJ", "Do skasowania", 80, {{.lp = 1, .formula = "1"}}, {"x"});
  definition("ZOSTAJE", "Zostaje", 80, {{.lp = 1, .formula = "1"}}, {"x"});
  ASSERT_TRUE(UST_ZBIOR("KASUJ", "0"));
  std::ofstream(folder() + "KASUJ.RX3") << "x";
  answers = {1};  // "T"
  EXPECT_EQ(list("{Down}{Del}{Esc}"), "");
  EXPECT_EQ(alerts, std::vector<std::string>{" Czy skasować raport ? (T/N) "_cp});
  for (const char* f : {"KASUJ.RIF", "KASUJ.ORA", "KASUJ.EDY", "KASUJ.EX1", "KASUJ.RX1", "KASUJ.RX2", "KASUJ.RX3"})
    EXPECT_FALSE(has(f)) << f;
  for (const char* f : {"KASUJ.{RI", "KASUJ.{X1", "KASUJ.{X2", "KASUJ.{X3", "ZOSTAJE.RIF", "ZOSTAJE.EDY"})
    EXPECT_TRUE(has(f)) << f;
  // "N" keeps it.
  answers = {2};
  EXPECT_EQ(list("{Down}{Del}{Down}{Enter}"), "ZOSTAJE");
  EXPECT_TRUE(has("ZOSTAJE.RIF"));
}

TEST_F(Listing, ANewDefinitionsNameAndWidthAreChecked) {
  definition("ISTNIEJE", "Istnieje", 80, {{.lp = 1, .formula = "1"}}, {"x"});
  struct Case {
    const char* typed;
    std::string said;  // "" accepted
  };
  const std::vector<Case> cases = {
      {"1ABC", "Nazwa zbioru musi zaczynać się od litery."_cp},
      {"A.B", "Nazwa zbioru nie może zawierać znaków \"\\\", \"/\" ani \".\"."_cp},
      {"A/B", "Nazwa zbioru nie może zawierać znaków \"\\\", \"/\" ani \".\"."_cp},
      {"A\\B", "Nazwa zbioru nie może zawierać znaków \"\\\", \"/\" ani \".\"."_cp},
  };
  for (const Case& c : cases) {
    alerts.clear();
    // The create entry, the refused name, then Esc on the name and on the list.
    EXPECT_EQ(list(std::string("{Enter}") + c.typed + "{Enter}{Esc}{Esc}"), "") << c.typed;
    ASSERT_EQ(alerts.size(), 1u) << c.typed << said();
    EXPECT_EQ(alerts[0], c.said) << c.typed;
  }
  // An accepted name, not copied ("N"), a width outside 80 to 140, then 81.
  alerts.clear();
  answers = {2};
  EXPECT_EQ(list("{Enter}nowy{Enter}{Ctrl+Y}79{Enter}{Ctrl+Y}81{Enter}"), "NOWY") << said();
  EXPECT_EQ(alerts, (std::vector<std::string>{" Czy  kopiować  istniejącą  definicję ?"_cp,
                                               "Szerokość raportu musi być liczbą od 80 do 140."_cp}));
  closeDefinition();
  Header h = definitionHeader("NOWY");
  EXPECT_TRUE(h.present);
  EXPECT_EQ(h.width, 81);
  // An existing name: said so, and it is the one chosen.
  alerts.clear();
  answers = {2};
  EXPECT_EQ(list("{Enter}istnieje{Enter}"), "ISTNIEJE");
  EXPECT_EQ(alerts.back(), "Zbiór \""_cp + definitionFolder() + "ISTNIEJE.RIF\" już istnieje."_cp);
}

TEST_F(Listing, ACopyTakesTheDefinitionItsImageAndTitle) {
  definition("WZOR", "Wzor", 80, {{.lp = 1, .formula = "1", .page = 1, .line = 1, .column = 1}}, {"x"});
  ASSERT_TRUE(MAKE_ORA_FILE("WZOR"));
  answers = {1};  // "T": copy
  // The list of the copy has no create entry: Enter takes the only definition.
  EXPECT_EQ(list("{Enter}kopia{Enter}{Enter}"), "KOPIA") << said();
  for (const char* ext : {".RIF", ".EDY", ".ORA"})
    EXPECT_EQ(testing::readFile(file(std::string("WZOR") + ext)), testing::readFile(file(std::string("KOPIA") + ext)))
        << ext;
  // Onto an existing name: refused.
  alerts.clear();
  answers = {1};
  keys("{Enter}");
  EXPECT_FALSE(KOP_DEF("KOPIA"));
  EXPECT_EQ(alerts.back(), "Zbiór o tej nazwie już istnieje.Proszę podać inną nazwę."_cp);
}

TEST_F(Listing, PrintFilesAreListedAndDeleted) {
  std::ofstream("RAPORT.PRN") << "abc";
  std::ofstream("inny.prn") << "abcdef";
  keepScreenAtTheEnd();
  keys("{Down}");
  EXPECT_EQ(GR_CHOICE(true, 1), "");
  EXPECT_NE(shown.find(text::toUtf8("NAZWA    DŁUGOŚĆ DATA    GODZ."_cp)), std::string::npos) << shown;
  EXPECT_NE(shown.find("INNY           6 "), std::string::npos) << shown;
  EXPECT_NE(shown.find("RAPORT         3 "), std::string::npos) << shown;
  keys("{Down}{Enter}");
  EXPECT_EQ(GR_CHOICE(true, 1), "RAPORT");
  answers = {1};
  keys("{Del}");
  EXPECT_EQ(GR_CHOICE(true, 1), "");
  EXPECT_FALSE(fs::exists("inny.prn"));
  EXPECT_TRUE(fs::exists("RAPORT.PRN"));
}

}  // namespace
}  // namespace zux::repgen::test
