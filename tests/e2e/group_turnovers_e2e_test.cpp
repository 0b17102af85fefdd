// The turnover-and-balance statements for account groups in the real zux on a
// demo installation, reached through the reports mode (zux WY) with a key
// script and printed to a file: "4 Obroty i salda dla grup kont" with the
// postings of the open month, and "5 Zbiorcze obroty i salda " of the year.

#include "data/areas.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "support/ledger_year.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;
using zux::testing::Posting;

namespace {

class GroupTurnoversInZux : public Zux {
 protected:
  int yearNo_ = 0;

  void SetUp() override {
    Zux::SetUp();
    fs::path year = demoYearFolder();
    ASSERT_FALSE(year.empty());
    yearNo_ = std::stoi(year.filename().string());
  }

  // A chart account's figures: {account, opening Wn, opening Ma, {field, amount}...}.
  struct ChartFigures {
    std::string konto;
    double bown = 0, boma = 0;
    std::vector<std::pair<std::string, double>> turnover;  // "WN03", 10.0
  };
  Posting line(const std::string& konto, char side, double amount, int lp, const char* mm = "05") const {
    Posting p;
    p.mm = mm;
    p.konto = konto;
    p.side = side;
    p.amount = amount;
    p.lp = lp;
    p.nrdow = "FV/" + std::to_string(lp);
    p.tresc = "Dokument";
    p.dataK = zux::eval::makeDate(yearNo_, std::stoi(mm), 10);
    return p;
  }

  // Book month `bookMonth`, one month open; the chart's figures set (every other
  // account left empty), the month's and the year's postings.
  void books(const std::string& bookMonth, const std::vector<ChartFigures>& chart, const std::vector<Posting>& month,
             const std::vector<Posting>& year = {}) {
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    [&] {
      const std::string fin = zux::data::SETARCH("00_FIN");
      ASSERT_TRUE(zux::session::writeMemEntries(zux::session::settingsFileIn(fin),
                                                {{"MEMMM", Value(bookMonth)}, {"MEMMC2", Value(false)}}));
      ASSERT_TRUE(zux::session::writeMemEntries(zux::session::controlFileIn(fin), {{"CHK_MM", Value(bookMonth)}}));
      zux::testing::LedgerYear book(root_);
      if (!month.empty()) book.postings(false, month);
      if (!year.empty()) book.postings(true, year);
      ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
      zux::xbase::Area& k = *zux::xbase::workspace().find("KSO");
      k.setOrder(1);
      for (k.goTop(); !k.eof(); k.skip()) {
        ASSERT_TRUE(k.lockRecord(k.recno()));
        for (const char* f : {"BOWN", "BOMA"}) k.put(f, Value(0.0));
        for (int m = 1; m <= 13; ++m) {
          const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
          k.put("WN" + mm, Value(0.0));
          k.put("MA" + mm, Value(0.0));
        }
        k.commit();
        k.unlock();
      }
      for (const ChartFigures& c : chart) {
        ASSERT_TRUE(k.seek(Value(c.konto))) << c.konto;
        ASSERT_TRUE(k.lockRecord(k.recno()));
        k.put("BOWN", Value(c.bown));
        k.put("BOMA", Value(c.boma));
        for (const auto& [field, amount] : c.turnover) k.put(field, Value(amount));
        k.commit();
        k.unlock();
      }
    }();
    leaveDemo();
  }

  // "2 Wydruki ze zbiorów rocznych", "5 Zbiorcze obroty i salda " to the file:
  // the group typed, the box of the empty accounts ticked when asked, the
  // to-month typed, then the levels 13 and 3; the lines printed, the report whole.
  void yearlySummary(const std::string& group, bool printEmpty, const std::string& toMonth,
                     std::vector<std::string>& p) {
    EXPECT_EQ(run("ADMIN{Enter}5Z{Enter}{Enter}{Enter}" + group + "{Enter}{Enter}{Enter}{Enter}" +
                      (printEmpty ? "{Space}" : "") + "{Enter}{Enter}" + std::to_string(yearNo_) + toMonth +
                      "{PgDn}13{PgDn}N",
                  "WY KEYB=2"),
              0)
        << errors();
    p = printed();
    ASSERT_FALSE(p.empty()) << dump();
    EXPECT_EQ(having(p, "KONIEC RAPORTU").size(), 1u) << joined(p) << dump();
  }

