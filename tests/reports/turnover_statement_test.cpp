// The turnover-and-balance statement reached by its name (FKW_ZMM) over a
// small year: the chart with opening balances and turnovers, the year's
// postings of months 1 to 3 (one account only in the postings, one only in the
// chart, a month without postings, an opening-balance correction), the range
// form and the control levels typed, printed to a print file through the
// destination "Zbiór" and read back as UTF-8.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "balances_fixture.hpp"
#include "data/openers.hpp"
#include "data/by_name.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "reports/statement_print.hpp"
#include "reports/turnover_statement.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;

namespace {

struct Posting {
  const char* konto;
  const char* mm;
  char side;
  double amount;
  const char* nrdow;
  const char* trans = "1";
  const char* lp = nullptr;  // the line number; the next one when not given
};

class TurnoverStatement : public BalancesTest {
 protected:
  void SetUp() override {
    BalancesTest::SetUp();
    // The levels dialog opens with the whole account and 3.
    zux::eval::varSet("MEMSK1", Value(8.0));
    zux::eval::varSet("MEMSK2", Value(3.0));
    chart({{"20101001", "Odbiorca Alfa", "", 100, 0, {{1, 300, 0}, {3, 0, 100}}},
           {"20102001", "Odbiorca Gamma", "", 80, 0, {}},
           {"20201001", "Dostawca Delta", "", 0, 500, {{1, 0, 500}, {3, 200, 0}, {4, 50, 0}}}});
    postings(true, {{"20101001", "01", 'W', 300, "FV/1"},
                    {"20101001", "01", 'W', 20, "BO/1", "0"},
                    {"20101001", "03", 'M', 100, "KP/2"},
                    {"20103000", "02", 'W', 40, "FV/9"},
                    {"20201001", "01", 'M', 500, "FZ/1"},
                    {"20201001", "03", 'W', 200, "BK/1"}});
  }

