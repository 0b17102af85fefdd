// The financial report generator in the real zux on a demo installation: a
// package posted through "5 Księgowanie dowodów", a definition of five rows over
// its accounts computed from "4 Raporty finansowe" and printed to a print file
// whose values are the hand sums (the results read back by python3-dbf), and
// the trial posting's menu computing from the trial copy of the ledger.
#include "booking/packages/package.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"
#include "repgen/definitions.hpp"
#include "session/datasets_year.hpp"
#include "session/settings.hpp"
#include "support/ledger_year.hpp"
#include "support/tmux.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;
using zux::repgen::test::Row;

namespace {

class ReportGeneratorInZux : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    year_ = demoYearFolder();
    ASSERT_FALSE(year_.empty());
    zux::os::setRoot(root_.str());
    zux::data::ERASECHECKED();
    zux::tools::setUpForDemo();
    ASSERT_TRUE(zux::tools::chooseDemoSet(std::stoi(year_.filename().string())));
    // One month open; posted packages kept under their names.
    std::string settings = zux::session::settingsFileIn(zux::data::SETARCH("00_FIN"));
    ASSERT_TRUE(zux::session::writeMemEntries(settings, {{"MEMRENAM", Value(true)}, {"MEMMC2", Value(false)}}));
    ASSERT_TRUE(zux::session::FKVARLOAD(settings));
    int y = 0, m = 0;
    zux::data::periodMonth(zux::data::periodOf(Value(zux::data::memmm())), zux::data::fiscalStart(), y, m);
    day_ = zux::eval::makeDate(y, m, 10);
    fs::create_directories(zux::testing::LedgerYear::host(zux::repgen::definitionFolder()));
  }
  void TearDown() override {
    zux::xbase::workspace().closeAll();
    zux::console::closeConsole();
    zux::os::setRoot("");
  }

  // A package of pairs {debit account, credit account, amount} in a folder of
  // the package catalogue.
  void package(const std::string& name, const std::vector<std::tuple<const char*, const char*, double>>& pairs) {
    zux::testing::LedgerYear ledger(root_);
    std::string folder = ledger.packageFolder(name);
    std::vector<zux::testing::PackageLine> lines;
    int n = 0;
    for (const auto& [debit, credit, amount] : pairs) {
      ++n;
      for (int kol : {1, 2}) {
        zux::testing::PackageLine l;
        l.nrdow = "FV/" + std::to_string(n);
        l.kolPoz = kol;
        l.kolPozp = 3 - kol;
        l.side = kol == 1 ? 'W' : 'M';
        l.konto = kol == 1 ? debit : credit;
        l.amount = amount;
        l.dataK = l.dataDow = day_;
        l.tresc = "raport";
        lines.push_back(l);
      }
    }
    ledger.package(folder, lines);
    zux::eval::varSet("PACZ_NR", Value(zux::text::padRight(name, 8)));
    zux::eval::varSet("PACZ_MCKS", Value(zux::data::memmm()));
    zux::eval::varSet("PACZ_SUM", Value(0.0));
    ASSERT_TRUE(zux::booking::savePackageSettings(folder));
    ASSERT_TRUE(zux::booking::ensureCatalogue());
    ASSERT_TRUE(zux::data::TAVOOPEN(136, {}, "P", nullptr, zux::data::SETARCH("01_BA1")));
    zux::xbase::Area& a = zux::xbase::workspace().area(136);
    zux::xbase::workspace().select(136);
    ASSERT_TRUE(zux::data::ADDREC(false));
    a.put("TYPE", Value("PACZ "));
    a.put("NAME", Value(name));
    a.put("PATH", Value(folder));
    a.commit();
    a.unlock();
    zux::xbase::workspace().closeAll();
  }
  std::string results() {
    return zux::repgen::test::readDefinition(root_.str(), findNoCase("PIEC.RIF"));
  }

  fs::path year_;
  zux::eval::Date day_;
};

}  // namespace

