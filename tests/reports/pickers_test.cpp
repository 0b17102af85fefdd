// The pickers of users and periods over a users table and year folders built by
// code: the distinct users of the table, the chosen user numbers held as a set
// (" 1" is never found in "12"), the check and normalisation of a typed field of
// numbers, the multiple choice of users, and the periods of a fiscal year with
// the closing period when a later year exists.
#include <gtest/gtest.h>

#include "platform/console/keys.hpp"
#include "data/periods.hpp"
#include "reports/pickers.hpp"
#include "reports_fixture.hpp"
#include "ui/form.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
using reports::ListedUser;
using reports::PeriodItem;

namespace {

class Pickers : public ReportsTest {
 protected:
  // The users table of the installation: numbers 0, 1, 12, a second record of
  // number 1 and a deleted user 5.
  void makeUsers() {
    ReportsTest::makeUsers({{" 0", "ADMIN", "Administrator"},
                            {" 1", "JAN", "Jan Kowalski"},
                            {"12", "EWA", "Ewa Nowak"},
                            {" 5", "OLA", "Ola Usunieta", true},
                            {" 1", "JAN2", "Jan Drugi"}});
  }
  const reports::UserList kUsers = {{"ADMIN", " 0"}, {"JAN", " 1"}, {"EWA", "12"}};

  static std::vector<std::string> numbersOf(const std::vector<PeriodItem>& list) {
    std::vector<std::string> out;
    for (const PeriodItem& p : list) out.push_back(p.number);
    return out;
  }
};

// The login of a user number, as wide as the table's login field; question
// marks for a number nobody has; a user added later is found, the table read
// again for the number it did not know.
TEST_F(Pickers, UseridGivesTheLoginOfANumber) {
  makeUsers();
  struct Case {
    Value number;
    const char* login;
  } cases[] = {{Value(" 0"), "ADMIN   "}, {Value("1"), "JAN     "},  {Value(12), "EWA     "},
               {Value(" 5"), "????????"}, {Value(" 7"), "????????"}, {Value(""), "????????"}};
  for (const Case& c : cases) {
    Args args{c.number};
    EXPECT_EQ(zux::eval::callFunction("USERID", args).text(), c.login) << c.login;
  }
  ASSERT_TRUE(zux::data::TAVOOPEN(3, {}, "AP"));
  zux::xbase::Area& a = zux::xbase::workspace().area();
  ASSERT_TRUE(a.append());
  a.put("NR_UZYTK", Value(" 7"));
  a.put("IDENT", Value("OLEK"));
  a.commit();
  zux::data::TAVOCLOSE(3);
  EXPECT_EQ(reports::USERID("7"), "OLEK    ");
  EXPECT_EQ(reports::USERID(" 5"), "????????");
}

TEST_F(Pickers, TheUsersOfTheTableOnceEachInTheTablesOrder) {
  makeUsers();
  EXPECT_EQ(reports::TWORZ_TUZYT(), kUsers);
  EXPECT_FALSE(zux::xbase::workspace().find("UZ"));  // closed again when it was not open

  // Open as the login leaves it: it stays open, on its order and record.
  ASSERT_TRUE(zux::data::TAVOOPEN(3));
  zux::xbase::Area& a = *zux::xbase::workspace().find("UZ");
  a.setOrder(2);
  a.goTo(3);
  EXPECT_EQ(reports::TWORZ_TUZYT(), kUsers);
  EXPECT_EQ(a.order(), 2);
  EXPECT_EQ(a.recno(), 3u);
}

TEST_F(Pickers, ChosenUsersAreASetComparedWhole) {
  struct Case {
    const char* text;
    std::vector<std::string> in, out;
  } cases[] = {
      {"12", {"12", " 12 "}, {" 1", "1", " 2", "2"}},
      {"  1 12 ", {" 1", "1", "12"}, {" 2", "2", "11"}},
      {"1 1", {"1"}, {"11"}},
      {"", {}, {"1", " 0"}},
  };
  for (const Case& c : cases) {
    reports::ChosenUsers chosen = reports::ChosenUsers::parse(c.text);
    for (const std::string& n : c.in) EXPECT_TRUE(chosen.contains(n)) << c.text << " / " << n;
    for (const std::string& n : c.out) EXPECT_FALSE(chosen.contains(n)) << c.text << " / " << n;
  }

  // L_2_T reads the same way: "12" names user 12 alone, never user 1.
  zux::eval::varSet("XNR_UZYTK", Value("12"));
  std::optional<reports::UserChoice> c = reports::L_2_T(kUsers);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->users, (reports::UserList{{"EWA", "12"}}));
  EXPECT_EQ(c->numbers, (std::vector<std::string>{"12"}));
  zux::eval::varSet("XNR_UZYTK", Value(" 1 12  1 "));
  c = reports::L_2_T(kUsers);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->users, (reports::UserList{{"JAN", " 1"}, {"EWA", "12"}}));

  // By name the lists come back in TAB and TAB2.
  zux::eval::varSet("XNR_UZYTK", Value(" 0"));
  EXPECT_TRUE(zux::eval::evaluate("L_2_T({{\"ADMIN\",\" 0\"},{\"JAN\",\" 1\"}})").logical());
  EXPECT_EQ(zux::eval::evaluate("TAB[1][1] + \"/\" + TAB2[1]").text(), "ADMIN/ 0");
}

