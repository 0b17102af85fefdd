// The report dispatcher by code over a year's tables built by code: each code
// opens its tables from the year's folder or the data folder (the trial copies
// with the trial flag) and hands its bodies to the output dispatcher; nothing is
// printed when a table does not open, the trial folder is missing or the body is
// not in the program, and every table is closed afterwards whatever happened.
// Also the printer configuration kept around a call given as text.
#include <gtest/gtest.h>

#include "output/printers.hpp"
#include "platform/eval/error.hpp"
#include "platform/eval/format.hpp"
#include "platform/os/paths.hpp"
#include "reports/kernel.hpp"
#include "reports_fixture.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace output = zux::output;

namespace {

const char* const kYear = "DANE/FK/2025/";
const char* const kTrial = "DANE/FK/2025/PROBA/";

class Kernel : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    createYearTables();
  }
  // Runs the report; every wait for a key after the script answers Esc, once
  // the screen has been noted.
  // One printer, the default: a dot-matrix definition that writes to files.
  static output::PrinterDef virtualPrinter() {
    output::PrinterDef d;
    d.name = d.device = "Drukarka wirtualna";
    d.type = output::PRN_DOT;
    output::setDefinitions({d});
    output::PRNSGETDEFAULT();
    return d;
  }
  bool report(bool trial, const std::string& code, const std::string& script = "") {
    keys(script);
    answerWith(zux::console::K_ESC);
    return reports::FKW_KER(trial, code);
  }
};

// Every report of a code is this program's own: its body asks for the months
// or the range on the screen, with the tables of the code open, and every table
// is closed afterwards.
TEST_F(Kernel, TheDocumentListingsRunTheirOwnBodyOnTheirTables) {
  const std::map<std::string, std::string> month{{"DEFPLK", kYear}, {"OBRMC", kYear}};
  const std::map<std::string, std::string> year{{"DEFPLK", kYear}, {"OBRROCZ", kYear}};
  const std::map<std::string, std::string> chart{{"DEFPLK", kYear}, {"KSO", kYear}};
  struct Case {
    const char* code;
    std::string asks;
    std::map<std::string, std::string> open;
  } cases[] = {
      {"DAM", "data dowodu od  : ", month}, {"NRM", "poziom sumowania: ", month},
      {"DOM", "data operacji od: ", month}, {"DAR", "Wybierz miesiąc:"_cp, year},
      {"NRR", "Wybierz miesiąc:"_cp, year}, {"DOR", "Wybierz miesiąc:"_cp, year},
      {"KSO1", " Drukować konta pozabilansowe"_cp, chart}, {"KSO2", "Wybierz miesiąc:"_cp, chart},
      {" pgk ", "PODSUMOWANIE OBROTÓW I SALD DLA GRUPY KONT"_cp, chart},
      {"ROZL", " Pomijanie kont z zerowym saldem w rozrachunkach", {{"KSO", kYear}, {"ROZLICZ", kYear}}},
      {" kso0 ", " Drukować konta pozabilansowe"_cp, chart},
      {"PB0", " Procent wykonania: ", {{"KSO", kYear}, {"PLANB", kYear}}},
      {"KOSZTY", "Konto zespołu 4:"_cp, {{"KSO", kYear}, {"KOSZTY", kYear}}},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> openAtBody;
    bool asked = false;
    keys("{Enter}");  // "Ekran"
    zux::console::setInputEndedHandler([&]() -> int {
      if (!asked && screen().find(c.asks) != std::string::npos) {
        asked = true;
        openAtBody = openTables();
      }
      return zux::console::K_ESC;
    });
    EXPECT_TRUE(reports::FKW_KER(false, c.code)) << c.code;
    EXPECT_TRUE(asked) << c.code;
    EXPECT_EQ(openAtBody, c.open) << c.code;
    EXPECT_TRUE(openTables().empty()) << c.code;
  }
}

TEST_F(Kernel, ThePrintBodyWritesThePrintFile) {
  virtualPrinter();
  // An account with an opening balance: the report has a line to print (one
  // with nothing to print makes no file).
  appendRecords(zux::data::OPENKSO(false, std::nullopt, "P"), "KSO",
                {{{"KONTO", Value("1000000000000")}, {"NAZWA", Value("Kasa")}, {"BOWN", Value(100.0)}}});
  EXPECT_TRUE(report(false, "KSO0", "{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}{PgDn}"));
  ASSERT_TRUE(fs::exists(dir.path() / "WYNIK.PRN"));
  EXPECT_NE(zux::testing::readFile(dir.path() / "WYNIK.PRN").find("Kasa"), std::string::npos);
  EXPECT_TRUE(openTables().empty());
}