TEST_F(ReportGeneratorInZux, AReportOverPostedAccountsIsComputedAndPrinted) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!zux::repgen::test::pythonDbfInstalled())
    GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  // 100 Kasa against 700 Sprzedaż, 131 the bank against 860.
  package("RAPORT", {{"1000000000000", "7000000000000", 1234.56}, {"1310000000000", "8600000000000", 100}});
  EXPECT_EQ(run("ADMIN{Enter}15{Space}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Paczka dopisana.")) << dump();

  zux::os::setRoot(root_.str());
  zux::tools::setUpForDemo();
  ASSERT_TRUE(zux::tools::chooseDemoSet(std::stoi(year_.filename().string())));
  const std::string money = "999,999.99";
  zux::repgen::test::buildDefinition(
      "PIEC", "Piec wierszy", 80,
      {{.lp = 1, .formula = "MIESWN(100)", .page = 1, .line = 2, .column = 11, .picture = money},
       {.lp = 2, .formula = "MIESMA(700)", .page = 1, .line = 3, .column = 11, .picture = money},
       {.lp = 3, .formula = "MIESWN(131)", .page = 1, .line = 4, .column = 11, .picture = money},
       {.lp = 4, .formula = "RUB00001+RUB00003", .page = 1, .line = 5, .column = 11, .picture = money},
       {.lp = 5, .formula = "SALDO(100 DO 131)-MIESMA(860)", .page = 1, .line = 6, .column = 11, .picture = money}},
      {"RACHUNEK", "Kasa      999,999.99", "Sprzedaz  999,999.99", "Bank      999,999.99", "Razem     999,999.99",
       "Roznica   999,999.99 zl"});
  zux::xbase::workspace().closeAll();
  zux::os::setRoot("");

  // "4 Raporty finansowe", "1 Wydruk raportu", "1 Naliczanie raportu", the only
  // definition (after the create entry).
  // (The notice of success stays four seconds: a headless run's timed waits do
  // not wait, so the results speak for it.)
  EXPECT_EQ(run("ADMIN{Enter}411{Down}{Enter}"), 0) << errors();
  EXPECT_FALSE(shows("Brak obliczeń"_cp)) << dump();
  std::string back = results();
  const std::vector<std::string> sums = {"1234.56", "1234.56", "100.00", "1334.56", "1234.56"};
  for (std::size_t i = 0; i < sums.size(); ++i) {
    std::string row = std::to_string(i + 1) + "|" + zux::text::padLeft(sums[i], 18) + "|T|";
    EXPECT_NE(back.find(row), std::string::npos) << row << "\n" << back;
  }

  // "2 Wydruk raportu" to the print file RAPORT.PRN.
  EXPECT_EQ(run("ADMIN{Enter}412{Down}{Enter}{Right*2}{Enter}{Ctrl+Y}RAPORT{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Wydruk został wykonany."_cp)) << dump();
  EXPECT_EQ(readFile(work_ / "RAPORT.PRN"),
            "RACHUNEK\r\n"
            "Kasa        1.234,56\r\n"
            "Sprzedaz    1.234,56\r\n"
            "Bank          100,00\r\n"
            "Razem       1.334,56\r\n"
            "Roznica     1.234,56 zl");
}

TEST_F(ReportGeneratorInZux, TheTrialMenuComputesFromTheTrialCopies) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!zux::repgen::test::pythonDbfInstalled())
    GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  zux::repgen::test::buildDefinition("PIEC", "Kasa", 80,
                                     {{.lp = 1, .formula = "MIESWN(100)", .page = 1, .line = 1, .column = 1}}, {"x"});
  zux::xbase::workspace().closeAll();
  package("PROBNA", {{"1000000000000", "7000000000000", 70}});
  zux::os::setRoot("");
  // "7 Próbne księgowanie": the start, then the package trial-posted into the copies.
  EXPECT_EQ(run("ADMIN{Enter}171"), 0) << errors();
  EXPECT_EQ(run("ADMIN{Enter}172{Space}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Paczka dopisana.")) << dump();
  // "5 Raporty finansowe", "1 Naliczanie raportu": the trial copy holds the 70.
  EXPECT_EQ(run("ADMIN{Enter}1751{Down}{Enter}"), 0) << errors();
  EXPECT_FALSE(shows("Brak obliczeń"_cp)) << dump();
  EXPECT_NE(results().find("1|" + zux::text::padLeft("70.00", 18) + "|T|"), std::string::npos) << results();
  // The ledger itself has nothing of it.
  EXPECT_EQ(run("ADMIN{Enter}411{Down}{Enter}"), 0) << errors();
  EXPECT_NE(results().find("1|" + zux::text::padLeft("0.00", 18) + "|T|"), std::string::npos) << results();
}