  void postings(bool yearly, const std::vector<Posting>& rows) {
    ASSERT_TRUE(yearly ? zux::data::OPENOR(std::nullopt, "P") : zux::data::OPENOM(std::nullopt, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find(yearly ? "OBRROCZ" : "OBRMC");
    zux::xbase::workspace().select(a->number());
    int lp = 0;
    for (const Posting& p : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      a->put("KONTO", Value(p.konto));
      a->put("MM", Value(p.mm));
      a->put("STR", Value(std::string(1, p.side)));
      a->put("WARTOSC", Value(p.amount));
      a->put("NRDOW", Value(p.nrdow));
      a->put("DZIENNIK", Value("DZ "));
      ++lp;
      a->put("LP", Value(p.lp ? std::string(p.lp) : zux::text::padLeft(std::to_string(lp), 6)));
      a->put("TRANS", Value(p.trans));
      a->put("FAKTURA", Value(std::string("F-") + p.nrdow));
      a->put("TRESC", Value("Opis"));
      a->put("DATA_K", Value(zux::eval::makeDate(2025, std::stoi(p.mm), 10)));
      a->commit();
      a->unlock();
    }
    zux::xbase::workspace().closeAll();
  }

  // The statement by its name with the keys of the range form and the levels,
  // then "Zbiór".
  void statement(const std::string& code, const std::string& form, const std::string& levels = "{PgDn}") {
    fs::remove(file());
    run(form + levels + toFile(), [code] {
      zux::data::callRequiredByText("FKW_ZMM", zux::eval::Args({Value(false), Value(code)}));
    });
  }
  // The year's months 1 to 3: the to-month typed over the one offered.
  static std::string firstQuarter() { return "{Down*4}{Ctrl+Y}2025/03{Enter}{PgDn}"; }
};

// Months 1 to 3 of the year with the opening and month lines, levels 8 and 3:
// every account of either table in account order (201-03-000 only in the
// postings, 201-02-001 only in the chart); a month without postings still has
// its month line; the correction is listed but not summed; the sums of each
// account, of its group and of the report.
TEST_F(TurnoverStatement, TheYearsFirstQuarterAsWritten) {
  statement("RO", firstQuarter());
  const std::vector<std::string> p = printed();
  EXPECT_EQ(having(p, U("ZESTAWIENIE  OBROTÓW I SALD ROCZNE"_cp)).size(), 1u) << joined(p);
  EXPECT_EQ(having(p, U("OD MIESIĄCA: 2025/01 DO MIESIĄCA: 2025/03"_cp)).size(), 1u) << joined(p);
  EXPECT_EQ(body("SYMBOL KONTA"), U(R"(SYMBOL KONTA        NAZWA KONTA                                                                  SALDO WINIEN          SALDO MA
    DZIENNIK  DOWÓD  RRRR/MM DATA KS.      OBROTY WINIEN         OBROTY MA IDENTYFIKATOR  TREŚĆ
--------------------------------------------------------------------------------------------------------------------------------
201 Rozrachunki z odbiorcami
201-01-001          Odbiorca Alfa                                           BILANS OTWARCIA            100.00              0.00
    DZ /     1FV/1       2025/01 25.01.10             300.00              0.00 F-FV/1         Opis
KBO DZ /     2BO/1       2025/01 25.01.10              20.00              0.00 F-BO/1         Opis
RAZEM m-c 2025/01                                 300.00              0.00                             400.00              0.00
RAZEM m-c 2025/02                                   0.00              0.00                             400.00              0.00
    DZ /     3KP/2       2025/03 25.03.10               0.00            100.00 F-KP/2         Opis
RAZEM m-c 2025/03                                   0.00            100.00                             300.00              0.00
201-01-001 Odbiorca Alfa RAZEM                                              BILANS OTWARCIA            100.00              0.00
RAZEM m-c 2025/01                                 300.00              0.00                             400.00              0.00
RAZEM m-c 2025/02                                   0.00              0.00                             400.00              0.00
RAZEM m-c 2025/03                                   0.00            100.00                             300.00              0.00
RAZEM                                             300.00            100.00
OBROTY POPRZEDNIE Z BO                            100.00              0.00
OBROTY NARASTAJĄCE Z BO                           400.00            100.00                             300.00              0.00
201-02-001          Odbiorca Gamma                                          BILANS OTWARCIA             80.00              0.00
RAZEM m-c 2025/01                                   0.00              0.00                              80.00              0.00
RAZEM m-c 2025/02                                   0.00              0.00                              80.00              0.00
RAZEM m-c 2025/03                                   0.00              0.00                              80.00              0.00
201-02-001 Odbiorca Gamma RAZEM                                             BILANS OTWARCIA             80.00              0.00
RAZEM m-c 2025/01                                   0.00              0.00                              80.00              0.00
RAZEM m-c 2025/02                                   0.00              0.00                              80.00              0.00
RAZEM m-c 2025/03                                   0.00              0.00                              80.00              0.00
RAZEM                                               0.00              0.00
OBROTY POPRZEDNIE Z BO                             80.00              0.00
OBROTY NARASTAJĄCE Z BO                            80.00              0.00                              80.00              0.00
201-03-000                                                                  BILANS OTWARCIA              0.00              0.00
RAZEM m-c 2025/01                                   0.00              0.00                               0.00              0.00
    DZ /     4FV/9       2025/02 25.02.10              40.00              0.00 F-FV/9         Opis
RAZEM m-c 2025/02                                  40.00              0.00                              40.00              0.00
RAZEM m-c 2025/03                                   0.00              0.00                              40.00              0.00
201-03-000 RAZEM                                                            BILANS OTWARCIA              0.00              0.00
RAZEM m-c 2025/01                                   0.00              0.00                               0.00              0.00
RAZEM m-c 2025/02                                  40.00              0.00                              40.00              0.00
RAZEM m-c 2025/03                                   0.00              0.00                              40.00              0.00
RAZEM                                              40.00              0.00
OBROTY POPRZEDNIE Z BO                              0.00              0.00
OBROTY NARASTAJĄCE Z BO                            40.00              0.00                              40.00              0.00
201 Rozrachunki z odbiorcami RAZEM                                          BILANS OTWARCIA            180.00              0.00
RAZEM m-c 2025/01                                 300.00              0.00                             480.00              0.00
RAZEM m-c 2025/02                                  40.00              0.00                             520.00              0.00
RAZEM m-c 2025/03                                   0.00            100.00                             420.00              0.00
RAZEM                                             340.00            100.00
OBROTY POPRZEDNIE Z BO                            180.00              0.00
OBROTY NARASTAJĄCE Z BO                           520.00            100.00                             420.00              0.00
202 Rozrachunki z dostawcami
202-01-001          Dostawca Delta                                          BILANS OTWARCIA              0.00            500.00
    DZ /     5FZ/1       2025/01 25.01.10               0.00            500.00 F-FZ/1         Opis
RAZEM m-c 2025/01                                   0.00            500.00                               0.00          1,000.00
RAZEM m-c 2025/02                                   0.00              0.00                               0.00          1,000.00
    DZ /     6BK/1       2025/03 25.03.10             200.00              0.00 F-BK/1         Opis
RAZEM m-c 2025/03                                 200.00              0.00                               0.00            800.00
202-01-001 Dostawca Delta RAZEM                                             BILANS OTWARCIA              0.00            500.00
RAZEM m-c 2025/01                                   0.00            500.00                               0.00          1,000.00
RAZEM m-c 2025/02                                   0.00              0.00                               0.00          1,000.00
RAZEM m-c 2025/03                                 200.00              0.00                               0.00            800.00
RAZEM                                             200.00            500.00
OBROTY POPRZEDNIE Z BO                              0.00            500.00
OBROTY NARASTAJĄCE Z BO                           200.00          1,000.00                               0.00            800.00
202 Rozrachunki z dostawcami RAZEM                                          BILANS OTWARCIA              0.00            500.00
RAZEM m-c 2025/01                                   0.00            500.00                               0.00          1,000.00
RAZEM m-c 2025/02                                   0.00              0.00                               0.00          1,000.00
RAZEM m-c 2025/03                                 200.00              0.00                               0.00            800.00
RAZEM                                             200.00            500.00
OBROTY POPRZEDNIE Z BO                              0.00            500.00
OBROTY NARASTAJĄCE Z BO                           200.00          1,000.00                               0.00            800.00
RAZEM                                                                       BILANS OTWARCIA            180.00            500.00
RAZEM m-c 2025/01                                 300.00            500.00                             480.00          1,000.00
RAZEM m-c 2025/02                                  40.00              0.00                             520.00          1,000.00
RAZEM m-c 2025/03                                 200.00            100.00                             420.00            800.00
RAZEM                                             540.00            600.00
OBROTY POPRZEDNIE Z BO                            180.00            500.00
OBROTY NARASTAJĄCE Z BO                           720.00          1,100.00                             420.00            800.00

)"_cp));
  // Everything was closed again.
  EXPECT_TRUE(openTables().empty());
}

// The closing balance of every chart account is its chart balance through
// month 3 (KSOSALDO(3)) as python3-dbf reads the chart.
TEST_F(TurnoverStatement, ClosingBalancesAreTheChartsBalancesThroughTheLastMonth) {
  if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf missing";
  statement("RO", firstQuarter());
  const std::vector<std::string> p = printed();
  const std::string balances = python(R"(import dbf, sys
t = dbf.Table(sys.argv[1] + '/KSO.DBF', codepage='cp852'); t.open()
c = lambda v: round((v or 0) * 100)
for r in t:
    g = c(r.bown) - c(r.boma) + sum(c(r['wn%02d' % m]) - c(r['ma%02d' % m]) for m in range(1, 4))
    k = r.konto.strip()
    print(k[0:3] + '-' + k[3:5] + '-' + k[5:8], g)
)");
  ASSERT_FALSE(balances.empty());
  std::istringstream in(balances);
  int accounts = 0;
  for (std::string shown; in >> shown;) {
    long long expected = 0;
    in >> expected;
    ++accounts;
    std::size_t at = 0;
    while (at < p.size() && !(p[at].rfind(shown + " ", 0) == 0 && p[at].find(" RAZEM ") != std::string::npos)) ++at;
    while (at < p.size() && p[at].rfind(U("OBROTY NARASTAJĄCE"_cp), 0) != 0) ++at;
    ASSERT_LT(at, p.size()) << shown << "\n" << joined(p);
    const std::vector<double> a = amounts(p[at]);
    ASSERT_EQ(a.size(), 4u) << p[at];
    EXPECT_EQ(std::llround((a[2] - a[3]) * 100), expected) << shown;
  }
  EXPECT_EQ(accounts, 3);
}

// The mask and the bounds choose the accounts of both tables: "?" matches any
// character, positions after the mask are free; a bound alone runs from or to
// it. The report's sums come only when the mask is shorter than the first
// level.
TEST_F(TurnoverStatement, TheMaskAndTheBoundsChooseTheAccounts) {
  struct Case {
    const char* form;  // from, to, group typed
    const char* levels;
    std::vector<std::string> accounts;
    bool reportSums;
  } cases[] = {
      {"{Down*2}202", "", {"202-01-001"}, false},
      // Levels shorter than the group are refused: 8 and 5.
      {"{Down*2}20?01", "{Down} 5", {"201-01-001", "202-01-001"}, false},
      {"20102{Enter}20103", "", {"201-02-001", "201-03-000"}, true},
      {"{Down}20101", "", {"201-01-001"}, true},
  };
  for (const Case& c : cases) {
    statement("R", std::string(c.form) + "{PgDn}", std::string(c.levels) + "{PgDn}");
    const std::vector<std::string> p = printed();
    std::vector<std::string> shown;
    for (const std::string& l : p)
      if (l.size() >= 10 && l[0] != '-' && l[3] == '-' && l.find("RAZEM") == std::string::npos) shown.push_back(l.substr(0, 10));
    EXPECT_EQ(shown, c.accounts) << c.form << "\n" << joined(p) << (seen.empty() ? "" : U(seen.back()));
    std::size_t reportLines = 0;
    for (const std::string& l : p) reportLines += l.rfind("RAZEM  ", 0) == 0 && l.find("BILANS OTWARCIA") != std::string::npos;
    EXPECT_EQ(reportLines, c.reportSums ? 1u : 0u) << c.form << "\n" << joined(p);
  }
}

// The monthly postings: the booking month, "ZA MIESIĄC"; the summary kind's
// title. Left at the form or at the levels: nothing printed, all closed.
TEST_F(TurnoverStatement, TheMonthlyPostingsAndTheLeftDialogs) {
  postings(false, {{"20101001", "03", 'M', 100, "KP/2"}});
  statement("MS", "{PgDn}");
  const std::vector<std::string> p = printed();
  EXPECT_EQ(having(p, U("ZESTAWIENIE ZBIORCZE OBROTÓW I SALD MIESIĘCZNE"_cp)).size(), 1u) << joined(p);
  EXPECT_EQ(having(p, U("ZA MIESIĄC: 2025/03"_cp)).size(), 1u) << joined(p);
  ASSERT_EQ(having(p, "KP/2").size(), 1u) << joined(p);
  EXPECT_EQ(having(p, "FV/1").size(), 0u) << joined(p);
  // Alfa: 100 before the month plus 300 of month 1 earlier, 100 paid in March.
  std::vector<std::string> cumulative = having(p, U("OBROTY NARASTAJĄCE Z BO"_cp));
  ASSERT_FALSE(cumulative.empty());
  EXPECT_EQ(amounts(cumulative[0]), (std::vector<double>{400, 100, 300, 0}));

  for (const char* left : {"{Esc}", "{PgDn}{Esc}"}) {
    fs::remove(file());
    run(left, [] { zux::data::callRequiredByText("FKW_ZMM", zux::eval::Args({Value(false), Value("RO")})); });
    EXPECT_FALSE(fs::exists(file())) << left;
    EXPECT_TRUE(openTables().empty()) << left;
  }
}

// The postings as their index orders them, whatever order they were written
// in: postings of one key (account, month, date, journal and line number
// alike) in the order they were written, between postings of other accounts
// and other months; a deleted posting left out; a from-bound equal to an
// account only the postings have; the monthly postings of the booking month
// without those of the next open month beside them.
TEST_F(TurnoverStatement, PostingsInTheirIndexOrder) {
  std::vector<Posting> rows;
  std::vector<std::string> names;
  for (int i = 1; i <= 40; ++i) names.push_back((i < 10 ? "R/0" : "R/") + std::to_string(i));
  for (int i = 0; i < 40; ++i) {
    // The same key forty times, written among other accounts' and months'.
    rows.push_back({"20103000", "02", 'W', double(i + 1), names[std::size_t(i)].c_str(), "1", "     7"});
    if (i % 7 == 0) rows.push_back({"20201001", i % 2 ? "01" : "03", 'M', 1, "X/1"});
  }
  postings(true, rows);
  // "R/13" deleted.
  ASSERT_TRUE(zux::data::OPENOR(std::nullopt, "P"));
  zux::xbase::Area* a = zux::xbase::workspace().find("OBRROCZ");
  ASSERT_EQ(deleteWhere(*a, "NRDOW", "R/13"), 1);
  zux::xbase::workspace().closeAll();

  auto documents = [](const std::vector<std::string>& p, const std::string& account) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : p) {
      if (l.size() >= 10 && l[3] == '-' && l.find("RAZEM") == std::string::npos) in = l.rfind(account, 0) == 0;
      else if (in && l.rfind("    DZ", 0) == 0) out.push_back(zux::text::trim(l.substr(14, 11)));
    }
    return out;
  };
  statement("RO", "20103{Enter}20201{Enter}{Down*2}{Ctrl+Y}2025/03{Enter}{PgDn}");
  const std::vector<std::string> p = printed();
  std::vector<std::string> expected{"FV/9"};
  for (const std::string& n : names)
    if (n != "R/13") expected.push_back(n);
  EXPECT_EQ(documents(p, "201-03-000"), expected) << joined(p) << (seen.empty() ? "" : U(seen.back()));
  // The bounds: from the account only the postings have to the last one.
  std::vector<std::string> shown;
  for (const std::string& l : p)
    if (l.size() >= 10 && l[0] != '-' && l[3] == '-' && l.find("RAZEM") == std::string::npos) shown.push_back(l.substr(0, 10));
  EXPECT_EQ(shown, (std::vector<std::string>{"201-03-000", "202-01-001"})) << joined(p);
  // Month 1: line numbers 5, 10, 26, 42; month 3: 2, 6, 18, 34.
  EXPECT_EQ(documents(p, "202-01-001"), (std::vector<std::string>{"FZ/1", "X/1", "X/1", "X/1", "X/1", "BK/1", "X/1",
                                                                   "X/1"}))
      << joined(p);
  // 1 + 2 + ... + 40 less the deleted 13, and FV/9's 40: the account's turnover.
  EXPECT_FALSE(having(p, "847.00").empty()) << joined(p);

  // The open months: the booking month 03 beside the next one, 04.
  postings(false, {{"20101001", "04", 'W', 7, "NX/1"}, {"20101001", "03", 'M', 100, "KP/2"},
                   {"20101001", "04", 'W', 8, "NX/2"}, {"20101001", "03", 'W', 5, "KP/3"}});
  statement("MO", "{PgDn}");
  const std::vector<std::string> m = printed();
  EXPECT_EQ(documents(m, "201-01-001"), (std::vector<std::string>{"KP/2", "KP/3"})) << joined(m);
}

// The year's last months: two-digit months each under their own month line
// (the month without postings too), a negative amount on its side, and an
// amount of nine whole digits whole in its posting line and in the sums.
TEST_F(TurnoverStatement, TwoDigitMonthsNegativeAndWideAmounts) {
  // The books kept through December: its months are offered.
  zux::eval::varSet("MEMMM", Value("12"));
  postings(true, {{"20101001", "09", 'W', 15, "FV/20"},
                  {"20101001", "10", 'W', -250.5, "KR/1"},
                  {"20101001", "10", 'M', 7, "KP/9"},
                  {"20101001", "12", 'M', 123456789.12, "FV/21"},
                  {"20103000", "11", 'W', 9, "FV/22"}});
  statement("RO", "{Down*4}{Ctrl+Y}2025/12{Enter}{PgDn}");
  const std::vector<std::string> p = printed();
  auto linesOf = [&](const std::string& account) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : p) {
      if (l.size() >= 10 && l[3] == '-') in = l.rfind(account + " ", 0) == 0 && l.find("RAZEM") == std::string::npos;
      else if (in && (l.rfind("    DZ", 0) == 0 || l.rfind("RAZEM m-c 2025/09", 0) == 0 ||
                      l.rfind("RAZEM m-c 2025/1", 0) == 0))
        out.push_back(zux::text::rtrim(l));
    }
    return out;
  };
  // The chart's account: its balances are the chart's, its turnover the postings'.
  EXPECT_EQ(linesOf("201-01-001"),
            (std::vector<std::string>{
                "    DZ /     1FV/1       2025/01 25.01.10             300.00              0.00 F-FV/1         Opis",
                "    DZ /     3KP/2       2025/03 25.03.10               0.00            100.00 F-KP/2         Opis",
                "    DZ /     1FV/20      2025/09 25.09.10              15.00              0.00 F-FV/20        Opis",
                "RAZEM m-c 2025/09                                  15.00              0.00                             300.00              0.00",
                "    DZ /     2KR/1       2025/10 25.10.10           - 250.50              0.00 F-KR/1         Opis",
                "    DZ /     3KP/9       2025/10 25.10.10               0.00              7.00 F-KP/9         Opis",
                "RAZEM m-c 2025/10                               - 250.50              7.00                             300.00              0.00",
                "RAZEM m-c 2025/11                                   0.00              0.00                             300.00              0.00",
                "    DZ /     4FV/21      2025/12 25.12.10               0.00    123,456,789.12 F-FV/21        Opis",
                "RAZEM m-c 2025/12                                   0.00    123,456,789.12                             300.00              0.00"}))
      << joined(p) << (seen.empty() ? "" : U(seen.back()));
  // The account the chart lacks: its balances summed from its postings.
  EXPECT_EQ(linesOf("201-03-000"),
            (std::vector<std::string>{
                "    DZ /     4FV/9       2025/02 25.02.10              40.00              0.00 F-FV/9         Opis",
                "RAZEM m-c 2025/09                                   0.00              0.00                              40.00              0.00",
                "RAZEM m-c 2025/10                                   0.00              0.00                              40.00              0.00",
                "    DZ /     5FV/22      2025/11 25.11.10               9.00              0.00 F-FV/22        Opis",
                "RAZEM m-c 2025/11                                   9.00              0.00                              49.00              0.00",
                "RAZEM m-c 2025/12                                   0.00              0.00                              49.00              0.00"}))
      << joined(p);
  // The group 201 and the report sum both accounts' months.
  for (const char* l : {
           "RAZEM m-c 2025/10                               - 250.50              7.00                             420.00              0.00",
           "RAZEM m-c 2025/11                                   9.00              0.00                             429.00              0.00",
           "RAZEM m-c 2025/12                                   0.00    123,456,789.12                             429.00              0.00",
           "RAZEM m-c 2025/10                               - 250.50              7.00                             420.00            750.00",
           "RAZEM m-c 2025/12                                   0.00    123,456,789.12                             429.00            750.00"})
    EXPECT_EQ(having(p, l).size(), 1u) << l << "\n" << joined(p);
}

