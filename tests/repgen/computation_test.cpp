// Computing report definitions from the generator's menu: the formula checker
// at load (one formula per message), the account functions over a chart built
// by code, the rounding of elements and results, the text functions on an
// injected clock, a failed row reverted to text and parsed again at the next
// load, the month of two open months, and the definition locked by another
// process. Results are read back by python3-dbf.
#include <gtest/gtest.h>

#include "output/services.hpp"
#include "platform/console/keys.hpp"
#include "repgen/computation.hpp"
#include "repgen/language.hpp"
#include "repgen/menu.hpp"
#include "repgen_fixture.hpp"
#include "support/fork_child.hpp"

namespace zux::repgen::test {
namespace {

std::string at(const std::string& message, int lp) {
  return message + " w poz. nr " + text::padLeft(std::to_string(lp), 4);
}

// Computes the definition of this title from the generator's menu: "1 Wydruk
// raportu", "1 Naliczanie raportu", the notice of success, then back.
class Computing : public RepgenTest {
 protected:
  void compute(const std::string& title, int month = 1, const std::string& after = "{Enter}00") {
    // Esc at the month question: the list is not shown.
    const std::string pick = chooseDefinition(title, month);
    keys("11" + (month == 0 ? std::string() : pick) + after);
    FKGRA(false, -1, 0, 0, false);
  }
};

TEST_F(Computing, EachCheckerRuleStopsItsRowWithItsMessage) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  struct Case {
    const char* formula;
    std::string message;  // "" accepted
  };
  const std::vector<Case> cases = {
      {"5(3)", "Błędny znak przed \"(\" "_cp},
      {"1.5*RUB00001", "Wyrażenie źle skonstruowane-1.5"_cp},
      {"MAX(1)", "Spodziewano się drugiego parametru"_cp},
      {"()", "Brak wyrażenia w nawiasach"_cp},
      {"ROUND(RUB00001,2)", ""},
      {"DATA()", ""},
      {"RUB00008+1", "Wyrażenie źle skonstruowane-RUB00008"_cp},  // itself
      {"RUB00010", "Wyrażenie źle skonstruowane-RUB00010"_cp},    // a later row
      {"+5", "Wyrażenie źle skonstruowane"_cp},
      {"BOWN 201", "Brak \"(\" "},
      {"BOWN RUB00001", "Brak nawiasu"},
      {"(*2)", "Błędny znak po \"(\" "_cp},
      {"(1)2", "Błędny znak po \")\" "_cp},
      {"1+*2", "Wyrażenie źle skonstruowane"_cp},
      {"1)", "Za mało nawiasów \"(\" "_cp},
      {"(1", "Nieprawidłowa ilość nawiasów"_cp},
      {"1+", "Wyrażenie źle skonstruowane-błędny ostatni znak"_cp},
      {"1.2.3", " Niezdefiniowany ciąg 1.2.3"_cp},
      {"BOWN(201", "Wyrażenie niekompletne"_cp},
      {"BOWN(201,)", "Brak \")\" "},
      {"MAX(1,2,3)", "Brak \")\" "},
      {"WARUNEK(1>0)", "Spodziewano się \")\" lub  \",\" "_cp},
      {"WARUNEK(1>0,)", "Wyrażenie niekompletne-brak 2-go arg. funkcji lub niepotrz. \",\" "_cp},
      {"WARUNEK(1>0,1 DO 2)", "Spodziewano się \")\" lub  frazy\"DO\" "_cp},
      {"WARUNEK(1>0,1,2", "Brak \")\" "},
  };
  std::vector<Row> rows = {{.lp = 1, .formula = "100", .picture = "999.99"}};
  std::vector<std::string> expected;
  int lp = 1;
  for (const Case& c : cases) {
    ++lp;
    // The self-reference and the later row are written for their own rows.
    std::string f = c.formula;
    rows.push_back({.lp = lp, .formula = f, .picture = "999.99"});
    if (!c.message.empty()) expected.push_back(at(c.message, lp));
  }
  ASSERT_EQ(rows[7].lp, 8);  // "RUB00008+1" is row 8's own symbol
  definition("REGULY", "Reguly", 80, rows, {"x"});
  compute("Reguly");
  EXPECT_EQ(alerts, expected) << said();
  std::map<int, std::string> r = results("REGULY");
  EXPECT_EQ(r[1], "100.00");
  EXPECT_EQ(r[6], "100.00");  // ROUND(RUB00001,2)
  EXPECT_NE(r[7], "0.00");    // the date
  EXPECT_EQ(r[2], "0.00");    // a faulty row's result is 0
}

// The stored form of a parsed formula comes back as the same list, and shows as
// the typed formula without blanks, DO spaced.
TEST(StoredForm, GoesBackToTheSameFormula) {
  SymbolTable symbols;
  symbols.add("RUB00001", 1);
  symbols.add("ZYSK", 2);
  struct Case {
    const char* typed;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{
           {"BOWN(201 do 202) + RUB00001*2", "BOWN(201 DO 202)+RUB00001*2"},
           {"WARUNEK( BOWN(761) > BOWN(762), BOWN(761), BOWN(762) )", "WARUNEK(BOWN(761)>BOWN(762),BOWN(761),BOWN(762))"},
           {"MAX(20,ZYSK)+MAX(100+BOWN(401),200+BOWN(402))", "MAX(20,ZYSK)+MAX(100+BOWN(401),200+BOWN(402))"},
           {"MIESWN(0201,0202,7)", "MIESWN(0201,0202,7)"},
           {"DATA()", "DATA()"}}) {
    std::optional<eval::Value> parsed = parseAndCheck(c.typed, symbols, 3);
    ASSERT_TRUE(parsed) << c.typed;
    std::string stored = storedForm(*parsed);
    std::optional<eval::Value> back = fromStoredForm(stored);
    ASSERT_TRUE(back) << stored;
    EXPECT_EQ(storedForm(*back), stored);
    EXPECT_EQ(TABLAN(*back), c.shown);
    EXPECT_TRUE(TABELA_OK(*back, symbols, 3)) << c.typed;
    EXPECT_EQ(TABLAN(*back, 60).size(), 60u);
  }
}

TEST_F(Computing, AccountFunctionsSumTheirRangesInTheirPeriods) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  chart({
      {.konto = "2010000000001", .bown = 100, .wn = {{1, 1}, {2, 2}, {4, 4}, {5, 8}}, .ma = {{5, 0.5}}},
      {.konto = "2010000000002", .bown = 50.25, .boma = 0.25, .wn = {{3, 16}}},
      {.konto = "2020000000001", .bown = 7},
      {.konto = "2090000000001", .bown = 100},
      {.konto = "2090000000002", .boma = 40},
      {.konto = "2090000000003", .boma = 10},
      {.konto = "0201000000001", .bown = 3},
  });
  struct Case {
    const char* formula;
    const char* result;
  };
  const std::vector<Case> cases = {
      {"BOWN(201)", "150.25"},
      {"BOWN(201 DO 202)", "157.25"},
      {"BOWN(201,202)", "157.25"},
      {"BOMA(201)", "0.25"},
      {"NARWN(201,201,1)", "0.00"},   // period 1: nothing before it
      {"NARWN(201,201,5)", "23.00"},  // periods 1 to 4
      {"NARWN(201)", "23.00"},        // the booking period 05
      {"MIESWN(201)", "8.00"},
      {"MIESMA(201,201,5)", "0.50"},
      {"SALDO(201)", "180.50"},  // 150.25 - 0.25 + 23 + 8 - 0.5: period 5 included
      {"SAL2MA(209)", "50.00"},
      {"SAL2WN(209)", "100.00"},
      {"SALDO(209)", "50.00"},
      {"BOWN(150 DO 209)", "257.25"},  // no account begins with 150
      {"BOWN(0 DO 9)", "260.25"},
      {"BOWN(0201)", "3.00"},  // kept as written: digits only
      {"BOWN(2010000000002)", "50.25"},  // an account typed in full: that account alone
      {"SALDO(2020000000001)", "7.00"},
  };
  std::vector<Row> rows;
  int lp = 0;
  for (const Case& c : cases) rows.push_back({.lp = ++lp, .formula = c.formula, .picture = "999,999.99"});
  definition("KONTA", "Konta", 80, rows, {"x"});
  compute("Konta");
  EXPECT_TRUE(alerts.empty()) << said();
  std::map<int, std::string> r = results("KONTA");
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(r[int(i) + 1], cases[i].result) << cases[i].formula;
}

