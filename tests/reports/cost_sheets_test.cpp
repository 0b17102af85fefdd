// The cost sheets over a small cost table: two class-4 accounts, records on the
// cost accounts 501, 502 and 550 in months 1 to 3. The general sheet from a
// column set and the detailed sheet from typed accounts equal hand-written
// texts; a record matching two prefixes counts in both columns; amounts in
// hundreds of złoty round half away from zero; the sums agree with python3-dbf
// reading the cost table; the refusals print nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "data/locks.hpp"
#include "data/periods.hpp"
#include "data/workdir.hpp"
#include "fintools/functions.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/text.hpp"
#include "reports/cost_sheets.hpp"
#include "reports_fixture.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace xbase = zux::xbase;

namespace {

struct Cost {
  const char* konto4;
  const char* konto5;
  const char* mm;
  double amount;
};

class CostSheets : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    // The cost flag of the plan, looked up by the detailed form.
    zux::data::registerFintoolsFunctions();
    createYearTables();
    zux::eval::varSet("MEMGRDEN", Value("T"));
    zux::eval::varSet("MEMMM", Value("03"));
    zux::eval::varSet("MEMMC2", Value(false));
    zux::eval::varSet("MEMKALK", Value("N"));
    for (int i = 1; i <= 8; ++i) zux::eval::varSet("MEMKNAG" + std::to_string(i), Value(std::string(35, ' ')));
    chart({{"401", "Amortyzacja"}, {"402", "Zużycie materiałów"_cp}, {"501", "Koszty działalności"_cp},
           {"502", "Koszty wydziałowe"_cp}, {"550", "Koszty zarządu"_cp}, {"700", "Sprzedaż"_cp}});
    plan({{"401", " "}, {"402", " "}, {"501", "T"}, {"502", "T"}, {"550", "T"}, {"700", " "}});
    costs({{"401", "501", "01", 100},
           {"401", "501", "03", 12345.67},
           {"401", "502", "03", 20},
           {"401", "550", "03", 7},
           {"402", "501", "02", -12.5},
           {"402", "502", "03", 3}});
  }

  void chart(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<Record> records;
    for (const auto& [konto, nazwa] : rows) records.push_back({{"KONTO", Value(konto)}, {"NAZWA", Value(nazwa)}});
    appendRecords(zux::data::OPENKSO(false, std::nullopt, "P"), "KSO", records);
  }
  void plan(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<Record> records;
    for (const auto& [konto, koszt] : rows) records.push_back({{"KONTO", Value(konto)}, {"KOSZT", Value(koszt)}});
    appendRecords(zux::data::OPENDEFP(false, "P"), "DEFPLK", records);
  }
  void costs(const std::vector<Cost>& rows) {
    std::vector<Record> records;
    for (const Cost& c : rows)
      records.push_back({{"KONTO4", Value(c.konto4)}, {"KONTO5", Value(c.konto5)}, {"MM", Value(c.mm)},
                         {"WARTOSC", Value(c.amount)}});
    appendRecords(zux::data::OPENKOSZ(false, "P"), "KOSZTY", records);
  }

  // The destination "Zbiór", the file WYNIK.PRN.
  static std::string toFile() { return "{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}"; }
  // FKW_KOST run with the keys; the print file's lines from the column
  // headings to the line before "KONIEC RAPORTU", empty lines kept.
  std::string run(const std::string& code, const std::string& keyScript, bool ran = true) {
    std::filesystem::remove(dir.file("WYNIK.PRN"));
    seen.clear();
    keys(keyScript);
    answerWith(zux::console::K_ESC);
    EXPECT_EQ(reports::FKW_KOST(false, code), ran) << code;
    std::string out;
    bool in = false;
    if (!std::filesystem::exists(dir.file("WYNIK.PRN"))) return out;
    for (const std::string& l : printedLines(dir.file("WYNIK.PRN"))) {
      in = in || l.rfind(U("ZESPÓŁ 4"_cp), 0) == 0;
      if (l.rfind("KONIEC RAPORTU", 0) == 0) break;
      if (in) out += l + "\n";
    }
    return out;
  }
};