// The widest opening balance of a field is printed whole on the account's
// line and in every sum that holds it.
TEST_F(TurnoverStatement, TheWidestAmountIsNeverCut) {
  chart({{"20102002", "Odbiorca Szeroki", "", 11111111111111.11, 0, {}}});
  replaceInYearTables("11111111111111.11", "99999999999999.99");
  statement("RO", "{Down*2}20102{PgDn}", "{Down} 5{PgDn}");
  const std::vector<std::string> p = printed();
  const std::vector<std::string> wide = having(p, "99,999,999,999,999.99");
  // Months 1 and 2: the account's line and its two month lines, then its
  // block (the opening, two months, the earlier and the cumulative turnover);
  // the group of 5 characters sums it with Gamma's 80.00 past N17.2.
  EXPECT_EQ(wide.size(), 3u + 5u) << joined(p);
  EXPECT_EQ(having(p, "100,000,000,000,079.99").size(), 5u) << joined(p);
}

// An opening-balance correction is a posting whose TRANS is "0", blanks
// around it or not: its amounts stay out of the month's turnover, while its
// cumulative and balance amounts are summed as any set's.
TEST_F(TurnoverStatement, ACorrectionIsTransZeroWhateverTheBlanks) {
  struct Case {
    const char* trans;
    bool correction;
  } cases[] = {{"0", true},   {" 0", true},  {"0 ", true},   {"  0  ", true}, {"", false},
               {" ", false},  {"00", false}, {"0 0", false}, {"1", false},    {"10", false}};
  for (const Case& c : cases) {
    reports::StatementSet s;
    s.kind = reports::SetKind::Posting;
    s.month = 2;
    s.trans = c.trans;
    s.a[0] = zux::xbase::Money::grosze(1500);
    s.a[2] = zux::xbase::Money::grosze(700);
    EXPECT_EQ(s.correction(), c.correction) << "'" << c.trans << "'";
    reports::StatementSums sums;
    sums.add(s);
    EXPECT_EQ(sums.turnover(2).wn, zux::xbase::Money::grosze(c.correction ? 0 : 1500)) << "'" << c.trans << "'";
    EXPECT_EQ(sums.row(2)[2], zux::xbase::Money::grosze(700)) << "'" << c.trans << "'";
  }
}

