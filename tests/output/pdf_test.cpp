// The PDF writer on the PDF emulator's definition: files read back with poppler's
// pdftotext, pdfinfo, pdffonts and pdfimages; the fonts, the frame in the box
// face, the grid and width codes, pictures, and the failures the user sees.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "output/dispatcher.hpp"
#include "output/pagedraw.hpp"
#include "output/pdf.hpp"
#include "output/textout.hpp"
#include "platform/eval/format.hpp"
#include "output_fixture.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Args;
using zux::eval::Value;
namespace fs = std::filesystem;

namespace {

// Returns what the command prints on standard output. A command that cannot be started gives an
// empty string, on which the searches below fail; the exit status is not kept.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}
// The quotes are needed for names with a blank, such as "Konto 201_1.pdf"; "-" sends the text to
// standard output.
std::string pdfText(const std::string& file) { return run("pdftotext -layout '" + file + "' - 2>/dev/null"); }
std::string utf8(const std::string& cp852) { return zux::text::toUtf8(cp852); }
// Counts matches that do not overlap, so "aa" is found twice in "aaaa". The text looked for must
// not be empty, or the search would not advance.
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// A 2x2 PNG and a BMP header that is no picture the writer takes.
const unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                              0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD,
                              0xD4, 0x9A, 0x73, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
                              0xCF, 0xC0, 0x00, 0x44, 0x0C, 0x10, 0x0A, 0x00, 0x1F, 0xEE, 0x03, 0xFD, 0x8B, 0x5F, 0x14,
                              0xD4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Starts each test with the PDF emulator as the chosen printer. A test opens a file with open(),
// writes to it, and reads it back only after WINENDPRN has ended the output.
class PdfWriter : public outtest::OutputTest {
 protected:
  void SetUp() override {
    // The base set-up enters the temporary folder and resets the printers, so it has to run before
    // the definition is set.
    OutputTest::SetUp();
    pdfPrinter();
  }
  // The PDF emulator as the only and default printer.
  static void pdfPrinter(const Value& font = Value("Courier"), const Value& bold = Value("Courier-Bold"),
                         const Value& italic = Value("Courier-Oblique"), bool landscape = false) {
    PrinterDef d;
    d.name = kPdfEmulator;
    d.device = std::string(kPdfEmulator) + "-TEST";
    d.type = PRN_PDF;
    d.fontSize = 10;
    d.landscape = landscape;
    // The fonts go in through the array form, which also takes a value that is no font name, such
    // as the number 12 used further down. The indices count from zero.
    Value a = definitionValue(d);
    a.array()->items[12] = font;
    a.array()->items[26] = bold;
    a.array()->items[27] = italic;
    setDefinitions({definitionFrom(a)});
    PRNSGETDEFAULT();
  }
  // The printer opened as a report opens it, the file named in "Wybór pliku PDF".
  bool open(const std::string& name) {
    // Ctrl+Y empties the proposed name before the new one is typed. When the script is used up,
    // Enter answers every further wait and the screen is kept in seen, so a message does not stop
    // the run.
    keys("{Ctrl+Y}" + name + "{Enter}");
    answerWith(zux::console::K_ENTER);
    return WININITPRN("RAPORT");
  }
  void write(const std::string& cp852) {
    // The device is the printer only for this one output; messages and forms that follow must
    // reach the screen again.
    setDevice(Device::Printer);
    WINDEVOUT(Value(cp852));
    setDevice(Device::Screen);
  }
};

TEST_F(PdfWriter, FacesAreEmbeddedTrueTypeFonts) {
  struct Case {
    Value font, bold, italic;
    std::vector<std::string> faces;
  };
  // Copies under neutral names show that a font can be given by its path. i.ttf is taken from the
  // sans family, so the last case can tell that the face comes from the file itself.
  fs::copy_file(fontFace("Courier")->file, dir.file("n.ttf"));
  fs::copy_file(fontFace("Courier-Bold")->file, dir.file("b.ttf"));
  fs::copy_file(fontFace("Helvetica-Oblique")->file, dir.file("i.ttf"));
  const Case cases[] = {
      {Value("Courier"), Value("Courier-Bold"), Value("Courier-Oblique"),
       {"LiberationMono", "LiberationMono-Bold", "LiberationMono-Italic"}},
      {Value("Courier New CE"), Value("Times-Bold"), Value("Helvetica-Oblique"),
       {"LiberationMono", "LiberationSerif-Bold", "LiberationSans-Italic"}},
      // The emulator's own definition names one family for all three faces.
      {Value("Courier New CE"), Value("Courier New CE"), Value("Courier New CE"),
       {"LiberationMono", "LiberationMono-Bold", "LiberationMono-Italic"}},
      {Value(dir.file("n.ttf")), Value(dir.file("b.ttf")), Value(dir.file("i.ttf")),
       {"LiberationMono", "LiberationMono-Bold", "LiberationSans-Italic"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    pdfPrinter(c.font, c.bold, c.italic);
    std::string name = "F" + std::to_string(++k);
    ASSERT_TRUE(open(name));
    // Text is written in all three faces, so that each of them has to turn up in the file. A "~~"
    // code is padded with blanks to eight characters, as in "~~BON   " and "~~BOFF  ".
    write("~~BON   gruby~~BOFF  ~~ION   pochyly~~IOFF  zwykly\xDA\xC4\xBF");
    WINENDPRN();
    // The expression wants blanks after the face or its style, so "LiberationMono" is not
    // satisfied by "LiberationMono-Bold". The "yes" stands in the column of pdffonts that tells
    // whether the font is embedded.
    std::string fonts = run("pdffonts " + dir.file(name + ".pdf") + " 2>/dev/null");
    for (const std::string& f : c.faces) {
      // The embedded subset's name: a tag, "+", the face, its style after a comma.
      EXPECT_TRUE(std::regex_search(fonts, std::regex("\\+" + f + "(,\\w+)?\\s+TrueType\\s+\\S+\\s+yes ")))
          << name << " " << f << "\n" << fonts;
    }
  }
}

TEST_F(PdfWriter, TextFrameAndPolishLettersReadBack) {
  ASSERT_TRUE(open("TEKST"));
  PrinterPtr p = currentPrinter();
  ASSERT_TRUE(p && p->IsPdf());
  write("Zażółć gęślą jaźń"_cp);
  setDevice(Device::Printer);
  WINDEVPOS(2, 0);
  WINDEVOUT(Value("\xDA\xC4\xC4\xBF Konto 201 \xB3"));
  WINDEVPOS(3, 5);
  WINDEVOUT(Value("~~SPSON x~~SPSOFF"));
  EXPECT_EQ(p->PRow(), 3);
  // Codes take no room on the line: from column 5 only the "x" counts, which leaves the position
  // at 6.
  EXPECT_EQ(p->PCol(), 6);
  setDevice(Device::Screen);
  WINENDPRN();
  std::string text = pdfText(dir.file("TEKST.pdf"));
  EXPECT_NE(text.find(utf8("Zażółć gęślą jaźń"_cp)), std::string::npos) << text;
  EXPECT_NE(text.find(utf8("\xDA\xC4\xC4\xBF Konto 201 \xB3")), std::string::npos) << text;
  // Ending the output must leave no trace of the printer: no PDF mode, no current printer, and
  // entry 17 of the configuration false.
  EXPECT_FALSE(ISPDF());
  EXPECT_EQ(currentPrinter(), nullptr);
  EXPECT_FALSE(PRNCONFGET(17, Value(), false).logical());
}

TEST_F(PdfWriter, GridWidthCodesAndPageSize) {
  ASSERT_TRUE(open("SIATKA"));
  auto w = GETPRNPDF();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->CharPrnWidth(136), "~~W17   ");
  // Courier 10 pt: 6 pt a character, 595 pt across, 842 pt down.
  EXPECT_EQ(w->MaxCol(), 98);
  // 595 / 6 gives 99 whole columns and 842 / 10 gives 84 whole rows; both limits count from zero,
  // hence 98 and 83.
  EXPECT_EQ(w->MaxRow(), 83);
  EXPECT_EQ(PRNCONFGET(4, Value(), false).number(), 98);
  EXPECT_EQ(PRNCONFGET(3, Value(), false).number(), 83);
  w->SetFont(std::nullopt, std::nullopt, 0.5);
  // Half the character width is 3 pt: 595 / 3 gives 198 whole columns, the last of them 197.
  EXPECT_EQ(w->MaxCol(), 197);
  w->SetPrc(10, 40);
  EXPECT_EQ(w->PRow(), 10);
  EXPECT_EQ(w->PCol(), 40);
  WINENDPRN();
  // With the PDF closed the width no longer comes from the writer and reads 80 instead of 98.
  EXPECT_EQ(PRNCONFGET(4, Value(), false).number(), 80);
  std::string info = run("pdfinfo " + dir.file("SIATKA.pdf"));
  // Both 841 and 842 are accepted, with or without decimals, because the A4 height is 841.89 pt.
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))) << info;

  pdfPrinter(Value("Courier"), Value("Courier-Bold"), Value("Courier-Oblique"), true);
  ASSERT_TRUE(open("POZIOM"));
  // The sheet on its side is wider, so the same 136 characters need only 13 to the inch instead of
  // 17.
  EXPECT_EQ(GETPRNPDF()->CharPrnWidth(136), "~~W13   ");
  WINENDPRN();
  info = run("pdfinfo " + dir.file("POZIOM.pdf"));
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))) << info;
}

