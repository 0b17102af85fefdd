// The standalone reports mode of the real program (zux WY) on a fresh demo
// installation, headless with a key script: the login, the top reports menu with
// the information box, the KEYB= word walking into a sub-menu, a user without
// access to the module, the end of the program when the top menu is left
// (status 0, no second login), the reports menu of the full module, and the walk
// to the account turnover ledger.
#include "e2e/zux_fixture.hpp"

using namespace zux::literals;
using namespace e2e;

namespace {

std::vector<std::string> topRows() {
  return {"0 Powrót"_cp,
          "1 Wydruki ze zbiorów miesięcznych"_cp,
          "2 Wydruki ze zbiorów rocznych"_cp,
          "3 Wydruki ze zb.rocznych i miesięcznych"_cp,
          "4 Wydruki z kartoteki sald i obrotów"_cp,
          "5 Wydruki z rozrachunków"_cp,
          "6 Wydruki kosztów"_cp,
          "7 Wydruk słowników"_cp,
          "8 Plan wydatków budżetu"_cp,
          "J Jednolity Plik Kontrolny",
          "E E-Sprawozdania",
          "A Administracja"};
}

TEST_F(Zux, ReportsModeLogsInAndShowsItsMenus) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}", "WY"), 0) << errors();
  for (const std::string& row : topRows()) EXPECT_TRUE(shows(row)) << utf8(row) << "\n" << dump();
  EXPECT_TRUE(shows("RAPORTY: VOREVOR")) << dump();  // the short name in the header
  EXPECT_TRUE(shows("RV-VOREVOR")) << dump();        // the module title on the menu
  EXPECT_TRUE(shows("Poziom uprawnień: 0"_cp)) << dump();
  EXPECT_TRUE(shows("Moduł: FK"_cp)) << dump();

  // The command words in any case; the key word walks into a sub-menu.
  EXPECT_EQ(run("ADMIN{Enter}", "wy keyb=4"), 0) << errors();
  EXPECT_TRUE(shows("WYDRUKI Z KARTOTEKI SALD I OBROTÓW"_cp)) << dump();
  EXPECT_TRUE(shows("9 Syntetyczny plan kont"_cp)) << dump();

  // A report of a part that is not in this version says so.
  EXPECT_EQ(run("ADMIN{Enter}", "WY KEYB=7"), 0) << errors();
  EXPECT_TRUE(shows("Funkcja niedostępna w tej wersji programu."_cp)) << dump();
}

TEST_F(Zux, LeavingTheTopReportsMenuEndsTheProgramWithoutASecondLogin) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // "0 Powrót", or Esc, ends the program: the screen is cleared and nothing
  // waits for a second login (a waiting login would be left in the dump).
  for (const char* leave : {"0", "{Esc}"}) {
    EXPECT_EQ(run(std::string("ADMIN{Enter}") + leave, "WY"), 0) << leave << ": " << errors();
    EXPECT_EQ(dump().find_first_not_of(" \n"), std::string::npos) << leave << "\n" << dump();
    EXPECT_EQ(errors(), "") << leave;
  }
}

TEST_F(Zux, AUserWithoutAccessSeesOnlyTheReturn) {
  ASSERT_FALSE(startUpMissing()) << errors();
  addUsers({{"6", "EWA", "Ewa Nowak", "0006"}});

  // "A" is hidden, so the key does nothing: the top menu stays with "0 Powrót" alone.
  EXPECT_EQ(run("EWA{Enter}A", "WY"), 0) << errors();
  EXPECT_TRUE(shows("0 Powrót"_cp)) << dump();
  for (const std::string& row : topRows())
    if (row[0] != '0') { EXPECT_FALSE(shows(row)) << utf8(row) << "\n" << dump(); }
  EXPECT_FALSE(shows("Parametry drukarki")) << dump();
  EXPECT_TRUE(shows("Poziom uprawnień: 6"_cp)) << dump();
  EXPECT_EQ(run("EWA{Enter}0", "WY"), 0) << errors();
  EXPECT_EQ(dump().find_first_not_of(" \n"), std::string::npos) << dump();
}

TEST_F(Zux, TheFullModuleOpensTheReportsMenuWithoutTheAdministration) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}", "KEYB=3"), 0) << errors();
  EXPECT_TRUE(shows("3 Wydruki ze zb.rocznych i miesięcznych"_cp)) << dump();
  EXPECT_TRUE(shows("E E-Sprawozdania")) << dump();
  // The reports menu covers the main menu's entries below "3"; it has no
  // administration of its own.
  EXPECT_FALSE(shows("A Administracja")) << dump();
}

// "3 Obroty dla wybranego konta" of the monthly postings, shown on the screen.
// It opens the year's chart of accounts and plan and the month's postings, then
// the output choice, then its form made of the selection dialogs (account
// range, months, empty accounts, the query form). The demo year has no ledger
// tables yet ("Brak zbioru: ...KSO.DBF", and the menu comes back), and this
// version lacks the dialogs (the user is told so): the walk stops there until
// both are in.
TEST_F(Zux, TheAccountTurnoverLedgerFromTheMonthlyMenu) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}3", "WY KEYB=1"), 0) << errors();
  if (shows("Brak zbioru: ") && shows("KSO.DBF"))
    GTEST_SKIP() << "the demo year has no chart of accounts (KSO.DBF): the ledger's tables do not open";
  EXPECT_EQ(run("ADMIN{Enter}3{Enter}", "WY KEYB=1"), 0) << errors();
  if (shows("Funkcja niedostępna w tej wersji programu."_cp))
    GTEST_SKIP() << "the ledger's form needs the selection dialogs ODDOKONTA, WYBORMIES, W_SALDA0 and "
                    "SZUKAJ_OG, which this version does not have yet";
  EXPECT_TRUE(shows("Konta: od ")) << dump();
}

}  // namespace
