// The journal summaries over small journal and chart tables built by code:
// the turnovers of a month with their totals and the chart's opening sums
// (checked against python3-dbf reading the same tables), the refusals that
// print nothing, and the monthly sums of at most 21 chosen journals printed
// through a work index that leaves the table's order as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "data/locks.hpp"
#include "data/periods.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "reports/journals.hpp"
#include "reports_fixture.hpp"
#include "ui/form.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace output = zux::output;
namespace xbase = zux::xbase;

namespace {


// The value goes through snprintf's variable arguments, so the format must match its type: "J%02d"
// with the int 7 gives "J07", "%.2f" needs a double. Text beyond 63 characters is cut.
std::string fmt(const char* f, auto v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// The position in months gives the month number: the first pair is month 1. A row with fewer pairs
// than the table has months leaves the later month fields unwritten, as BAN does below after its
// first month.
struct JournalRow {
  std::string code, name;
  std::vector<std::pair<double, double>> months;  // Wn, Ma of months 1, 2, ...
};

// Tests build their tables through journals() and openings(), which leave them open. Those that
// change or read the files from outside, or check that nothing stays open, call closeAll() first.
class Journals : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    createYearTables();
    // The module's money format with grosze.
    zux::eval::varSet("MEMGRDEN", Value("T"));  // amounts with grosze in the current year
    // With one month open the reports take the month without asking. The tests of the month
    // question set this variable again for each case.
    zux::eval::varSet("MEMMC2", Value(false));
  }

  // ASSERT_* needs a void function and leaves just this helper on a failure, so the calling test
  // would still go on to its own checks.
  void journals(const std::vector<JournalRow>& rows) {
    ASSERT_TRUE(zux::data::TAVOOPEN(117, {}, "AP", nullptr, std::string("\\DANE\\FK\\2025\\")));
    xbase::Area* a = xbase::workspace().find("RDZN");
    ASSERT_NE(a, nullptr);
    // ADDREC is given no table, so the journal area has to be the selected one before the rows are
    // added.
    xbase::workspace().select(a->number());
    for (const JournalRow& r : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      a->put("DZIENNIK", Value(r.code));
      a->put("NAZWAD", Value(r.name));
      for (std::size_t m = 0; m < r.months.size(); ++m) {
        // The index counts from 0 and the field names from 01: index 8 gives "09", index 9 gives
        // "10" without the added zero.
        std::string mm = (m < 9 ? "0" : "") + std::to_string(m + 1);
        a->put("MIESWN" + mm, Value(r.months[m].first));
        a->put("MIESMA" + mm, Value(r.months[m].second));
      }
      a->commit();
      // The record is committed while still locked, then released before the next one is added.
      a->unlock();
    }
  }
  // Each tuple is account, Wn and Ma of the opening balance. The KSO area stays open and selected
  // afterwards, so a test that needs the journal area again has to select it or reach it by its
  // pointer.
  void openings(const std::vector<std::tuple<std::string, double, double>>& accounts) {
    ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
    xbase::Area* a = xbase::workspace().find("KSO");
    xbase::workspace().select(a->number());
    for (const auto& [konto, wn, ma] : accounts) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      a->put("KONTO", Value(konto));
      a->put("BOWN", Value(wn));
      a->put("BOMA", Value(ma));
      a->commit();
      a->unlock();
    }
  }

  // This overload hides the base's one of the same name, so the base must be named explicitly for
  // the three-argument call to be found.
  void usePrintFile() { ReportsTest::usePrintFile(printFile(), 60, 136); }
  std::string printFile() const { return dir.file("WYDRUK.PRN"); }
  std::vector<std::string> printed() const { return printedLines(printFile()); }
  // The first line with the prefix at position 0 wins. When none has it, the returned text names
  // the prefix, so a failed comparison shows what was looked for and a test can also expect the
  // absence, as with J22.
  static std::string lineStarting(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0) return l;
    return "(no line " + start + ")";
  }
  // The title box's line holding the text.
  static std::string titleLine(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return l;
    return "(no title " + part + ")";
  }

  // The journals differ on purpose: KP has nothing in month 1, and BAN has a first month alone, so
  // in month 3 it must still print 0.00 for the month and 5.00 cumulatively. DZ gives 100 + 200.5
  // + 1000 = 1,300.50 on the Wn side.
  const std::vector<JournalRow> kThree = {
      {"DZ ", "Dziennik główny"_cp, {{100, 50}, {200.5, 0}, {1000, 999.99}}},
      {"KP ", "Kasa przyjęcia"_cp, {{0, 0}, {10, 20}, {0.01, 0}}},
      {"BAN", "Bank", {{5, 5}}},
  };
};

