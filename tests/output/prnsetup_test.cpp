// The printer definitions dialog and the parameter dialog, driven by keys: the
// type change, the default removed, all removed, Esc, no default left, and the
// margin check of a page printer.
#include <gtest/gtest.h>

#include "output/prnsetup.hpp"
#include "output_fixture.hpp"
#include "support/capture.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Value;

namespace {

using PrinterSetup = outtest::OutputTest;

PrinterDef virtualDef(const std::string& name, bool isDefault) {
  PrinterDef d;
  d.name = d.device = name;
  d.type = PRN_DOT;
  d.charSet = 255;
  d.isDefault = isDefault;
  return d;
}

void store(std::vector<PrinterDef> list) {
  setDefinitions(std::move(list));
  saveDefinitions();
}

// The fields in order: printer, default, the three types, "Konfiguracja",
// "Test raportu", "Test formularza", "Zastąp systemowymi", "Dopisz", "Usuń".
const char* const kDelete = "{Down*10}{Enter}";

TEST_F(PrinterSetup, DotMatrixToStandardTakesTheWindowsCharacterSet) {
  store({virtualDef("Drukarka wirtualna", true)});
  keys("{Down*2}{Space}{PgDn}");
  EXPECT_TRUE(SETUP());
  std::vector<PrinterDef> list = storedDefinitions();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].type, PRN_PAGE);
  EXPECT_EQ(list[0].charSet, 238);
}

TEST_F(PrinterSetup, RemovingTheDefaultAndRemovingAll) {
  store({virtualDef("Drukarka wirtualna A", true), virtualDef("Drukarka wirtualna B", false)});
  keys(std::string(kDelete) + "{Enter}{PgDn}");
  EXPECT_TRUE(SETUP());
  ASSERT_EQ(storedDefinitions().size(), 1u);
  EXPECT_EQ(storedDefinitions()[0].name, "Drukarka wirtualna B");
  EXPECT_TRUE(definitions()[0].isDefault);  // the only one is the default

  // The last one: both messages, the dialog saved, then the question;
  // confirmed, nothing is left.
  int waits = 0;
  zux::console::setInputEndedHandler([&]() -> int {
    seen.push_back(screen());
    if (++waits > 6) throw outtest::KeysRanOut();
    return waits == 3 ? zux::console::K_PGDN : zux::console::K_ENTER;
  });
  keys(kDelete);
  seen.clear();
  EXPECT_FALSE(SETUP());
  EXPECT_TRUE(saw("Usunięto drukarkę domyślną systemu RV-TAVO."_cp));
  EXPECT_TRUE(saw("W systemie brak zdefiniowanych drukarek."_cp));
  EXPECT_TRUE(saw("Usunięto wszystkie drukarki. Zatwierdzić zmiany ?"_cp));
  EXPECT_TRUE(storedDefinitions().empty());
}

TEST_F(PrinterSetup, EscapeReloadsTheStoredList) {
  store({virtualDef("Drukarka wirtualna A", true), virtualDef("Drukarka wirtualna B", false)});
  keys(std::string(kDelete) + "{Enter}{Esc}");
  EXPECT_TRUE(SETUP());
  EXPECT_EQ(definitions().size(), 2u);
  EXPECT_EQ(currentDefinition().name, "Drukarka wirtualna A");
}

TEST_F(PrinterSetup, WithoutADefaultTheWarningAndTheDialogComeAgain) {
  store({virtualDef("Drukarka wirtualna A", false), virtualDef("Drukarka wirtualna B", false)});
  keys("{PgDn}{Enter}{Down}{Space}{PgDn}");
  EXPECT_TRUE(SETUP());
  answerWith(zux::console::K_ESC);
  std::vector<PrinterDef> list = storedDefinitions();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].isDefault);
  EXPECT_FALSE(list[1].isDefault);
}

TEST_F(PrinterSetup, MarginsOutsideThePrintableAreaAreNamed) {
  PrinterDef d;
  d.name = d.device = "STRONY";
  d.isDefault = true;
  setCurrentDefinition(d);
  // The fields: character set, font, form font, size, width, paper, orientation,
  // quality, eject, then the margins left, right, top, bottom.
  // A right margin of 300 mm on A4 portrait: "Powrót" puts it back.
  keys("{Down*10}300{Enter}");
  answerWith(zux::console::K_ESC);
  EXPECT_FALSE(WINPRNSETPARAM(0, "STRONY"));
  EXPECT_TRUE(saw("Margines prawy może leżeć poza obszarem drukowania."_cp));
  EXPECT_EQ(currentDefinition().margins[1], 0);

  // Left beyond the page, taken; then the right one too: both named.
  seen.clear();
  keys("{Down*9}250{Enter}{Right*2}{Enter}300{Enter}");
  answerWith(zux::console::K_ESC);
  EXPECT_FALSE(WINPRNSETPARAM(0, "STRONY"));
  EXPECT_TRUE(saw("Marginesy lewy,prawy mogą leżeć poza obszarem drukowania."_cp));
}

TEST_F(PrinterSetup, TheMeasuredPageOfAPagePrinter) {
  PrinterDef d;
  d.device = "BRAK";
  d.fontSize = 10;
  d.cpi = 10;
  PageFit f = measurePage(d);
  EXPECT_EQ(f.cols, 82);  // 210 mm at 10 characters per inch
  EXPECT_EQ(f.rows, 84);  // 297 mm at 10 points a line
  d.landscape = true;
  f = measurePage(d);
  EXPECT_EQ(f.cols, 116);
  EXPECT_EQ(f.rows, 59);
}

}  // namespace

namespace {

// The test page on the PDF emulator, into the file named in its dialog: the
// character set as 20 asterisks, the rulers, the Polish letters, the bottom
// margin marked and the end on the last row.
TEST_F(PrinterSetup, TheTestPageOnThePdfEmulator) {
  PrinterDef d;
  d.name = kPdfEmulator;
  d.device = std::string(kPdfEmulator) + "-TEST";
  d.type = PRN_PDF;
  d.fontSize = 10;
  d.margins[3] = 72;  // an inch, in points
  store({d});
  PRNSGETDEFAULT();
  keys("{Ctrl+Y}TEST.pdf{Enter}");
  seen.clear();
  EXPECT_TRUE(WINTSTRPT());
  int dialogs = 0;
  for (const std::string& s : seen) dialogs += s.find("Wybór pliku PDF"_cp) != std::string::npos;
  EXPECT_LE(dialogs, 1);
  std::string text = zux::testing::capture("pdftotext -layout TEST.pdf - 2>/dev/null");
  for (const std::string& s : {"001) Początek testu"_cp, "Zestaw znaków: "_cp + std::string(20, '*'), "1234567890"_cp,
                               "ĄĆĘŁŃÓŚŹŻ"_cp, ">>>Ustawiony dolny margines"_cp, ">>>Ustawiony górny margines"_cp})
    EXPECT_NE(text.find(zux::text::toUtf8(s)), std::string::npos) << zux::text::toUtf8(s) << "\n" << text;
  // 10 points a line on A4: 84 rows, 7 of them under the inch of the margin.
  EXPECT_NE(text.find("077) >>>Ustawiony dolny margines"), std::string::npos) << text;
  EXPECT_NE(text.find("084) Koniec testu"), std::string::npos) << text;
}

}  // namespace
