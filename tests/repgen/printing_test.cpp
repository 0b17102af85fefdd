// Printing computed reports from the generator's menu: the page image with the
// values at their columns to a print file against a golden text, the density
// by the report's width on a printer with control codes, the stops (no header,
// an older header, values the image does not reach, an empty image) and Esc.
#include <gtest/gtest.h>

#include <fstream>

#include "output/printers.hpp"
#include "repgen/language.hpp"
#include "repgen/menu.hpp"
#include "repgen/printing.hpp"
#include "data/workdir.hpp"
#include "repgen_fixture.hpp"

namespace zux::repgen::test {
namespace {

class Printing : public RepgenTest {
 protected:
  // "1 Wydruk raportu", "2 Wydruk raportu", the definition chosen, then the
  // keys of the destinations; when they have run out the destinations, the
  // printing menu and the generator are left with Esc (nothing typed ahead
  // that the printing would take for an Esc of its own).
  void print(const std::string& title, const std::string& destination) {
    keys("12" + chooseDefinition(title) + destination);
    escapesAfterScript = 3;
    FKGRA(false, -1, 0, 0, false);
    EXPECT_EQ(escapesAfterScript, 0);
  }
  // To a new print file of the current folder (WYNIK.PRN).
  void printToFile(const std::string& title, const std::string& extra = "", const std::string& file = "WYNIK") {
    print(title, "{Right*2}{Enter}{Ctrl+Y}" + file + "{Enter}" + extra);
  }
  std::string printed(const std::string& name = "WYNIK.PRN") {
    std::ifstream in(root.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Two pages: a value on page 1, line 2, column 8 and one on page 2, line 3;
  // the image's text goes on after each placeholder.
  void twoPages() {
    definition("DWIE", "Dwie strony", 80,
               {{.lp = 1, .formula = "12345675/10", .page = 1, .line = 2, .column = 8, .picture = "999,999,999.99",
                 .kwota = "        1234567.50"},
                {.lp = 2, .formula = "RUB00001-1234000", .page = 2, .line = 3, .column = 17, .picture = "999,999.99",
                 .kwota = "            567.50"},
                {.lp = 3, .formula = "1", .kind = 'K', .page = 1, .line = 1, .column = 1, .picture = "9"}},
               {"RAPORT TESTOWY", "Kasa:  999,999,999.99 zl", "\fStrona druga", "linia 2", "Wynik:          999,999.99|"});
}
};

TEST_F(Printing, ValuesStandAtTheirColumnsAndTheTextGoesOnAfterThePicture) {
  twoPages();
  // Computed first ("1 Naliczanie raportu"), then printed from the open definition.
  keys("11" + chooseDefinition("Dwie strony") + "{Enter}2{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}");
  escapesAfterScript = 3;
  FKGRA(false, -1, 0, 0, false);
  EXPECT_TRUE(choices.empty());  // nothing asked but the list's choice
  EXPECT_TRUE(saidText("Wydruk został wykonany."_cp)) << said();
  EXPECT_EQ(printed(),
            "RAPORT TESTOWY\r\n"
            "Kasa:    1.234.567,50 zl"
            "\x0C\r"
            "Strona druga\r\n"
            "linia 2\r\n"
            "Wynik:              567,50|");
  // The definition and its image are closed afterwards.
  EXPECT_EQ(definitionArea(), nullptr);
  EXPECT_EQ(pageImageArea(), nullptr);
}

TEST_F(Printing, APrintFileIsStoppedWithEsc) {
  twoPages();
  printToFile("Dwie strony", "{Esc}");
  EXPECT_TRUE(saidText("Wydruk został przerwany."_cp)) << said();
  EXPECT_FALSE(saidText("Wydruk został wykonany."_cp)) << said();
}

TEST_F(Printing, DefinitionsThatCannotBePrintedSaySo) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::vector<std::string> image;
    bool header;
    std::string message;
  };
  const std::string review = "Proszę wejść do funkcji Definicja raportu i przejrzeć raport,; ze względu na zmianę "_cp +
                             "sposobu definiowania - zmianę wersji programu."_cp;
  const std::vector<Case> cases = {
      {"BEZNAG", {{.lp = 1, .formula = "1", .page = 1, .line = 1, .column = 1, .kwota = "1.00"}}, {"x"}, false,
       "Brak nagłówka raportu. Należy zdefiniować go w Definicji raportu."_cp},
      // A value below the image's last line.
      {"ZADALEKO", {{.lp = 1, .formula = "1", .page = 1, .line = 9, .column = 1, .kwota = "1.00"}}, {"a", "b"}, true,
       " Błąd w zbiorach definicji !; "_cp + review},
      // A value on line 3 of page 1, whose image has two lines before page 2.
      {"POMINIETA", {{.lp = 1, .formula = "1", .page = 1, .line = 3, .column = 1, .kwota = "1.00"}},
       {"a", "b", "\fc", "d"}, true, " Błąd w zbiorach definicji !; "_cp + review},
  };
  int n = 0;
  for (const Case& c : cases) {
    definition(c.name, c.name, 80, c.rows, c.image, 128, c.header);
    std::string title = c.header ? std::string(c.name) : "ZBIÓR \""_cp + c.name + "\" - DEFINICJA BEZ OPISU";
    printToFile(title, "", std::string("P") + std::to_string(++n));
    EXPECT_TRUE(saidText(c.message)) << c.name << "\n" << said();
    EXPECT_FALSE(saidText("Wydruk został wykonany."_cp)) << c.name;
  }
}

TEST_F(Printing, AnOlderHeaderAndAnEmptyImageAskForTheDefinitionScreen) {
  const std::string review = "Proszę wejść do funkcji Definicja raportu i przejrzeć raport,; ze względu na zmianę "_cp +
                             "sposobu definiowania - zmianę wersji programu."_cp;
  // No page image rows for a definition of more than its header: nothing computed.
  definition("PUSTY", "Pusty", 80, {{.lp = 1, .formula = "1"}}, {});
  keys("11" + chooseDefinition("Pusty") + "00");
  FKGRA(false, -1, 0, 0, false);
  EXPECT_EQ(alerts, std::vector<std::string>{review}) << said();

  // A header of the older form (page 0, line 0, a width): printing refuses it.
  definition("STARY", "Stary", 80, {{.lp = 1, .formula = "1", .page = 1, .line = 1, .column = 1, .kwota = "1"}},
             {"x"});
  ASSERT_TRUE(OPENGRAP("STARY"));
  xbase::Area* d = definitionArea();
  xbase::workspace().select(d->number());
  d->setOrder(1);
  d->goTop();
  ASSERT_TRUE(data::LOCKREC(false));
  d->put("STRONA", Value(0));
  d->put("WIERSZ", Value(0));
  d->commit();
  d->unlock();
  closeDefinition();
  alerts.clear();
  printToFile("Stary");
  EXPECT_EQ(alerts, std::vector<std::string>{review}) << said();
}

// A report wider than 132 columns goes out condensed and elite; one of 80
// columns in neither: the printer's control codes (elite ESC M, condensed SI)
// in the file the virtual printer writes.
TEST_F(Printing, TheReportsWidthSetsThePrintDensity) {
  std::ofstream(os::mapPath("\\RV\\INSTAL\\PRINTERS.CFG").value(), std::ios::binary)
      << "1,2,3,4,5,6,7,8,9,10\r\n,,,,Zmiana wiersza,Zmiana strony,Normalny,Elite,Kondensacja\r\n"
      << "GEST,Gesty druk,,,13 10,12 13,,27 77,15,\r\n";
  output::PrinterDef printer;
  printer.name = printer.device = "Drukarka wirtualna";
  printer.driver = "GEST";
  printer.type = output::PRN_DOT;
  output::setDefinitions({printer});
  output::PRNSGETDEFAULT();
  struct Case {
    const char* name;
    int width;
    bool condensed, elite;
  };
  const std::string one = storedForm(Value::array({Value("1")}));
  for (const Case& c : std::vector<Case>{{"SZEROKI", 150, true, true},
                                         {"SREDNI", 120, true, false},
                                         {"WASKI", 90, false, true},
                                         {"NORMA", 80, false, false}}) {
    definition(c.name, c.name, c.width,
               {{.lp = 1, .formula = one, .page = 1, .line = 1, .column = 1, .picture = "9",
                 .storing = Row::Given, .kwota = "1"}},
               {"9"});
    std::string file = std::string(c.name) + ".TXT";
    print(c.name, "{Right}{Enter}{Ctrl+Y}" + file + "{Enter}");
    std::string out = printed(file);
    ASSERT_FALSE(out.empty()) << c.name << "\n" << said();
    EXPECT_EQ(out.find("\x1bM") != std::string::npos, c.elite) << c.name;
    EXPECT_EQ(out.find('\x0f') != std::string::npos, c.condensed) << c.name;
    EXPECT_NE(out.find('1'), std::string::npos) << c.name;
  }
}

TEST_F(Printing, AReportNotComputedIsComputedWhenAsked) {
  chart({{.konto = "2010000000001", .bown = 12.5}});
  definition("NOWY", "Nowy", 80,
             {{.lp = 1, .formula = "BOWN(201)", .page = 1, .line = 1, .column = 1, .picture = "999.99"}},
             {"999.99 zl"});
  answers = {1};  // "TAK"
  printToFile("Nowy");
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.front(), " UWAGA. Brak obliczeń. Czy obliczać ?"_cp);
  EXPECT_EQ(printed(), " 12,50 zl");
}

// A result too large for the definition's KWOTA field is said at the
// computation and printed as asterisks, never as a figure read back from them;
// a later row computes with its true value.
TEST_F(Printing, AResultTooLargeForItsFieldIsSaidAndPrintedAsAsterisks) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  definition("DUZY", "Duzy", 80,
             {{.lp = 1, .formula = "99999999999999999*1000", .page = 1, .line = 1, .column = 6},
              {.lp = 2, .formula = "RUB00001/1000000000", .page = 1, .line = 2, .column = 6}},
             {"Raz: 999,999,999,999.99 zl", "Dwa: 999,999,999,999.99 zl"});
  keys("11" + chooseDefinition("Duzy") + "{Enter}2{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}");
  escapesAfterScript = 3;
  FKGRA(false, -1, 0, 0, false);
  EXPECT_TRUE(saidText("Wynik jest za duży i nie mieści się w polu KWOTA;na wydruku będą gwiazdki w poz. nr    1"_cp))
      << said();
  EXPECT_FALSE(saidText("w poz. nr    2")) << said();
  EXPECT_EQ(results("DUZY")[1], std::string(18, '*'));
  EXPECT_EQ(results("DUZY")[2], "100000000000.00");
  EXPECT_EQ(printed(), "Raz: " + std::string(18, '*') + " zl\r\nDwa: 100.000.000.000,00 zl");
}