TEST_F(Computing, AMonthArgumentIsAMonthOfTheFiscalYear) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  // The fiscal year starts in July.
  settings({{"MEMMC", Value(std::to_string(ledger.year()) + "07")}, {"MEMMM", Value("05")}});
  chart({{.konto = "2010000000001", .wn = {{1, 1}, {9, 9}, {12, 12}, {13, 13}}}});
  std::vector<Row> rows = {
      {.lp = 1, .formula = "MIESWN(201,201,7)"},   // July: period 1
      {.lp = 2, .formula = "MIESWN(201,201,3)"},   // March: period 9
      {.lp = 3, .formula = "MIESWN(201,201,14)"},  // no such month
      {.lp = 4, .formula = "NARWN(201,201,6)"},    // June: period 12, periods 1 to 11 before it
  };
  definition("LIPIEC", "Lipiec", 80, rows, {"x"});
  compute("Lipiec");
  std::map<int, std::string> r = results("LIPIEC");
  EXPECT_EQ(r[1], "1.00");
  EXPECT_EQ(r[2], "9.00");
  EXPECT_EQ(r[3], "0.00");
  EXPECT_EQ(r[4], "10.00");
  EXPECT_EQ(alerts, std::vector<std::string>{at("Błędne argumenty"_cp, 3)}) << said();
}