TEST_F(PdfWriter, PicturesOnceOrOnEveryPage) {
  {
    std::ofstream(dir.file("logo.png"), std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    std::ofstream(dir.file("logo.bmp"), std::ios::binary) << "BM\x36\x00\x00\x00";
  }
  ASSERT_TRUE(open("OBRAZ"));
  PrinterPtr p = currentPrinter();
  // The last argument asks for the picture on every page. The BMP and the file that does not exist
  // must be passed over without spoiling the output, so only the two PNG calls leave pictures.
  p->SetImage(dir.file("logo.png"), 1, 1, 4, 2, true);
  p->SetImage(dir.file("logo.bmp"), 1, 5, 4, 2, true);
  p->SetImage(dir.file("brak.png"), 1, 5, 4, 2, false);
  p->SetImage(dir.file("logo.png"), 20, 5, 4, 2, false);
  write("strona 1~~NP    strona 2~~NP    strona 3");
  WINENDPRN();
  std::string list = run("pdfimages -list " + dir.file("OBRAZ.pdf") + " 2>/dev/null");
  // The picture for every page on pages 1-3, the one-off picture once on page 1.
  std::vector<int> pages;
  // Takes the page number from each row of the list whose type is "image"; the heading rows do not
  // match.
  std::regex row("\n\\s*(\\d+)\\s+\\d+\\s+image ");
  for (std::sregex_iterator it(list.begin(), list.end(), row), end; it != end; ++it) pages.push_back(std::stoi((*it)[1]));
  EXPECT_EQ(pages, (std::vector<int>{1, 1, 2, 3})) << list;
  // Two "~~NP" codes split the text into three pages.
  EXPECT_TRUE(std::regex_search(run("pdfinfo " + dir.file("OBRAZ.pdf")), std::regex("Pages:\\s+3\n")));
}

// Covers a bold face that is no name, font files that do not exist, and an error reported while
// the PDF is open. The first two must stop before a PDF file appears.
TEST_F(PdfWriter, FailuresTheUserSees) {
  // A face the definition does not name: nothing is made.
  pdfPrinter(Value("Courier"), Value(12), Value("Courier-Oblique"));
  EXPECT_FALSE(open("BRAK1"));
  EXPECT_TRUE(saw("Brak określenia wszystkich odmian fontów."_cp));
  EXPECT_FALSE(fs::exists(dir.file("BRAK1.pdf")));
  // A TrueType file that is not there.
  pdfPrinter(Value(dir.file("nie_ma.ttf")), Value(dir.file("nie_ma.ttf")), Value(dir.file("nie_ma.ttf")));
  // saw() looks through every picture kept so far, so the old ones are dropped before the next
  // failure is provoked.
  seen.clear();
  EXPECT_FALSE(open("BRAK2"));
  EXPECT_TRUE(saw("Brak lub błąd odczytu plików z fontami."_cp));
  EXPECT_FALSE(fs::exists(dir.file("BRAK2.pdf")));
  EXPECT_EQ(currentPrinter(), nullptr);
  EXPECT_FALSE(PRNCONFGET(17, Value(), false).logical());
  // A library failure is told once.
  pdfPrinter();
  ASSERT_TRUE(open("BLAD"));
  seen.clear();
  // Two different codes are reported in a row; only the first may reach the user.
  for (int code : {4133, 4134}) {
    Args a{Value(code)};
    zux::eval::callFunction("HPDFEXEC", a);
  }
  int told = 0;
  // Each picture counts once, however often it holds the message, so the total is the number of
  // waits at which it was shown.
  for (const std::string& s : seen) told += count(s, "Błąd wykonania : 4133"_cp) > 0;
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(saw("Błąd wykonania : 4134"_cp));
  WINENDPRN();
}

// The block in CZYM_DRUK stands for the report. It notes the date format in force while it runs: a
// year of two digits, "25-03-14", which must be gone again once PRNTOPDF returns.
TEST_F(PdfWriter, TheDestinationRunsTheReportWithItsDateFormat) {
  zux::eval::publicVar("NT", Value("PDF"));
  std::string dateSeen;
  zux::eval::publicVar("CZYM_DRUK", Value(zux::eval::makeBlock([&](Args&) {
                         dateSeen = zux::eval::dtoc(zux::eval::makeDate(2025, 3, 14));
                         WINDEVOUT(Value("Zestawienie kont ~~BON   201~~BOFF  "));
                         return Value();
                       })));
  std::string before = zux::eval::settings().dateFormat;
  // The report's identifier, proposed as the file name, is taken.
  keys("{Enter}");
  answerWith(zux::console::K_ESC);
  EXPECT_TRUE(PRNTOPDF(Value("Konto 201/1")));
  EXPECT_EQ(dateSeen, "25-03-14");
  EXPECT_EQ(zux::eval::settings().dateFormat, before);
  // The "/" of the name stays in the file name, as a harmless character.
  ASSERT_TRUE(fs::exists(dir.file("Konto 201_1.pdf"))) << screen();
  // "201" was written between the bold codes; finding the plain sentence shows that the codes are
  // not printed.
  EXPECT_NE(pdfText(dir.file("Konto 201_1.pdf")).find("Zestawienie kont 201"), std::string::npos);
  EXPECT_EQ(currentPrinter(), nullptr);
}

TEST_F(PdfWriter, TwoProcessesWriteIntoOneFolderAtOnce) {
  // The child inherits the definitions and the folder from the set-up. It leaves through _exit, so
  // it does not run the parent's test clean-up, which would otherwise work on the shared folder. A
  // failed start or a foreign print file name ends it with status 1.
  auto child = [&](const std::string& name) {
    pid_t pid = ::fork();
    if (pid == 0) {
      bool ok = STARTTOPDF(dir.file(name));
      // The run's print file is this process's own.
      ok = ok && GETPRNPDF()->printFileInUse().find(std::to_string(::getpid())) != std::string::npos;
      for (int page = 0; ok && page < 200; ++page) {
        PrinterPtr p = currentPrinter();
        for (int r = 0; r < 60; ++r) {
          p->SetPrc(r, 0);
          p->TextOut(name + " strona " + std::to_string(page + 1) + " wiersz " + std::to_string(r));
        }
        p->NewPage();
      }
      ENDTOPDF();
      ::_exit(ok ? 0 : 1);
    }
    return pid;
  };
  // Both children are started before either is waited for, so that their output can overlap.
  pid_t a = child("JEDEN"), b = child("DWA");
  int sa = 0, sb = 0;
  ::waitpid(a, &sa, 0);
  ::waitpid(b, &sb, 0);
  // A child killed by a signal also fails here, as only a normal exit with status 0 passes.
  EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
  EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
  for (const char* n : {"JEDEN", "DWA"}) {
    std::string f = dir.file(std::string(n) + ".pdf");
    // NewPage follows each of the 200 filled pages, the last one included, so a blank page 201
    // closes the file. Text from the end of page 200 shows that nothing was cut off.
    EXPECT_TRUE(std::regex_search(run("pdfinfo " + f + " 2>&1"), std::regex("Pages:\\s+201\n"))) << n;
    EXPECT_NE(pdfText(f).find(std::string(n) + " strona 200 wiersz 59"), std::string::npos) << n;
  }
}

}  // namespace
