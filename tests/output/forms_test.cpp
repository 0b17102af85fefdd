// User-defined forms: a form printed on the PDF emulator (lines at their rows,
// a picture on every page), the letter head of GETDEFHEADER, the choice of
// READFORM, and a form whose files are missing or held by another program.
#include <gtest/gtest.h>

#include <chrono>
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
  // The PDF emulator's definition, Courier in 10 points.
  static PrinterDef pdfEmulator() {
    PrinterDef d;
    d.name = kPdfEmulator;
    d.device = std::string(kPdfEmulator) + "-F";
    d.type = PRN_PDF;
    d.fontSize = 10;
    d.font = "Courier";
    d.boldFont = "Courier-Bold";
    d.italicFont = "Courier-Oblique";
    return d;
  }
  // Printing into the print file "FORM.PRN" (the file destination of a report):
  // the definition names the file, so no printer object is opened.
  void printFileDestination() {
    outtest::OutputTest::virtualPrinter();
    PRNCONFGET(1, Value("FORM.PRN"), true);
    restorePrintTarget(PrintTarget{dir.file("FORM.PRN"), ""});
  }
  std::string slurp(const std::string& name) const {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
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
  // The form's files changed after they were read (long enough ago to be
  // trusted): the next head is read from them again.
  auto age = [&] {
    for (const char* file : {"{LIST.dbf", "{LIST.mem"})
      fs::last_write_time(folder() / file, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  };
  age();
  ASSERT_EQ(GETDEFHEADER("\\FORMY\\LIST").at(0), "Firma:");
  {
    zux::xbase::Workspace ws;
    zux::xbase::Area& a = ws.use((folder() / "{LIST.dbf").string(), {.alias = "F", .share = zux::xbase::Share::Exclusive});
    a.goTo(1);
    a.put("LINIA", Value("Dane:"));
    ws.closeAll();
  }
  EXPECT_EQ(GETDEFHEADER("\\FORMY\\LIST").at(0), "Dane:");
  age();
  ASSERT_EQ(GETDEFHEADER("\\FORMY\\LIST").at(0), "Dane:");
  zux::eval::writeMemFile((folder() / "{LIST.mem").string(), {{"F_ZMMAX", Value("1")},
                                                             {"F_ZM", Value("'Nowa'\x01")},
                                                             {"F_PI", Value("\x01")},
                                                             {"F_WI", Value("001")},
                                                             {"F_KO", Value("007")}});
  EXPECT_EQ(GETDEFHEADER("\\FORMY\\LIST").at(0), "Dane: Nowa");
  letterForm();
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
  PrinterDef d = pdfEmulator();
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

// The emulator chosen for this printout while another printer is the default:
// the form puts the default back before the printer object closes, and the PDF
// must still be finished and the emulator let go.
TEST_F(Forms, AFormOnAChosenEmulatorWhileAnotherPrinterIsTheDefault) {
  PrinterDef v;
  v.name = v.device = "Drukarka wirtualna";
  v.type = PRN_DOT;
  v.isDefault = true;
  PrinterDef d = pdfEmulator();
  d.isDefault = false;
  setDefinitions({v, d});
  ASSERT_TRUE(PRNSSETPRN(Value(2)));
  formtest::writeForm(folder(), "PDF2", 20, {{"Jedyny wiersz", ""}}, {});
  keys("{Ctrl+Y}WYBRANY{Enter}");
  W_FORM("\\FORMY\\PDF2", Value(), false, "FORMULARZ");
  EXPECT_FALSE(ISPDF());
  std::string file = dir.file("WYBRANY.pdf");
  ASSERT_TRUE(fs::exists(file)) << screen();
  EXPECT_NE(run("pdftotext " + file + " -").find("Jedyny wiersz"), std::string::npos);
  EXPECT_EQ(currentDefinition().name, "Drukarka wirtualna");
}

// A form on the PDF emulator that cannot be read: a missing variables file is
// said in a box before any file is asked for, a damaged one once the printer is
// open; either way no PDF is written and an older file of the name stays.
TEST_F(Forms, AnUnreadableFormOnThePdfEmulatorWritesNoFile) {
  setDefinitions({pdfEmulator()});
  PRNSGETDEFAULT();
  formtest::writeForm(folder(), "PDF", 20, {{"Jedyny wiersz", ""}}, {});
  const std::string file = dir.file("FORM.pdf");
  std::ofstream(file, std::ios::binary) << "stary";
  fs::rename(folder() / "{PDF.mem", folder() / "PDF.bak");
  answerWith(zux::console::K_ESC);
  W_FORM("\\FORMY\\PDF", Value(), false, "FORMULARZ");
  EXPECT_TRUE(saw("Brak zbioru \\FORMY\\{PDF.mem!"));
  EXPECT_FALSE(saw("Wybór pliku PDF"_cp));
  EXPECT_EQ(zux::testing::readFile(file), "stary");
  EXPECT_FALSE(ISPDF());
  // Damaged: the file is asked for, then nothing is written.
  std::ofstream(folder() / "{PDF.mem", std::ios::binary) << "zepsuty";
  seen.clear();
  keys("{Ctrl+Y}FORM{Enter}{Enter}");
  answerWith(zux::console::K_ESC);
  W_FORM("\\FORMY\\PDF", Value(), false, "FORMULARZ");
  EXPECT_TRUE(saw("Brak zbioru \\FORMY\\{PDF.mem!"));
  EXPECT_EQ(zux::testing::readFile(file), "stary");
  EXPECT_EQ(currentPrinter(), nullptr);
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

TEST_F(Forms, TheFormPrintsOnTheOutputInForceWhenItStartedWhateverTheHookDoes) {
  letterForm();
  printFileDestination();
  // The caller's hook points printing at another file, or does so and fails.
  struct Case {
    bool fails, keep;
  };
  for (Case c : {Case{false, true}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(::testing::Message() << "fails " << c.fails << " keep " << c.keep);
    fs::remove(dir.file("FORM.PRN"));
    fs::remove(dir.file("INNY.PRN"));
    restorePrintTarget(PrintTarget{dir.file("FORM.PRN"), ""});
    PRNCONFGET(1, Value("FORM.PRN"), true);
    zux::eval::registerFunction("W_FORM1", [fails = c.fails](Args&) {
      USTAW_SETPRN("INNY.PRN");
      if (fails) zux::eval::raise(zux::eval::EG_ARG, "hook", "W_FORM1");
      return Value();
    });
    if (c.fails) {
      EXPECT_ANY_THROW(W_FORM("\\FORMY\\LIST", Value(), c.keep));
    } else {
      W_FORM("\\FORMY\\LIST", Value(), c.keep);
      EXPECT_NE(slurp("FORM.PRN").find("Kod: K0001"), std::string::npos) << slurp("FORM.PRN");
    }
    EXPECT_EQ(slurp("INNY.PRN"), "");
    // Afterwards: the file again while the definition stays, else the default printer.
    PrintTarget after = printTarget();
    EXPECT_EQ(after.file, c.keep ? dir.file("FORM.PRN") : std::string());
    EXPECT_EQ(after.port, c.keep ? std::string() : std::string("Drukarka wirtualna"));
    EXPECT_FALSE(zux::xbase::workspace().used(10));
    EXPECT_EQ(zux::xbase::workspace().area().alias(), "KONTR");
  }
  zux::eval::registerFunction("W_FORM1", [](Args&) { return Value(""); });
}

TEST_F(Forms, AFormWithItsOwnTablesPrintsTheSoughtRecordAndItsRelatedOne) {
  printFileDestination();
  namespace xb = zux::xbase;
  auto& ws = xb::workspace();
  // The documents by number, each naming a contractor of FIRMY by its code.
  ws.select(5);
  zux::testing::codeTable(".", 4, "FIRMY");
  ws.close();
  xb::Workspace::create("DOK.DBF", {{"NUMER", 'C', 3, 0}, {"KOD", 'C', 5, 0}});
  {
    xb::Area& d = ws.use("DOK.DBF", {.alias = "DOK", .share = xb::Share::Exclusive});
    for (auto [n, k] : {std::pair{"D01", "K0004"}, std::pair{"D02", "K0002"}}) {
      d.append();
      d.put("NUMER", Value(n));
      d.put("KOD", Value(k));
    }
    d.createIndex("DOK.NTX", {.key = xb::compileExpression("NUMER")});
    ws.close();
  }
  std::vector<zux::eval::MemEntry> tables = {{"F_ZB1", Value("DOK")},     {"F_IND1", Value("DOK")},
                                             {"F_ZB2", Value("FIRMY")},   {"F_IND2", Value("FIRMY")},
                                             {"F_KREL1", Value("KOD")},   {"F_REL1", Value("FIRMY")}};
  formtest::writeForm(folder(), "DOK", 30, {{"Dokument:", ""}, {"Odbiorca:", ""}},
                      {{"NUMER", "", 1, 11}, {"FIRMY->NAZWA", "@!", 2, 11}}, tables);
  ws.select(5);  // the caller's area holds nothing
  zux::eval::PrivateScope scope;
  scope.declare("P_USE", Value("T"));
  struct Case {
    Value key;
    std::string out;
  };
  for (const Case& c : {Case{Value("D02"), "Dokument: D02\r\nOdbiorca: NAZWA 2"},
                        Case{Value("D99"), "Dokument: D01\r\nOdbiorca: NAZWA 4"}}) {
    fs::remove(dir.file("FORM.PRN"));
    restorePrintTarget(PrintTarget{dir.file("FORM.PRN"), ""});
    W_FORM("\\FORMY\\DOK", c.key, true);
    EXPECT_NE(slurp("FORM.PRN").find(c.out), std::string::npos) << slurp("FORM.PRN");
    EXPECT_EQ(ws.current(), 5);
    EXPECT_FALSE(ws.used(5) || ws.used(6) || ws.used(10));
    EXPECT_EQ(ws.area(1).alias(), "KONTR");
  }
  // A table named by the form that is missing: the message and no printout.
  fs::remove("FIRMY.NTX");
  fs::remove(dir.file("FORM.PRN"));
  restorePrintTarget(PrintTarget{dir.file("FORM.PRN"), ""});
  W_FORM("\\FORMY\\DOK", Value("D02"), true);
  EXPECT_TRUE(saw("Brak zbioru FIRMY.DBF lub FIRMY.NTX."));
  EXPECT_EQ(slurp("FORM.PRN"), "");
  EXPECT_FALSE(ws.used(5) || ws.used(6));
  // A form that names no tables prints its text alone.
  formtest::writeForm(folder(), "DOK", 30, {{"Dokument:", ""}, {"Odbiorca:", ""}},
                      {{"NUMER", "", 1, 11}, {"FIRMY->NAZWA", "@!", 2, 11}});
  W_FORM("\\FORMY\\DOK", Value("D02"), true);
  EXPECT_NE(slurp("FORM.PRN").find("Dokument:\r\nOdbiorca:\r\n"), std::string::npos) << slurp("FORM.PRN");
}

}  // namespace