TEST_F(Kernel, NothingIsPrintedWhenATableDoesNotOpen) {
  fs::remove(dir.path() / "DANE" / "FK" / "2025" / "OBRROCZ.DBF");
  EXPECT_FALSE(report(false, "DAR"));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(saw("OBRROCZ")) << (seen.empty() ? "" : seen.back());  // the open service's message
  EXPECT_FALSE(saw("Drukarka"));
  EXPECT_TRUE(openTables().empty());  // the plan of accounts, opened first, is closed again
}

TEST_F(Kernel, ABodyThatRaisesLeavesNoTableOpen) {
  keys("{Enter}");  // "Ekran"
  zux::console::setInputEndedHandler([]() -> int { zux::eval::raise(zux::eval::EG_ARG, "blad w raporcie"); });
  EXPECT_THROW(reports::FKW_KER(false, "KOSZTY"), zux::eval::RuntimeError);
  EXPECT_TRUE(openTables().empty());
}

TEST_F(Kernel, TheTrialFlagReadsTheTrialCopies) {
  // Without the trial folder the trial reports refuse, naming it.
  EXPECT_FALSE(report(true, "KSO0"));
  EXPECT_TRUE(saw("Brak katalogu  \\DANE\\FK\\2025\\PROBA\\ !!!"));

  fs::path trial = dir.path() / "DANE" / "FK" / "2025" / "PROBA";
  fs::create_directories(trial);
  fs::copy_file(dir.path() / "DANE" / "FK" / "2025" / "KSO.DBF", trial / "KSO.DBF");
  std::map<std::string, std::string> openAtBody;
  keys("{Enter}");  // "Ekran"
  zux::console::setInputEndedHandler([&]() -> int {
    if (openAtBody.empty() && screen().find(" Drukować konta pozabilansowe"_cp) != std::string::npos)
      openAtBody = openTables();
    return zux::console::K_ESC;
  });
  EXPECT_TRUE(reports::FKW_KER(true, "KSO0"));
  EXPECT_EQ(openAtBody, (std::map<std::string, std::string>{{"DEFPLK", kYear}, {"KSO", kTrial}}));
  EXPECT_TRUE(openTables().empty());
}

TEST_F(Kernel, CodesWithoutAReport) {
  EXPECT_FALSE(report(false, "KODY"));
  EXPECT_TRUE(saw("Wydruk jeszcze nie gotowy"));

  seen.clear();
  EXPECT_FALSE(report(false, "XYZ"));  // no row: nothing at all
  EXPECT_TRUE(seen.empty());
}

TEST_F(Kernel, ACallGivenAsTextKeepsThePrinterConfiguration) {
  output::PrinterDef d = virtualPrinter();
  auto changePrinter = [](Args&) {
    output::PrinterDef other = output::currentDefinition();
    other.name = "Inna";
    other.pageLength = 12;
    output::setCurrentDefinition(other);
    output::USTAW_SETPRN("WYNIK.PRN");
    return Value();
  };
  fake("ZMIENDRUK", changePrinter);
  reports::UST_DRUK("ZMIENDRUK(\"nar\")");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(argsText(calls[0].args), "\"nar\"");
  EXPECT_EQ(output::currentDefinition().name, "Drukarka wirtualna");
  EXPECT_EQ(output::currentDefinition().pageLength, d.pageLength);
  EXPECT_EQ(output::printTarget().file, "");

  // A call that fails leaves the configuration as it was as well.
  fake("ZMIENDRUK", [](Args&) -> Value {
    output::PrinterDef other = output::currentDefinition();
    other.name = "Inna";
    output::setCurrentDefinition(other);
    zux::eval::raise(zux::eval::EG_ARG, "blad");
  });
  EXPECT_THROW(reports::UST_DRUK("ZMIENDRUK()"), zux::eval::RuntimeError);
  EXPECT_EQ(output::currentDefinition().name, "Drukarka wirtualna");
  EXPECT_EQ(output::printTarget().file, "");
}

}  // namespace
