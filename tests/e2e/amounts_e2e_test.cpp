// The same posting in every printout of the real zux on a demo installation:
// 1 234,57 booked on 100 and 700 is printed by the trial balances, the journal,
// the account's turnover ledger, the turnover-and-balance statement, the
// turnover reconciliation, the journals' turnovers and the document register
// with its grosze, as the books hold it, whether the year books with grosze or
// not.
#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "session/datasets_year.hpp"

using namespace zux::literals;
using namespace e2e;
using zux::eval::Value;

namespace {

class AmountsInZux : public Zux {
 protected:
  // The current year's grosze switch as the parameter dialog stores it.
  void grosze(const char* flag) {
    const std::string file = findNoCase("FKMEM.MEM");
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(zux::session::writeMemEntries(file, {{"MEMGRDEN", Value(flag)}}));
  }
};

// Each printout to the print file offered, through the reports mode's menus;
// the line that shows the posting on account 100 carries 1234.57 and no
// printout shows the amount rounded to whole złoty.
TEST_F(AmountsInZux, APostingWithGroszeIsPrintedAsBookedEverywhere) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ledger("01", {{"01", "100", "700", 1234.57}}, {});
  struct Case {
    const char* report;
    const char* words;
    const char* keys;
    const char* line;  // a text of the line with the posting's amount
  } const cases[] = {
      {"obroty i salda - pelne", "WY KEYB=4", "52Z{Enter}{Enter}{PgDn}N", "Kasa"},
      {"obroty i salda - skrocone", "WY KEYB=4", "51Z{Enter}{Enter}{PgDn}N", "100 "},
      {"bilans zamkniecia", "WY KEYB=4", "7Z{Enter}{Enter}{PgDn}N", "Kasa"},
      {"obroty i salda kont analitycznych", "WY KEYB=4", "6Z{Enter}{Enter}{PgDn}{PgDn}N", "Kasa"},
      {"dziennik", "WY KEYB=12", "1{PgDn}Z{Enter}{Down}{Enter}RN", "Dokument"},
      {"obroty konta", "WY KEYB=1", "3Z{Enter}100{Enter}100{PgDn}N", "Dokument"},
      {"zestawienie obrotow i sald", "WY KEYB=1", "4Z{Enter}{PgDn}{PgDn}N", "Dokument"},
      {"rozliczenie obrotow", "WY KEYB=1", "63Z{Enter}{PgDn}{PgDn}", "RAZEM"},
      {"obroty dziennikow", "WY KEYB=12", "2{PgDn}Z{Enter}N", "Razem"},
      {"rejestr dowodow", "WY KEYB=11", "11{PgDn}Z{Enter}{PgDn}N", "Razem"},
  };
  for (const char* flag : {"T", "N"}) {
    ASSERT_NO_FATAL_FAILURE(grosze(flag));
    for (const Case& c : cases) {
      removeNoCase(root_.path(), "WYDRUK.PRN");
      EXPECT_EQ(run(std::string("ADMIN{Enter}") + c.keys, c.words), 0) << c.report << errors();
      const std::vector<std::string> p = printed();
      bool shown = false;
      for (const std::string& l : having(p, c.line))
        for (double v : amountsOf(l)) shown = shown || v == 1234.57;
      EXPECT_TRUE(shown) << flag << " " << c.report << "\n" << joined(p) << dump();
      for (const char* rounded : {"1235", "1.235", "1,235"})
        EXPECT_TRUE(having(p, rounded).empty()) << flag << " " << c.report << "\n" << joined(p);
    }
  }
}

}  // namespace