// A definition of its title alone has nothing to print: no printout is made,
// nor a computation asked for.
TEST_F(Printing, ADefinitionWithoutRowsPrintsNothing) {
  definition("PUSTA", "Pusta", 80, {}, {"", "   "});
  keys("12" + chooseDefinition("Pusta"));
  escapesAfterScript = 2;
  FKGRA(false, -1, 0, 0, false);
  EXPECT_EQ(alerts, std::vector<std::string>{"Brak danych do wydruku"}) << said();
  EXPECT_FALSE(std::filesystem::exists(root.path() / "WYNIK.PRN"));
}

}  // namespace
}  // namespace zux::repgen::test

namespace zux::repgen::test {
namespace {

bool holds(const std::vector<std::string>& screen, const std::string& text) {
  for (const std::string& row : screen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// "Ekran": the report in a private work file shown by the viewer, the file
// gone afterwards.
TEST_F(Printing, TheScreenShowsTheReportFromAWorkFileDeletedAfterwards) {
  chart({{.konto = "2010000000001", .bown = 12.5}});
  definition("EKRAN", "Ekran", 80,
             {{.lp = 1, .formula = "BOWN(201)", .page = 1, .line = 1, .column = 7, .picture = "999.99"}},
             {"Saldo 999.99 zl"});
  keys("11" + chooseDefinition("Ekran") + "{Enter}2{Enter}");  // computed, then "Ekran"
  escapesAfterScript = 4;     // the viewer, the destinations, the menus
  FKGRA(false, -1, 0, 0, false);
  ASSERT_FALSE(screensAnsweredWithEsc.empty());
  const std::vector<std::string>& viewer = screensAnsweredWithEsc.front();
  EXPECT_TRUE(holds(viewer, "[ Przeglądanie zbioru  \"temp0001\" ]"_cp));
  EXPECT_TRUE(holds(viewer, "Saldo  12,50 zl"));
  EXPECT_TRUE(holds(viewer, "Strzałki poruszają oglądany tekst. (Esc - koniec)"_cp));
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(data::workFolder(), ec))
    EXPECT_EQ(e.path().filename().string().rfind("temp0001", 0), std::string::npos) << e.path();
}

// The viewer of print files reads only the print-file folder's files.
TEST_F(Printing, TheViewerReadsOnlyPrintFilesOfItsFolder) {
  std::ofstream(root.path() / "WIDOK.PRN") << "pierwsza linia\r\n";
  std::filesystem::create_directories(root.path() / "INNY");
  std::ofstream(root.path() / "INNY" / "TAJNY.PRN") << "tajne\r\n";
  for (const char* name : {"../WIDOK", "INNY/TAJNY", "INNY\\TAJNY", "/etc/passwd", "BRAK"}) {
    alerts.clear();
    TEXTVIEWER(name);
    EXPECT_EQ(alerts, std::vector<std::string>{"Zbiór o nazwie \""_cp + name + "\" nie istnieje."}) << name;
  }
  alerts.clear();
  escapesAfterScript = 1;
  TEXTVIEWER("widok");
  EXPECT_TRUE(alerts.empty()) << said();
  ASSERT_EQ(screensAnsweredWithEsc.size(), 1u);
  EXPECT_TRUE(holds(screensAnsweredWithEsc[0], "pierwsza linia"));

  // Asked for a name: Tab takes the one chosen in the list of print files
  // (the only one of the folder).
  keys("{Tab}{Enter}{Enter}");
  escapesAfterScript = 1;
  TEXTVIEWER("");
  EXPECT_TRUE(alerts.empty()) << said();
  ASSERT_EQ(screensAnsweredWithEsc.size(), 2u);
  EXPECT_TRUE(holds(screensAnsweredWithEsc[1], "[ Przeglądanie zbioru  \"WIDOK\" ]"_cp));
}

}  // namespace
}  // namespace zux::repgen::test
