// The page printer on a private CUPS scheduler's PDF queue (A4, 12 pt it cannot
// print on): the printable area, margins in millimetres, scripts and double
// width; one-document mode and pictures on every page; a queue refusing the
// job; the font fitted for a new definition; a landscape report with a bold
// span; the test page with its margins and the margin assistant.
#include <gtest/gtest.h>
#include <cups/cups.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "output/dispatcher.hpp"
#include "output/prnsetup.hpp"
#include "output/stdprn.hpp"
#include "output/textout.hpp"
#include "output_fixture.hpp"
#include "support/cups_environment.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Args;
using zux::eval::Value;

namespace {

zux::testing::PrivateCups* gCups = nullptr;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new zux::testing::CupsEnvironment(gCups, [](zux::testing::PrivateCups& c) { return c.addPdfQueue("STRONY", "strony.out"); }));

std::string utf8(const std::string& cp852) { return zux::text::toUtf8(cp852); }

const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                              0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
                              0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                              0xcf, 0xc0, 0x00, 0x44, 0x0c, 0x60, 0xf2, 0x3f, 0x00, 0x1b, 0xf2, 0x03, 0xfd, 0xf3, 0xe7,
                              0x4b, 0xb1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

int completedJobs() {
  cups_job_t* jobs = nullptr;
  int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "STRONY", 0, CUPS_WHICHJOBS_COMPLETED);
  cupsFreeJobs(n, jobs);
  return n;
}

class PagePrinter : public outtest::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    std::filesystem::remove(gCups->outFile("strony.out"));
    answerWith(zux::console::K_ESC);
  }
  // STRONY as the only, default, page printer.
  static PrinterDef define(bool landscape = false, double bottomMargin = 0) {
    PrinterDef d;
    d.name = d.device = "STRONY";
    d.type = PRN_PAGE;
    d.quality = 600;
    d.fontSize = 10;
    d.cpi = 12;
    d.eject = false;
    d.landscape = landscape;
    d.margins[3] = bottomMargin;
    setDefinitions({d});
    PRNSGETDEFAULT();
    return d;
  }
  // What reached the queue, through one of the poppler tools.
  std::string printed(const std::string& tool) {
    EXPECT_TRUE(gCups->waitIdle());
    // pdftotext writes to standard output when told "-".
    std::string to = tool.rfind("pdftotext", 0) == 0 ? " -" : "";
    return zux::testing::capture(tool + " '" + gCups->outFile("strony.out") + "'" + to + " 2>/dev/null");
  }
};

TEST_F(PagePrinter, PrintableAreaMarginsScriptsAndDoubleWidth) {
  Win_StdPrn p("STRONY");
  p.quality = 600;
  ASSERT_TRUE(p.Create()) << p.failure();
  // 12 pt the queue cannot print on is 4.23 mm: 99 units at 600 dpi.
  EXPECT_EQ(p.PageWidth(), 4960);
  EXPECT_EQ(p.MinLeftMargin, 99);
  EXPECT_EQ(p.MinTopMargin, 99);
  EXPECT_EQ(p.GetPrintWidth(), 4960 - 2 * 99);
  EXPECT_EQ(p.GetPrintHeight(), 7015 - 2 * 99);
  EXPECT_EQ(p.SetLeftMarginMM(), 5);
  EXPECT_EQ(p.SetLeftMarginMM(10), 10);
  EXPECT_EQ(p.LeftMargin(), 236);
  EXPECT_EQ(p.SetLeftMarginMM(), 10);
  // A right margin that would stand left of the left one changes nothing.
  int right = p.RightMargin();
  EXPECT_EQ(p.SetRightMarginMM(205), 5);
  EXPECT_EQ(p.RightMargin(), right);
  EXPECT_EQ(p.SetRightMarginMM(20), 20);
  EXPECT_EQ(p.RightMargin(), 4960 - 472);

  p.SetFont("", 11, 10);
  struct Step {
    bool super;  // else subscript
    bool on;
    bool before;
    bool superAfter, subAfter;
    double size;
  } steps[] = {
      {true, true, false, true, false, 5},    // halved, truncated
      {false, true, false, false, true, 5},   // subscript takes its place, halved once
      {true, false, false, false, true, 5},   // superscript already off
      {false, false, true, false, false, 11},
  };
  for (const Step& s : steps) {
    bool before = s.super ? p.SetSuperScript(s.on) : p.SetSubScript(s.on);
    EXPECT_EQ(before, s.before);
    EXPECT_EQ(p.IsSuperScript(), s.superAfter);
    EXPECT_EQ(p.IsSubScript(), s.subAfter);
    EXPECT_EQ(p.DrawPointSize(), s.size);
  }
  // A font change takes the script off and puts it back.
  p.SetSuperScript(true);
  p.SetFont("", 14, std::nullopt);
  EXPECT_TRUE(p.IsSuperScript());
  EXPECT_EQ(p.DrawPointSize(), 7);
  p.SetSuperScript(false);
  p.DblWidth(true);
  EXPECT_EQ(p.CharsPerInch(), 5);
  p.DblWidth(false);
  EXPECT_EQ(p.CharsPerInch(), 10);
}

