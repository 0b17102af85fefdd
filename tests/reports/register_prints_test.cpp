// The printouts of the ledger registers over a chart built by code, printed to
// a print file through the destination "Zbiór" and read back as UTF-8.
#include <gtest/gtest.h>

#include <filesystem>

#include "balances_fixture.hpp"
#include "data/openers.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "reports/register_prints.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection_forms.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace xbase = zux::xbase;

namespace {

// The tests drive a register in one of two ways: coded() takes a report code and the keys typed
// into its form, while viaContract() calls a report function directly for registers that need
// their tables opened first. Either way the print is read back and compared with an expected text.
// The last test prints nothing and calls the header function alone.
class RegisterPrints : public BalancesTest {
 protected:
  // The base fixture is set up first, because chart() writes into what it prepares. Every test
  // therefore starts with the accounts of tenAccounts(); the two cost register tests call chart()
  // again with accounts of their own.
  void SetUp() override {
    BalancesTest::SetUp();
    chart(tenAccounts());
  }
  // A body run through the report contract with the tables opened as the
  // register has them.
  template <class Open>
  void viaContract(const std::string& script, Open open, std::function<double(bool)> body) {
    // Removing the file first keeps a print left by an earlier run from being read as the result
    // of this one. A file that does not exist is no error for fs::remove.
    fs::remove(file());
    // The keys of toFile() stand ahead of the caller's script, so a script holds just the keys
    // that the register itself asks for.
    run(toFile() + script, [&] {
      // A failed ASSERT returns from this lambda only, not from the test. The comparison after
      // viaContract() still runs then, so the first failure reported is the one to look at.
      ASSERT_TRUE(open());
      // The body gets the preview flag from the contract and hands its double back to it, which is
      // why the callers' lambdas return the result of the report function.
      reports::runContract(body);
      xbase::workspace().closeAll();
    });
  }
};

// The opening balance with MEMZERO off: the accounts without an opening
// balance left out, the lines numbered without gaps, the totals.
TEST_F(RegisterPrints, TheOpeningBalanceLeavesOutZeroAccounts) {
  // PgDn accepts the form as it stands, with no account range or other choice typed.
  coded("KSO0", "{PgDn}");
  // The expected text begins at the column heading, so the page heading with its changing date
  // stays out of the comparison. The debit total is the sum of the three printed lines: 1.000,00 +
  // 5.000,00 + 80,00 = 6.080,00.
  EXPECT_EQ(nonEmpty("  LP"), u8text(R"(  LP Konto             Nazwa                                           Wartość Wn        Wartość Ma
---------------------------------------------------------------------------------------------------
   1 100-00-000        Kasa główna                                       1.000,00              0,00
   2 131-00-000        Bank PKO                                          5.000,00              0,00
   3 201-02-001        Odbiorca Gamma                                       80,00              0,00
---------------------------------------------------------------------------------------------------
                       RAZEM:                                            6.080,00              0,00
---------------------------------------------------------------------------------------------------
)"_cp));
}

// Nothing chosen: "Brak danych do wydruku", no print file.
TEST_F(RegisterPrints, AnEmptySelectionPrintsNothing) {
  // The 999 typed ahead of PgDn is a selection that matches no account of the chart, which brings
  // the register to its message instead of a table.
  coded("KSO0", "999{PgDn}");
  EXPECT_TRUE(saw("Brak danych do wydruku"));
  // Either outcome passes: no printed lines at all, or lines among which no table heading is
  // found. The check is thus on the missing table and not on the existence of the file.
  EXPECT_TRUE(printed().empty() || nonEmpty("  LP").empty());
}

// Two group-4 accounts: a footer each and one grand total.
TEST_F(RegisterPrints, TheCostRegisterSumsEachGroup4Account) {
  // Two accounts of group 4 head the printed groups and two of group 5 supply the names on the
  // lines. The cost rows below refer to them by the same eight digits, printed as 401-00-000 and
  // so on.
  chart({{"40100000", "Zużycie materiałów"_cp, "", 0, 0, {}},
         {"40200000", "Usługi obce"_cp, "", 0, 0, {}},
         {"50100000", "Dział A"_cp, "", 0, 0, {}},
         {"50200000", "Dział B"_cp, "", 0, 0, {}}});
  // The second row has no LP, so its journal column must show KS alone, where the first shows
  // KS/12. The amounts are chosen to give different sums at each level: 100,00 + 50,25 = 150,25
  // for 401, 7,00 for 402, and 157,25 in all.
  rows([] { return zux::data::OPENKOSZ(false, "P"); }, "KOSZTY",
       {{{"KONTO4", Value("40100000")}, {"KONTO5", Value("50100000")}, {"WARTOSC", Value(100.0)}, {"MM", Value("01")},
         {"DZIENNIK", Value("KS")}, {"LP", Value("12")}},
        {{"KONTO4", Value("40100000")}, {"KONTO5", Value("50200000")}, {"WARTOSC", Value(50.25)}, {"MM", Value("02")},
         {"DZIENNIK", Value("KS")}},
        {{"KONTO4", Value("40200000")}, {"KONTO5", Value("50100000")}, {"WARTOSC", Value(7.0)}, {"MM", Value("02")},
         {"DZIENNIK", Value("BA")}, {"LP", Value("3")}}});
  coded("KOSZTY", "{PgDn}");
  // The search text stops before the first Polish letter, so it is plain ASCII and reads the same
  // in the code page and in UTF-8. Note that the line number runs on across groups: the only line
  // of 402 is number 3, not 1.
  EXPECT_EQ(nonEmpty("Konto zespo"), u8text(R"(Konto zespołu 4 401-00-000            Zużycie materiałów
----------------------------------------------------------------------------------------------------------
  LP Konto kosztowe       Nazwa                                              Wartość RRRR/MM    Dziennik
----------------------------------------------------------------------------------------------------------
   1 501-00-000           Dział A                                             100,00 2025/01    KS/12
   2 502-00-000           Dział B                                              50,25 2025/02    KS
----------------------------------------------------------------------------------------------------------
RAZEM KONTO ZESPOŁU 4:  401-00-000                                            150,25
----------------------------------------------------------------------------------------------------------
Konto zespołu 4 402-00-000            Usługi obce
----------------------------------------------------------------------------------------------------------
  LP Konto kosztowe       Nazwa                                              Wartość RRRR/MM    Dziennik
----------------------------------------------------------------------------------------------------------
   3 501-00-000           Dział A                                               7,00 2025/02    BA/3
----------------------------------------------------------------------------------------------------------
RAZEM KONTO ZESPOŁU 4:  402-00-000                                              7,00
----------------------------------------------------------------------------------------------------------
RAZEM:                                                                        157,25
)"_cp));
}

// The cost register over pages, byte for byte: a name missing from the chart,
// a group-4 account missing from the chart, negative, zero and wide amounts,
// a journal with and without its number, groups split by a page end; the page
// stamp lines keep their page number only (the date changes), the end line
// (date and time) is left out.
TEST_F(RegisterPrints, TheCostRegisterOverPagesAsPrinted) {
  printer(24);
  // Accounts 599 and 403 are left out on purpose of this chart though the cost rows use them. The
  // first must print as a line with an empty name, the second as a group heading with an empty
  // name, and both still count in the sums.
  chart({{"40100000", "Zużycie materiałów"_cp, "", 0, 0, {}},
         {"40200000", "Usługi obce"_cp, "", 0, 0, {}},
         {"50100000", "Dział A"_cp, "", 0, 0, {}},
         {"50200000", "Dział B"_cp, "", 0, 0, {}}});
  std::vector<std::vector<std::pair<const char*, Value>>> costs = {
      {{"KONTO4", Value("40100000")}, {"KONTO5", Value("50100000")}, {"WARTOSC", Value(100.0)}, {"MM", Value("01")},
       {"DZIENNIK", Value("KS")}, {"LP", Value("12")}},
      {{"KONTO4", Value("40100000")}, {"KONTO5", Value("59900000")}, {"WARTOSC", Value(-0.5)}, {"MM", Value("03")},
       {"DZIENNIK", Value("BA")}},
      {{"KONTO4", Value("40100000")}, {"KONTO5", Value("50200000")}, {"WARTOSC", Value(0.0)}, {"MM", Value("12")},
       {"LP", Value("7")}},
      {{"KONTO4", Value("40100000")}, {"KONTO5", Value("50100000")}, {"WARTOSC", Value(123456789012.34)},
       {"MM", Value("02")}, {"DZIENNIK", Value("KS")}, {"LP", Value("999999")}},
      {{"KONTO4", Value("40300000")}, {"KONTO5", Value("50100000")}, {"WARTOSC", Value(-1234567.89)},
       {"MM", Value("04")}, {"DZIENNIK", Value("PK")}, {"LP", Value("1")}},
  };
  // Every third row goes to 501 and the others to 502; odd i gives month 05, even i month 06. For
  // i = 3 that is 501, 05, 3 * 1.01 - 3 = 0,03 and KS/4, the first line of group 402. Rows equal
  // in account and month keep the order of entry, so KS/4 comes before KS/10. The fourteen amounts
  // add up to 91 * 1.01 - 42 = 49,91.
  for (int i = 0; i < 14; ++i)
    costs.push_back({{"KONTO4", Value("40200000")}, {"KONTO5", Value(i % 3 ? "50200000" : "50100000")},
                     {"WARTOSC", Value(double(i) * 1.01 - 3)}, {"MM", Value(i % 2 ? "05" : "06")},
                     {"DZIENNIK", Value("KS")}, {"LP", Value(std::to_string(i + 1))}});
  rows([] { return zux::data::OPENKOSZ(false, "P"); }, "KOSZTY", costs);
  coded("KOSZTY", "{PgDn}");
  std::string out;
  // The lines are joined again with a plain newline, so blank lines and page breaks take part in
  // the comparison, unlike in the tests that use nonEmpty().
  for (const std::string& l : printed()) {
    // A line with this text is taken for a page stamp wherever the text stands in it. No account
    // name or company line in the data may contain it, or that line would be cut as well.
    const std::size_t page = l.find(" Str. ");
    // rfind with position 0 can match only at the start of the line, so this tests for a prefix.
    if (l.rfind("KONIEC", 0) == 0) continue;
    // Everything ahead of the page number is replaced by a fixed word, so a stamp for the second
    // page becomes "DATA Str. 2" on any day. All other lines are kept whole.
    out += (page == std::string::npos ? l : "DATA" + l.substr(page)) + "\n";
  }
  EXPECT_EQ(out, u8text(R"(

DATA Str. 1
==========================================================================================================
|                        Wydruk Zbioru KOSZTY                        |           Firma Testowa           |
|                                                                    |            ul. Polna 1            |
|                                                                    |          00-001 Warszawa          |
----------------------------------------------------------------------------------------------------------
Konto zespołu 4 401-00-000            Zużycie materiałów
----------------------------------------------------------------------------------------------------------
  LP Konto kosztowe       Nazwa                                              Wartość RRRR/MM    Dziennik
----------------------------------------------------------------------------------------------------------
   1 501-00-000           Dział A                                             100,00 2025/01    KS/12
   2 501-00-000           Dział A                                  123.456.789.012,34 2025/02    KS/999999
   3 502-00-000           Dział B                                               0,00 2025/12    /7
   4 599-00-000                                                                -0,50 2025/03    BA
----------------------------------------------------------------------------------------------------------
RAZEM KONTO ZESPOŁU 4:  401-00-000                                 123.456.789.111,84
----------------------------------------------------------------------------------------------------------
Konto zespołu 4 402-00-000            Usługi obce
----------------------------------------------------------------------------------------------------------
  LP Konto kosztowe       Nazwa                                              Wartość RRRR/MM    Dziennik
----------------------------------------------------------------------------------------------------------
   5 501-00-000           Dział A                                               0,03 2025/05    KS/4

DATA Str. 2
----------------------------------------------------------------------------------------------------------
   6 501-00-000           Dział A                                               6,09 2025/05    KS/10
   7 501-00-000           Dział A                                              -3,00 2025/06    KS/1
   8 501-00-000           Dział A                                               3,06 2025/06    KS/7
   9 501-00-000           Dział A                                               9,12 2025/06    KS/13
  10 502-00-000           Dział B                                              -1,99 2025/05    KS/2
  11 502-00-000           Dział B                                               2,05 2025/05    KS/6
  12 502-00-000           Dział B                                               4,07 2025/05    KS/8
  13 502-00-000           Dział B                                               8,11 2025/05    KS/12
  14 502-00-000           Dział B                                              10,13 2025/05    KS/14
  15 502-00-000           Dział B                                              -0,98 2025/06    KS/3
  16 502-00-000           Dział B                                               1,04 2025/06    KS/5
  17 502-00-000           Dział B                                               5,08 2025/06    KS/9
  18 502-00-000           Dział B                                               7,10 2025/06    KS/11
----------------------------------------------------------------------------------------------------------
RAZEM KONTO ZESPOŁU 4:  402-00-000                                             49,91
----------------------------------------------------------------------------------------------------------
Konto zespołu 4 403-00-000
----------------------------------------------------------------------------------------------------------
  LP Konto kosztowe       Nazwa                                              Wartość RRRR/MM    Dziennik
----------------------------------------------------------------------------------------------------------
  19 501-00-000           Dział A                                      -1.234.567,89 2025/04    PK/1

DATA Str. 3
----------------------------------------------------------------------------------------------------------
----------------------------------------------------------------------------------------------------------
RAZEM KONTO ZESPOŁU 4:  403-00-000                                     -1.234.567,89
----------------------------------------------------------------------------------------------------------
RAZEM:                                                             123.455.554.593,86

)"_cp));
}

// The budget printed for an execution of 50 to 100 %: the line with plan 0
// (0 %) and the one below 50 % left out; the synthetic level's sums.
TEST_F(RegisterPrints, TheBudgetKeepsTheExecutionPercentBounds) {
  // These rows give the plan only. The executed amounts in the print, 320,00 and 75,50, are not
  // set here, so a change to the fixture's turnovers can change which lines fall within the
  // bounds.
  rows([] { return zux::data::OPENPLANB(false, "P"); }, "PLANB",
       {{{"KONTO", Value("10000000")}, {"ZADANIE", Value("A")}, {"WARTOSC", Value(0.0)}},
        {{"KONTO", Value("70000000")}, {"ZADANIE", Value("B")}, {"WARTOSC", Value(400.0)}},
        {{"KONTO", Value("70000001")}, {"ZADANIE", Value("C")}, {"WARTOSC", Value(50.0)}},
        {{"KONTO", Value("70000001")}, {"ZADANIE", Value("D")}, {"WARTOSC", Value(100.0)}}});
  // " Procent wykonania: " chosen in the form and its bounds typed; a
  // second printout keeps both.
  reports::percentBounds() = {};
  // The bounds live in percentBounds() between printouts, and the reset above keeps those of an
  // earlier test out. Four Downs and Space tick the percent choice, one more Down leads to the two
  // bounds, and PgDn accepts the form; the 3 and the last PgDn answer what comes after it.
  coded("PB0", "{Down*4}{Space}{Down}50{Enter}100{Enter}{PgDn}3{PgDn}");
  // The text is copied before the second printout is made, since both are read from the same print
  // file.
  const std::string first = nonEmpty("   LP");
  coded("PB0", "{PgDn}3{PgDn}");
  // Comparing the two printouts with each other lets the one expected text below stand for both.
  EXPECT_EQ(nonEmpty("   LP"), first);
  // Percent is execution over plan: 320,00 / 400,00 gives 80,00, and the remainder is 80,00.
  // Accounts 700-00-000 and 700-00-001 share their first three digits and are summed as RAZEM 700:
  // 400,00 + 100,00 planned, 320,00 + 75,50 = 395,50 executed. The omitted lines get no number and
  // add nothing to the sums.
  EXPECT_EQ(first, u8text(R"(   LP Konto         Nazwa                                    Zadanie              Plan         Wykonanie         Pozostało       %
----------------------------------------------------------------------------------------------------------------------------------
----------------------------------------------------------------------------------------------------------------------------------
    1 700-00-000    Sprzedaż krajowa                         B                  400,00            320,00             80,00   80,00
    2 700-00-001    Sprzedaż eksportowa                      D                  100,00             75,50             24,50   75,50
RAZEM 700                                                                       500,00            395,50            104,50
----------------------------------------------------------------------------------------------------------------------------------
RAZEM                                                                           500,00            395,50            104,50
----------------------------------------------------------------------------------------------------------------------------------
)"_cp));
}

// The account summary for both open months: a block for each.
TEST_F(RegisterPrints, TheAccountSummaryOfBothMonths) {
  zux::eval::varSet("MEMMC2", Value(true));
  // Two Downs and Enter answer the choice of months with the entry that prints March and April
  // together.
  viaContract("{Down*2}{Enter}", [] { return zux::data::OPENKSO(); }, [](bool preview) {
    xbase::Area* kso = xbase::workspace().find("KSO");
    // The order has to be set before the seek, because seek looks the key up in the active index.
    kso->setOrder(1);
    kso->seek(Value("10000000"));
    // The summary is told its account by record number, so the seek above must have placed the
    // table on that account.
    return reports::WYD_PK(kso->recno(), preview);
  });
  // In March the previous turnover and the month's add up to 200,00 + 30,00 = 230,00, the opening
  // balance brings this to 1.230,00, and less 50,00 credit the balance is 1.180,00. April takes
  // March's running 230,00 and 50,00 as its previous turnover and has none of its own, so its
  // balance is the same.
  EXPECT_EQ(nonEmpty("Miesi"), u8text(R"(Miesiąc marzec/2025
Saldo                                   1.180,00
                                          Winien                Ma
---------------------------------------------------------------
BO                                      1.000,00              0,00
Obroty Poprzednie                         200,00             50,00
Obroty Miesięczne                          30,00              0,00
Obroty Narastająco                        230,00             50,00
Obroty Narastająco z BO                 1.230,00             50,00
---------------------------------------------------------------
Miesiąc kwiecień/2025
Saldo                                   1.180,00
                                          Winien                Ma
---------------------------------------------------------------
BO                                      1.000,00              0,00
Obroty Poprzednie                         230,00             50,00
Obroty Miesięczne                           0,00              0,00
Obroty Narastająco                        230,00             50,00
Obroty Narastająco z BO                 1.230,00             50,00
---------------------------------------------------------------
)"_cp));
}

// The structure of the synthetic accounts: a line per segment of 201.
TEST_F(RegisterPrints, TheStructurePrintsTheSegmentsOfASyntheticAccount) {
  // The dictionaries must be in place before the register runs: they give account 201 its two
  // segment lines.
  dictionaries();
  viaContract("{PgDn}", [] { return zux::data::OPENDEFP(); }, [](bool preview) { return reports::DRUKPL(preview); });
  // Segment lines carry no number, so 202 is number 4 right after them. The nines mark which
  // segment a line describes: 201-99-... is tied to ODB and 201-..-999 to ODBK.
  EXPECT_EQ(nonEmpty("  LP"), u8text(R"(  LP Konto        Nazwa konta                              Czy słownik ? Nazwa słownika Kontrola Typ konta
----------------------------------------------------------------------------------------------------------------
   1 100-..-...   Kasa
   2 131-..-...   Rachunek bankowy
   3 201-..-...   Rozrachunki z odbiorcami                                                       Rozrach.
     201-99-...                                            Tak           ODB            Nie
     201-..-999                                            Tak           ODBK           Nie
   4 202-..-...   Rozrachunki z dostawcami                                                       Rozrach.
   5 700-..-...   Przychody ze sprzedaży
   6 976-..-...   Zobowiązania warunkowe                                                                  Pozab.
----------------------------------------------------------------------------------------------------------------
)"_cp));
}

// The group and range line of a statement's header.
TEST_F(RegisterPrints, TheGroupAndRangeLine) {
  // The first three fields are the inputs and the last is the expected line. An empty text means
  // that the choice was not made; with all three empty the header line is empty too.
  struct Case {
    const char *group, *from, *to, *line;
  } cases[] = {
      {"", "", "", ""},
      {"201?????", "", "", "Grupa kont:201????? - Rozrachunki z odbiorcami  "},
      {"", "100", "202", "Zakres od:100 do:202"},
      {"", "", "202", "Zakres do:202"},
  };
  ASSERT_TRUE(zux::data::OPENDEFP());
  for (const Case& c : cases) {
    // The scope is made inside the loop, so each case declares its three variables afresh and
    // takes nothing over from the case before.
    zux::eval::PrivateScope scope;
    scope.declare("S_GRUP", Value(c.group));
    scope.declare("S_ZAK_OD", Value(c.from));
    scope.declare("S_ZAK_DO", Value(c.to));
    // rangeHeaderText() has no parameters and finds its inputs by variable name. The comparison is
    // exact, down to the two blanks that end the group line; the inputs are added to the message
    // to tell which case failed.
    EXPECT_EQ(reports::rangeHeaderText(), c.line) << c.group << c.from << c.to;
  }
  // This test opens its table without viaContract(), so it has to close it itself.
  xbase::workspace().closeAll();
}

}  // namespace