TEST_F(Pickers, ANumberNotInTheListIsRefusedWithTheMessage) {
  zux::eval::varSet("XNR_UZYTK", Value(" 1  7 "));
  answerWith(zux::console::K_ESC);
  EXPECT_FALSE(reports::L_2_T(kUsers));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(saw("Brak użytkownika nr 7 !"_cp));
  EXPECT_TRUE(saw("Nr-y uzytkowników powinny być rozdzielone spacją !"_cp));
}

TEST_F(Pickers, ATypedFieldOfUserNumbersIsCheckedAndWrittenInOrder) {
  struct Case {
    const char* typed;
    std::optional<std::string> field;  // nullopt: refused
  } cases[] = {
      {"", std::string(45, ' ')},
      {"   ", std::string(45, ' ')},
      {"12 1", "  1 12 "},
      {"1 0 1", "  0  1 "},
      {" 12", " 12 "},
      {"1 3", std::nullopt},
      {"1,12", std::nullopt},
  };
  answerWith(zux::console::K_ESC);
  for (const Case& c : cases) {
    seen.clear();
    std::optional<std::string> got = reports::checkUserNumbers(c.typed, kUsers);
    std::optional<std::string> want = c.field;
    if (want) want->resize(45, ' ');
    EXPECT_EQ(got, want) << "[" << c.typed << "]";
    EXPECT_EQ(seen.size(), c.field ? 0u : 1u) << "[" << c.typed << "]";  // the message of a refusal
  }

  // As the VALID of an entry field: the field is rewritten.
  auto var = std::make_shared<Value>(Value("12 0"));
  auto block = zux::eval::makeBlock([var](Args& a) {
    if (a.size() > 0) *var = a[0];
    return *var;
  });
  zux::ui::BGetPtr field = zux::ui::GETNEW(5, 5, block, "XNR_UZYTK");
  EXPECT_TRUE(reports::SPR_ZN(*field, kUsers));
  std::string expected = "  0 12 ";
  expected.resize(45, ' ');
  EXPECT_EQ(var->text(), expected);
}

TEST_F(Pickers, TheMultipleChoiceOfUsers) {
  makeUsers();
  // The earlier choice is marked; Space marks EWA, Enter takes them.
  zux::eval::varSet("XNR_UZYTK", Value(" 1 "));
  keys("{Down*2}{Space}{Enter}");
  std::string chosen = reports::WYB_NRUZYT(reports::TWORZ_TUZYT());
  std::string expected = "1 12";
  expected.resize(45, ' ');
  EXPECT_EQ(chosen, expected);
  EXPECT_EQ(zux::eval::varGet("XNR_UZYTK").text(), expected);
  EXPECT_EQ(reports::L_2_T(kUsers)->numbers, (std::vector<std::string>{" 1", "12"}));

  // Esc keeps the earlier choice; the lines show number, login and name.
  keys("{Space}");
  answerWith(zux::console::K_ESC);
  EXPECT_EQ(reports::WYB_NRUZYT(reports::TWORZ_TUZYT()), expected);
  EXPECT_TRUE(saw("Wybierz użytkownika :"_cp));
  EXPECT_TRUE(saw("> 1 JAN Jan Kowalski"));
  EXPECT_TRUE(saw("> 12 EWA Ewa Nowak"));
  EXPECT_FALSE(saw("OLA"));
  EXPECT_FALSE(saw("JAN2"));
}