TEST_F(Journals, TurnoversOfAMonthWithTheirTotalsAndTheOpeningSums) {
  journals(kThree);
  openings({{"100", 1500, 0}, {"201", 0, 250.25}, {"700", 0.75, 1000}});
  usePrintFile();
  EXPECT_EQ(reports::FKW_WOD1(false, false, "03"), 3);
  std::vector<std::string> p = printed();
  std::string period = zux::text::toUtf8(zux::data::MCPRAWD(Value("03")));
  EXPECT_NE(titleLine(p, U("ZESTAWIENIE OBROTÓW DZIENNIKÓW ZA MIESIĄC "_cp) + period).rfind("(no title", 0), 0u);
  EXPECT_EQ(lineStarting(p, "Dziennik "),
            U("Dziennik Nazwa dziennika                           Obroty Wn           Obroty Ma      Narastająco Wn      Narastająco Ma"_cp));
  EXPECT_EQ(lineStarting(p, "DZ "),
            U("DZ       Dziennik główny                            1,000.00              999.99            1,300.50            1,049.99"_cp));
  EXPECT_EQ(lineStarting(p, "KP "),
            U("KP       Kasa przyjęcia                                 0.01                0.00               10.01               20.00"_cp));
  EXPECT_EQ(lineStarting(p, "BAN"),
            "BAN      Bank                                           0.00                0.00                5.00                5.00");
  // The label's 15 characters and the month name are padded to column 40. period.size() counts
  // UTF-8 bytes, so the padding matches the columns as long as the month name has no accented
  // letters.
  EXPECT_EQ(lineStarting(p, U("Razem miesiąc: "_cp) + period + " "),
            U("Razem miesiąc: "_cp) + period + std::string(40 - 15 - period.size(), ' ') +
                "            1,000.01              999.99            1,315.51            1,074.99");
  // Opening sums are 1500 + 0.75 on the Wn side and 250.25 + 1000 on the Ma side. The next line
  // adds them to the cumulative turnovers: 1,315.51 + 1,500.75 = 2,816.26 and 1,074.99 + 1,250.25
  // = 2,325.24.
  EXPECT_EQ(amounts(lineStarting(p, "Bilans otwarcia:")), (std::vector<double>{1500.75, 1250.25}));
  EXPECT_EQ(amounts(lineStarting(p, U("Obroty narastające:"_cp))), (std::vector<double>{2816.26, 2325.24}));
  EXPECT_FALSE(std::any_of(p.begin(), p.end(), [](const std::string& l) { return l.find(U("Próbne"_cp)) != std::string::npos; }));
}