// Two outputs in one-document mode make one job of two pages; a picture for
// every page is on each of them.
TEST_F(PagePrinter, OneDocumentModeAndPicturesOnEveryPage) {
  std::ofstream("obraz.png", std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
  define();
  int before = completedJobs();
  EXPECT_FALSE(SETONEDOCUMENT(true));
  for (int i = 1; i <= 2; ++i) {
    ASSERT_TRUE(WININITPRN("Dokument")) << i;
    ASSERT_TRUE(STARTPRINTDOC("Dokument"));
    PrinterPtr p = currentPrinter();
    ASSERT_TRUE(p && p->IsStd());
    if (i == 1) p->SetImage("obraz.png", 1, 1, 4, 2, true);
    p->SetPrc(4, 0);
    EXPECT_TRUE(p->TextOut("Dokument " + std::to_string(i)));
    EXPECT_TRUE(ENDPRINTDOC());
    WINENDPRN();
  }
  EXPECT_EQ(completedJobs(), before);  // nothing sent yet
  EXPECT_TRUE(SETONEDOCUMENT(false));
  EXPECT_NE(printed("pdfinfo").find("Pages:           2"), std::string::npos) << printed("pdfinfo");
  std::string text = printed("pdftotext -layout");
  EXPECT_NE(text.find("Dokument 1"), std::string::npos) << text;
  EXPECT_NE(text.find("\fDokument 2"), std::string::npos) << text;
  std::string images = printed("pdfimages -list");
  EXPECT_NE(images.find("\n   1     0 image"), std::string::npos) << images;
  EXPECT_NE(images.find("\n   2     1 image"), std::string::npos) << images;
  EXPECT_EQ(completedJobs(), before + 1);
  // Another type keeps the mode off.
  PrinterDef dot;
  dot.type = PRN_DOT;
  setCurrentDefinition(dot);
  EXPECT_FALSE(SETONEDOCUMENT(true));
  EXPECT_FALSE(SETONEDOCUMENT(false));
}

TEST_F(PagePrinter, AJobTheQueueRefusesStopsTheOutputWithTheReason) {
  ASSERT_EQ(gCups->run("/usr/sbin/cupsreject STRONY"), 0);
  Win_StdPrn p("STRONY");
  ASSERT_TRUE(p.Create()) << p.failure();
  EXPECT_FALSE(p.StartDoc("Odmowa"));
  EXPECT_FALSE(p.TextOut("tekst"));
  EXPECT_NE(p.failure().find("not accepting"), std::string::npos) << p.failure();
  EXPECT_FALSE(p.EndDoc());
  ASSERT_EQ(gCups->run("/usr/sbin/cupsaccept STRONY"), 0);
  Win_StdPrn gone("BRAK");
  EXPECT_FALSE(gone.Create());
}

// A new definition read from the queue: A4 portrait at 600 dpi, the font
// fitted to at least 80 lines and 80 columns, the queue's margins taken up.
TEST_F(PagePrinter, ANewDefinitionHasItsFontFitted) {
  EXPECT_TRUE(PRNGETCONFIG());
  std::vector<PrinterDef> list = definitions();
  ASSERT_EQ(list.size(), 1u);
  const PrinterDef& d = list[0];
  EXPECT_EQ(d.type, PRN_PAGE);
  EXPECT_EQ(d.paper, 9);
  EXPECT_EQ(d.quality, 600);
  EXPECT_EQ(d.font, "Courier New CE");
  EXPECT_EQ(d.charSet, 238);
  for (double m : d.margins) EXPECT_EQ(m, 5);
  // The printable area in dots: 210 and 297 mm less 4.23 mm a side.
  const double width = 4960 - 2 * 99, height = 7015 - 2 * 99;
  auto lines = [&](double size) { return std::floor(height / (size * 600 / 72)); };
  auto columns = [&](double cpi) { return std::floor(width / (600 / cpi)); };
  EXPECT_GE(lines(d.fontSize), 80);
  EXPECT_LT(lines(d.fontSize + 1), 80);
  EXPECT_GE(columns(d.cpi), 80);
  EXPECT_LT(columns(d.cpi - 1), 80);
  EXPECT_EQ(d.fontSize, 10);
  EXPECT_EQ(d.cpi, 11);
}

// A report on the page printer, A4 landscape, with a bold span: the page size,
// the Polish letters and the bold face reach the queue.
TEST_F(PagePrinter, ALandscapeReportWithABoldSpan) {
  outtest::table(3);
  define(true);
  zux::eval::publicVar("NT", Value("TST"));
  zux::eval::registerFunction("WNAGTST", [](Args&) {
    N_POCZ(60, "RAPORT", "", "");
    return Value();
  });
  zux::eval::registerFunction("WLINTST", [](Args&) {
    zux::xbase::Area& a = zux::xbase::workspace().area();
    int lw = vars::LW();
    WINDEVPOS(lw, 0);
    WINDEVOUT(Value(a.get("KOD").text() + " Łódź "_cp + PRNPARGET(11) + "Gruby" + PRNPARGET(12) + " koniec"));
    vars::setLW(lw + 1);
    return Value();
  });
  keys("{Right}{Enter}");  // "Drukarka"
  EXPECT_TRUE(WYDRUK(Value(), "", Value("TEST")));
  EXPECT_NE(printed("pdfinfo").find("841.89 x 595.276 pts (A4)"), std::string::npos) << printed("pdfinfo");
  std::string text = printed("pdftotext -layout");
  EXPECT_NE(text.find("K0002 " + utf8("Łódź"_cp) + " Gruby koniec"), std::string::npos) << text;
  EXPECT_NE(printed("pdffonts").find("LiberationMono-Bold"), std::string::npos) << printed("pdffonts");
  EXPECT_EQ(currentPrinter(), nullptr);
  zux::eval::registerFunction("WNAGTST", nullptr);
  zux::eval::registerFunction("WLINTST", nullptr);
}

// The test page: from the top of the printable area, the ruler without margins,
// the bottom margin marked and the end on the last row.
TEST_F(PagePrinter, TheTestPageMarksTheMargins) {
  define(false, 20);
  EXPECT_TRUE(WINTSTRPT());
  std::string text = printed("pdftotext -layout");
  for (const std::string& s : {"001) Początek testu"_cp, "Zestaw znaków: EASTEUROPE_CHARSET"_cp, "ĄĆĘŁŃÓŚŹŻ"_cp,
                               "ąćęłńóśźż"_cp, ">>>Ustawiony"_cp})
    EXPECT_NE(text.find(utf8(s)), std::string::npos) << utf8(s) << "\n" << text;
  // 10 points a line (83.3 dots) from the top edge to 20 mm over the bottom:
  // 78 rows; without the bottom margin the page goes on to its 84th row.
  EXPECT_NE(text.find("078)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("079) >>>Ustawiony dolny margines"), std::string::npos) << text;
  EXPECT_NE(text.find("084) Koniec testu"), std::string::npos) << text;
  EXPECT_EQ(text.find("085)"), std::string::npos) << text;
  EXPECT_NE(printed("pdfinfo").find("Pages:           1\n"), std::string::npos) << printed("pdfinfo");
}

// The assistant prints the test page and turns the columns read on it into
// margins: column 3 at 10 characters per inch is 2/10 inch, 6 mm taken up.
TEST_F(PagePrinter, TheMarginAssistantSuggestsMargins) {
  PrinterDef d = define();
  d.cpi = 10;
  keys("3{PgDn}{PgDn}");
  EXPECT_TRUE(WINASSISTRPT("STRONY", d));
  EXPECT_EQ(d.margins[0], 6);
  EXPECT_NE(printed("pdftotext -layout").find("Koniec testu"), std::string::npos);
}

}  // namespace