// Row r of a screen picture.
std::string rowOf(const std::string& screen, int r) {
  std::size_t at = 0;
  for (int i = 0; i < r; ++i) at = screen.find('\n', at) + 1;
  return screen.substr(at, screen.find('\n', at) - at);
}

const std::string kLegendHead =
    "=========================================================================================================================================================================\n"_cp
    "Konto 5      Nazwa\n"_cp
    "-------------------------------------------------------------------------------------------------------------------------------------------------------------------------\n";
const std::string kDashes =
    "-------------------------------------------------------------------------------------------------------------------------------------------------------------------------\n";
const std::string kEquals =
    "=========================================================================================================================================================================\n";

// "50" and "501" both count the 501 records, so "POZOSTAŁE" drops by them;
// the columns after the set's last prefix stay empty.
TEST_F(CostSheets, TheGeneralSheetAsWrittenByHand) {
  zux::eval::varSet("MEMKNAG1", Value("50  501 502"));
  const std::string golden = U(
      "ZESPÓŁ 4                                                               K O N T A  K O S Z T O W E\n"_cp
      "                       OGÓŁEM            50           501           502                                                                                         POZOSTAŁE\n"_cp) +
      kDashes + U(
      "401              Amortyzacja\n"_cp
      "                    12,472.67     12,465.67     12,445.67         20.00                                                                                        -12,458.67\n"_cp
      "402              Zużycie materiałów\n"_cp
      "                        -9.50         -9.50        -12.50          3.00                                                                                              9.50\n"_cp) +
      kDashes + U(
      "OGÓŁEM:             12,463.17     12,456.17     12,433.17         23.00                                                                                        -12,449.17\n"_cp) +
      kEquals + "\n\n" + kLegendHead + U(
      "50\n"_cp
      "501          Koszty działalności\n"_cp
      "502          Koszty wydziałowe\n"_cp) +
      kEquals + "\n";
  EXPECT_EQ(run("2", "{Enter}" + toFile()), golden);
  // The chosen set's prefixes in the box at rows 18 to 22.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(rowOf(seen[0], 19).substr(53), "\xb3" "50        501       502" "\xb3");
  // An empty set keeps its place in the choice: the second one chosen.
  zux::eval::varSet("MEMKNAG1", Value(std::string(35, ' ')));
  zux::eval::varSet("MEMKNAG2", Value("502"));
  const std::string second = run("2", "{Down}{Enter}" + toFile());
  EXPECT_NE(second.find(U("OGÓŁEM           502"_cp)), std::string::npos) << second;
}

// Three accounts for March: columns 4 to 9 empty in every row; the month's
// records only, through the work index, which is gone afterwards.
TEST_F(CostSheets, TheDetailedMonthlySheetOfThreeAccounts) {
  const std::string golden = U(
      "ZESPÓŁ 4                                                               K O N T A  K O S Z T O W E\n"_cp
      "                       OGÓŁEM           501           502           550                                                                                         POZOSTAŁE\n"_cp) +
      kDashes + U(
      "401              Amortyzacja\n"_cp
      "                    12,372.67     12,345.67         20.00          7.00                                                                                              0.00\n"_cp
      "402              Zużycie materiałów\n"_cp
      "                         3.00          0.00          3.00          0.00                                                                                              0.00\n"_cp) +
      kDashes + U(
      "OGÓŁEM:             12,375.67     12,345.67         23.00          7.00                                                                                              0.00\n"_cp) +
      kEquals + "\n\n" + kLegendHead + U(
      "501          Koszty działalności\n"_cp
      "502          Koszty wydziałowe\n"_cp
      "550          Koszty zarządu\n"_cp) +
      kEquals + "\n";
  EXPECT_EQ(run("MS", "{Down*2}{Enter}501{Enter}502{Enter}550{Enter}{PgDn}" + toFile()), golden);
  // The accounts in the box at rows 19 to 23, columns 33, 48 and 63.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(rowOf(seen[0], 20).substr(31, 40), "\xb3 501            502            550     ");
  for (const auto& e : std::filesystem::directory_iterator(zux::data::workFolder()))
    EXPECT_EQ(e.path().filename().string().rfind("szukrob", 0), std::string::npos) << e.path();
}