// A definition made from the menu: created with its width, titled, a formula
// placed with Tab at line 3, column 40, saved; then computed and printed: the
// value (an opening balance, none, and the month's posting to 100) stands
// where the formula was placed.
TEST_F(ReportGeneratorInZux, ADefinitionMadeInTheEditorIsComputedAndPrinted) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!zux::repgen::test::pythonDbfInstalled())
    GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  package("DWA", {{"1000000000000", "7000000000000", 250.5}});
  EXPECT_EQ(run("ADMIN{Enter}15{Space}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Paczka dopisana.")) << dump();
  // "2 Definiowanie raportu", the create entry, the name, not copied, width 80,
  // the title; two lines inserted, the cursor at line 3, column 40, Tab,
  // "Dopisz", the formula; Esc and "1 Wyjście z zapisem".
  EXPECT_EQ(run("ADMIN{Enter}42{Enter}TEST{Enter}{Right}{Enter}{Ctrl+Y}80{Enter}Test e2e{Enter}"
                "{Ctrl+N*2}{Down*2}{Right*39}{Tab}{Enter}{Down*4}BOWN(201)+MIESWN(100){Enter}{Enter}{Esc}{Down}{Enter}0"),
            0)
      << errors();
  EXPECT_TRUE(fs::exists(findNoCase("TEST.RIF"))) << dump();
  EXPECT_FALSE(fs::exists(findNoCase("TEST.{ED"))) << dump();
  EXPECT_EQ(run("ADMIN{Enter}411{Down}{Enter}"), 0) << errors();
  EXPECT_EQ(run("ADMIN{Enter}412{Down}{Enter}{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}"), 0) << errors();
  const std::string printed = readFile(work_ / "WYNIK.PRN");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= printed.size();) {
    std::size_t end = printed.find("\r\n", at);
    lines.push_back(printed.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  ASSERT_GE(lines.size(), 3u) << printed;
  EXPECT_EQ(lines[2].substr(0, 39), std::string(39, ' ')) << printed;
  EXPECT_EQ(zux::text::trim(lines[2]), "250,50") << printed;
  EXPECT_EQ(lines[2].size(), 39u + 18u) << printed;
}

// A definition made with its title alone has nothing to print: "2 Wydruk
// raportu" of the trial posting's menu says so, asks for no computation and no
// destination, and leaves no print file.
TEST_F(ReportGeneratorInZux, ADefinitionWithoutRowsPrintsNothingFromTheTrialMenu) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // "2 Definiowanie raportu", the create entry, the name, not copied, width 80,
  // the title; Esc and "1 Wyjście z zapisem".
  EXPECT_EQ(run("ADMIN{Enter}42{Enter}PUSTA{Enter}{Right}{Enter}{Ctrl+Y}80{Enter}Pusta{Enter}{Esc}{Down}{Enter}0"), 0)
      << errors();
  ASSERT_FALSE(findNoCase("PUSTA.RIF").empty()) << dump();
  // "7 Próbne księgowanie": the start; "5 Raporty finansowe", "2 Wydruk raportu", the definition.
  EXPECT_EQ(run("ADMIN{Enter}171"), 0) << errors();
  EXPECT_EQ(run("ADMIN{Enter}1752{Down}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  // What would have followed: the computation, "Zbiór" under a name.
  EXPECT_EQ(run("ADMIN{Enter}1752{Down}{Enter}{Enter}{Right*2}{Enter}{Ctrl+Y}PUSTA{Enter}"), 0) << errors();
  EXPECT_FALSE(shows("Wydruk został wykonany."_cp)) << dump();
  EXPECT_TRUE(findNoCase("PUSTA.PRN").empty()) << dump();
}

// In a real terminal: Ctrl+Enter marks a page start, Ctrl+Ins remembers a copy
// of the formula under the cursor and Alt+Ins places it elsewhere.
TEST_F(ReportGeneratorInZux, TheEditorsModifiedKeysInARealTerminal) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!zux::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  if (!zux::repgen::test::pythonDbfInstalled())
    GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  zux::repgen::test::buildDefinition(
      "KLAWISZE", "Klawisze", 80,
      {{.lp = 1, .formula = "1", .page = 1, .line = 1, .column = 1, .picture = "999,999.99"}},
      {"999,999.99", "bb", "cc"});
  zux::xbase::workspace().closeAll();
  zux::os::setRoot("");
  zux::testing::TmuxSession tmux("zuxgr");
  const std::string run = "env TERM=screen HOME='" + home() + "' ZUX_CONSOLE=terminal ZUX_ESC_DELAY=50 ZUX_ROOT='" +
                          root_.str() + "' ZUX_REGISTRY='" + registry() + "' '" + zux_ + "'";
  ASSERT_TRUE(tmux.start("cd '" + work_.string() + "' && exec " + run, true, 100, 30));
  ASSERT_TRUE(tmux.waitFor(utf8("Podaj identyfikator"_cp))) << tmux.pane();
  tmux.keys("-l ADMIN");
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.waitFor("4 Raporty finansowe")) << tmux.pane();
  tmux.keys("-l 42");
  ASSERT_TRUE(tmux.waitFor("Klawisze")) << tmux.pane();
  tmux.keys("Down Enter");
  ASSERT_TRUE(tmux.waitFor("DEFINIOWANIE RAPORTU")) << tmux.pane();
  // Ctrl+Enter (a line feed) on line 2.
  tmux.keys("Down C-j");
  EXPECT_TRUE(tmux.waitFor(utf8("┼bb"_cp))) << tmux.pane();
  // Ctrl+Ins on the placeholder, Alt+Ins at line 3, column 4.
  tmux.keys("Up C-IC Down Down Right Right Right M-IC");
  EXPECT_TRUE(tmux.waitFor(utf8("│cc 999,999.99"_cp))) << tmux.pane();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.waitFor(utf8("1 Wyjście z zapisem"_cp))) << tmux.pane();
  tmux.keys("Down Enter");
  ASSERT_TRUE(tmux.waitFor("2 Definiowanie raportu")) << tmux.pane();
  tmux.kill();
  // The reader takes a table by the name .dbf.
  const fs::path copy = work_ / "klawisze.dbf";
  fs::copy_file(findNoCase("KLAWISZE.RIF"), copy, fs::copy_options::overwrite_existing);
  EXPECT_EQ(tableRows(copy.string(), "lp,strona,wiersz,kolumna"),
            (std::vector<std::string>{"0|999|999|80", "1|1|1|1", "2|2|2|4"}));
}