// The turnovers add in grosze: the widest N17.2 amount prints to the grosz in
// its line, the opening sums and the totals, and a long column of cents under
// a large amount adds to the grosz.
TEST_F(Journals, TurnoversAddInGroszeUpToTheWidestAmount) {
  // A double cannot hold 99999999999999.99 to the grosz: near that size its steps are 1/64, and
  // the nearest value prints as .98. So this smaller amount is put first and its digits are
  // replaced in the table files; both texts have 17 characters, which keeps the record layout.
  const double placeholder = 12345678901234.56;
  std::vector<JournalRow> rows{{"DZ ", "Najszersza kwota", {{placeholder, 0}}}, {"KP ", "Kasa", {{1e13, 0}}}};
  for (int i = 0; i < 500; ++i) rows.push_back({"GR ", "Grosze", {{0.01, 0.01}}});
  journals(rows);
  openings({{"100", placeholder, 0}, {"201", 0, 0.01}});
  // The tables are closed before their files are edited and opened again after, so the report
  // reads the replaced digits and not records held from before.
  xbase::workspace().closeAll();
  replaceInYearTables("12345678901234.56", "99999999999999.99");
  ASSERT_TRUE(zux::data::TAVOOPEN(117, {}, {}, nullptr, std::string("\\DANE\\FK\\2025\\")));
  ASSERT_TRUE(zux::data::OPENKSO(false));
  usePrintFile();
  EXPECT_EQ(reports::FKW_WOD1(false, false, "01"), 502);
  std::vector<std::string> p = printed();
  // Amounts are compared as text because doubles would blur the last grosz. The Wn total is
  // 99,999,999,999,999.99 + 10,000,000,000,000.00 + 500 times 0.01 = 110,000,000,000,004.99, and
  // the opening sum brings it to 210,000,000,000,004.98.
  struct Case {
    std::string start;
    std::vector<std::string> money;
  } cases[] = {
      {"DZ ", {"99,999,999,999,999.99", "0.00", "99,999,999,999,999.99", "0.00"}},
      {U("Razem miesiąc: "_cp),
       {"110,000,000,000,004.99", "5.00", "110,000,000,000,004.99", "5.00"}},
      {"Bilans otwarcia:", {"99,999,999,999,999.99", "0.01"}},
      {U("Obroty narastające:"_cp), {"210,000,000,000,004.98", "5.01"}},
  };
  for (const Case& c : cases) {
    std::string line = lineStarting(p, c.start);
    EXPECT_EQ(moneyTexts(line), c.money) << line;
  }
}

TEST_F(Journals, TheEndBlockAgreesWithPython3DbfReadingTheTables) {
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  journals(kThree);
  openings({{"100", 1500, 0}, {"201", 0, 250.25}, {"700", 0.75, 1000}, {"976", 12345678.9, 0.1}});
  xbase::workspace().closeAll();
  // The script globs the folder argument with '*' appended, so the closing slash is needed.
  std::string folder = (dir.path() / "DANE" / "FK" / "2025").string() + "/";
  std::string script = dir.file("sums.py");
  {
    // The inner block closes the stream at its end, so the whole script is on disk before python
    // runs it.
    std::ofstream f(script);
    // The eight sums are the month's Wn and Ma, the cumulative pair, the opening pair and the last
    // two added together. "or 0" turns an empty field into zero, which matters for the months that
    // were not written.
    f << "import dbf, sys, glob\n"
         "def table(name):\n"
         "    t = dbf.Table([p for p in glob.glob(sys.argv[1] + '*') if p.upper().endswith(name)][0])\n"
         "    t.open(dbf.READ_ONLY)\n"
         "    return t\n"
         "m = int(sys.argv[2])\n"
         "j = table('RDZIENN.DBF')\n"
         "wn = sum(sum((r['mieswn%02d' % i] or 0) for i in range(1, m + 1)) for r in j)\n"
         "ma = sum(sum((r['miesma%02d' % i] or 0) for i in range(1, m + 1)) for r in j)\n"
         "mw = sum((r['mieswn%02d' % m] or 0) for r in j)\n"
         "mm = sum((r['miesma%02d' % m] or 0) for r in j)\n"
         "k = table('KSO.DBF')\n"
         "bw = sum((r['bown'] or 0) for r in k)\n"
         "bm = sum((r['boma'] or 0) for r in k)\n"
         "print('%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f' % (mw, mm, wn, ma, bw, bm, wn + bw, ma + bm))\n";
  }
  for (const char* month : {"01", "03"}) {
    std::string expected = zux::testing::runCommand("/usr/bin/python3 " + script + " " + folder + " " + month, &rc);
    ASSERT_EQ(rc, 0) << expected;
    ASSERT_TRUE(zux::data::TAVOOPEN(117, {}, {}, nullptr, std::string("\\DANE\\FK\\2025\\")));
    ASSERT_TRUE(zux::data::OPENKSO(false));
    // The first month's printout is removed so that the second pass cannot read its lines.
    std::filesystem::remove(printFile());
    usePrintFile();
    EXPECT_EQ(reports::FKW_WOD1(false, false, month), 3);
    std::vector<std::string> p = printed();
    // The values are collected in the script's order: four from the month's total line, then two
    // each from the opening and cumulative lines. Both sides are then compared as text with two
    // decimals.
    std::vector<double> all = amounts(lineStarting(p, U("Razem miesiąc: "_cp)));
    for (const std::string& l : {std::string("Bilans otwarcia:"), U("Obroty narastające:"_cp)})
      for (double v : amounts(lineStarting(p, l))) all.push_back(v);
    std::string got;
    for (double v : all) got += (got.empty() ? "" : " ") + fmt("%.2f", v);
    EXPECT_EQ(got + "\n", expected) << month;
    xbase::workspace().closeAll();
  }
}