// FKSUMQ: hundreds of złoty rounded half away from zero on the grosze; złoty
// with or without grosze by the year; too wide for the picture: asterisks.
TEST_F(CostSheets, AmountsInHundredsRoundHalfAwayFromZeroAndNeverCut) {
  struct Case {
    const char* kalk;
    const char* grosze;
    double amount;
    const char* shown;
  } cases[] = {
      {"T", "T", 12345.67, "       123.46"}, {"T", "T", -12.50, "        -0.13"}, {"T", "T", 0.50, "         0.01"},
      {"T", "T", -0.49, "         0.00"},  {"N", "T", 12345.67, "    12,345.67"}, {"N", "N", 1234.00, "         1,234"},
      {"N", "N", 1234.56, "      1,234.56"},
      {"N", "T", 123456789.00, "*************"}, {"T", "T", 12345678901.00, "*************"},
  };
  for (const Case& c : cases) {
    zux::eval::varSet("MEMKALK", Value(c.kalk));
    zux::eval::varSet("MEMGRDEN", Value(c.grosze));
    EXPECT_EQ(reports::FKSUMQ(xbase::Money::fromNumber(c.amount)), c.shown) << c.kalk << c.grosze << " " << c.amount;
  }
  // A sheet in hundreds says so in its title; March's 12,372.67 of 401 is 123.73.
  zux::eval::varSet("MEMKALK", Value("T"));
  zux::eval::varSet("MEMGRDEN", Value("T"));
  zux::eval::varSet("MEMKNAG1", Value("501"));
  std::string sheet = run("M2", "{Down*2}{Enter}{Enter}" + toFile());
  EXPECT_NE(sheet.find("\n                       123.73        123.46"), std::string::npos) << sheet;
  EXPECT_TRUE(saw("ARKUSZ KOSZTÓW  OGÓLNY ZA MIESIĄC NN W SETKACH ZŁ."_cp));
  const std::string title = U("ARKUSZ KOSZTÓW  OGÓLNY ZA MIESIĄC "_cp) + zux::text::toUtf8(zux::data::MCPRAWD(Value("03"))) +
                            U(" W SETKACH ZŁ."_cp);
  bool titled = false;
  for (const std::string& l : printedLines(dir.file("WYNIK.PRN"))) titled |= l.find(title) != std::string::npos;
  EXPECT_TRUE(titled) << title;
}

