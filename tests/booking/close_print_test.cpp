// The printouts of the closes and the ledger checks as they land in the print
// file: the year's sums by month ("RO"), the disagreeing accounts ("KR"), the
// month's new accounts and the repair reports. The stamp line (date, page) is
// left out of the comparison; everything else is compared whole.
#include <gtest/gtest.h>

#include "booking/closes/close_print.hpp"
#include "booking/service/service_checks.hpp"
#include "booking_fixture.hpp"
#include "output/printers.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/text.hpp"
#include "support/print_file.hpp"
#include "support/temp_dir.hpp"

namespace zux::booking::test {
namespace {

// Each test calls one print routine, which writes to the file set up here, then reads that file
// back through printed() and joined(). Joining the lines with newlines lets a test search for a
// whole block, so a missing, extra or reordered line inside the block fails it.
class ClosePrint : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    file = root.file("WYDRUK.PRN");
    testing::usePrintFile(file);
  }
  // The printed lines (code page 852) without trailing blanks, the stamp lines and the
  // leading empty lines of a page left out.
  std::vector<std::string> printed() const {
    std::string all = zux::testing::readFile(file);
    std::vector<std::string> out;
    std::size_t p = 0;
    // Only text closed by a carriage return and line feed counts as a line; a remainder after the
    // last pair is not looked at.
    for (std::size_t nl; (nl = all.find("\r\n", p)) != std::string::npos; p = nl + 2) {
      std::string l = all.substr(p, nl - p);
      // Both marks must be present, so a report line that merely contains one of them is kept.
      if (l.find("DATA ") != std::string::npos && l.find(" Str. ") != std::string::npos) continue;
      // Either closing line is reduced to one token, which the tests can look for without
      // repeating its layout.
      if (l.find("KONIEC WYDRUKU") != std::string::npos || l.find("KONIEC RAPORTU") != std::string::npos) {
        out.push_back("<koniec>");
        continue;
      }
      std::string printable;
      for (char c : l)
        if (static_cast<unsigned char>(c) >= 32) printable += c;
      // On a line of blanks only, find_last_not_of gives npos, and adding 1 wraps it to 0, so the
      // whole line is erased.
      printable.erase(printable.find_last_not_of(' ') + 1);
      // Besides leading empty lines this folds every run of empty lines into one, so a blank line
      // in an expected text stands for one or more in the file.
      if (printable.empty() && (out.empty() || out.back().empty())) continue;
      out.push_back(printable);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }
  // For failure messages only; the comparisons themselves stay in code page 852.
  static std::string shown(const std::string& cp852) { return text::toUtf8(cp852); }
  std::string file;
};

TEST_F(ClosePrint, YearSumsByMonthPrintThirteenMonthsTheirTotalAndTheVerdict) {
  YearSums s;
  // The arrays count months from 0, so index 0 is month 01 and index 2 is month 03.
  s.wn[0] = xbase::Money::fromNumber(150);
  s.ma[0] = xbase::Money::fromNumber(150);
  s.wn[2] = xbase::Money::fromNumber(10.5);
  s.ma[2] = xbase::Money::fromNumber(8);
  s.verdict = "OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE."_cp;
  // The 15 lines are the 13 months, the total and the verdict; the title box and the column
  // heading are not counted.
  EXPECT_EQ(printYearSums(s), 15);
  std::string got = joined(printed());
  // The title box leaves the title the width of the columns less 38.
  EXPECT_NE(got.find("|Wyniki kontroli RDZIENN z OBRMC i|"), std::string::npos) << shown(got);
  // The balance is credit less debit: month 03 gives 8.00 - 10.50 = -2.50, and the total 158.00 -
  // 160.50 gives the same. Months without sums still print, as zeros.
  const std::string body = R"(MIESIĄC               OBROTY WN           OBROTY MA               SALDO
01                       150.00              150.00                0.00
02                         0.00                0.00                0.00
03                        10.50                8.00               -2.50
04                         0.00                0.00                0.00
05                         0.00                0.00                0.00
06                         0.00                0.00                0.00
07                         0.00                0.00                0.00
08                         0.00                0.00                0.00
09                         0.00                0.00                0.00
10                         0.00                0.00                0.00
11                         0.00                0.00                0.00
12                         0.00                0.00                0.00
13                         0.00                0.00                0.00
razem:                   160.50              158.00               -2.50
OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE.
)"_cp;
  EXPECT_NE(got.find(body), std::string::npos) << shown(got);
}

TEST_F(ClosePrint, DisagreeingAccountsPrintTheirAmountsAtTheirColumnsAndTheNameBelow) {
  std::vector<Disagreement> rows(3);
  rows[0].konto = "201";
  rows[0].nazwa = kNoPostingsAccount;
  rows[0].narwn = xbase::Money::fromNumber(5);
  rows[1].konto = "700";
  rows[1].nazwa = "Sprzedaz";
  rows[1].narma = xbase::Money::fromNumber(40);
  rows[1].miesma = xbase::Money::fromNumber(8);
  rows[1].obrma = xbase::Money::fromNumber(58);
  rows[2].konto = "702";
  rows[2].nazwa = kNoChartAccount;
  rows[2].obrma = xbase::Money::fromNumber(1234.5);
  // Two lines for each of the three accounts, the amounts and the name below them; the heading is
  // not counted.
  EXPECT_EQ(printDisagreements(rows), 6);
  std::string got = joined(printed());
  EXPECT_NE(got.find("Zestawienie kont z KSO i OBRROCZ o rozbieżnych obrotach"_cp), std::string::npos) << shown(got);
  // The chart's credit column adds two fields: for 700, narma 40 + miesma 8 = 48.00, set against
  // 58.00 in the year's postings. An account missing from one side has that side's two columns
  // blank rather than zero, so 201 ends after its second amount and 702 starts at the third
  // column.
  const std::string body = R"(Konto                     Obroty KSO Wn       Obroty KSO Ma       Obr. ROCZ. Wn       Obr. ROCZ. Ma
Nazwa konta
---------------------------------------------------------------------------------------------------
201                                5.00                0.00
Brak konta w OBRROCZ
700                                0.00               48.00                0.00               58.00
Sprzedaz
702                                                                        0.00             1234.50
Brak konta w zb. KSO
)"_cp;
  EXPECT_NE(got.find(body), std::string::npos) << shown(got);
}

