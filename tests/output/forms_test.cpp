// User-defined forms: a form printed on the PDF emulator (lines at their rows,
// a picture on every page), the letter head of GETDEFHEADER, the choice of
// READFORM, and a form whose files are missing or held by another program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "form_fixture.hpp"
#include "output/forms.hpp"
#include "output/pdf.hpp"
#include "output_fixture.hpp"
#include "support/fork_child.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Args;
using zux::eval::Value;
namespace fs = std::filesystem;

namespace {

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

const unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                              0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD,
                              0xD4, 0x9A, 0x73, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
                              0xCF, 0xC0, 0x00, 0x44, 0x0C, 0x10, 0x0A, 0x00, 0x1F, 0xEE, 0x03, 0xFD, 0x8B, 0x5F, 0x14,
                              0xD4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

class Forms : public outtest::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    outtest::table(3);
    answerWith(zux::console::K_ESC);
  }
  fs::path folder() const { return dir.path() / "FORMY"; }
  // The letter form: the firm's line, the caller's record, a code, a failing field.
  void letterForm() {
    formtest::writeForm(folder(), "LIST", 30,
                        {{"Firma:", formtest::code(2, 11)}, {"Kod:           Nazwa:", ""}, {"", ""}, {"Koniec", ""}},
                        {{"MEMUZYTA", "", 1, 8},
                         {"KOD", "", 2, 6},
                         {"NAZWA", "@!", 2, 23},
                         {"", "", 3, 1, "EMP"},
                         {"BRAK_ZMIENNEJ", "", 4, 8}});
  }
};

TEST_F(Forms, TheHeadIsFilledTrimmedAndWithoutCodes) {
  letterForm();
  zux::xbase::workspace().area().goTo(2);
  std::vector<std::string> head = GETDEFHEADER("\\FORMY\\LIST");
  EXPECT_EQ(head, (std::vector<std::string>{"Firma:", "Kod: K0002     Nazwa: NAZWA 2", "", "Koniec BRAK_ZMIENNEJ"}));
  EXPECT_FALSE(zux::xbase::workspace().used(10));
  EXPECT_EQ(zux::xbase::workspace().area().alias(), "KONTR");
  // Without its variables: the alert and nothing.
  fs::remove(folder() / "{LIST.mem");
  EXPECT_TRUE(GETDEFHEADER("\\FORMY\\LIST").empty());
  EXPECT_TRUE(saw("Brak zbioru \\FORMY\\{LIST.mem."_cp));
  EXPECT_TRUE(saw("Dalsze przetwarzanie niemożliwe."_cp));
}

TEST_F(Forms, ReadformChoosesAmongTheMatchingFiles) {
  fs::create_directories(folder());
  std::ofstream(folder() / "{FAKT.DBF") << "x";
  // One form: taken without a question, letter case aside.
  EXPECT_EQ(READFORM("\\FORMY", "{*.dbf"), "FAKT");
  EXPECT_TRUE(seen.empty());
  std::ofstream(folder() / "{fptw_dlugi1.dbf") << "x";
  keys("{Down}{Enter}");
  EXPECT_EQ(READFORM("\\FORMY\\", "{*.dbf"), "fptw_dlu");
  EXPECT_EQ(READFORM("\\FORMY\\", "{prz*.dbf"), "");
  EXPECT_TRUE(saw("Brak formularza: \\FORMY\\{prz*.dbf"));
}

