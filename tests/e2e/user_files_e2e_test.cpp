// Files made for the user in the real zux on a demo installation, headless:
// every kind (the print file, the virtual printer's file, the spreadsheet XML,
// CSV and workbook, the PDF, the audit file and the e-statement) killed with
// SIGKILL half way through its writing (the named points of the one writer of
// such files) leaves under its name the older file whole, or no file, as an
// independent reader (xmllint, unzip, pdftotext, python3) finds it; and a report
// with nothing to print makes no file and leaves an older one.
#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "output/printers.hpp"
#include "platform/os/registry.hpp"
#include "session/settings.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;

namespace {

// The points where a writer of a user's file is killed: after its first piece
// reached the file beside the name, and when the file is whole but not yet
// renamed over the name.
const char* const kPoints[] = {"staged_file.first_piece", "staged_file.before_rename"};

int shellStatus(const std::string& command) {
  int rc = 0;
  zux::testing::runCommand(command + " >/dev/null 2>&1", &rc);
  return rc;
}
std::string shellOut(const std::string& command) {
  int rc = 0;
  return zux::testing::runCommand(command + " 2>/dev/null", &rc);
}

// One kind of file: the keys that write it (`replacing` when a file of the name
// is there already and its question is answered), where it is, and whether an
// independent reader takes it as whole.
struct Kind {
  std::function<std::string(bool replacing)> keys;
  std::function<fs::path()> file;
  std::function<bool(const fs::path&)> whole;
};

class UserFiles : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    ASSERT_FALSE(startUpMissing()) << errors();
  }

  // The month's turnovers of the demo chart, book month May.
  void postings() { ledger("05", {{"05", "100", "700", 1234.5}, {"05", "131", "201", 99.99}}, {}); }

  // "3 Wydruki", "1 Wydruki ze zbiorów miesięcznych", "3 Obroty dla wybranego
  // konta": the destination, its dialogs, the whole account range.
  static std::string turnovers(const std::string& destination, const std::string& dialogs,
                               const std::string& after = {}) {
    return "ADMIN{Enter}313" + destination + dialogs + "{PgDn}" + after;
  }

  // The user's printers: the demo's virtual printer, the default, and a PDF
  // emulator as the printer setup adds one.
  void withPdfEmulator() {
    zux::os::setRoot(root_.str());
    zux::os::registry::setRoot(registry());
    zux::session::INITDEFPRMS();
    zux::session::INITVALPRMS("");
    Value stored = zux::session::GETPARVAL("PRINTERS");
    ASSERT_TRUE(stored.isArray() && !stored.array()->items.empty());
    std::vector<Value> list = stored.array()->items;
    zux::output::PrinterDef pdf;
    pdf.name = zux::output::kPdfEmulator;
    pdf.device = std::string(zux::output::kPdfEmulator) + "-1";
    pdf.type = zux::output::PRN_PDF;
    pdf.fontSize = 10;
    pdf.isDefault = false;
    list.push_back(zux::output::definitionValue(pdf));
    EXPECT_TRUE(zux::session::UPDATEVALPRM("PRINTERS", "", Value::array(std::move(list))));
    zux::os::registry::setRoot("");
    zux::os::setRoot("");
  }

  // The kill table of one kind: written whole once; killed at each point while
  // the whole file is there (it stays, byte for byte); killed while there is
  // none (none appears); written whole again afterwards.
  void killTable(const Kind& k) {
    runEnv_.clear();
    ASSERT_EQ(run(k.keys(false)), 0) << errors() << dump();
    const fs::path file = k.file();
    ASSERT_TRUE(fs::exists(file)) << dump();
    ASSERT_TRUE(k.whole(file)) << readFile(file);
    const std::string old = readFile(file);
    for (const char* point : kPoints) {
      runEnv_ = std::string("ZUX_CRASH_POINT=") + point;
      EXPECT_EQ(run(k.keys(true)), 128 + SIGKILL) << point << "\n" << dump();
      ASSERT_TRUE(fs::exists(file)) << point;
      EXPECT_EQ(readFile(file), old) << point;
      EXPECT_TRUE(k.whole(file)) << point;
    }
    fs::remove(file);
    for (const char* point : kPoints) {
      runEnv_ = std::string("ZUX_CRASH_POINT=") + point;
      EXPECT_EQ(run(k.keys(false)), 128 + SIGKILL) << point << "\n" << dump();
      EXPECT_FALSE(fs::exists(file)) << point;
    }
    runEnv_.clear();
    EXPECT_EQ(run(k.keys(false)), 0) << errors() << dump();
    EXPECT_TRUE(fs::exists(file) && k.whole(file)) << dump();
  }

  fs::path inWork(const char* name) { return work_ / name; }
  static bool wellFormedXml(const fs::path& f) { return shellStatus("xmllint --noout '" + f.string() + "'") == 0; }
};

