// Printer definitions: the driver file, completion of short definitions, the
// default, the control codes with formatting off, the width codes, and the
// choice of printers by name.
#include <gtest/gtest.h>

#include "output/dotprn.hpp"
#include "output/files.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "output_fixture.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Value;

namespace {

// After the remark come a line of code numbers, a line of labels and one line per driver, with
// fields split by commas and codes written as decimal bytes. The entries differ on purpose: EPSON
// has blanks around its fields and an empty code 10, OKI stops after code 7, and EPSON2 fills all
// ten.
const char* const kDrivers =
    "; drivers of the test\r\n"
    "1,2,3,4,5,6,7,8,9,10\r\n"
    "Sterownik,Opis,Init,Reset,Nowy wiersz,Nowa strona,10 CPI,12 CPI,17 CPI,20 CPI\r\n"
    "  EPSON , Epson LQ , 27 64 , 27 64 , 13 10 , 12 , 18 , 27 77 , 15 , \r\n"
    "OKI,Oki ML,27 64,,13 10,12,18\r\n"
    "EPSON2,Drugi Epson,1,2,3,4,5,6,7,8,9\r\n";

using Printers = outtest::OutputTest;

// The file lies where the printer code looks for it under the root folder. Binary mode keeps the
// line ends as they are written above.
void writeDrivers(const zux::testing::TempDir& dir) {
  std::filesystem::create_directories(dir.path() / "RV" / "INSTAL");
  std::ofstream(dir.path() / "RV" / "INSTAL" / "PRINTERS.CFG", std::ios::binary) << kDrivers;
}

// Works on the text alone, without files or a screen. Labels are indexed from zero, while a
// driver's values are indexed by code number, so values[1] is its name.
TEST(DriverFile, LinesAndCodes) {
  DriverFile f = parseDriverFile(kDrivers);
  EXPECT_EQ(f.numbers.size(), 10u);
  EXPECT_EQ(f.labels[4], "Nowy wiersz");
  ASSERT_EQ(f.lines.size(), 3u);
  struct Case {
    const char* driver;
    int code;
    std::string value;
  } cases[] = {
      {"EPSON", 1, "EPSON"},     {"EPSON", 2, "Epson LQ"}, {"EPSON", 3, "\x1b@"},  {"EPSON", 5, "\r\n"},
      {"EPSON", 8, "\x1bM"},     {"EPSON", 10, ""},        {"OKI", 4, ""},         {"OKI", 8, ""},
      {"OKI", 9, ""},            {"EPS", 1, "EPSON"},       // the first line that begins with the name
      {"EPSON2", 2, "Drugi Epson"},
  };
  // "27 64" becomes ESC and "@", and "13 10" a line end. Codes left empty and codes past the end
  // of a short line, such as 8 and 9 of OKI, both give an empty text.
  for (const Case& c : cases) {
    auto codes = driverCodes(f, c.driver);
    ASSERT_TRUE(codes) << c.driver;
    EXPECT_EQ(codes->values[std::size_t(c.code)], c.value) << c.driver << " " << c.code;
  }
  EXPECT_FALSE(driverCodes(f, "HP"));
  // An empty name must find nothing, although as a prefix it would fit the first line.
  EXPECT_FALSE(driverCodes(f, ""));
  // Numbers become bytes and other words stay as text, so four words give five bytes. The explicit
  // length keeps the closing zero byte, and the split literal stops "Eab" from being read as part
  // of the hex escape.
  EXPECT_EQ(codeValue("27 69 ab 0"), std::string("\x1b" "Eab\0", 5));
}

// A definition cut to its first twenty elements keeps its page length of 72, while everything from
// element 21 on comes from the defaults. That is why the type returns as PRN_PAGE although PRN_DOT
// went in.
TEST(Definitions, ShortOnesAreCompletedAndArraysRoundTrip) {
  PrinterDef d;
  d.name = d.device = "BIURO";
  d.type = PRN_DOT;
  d.pageLength = 72;
  Value full = definitionValue(d);
  std::vector<Value> twenty(full.array()->items.begin(), full.array()->items.begin() + 20);
  PrinterDef back = definitionFrom(Value::array(twenty));
  EXPECT_EQ(back.pageLength, 72);
  EXPECT_EQ(back.formFont, "Courier New");
  EXPECT_EQ(back.type, PRN_PAGE);  // element 22 from the defaults
  EXPECT_EQ(back.boldFont, "Courier New CE");
  EXPECT_EQ(definitionValue(back).array()->items.size(), 29u);
  // Elements count from 1 and there are 29, so 30 lies past the end and reads as an empty text.
  EXPECT_EQ(element(d, 30).text(), "");
  setElement(d, 3, Value(10));
  EXPECT_EQ(d.pageLength, 10);
}

// The only definition becomes the default even though it is not marked so, and its position counts
// from 1. Switching entry 7 off empties the style codes, but new line and new page must survive,
// or a report would lose its layout.
TEST_F(Printers, OneDefinitionIsTheDefaultAndFormattingOffKeepsLineCodes) {
  PrinterDef d;
  d.name = d.device = "BIURO";
  d.isDefault = false;
  setDefinitions({d});
  EXPECT_EQ(PRNSGETDEFAULT(), 1);
  EXPECT_TRUE(definitions()[0].isDefault);
  EXPECT_EQ(currentPrinterName(), "BIURO");
  EXPECT_EQ(PRNPARGET(11), "~~BON   ");
  // True as the last argument stores the value; with false the entry is only read.
  PRNCONFGET(7, Value(false), true);
  EXPECT_EQ(PRNPARGET(11), "");
  EXPECT_EQ(PRNPARGET(5), "~~NL    ");
  EXPECT_EQ(PRNPARGET(6), "~~NP    ");
  EXPECT_EQ(PRNPARGET(31), "");
}

// 80 columns at 10 to the inch are 8 inches. A page printer computes its code: 136 / 8 = 17, and
// 400 is held at three widths, 240 / 8 = 30. A dot-matrix printer can only pick among the driver's
// codes 7 to 10.
TEST_F(Printers, WidthCodesForPageAndDotMatrixPrinters) {
  writeDrivers(dir);
  struct Case {
    const char* what;
    int type;
    const char* driver;
    int pageWidth;
    double cpi;
    int width;
    std::string code;
    int max;
  } cases[] = {
      {"page, 136 on 8 inches", PRN_PAGE, "", 80, 10, 136, "~~W17   ", 240},
      {"page, exactly the width", PRN_PAGE, "", 80, 10, 80, "", 240},
      {"page, beyond three widths", PRN_PAGE, "", 80, 10, 400, "~~W30   ", 240},
      {"dot, base", PRN_DOT, "EPSON", 80, 10, 80, "\x12", 136},
      {"dot, 1.5 times without code 10", PRN_DOT, "EPSON", 80, 10, 120, "\x0f", 136},
      {"dot, 1.8 times without code 10", PRN_DOT, "EPSON", 80, 10, 144, "\x0f", 136},
      {"dot, a little wider", PRN_DOT, "EPSON", 80, 10, 90, "\x1bM", 136},
      {"dot, only 10 CPI", PRN_DOT, "OKI", 80, 10, 120, "\x12", 80},
      {"dot, code 10 as well", PRN_DOT, "EPSON2", 80, 10, 137, "\x08", 160},
  };
  // With EPSON, 90 columns fit the 12 CPI code (96 columns), while 120 and 144 both get code 9,
  // the narrowest it has; its limit is 17 * 8 = 136. EPSON2 also has code 10, which raises the
  // limit to 20 * 8 = 160 and serves 137.
  for (const Case& c : cases) {
    PrinterDef d;
    d.name = d.device = "P";
    d.type = c.type;
    d.driver = c.driver;
    d.pageWidth = c.pageWidth;
    d.cpi = c.cpi;
    setCurrentDefinition(d);
    EXPECT_EQ(PRNWIDTH(c.width), c.code) << c.what;
    EXPECT_EQ(PRNWIDMAX(), c.max) << c.what;
  }
  // Refers to the last definition set in the loop: 80 / 10 = 8.
  EXPECT_DOUBLE_EQ(GETLENPAGEINCH(), 8.0);
}

// Positions count from 1 and 0 means no match. "BIURO" finds the second name although the first
// begins with it; "KSIEG" fits one name only, while "BIU" fits two and is therefore refused.
TEST_F(Printers, NamesMatchExactlyBeforeByPrefix) {
  std::vector<std::string> names = {"BIURO-2", "BIURO", "KSIEGOWOSC"};
  struct Case {
    const char* name;
    int pos;
  } cases[] = {{"BIURO", 2}, {"BIURO-2", 1}, {"BIU", 0}, {"KSIEG", 3}, {"", 0}, {"MAGAZYN", 0}};
  for (const Case& c : cases) EXPECT_EQ(matchName(names, c.name), c.pos) << c.name;

  PrinterDef a, b;
  a.name = a.device = "BIURO-2";
  b.name = b.device = "BIURO";
  a.isDefault = false;
  setDefinitions({a, b});
  ASSERT_TRUE(PRNSSETPRN(Value("BIURO")));
  EXPECT_EQ(currentPrinterName(), "BIURO");
  EXPECT_EQ(printTarget().port, "BIURO");
  // A printer can be chosen by position as well as by name.
  ASSERT_TRUE(PRNSSETPRN(Value(1)));
  EXPECT_EQ(currentPrinterName(), "BIURO-2");
  EXPECT_FALSE(PRNSSETPRN(Value("BIU")));
  // The scan disregards letter case and the ".prn" ending.
  EXPECT_EQ(WINPRNSSCAN("biuro.prn"), 2);
}

// Only the text after the last blank may differ, so "2)" can be replaced by "3)" or "5)" of the
// same printer. A name that is itself installed needs no candidates, and a single word has none.
TEST(Synchronisation, CandidatesDifferInTheLastWordOnly) {
  std::vector<std::string> installed = {"HP LaserJet (przekierowanie 3)", "HP LaserJet (przekierowanie 5)",
                                        "Canon (przekierowanie 3)", "HP LaserJet"};
  EXPECT_EQ(synchronisationCandidates("HP LaserJet (przekierowanie 2)", installed),
            (std::vector<std::string>{"HP LaserJet (przekierowanie 3)", "HP LaserJet (przekierowanie 5)"}));
  EXPECT_TRUE(synchronisationCandidates("HP LaserJet (przekierowanie 3)", installed).empty());
  EXPECT_TRUE(synchronisationCandidates("BIURO", installed).empty());
  EXPECT_TRUE(synchronisationCandidates("Canon LBP (x)", installed).empty());
}

TEST_F(Printers, PrintTargetFileAndPort) {
  // The choice touches no file: "Kasowanie" replaces the older one only when
  // the output writes, "Dopisywanie" goes on after it.
  struct Case {
    const char* what;
    bool existing;
    bool append;
    std::string keys;
    bool result;
    const char* chosen;   // the file after the choice; nullptr: none
    const char* printed;  // after an output of "nowy"
  } cases[] = {
      {"a new file", false, false, "", true, nullptr, "nowy"},
      {"existing, appended without a question", true, true, "", true, "old", "oldnowy"},
      {"existing, erased", true, false, "{Enter}", true, "old", "nowy"},
      {"existing, kept by Dopisywanie", true, false, "{Right}{Enter}", true, "old", "oldnowy"},
      {"existing, refused", true, false, "{Esc}", false, "old", nullptr},
  };
  const std::string file = dir.file("RAPORT.prn");
  // The fixture throws when a key is wanted after the script has ended, so the rows with empty
  // keys also show that no question is asked.
  for (const Case& c : cases) {
    std::filesystem::remove(file);
    if (c.existing) dir.write("RAPORT.prn", "old");
    keys(c.keys);
    // The entered name is trimmed, put in capitals and given ".prn", which leads to RAPORT.prn.
    EXPECT_EQ(USTAW_SETPRN(" raport ", c.append), c.result) << c.what;
    EXPECT_EQ(std::filesystem::exists(file), c.chosen != nullptr) << c.what;
    if (c.chosen) {
      EXPECT_EQ(zux::testing::readFile(file), c.chosen) << c.what;
    }
    if (!c.result) continue;
    EXPECT_EQ(printTarget().file, file) << c.what;
    Device was = setDevice(Device::Printer);
    devOut("nowy");
    setDevice(was);
    EXPECT_EQ(zux::testing::readFile(file), c.printed) << c.what;
    // Clears the target, so that the next row starts without the file and the mode chosen here.
    setPrintFile("");
  }
  // The question names the file.
  answerWith(zux::console::K_ESC);
  EXPECT_FALSE(USTAW_SETPRN("raport"));
  EXPECT_TRUE(saw("Zbiór wydruków RAPORT.prn istnieje"_cp));
  // No printer definition is set in this test: line and page ends are then plain control
  // characters and the bold code is empty.
  EXPECT_EQ(PRNPARGET(5), "\r\n");
  EXPECT_EQ(PRNPARGET(6), "\x0C\r");
  EXPECT_EQ(PRNPARGET(11), "");
  // A port name is taken as a port, so neither a file target nor a file called LPT1.prn may
  // result.
  EXPECT_TRUE(USTAW_SETPRN("LPT1"));
  EXPECT_EQ(printTarget().port, "LPT1");
  EXPECT_EQ(printTarget().file, "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("LPT1.prn")));
}

// The driver file exists but has no HP line. Esc answers every wait, which closes the messages and
// cancels the file form, and the failed start must leave no current printer.
TEST_F(Printers, UnknownDriverAndMissingDevice) {
  writeDrivers(dir);
  PrinterDef d;
  d.name = d.device = "Drukarka wirtualna TXT";
  d.type = PRN_DOT;
  d.driver = "HP";
  setDefinitions({d});
  PRNSGETDEFAULT();
  answerWith(zux::console::K_ESC);
  EXPECT_FALSE(WININITPRN("r"));  // the file form cancelled
  EXPECT_TRUE(saw("Nieznany sterownik drukarki: HP"_cp));
  EXPECT_TRUE(saw("Błąd podczas próby przygotowania do wydruku drukarki:"_cp));
  EXPECT_EQ(currentPrinter(), nullptr);
}

// Without a driver file the codes are just empty and the "unknown driver" message must stay away;
// the file form still comes up.
TEST_F(Printers, MissingDriverFileGivesNoCodesAndNoMessage) {
  PrinterDef d;
  d.name = d.device = "Drukarka wirtualna TXT";
  d.type = PRN_DOT;
  d.driver = "EPSON";
  setDefinitions({d});
  PRNSGETDEFAULT();
  EXPECT_EQ(PRNPARGET(5), "");
  answerWith(zux::console::K_ESC);
  EXPECT_FALSE(WININITPRN("r"));
  EXPECT_FALSE(saw("Nieznany sterownik"));
  EXPECT_TRUE(saw("Wybór pliku"_cp));
}

// An ending of up to three characters is kept, as in "R.TXT"; the longer one in "R.ABCD" is
// treated as part of the name and ".PRN" is added.
TEST_F(Printers, PrintFileNames) {
  struct Case {
    const char* entered;
    const char* name;
  } cases[] = {{"RAPORT", "RAPORT.PRN"}, {"R.TXT", "R.TXT"}, {"R.ABCD", "R.ABCD.PRN"}, {" KSO ", "KSO.PRN"}};
  for (const Case& c : cases) EXPECT_EQ(printFileName(c.entered), c.name) << c.entered;

  // A folder with the name that "KAT" leads to makes the file impossible to open for writing.
  std::filesystem::create_directory(dir.path() / "KAT.PRN");
  struct Bad {
    std::string keys;
    std::string message;
  } bad[] = {
      {"{Ctrl+Y}{Enter}", "Zbiór wyjściowy musi zostać podany !"_cp},
      {"{Ctrl+Y}KAT{Enter}", "Brak dostępu do zbioru: KAT.PRN"_cp},
  };
  for (const Bad& b : bad) {
    // Old pictures are dropped on each round, so each message has to come from its own entry;
    // after the loop seen still holds those of the KAT round.
    seen.clear();
    keys(b.keys);
    answerWith(zux::console::K_ESC);
    EXPECT_FALSE(PRNSETOUTFILE());
    EXPECT_TRUE(saw(b.message)) << b.keys;
  }
  EXPECT_TRUE(saw("to jest katalog"));
  // A good name: the target and element 1; nothing is left behind by the check.
  keys("{Ctrl+Y}WYNIK{Enter}");
  EXPECT_TRUE(PRNSETOUTFILE());
  EXPECT_EQ(currentDefinition().name, "WYNIK.PRN");
  EXPECT_EQ(printTarget().file, dir.file("WYNIK.PRN"));
}

}  // namespace