// Every row's total and the report's equal the sums python3-dbf reads from
// the cost table for the class-4 account, for the year and for March.
TEST_F(CostSheets, TheTotalsAgreeWithPython3Dbf) {
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string script = dir.file("costs.py");
  std::ofstream(script) << "import dbf, sys, glob\n"
                           "t = dbf.Table([p for p in glob.glob(sys.argv[1] + '*') if p.upper().endswith('/KOSZTY.DBF')][0])\n"_cp
                           "t.open(dbf.READ_ONLY)\n"_cp
                           "sums = {}\n"_cp
                           "for r in t:\n"_cp
                           "    if sys.argv[2] == '' or r['mm'] == sys.argv[2]:\n"_cp
                           "        k = r['konto4'].strip()\n"_cp
                           "        sums[k] = sums.get(k, 0) + round(r['wartosc'] * 100)\n"_cp
                           "for k in sorted(sums):\n"_cp
                           "    print('%s %.2f' % (k, sums[k] / 100))\n"_cp
                           "print('OGOLEM %.2f' % (sum(sums.values()) / 100))\n";
  zux::eval::varSet("MEMKNAG1", Value("501 502"));
  struct Case {
    const char* code;
    const char* keys;
    const char* month;
  } cases[] = {{"2", "{Enter}", ""}, {"M2", "{Down*2}{Enter}{Enter}", "03"}, {"M2", "{Down}{Enter}{Enter}", "02"}};
  for (const Case& c : cases) {
    const std::string expected = zux::testing::runCommand(
        "/usr/bin/python3 " + script + " " + (dir.path() / "DANE" / "FK" / "2025").string() + "/ '" + c.month + "'",
        &rc);
    ASSERT_EQ(rc, 0) << expected;
    std::istringstream sheet(run(c.code, c.keys + toFile()));
    std::string got, l, account;
    while (std::getline(sheet, l)) {
      if (l.rfind("40", 0) == 0) account = l.substr(0, 3);
      else if (!account.empty() || l.rfind(U("OGÓŁEM: "_cp), 0) == 0) {
        std::vector<double> v = amounts(l);
        if (v.empty()) continue;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s %.2f\n", account.empty() ? "OGOLEM" : account.c_str(), v[0]);
        got += buf;
        account.clear();
      }
    }
    EXPECT_EQ(got, expected) << c.code << " " << c.month;
  }
}

// The refusals: no report, the tables closed, the message said. Without a
// code the sheet is the detailed monthly one; a dialog left ends it.
TEST_F(CostSheets, RefusalsPrintNothingAndCloseTheTables) {
  struct Case {
    const char* code;
    const char* keys;
    std::string said;
    const char* set;
  } cases[] = {
      {"M", "", "Błędny parametr"_cp, "501"},
      {"2", "", "Brak zdefiniowanych nagłówków arkuszy kosztów."_cp, ""},
      {"M2", "", "Wybierz miesiąc:"_cp, "501"},
      {"2", "", "Wybierz wersję"_cp, "501"},
      {"S", "{PgDn}", "Proszę podać przynajmniej jedno"_cp, ""},
      {"S", "501{Enter}501{Enter}", "To konto już zostało wybrane"_cp, ""},
      {"S", "700{Enter}", "Podane konto 700", ""},
      {"S", "401{Enter}", "nie jest kosztowe", ""},
      {"", "{Enter}", "Podaj konto kosztowe", ""},
  };
  for (const Case& c : cases) {
    zux::eval::varSet("MEMKNAG3", Value(c.set));
    const std::string where = std::string(c.code) + " " + c.keys;
    EXPECT_EQ(run(c.code, c.keys, false), "") << where;
    EXPECT_TRUE(saw(c.said)) << where;
    EXPECT_FALSE(std::filesystem::exists(dir.file("WYNIK.PRN"))) << where;
    EXPECT_TRUE(openTables().empty()) << where;
  }
}

// A monthly sheet whose work index cannot be made says so and prints nothing.
TEST_F(CostSheets, AWorkIndexThatCannotBeMadeIsSaid) {
  // The work folder replaced by a file: nothing can be made in it.
  const std::filesystem::path work = zux::data::workFolder();
  std::filesystem::remove_all(work);
  { std::ofstream(work.string()) << "x"; }
  struct Back {
    std::filesystem::path p;
    ~Back() {
      std::filesystem::remove(p);
      std::filesystem::create_directories(p);
    }
  } back{work};
  zux::eval::varSet("MEMKNAG1", Value("501"));
  EXPECT_EQ(run("M2", "{Enter}{Enter}" + toFile()), "");
  EXPECT_TRUE(saw("Nie można utworzyć indeksu roboczego."_cp));
  EXPECT_FALSE(saw("Brak danych do wydruku"));
  EXPECT_TRUE(openTables().empty());
}

}  // namespace