// The pieces of the walk: the levels, the bounds, the next key.
TEST_F(TurnoverStatement, LevelsBoundsAndTheNextKey) {
  using L = std::vector<int>;
  EXPECT_EQ(reports::statementLevels({5, 3, 0, 0, 0}, 8), (L{3, 5, 8, 8}));
  EXPECT_EQ(reports::statementLevels({8, 3, 0, 0, 0}, 8), (L{3, 8, 8}));
  EXPECT_EQ(reports::statementLevels({8, 0, 0, 0, 0}, 8), (L{8, 8}));
  struct B {
    const char *from, *to, *mask, *lo, *hi;
  } bounds[] = {{"", "", "", "00000000", "99999999"},
                {"", "", "20?-1", "200-1000", "209-1999"},
                {"201", "", "20?", "20100000", "20999999"},
                {"1?", "3", "", "10000000", "39999999"}};
  for (const B& b : bounds) {
    const reports::StatementBounds r = reports::statementBounds(b.from, b.to, b.mask, 8);
    EXPECT_EQ(r.from, b.lo) << b.from << "|" << b.to << "|" << b.mask;
    EXPECT_EQ(r.to, b.hi) << b.from << "|" << b.to << "|" << b.mask;
  }
  EXPECT_EQ(reports::NEXT1STRING("201  "), "201 !");
  EXPECT_EQ(reports::NEXT1STRING("201"), "202");
  EXPECT_EQ(reports::NEXT1STRING(""), "");
}

}  // namespace