  // The line after the first line that starts with `start` and holds none of `no`.
  static std::string after(const std::vector<std::string>& lines, const std::string& start, const std::string& no) {
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i].rfind(start, 0) == 0 && lines[i].find(no) == std::string::npos) return lines[i + 1];
    return "";
  }
  // The "RAZEM" line of a group's footer: the first after the line of its
  // prefix (and its name).
  static std::string groupSum(const std::vector<std::string>& lines, const std::string& prefix) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (zux::text::trim(lines[i]) != prefix) continue;
      for (std::size_t j = i + 1; j < lines.size() && j < i + 4; ++j)
        if (zux::text::trim(lines[j]).rfind("RAZEM ", 0) == 0) return lines[j];
    }
    return "";
  }
};

}  // namespace

// "4 Obroty i salda dla grup kont" of May, levels 5 and 3: an account with an
// opening balance and no postings prints its header and its three summary
// lines; an account the chart lacks (one of them after the chart's last)
// prints under "Brak konta w KSO", and its group's "RAZEM" holds its own lines,
// not the next chart account's figures nor an opening balance counted twice;
// an account whose balance is zero is left out unless zero balances are
// printed, and the accounts with nothing at all stay out. Esc at the levels
// prints nothing.
TEST_F(GroupTurnoversInZux, AnAccountMissingFromTheChartSumsItsOwnLines) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(books("05",
                                {{"1000000000000", 50, 0, {}},
                                 {"1310000000000", 0, 0, {{"WN03", 10}, {"MA04", 10}}},
                                 {"2010000000000", 0, 0, {{"WN05", 7}}}},
                                {line("1350000000000", 'W', 4.5, 1), line("1350000000000", 'M', 1.25, 2),
                                 line("2010000000000", 'W', 7, 3), line("9900000000000", 'W', 2, 4)}));
  struct Case {
    std::string keys;  // over the form before it is written
    bool zeroBalances;
  } cases[] = {{"", false}, {"{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Space}", true}};
  for (const Case& c : cases) {
    // "1 Wydruki ze zbiorów miesięcznych", "4 Obroty i salda dla grup kont" to
    // the print file; the form and the levels (5 and 3) written; not split.
    EXPECT_EQ(run("ADMIN{Enter}4Z{Enter}" + c.keys + "{PgDn}{PgDn}N", "WY KEYB=1"), 0) << errors();
    std::vector<std::string> p = printed();
    ASSERT_FALSE(p.empty()) << c.keys << dump();
    const std::string all = joined(p);

    // Account 100: its header with the opening balance, then its summary lines.
    std::vector<std::string> header = having(p, "BILANS OTWARCIA");
    ASSERT_GE(header.size(), 1u) << all;
    EXPECT_EQ(header[0].rfind("100 ", 0), 0u) << all;
    EXPECT_EQ(amountsOf(header[0]), (std::vector<double>{50, 0})) << all;
    EXPECT_EQ(amountsOf(after(p, "100 ", "-")), (std::vector<double>{0, 0, 50, 0})) << all;

    // Account 135, not in the chart: its lines and its group's sums.
    std::vector<std::string> missing = having(p, "Brak konta w KSO");
    ASSERT_EQ(missing.size(), 2u) << all;
    EXPECT_EQ(missing[0].rfind("135", 0), 0u) << all;
    EXPECT_EQ(having(p, "DZ /").size(), 4u) << all;
    // Its own summary lines and its group's: its lines' turnover and balance,
    // no opening balance.
    EXPECT_EQ(amountsOf(after(p, "135", "BILANS")), (std::vector<double>{4.5, 1.25, 3.25, 0})) << all;
    EXPECT_EQ(amountsOf(groupSum(p, "135")), (std::vector<double>{4.5, 1.25, 3.25, 0})) << all;
    // Account 990, after the chart's last, the same way.
    EXPECT_EQ(missing[1].rfind("990", 0), 0u) << all;
    EXPECT_EQ(amountsOf(groupSum(p, "990")), (std::vector<double>{2, 0, 2, 0})) << all;
    // The report's total balance: 50 + 3.25 + 7 + 2.
    std::vector<std::string> cumulative = having(p, utf8("OBROTY NARASTAJĄCE Z BO"_cp));
    ASSERT_FALSE(cumulative.empty()) << all;
    std::vector<double> total = amountsOf(cumulative.back());
    ASSERT_EQ(total.size(), 4u) << all;
    EXPECT_EQ(total[2], 62.25) << all;

    // Account 131: a zero balance after earlier turnover.
    EXPECT_EQ(having(p, "131 ").size(), c.zeroBalances ? 2u : 0u) << c.keys << "\n" << all;
    // The accounts with nothing stay out.
    EXPECT_TRUE(having(p, "Rozrachunki z dostawcami").empty()) << all;
  }
  // The levels left with Esc: nothing printed.
  EXPECT_EQ(run("ADMIN{Enter}4Z{Enter}{PgDn}{Esc}", "WY KEYB=1"), 0) << errors();
  EXPECT_TRUE(having(printed(), "ZESTAWIENIE").empty());
}