TEST_F(Computing, ElementsAreRoundedToTheRowsDecimalsAndTextEndsTheRow) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  output::setClock([] {
    output::Stamp s;
    s.date = eval::makeDate(2026, 3, 10);
    s.time = "09:45:00";
    s.hour = 9;
    s.minute = 45;
    return s;
  });
  std::vector<Row> rows = {
      {.lp = 1, .formula = "0-12345/1000", .picture = "999,999.99"},
      {.lp = 2, .formula = "0-12345/1000", .picture = "999,999"},
      {.lp = 3, .formula = "RUB00001*100", .picture = "999,999.99"},  // -12.35 passed on
      {.lp = 4, .formula = "RUB00001*100", .picture = "999,999"},     // -12 passed on
      {.lp = 5, .formula = "WARUNEK(RUB00006 >= 0, 1, 2)", .picture = "9"},
      {.lp = 7, .formula = "WARUNEK(RUB00001 >= 0, 1, 2)", .picture = "9"},
      {.lp = 8, .formula = "GODZ()", .picture = ""},
      {.lp = 9, .formula = "GODZ(20)", .picture = ""},
      {.lp = 10, .formula = "DATA()+5", .picture = ""},
      {.lp = 11, .formula = "ROKMC()", .picture = ""},
      {.lp = 12, .formula = "1/0", .picture = "99"},
  };
  rows.insert(rows.begin() + 5, Row{.lp = 6, .formula = "0", .picture = "9"});
  definition("ZAOKR", "Zaokraglenia", 80, rows, {"x"});
  compute("Zaokraglenia");
  std::map<int, std::string> r = results("ZAOKR");
  EXPECT_EQ(r[1], "-12.35");
  EXPECT_EQ(r[2], "-12");
  EXPECT_EQ(r[3], "-1235.00");
  EXPECT_EQ(r[4], "-1200");  // -12.35 rounded to this row's 0 decimals before use
  // A later row's symbol in the condition is no number: nothing evaluates it.
  EXPECT_EQ(r[5], "0");
  EXPECT_TRUE(saidText(at("Błędne argumenty funkcji WARUNEK"_cp, 5))) << said();
  EXPECT_EQ(r[7], "2");      // -12.35 >= 0 does not hold
  EXPECT_EQ(results("ZAOKR", false)[8], " 9:45");
  EXPECT_EQ(r[9], "10:05");
  EXPECT_EQ(r[10], eval::dtoc(eval::makeDate(2026, 3, 10)));
  EXPECT_EQ(r[11], std::to_string(ledger.year()) + "/05");
  EXPECT_EQ(r[12], "0");
  EXPECT_TRUE(saidText(at("Wyrażenie nieprawidłowe"_cp, 12))) << said();
  output::setClock(nullptr);
}

TEST_F(Computing, GodzPassesMidnight) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  output::setClock([] {
    output::Stamp s;
    s.date = eval::makeDate(2026, 3, 10);
    s.time = "23:40:00";
    s.hour = 23;
    s.minute = 40;
    return s;
  });
  std::vector<Row> rows = {{.lp = 1, .formula = "0", .picture = "9"},
                           {.lp = 2, .formula = "WARUNEK(RUB00001 >= 0, 1, 2)", .picture = "9"},
                           {.lp = 3, .formula = "GODZ(30)", .picture = ""}};
  definition("NOC", "Noc", 80, rows, {"x"});
  compute("Noc");
  std::map<int, std::string> r = results("NOC");
  EXPECT_EQ(r[2], "1");  // 0 >= 0: one relation
  EXPECT_EQ(results("NOC", false)[3], " 0:10");
  output::setClock(nullptr);
}

// A row whose computation fails goes back to its text: POPR false, so that the
// next load parses it again (and says so again).
TEST_F(Computing, AFailedRowIsRevertedAndParsedAgainAtTheNextLoad) {
  std::string stored;
  {
    SymbolTable none;
    std::optional<eval::Value> p = parseAndCheck("BOWN(202 DO 201)", none, 1);
    ASSERT_TRUE(p);
    stored = storedForm(*p);
  }
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  definition("ODWROT", "Odwrot", 80, {{.lp = 1, .formula = stored, .storing = Row::Given}}, {"x"});
  compute("Odwrot");
  EXPECT_EQ(alerts, std::vector<std::string>{at("Argument pierwszy jest większy od drugiego!"_cp, 1)}) << said();
  std::string back = readBack("ODWROT");
  EXPECT_NE(back.find("0.00|F|BOWN(202 DO 201)\n"), std::string::npos) << back;
  alerts.clear();
  compute("Odwrot");
  EXPECT_EQ(alerts, std::vector<std::string>{at("Argument pierwszy jest większy od drugiego!"_cp, 1)}) << said();
  back = readBack("ODWROT");
  EXPECT_NE(back.find("0.00|F|BOWN(202 DO 201)\n"), std::string::npos) << back;
}