namespace {

// The figures of every sum block of a printout by its key (the account or the
// prefix with its name, "" for the report): the period's turnover, the
// earlier one, the cumulative one and the closing balance.
using Figures = std::map<std::string, std::vector<double>>;

class OlderStatement : public TurnoverStatement {
 protected:
  void SetUp() override {
    TurnoverStatement::SetUp();
    // Six levels: the report, the prefixes of 1, 2, 3 and 5 characters and
    // the account.
    const double levels[5] = {8, 5, 3, 2, 1};
    for (int i = 0; i < 5; ++i) zux::eval::varSet("MEMSK" + std::to_string(i + 1), Value(levels[i]));
  }
  void older(const std::string& code, int pageLength = 500) {
    printer(pageLength);
    fs::remove(file());
    run("{PgDn}{PgDn}" + toFile(), [code] {
      zux::data::callRequiredByText("DRUK_OBR", zux::eval::Args({Value(false), Value(code)}));
    });
  }
  static std::vector<double> after(const std::vector<std::string>& p, std::size_t at, std::size_t n) {
    std::vector<double> out;
    for (std::size_t i = at; i < at + n && i < p.size(); ++i)
      for (double a : amounts(p[i])) out.push_back(a);
    return out;
  }
  // The statement's blocks: "<key> RAZEM ... BILANS OTWARCIA", the month lines,
  // "RAZEM", "OBROTY POPRZEDNIE Z BO", "OBROTY NARASTAJĄCE Z BO".
  static Figures statementFigures(const std::vector<std::string>& p) {
    Figures f;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (p[i].find("BILANS OTWARCIA") == std::string::npos) continue;
      const std::size_t r = p[i].find("RAZEM");
      if (r == std::string::npos || (r > 0 && p[i][r - 1] != ' ')) continue;
      std::size_t j = i + 1;
      while (j < p.size() && p[j].rfind("RAZEM m-c", 0) == 0) ++j;
      f[zux::text::trim(p[i].substr(0, r))] = after(p, j, 3);
    }
    return f;
  }
  // The older printout's blocks: "RAZEM" after an account's lines, "RAZEM " +
  // the prefix and its name, "OGÓŁEM".
  static Figures olderFigures(const std::vector<std::string>& p) {
    Figures f;
    std::string account;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const std::string& l = p[i];
      if (l.size() >= 10 && l[3] == '-' && l[0] != '-' && l.find("RAZEM") == std::string::npos)
        account = zux::text::trim(zux::text::trim(l.substr(0, 20)) + " " + (l.size() > 20 ? zux::text::trim(l.substr(20)) : ""));
      std::string key;
      if (l.rfind(U("OGÓŁEM"_cp), 0) == 0) key = "";
      else if (l.rfind("RAZEM ", 0) == 0 && amounts(l).size() == 2)
        key = zux::text::trim(l.substr(6, 56)).empty() ? account : zux::text::trim(l.substr(6, 56));
      else continue;
      f[key] = after(p, i, 3);
    }
    return f;
  }
};