// "5 Zbiorcze obroty i salda dla grup kont" of May: with levels 3 and 0 only
// the three-character groups print (every opening line is a group's "RAZEM"),
// with the full account as a level the accounts print too.
TEST_F(GroupTurnoversInZux, TheSummaryPrintsAccountsOnlyAtTheFullAccountLevel) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(books("05",
                                {{"1000000000000", 50, 0, {{"WN05", 5}}},
                                 {"1310000000000", 0, 0, {{"MA05", 5}}}},
                                {}));
  struct Case {
    std::string levels;  // typed over the levels offered (5 and 3)
    bool accounts;
  } cases[] = {{"{Down} 0{Up} 3", false}, {"13", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(run("ADMIN{Enter}5Z{Enter}{PgDn}" + c.levels + "{PgDn}N", "WY KEYB=1"), 0) << errors();
    std::vector<std::string> p = printed();
    ASSERT_FALSE(p.empty()) << c.levels << dump();
    const std::string all = joined(p);
    std::vector<std::string> opening = having(p, "BILANS OTWARCIA");
    std::size_t accountLines = 0;
    for (const std::string& l : opening) accountLines += l.find("RAZEM") == std::string::npos;
    EXPECT_EQ(having(p, "KONIEC RAPORTU").size(), 1u) << c.levels << "\n" << all << dump() << errors();
    EXPECT_EQ(accountLines, c.accounts ? 2u : 0u) << c.levels << "\n" << all;
    EXPECT_EQ(having(p, "Kasa").size(), c.accounts ? 2u : 1u) << all;
    EXPECT_EQ(having(p, "Rachunek bankowy").size(), c.accounts ? 2u : 1u) << all;
    EXPECT_EQ(amountsOf(groupSum(p, "100                 Kasa")), (std::vector<double>{5, 0})) << all;
  }
}