TEST_F(Forms, AFormOnThePdfEmulator) {
  PrinterDef d;
  d.name = kPdfEmulator;
  d.device = std::string(kPdfEmulator) + "-F";
  d.type = PRN_PDF;
  d.fontSize = 10;
  d.font = "Courier";
  d.boldFont = "Courier-Bold";
  d.italicFont = "Courier-Oblique";
  setDefinitions({d});
  PRNSGETDEFAULT();
  std::ofstream(dir.file("logo.png"), std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
  formtest::writeForm(folder(), "PDF", 20, {{"Wiersz pierwszy", ""}, {"Konto", ""}, {"Nowa strona", formtest::code(1, 6)},
                                            {"Ostatni", ""}, {"Druga strona", ""}},
                      {{"KOD", "", 2, 8}}, {{"F_LW", Value(10)}, {"F_WYS", Value(2)}},
                      {{dir.file("logo.png"), 30, 1, 4, 2, true}});
  keys("{Ctrl+Y}FORM{Enter}");
  W_FORM("\\FORMY\\PDF", Value(), false, "FORMULARZ");
  std::string file = dir.file("FORM.pdf");
  ASSERT_TRUE(fs::exists(file)) << screen();
  // The rows of the first page, by the words' tops (10 pt a row): the first line
  // on row 3, then 4, the new-page line on row 10 and one more; the last line on
  // page 2.
  std::string boxes = run("pdftotext -bbox " + file + " -");
  auto top = [&](const std::string& word) {
    std::smatch m;
    if (!std::regex_search(boxes, m, std::regex("yMin=\"([0-9.]+)\"[^>]*>" + word + "<"))) return -1.0;
    return std::stod(m[1]);
  };
  auto rows = [&](const std::string& a, const std::string& b) { return std::lround((top(b) - top(a)) / 10); };
  EXPECT_EQ(rows("Wiersz", "K0001"), 1) << boxes;
  EXPECT_EQ(rows("Wiersz", "Nowa"), 7) << boxes;
  EXPECT_EQ(rows("Nowa", "Ostatni"), 1) << boxes;
  EXPECT_LT(top("Druga"), top("Ostatni"));
  EXPECT_TRUE(std::regex_search(run("pdfinfo " + file), std::regex("Pages:\\s+2\n")));
  std::string list = run("pdfimages -list " + file + " 2>/dev/null");
  std::regex image("\n\\s*(\\d+)\\s+\\d+\\s+image ");
  std::vector<int> pages;
  for (std::sregex_iterator it(list.begin(), list.end(), image), end; it != end; ++it) pages.push_back(std::stoi((*it)[1]));
  EXPECT_EQ(pages, (std::vector<int>{1, 2})) << list;
  EXPECT_FALSE(ISPDF());
}

TEST_F(Forms, MissingVariablesOrATableHeldElsewherePrintNothing) {
  outtest::OutputTest::virtualPrinter();
  letterForm();
  fs::rename(folder() / "{LIST.mem", folder() / "LIST.bak");
  keys("{Ctrl+Y}WYDRUK.TXT{Enter}");
  W_FORM("\\FORMY\\LIST");
  EXPECT_EQ(fs::exists(dir.file("WYDRUK.TXT")) ? fs::file_size(dir.file("WYDRUK.TXT")) : 0u, 0u);  // no job
  EXPECT_EQ(currentPrinter(), nullptr);
  fs::rename(folder() / "LIST.bak", folder() / "{LIST.mem");
  // The line table open exclusively by another program: "Nie" gives up.
  std::string lines = (folder() / "{LIST.dbf").string();
  zux::testing::Child other({[&] {
    zux::xbase::workspace().select(20);
    zux::xbase::workspace().use(lines, {.alias = "X", .share = zux::xbase::Share::Exclusive});
    return true;
  }});
  ASSERT_TRUE(other.step());
  seen.clear();
  keys("{Ctrl+Y}WYDRUK.TXT{Enter}");
  int waits = 0;
  zux::console::setInputEndedHandler([&]() -> int {
    seen.push_back(screen());
    return waits++ % 2 == 0 ? zux::console::K_RIGHT : zux::console::K_ENTER;  // "Nie"
  });
  W_FORM("\\FORMY\\LIST");
  EXPECT_TRUE(saw("Brak dostępu do zbioru \\FORMY\\{LIST."_cp));
  EXPECT_FALSE(zux::xbase::workspace().used(10));
  EXPECT_EQ(fs::exists(dir.file("WYDRUK.TXT")) ? fs::file_size(dir.file("WYDRUK.TXT")) : 0u, 0u);
  EXPECT_EQ(currentPrinter(), nullptr);
}

}  // namespace