// The older printout sums the same figures as the statement at each of six
// levels: every account, every prefix of 1, 2, 3 and 5 characters and the
// report.
TEST_F(OlderStatement, FiguresEqualTheStatementsAtEachOfSixLevels) {
  statement("RO", firstQuarter());
  const Figures statementSums = statementFigures(printed());
  older("R");
  const std::vector<std::string> p = printed();
  EXPECT_EQ(having(p, U("ZESTAWIENIE  OBROTÓW I SALD NA WYBRANYCH KONTACH"_cp)).size(), 1u) << joined(p);
  EXPECT_EQ(having(p, U("OD MIESIĄCA: 2025/01 DO MIESIĄCA: 2025/03"_cp)).size(), 1u) << joined(p);
  const Figures olderSums = olderFigures(p);
  EXPECT_EQ(olderSums, statementSums) << joined(p);
  EXPECT_EQ(olderSums.size(), 13u);  // 4 accounts, 2, 20, 201, 202, four of 5, the report
  EXPECT_EQ(olderSums.at(""), (std::vector<double>{540, 600, 180, 500, 720, 1100, 420, 800}));
  // The postings under their account, the correction among them.
  EXPECT_EQ(having(p, "BO/1").size(), 1u);
  EXPECT_EQ(having(p, "FV/9").size(), 1u);
}

