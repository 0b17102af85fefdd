// The trial balances over a chart built by code, printed to a print file
// through the destination "Zbiór" and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "balances_fixture.hpp"
#include "platform/eval/text.hpp"
#include "data/openers.hpp"
#include "reports/mode.hpp"
#include "reports/kernel.hpp"
#include "reports/document_lines.hpp"
#include "reports/group_turnovers.hpp"
#include "reports/trial_balances.hpp"
#include "platform/xbase/area.hpp"
#include "session/reporting.hpp"

using namespace zux::literals;
using namespace std::string_literals;
using namespace reptest;
namespace reports = zux::reports;

namespace {

// The fixture drives a report the way a user would: a test builds a chart, passes key texts to run
// together with the report call, and reads the print file back through printed(). The helpers
// below turn those lines into comparable values: grosze and plus for sums, statementBody for a
// whole page of the statement, lineStarting for one line. The print file is shared between runs,
// so a test that prints several times removes it before each run.
class TrialBalances : public BalancesTest {
 protected:
  // The keys of the month March in the month choice.
  static std::string march() { return "{Down*2}{Enter}"; }
  // The statement of a form for March at a level (the form's last field).
  void statement(const char* form, int level = 3, const std::string& more = "") {
    // Two digits plus the terminator fit in the buffer, and snprintf cuts off anything longer.
    // Level 3 becomes "03", which fills the two-character field, so the caller passes a plain
    // number and the keys still come out whole.
    char lv[4];
    std::snprintf(lv, sizeof lv, "%02d", level);
    // Without this, a run that printed nothing would leave the file of the run before, and the
    // checks would read the old statement as if it were new.
    std::filesystem::remove(file());
    // The keys follow the order in which the program asks: the destination, the month, then the
    // form. The extra keys in more come after the month and before the eight steps down to the
    // level field, so they must leave the focus where those steps start. The form is captured by
    // value because the lambda needs the pointer when run calls it.
    run(toFile() + march() + more + "{Down*8}" + lv + "{PgDn}", [form] { reports::DRUKSYNT(false, form); });
  }
  // The amounts of a line in grosze.
  static std::vector<long long> grosze(const std::string& line) {
    // Sums of doubles such as 0.1 + 0.2 are not exact, so amounts are compared as whole grosze.
    // Rounding matters here: 0.29 * 100 is slightly below 29 in binary, and a plain cast would
    // give 28. A line without amounts gives an empty vector, which the callers use to tell line
    // kinds apart by size.
    std::vector<long long> out;
    for (const std::string& t : moneyTexts(line)) out.push_back(std::llround(std::stod(t) * 100));
    return out;
  }
  // Adds column by column into a copy of the first list. The shorter list counts as padded with
  // zeros, so an empty running sum simply takes the shape of the first line added: {} plus {100,
  // 0} gives {100, 0}.
  static std::vector<long long> plus(std::vector<long long> a, const std::vector<long long>& b) {
    a.resize(std::max(a.size(), b.size()));
    for (std::size_t i = 0; i < b.size(); ++i) a[i] += b[i];
    return a;
  }
  // The non-empty lines of the print file from the heading to the closing
  // line of "=".
  std::string statementBody(const std::string& heading) const {
    // The comparison starts at the heading, so whatever is printed above it, such as the titles,
    // is not part of the golden text. If the heading is missing, the result is empty and the
    // comparison fails.
    std::string out;
    bool in = false;
    for (const std::string& l : printed()) {
      in = in || l.rfind(heading, 0) == 0;
      // Blank lines are dropped, so the golden texts hold none and a change in the vertical
      // spacing does not break them.
      if (!in || l.empty()) continue;
      out += l + "\n";
      // The closing line is added before the loop ends, so the golden text must end with it.
      // Anything printed below it is ignored.
      if (l.rfind("=====", 0) == 0) break;
    }
    return out;
  }
  // Returns the first match from the top of the file. On a report of several pages, a lead that
  // repeats per page therefore gives the first page's line, so it suits leads that occur once,
  // such as the totals. No match gives an empty string, which then yields no amounts and fails the
  // size checks.
  std::string lineStarting(const std::string& lead) const {
    for (const std::string& l : printed())
      if (l.rfind(lead, 0) == 0) return l;
    return {};
  }
};

// A balanced chart over many prefixes, and the prefixes of the zero-balance
// rule: 201 with +100 then -100, 202 with +50, 700 with +70 then -70.
std::vector<ChartAccount> balancedChart() {
  // The thirty prefixes 100 to 129 come in pairs that cancel. With i = 0, a is 10: opening 100 Wn,
  // January 10 Wn, March 11 Wn. With i = 1, a is 11: opening 10 * 10 = 100 Ma, January 10 Ma,
  // March 11 Ma. The count must stay even, or the last prefix has no partner and the chart no
  // longer balances.
  std::vector<ChartAccount> rows;
  for (int i = 0; i < 30; ++i) {
    const std::string konto = std::to_string(100 + i) + "00000";
    const double a = 10 + i;
    // Opening and turnover debit on the even, credit on the odd prefixes.
    if (i % 2 == 0) rows.push_back({konto, "Konto " + std::to_string(i), "", a * 10, 0, {{1, a, 0}, {3, a + 1, 0}}});
    else rows.push_back({konto, "Konto " + std::to_string(i), "", 0, (a - 1) * 10, {{1, 0, a - 1}, {3, 0, a}}});
  }
  // These two cancel within the opening balance, while the pair under 700 cancels within the March
  // turnover, so the zero-balance rule is met from both sources. The 50 Wn of 202 leaves a net
  // balance and is matched by the 50 Ma of 976, which keeps March in balance for the whole firm.
  rows.push_back({"20100001", "Plus sto", "", 100, 0, {}});
  rows.push_back({"20100002", "Minus sto", "", 0, 100, {}});
  rows.push_back({"20200001", "Plus piec", "", 0, 0, {{3, 50, 0}}});
  rows.push_back({"70000001", "Plus siedemdziesiat", "", 0, 0, {{3, 70, 0}}});
  rows.push_back({"70000002", "Minus siedemdziesiat", "", 0, 0, {{3, 0, 70}}});
  rows.push_back({"97600000", "Przeciwstawne", "", 0, 0, {{3, 0, 50}}});
  return rows;
}

// "O" for March at level 3 over several pages: each page brings forward the
// one before's carried-forward sums, carries forward what it brought and what
// it printed, and the last carried forward with the zero-balance sums gives
// the whole firm's. Every account of a prefix counts where the prefix's final
// net balance puts it: 201 (+100, -100) and 700 (+70, -70) among the zero
// balances as a whole.
TEST_F(TrialBalances, PageSumsCarryForwardAndTheZeroBalancesCompleteTheTotals) {
  // The page length set here and the number of rows in the chart together decide how many pages
  // come out. The test needs at least three, so that a middle page both receives and passes on
  // sums.
  chart(balancedChart());
  printer(40);
  statement("O");
  const std::vector<std::string> lines = printed();
  std::vector<long long> brought, carried, printedSum, pageSum;
  int pages = 0;
  // Before the first page nothing has been carried, so that page must bring forward eight zeros.
  // The two spare places are not read: the comparison takes the first eight.
  std::vector<long long> previous(10, 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // Recognises an account line by its running number, which ends in the fourth character and is
    // followed by a space, as in "   1 100". The heading has "LP" there and does not match. The
    // size test comes first because it protects the two index reads, and the cast keeps bytes of
    // Polish letters from reaching isdigit as negative values.
    if (l.size() > 5 && std::isdigit(static_cast<unsigned char>(l[3])) && l[4] == ' ') {
      const std::vector<long long> g = grosze(l);
      ASSERT_EQ(g.size(), 8u) << l;
      // Two running sums are kept: pageSum is compared and emptied at each page's footer, while
      // printedSum runs over the whole report and is compared with the last carried-forward line.
      pageSum = plus(pageSum, g);
      printedSum = plus(printedSum, g);
      // 201 and 700 net to zero as prefixes, so they may appear in the separate zero-balance sum
      // but not as account lines. Printed here, their figures would be counted twice in the
      // totals.
      EXPECT_FALSE(l.find(" 201 ") != std::string::npos || l.find(" 700 ") != std::string::npos) << l;
    } else if (l.rfind("Salda strony", 0) == 0 && grosze(l).size() == 8) {
      // The footer has two lines with the same lead, one with eight amounts and one with just the
      // two sums of balances. The size test in the condition picks the first, so a page is counted
      // once.
      ++pages;
      EXPECT_EQ(grosze(l), pageSum) << "page " << pages;
      pageSum.clear();
    } else if (l.rfind("Salda z przeniesienia", 0) == 0 && grosze(l).size() == 8) {
      // The footer prints the page's own sum first, then the amount brought forward, then the
      // amount carried forward. At this point previous still holds the carried sum of the page
      // before, because it is replaced only when this page's last footer line is reached.
      brought = grosze(l);
      EXPECT_EQ(brought, std::vector<long long>(previous.begin(), previous.begin() + 8)) << "page " << pages;
    } else if (l.rfind("Salda do przeniesienia", 0) == 0 && grosze(l).size() == 8) {
      // The value stays after the loop, so the checks below see the carried-forward sums of the
      // last page.
      carried = grosze(l);
      previous = carried;
    }
  }
  // If no footer were recognised, the comparisons inside the loop would not run and the test would
  // pass without checking anything. This count rules that out.
  ASSERT_GE(pages, 3);
  // The last carried sums must equal the sum of the account lines over the whole report, which
  // proves that no page break lost or repeated a line.
  EXPECT_EQ(carried, printedSum);
  // The zero-balance line has six amounts: opening, month and cumulative. It has no balance
  // columns, since these prefixes net to zero by definition. The firm's line has all eight.
  const std::vector<long long> zero = grosze(lineStarting(u8text("OGÓŁEM KONTA Z ZEROWYM SALDEM:"_cp)));
  const std::vector<long long> total = grosze(lineStarting(u8text("OGÓŁEM PRZEDSIĘBIORSTWO:"_cp)));
  ASSERT_EQ(zero.size(), 6u);
  ASSERT_EQ(total.size(), 8u);
  // 201 and 700 as a whole: opening 100 / 100, March 70 / 70.
  EXPECT_EQ(zero, (std::vector<long long>{10000, 10000, 7000, 7000, 7000, 7000}));
  // Stops before the balance columns on purpose. There the carried line holds the debit and credit
  // balances side by side, while the firm's line holds their difference, so they do not add up in
  // the same way.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(carried[i] + zero[i], total[i]) << i;
  // The chart is balanced: opening, month and cumulative Wn equal Ma, and so
  // do the sums of the debit and of the credit balances.
  for (std::size_t i = 0; i < 6; i += 2) EXPECT_EQ(total[i], total[i + 1]) << i;
  // The firm's balance is one net figure placed on the side where it falls. With debit and credit
  // equal over the chart, both sides are zero.
  EXPECT_EQ(total[6], 0);
  EXPECT_EQ(total[7], 0);
  // This line sums the balances of the single accounts, debit and credit apart, so accounts that
  // cancel within a prefix still count on both sides.
  const std::vector<long long> balances = grosze(lineStarting(u8text("OGÓŁEM SUMA SALD:"_cp)));
  ASSERT_EQ(balances.size(), 2u);
  EXPECT_EQ(balances[0], balances[1]);
  // The sums of all balances hold the debit balances of 201 and 700 too.
  EXPECT_EQ(balances[0], carried[6] + 17000);
}

// The three forms on the ten accounts for March at level 3, as printed.
TEST_F(TrialBalances, TheFullShortAndClosingFormsPrintAsWritten) {
  chart(tenAccounts());
  // The same accounts pass through the three forms, so the figures can be checked against each
  // other. For 100, form "O" shows opening 1000.00 and turnovers 230.00 and 50.00, giving 1180.00.
  // "S" has no opening columns and adds the opening into the cumulative 1230.00. "Z" leaves out
  // the month. The firm's balance in all three is 6110.00 - 695.50 = 5414.50.
  const struct {
    const char* form;
    // The text is compared character by character, column widths included. Note two differences in
    // "S": names too long for its narrow column continue on a second line, and its zero-balance
    // line has no colon after the label.
    std::string golden;
  } cases[] = {
      {"O", u8text(R"(  LP KONTO    NAZWA                                              BILANS OTWARCIA                    OBROTY MIESIĘCZNE               OBROTY NARASTAJĄCE BEZ BO                     SALDO
                                                                  WINIEN                MA            WINIEN                MA            WINIEN                MA            WINIEN                MA
------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
   1 100      Kasa                                               1000.00              0.00             30.00              0.00            230.00             50.00           1180.00              0.00
              SUMA SALD:                                                                                                                                                     1180.00              0.00
   2 131      Rachunek bankowy                                   5000.00              0.00            120.00            400.00            120.00            400.00           4720.00              0.00
              SUMA SALD:                                                                                                                                                     4720.00              0.00
   3 201      Rozrachunki z odbiorcami                             80.00              0.00              0.00            180.00            450.00            330.00            200.00              0.00
              SUMA SALD:                                                                                                                                                      200.00              0.00
   4 202      Rozrachunki z dostawcami                              0.00              0.00            200.00              0.00            200.00            500.00              0.00            300.00
              SUMA SALD:                                                                                                                                                        0.00            300.00
   5 700      Przychody ze sprzedaży                                0.00              0.00              0.00            120.00              0.00            395.50              0.00            395.50
              SUMA SALD:                                                                                                                                                        0.00            395.50
   6 976      Zobowiązania warunkowe                                0.00              0.00             10.00              0.00             10.00              0.00             10.00              0.00
              SUMA SALD:                                                                                                                                                       10.00              0.00
Salda strony                                                     6080.00              0.00            360.00            700.00           1010.00           1675.50           6110.00            695.50
Salda strony                                                                                                                                                                 6110.00            695.50
Salda z przeniesienia                                               0.00              0.00              0.00              0.00              0.00              0.00              0.00              0.00
Salda z przeniesienia                                                                                                                                                           0.00              0.00
Salda do przeniesienia                                           6080.00              0.00            360.00            700.00           1010.00           1675.50           6110.00            695.50
Salda do przeniesienia                                                                                                                                                       6110.00            695.50
------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
OGÓŁEM KONTA Z ZEROWYM SALDEM:                                      0.00              0.00              0.00              0.00              0.00              0.00
------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
OGÓŁEM PRZEDSIĘBIORSTWO:                                         6080.00              0.00            360.00            700.00           1010.00           1675.50           5414.50              0.00
OGÓŁEM SUMA SALD:                                                                                                                                                            6110.00            695.50
======================================================================================================================================================================================================
)"_cp)},
      {"S", u8text(R"(KONTO    NAZWA                         OBROTY MIESIĘCZNE                OBROTY NARASTAJĄCE Z BO                      SALDO
                                         WINIEN                MA            WINIEN                MA            WINIEN                MA
-----------------------------------------------------------------------------------------------------------------------------------------
100      Kasa                             30.00              0.00           1230.00             50.00           1180.00              0.00
         SUMA SALD:                                                                                             1180.00              0.00
131      Rachunek bankowy                120.00            400.00           5120.00            400.00           4720.00              0.00
         SUMA SALD:                                                                                             4720.00              0.00
201      Rozrachunki z                     0.00            180.00            530.00            330.00            200.00              0.00
         odbiorcami
         SUMA SALD:                                                                                              200.00              0.00
202      Rozrachunki z                   200.00              0.00            200.00            500.00              0.00            300.00
         dostawcami
         SUMA SALD:                                                                                                0.00            300.00
700      Przychody ze                      0.00            120.00              0.00            395.50              0.00            395.50
         sprzedaży
         SUMA SALD:                                                                                                0.00            395.50
976      Zobowiązania                     10.00              0.00             10.00              0.00             10.00              0.00
         warunkowe
         SUMA SALD:                                                                                               10.00              0.00
Salda strony                             360.00            700.00           7090.00           1675.50           6110.00            695.50
Salda strony                                                                                                    6110.00            695.50
Salda z przeniesienia                      0.00              0.00              0.00              0.00              0.00              0.00
Salda z przeniesienia                                                                                              0.00              0.00
Salda do przeniesienia                   360.00            700.00           7090.00           1675.50           6110.00            695.50
Salda do przeniesienia                                                                                          6110.00            695.50
-----------------------------------------------------------------------------------------------------------------------------------------
OGÓŁEM KONTA Z ZEROWYM SALDEM              0.00              0.00              0.00              0.00
-----------------------------------------------------------------------------------------------------------------------------------------
OGÓŁEM PRZEDSIĘBIORSTWO:                 360.00            700.00           7090.00           1675.50           5414.50              0.00
OGÓŁEM SUMA SALD:                                                                                               6110.00            695.50
=========================================================================================================================================
)"_cp)},
      {"Z", u8text(R"(  LP KONTO    NAZWA                                            BILANS OTWARCIA                 OBROTY OD POCZĄTKU ROKU                      SALDO
                                                                WINIEN                MA            WINIEN                MA            WINIEN                MA
----------------------------------------------------------------------------------------------------------------------------------------------------------------
   1 100      Kasa                                             1000.00              0.00            230.00             50.00           1180.00              0.00
              SUMA SALD:                                                                                                               1180.00              0.00
   2 131      Rachunek bankowy                                 5000.00              0.00            120.00            400.00           4720.00              0.00
              SUMA SALD:                                                                                                               4720.00              0.00
   3 201      Rozrachunki z odbiorcami                           80.00              0.00            450.00            330.00            200.00              0.00
              SUMA SALD:                                                                                                                200.00              0.00
   4 202      Rozrachunki z dostawcami                            0.00              0.00            200.00            500.00              0.00            300.00
              SUMA SALD:                                                                                                                  0.00            300.00
   5 700      Przychody ze sprzedaży                              0.00              0.00              0.00            395.50              0.00            395.50
              SUMA SALD:                                                                                                                  0.00            395.50
   6 976      Zobowiązania warunkowe                              0.00              0.00             10.00              0.00             10.00              0.00
              SUMA SALD:                                                                                                                 10.00              0.00
Salda strony                                                   6080.00              0.00           1010.00           1675.50           6110.00            695.50
Salda strony                                                                                                                           6110.00            695.50
Salda z przeniesienia                                             0.00              0.00              0.00              0.00              0.00              0.00
Salda z przeniesienia                                                                                                                     0.00              0.00
Salda do przeniesienia                                         6080.00              0.00           1010.00           1675.50           6110.00            695.50
Salda do przeniesienia                                                                                                                 6110.00            695.50
----------------------------------------------------------------------------------------------------------------------------------------------------------------
OGÓŁEM KONTA Z ZEROWYM SALDEM:                                    0.00              0.00              0.00              0.00
----------------------------------------------------------------------------------------------------------------------------------------------------------------
OGÓŁEM PRZEDSIĘBIORSTWO:                                       6080.00              0.00           1010.00           1675.50           5414.50              0.00
OGÓŁEM SUMA SALD:                                                                                                                      6110.00            695.50
================================================================================================================================================================
)"_cp)},
  };
  for (const auto& c : cases) {
    statement(c.form);
    // "S" has no running number column, so its heading starts with the account column, while "O"
    // and "Z" start with "  LP". The comparison needs the right lead, or the body comes back
    // empty.
    EXPECT_EQ(statementBody(c.form[0] == 'S' ? "KONTO" : "  LP"), c.golden) << c.form;
  }
}

// The first title names the level; the settings choose the cumulative
// heading of the full form and the prefixes' sums of balances.
TEST_F(TrialBalances, LevelWordsCumulativeHeadingAndSumsOfBalancesBySettings) {
  chart(tenAccounts());
  // The four rows go through the four combinations of the two settings, so an effect of one cannot
  // be mistaken for an effect of the other. MEMNARBO "T" puts the opening into the cumulative
  // columns. MEMWYDK3 "T" drops the prefixes' sums of balances and changes the wording of the page
  // footer.
  const struct {
    int level;
    const char* memnarbo;
    const char* memwydk3;
    std::string word;
    std::string cumulative;
    bool sums;
  } cases[] = {
      {1, "N", "N", u8text("DLA ZESPOŁU KONT"_cp), u8text("OBROTY NARASTAJĄCE BEZ BO"_cp), true},
      {3, "T", "N", "DLA KONT SYNTETYCZNYCH"s, u8text("OBROTY NARASTAJĄCE Z BO"_cp), true},
      {5, "N", "T", "DLA KONT SUBANALITYCZNYCH"s, u8text("OBROTY NARASTAJĄCE BEZ BO"_cp), false},
      {8, "T", "T", "DLA KONT ANALITYCZNYCH"s, u8text("OBROTY NARASTAJĄCE Z BO"_cp), false},
  };
  for (const auto& c : cases) {
    // Both settings are written before the statement runs, in each pass, so no case depends on
    // what the one before it left.
    zux::eval::varSet("MEMNARBO", Value(c.memnarbo));
    zux::eval::varSet("MEMWYDK3", Value(c.memwydk3));
    statement("O", c.level);
    const std::string all = joined(printed());
    // The month and the spaces are part of the search text, which ties the level word to its place
    // in the title rather than to anywhere in the report.
    EXPECT_NE(all.find("marzec/2025    "s + c.word), std::string::npos) << c.level;
    EXPECT_NE(all.find(c.cumulative), std::string::npos) << c.level;
    // The two leading spaces matter. The final line "OGÓŁEM SUMA SALD:" has a single space before
    // the same words and is printed in the default case too, so a search without the spaces could
    // match it.
    EXPECT_EQ(all.find("  SUMA SALD:") != std::string::npos, c.sums) << c.level;
    EXPECT_EQ(all.find("Salda do przeniesienia") != std::string::npos, c.sums) << c.level;
    // The footer carries one wording or the other, so this check is the exact opposite of the one
    // before it.
    EXPECT_EQ(all.find("Obroty do przeniesienia") != std::string::npos, !c.sums) << c.level;
  }
  // With the opening balance the cumulative Wn of 100 at level 3 is 1000 +
  // 230.
  zux::eval::varSet("MEMNARBO", Value("T"));
  // Just the cumulative Wn changes against the default form: 1230.00 in place of 230.00. The
  // opening, the month and the balance of 1180.00 stay, because the opening is not added to the
  // balance a second time.
  statement("O");
  EXPECT_EQ(moneyTexts(lineStarting("   1 100")),
            (std::vector<std::string>{"1000.00", "0.00", "30.00", "0.00", "1230.00", "50.00", "1180.00", "0.00"}));
}

// The widest amount of a field, on two accounts of one prefix: every figure
// and sum printed whole, to the grosz, the columns growing rather than cut.
TEST_F(TrialBalances, TheWidestAmountsArePrintedWhole) {
  // The chart takes its amounts as doubles. 11111111111111.11 keeps its grosze there, but near
  // 99999999999999.99 neighbouring doubles are 1/64 apart and the last digit would be lost. The
  // wide amount is therefore put in afterwards as text. Both texts have seventeen characters, so
  // the replacement keeps the width.
  chart({{"10000001", "Kasa 1", "", 11111111111111.11, 0, {}},
         {"10000002", "Kasa 2", "", 11111111111111.11, 0, {}},
         {"70000000", "Sprzedaz", "", 0, 0, {{3, 0, 10}}}});
  replaceInYearTables("11111111111111.11", "99999999999999.99");
  statement("O");
  // Compared as text and not through grosze: at this size doubles are about 0.03 apart, so
  // 199999999999999.98 has no exact double and a conversion would hide an error in the last
  // digits. The expected sum is twice 99999999999999.99 and is one character wider than the field
  // it came from.
  const std::string line = lineStarting("   1 100");
  EXPECT_EQ(moneyTexts(line), (std::vector<std::string>{"199999999999999.98", "0.00", "0.00", "0.00", "0.00", "0.00",
                                                         "199999999999999.98", "0.00"}))
      << line;
  EXPECT_EQ(moneyTexts(lineStarting(u8text("OGÓŁEM SUMA SALD:"_cp))), (std::vector<std::string>{"199999999999999.98", "10.00"}));
  // The first amount of these lines is the opening Wn, so the same wide sum is followed from the
  // account line through the page footer to the firm's total.
  EXPECT_EQ(moneyTexts(lineStarting("Salda do przeniesienia")).front(), "199999999999999.98");
  EXPECT_EQ(moneyTexts(lineStarting(u8text("OGÓŁEM PRZEDSIĘBIORSTWO:"_cp))).front(), "199999999999999.98");
}

// A level outside 1 to DL_K is refused where it was typed (the field keeps
// the focus, Esc then prints nothing), and the form left by PgDn with such a
// level prints nothing either.
TEST_F(TrialBalances, ALevelOutsideTheAccountsLengthIsRefused) {
  chart(tenAccounts());
  // The accounts have eight digits, so "00" and "09" are the nearest values outside the range at
  // either end.
  for (const char* level : {"00", "09"})
    // Typed whole, the level leaves its field; or the form is left by PgDn.
    for (const char* leave : {"", "{PgDn}"}) {
      std::filesystem::remove(file());
      // The list of seen texts must be empty before the run, because the check below takes its
      // first entry and would otherwise accept a message from an earlier pass.
      seen.clear();
      run(toFile() + march() + "{Down*8}" + level + leave, [] { reports::DRUKSYNT(false, "O"); });
      // The message is checked just for the level typed whole. For the way out by PgDn the test
      // asks only that no totals are printed.
      if (std::string(leave).empty()) {
        ASSERT_FALSE(seen.empty());
        EXPECT_NE(zux::text::toUtf8(seen.front()).find(u8text("Błędnie podane stopnie kontroli!"_cp)), std::string::npos)
            << level;
      }
      // This word starts the closing totals of the statement, so its absence shows that no
      // complete report was printed.
      EXPECT_EQ(joined(printed()).find(u8text("OGÓŁEM"_cp)), std::string::npos) << level << leave;
    }
}

// Esc in the control-level dialog of the analytic statement: no report.
TEST_F(TrialBalances, EscInTheControlLevelDialogPrintsNothing) {
  chart(tenAccounts());
  std::filesystem::remove(file());
  // The first PgDn accepts the report's form, which opens the dialog for the control levels, and
  // Esc is then given there. The month has been chosen before that, so the report has its other
  // answers when it is given up.
  run(toFile() + march() + "{PgDn}{Esc}", [] { reports::DRUKANAL(false); });
  EXPECT_EQ(joined(printed()).find(u8text("OGÓŁEM"_cp)), std::string::npos);
}

// Esc while the prefixes are gathered, answered "Tak": the report ends with
// the interruption line, never with totals that look complete.
TEST_F(TrialBalances, EscDuringTheWalkEndsWithTheInterruptionLine) {
  chart(tenAccounts());
  std::filesystem::remove(file());
  // PgDn starts the report with the form's own level. Esc is then waiting when the prefixes are
  // gathered, and Right moves to "Tak" before Enter confirms it; without Right, Enter would take
  // the other answer.
  run(toFile() + march() + "{PgDn}{Esc}{Right}{Enter}", [] { reports::DRUKSYNT(false, "O"); });
  const std::string all = joined(printed());
  // The three checks belong together: the interruption line is there, and both the firm's total
  // and the usual closing words are missing, so a partial report cannot be taken for a finished
  // one.
  EXPECT_NE(all.find("PRZERWANO RAPORT"), std::string::npos) << all;
  EXPECT_EQ(all.find(u8text("OGÓŁEM PRZEDSIĘBIORSTWO"_cp)), std::string::npos) << all;
  EXPECT_EQ(all.find("KONIEC WYDRUKU"), std::string::npos) << all;
}

// The year close's statement: "Z" for the book month, asked no month.
TEST_F(TrialBalances, TheYearClosesStatementIsTheClosingFormOfTheBookMonth) {
  chart(tenAccounts());
  // The statement is reached through a hook in the session and not by a direct call, so the test
  // first makes sure that the hook has been set. The assertion stops the test before the call
  // below.
  ASSERT_TRUE(zux::session::reporting().closingStatement);
  // Unlike the other tests, this one opens the data itself before the call and closes the work
  // areas after it, as the caller of the hook.
  ASSERT_TRUE(zux::data::OPENDEFP());
  ASSERT_TRUE(zux::data::OPENKSO(false));
  std::filesystem::remove(file());
  // The keys hold no month choice. If the report asked for one, the PgDn would go to that question
  // instead of the form.
  run(toFile() + "{PgDn}", [] { zux::session::reporting().closingStatement(); });
  zux::xbase::workspace().closeAll();
  const std::string all = joined(printed());
  EXPECT_NE(all.find(u8text("B I L A N S   Z A M K N I Ę C I A  za miesiąc marzec/2025"_cp)), std::string::npos) << all;
  EXPECT_NE(all.find(u8text("OBROTY OD POCZĄTKU ROKU"_cp)), std::string::npos);
  // Checks the other half of the rule: none of the texts shown during the run mentions a month, so
  // the book month was taken without asking.
  for (const std::string& s : seen) EXPECT_EQ(zux::text::toUtf8(s).find(u8text("miesiąc"_cp)), std::string::npos) << zux::text::toUtf8(s);
}

// The group summary for both open months (MEMMC2), Esc nowhere: a block per
// month from "BO" to "SALDO WYNIKOWE".
TEST_F(TrialBalances, TheGroupSummaryPrintsABlockPerChosenMonth) {
  chart(tenAccounts());
  zux::eval::varSet("MEMMC2", Value(true));
  std::filesystem::remove(file());
  // The keys accept two screens in turn as they stand. With MEMMC2 set beforehand, no month is
  // picked by the keys here, and both blocks come from one run.
  run(toFile() + "{PgDn}{PgDn}", [] { reports::FKW_KER(false, "PGK"); });
  std::string all;
  // Collects from the first month heading up to the closing line, which is left out because the
  // break comes before the append. Blank lines are kept here, unlike in statementBody, so the
  // golden text includes the spacing.
  bool in = false;
  for (const std::string& l : printed()) {
    in = in || l.rfind(u8text("  MIESIĄC"_cp), 0) == 0;
    if (in && l.rfind("KONIEC", 0) == 0) break;
    if (in) all += l + "\n";
  }
  // The blocks chain together. March adds 650.00 and 360.00 to 1010.00, which is April's previous
  // turnover. With the opening 6080.00 that is 7090.00, and less 1675.50 gives the result 5414.50.
  // April's single 10.00 Ma raises the credit balances to 705.50 and lowers the result to 5404.50.
  EXPECT_EQ(all, u8text(R"(  MIESIĄC marzec/2025

                                                    WINIEN                MA
----------------------------------------------------------------------------
BO                                                 6080.00              0.00

OBROTY POPRZEDNIE                                   650.00            975.50

OBROTY MIESIĘCZNE                                   360.00            700.00

OBROTY NARASTAJĄCO                                 1010.00           1675.50

OBROTY NARASTAJĄCO Z BO                            7090.00           1675.50

SALDO                                              6110.00            695.50

SALDO WYNIKOWE                                     5414.50              0.00
----------------------------------------------------------------------------
  MIESIĄC kwiecień/2025

                                                    WINIEN                MA
----------------------------------------------------------------------------
BO                                                 6080.00              0.00

OBROTY POPRZEDNIE                                  1010.00           1675.50

OBROTY MIESIĘCZNE                                     0.00             10.00

OBROTY NARASTAJĄCO                                 1010.00           1685.50

OBROTY NARASTAJĄCO Z BO                            7090.00           1685.50

SALDO                                              6110.00            705.50

SALDO WYNIKOWE                                     5404.50              0.00
----------------------------------------------------------------------------

)"_cp));
}

// The analytic statement at the control levels 8 (DL_K), 5 and 3: the account
// lines whatever the levels, a footer per prefix of each level below DL_K,
// the sums of the debit and of the credit balances at the end.
TEST_F(TrialBalances, TheAnalyticStatementAtItsControlLevels) {
  chart(tenAccounts());
  // The levels are typed as two digits each, one after another, from the longest prefix to the
  // shortest: "080503" means 8, 5 and 3. The second flag is false just for "03", where level 5 is
  // not asked for.
  const struct {
    const char* levels;
    bool accounts;
    bool five;
  } cases[] = {{"080503", true, true}, {"0503", true, true}, {"03", true, false}};
  for (const auto& c : cases) {
    std::filesystem::remove(file());
    run(toFile() + march() + "{PgDn}" + c.levels + "{PgDn}", [] { reports::DRUKANAL(false); });
    const std::string all = joined(printed());
    // The line break at the start of the search text pins the match to the beginning of a line,
    // and the spaces inside it pin the column positions.
    EXPECT_EQ(all.find(u8text("\n1.    100-00-000        Kasa główna                                        1000.00"_cp)) !=
                  std::string::npos,
              c.accounts)
        << c.levels;
    EXPECT_EQ(all.find(u8text("\n6.    700-00-001        Sprzedaż eksportowa"_cp)) != std::string::npos, c.accounts) << c.levels;
    // 201-01 is a prefix of five digits, so its footer depends on level 5 being among the control
    // levels.
    EXPECT_EQ(all.find("\nRAZEM 201-01                                                                  0.00") !=
                  std::string::npos,
              c.five)
        << c.levels;
    // The footer of 201 is expected in the three cases, since level 3 is in each of them. Its
    // figures agree with the synthetic statement: 80.00 + 450.00 - 330.00 = 200.00.
    EXPECT_NE(all.find("\nRAZEM 201               Rozrachunki z odbiorcami                             80.00              0.00"
                       "              0.00            180.00            450.00            330.00            200.00"),
              std::string::npos)
        << c.levels;
    // The zero-balance accounts (Beta and Gamma) apart; every account in the
    // whole firm's sums.
    EXPECT_NE(all.find(u8text("\nOGÓŁEM KONTA Z ZEROWYM SALDEM:                                               80.00              0.00"_cp) +
                       "              0.00             80.00            150.00            230.00\n"),
              std::string::npos)
        << c.levels;
    // The firm's figures are those of the synthetic form "O", though the zero-balance sums differ:
    // here the rule looks at single accounts, so 80.00 + 150.00 - 230.00 = 0 puts two accounts of
    // 201 apart, while at level 3 the prefix as a whole had a balance.
    EXPECT_NE(all.find(u8text("\nOGÓŁEM PRZEDSIĘBIORSTWO:                                                   6080.00              0.00"_cp) +
                       "            360.00            700.00           1010.00           1675.50           5414.50              0.00\n"),
              std::string::npos)
        << c.levels;
    // The balance columns stand far right: 17 characters of label, 166 spaces and 7 of amount end
    // at column 190. The closing line break makes sure nothing follows the credit sum.
    EXPECT_NE(all.find(u8text("\nOGÓŁEM SUMA SALD:"_cp) + std::string(166, ' ') + "6110.00            695.50\n"),
              std::string::npos)
        << c.levels << all;
  }
}

// The analytic statement's amounts laid into their picture and its
// off-balance mark as the chart holds it: grosze, a negative opening, an
// amount of eleven whole digits, "t" in lower case; whole amounts without
// their grosze when the settings leave them out.
TEST_F(TrialBalances, TheAnalyticStatementShowsEachAmountAndMarkAsTheChartHoldsThem) {
  // The balances move sides. -0.05 Wn plus 0.01 Wn is -0.04, shown as 0.04 Ma. For the bank,
  // 99999999999.99 Ma less 12345678.90 Wn leaves 99987654321.09 Ma, which needs the full width of
  // the column and exact grosze.
  chart({{"10000000", "Kasa", "", -0.05, 0, {{3, 0.01, 0}}},
         {"13100000", "Bank", "t", 0, 99999999999.99, {{1, 12345678.9, 0}}},
         {"70000000", "Sprzedaz", "N", 0, 0, {{3, 0, 100}}}});
  // Inside this loop the name grosze means the setting and hides the fixture's function of the
  // same name.
  for (const char* grosze : {"T", "N"}) {
    zux::eval::varSet("MEMGRDEN", zux::eval::Value(grosze));
    std::filesystem::remove(file());
    run(toFile() + march() + "{PgDn}03{PgDn}", [] { reports::DRUKANAL(false); });
    // Builds the expected run of columns, each a space and seventeen places. With the setting "N"
    // a whole amount loses its decimals but keeps its width, so 100 ends in the last place of the
    // column, while 0.04 is still printed with two decimals.
    auto amounts = [grosze](std::initializer_list<double> v) {
      std::string out;
      char b[32];
      for (double d : v) {
        const bool whole = std::string(grosze) == "N" && d == std::floor(d);
        std::snprintf(b, sizeof b, whole ? " %17.0f" : " %17.2f", d);
        out += b;
      }
      return out;
    };
    // The opening text covers the first four amounts, opening and month, and the balance text the
    // last two. The mark is "(P)" for a "t" in the chart, and three spaces both for an empty mark
    // and for "N".
    const struct {
      const char* lead;
      const char* mark;
      std::string opening, balance;
    } cases[] = {
        {"1.    100-00-000", "   ", amounts({-0.05, 0, 0.01, 0}), amounts({0, 0.04})},
        {"2.    131-00-000", "(P)", amounts({0, 99999999999.99, 0, 0}), amounts({0, 99987654321.09})},
        {"3.    700-00-000", "   ", amounts({0, 0, 0, 100}), amounts({0, 100})},
    };
    for (const auto& c : cases) {
      const std::string line = lineStarting(c.lead);
      ASSERT_FALSE(line.empty()) << c.lead << "\n" << joined(printed());
      // The mark starts at position 20. Byte positions can be used because the number and the
      // account number before it are plain ASCII.
      EXPECT_EQ(line.substr(20, 3), c.mark) << line;
      EXPECT_NE(line.find(c.opening), std::string::npos) << grosze << "\n" << line;
      // The balance is compared with the end of the line, so trailing spaces or a shifted last
      // column would fail here.
      EXPECT_EQ(line.substr(line.size() - c.balance.size()), c.balance) << grosze << "\n" << line;
    }
  }
  // The setting is held outside the test, so it is put back to "T" after the pass with "N".
  zux::eval::varSet("MEMGRDEN", zux::eval::Value("T"));
}

}  // namespace

namespace {

// The analytic statement line by line on accounts that test its edges:
// negative amounts and grosze, turnovers that cancel out before the month
// (an account with no figures, left out unless empty accounts print), a
// month's turnover alone, an opening balance alone, all zeros, an off-balance
// mark, Polish letters and a name wider than its column, and pages of a few
// lines each, so that every page's header comes between account lines.
std::vector<ChartAccount> edgeChart() {
  // Some rows show their case just through the arithmetic. 10000000 ends March at -0.05 + 200 -
  // 50.01 + 30 = 179.94 Wn. 20102001 has -120.50 Wn and 40 Ma, so 160.50 Ma. 20201001 has
  // turnovers but a zero balance. 70000000 moves in April, after the month of the analytic report.
  // The marks "t" and "T" differ in case alone.
  return {
      {"10000000", "Kasa główna"_cp, "", -0.05, 0, {{1, 200, 0}, {2, 0, 50.01}, {3, 30, 0}}},
      {"10000001", "Zerowe", "", 0, 0, {}},
      {"10000002", "Znoszące się"_cp, "", 0, 0, {{1, 10, 0}, {2, -10, 0}}},
      {"13100000", "Bank PKO", "t", 0, 99999999999.99, {{1, 12345678.9, 0}}},
      {"20101001", "Odbiorca z bardzo długą nazwą, dłuższą niż kolumna raportu"_cp, "", 0, 0, {{3, 0, 0.01}}},
      {"20101002", "Żółć"_cp, "", 80, 0, {}},
      {"20102001", "Ujemny obrót"_cp, "", 0, 0, {{3, -120.5, 40}}},
      {"20201001", "Dostawca", "", 0, 0, {{1, 0, 500}, {3, 500, 0}}},
      {"70000000", "Sprzedaż"_cp, "", 0, 0, {{4, 0, 10}}},
      {"97600000", "Zobowiązania"_cp, "T", 0, 0, {{3, 10, 0}}},
  };
}

}  // namespace

// Compares the whole output with a stored file instead of single lines, so page breaks and headers
// are covered as well. The four runs vary the empty accounts, the grosze and the control levels.
TEST_F(TrialBalances, TheAnalyticStatementLinesOnTheEdgesOfItsAmounts) {
  chart(edgeChart());
  printer(24);
  const struct {
    const char* zero;
    const char* grosze;
    const char* levels;
  } cases[] = {{"N", "T", "03"}, {"T", "T", "0503"}, {"N", "T", "08"}, {"T", "N", "03"}};
  // The reports are joined in the order of the cases, and the stored file has the same order.
  // Adding, removing or moving a case changes the expected file.
  std::string all;
  for (const auto& c : cases) {
    zux::eval::varSet("MEMZERO", zux::eval::Value(c.zero));
    zux::eval::varSet("MEMGRDEN", zux::eval::Value(c.grosze));
    // The file is removed in each pass, so the text appended below is this run's report alone and
    // earlier ones are not counted twice.
    std::filesystem::remove(file());
    run(toFile() + march() + "{PgDn}" + c.levels + "{PgDn}", [] { reports::DRUKANAL(false); });
    all += joined(printed());
  }
  zux::eval::varSet("MEMGRDEN", zux::eval::Value("T"));
  expectAsFixture(all, "analytic_edges.txt");
}

// The group turnovers from the chart alone over the same accounts, every
// account and the accounts summed at level 3, empty accounts left out and
// printed, on pages of a few lines.
TEST_F(TrialBalances, TheChartGroupTurnoversOnTheEdgesOfTheirAmounts) {
  // Uses the same chart as the analytic test, so a difference between the two stored files comes
  // from the reports and not from the data.
  chart(edgeChart());
  printer(24);
  std::string all;
  // The run without empty accounts comes first in the stored file and the run with them second.
  // 10000001, all zeros, is the plain case that separates the two.
  for (const char* zero : {"N", "T"}) {
    zux::eval::varSet("MEMZERO", zux::eval::Value(zero));
    std::filesystem::remove(file());
    // No month is chosen in the keys, unlike in the analytic report, so the accounts' turnovers of
    // the year are in play, April's included. The level 03 is typed after the first PgDn.
    run(toFile() + "{PgDn}03{PgDn}", [] { reports::SYNTOBR(false, reports::kYearLines); });
    all += joined(printed());
  }
  expectAsFixture(all, "group_turnovers_edges.txt");
}