TEST_F(ClosePrint, NewAccountsAreNumberedInTheirPicture) {
  // The result counts the accounts alone, without the title, heading and end line.
  EXPECT_EQ(printNewAccounts({"100", "201"}), 2);
  std::vector<std::string> p = printed();
  std::string got = joined(p);
  EXPECT_NE(got.find("WYKAZ NOWYCH KONT W OBROTACH MIESIĘCZNYCH"_cp), std::string::npos) << shown(got);
  EXPECT_NE(got.find("   LP  Konto\n"), std::string::npos) << shown(got);
  EXPECT_NE(got.find("    1  100"), std::string::npos) << shown(got);
  EXPECT_NE(got.find("    2  201"), std::string::npos) << shown(got);
  EXPECT_EQ(p.back(), "<koniec>");
}

TEST_F(ClosePrint, TheRepairReportCarriesItsTitlesLinesAndEndLine) {
  // The report's lines are padded to 80, which leaves the titles room in the box.
  const std::vector<std::string> lines{text::padRight("Przepisywanie kont do nowej KSO", 80),
                                       text::padRight("Nie dopisano konta: 300 do KSO !", 80)};
  // Only the two report lines are counted, not the three titles or the closing text.
  EXPECT_EQ(DR_RAPORT(lines, "Naliczanie KSO",
                      "Raport z naliczania KSO", "na podstawie", "zbioru obrotów"_cp, "KONIEC"),
            2);
  std::string got = joined(printed());
  // Each title is centred in a box 42 wide, an odd blank going to the right: the first has 23
  // characters, so 9 blanks before it (9 + 23 = 32) and 10 after.
  for (const std::string& t : {"|" + text::padRight(text::padLeft("Raport z naliczania KSO", 32), 42) + "|",
                               "|" + text::padRight(text::padLeft("na podstawie", 27), 42) + "|",
                               "|" + text::padRight(text::padLeft("zbioru obrotów"_cp, 28), 42) + "|"})
    EXPECT_NE(got.find(t), std::string::npos) << t << "\n" << shown(got);
  EXPECT_NE(got.find("Przepisywanie kont do nowej KSO\nNie dopisano konta: 300 do KSO !\n"), std::string::npos) << shown(got);
  // The closing text passed in stays as printed, because a bare KONIEC is not one of the phrases
  // printed() turns into the token; the token here comes from the report's own end line.
  EXPECT_NE(got.find("Nie dopisano konta: 300 do KSO !\n\nKONIEC\n\n<koniec>"), std::string::npos) << shown(got);
}

// The previews on the screen, read when they wait for a key.
TEST_F(ClosePrint, PreviewsShowTheirBoxAndTheirList) {
  std::string screen;
  // The handler takes the place of a user: it copies the 25 screen rows and answers Esc. Clearing
  // first keeps only the latest screen, so text from an earlier preview can't satisfy or spoil a
  // later check.
  console::setInputEndedHandler([&]() -> int {
    screen.clear();
    for (int r = 0; r <= 24; ++r) screen += console::shownRowUtf8(r) + "\n";
    return console::K_ESC;
  });
  YearSums s;
  s.wn[0] = s.ma[0] = xbase::Money::fromNumber(150);
  s.wn[2] = xbase::Money::fromNumber(7);
  s.verdict = "OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE."_cp;
  previewYearSums(s, 3);
  // The rows were captured as UTF-8, so the code page 852 texts are converted before the search.
  for (const std::string& t : {"MIESIĄC            OBROTY WN         OBROTY MA             SALDO"_cp, " 03 "_cp,
                               "razem:"_cp, "OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE."_cp, "Koniec kontroli."_cp})
    EXPECT_NE(screen.find(text::toUtf8(t)), std::string::npos) << text::toUtf8(t) << "\n" << screen;
  EXPECT_EQ(screen.find(" 04 "), std::string::npos) << screen;  // months up to the book month only

  std::vector<Disagreement> rows(2);
  rows[0].konto = "201";
  rows[0].nazwa = kNoPostingsAccount;
  rows[0].narwn = xbase::Money::fromNumber(5);
  rows[1].konto = "702";
  rows[1].nazwa = kNoChartAccount;
  rows[1].obrma = xbase::Money::fromNumber(12);
  // The same handler serves this second preview and replaces the captured screen of the first.
  previewDisagreements(rows);
  for (const std::string& t : {"Konta rozbieżne w KSO i OBRROCZ."_cp, "Obr.KSO/ROCZ WN"_cp, "Brak konta w OBRROCZ"_cp,
                               "Brak konta w zb. KSO"_cp, "12.00"_cp})
    EXPECT_NE(screen.find(text::toUtf8(t)), std::string::npos) << text::toUtf8(t) << "\n" << screen;
}

}  // namespace
}  // namespace zux::booking::test
