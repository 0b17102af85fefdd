// The account, settlement-file and dictionary printouts over a chart built by
// code, printed to a print file through the destination "Zbiór" and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "balances_fixture.hpp"
#include "data/openers.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "reports/account_prints.hpp"
#include "reports/chart_figures.hpp"
#include "reports/kernel.hpp"
#include "reports/selection.hpp"
#include "reports/settlement_balance.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace xbase = zux::xbase;

namespace {

class AccountPrints : public BalancesTest {
 protected:
  void SetUp() override {
    BalancesTest::SetUp();
    chart(tenAccounts());
  }
  // The amounts of a line as these reports print them ("1.180,00", "- 300,00")
  // in grosze.
  static std::vector<long long> amounts(const std::string& line) {
    std::vector<long long> out;
    std::regex money("(-)? *([0-9][0-9.]*),([0-9]{2})");
    for (std::sregex_iterator i(line.begin(), line.end(), money), e; i != e; ++i) {
      std::string whole = (*i)[2];
      std::erase(whole, '.');
      const long long g = std::stoll(whole) * 100 + std::stoll((*i)[3]);
      out.push_back((*i)[1].matched ? -g : g);
    }
    return out;
  }
};

// The list of analytic accounts with both bounds: the to-account on a line of
// its own; the off-balance mark.
TEST_F(AccountPrints, TheListOfAccountsWithBothBounds) {
  coded("KSO1", "2010100120201002{PgDn}");
  EXPECT_EQ(nonEmpty("|     WYDRUK"), R"(|     WYDRUK KONT ANALITYCZNYCH     |           Firma Testowa           |
|    Zakres kont: od 201-01-001     |            ul. Polna 1            |
|                 do 202-01-002     |          00-001 Warszawa          |
|    Drukowane konta: WSZYSTKIE     |                                   |
-------------------------------------------------------------------------
  LP Konto                    Nazwa
-------------------------------------------------------------------------
   1 201-01-001               Odbiorca Alfa
   2 201-01-002               Odbiorca Beta
   3 201-02-001               Odbiorca Gamma
   4 202-01-001               Dostawca Delta
   5 202-01-002               Dostawca Epsilon
-------------------------------------------------------------------------
)");
  coded("KSO1", "97600000{PgDn}");
  EXPECT_NE(nonEmpty("  LP").find(u8text("   1 976-00-000           (P) Zobowiązania warunkowe"_cp)), std::string::npos)
      << nonEmpty("  LP");
}

// The balances for March: zero balances left out, and "RAZEM:" debit less
// credit is the sum of the chart's balances through March as python3-dbf
// reads them.
TEST_F(AccountPrints, TheBalancesTotalIsTheSumOfTheChartsBalances) {
  if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf missing";
  coded("KSO2", "{Down*2}{Enter}{PgDn}");
  const std::string all = nonEmpty("  LP");
  for (const char* absent : {"Odbiorca Beta", "Odbiorca Gamma", "Dostawca Epsilon"})
    EXPECT_EQ(all.find(absent), std::string::npos) << absent;
  EXPECT_NE(all.find("   3 201-01-001               Odbiorca Alfa                                       200,00              0,00"),
            std::string::npos)
      << all;
  std::string razem;
  for (const std::string& l : printed())
    if (l.rfind("RAZEM:", 0) == 0) razem = l;
  const std::vector<long long> m = amounts(razem);
  ASSERT_EQ(m.size(), 2u) << razem;
  const std::string sum = python(R"(import dbf, sys
t = dbf.Table(sys.argv[1] + '/KSO.DBF', codepage='cp852'); t.open()
c = lambda v: round((v or 0) * 100)
g = 0
for r in t:
    g += c(r.bown) - c(r.boma)
    for m in range(1, 4):
        g += c(r['wn%02d' % m]) - c(r['ma%02d' % m])
print(g)
)");
  ASSERT_FALSE(sum.empty());
  EXPECT_EQ(m[0] - m[1], std::stoll(sum));
}

// The widest balance of a field printed whole in the balances and in their
// total.
TEST_F(AccountPrints, TheWidestBalancesArePrintedWhole) {
  chart({{"10000001", "Kasa 1", "", 11111111111111.11, 0, {}}});
  replaceInYearTables("11111111111111.11", "99999999999999.99");
  coded("KSO2", "{Down*2}{Enter}{PgDn}");
  std::string line, razem;
  for (const std::string& l : printed()) {
    if (l.rfind("   2 100-00-001", 0) == 0) line = l;
    if (l.rfind("RAZEM:", 0) == 0) razem = l;
  }
  EXPECT_EQ(amounts(line), (std::vector<long long>{9999999999999999, 0})) << line;
  // With the ten accounts' debit balances, 6,110.00.
  EXPECT_EQ(amounts(razem).front(), 9999999999999999 + 611000) << razem;
}

// The settlement register with the skip box: an account whose lines net to
// zero prints nothing, not even its header; every line names its user; an
// account missing from the chart has no name and a zero balance; a side other
// than "W" is credit. The totals are the register's as python3-dbf reads it.
TEST_F(AccountPrints, TheSettlementRegisterPassesOverSettledAccounts) {
  settlements({{"20101001", "FV/1", "202503", "D1", "W", 300, " 1"},
               {"20101001", "FV/1", "202503", "D2", "M", 100, "12"},
               {"20101002", "FV/2", "202502", "D3", "W", 150, " 1"},
               {"20101002", "FV/2", "202502", "D4", "M", 150, " 1"},
               {"20201001", "FZ/7", "202501", "D5", "M", 500, " 0"},
               {"20201001", "FZ/7", "", "D6", "W", 200, " 0"},
               {"20201001", "FZ/8", "202503", "D7", "X", 25, "12"},
               {"99900000", "FV/9", "202503", "D8", "W", 40, " 1"}});
  zux::eval::varSet("MEMWYDN1", Value("T"));
  coded("ROZL", "{PgDn}");
  const std::string all = nonEmpty("Konto ");
  EXPECT_EQ(all.find("201-01-002"), std::string::npos) << all;
  EXPECT_EQ(all.find("FV/2"), std::string::npos) << all;
  EXPECT_NE(all.find("Konto 201-01-001          Odbiorca Alfa"), std::string::npos) << all;
  for (const char* user : {"JAN", "EWA", "ADMIN"}) EXPECT_NE(all.find(user), std::string::npos) << user;
  EXPECT_EQ(all.find("BRAK "), std::string::npos) << all;
  // The chart's balance of 201-01-001 through March in its header.
  EXPECT_NE(all.find("Konto 201-01-001          Odbiorca Alfa" + std::string(27 + 33, ' ') + "Saldo:            200,00"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("Konto 999-00-000          " + std::string(40 + 33, ' ') + "Saldo:              0,00"),
            std::string::npos)
      << all;
  // The side "X" stands in the credit column: 202-01-001 has Wn 200, Ma 525.
  EXPECT_NE(all.find("RAZEM KONTO:  20201001"), std::string::npos) << all;
  std::string account202, razem;
  for (const std::string& l : printed()) {
    if (l.rfind("RAZEM KONTO:  20201001", 0) == 0) account202 = l;
    if (l.rfind("RAZEM:", 0) == 0) razem = l;
  }
  EXPECT_EQ(amounts(account202), (std::vector<long long>{20000, 52500, -32500})) << account202;
  if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf missing";
  const std::string sums = python(R"(import dbf, sys
t = dbf.Table(sys.argv[1] + '/ROZLICZ.DBF', codepage='cp852'); t.open()
acc = {}
for r in t:
    a = acc.setdefault(r.konto, [0, 0, 0, 0])
    g = round(r.wartosc * 100)
    a[0 if r.str == 'W' else 1] += g
    if r.str in ('W', 'M'): a[2 if r.str == 'W' else 3] += g
wn = sum(a[0] for a in acc.values() if a[2] != a[3])
ma = sum(a[1] for a in acc.values() if a[2] != a[3])
print(wn, ma)
)");
  ASSERT_FALSE(sums.empty());
  const std::vector<long long> m = amounts(razem);
  ASSERT_EQ(m.size(), 2u) << razem;
  EXPECT_EQ(std::to_string(m[0]) + " " + std::to_string(m[1]) + "\n", sums);
}

// The detailed chart: the synthetic part, then each segment with its
// dictionary's description, only the parts that changed since the account
// before (201-01-002 differs from 201-01-001 in its last segment: one line);
// a code missing from a dictionary of codes, a segment without a dictionary.
TEST_F(AccountPrints, TheDetailedChartPrintsTheChangedSegments) {
  dictionaries();
  std::filesystem::remove(file());
  run(toFile() + "{PgDn}", [] { reports::FKW_WYDPLK(false); });
  EXPECT_EQ(nonEmpty("Symbol konta"), u8text(R"(Symbol konta    Nazwa subkonta Nazwa fragmentu konta                                        Nazwa konta analitycznego
====================================================================================================================================
------------------------------------------------------------------------------------------------------------------------------------
100             SYNTETYKA                                                                   Kasa
    00000                      Słownik niepodłączony.                                       Kasa główna
------------------------------------------------------------------------------------------------------------------------------------
131             SYNTETYKA                                                                   Rachunek bankowy
    00000                      Słownik niepodłączony.                                       Bank PKO
------------------------------------------------------------------------------------------------------------------------------------
201             SYNTETYKA                                                                   Rozrachunki z odbiorcami
    01          ODBIORCY       Krajowi
       001      KLIENCI        Alfa sp. z  Warszawa    Polna 1     5260000000  stały        Odbiorca Alfa
       002      KLIENCI        Brak subkonta w słowniku KLIENCI.                            Odbiorca Beta
    02          ODBIORCY       Zagraniczni
       001      KLIENCI        Alfa sp. z  Warszawa    Polna 1     5260000000  stały        Odbiorca Gamma
------------------------------------------------------------------------------------------------------------------------------------
202             SYNTETYKA                                                                   Rozrachunki z dostawcami
    01001                      Słownik niepodłączony.                                       Dostawca Delta
    01002                      Słownik niepodłączony.                                       Dostawca Epsilon
------------------------------------------------------------------------------------------------------------------------------------
700             SYNTETYKA                                                                   Przychody ze sprzedaży
    00000                      Słownik niepodłączony.                                       Sprzedaż krajowa
    00001                      Słownik niepodłączony.                                       Sprzedaż eksportowa
------------------------------------------------------------------------------------------------------------------------------------
976             SYNTETYKA                                                                   Zobowiązania warunkowe
    00000                      Słownik niepodłączony.                                   (P) Zobowiązania warunkowe
)"_cp));
}

// The dictionaries: a block per dictionary, its columns in use as wide as
// 132 characters share them (at most 30): five of 23, one of 30.
TEST_F(AccountPrints, TheDictionariesPrintABlockEach) {
  dictionaries();
  std::filesystem::remove(file());
  run(toFile() + "{PgDn}", [] { reports::FKW_SLOW(); });
  EXPECT_EQ(nonEmpty("IDENTYF."), u8text(R"(IDENTYF.     NAZWA SŁOWNIKA
====================================================================================================================================
KLIENCI  Klienci
------------------------------------------------------------------------------------------------------------------------------------
Klient   Nazwa                   Miasto                  Ulica                   NIP                     Uwagi
------------------------------------------------------------------------------------------------------------------------------------
001      Alfa sp. z o.o. i wspól Warszawa                Polna 1                 5260000000              stały
====================================================================================================================================
IDENTYF.     NAZWA SŁOWNIKA
====================================================================================================================================
ODBIORCY Grupy odbiorców
------------------------------------------------------------------------------------------------------------------------------------
Grupa    Nazwa grupy
------------------------------------------------------------------------------------------------------------------------------------
01       Krajowi
02       Zagraniczni
====================================================================================================================================
)"_cp));
}

// The settlements register prints from a thread of its own: the range its
// dialog chose there is never the one a printout of another thread reads.
TEST_F(AccountPrints, EachThreadKeepsTheAccountRangeItChose) {
  reports::accountRange().from = "201";
  std::string seenThere;
  std::thread other([&] {
    seenThere = reports::accountRange().from;
    reports::accountRange().from = "700";
    reports::accountRange().to = "799";
  });
  other.join();
  EXPECT_EQ(seenThere, "");
  EXPECT_EQ(reports::chosenRange().from, "201");
  EXPECT_EQ(reports::chosenRange().to, "");
}

// Within the ledger's registers (their menu declares the part letter NS_R
// "E") only the lines of settlement accounts (plan type "R") are printed and
// summed; in the reports mode every line is.
TEST_F(AccountPrints, FromTheRegistersOnlySettlementAccountsArePrinted) {
  settlements({{"10000000", "K/1", "202503", "D1", "W", 40, " 1"},
               {"20101001", "FV/1", "202503", "D2", "W", 300, " 1"},
               {"20201001", "FZ/7", "202501", "D3", "M", 500, " 0"}});
  for (const char* part : {"E", "A"}) {
    zux::eval::PrivateScope scope;
    scope.declare("NS_R", Value(part));
    coded("ROZL", "{PgDn}");
    std::string razem;
    for (const std::string& l : printed())
      if (l.rfind("RAZEM:", 0) == 0) razem = l;
    const bool registers = std::string(part) == "E";
    EXPECT_EQ(nonEmpty("Konto ").find("Konto 100-00-000") != std::string::npos, !registers) << part;
    EXPECT_EQ(amounts(razem), (std::vector<long long>{registers ? 30000 : 34000, 50000})) << part << razem;
  }
}

// Dictionary tables that do not open: nothing asked, nothing printed, every
// table closed.
TEST_F(AccountPrints, TheDictionariesPrintoutEndsWhenItsTablesDoNotOpen) {
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "DANE" / "FK" / "2025"))
    if (e.path().filename() == "SLOWNIKI.DBF") std::filesystem::remove(e.path());
  std::filesystem::remove(file());
  bool printedAny = true;
  run(toFile() + "{PgDn}", [&] { printedAny = reports::FKW_SLOW(); });
  EXPECT_FALSE(printedAny);
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_TRUE(openTables().empty());
}

// SALDOROZ counts only the sides "W" and "M": a line of another side leaves
// the account settled or not as its "W" and "M" lines say.
TEST_F(AccountPrints, TheSettlementBalanceCountsOnlyDebitAndCreditSides) {
  settlements({{"20101001", "FV/1", "202503", "D1", "W", 300, " 1"},
               {"20101001", "FV/1", "202503", "D2", "M", 300, "12"},
               {"20101001", "FV/1", "202503", "D3", "X", 25, "12"},
               {"20101002", "FV/2", "202502", "D4", "W", 0.01, " 1"}});
  ASSERT_TRUE(zux::data::OPENROZL(false));
  EXPECT_TRUE(reports::SALDOROZ("20101001"));
  EXPECT_FALSE(reports::SALDOROZ("20101002"));
  EXPECT_TRUE(reports::SALDOROZ("99999999"));
  xbase::workspace().closeAll();
}

}  // namespace

namespace {

// The balances line by line beside the ten accounts: a negative grosz, an
// off-balance mark in lower case with the widest debit of eleven digits, a
// negative month's turnover, a balance that comes back to nought, Polish
// letters and a name wider than its column, on pages of a few lines, with
// the zero balances left out and printed.
TEST_F(AccountPrints, TheBalancesLinesOnTheEdgesOfTheirAmounts) {
  chart({{"10000002", "Ujemne grosze", "", -0.05, 0, {{1, 0, 0.01}}},
         {"13100001", "Bank z nazwą dłuższą niż kolumna nazwy tego wydruku"_cp, "t", 0, 99999999999.99,
          {{2, 12345678.9, 0}}},
         {"20101003", "Żółta łódź"_cp, "", 0, 0, {{3, -120.5, 40}}},
         {"20101004", "Znoszące się"_cp, "", 10, 0, {{1, 0, 10}}}});
  printer(20);
  std::string all;
  for (const char* zero : {"N", "T"}) {
    zux::eval::varSet("MEMSZERO", Value(zero));
    coded("KSO2", "{Down*2}{Enter}{PgDn}");
    all += joined(printed());
  }
  expectAsFixture(all, "balances_edges.txt");
}

}  // namespace
