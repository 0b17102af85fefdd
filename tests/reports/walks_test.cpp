// Reports reached through the menus of the real program (zux headless on a
// fresh demo installation): the monthly sums of the journals chosen with Space
// in the journals' multiple choice, printed to a print file and read back
// whole; and the e-financial statements' entry, which says the function is not
// in this version while no part works on the statements.
#include "e2e/zux_fixture.hpp"

#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"

using namespace zux::literals;
using namespace e2e;

namespace {

class ReportWalk : public Zux {
 protected:
  struct Journal {
    const char* code;
    const char* name;  // empty: a journal of the demo installation
    double wn01, ma01;
  };
  // The journals' month turnovers of the demo year, as the posting keeps them,
  // written with the table code; a journal not in the demo is added.
  void journalTurnovers(const std::vector<Journal>& rows) {
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    bookingMonth_ = zux::data::memmm();
    ASSERT_TRUE(zux::data::TAVOOPEN(117, {}, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find("RDZN");
    ASSERT_NE(a, nullptr);
    zux::xbase::workspace().select(a->number());
    a->setOrder(1);
    for (const Journal& j : rows) {
      const std::string code = zux::text::padRight(j.code, 3);
      if (*j.name) {
        ASSERT_TRUE(zux::data::ADDREC(false));
        a->put("DZIENNIK", zux::eval::Value(code));
        a->put("NAZWAD", zux::eval::Value(std::string(j.name)));
      } else {
        ASSERT_TRUE(a->seek(zux::eval::Value(code))) << code;
        ASSERT_TRUE(zux::data::LOCKREC(false));
      }
      a->put("MIESWN01", zux::eval::Value(j.wn01));
      a->put("MIESMA01", zux::eval::Value(j.ma01));
      a->commit();
      a->unlock();
    }
    leaveDemo();
  }
  // The print file's lines, trailing blanks and CR cut, as UTF-8.
  std::vector<std::string> printed() { return printFileLines("WYDRUK.PRN"); }
  std::string bookingMonth_;
};

// "3 Wydruki", "2 Wydruki ze zbiorów rocznych", "2 Wydruki z dzienników",
// "3 Sumy miesięczne dzienników".
constexpr const char* kJournalSums = "ADMIN{Enter}3223";

TEST_F(ReportWalk, MonthlyJournalSumsOfTheJournalsMarkedWithSpaceToAPrintFile) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // A journal with a code of three letters comes first in the choice (by code):
  // AMO, BK, DZ, KP.
  journalTurnovers({{"AMO", "Amortyzacja", 300, 300}, {"DZ", "", 1230.5, 1000}, {"KP", "", 7.25, 0}});
  ASSERT_EQ(bookingMonth_, "01");
  // AMO and DZ marked, then "Zbiór" with the offered name.
  EXPECT_EQ(run(std::string(kJournalSums) + "{Space}{Down}{Down}{Space}{Enter}Z{Enter}"), 0) << errors();
  EXPECT_FALSE(shows("Zbyt dużo wybranych!"_cp)) << dump();
  std::vector<std::string> lines = printed();
  ASSERT_FALSE(lines.empty()) << dump();
  bool titled = false;
  const std::string title = utf8("SUMY MIESIĘCZNE DZIENNIKÓW: AMO,DZ "_cp);
  for (const std::string& l : lines) titled = titled || l.find(title) != std::string::npos;
  EXPECT_TRUE(titled) << joined(lines);
  // From the column heading on, the file is as written here: one month listed
  // (the first chosen journal has turnover in the booking month), the sums of
  // the two chosen journals and nothing of KP.
  const std::string month = utf8(zux::data::MCNUMPRAWD(zux::eval::Value("01")));
  std::string golden = utf8(R"(Dzn Nazwa dziennika           Miesiąc     Obr. miesięczne Wn  Obr. miesięczne Ma Obr. narastające Wn Obr. narastające Ma
------------------------------------------------------------------------------------------------------------------------
AMO Amortyzacja               {MONTH}                 300.00              300.00              300.00              300.00
------------------------------------------------------------------------------------------------------------------------
Razem AMO:                                            300.00              300.00
DZ  Dziennik główny           {MONTH}               1,230.50            1,000.00            1,230.50            1,000.00
------------------------------------------------------------------------------------------------------------------------
Razem DZ :                                          1,230.50            1,000.00
========================================================================================================================
Razem dzienniki:                                    1,530.50            1,300.00
========================================================================================================================
)"_cp);
  // The period as "RRRR/MM", seven characters as the token.
  ASSERT_EQ(month.size(), 7u) << month;
  for (std::size_t at; (at = golden.find("{MONTH}")) != std::string::npos;) golden.replace(at, 7, month);
  std::string body;
  bool from = false;
  for (const std::string& l : lines) {
    from = from || l.rfind("Dzn Nazwa", 0) == 0;
    if (from && l.rfind("KONIEC RAPORTU", 0) == 0) break;
    if (from && !l.empty()) body += l + "\n";
  }
  EXPECT_EQ(body, golden) << joined(lines);
}

TEST_F(ReportWalk, JournalSumsWithNothingMarkedPrintNothing) {
  ASSERT_FALSE(startUpMissing()) << errors();
  for (const char* keys : {"{Enter}", "{Esc}"}) {
    EXPECT_EQ(run(std::string(kJournalSums) + keys), 0) << errors();
    EXPECT_TRUE(shows("Nie został wybrany żaden dziennik."_cp)) << keys << "\n" << dump();
    EXPECT_TRUE(printed().empty()) << keys;
  }
}

TEST_F(ReportWalk, TheStatementsEntryOpensTheMenuOfTheKinds) {
  ASSERT_FALSE(startUpMissing()) << errors();
  struct Case {
    const char* keys;
    const char* words;
  } cases[] = {
      {"ADMIN{Enter}3E", ""},                // its key in "3 Wydruki"
      {"ADMIN{Enter}3{End}{Enter}", ""},     // the last entry, reached with the arrows
      {"ADMIN{Enter}E", "WY"},               // the reports mode
      {"ADMIN{Enter}{End}{Up}{Enter}", "WY"},  // there above "A Administracja"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.keys, c.words), 0) << errors();
    EXPECT_FALSE(shows("Funkcja niedostępna w tej wersji programu."_cp)) << c.keys << "\n" << dump();
    EXPECT_TRUE(shows("1 Mikro")) << c.keys << "\n" << dump();
    EXPECT_TRUE(shows("2 Mała"_cp)) << c.keys << "\n" << dump();
    EXPECT_TRUE(shows("3 Inna")) << c.keys << "\n" << dump();
  }
}

}  // namespace