// "5 Zbiorcze obroty i salda " of the year, months 1 to 2 while the book month
// is May, empty accounts skipped: an account whose only turnover is in April
// is left out (the query's condition checks through the to-month, not the
// book month), and each period's "RAZEM m-c" balance is python3-dbf's balance
// of the chart through that period.
TEST_F(GroupTurnoversInZux, TheYearlySummarySkipsAccountsEmptyThroughTheToMonth) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(books("05",
                                {{"1000000000000", 50, 0, {{"WN01", 5}, {"MA02", 20.5}, {"WN04", 1}}},
                                 {"2010000000000", 0, 0, {{"WN04", 9}}}},
                                {}));
  std::vector<std::string> p;
  ASSERT_NO_FATAL_FAILURE(yearlySummary("", false, "02", p));
  const std::string all = joined(p);
  EXPECT_EQ(having(p, "OD: " + std::to_string(yearNo_) + "/01 DO: " + std::to_string(yearNo_) + "/02").size(), 1u)
      << all;
  EXPECT_EQ(having(p, "Kasa").size(), 2u) << all;
  EXPECT_TRUE(having(p, "Rozrachunki z odbiorcami").empty()) << all;

  // The balances of account 100 through periods 1 and 2 (debit minus credit
  // balance), as printed on its own lines and as python3-dbf reads the chart.
  std::string got;
  std::vector<std::string> periods = having(p, "RAZEM m-c ");
  ASSERT_GE(periods.size(), 2u) << all;
  for (std::size_t i = 0; i < 2; ++i) {
    std::vector<double> v = amountsOf(periods[i]);
    ASSERT_EQ(v.size(), 4u) << periods[i];
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.2f\n", v[2] - v[3]);
    got += buf;
  }
  int rc = 0;
  const std::string script = root_.write("saldo.py", R"PY(
import dbf, sys
t = dbf.Table(sys.argv[1], codepage='cp852')
t.open(dbf.READ_ONLY)
for r in t:
    if r['konto'].strip() == '1000000000000':
        b = r['bown'] - r['boma']
        for m in (1, 2):
            b += r['wn%02d' % m] - r['ma%02d' % m]
            print('%.2f' % b)
)PY");
  const std::string expected =
      zux::testing::runCommand("/usr/bin/python3 " + script + " '" + findNoCase("KSO.DBF") + "' 2>&1", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  EXPECT_EQ(got, expected) << all;
}

// "5 Zbiorcze obroty i salda " of the year at the full account level: an
// account prints when it has an opening balance (a credit one too) or a
// turnover through the to-month, even one that nets to nought, unless empty
// accounts are printed anyway; a group typed in the form narrows the accounts
// the figures let through.
TEST_F(GroupTurnoversInZux, TheYearlySummaryChoosesAccountsByFiguresAndTypedGroup) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(books("05",
                                {{"1000000000000", 0, 0, {{"WN04", 9}}},
                                 {"1310000000000", 0, 30, {}},
                                 {"2010000000000", 0, 0, {{"WN01", 5}, {"MA01", 5}}}},
                                {}));
  const std::pair<const char*, const char*> names[] = {
      {"100", "Kasa"}, {"131", "Rachunek bankowy"}, {"201", "Rozrachunki z odbiorcami"}};
  struct Case {
    std::string group;  // typed in "Grupa kont"
    bool printEmpty;
    std::string toMonth;
    std::string printed;  // the groups of the accounts printed
  } const cases[] = {
      {"", false, "02", "131 201"}, {"", false, "04", "100 131 201"}, {"2", false, "04", "201"},
      {"1", false, "02", "131"},    {"", true, "02", "100 131 201"},  {"1", true, "01", "100 131"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group + (c.printEmpty ? " empty too " : " ") + c.toMonth);
    std::vector<std::string> p;
    ASSERT_NO_FATAL_FAILURE(yearlySummary(c.group, c.printEmpty, c.toMonth, p));
    const std::string all = joined(p);
    for (const auto& [group, name] : names)
      EXPECT_EQ(having(p, name).size(), c.printed.find(group) != std::string::npos ? 2u : 0u)
          << group << "\n" << all;
  }
}