TEST_F(Pickers, ThePeriodsOfTheYearAndTheClosingPeriodWhenALaterYearExists) {
  auto name = [](const std::string& s) {
    std::string out(16 - s.size(), ' ');
    return out + s;
  };
  // The current year, no later one: twelve months; 13 lists as 12.
  std::vector<PeriodItem> twelve = reports::LISTA_MC(12);
  ASSERT_EQ(twelve.size(), 12u);
  EXPECT_EQ(twelve[0], (PeriodItem{name("styczeń/2025"_cp), "01"}));
  EXPECT_EQ(twelve[11], (PeriodItem{name("grudzień/2025"_cp), "12"}));
  EXPECT_EQ(reports::LISTA_MC(13), twelve);
  EXPECT_EQ(numbersOf(reports::LISTA_MC(3)), (std::vector<std::string>{"01", "02", "03"}));

  // A closed year viewed while a later one is current: its months and "13".
  fs::create_directories(dir.path() / "DANE" / "FK" / "ARCH" / "202401");
  zux::eval::varSet("MEMMC", Value("202401"));
  std::vector<PeriodItem> closed = reports::LISTA_MC(12);
  ASSERT_EQ(closed.size(), 13u);
  EXPECT_EQ(closed[12], (PeriodItem{name("13/2024/01"), "13"}));
  EXPECT_EQ(reports::LISTA_MC(13), closed);

  // Archive folders are found through the data set's "09_FIN" folder.
  fs::remove_all(dir.path() / "DANE" / "FK" / "ARCH" / "202401");
  zux::eval::varSet("FKMC", Value("202601"));
  // A year that ran from April to June before the next one began in July; a
  // full year from April; one from October to the next February.
  struct Case {
    const char* start;
    const char* later;  // an archive folder, or the current year
    std::size_t months;
  } cases[] = {{"202404", "202407", 3}, {"202404", "202504", 12}, {"202410", "202503", 5}};
  for (const Case& c : cases) {
    fs::create_directories(dir.path() / "DANE" / "FK" / "ARCH" / c.later);
    zux::eval::varSet("MEMMC", Value(c.start));
    std::vector<PeriodItem> list = reports::LISTA_MC(12);
    ASSERT_EQ(list.size(), c.months + 1) << c.start << "-" << c.later;
    EXPECT_EQ(list.back().number, "13");
    EXPECT_EQ(list[c.months - 1].number, zux::data::STRMCFIN(static_cast<int>(c.months)));
    fs::remove_all(dir.path() / "DANE" / "FK" / "ARCH" / c.later);
  }
}

TEST_F(Pickers, MonthChoices) {
  // No dialog for one month or outside the range.
  for (int n : {1, 0, -1, 15}) {
    keys("");
    std::string expected = n == 1 ? "01" : "00";
    EXPECT_EQ(reports::WYB_MC(n), expected) << n;
    EXPECT_EQ(reports::WYB_MC_MULTI(n), expected) << n;
  }
  keys("{Down*2}{Enter}");
  EXPECT_EQ(reports::WYB_MC(3), "03");
  answerWith(zux::console::K_ESC);
  EXPECT_EQ(reports::WYB_MC(14), "00");
  EXPECT_TRUE(saw("Wybierz miesiąc:"_cp));
  EXPECT_TRUE(saw("    marzec/2025"));  // the names right-aligned

  keys("{Space}{Down*2}{Space}{Enter}");
  EXPECT_EQ(reports::WYB_MC_MULTI(12), "01 03");
  keys("{Space}");
  EXPECT_EQ(reports::WYB_MC_MULTI(12), "");
}

}  // namespace
