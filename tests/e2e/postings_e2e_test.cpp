// The postings views, the account summary, the journal kinds and the password
// change in the real zux on a demo installation: "2 Księgi rachunkowe" with
// "6 Obroty miesięczne" (two open months), "7 Obroty roczne" and "5
// Podsumowanie konta"; the administration's "Obsługa kodów" with "4 Rodzaje
// dzienników", and "5 Ustawianie hasła".
#include <algorithm>

#include "e2e/zux_fixture.hpp"
#include "session/datasets_year.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
using namespace e2e;

namespace {

class PostingsInZux : public Zux {
 protected:
  // Module settings stored in the demo data set's settings file.
  void settings(const std::vector<zux::eval::MemEntry>& values) {
    enterDemoYear();
    ASSERT_TRUE(zux::session::writeMemEntries(zux::session::settingsFileIn(zux::data::SETARCH("00_FIN")), values));
    leaveDemo();
  }
  // The journals' codes with their users as python3-dbf reads them:
  // "code|[users]", the users untrimmed.
  std::vector<std::string> journalUsers() {
    int rc = 0;
    const std::string script = (work_ / "column.py").string();
    std::ofstream(script) << "import dbf, sys\n"
                             "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                             "t.open(dbf.READ_ONLY)\n"
                             "for r in t:\n"
                             "    if not dbf.is_deleted(r):\n"
                             "        print(r.dziennik.strip() + '|[' + r.uzytk + ']')\n";
    std::string out = zux::testing::runCommand(
        "/usr/bin/python3 '" + script + "' '" + findNoCase("RDZIENN.DBF") + "'", &rc);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
};

TEST_F(PostingsInZux, TheMonthlyAndYearlyPostingsAndTheAccountSummary) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // Book month March, April open too; 100 and 201 with postings.
  ledger("03", {{"03", "100", "700", 50}, {"04", "100", "700", 20}, {"03", "201", "100", 7}},
         {{"01", "100", "700", 11}});
  settings({{"MEMMC2", zux::eval::Value(true)}});

  // The header starts at the first account (010, no postings); PgDn in the
  // header moves to 100 and its list.
  EXPECT_EQ(run("ADMIN{Enter}26{F2}{PgDn}"), 0) << errors();
  EXPECT_TRUE(shows("PRZEGLĄDANIE OBROTÓW Z M-CA "_cp)) << dump();
  EXPECT_TRUE(shows("Kasa")) << dump();
  EXPECT_TRUE(shows("FV/1")) << dump();
  EXPECT_TRUE(shows("FV/3")) << dump();
  EXPECT_FALSE(shows("FV/2")) << dump();  // April's

  // "Grupa" with "20": the settlement accounts only, 201 with its posting.
  EXPECT_EQ(run("ADMIN{Enter}26G20{Enter}{F2}{PgDn}"), 0) << errors();
  EXPECT_TRUE(shows("Rozrachunki")) << dump();
  EXPECT_FALSE(shows("Kasa")) << dump();

  // Ctrl+F3 on 100's first posting: the new description stays.
  EXPECT_EQ(run("ADMIN{Enter}26{F2}{PgDn}{F2}{Ctrl+F3}{Ctrl+Y}Zmieniony opis{Enter}{Enter}"), 0) << errors();
  EXPECT_EQ(run("ADMIN{Enter}26{F2}{PgDn}"), 0) << errors();
  EXPECT_TRUE(shows("Zmieniony opis")) << dump();

  // "F-spec" lists the re-booking among the hot keys.
  EXPECT_EQ(run("ADMIN{Enter}26F"), 0) << errors();
  EXPECT_TRUE(shows("Przeksięgowania"_cp)) << dump();

  EXPECT_EQ(run("ADMIN{Enter}27"), 0) << errors();
  EXPECT_TRUE(shows("PRZEGLĄDANIE OBROTÓW ROCZNYCH"_cp)) << dump();

  EXPECT_EQ(run("ADMIN{Enter}25"), 0) << errors();
  EXPECT_TRUE(shows("PODSUMOWANIE KONTA "_cp)) << dump();
  EXPECT_TRUE(shows("Obroty narastające+BO"_cp)) << dump();
}

TEST_F(PostingsInZux, AJournalsUsersAreStoredSorted) {
  ASSERT_FALSE(startUpMissing()) << errors();
  addUsers({{"3", "ANNA", "Anna Nowak", "0006"}, {"12", "JAN", "Jan Kowalski", "0006"}});
  // The first journal: code and name kept, the users typed.
  EXPECT_EQ(run("ADMIN{Enter}A94A{Enter}{Enter}{Ctrl+Y}12 3 12{Enter}"), 0) << errors();
  const std::vector<std::string> users = journalUsers();
  EXPECT_EQ(std::count(users.begin(), users.end(), "BK|[" + zux::text::padRight("3 12", 45) + "]"), 1)
      << ::testing::PrintToString(users) << dump();
  // The users' list key offers the users of the users table.
  EXPECT_EQ(run("ADMIN{Enter}A94A{Enter}{Enter}{Tab}"), 0) << errors();
  EXPECT_TRUE(shows("Wybierz użytkownika :"_cp)) << dump();
  EXPECT_TRUE(shows("12 JAN")) << dump();
  // "F-spec" offers the recount of the journals' turnover.
  EXPECT_EQ(run("ADMIN{Enter}A94F"), 0) << errors();
  EXPECT_TRUE(shows("Przeliczenie obrotów dzienników"_cp)) << dump();
  // An unknown user is refused by its number.
  EXPECT_EQ(run("ADMIN{Enter}A94A{Enter}{Enter}{Ctrl+Y}3 99{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Błędny numer użytkownika 99"_cp)) << dump();
}

TEST_F(PostingsInZux, ThePasswordIsChangedOnlyWithThePresentOne) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}A5Tajne1{Enter}Tajne1{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("ADMIN masz nowe hasło"_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}Tajne1{Enter}A5zle{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Nie jesteś uprawniony do zmiany hasła."_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}Tajne1{Enter}A5Tajne1{Enter}Tajne1{Enter}Nowe22{Enter}Nowe22{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("ADMIN masz nowe hasło"_cp)) << dump();
  // The next login takes the new one.
  EXPECT_EQ(run("ADMIN{Enter}Nowe22{Enter}A"), 0) << errors();
  EXPECT_TRUE(shows("FK - ADMINISTRACJA")) << dump();
}

}  // namespace