// The destinations of the menu, from the left: "Ekran", "Drukarka", "Zbiór",
// "Zbiór XML", "Zbiór CSV", "Excel", "Drukarki...".
const std::string kPrinter = "{Home}{Right}{Enter}";
const std::string kPrintFile = "{Home}{Right*2}{Enter}";
const std::string kXml = "{Home}{Right*3}{Enter}";
const std::string kCsv = "{Home}{Right*4}{Enter}";
const std::string kExcel = "{Home}{Right*5}{Enter}";
const std::string kPrinters = "{Home}{Right*6}{Enter}";

TEST_F(UserFiles, ThePrintFileIsTheOldOneOrNoneAfterAKill) {
  postings();
  killTable({[](bool replacing) {
               // The name offered (WYDRUK); an existing file: "Kasowanie".
               return turnovers(kPrintFile, std::string("{Enter}") + (replacing ? "{Enter}" : ""));
             },
             [this] { return inWork("WYDRUK.PRN"); },
             [](const fs::path& f) { return readFile(f).find("RAZEM:") != std::string::npos; }});
}

TEST_F(UserFiles, TheVirtualPrintersFileIsTheOldOneOrNoneAfterAKill) {
  postings();
  // "Drukarka": the demo's default, "Drukarka wirtualna", asks for its file
  // (FK_raport.HTML offered).
  killTable({[](bool) { return turnovers(kPrinter, "{Enter}"); }, [this] { return inWork("FK_raport.HTML"); },
             [](const fs::path& f) { return readFile(f).find("RAZEM:") != std::string::npos; }});
}

TEST_F(UserFiles, TheXmlExportIsTheOldOneOrNoneAfterAKill) {
  postings();
  // The date format, the file's name, "Tak" to replace one that is there.
  killTable({[](bool replacing) {
               return turnovers(kXml, std::string("{Enter}{Ctrl+Y}OBR{Enter}") + (replacing ? "{Enter}" : ""));
             },
             [this] { return inWork("OBR.XML"); },
             [](const fs::path& f) {
               return wellFormedXml(f) &&
                      shellOut("xmllint --xpath \"count(//*[local-name()='Row'])\" '" + f.string() + "'") != "0";
             }});
}

TEST_F(UserFiles, TheCsvExportIsTheOldOneOrNoneAfterAKill) {
  postings();
  killTable({[](bool replacing) {
               return turnovers(kCsv, std::string("{Enter}{Ctrl+Y}OBR{Enter}") + (replacing ? "{Enter}" : "") +
                                          "{Ctrl+Y};{Enter}");
             },
             [this] { return inWork("OBR.CSV"); },
             [](const fs::path& f) {
               const std::string rows = shellOut(
                   "/usr/bin/python3 -c \"import csv,sys; r=list(csv.reader(open(sys.argv[1], encoding='cp1250', "
                   "newline=''), delimiter=';')); print(sum(1 for x in r if '1234.50' in x))\" '" +
                   f.string() + "'");
               return rows == "2\n";  // the debit line and the credit line
             }});
}

TEST_F(UserFiles, TheWorkbookIsTheOldOneOrNoneAfterAKill) {
  postings();
  // The date format; after the report "Nie" (not opened), "Zapis" under OBR.
  killTable({[](bool replacing) {
               return turnovers(kExcel, "{Enter}",
                                std::string("{Right}{Enter}{Right}{Enter}{Ctrl+Y}OBR{Enter}") + (replacing ? "{Enter}" : ""));
             },
             [this] { return inWork("OBR.xlsx"); },
             [](const fs::path& f) { return shellStatus("unzip -t '" + f.string() + "'") == 0; }});
}

TEST_F(UserFiles, ThePdfIsTheOldOneOrNoneAfterAKill) {
  ASSERT_NO_FATAL_FAILURE(withPdfEmulator());
  postings();
  // "Drukarki...", "Wybór drukarki", the emulator; "Drukarka" and RAPORT in
  // "Wybór pliku PDF".
  killTable({[](bool replacing) {
               return turnovers(kPrinters + "{Enter}{Down}{Enter}" + kPrinter,
                                std::string("{Ctrl+Y}RAPORT{Enter}") + (replacing ? "{Enter}" : ""));
             },
             [this] { return inWork("RAPORT.pdf"); },
             [](const fs::path& f) {
               int rc = 0;
               std::string text = zux::testing::runCommand("pdftotext -layout '" + f.string() + "' - 2>/dev/null", &rc);
               return rc == 0 && text.find("RAZEM:") != std::string::npos;
             }});
}

TEST_F(UserFiles, TheAuditFileIsTheOldOneOrNoneAfterAKill) {
  ledger("03", {}, {{"01", "131", "100", 500}, {"02", "100", "201", 99.99}});
  const std::string y = demoYearFolder().filename().string();
  killTable({[y](bool replacing) {
               return "ADMIN{Enter}3J" + y + "01{Enter}" + y + "02{Enter}{PgDn}{Down}{Ctrl+Y}DEMO.XML{Enter}" +
                      (replacing ? "{Enter}" : "");
             },
             [this] { return root_.path() / "RV" / "JPK" / "DEMO.XML"; },
             [](const fs::path& f) { return wellFormedXml(f) && readFile(f).find("SumaWinien") != std::string::npos; }});
}

