// A report printed on the PDF emulator in the real zux: the emulator chosen
// through "Drukarki..." of the destination menu, then "Drukarka", the file
// named in "Wybór pliku PDF", and the PDF read back with poppler's pdftotext.
#include "data/account_code.hpp"
#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "output/printers.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/registry.hpp"
#include "platform/xbase/area.hpp"
#include "session/settings.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;

namespace {

class PdfInZux : public Zux {
 protected:
  // The user's printers: the demo's virtual printer, the default, and a PDF
  // emulator as the printer setup adds one.
  void userPrinters() {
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

  // An account of the demo chart whose name has Polish letters: {account, name}.
  // An account of the demo chart with Polish letters in its name: the code as
  // the chart holds it, as the printouts show it, and the name.
  std::tuple<std::string, std::string, std::string> polishAccount() {
    enterDemoYear();
    std::tuple<std::string, std::string, std::string> found;
    if (zux::data::OPENKSO(false, std::nullopt, "P")) {
      zux::xbase::Area& k = *zux::xbase::workspace().find("KSO");
      for (k.goTop(); !k.eof() && std::get<0>(found).empty(); k.skip()) {
        const std::string name = zux::text::trim(k.get("NAZWA").text());
        for (unsigned char c : name)
          if (c >= 0x80) {
            const std::string konto = zux::text::trim(k.get("KONTO").text());
            found = {konto, zux::data::AccountCode::stored(konto).shown(), name};
            break;
          }
      }
    }
    leaveDemo();
    return found;
  }
};

}  // namespace

// "3 Wydruki", "1 Wydruki ze zbiorów miesięcznych", "3 Obroty dla wybranego
// konta" for one account with a posting: "Drukarki...", "Wybór drukarki", the
// emulator, then "Drukarka" and "RAPORT" in "Wybór pliku PDF". RAPORT.pdf holds
// the account, its name's Polish letters and the page number.
TEST_F(PdfInZux, AReportPrintedOnTheEmulatorChosenInTheMenu) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(userPrinters());
  auto [account, shown, name] = polishAccount();
  ASSERT_FALSE(account.empty()) << "no account of the demo chart has a name with Polish letters";
  ledger("05", {{"05", account.c_str(), account.c_str(), 123.45}}, {});
  // The destinations: "Ekran", "Drukarka", "Zbiór", "Zbiór XML", "Zbiór CSV",
  // "Excel", "Drukarki..."; in the list the default printer comes first.
  const std::string printers = "{Home}{Right*6}{Enter}{Enter}{Down}{Enter}";
  const std::string printer = "{Home}{Right}{Enter}{Ctrl+Y}RAPORT{Enter}";
  EXPECT_EQ(run("ADMIN{Enter}313" + printers + printer + shown + "{Enter}" + shown + "{PgDn}"), 0)
      << errors() << dump();
  const std::string file = findNoCase("RAPORT.PDF");
  ASSERT_FALSE(file.empty()) << dump();
  int rc = 0;
  std::string text = zux::testing::runCommand("pdftotext -layout '" + file + "' - 2>/dev/null", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(text.find(shown), std::string::npos) << text;
  EXPECT_NE(text.find(utf8(name)), std::string::npos) << text;
  EXPECT_NE(text.find("Str. 1"), std::string::npos) << text;
}

// A machine without libharu, or without fontconfig (both loaded at the first
// document, not at the start): the report on the emulator tells the user which
// library is missing, and no PDF file is made.
TEST_F(PdfInZux, WithoutLibharuOrFontconfigThePrintSaysWhichLibraryIsMissing) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(userPrinters());
  ledger("01", {{"01", "100", "700", 1234.57}}, {});
  const std::string printers = "{Home}{Right*6}{Enter}{Enter}{Down}{Enter}";
  const std::string printer = "{Home}{Right}{Enter}{Ctrl+Y}SALDA{Enter}";
  for (const char* so : {"libhpdf-2.3.0.so", "libfontconfig.so.1"}) {
    withoutLibraries({so});
    // Told as soon as the file is named, before the report's questions.
    EXPECT_EQ(run("ADMIN{Enter}52" + printers + printer, "WY KEYB=4"), 0) << errors() << dump();
    EXPECT_TRUE(shows("Brak biblioteki "_cp + so + ": wydruk do PDF jest niemożliwy."_cp)) << so << "\n" << dump();
    EXPECT_TRUE(findNoCase("SALDA.PDF").empty()) << so;
    fs::remove_all(root_.path() / "bez_bibliotek");
  }
}

// The full synthetic trial balance (198 columns, the widest report) on the
// emulator: "4 Wydruki z kartoteki sald i obrotów", "5 Zestawienie obrotów i
// sald dla kont synt.", "2 Pełne" in the reports mode. Every amount column is
// on the page: the whole firm's eight totals and both sums of balances, as
// pdftotext reads them.
TEST_F(PdfInZux, TheWidestTrialBalanceKeepsEveryAmountColumn) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(userPrinters());
  ledger("01", {{"01", "100", "700", 1234.57}, {"01", "201", "202", 500}}, {});
  const std::string printers = "{Home}{Right*6}{Enter}{Enter}{Down}{Enter}";
  const std::string printer = "{Home}{Right}{Enter}{Ctrl+Y}SALDA{Enter}";
  EXPECT_EQ(run("ADMIN{Enter}52" + printers + printer + "{Enter}{PgDn}", "WY KEYB=4"), 0) << errors() << dump();
  const std::string file = findNoCase("SALDA.PDF");
  ASSERT_FALSE(file.empty()) << dump();
  int rc = 0;
  const std::string text = zux::testing::runCommand("pdftotext -layout '" + file + "' - 2>/dev/null", &rc);
  EXPECT_EQ(rc, 0);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  const std::vector<std::string> firm = having(lines, utf8("OGÓŁEM PRZEDSIĘBIORSTWO"_cp));
  ASSERT_EQ(firm.size(), 1u) << text;
  // Opening, month, cumulative and net balance pairs.
  EXPECT_EQ(amountsOf(firm[0]), (std::vector<double>{0, 0, 1734.57, 1734.57, 1734.57, 1734.57, 0, 0}))
      << firm[0];
  const std::vector<std::string> balances = having(lines, utf8("OGÓŁEM SUMA SALD"_cp));
  ASSERT_EQ(balances.size(), 1u) << text;
  EXPECT_EQ(amountsOf(balances[0]), (std::vector<double>{1734.57, 1734.57})) << balances[0];
}