TEST_F(Journals, RefusalsPrintNothingAndCloseTheTables) {
  journals({{"DZ ", "Dziennik", {{0, 0}, {0, 0}}}});
  // The tables start closed, so the later check for no open tables concerns what the report itself
  // opened.
  xbase::workspace().closeAll();
  struct Case {
    const char* what;
    const char* memmm;
    const char* script;  // keys for the month choice
    std::string message;
  } cases[] = {
      {"first month, nothing posted", "01", "", U("Zestawienie działa dla miesięcy następnych"_cp)},
      {"month choice cancelled", "03", "{Esc}", U("Niewybrany żaden miesiąc."_cp)},
  };
  for (const Case& c : cases) {
    // Messages gathered in the previous case are dropped, or saw() could find an old one.
    seen.clear();
    zux::eval::varSet("MEMMM", Value(c.memmm));
    keys(c.script);
    answerWith(zux::console::K_ESC);
    EXPECT_FALSE(reports::FKW_WOD(false, true)) << c.what;
    EXPECT_TRUE(saw(zux::text::fromUtf8(c.message))) << c.what;
    EXPECT_TRUE(openTables().empty()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(printFile())) << c.what;
  }
}

// The monthly postings with two months open: the month part of the selection
// form (the radio buttons over NMC) is offered as "Określ zakres wydruku:";
// "następny" takes the month after the booking month, Esc prints nothing. One
// month open, or the closing period: no question, so the Esc typed ahead stays
// unread.
TEST_F(Journals, TwoOpenMonthsAskWhichMonthTheTurnoversAreOf) {
  struct Case {
    bool twoOpen;
    const char* memmm;
    const char* script;
    std::optional<std::string> month;
    bool asked;
  } cases[] = {
      {true, "03", "{Enter}{Enter}", "03", true},
      {true, "03", "{Down}{Space}{Enter}", "04", true},
      {true, "03", "{Esc}", std::nullopt, true},
      {false, "03", "{Esc}", "03", false},
      {true, "13", "{Esc}", "13", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.memmm) + " " + c.script);
    zux::console::clearKeys();
    zux::eval::varSet("MEMMC2", Value(c.twoOpen));
    zux::eval::varSet("MEMMM", Value(c.memmm));
    keys(c.script);
    EXPECT_EQ(reports::journalTurnoverMonth(false), c.month);
    // A key still waiting shows that no question read it; an empty buffer shows that the form took
    // the whole script.
    EXPECT_EQ(zux::console::nextKey() == 0, c.asked);
  }
  zux::console::clearKeys();
}