TEST_F(UserFiles, TheEStatementIsTheOldOneOrNoneAfterAKill) {
  const std::string text = "{Enter}Zasady{Ctrl+W}";
  std::string introduction = "{Enter}{Enter}{Enter}{Down}{Down}{Enter}{Enter}" + text + "{Down}" +
                             "{Down}{Down}{Down}{Down}{Down}";
  for (int i = 0; i < 5; ++i) introduction += text + "{Down}";
  introduction += "{PgDn}";
  // "3 Wydruki", "E E-Sprawozdania", "2 Mała", "1 Edycja": the firm's data, the
  // introduction, one amount; "3 Generowanie XML" under the name offered.
  ASSERT_EQ(run("ADMIN{Enter}3E21{Enter}{Right}{Enter}{Enter}{Down}{Enter}" + introduction +
                "{Down}{Enter}{Down}{Ins}1234.56{Enter}1000{Enter}{Enter}{Esc}3{PgDn}"),
            0)
      << errors();
  const fs::path file = root_.path() / "RV" / "JPK" / "SFJMA.xml";
  ASSERT_TRUE(fs::exists(file)) << dump();
  fs::remove(file);
  // Then "3 Generowanie XML" alone, "Tak" to replace the file that is there.
  killTable({[](bool replacing) { return std::string("ADMIN{Enter}3E23{PgDn}") + (replacing ? "{Enter}" : ""); },
             [file] { return file; },
             [](const fs::path& f) { return wellFormedXml(f) && readFile(f).find("1234.56") != std::string::npos; }});
}

// "Zbiór" under a new name: nothing is made before the report's own form, nor
// when it is left with Esc, nor when the report has nothing to print; and a
// file of that name replaced ("Kasowanie") by a report with nothing to print
// stays as it was.
TEST_F(UserFiles, APrintFileIsMadeOnlyByAReportThatPrints) {
  // No posting in the open month: the turnovers have nothing to print.
  ledger("05", {}, {});
  const fs::path file = inWork("WYDRUK.PRN");
  auto nothingNamedWydruk = [&] {
    for (const auto& e : fs::directory_iterator(work_))
      if (e.path().filename().string().rfind("WYDRUK", 0) == 0) return false;
    return true;
  };
  // The script ends at the report's form: the form is on the screen, no file.
  EXPECT_EQ(run("ADMIN{Enter}313" + kPrintFile + "{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("konta")) << dump();
  EXPECT_TRUE(nothingNamedWydruk());
  // Esc in the form.
  EXPECT_EQ(run("ADMIN{Enter}313" + kPrintFile + "{Enter}{Esc}"), 0) << errors();
  EXPECT_TRUE(nothingNamedWydruk());
  // Nothing to print.
  EXPECT_EQ(run(turnovers(kPrintFile, "{Enter}")), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  EXPECT_TRUE(nothingNamedWydruk());
  // An older file, "Kasowanie", nothing to print: the older file stays.
  std::ofstream(file, std::ios::binary) << "stary wydruk\r\n";
  EXPECT_EQ(run(turnovers(kPrintFile, "{Enter}{Enter}")), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  EXPECT_EQ(readFile(file), "stary wydruk\r\n");
}

// The spreadsheet XML, CSV and workbook, the virtual printer's file and the
// PDF of a report with nothing to print: no file under a new name, and an older
// file of the name left as it was.
TEST_F(UserFiles, AnExportWithNothingToPrintWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(withPdfEmulator());
  ledger("05", {}, {});
  EXPECT_EQ(run(turnovers(kExcel, "{Enter}")), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  for (const auto& e : fs::directory_iterator(work_)) EXPECT_NE(e.path().extension(), ".xlsx") << e.path();
  std::ofstream(inWork("FK_raport.HTML"), std::ios::binary) << "stary";
  EXPECT_EQ(run(turnovers(kPrinter, "{Enter}")), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  EXPECT_EQ(readFile(inWork("FK_raport.HTML")), "stary");
  EXPECT_EQ(run(turnovers(kPrinters + "{Enter}{Down}{Enter}" + kPrinter, "{Ctrl+Y}RAPORT{Enter}")), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  EXPECT_FALSE(fs::exists(inWork("RAPORT.pdf")));
  EXPECT_EQ(run(turnovers(kXml, "{Enter}{Ctrl+Y}OBR{Enter}")), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  EXPECT_FALSE(fs::exists(inWork("OBR.XML")));
  std::ofstream(inWork("OBR.CSV"), std::ios::binary) << "stary;1\r\n";
  EXPECT_EQ(run(turnovers(kCsv, "{Enter}{Ctrl+Y}OBR{Enter}{Enter}{Ctrl+Y};{Enter}")), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  EXPECT_EQ(readFile(inWork("OBR.CSV")), "stary;1\r\n");
}

}  // namespace