// A small "4 Obroty i salda dla grup kont" of May, level 3, printed to a file
// is the text below, line for line (the date and time lines aside).
TEST_F(GroupTurnoversInZux, ASmallStatementIsTheTextExpected) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(books("05",
                                {{"1000000000000", 50, 0, {{"WN03", 20}, {"WN05", 7}}},
                                 {"2010000000000", 0, 10, {{"MA05", 7}}}},
                                {line("1000000000000", 'W', 7, 1), line("2010000000000", 'M', 7, 1)}));
  EXPECT_EQ(run("ADMIN{Enter}4Z{Enter}{PgDn}{Down} 0{Up} 3{PgDn}N", "WY KEYB=1"), 0) << errors();
  std::string got;
  for (const std::string& l : printed())
    if (!l.empty() && l.rfind("DATA ", 0) != 0 && l.rfind("KONIEC RAPORTU", 0) != 0) got += l + "\n";
  // "{Y}" the year, "{y}" its last two digits.
  const std::string expected = forYear(utf8(R"(==================================================================================================================================
|                           ZESTAWIENIE OBROTÓW I SALD MIESIĘCZNIE                           |       Firma Demo Sp. z o.o.       |
|                                    ZA MIESIĄC: maj/{Y}                                    |                                   |
|                                   Zakres kont: WSZYSTKIE                                   |                                   |
|                                 Drukowane konta: BILANSOWE                                 |                                   |
|      Pomijanie kont z zerowym saldem, obrotami i BO, pomijanie kont z zerowym saldem       |                                   |
----------------------------------------------------------------------------------------------------------------------------------
     DZIENNIK   DOWÓD      RRRR/MM    DATA KS.       OBROTY WINIEN         OBROTY MA IDENTYFIKATOR  TREŚĆ
                                                                                                 SALDO WINIEN          SALDO MA
----------------------------------------------------------------------------------------------------------------------------------
100                      Kasa                                        BILANS OTWARCIA                    50,00              0,00
     DZ /     1 FV/1       {Y}/05    {y}.05.10                7,00                                  Dokument
     RAZEM m-c {Y}/05                                        7,00              0,00                    77,00              0,00
     OBROTY POPRZEDNIE  Z BO                                 70,00              0,00
     OBROTY NARASTAJĄCE Z BO                                 77,00              0,00                    77,00              0,00
100                 Kasa
     RAZEM                                                    7,00              0,00                    77,00              0,00
     OBROTY POPRZEDNIE  Z BO                                 70,00              0,00
     OBROTY NARASTAJĄCE Z BO                                 77,00              0,00                    77,00              0,00
==================================================================================================================================
201                      Rozrachunki z odbiorcami                    BILANS OTWARCIA                     0,00             10,00
     DZ /     1 FV/1       {Y}/05    {y}.05.10                                  7,00                Dokument
     RAZEM m-c {Y}/05                                        0,00              7,00                     0,00             17,00
     OBROTY POPRZEDNIE  Z BO                                  0,00             10,00
     OBROTY NARASTAJĄCE Z BO                                  0,00             17,00                     0,00             17,00
201                 Rozrachunki z odbiorcami
     RAZEM                                                    0,00              7,00                     0,00             17,00
     OBROTY POPRZEDNIE  Z BO                                  0,00             10,00
     OBROTY NARASTAJĄCE Z BO                                  0,00             17,00                     0,00             17,00
==================================================================================================================================
----------------------------------------------------------------------------------------------------------------------------------
     RAZEM                                                    7,00              7,00                    60,00              0,00
     OBROTY POPRZEDNIE  Z BO                                 70,00             10,00
     OBROTY NARASTAJĄCE Z BO                                 77,00             17,00                    60,00              0,00
==================================================================================================================================
)"_cp), yearNo_);
  EXPECT_EQ(got, expected);
}