TEST_F(Journals, AtMostTwentyOneJournalsWithThreeDotsBeforeTheLast) {
  struct Case {
    int chosen;
    std::size_t taken;
    std::string titleEnd;
  } cases[] = {
      {1, 1, "J01"},
      {20, 20, "J19,J20"},
      {21, 21, "J20...,J21"},
      {25, 21, "J20...,J21"},
  };
  for (const Case& c : cases) {
    std::string answer;
    // Codes are joined without a separator, since each takes exactly three characters: 25 journals
    // make a text of 75.
    for (int i = 1; i <= c.chosen; ++i) answer += fmt("J%02d", i);
    reports::JournalSelection s = reports::journalSelection(answer);
    EXPECT_EQ(s.codes.size(), c.taken) << c.chosen;
    EXPECT_EQ(s.title.substr(s.title.size() - c.titleEnd.size()), c.titleEnd) << c.chosen;
    EXPECT_EQ(s.title.rfind("J01", 0), 0u);
  }
  EXPECT_TRUE(reports::journalSelection("").codes.empty());
  // The text is cut into three-character pieces, "DZ ", blank and "KP ", and the blank piece is
  // skipped.
  EXPECT_EQ(reports::journalSelection("DZ    KP ").codes, (std::vector<std::string>{"DZ ", "KP "}));
}

TEST_F(Journals, MonthlySumsOfTheChosenJournalsInTheTablesOrderWhichComesBack) {
  std::vector<JournalRow> rows;
  // Rows are added from J25 down to J01, so the record order is the reverse of the code order and
  // J01 can come before J02 only through an index.
  for (int i = 25; i >= 1; --i) rows.push_back({fmt("J%02d", i), "Dziennik " + std::to_string(i), {{double(i), 1}, {2, 0}, {0, 0}}});
  journals(rows);
  xbase::Area* j = xbase::workspace().find("RDZN");
  j->setOrder(1);
  std::string answer;
  for (int i = 1; i <= 25; ++i) answer += fmt("J%02d", i);
  usePrintFile();
  // MEMMM "03": the first chosen journal has nothing in month 3, so two months are listed.
  EXPECT_EQ(reports::FKW_SDZ2(false, false, reports::journalSelection(answer)), 21);
  std::vector<std::string> p = printed();
  // The long list of codes goes on in the title box's next line, nothing cut.
  EXPECT_NE(titleLine(p, U("SUMY MIESIĘCZNE DZIENNIKÓW: J01,J02,"_cp)).rfind("(no title", 0), 0u);
  EXPECT_NE(titleLine(p, "J18,J19,J20...,J21").rfind("(no title", 0), 0u);
  EXPECT_EQ(lineStarting(p, "J22"), "(no line J22)");
  std::string m1 = zux::text::toUtf8(zux::data::MCNUMPRAWD(Value("01")));
  std::string m2 = zux::text::toUtf8(zux::data::MCNUMPRAWD(Value("02")));
  std::vector<std::string> block;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i].rfind("J07", 0) == 0) block.assign(p.begin() + long(i), p.begin() + long(i) + 4);
  ASSERT_EQ(block.size(), 4u);
  EXPECT_EQ(block[0].substr(0, 37), "J07 Dziennik 7                " + m1);
  EXPECT_EQ(amounts(block[0]), (std::vector<double>{7, 1, 7, 1}));
  EXPECT_EQ(block[1].substr(0, 37), std::string(30, ' ') + m2);
  // The second pair is the running sum: 7 + 2 = 9 on the Wn side, while Ma stays at 1.
  EXPECT_EQ(amounts(block[1]), (std::vector<double>{2, 0, 9, 1}));
  EXPECT_EQ(block[3].substr(0, 11), "Razem J07: ");
  EXPECT_EQ(amounts(block[3]), (std::vector<double>{9, 1}));
  // The grand total: months 1 to 3 of the 21 journals.
  EXPECT_EQ(amounts(lineStarting(p, "Razem dzienniki: ")), (std::vector<double>{231 + 42, 21}));
  // The journals in the table's order (by code), the order and its index back.
  EXPECT_LT(std::find_if(p.begin(), p.end(), [](auto& l) { return l.rfind("J01", 0) == 0; }),
            std::find_if(p.begin(), p.end(), [](auto& l) { return l.rfind("J02", 0) == 0; }));
  EXPECT_EQ(j->order(), 1);
  EXPECT_EQ(j->orderCount(), 2);
  EXPECT_EQ(j->orderKey(), "FIELD->DZIENNIK");
}

}  // namespace