// A page holds at most its length; every page begins with its header; no line
// is lost on the way.
TEST_F(OlderStatement, ANewPageWithItsHeaderAtThePageLength) {
  older("R");
  const std::vector<std::string> whole = printed();
  older("R", 20);
  const std::string raw = zux::testing::readFile(file());
  std::vector<std::vector<std::string>> pages(1);
  for (const std::string& l : printed()) {
    if (l.find('\f') != std::string::npos) pages.emplace_back();
    pages.back().push_back(l);
  }
  ASSERT_GT(pages.size(), 3u) << raw;
  auto bodyOf = [](const std::vector<std::string>& page) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : page) {
      if (in) out.push_back(l);
      in = in || (l.size() > 10 && l.find_first_not_of('-') == std::string::npos);
    }
    return out;
  };
  std::vector<std::string> joinedBodies;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_LE(pages[i].size(), 20u) << i;
    ASSERT_GE(pages[i].size(), 3u) << i;
    EXPECT_EQ(pages[i][1], "Firma Testowa ul. Polna 1") << i;
    EXPECT_EQ(having(pages[i], "SYMBOL KONTA").size(), 1u) << i;
    EXPECT_EQ(having(pages[i], "Str. " + std::to_string(i + 1)).size(), 1u) << i;
    for (const std::string& l : bodyOf(pages[i])) joinedBodies.push_back(l);
  }
  std::vector<std::string> wholeBody = bodyOf(whole);
  while (!wholeBody.empty() && (wholeBody.back().empty() || wholeBody.back().rfind("KONIEC", 0) == 0)) wholeBody.pop_back();
  while (!joinedBodies.empty() && (joinedBodies.back().empty() || joinedBodies.back().rfind("KONIEC", 0) == 0))
    joinedBodies.pop_back();
  EXPECT_EQ(joined(joinedBodies), joined(wholeBody));
}