// With two months open, "następny" computes the next period; the booking month
// stays what it was, also when the computation is left with Esc.
TEST_F(Computing, TheNextMonthIsTheComputationsOwn) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  settings({{"MEMMM", Value("05")}, {"MEMMC2", Value(true)}});
  chart({{.konto = "2010000000001", .wn = {{5, 5}, {6, 6}}}});
  definition("MIESIAC", "Miesiac", 80,
             {{.lp = 1, .formula = "MIESWN(201)"}, {.lp = 2, .formula = "ROKMC()", .picture = ""}}, {"x"});
  compute("Miesiac", 2);
  std::map<int, std::string> r = results("MIESIAC");
  EXPECT_EQ(r[1], "6.00");
  EXPECT_EQ(r[2], std::to_string(ledger.year()) + "/06");
  EXPECT_EQ(data::memmm(), "05");
  EXPECT_EQ(choices.front(), "Wybierz miesiąc:"_cp);

  // Esc at the month question: nothing computed, the month as it was.
  choices.clear();
  compute("Miesiac", 0, "00");
  EXPECT_EQ(choices, std::vector<std::string>{"Wybierz miesiąc:"_cp});
  EXPECT_EQ(data::memmm(), "05");

  // Esc while computing: the rows written so far stay, the month as it was.
  compute("Miesiac", 1, "{Esc}00");
  EXPECT_EQ(data::memmm(), "05");
  EXPECT_TRUE(saidText("Brak obliczeń ! "_cp)) << said();
}

// Another station holds the definition: nothing is computed, every result stays.
TEST_F(Computing, ALockedDefinitionIsNotComputedAtAll) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  chart({{.konto = "2010000000001", .bown = 10}});
  definition("ZAJETA", "Zajeta", 80,
             {{.lp = 1, .formula = "BOWN(201)", .kwota = "old1"}, {.lp = 2, .formula = "RUB00001+1", .kwota = "old2"}},
             {"x"});
  std::string file = os::findNoCase(testing::LedgerYear::host(definitionFolder()) + "ZAJETA.RIF");
  // A record of the definition locked elsewhere: the file lock cannot be had.
  testing::Holder other([file] { return testing::lockByte(file, 1000000001); });
  ASSERT_TRUE(other.took());
  answers = {0, 0, 0, 0};
  compute("Zajeta", 1, "{Esc}00");  // the wait for the lock given up
  EXPECT_TRUE(saidText("Definicja raportu jest używana na innym stanowisku.;Obliczenia nie zostały wykonane."_cp))
      << said();
  EXPECT_TRUE(saidText("Brak obliczeń ! "_cp)) << said();
  std::map<int, std::string> r = results("ZAJETA");
  EXPECT_EQ(r[1], "old1");
  EXPECT_EQ(r[2], "old2");
  other.release();
  alerts.clear();
  compute("Zajeta");
  r = results("ZAJETA");
  EXPECT_EQ(r[1], "10.00");
  EXPECT_EQ(r[2], "11.00");
}

}  // namespace
}  // namespace zux::repgen::test

namespace zux::repgen::test {
namespace {

// The chart has the turnovers of periods 1 to 13: a booking period counted
// beyond it (the year close's 14) reads period 13 at the most.
TEST_F(Computing, TheBookingPeriodCountsAtMostThirteen) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  settings({{"MEMMM", Value("14")}});
  chart({{.konto = "2010000000001", .wn = {{1, 1}, {12, 12}, {13, 13}}}});
  definition("CZTERNAS", "Czternasty", 80,
             {{.lp = 1, .formula = "NARWN(201)"}, {.lp = 2, .formula = "SALDO(201)"}, {.lp = 3, .formula = "MIESWN(201)"}},
             {"x"});
  compute("Czternasty");
  std::map<int, std::string> r = results("CZTERNAS");
  EXPECT_EQ(r[1], "13.00");  // periods 1 to 12
  EXPECT_EQ(r[2], "26.00");  // periods 1 to 13
  EXPECT_EQ(r[3], "13.00");
  EXPECT_TRUE(alerts.empty()) << said();
}

}  // namespace
}  // namespace zux::repgen::test