// The month's turnover that the chart holds but the month's postings do not
// (it stands in the year's postings): the account's line "RAZEM m-c ... Z
// OBROTÓW ROCZNYCH" with that turnover, after its header.
TEST_F(GroupTurnoversInZux, TheYearsTurnoverOfTheMonthWhereTheLinesFallShort) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(books("05", {{"2020000000000", 0, 0, {{"MA05", 5}}}}, {},
                                {line("2020000000000", 'M', 5, 9)}));
  EXPECT_EQ(run("ADMIN{Enter}4Z{Enter}{PgDn}{PgDn}N", "WY KEYB=1"), 0) << errors();
  std::vector<std::string> p = printed();
  const std::string all = joined(p);
  std::vector<std::string> other = having(p, utf8("Z OBROTÓW ROCZNYCH"_cp));
  ASSERT_EQ(other.size(), 1u) << all << dump();
  EXPECT_NE(other[0].find("RAZEM m-c " + std::to_string(yearNo_) + "/05"), std::string::npos) << all;
  EXPECT_EQ(amountsOf(other[0]), (std::vector<double>{0, 5})) << all;
  EXPECT_EQ(after(p, "202 ", "RAZEM"), other[0]) << all;
}

// The closed year viewed again: "4 Obroty i salda " of the year from its first
// month to its closing period prints each regular month and then the closing
// period for the account, its lines month by month.
TEST_F(GroupTurnoversInZux, TheClosedYearRunsToItsClosingPeriod) {
  ASSERT_FALSE(startUpMissing()) << errors();
  std::vector<Posting> year, month;
  ChartFigures cash{"1000000000000", 0, 0, {}}, sales{"7000000000000", 0, 0, {}};
  for (int m = 1; m <= 12; ++m) {
    const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
    (m < 12 ? year : month).push_back(line("1000000000000", 'W', m, m, mm.c_str()));
    (m < 12 ? year : month).push_back(line("7000000000000", 'M', m, m, mm.c_str()));
    cash.turnover.push_back({"WN" + mm, m});
    sales.turnover.push_back({"MA" + mm, m});
  }
  ASSERT_NO_FATAL_FAILURE(books("12", {cash, sales}, month, year));
  // "5 Operacje okresowe": the month's close, then the year's, as they ask.
  EXPECT_EQ(run("ADMIN{Enter}51{Enter}{Enter}{Enter}{Enter}{Enter}"), 0) << errors();
  EXPECT_EQ(run("ADMIN{Enter}52{Right}{Enter}{Right}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"), 0) << errors();
  const std::string y = std::to_string(yearNo_);
  ASSERT_NO_FATAL_FAILURE(enterDemoYear());
  std::string archiveRoot = zux::session::SETDRVRPATH("09_FIN");
  if (!archiveRoot.empty() && archiveRoot.back() != '\\') archiveRoot += '\\';
  EXPECT_TRUE(zux::session::writeMemEntries(zux::session::controlFileIn(archiveRoot + y + "01\\"),
                                            {{"CHK_MM", Value("13")}}));
  leaveDemo();
  // "A Administracja", "7 Wybór roku-bieżący/archiwalny": the closed year; then
  // "3 Wydruki", "2", "4", to a file, the form and the levels as offered.
  EXPECT_EQ(run("ADMIN{Enter}A7{Down}{Enter}{Esc}324Z{Enter}{PgDn}{PgDn}N"), 0) << errors();
  std::vector<std::string> p = printed();
  const std::string all = joined(p);
  EXPECT_EQ(having(p, "OD: " + y + "/01 DO: " + y + "/01/13").size(), 1u) << all << dump();
  std::vector<std::string> periods = having(p, "RAZEM m-c ");
  ASSERT_GE(periods.size(), 13u) << all;
  EXPECT_NE(periods[11].find(y + "/12"), std::string::npos) << all;
  EXPECT_EQ(amountsOf(periods[11]).at(0), 12) << all;
  EXPECT_NE(periods[12].find("RAZEM m-c " + y + "/01/13 "), std::string::npos) << all;
  EXPECT_EQ(amountsOf(periods[12]), (std::vector<double>{0, 0, 78, 0})) << all;
  EXPECT_EQ(having(p, "DZ /").size(), 24u) << all;  // twelve months of accounts 100 and 700
}