TEST_F(OlderStatement, TheSmallRoutines) {
  using L = std::vector<int>;
  EXPECT_EQ(reports::SPR_SK_K({5, 5, 3, 0, 0}), (L{5, 3}));
  EXPECT_EQ(reports::SPR_SK_K({0, 0, 0, 0, 0}), L{});
  EXPECT_EQ(reports::SPR_SK_K({3, 8, 3, 1, 8}), (L{8, 3, 1}));
  struct M {
    const char* typed;
    bool accepted;
    const char* written;
  } months[] = {{"0", false, "0"}, {"1", true, "01"}, {"12", true, "12"}, {"13", false, "13"}, {"x", false, "x"}};
  for (const M& m : months) {
    std::string t = m.typed;
    EXPECT_EQ(reports::SPR_M(t), m.accepted) << m.typed;
    EXPECT_EQ(t, m.written) << m.typed;
  }
  zux::eval::varSet("MEMGRDEN", Value("T"));
  EXPECT_EQ(reports::FKSUM0(), std::string(14, ' ') + "0.00");
  zux::eval::varSet("MEMGRDEN", Value("N"));
  EXPECT_EQ(reports::FKSUM0(), std::string(17, ' ') + "0");
  zux::eval::varSet("MEMGRDEN", Value("T"));
  EXPECT_EQ(reports::TYTUZYT(), (std::vector<std::string>{"", "Firma Testowa ul. Polna 1", ""}));
  std::string conditions;
  EXPECT_TRUE(reports::SPR_K("20?1", conditions));
  EXPECT_EQ(conditions, R"(substr (KONTO,1,2)  = "20".and.substr (KONTO,4,1)  = "1")");
  EXPECT_FALSE(reports::SPR_K("201010011", conditions));
  reports::DayBookTotals t;
  t.month = {zux::xbase::Money::grosze(1000), zux::xbase::Money::grosze(0)};
  t.total = {zux::xbase::Money::grosze(1500), zux::xbase::Money::grosze(500)};
  t.overall = {zux::xbase::Money::grosze(2000), zux::xbase::Money::grosze(2500)};
  const std::vector<std::string> k = reports::KONWY_W(t, "03");
  ASSERT_EQ(k.size(), 4u);
  EXPECT_EQ(amounts(k[0]), (std::vector<double>{10, 0}));
  EXPECT_EQ(k[0].rfind("Razem mc 03", 0), 0u);
  EXPECT_EQ(amounts(k[3]), (std::vector<double>{0, 5}));
}

}  // namespace
