// The turnover reconciliation over a three-account chart in month 3 (one
// account holding only an opening balance), run as the menu runs it: the range
// form and the levels dialog accepted with their defaults, the printout in a
// print file. The seven cells of each variant agree with python3-dbf reading
// the chart; the printout's headings and blocks equal hand-written texts, also
// on a short page where a block splits; a left form or levels dialog prints
// nothing, and the entry closes its tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "data/locks.hpp"
#include "data/periods.hpp"
#include "fintools/balances.hpp"
#include "fintools/functions.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "reports/reconciliation.hpp"
#include "reports_fixture.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace xbase = zux::xbase;

namespace {

struct Account {
  std::string konto, nazwa;
  double bown, boma;
  std::vector<std::tuple<int, double, double>> turnover;  // month, Wn, Ma
};

struct Line {
  const char* konto;
  char side;
  double amount;
  const char* nrdow;
  const char* faktura;
  std::string tresc;
};

class Reconciliation : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    // The condition of the range form names the chart's turnover functions.
    zux::data::registerFintoolsFunctions();
    createYearTables();
    zux::eval::varSet("MEMGRDEN", Value("T"));
    zux::eval::varSet("MEMMM", Value("03"));
    zux::eval::varSet("MEMMC2", Value(false));
    // The levels dialog opens with the account's full length and 3.
    const int dlK = zux::data::dlK();
    const int levels[5] = {dlK, 3, 0, 0, 0};
    for (int i = 0; i < 5; ++i) zux::eval::varSet("MEMSK" + std::to_string(i + 1), Value(double(levels[i]), 2, 0));
    chart({{"100", "Kasa", 1000, 0, {{1, 10, 0}, {2, 0, 5}, {3, 7.5, 2.25}, {4, 1, 0}}},
           {"101", "Kasa walutowa", 0, 0, {{3, 4, 0}}},
           {"201", "Odbiorcy", 0, 300, {{2, 25, 0}, {3, 0, 40}, {13, 2, 3}}},
           {"300", "Materiały"_cp, 50, 0, {}},
           {"976", "Pusta", 0, 0, {}}});
    plan({{"1", "Majątek trwały i środki"_cp}, {"100", "Kasa"}, {"201", "Rozrachunki"}});
    postings({{"100", 'W', 7.5, "KP/1", "F1", "Wpłata"_cp},
              {"100", 'M', 2.25, "KW/1", "F2", "Wypłata"_cp},
              {"101", 'W', 4, "KP/2", "F3", "Waluta"},
              {"201", 'M', 40, "BK/1", "F4", "Spłata"_cp}});
  }

  void chart(const std::vector<Account>& rows) {
    std::vector<Record> records;
    for (const Account& r : rows) {
      Record rec{{"KONTO", Value(r.konto)}, {"NAZWA", Value(r.nazwa)}, {"BOWN", Value(r.bown)}, {"BOMA", Value(r.boma)}};
      for (auto [m, wn, ma] : r.turnover) {
        std::string mm = std::string(m < 10 ? "0" : "") + std::to_string(m);
        rec.push_back({"WN" + mm, Value(wn)});
        rec.push_back({"MA" + mm, Value(ma)});
      }
      records.push_back(std::move(rec));
    }
    appendRecords(zux::data::OPENKSO(false, std::nullopt, "P"), "KSO", records);
  }
  void plan(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<Record> records;
    for (const auto& [konto, nazwa] : rows) records.push_back({{"KONTO", Value(konto)}, {"NAZWA", Value(nazwa)}});
    appendRecords(zux::data::OPENDEFP(false, "P"), "DEFPLK", records);
  }
  void postings(const std::vector<Line>& rows) {
    std::vector<Record> records;
    for (const Line& p : rows)
      records.push_back({{"KONTO", Value(p.konto)},
                         {"MM", Value("03")},
                         {"STR", Value(std::string(1, p.side))},
                         {"WARTOSC", Value(p.amount)},
                         {"DZIENNIK", Value("DZ ")},
                         {"NRDOW", Value(p.nrdow)},
                         {"FAKTURA", Value(p.faktura)},
                         {"TRESC", Value(p.tresc)},
                         {"DATA_K", Value(zux::eval::makeDate(2025, 3, 10))},
                         {"DATA_DOW", Value(zux::eval::makeDate(2025, 3, 9))}});
    appendRecords(zux::data::OPENOM(std::nullopt, "P", std::string("\\DANE\\FK\\2025\\")), "OBRMC", records);
  }

  void openReport() {
    ASSERT_TRUE(zux::data::OPENDEFP());
    ASSERT_TRUE(zux::data::OPENOM(std::nullopt, {}, std::string("\\DANE\\FK\\2025\\")));
    ASSERT_TRUE(zux::data::OPENKSO(false));
  }

  // The body as the output dispatcher calls it, the form and the levels
  // accepted as they open; the print file's lines.
  std::vector<std::string> print(const std::string& variant, int pageLength = 200) {
    openReport();
    const std::string file = dir.file(variant + std::to_string(++printouts) + ".PRN");
    usePrintFile(file, pageLength);
    keys("{PgDn}{PgDn}");
    answerWith(zux::console::K_ESC);
    EXPECT_GT(reports::FKW_OBSZ_1(false, variant, false), 0) << variant << (seen.empty() ? "" : zux::text::toUtf8(seen.front()));
    xbase::workspace().closeAll();
    return printedLines(file);
  }

  int printouts = 0;

  // The lines from the first heading line on.
  static std::vector<std::string> body(const std::vector<std::string>& p) {
    for (std::size_t i = 0; i < p.size(); ++i)
      if (p[i].rfind("SYMBOL KONTA", 0) == 0) return {p.begin() + long(i), p.end()};
    return {};
  }
};

// Every account's seven cells of a variant, from the chart as python3-dbf reads
// it: the accounts with an opening balance or a turnover in the year, in order,
// and the report's sums.
const char* const kCellsScript = R"(import dbf, sys, glob
variant, month = sys.argv[2], int(sys.argv[3])
t = dbf.Table([p for p in glob.glob(sys.argv[1] + '*') if p.upper().endswith('/KSO.DBF')][0])
t.open(dbf.READ_ONLY)
total = [0] * 7
for r in sorted(t, key=lambda r: r['konto']):
    g = lambda n: round((r[n] or 0) * 100)
    if not any(g(f) for f in ['bown', 'boma'] + ['%s%02d' % (s, m) for s in ('wn', 'ma') for m in range(1, 14)]):
        continue
    before = [sum(g(s + '%02d' % m) for m in range(1, min(month, 14))) for s in ('wn', 'ma')]
    now = [g(s + '%02d' % month) if month <= 13 else 0 for s in ('wn', 'ma')]
    bo = [g('bown'), g('boma')]
    c = (before if variant in ('nar', 'narb') else bo) + now
    c += [bo[i] + before[i] + (now[i] if variant in ('narb', 'bob') and month < 14 else 0) for i in (0, 1)]
    c.append(bo[0] - bo[1] + before[0] - before[1] + now[0] - now[1])
    total = [a + b for a, b in zip(total, c)]
    print(r['konto'].strip(), ' '.join('%.2f' % (v / 100) for v in c))
print('RAZEM', ' '.join('%.2f' % (v / 100) for v in total))
)";

TEST_F(Reconciliation, TheSevenCellsOfEachVariantAgreeWithPython3Dbf) {
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string script = dir.file("cells.py");
  std::ofstream(script) << kCellsScript;
  // One level, the account's full length: a sum line per account and the report's.
  zux::eval::varSet("MEMSK2", Value(0.0, 2, 0));
  struct Case {
    const char* variant;
    const char* month;
    std::string title;
  } cases[] = {{"nar", "03", "OBROTY POPRZEDNIE"},
               {"bo", "03", "BO"},
               {"narb", "03", "OBROTY BIEŻĄCE"_cp},
               {"bob", "03", "BO - bieżące"_cp},
               {"narb", "13", "OBROTY BIEŻĄCE"_cp}};
  std::map<std::string, std::vector<std::vector<double>>> printed;
  for (const Case& k : cases) {
    zux::eval::varSet("MEMMM", Value(k.month));
    const std::string where = std::string(k.variant) + " " + k.month;
    std::string expected = zux::testing::runCommand("/usr/bin/python3 " + script + " " +
                                                        (dir.path() / "DANE" / "FK" / "2025").string() + "/ " +
                                                        k.variant + " " + std::to_string(std::atoi(k.month)),
                                                    &rc);
    ASSERT_EQ(rc, 0) << expected;
    std::string got;
    const std::vector<std::string> p = print(k.variant);
    const std::string title = U("ROZLICZENIE OBROTÓW - "_cp + k.title) + U(" ZA MIESIĄC "_cp) +
                              zux::text::toUtf8(zux::data::MCPRAWD(Value(k.month)));
    EXPECT_TRUE(std::any_of(p.begin(), p.end(), [&](const std::string& l) { return l.find(title) != std::string::npos; }))
        << where << " " << title;
    for (const std::string& l : p) {
      std::size_t at = l.find("RAZEM:");
      if (at == std::string::npos) continue;
      std::string account = l.substr(0, at);
      std::erase(account, '-');
      account = zux::text::trim(account);
      got += account.empty() ? "RAZEM" : account;
      std::vector<double> v = amounts(std::regex_replace(l, std::regex("- "), "-"));
      for (double x : v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " %.2f", x);
        got += buf;
      }
      got += "\n";
      printed[where].push_back(v);
    }
    EXPECT_EQ(got, expected) << where;
  }
  // "nar" and "narb" print the same first pair, and only "narb" counts the
  // month in the cumulative pair; "bo" and "bob" likewise. Account 100: opening
  // 1000 Wn, 10 Wn in month 1, 5 Ma in month 2, 7.50 Wn and 2.25 Ma in month 3.
  using V = std::vector<double>;
  EXPECT_EQ(printed["nar 03"][0], (V{10, 5, 7.5, 2.25, 1010, 5, 1010.25}));
  EXPECT_EQ(printed["narb 03"][0], (V{10, 5, 7.5, 2.25, 1017.5, 7.25, 1010.25}));
  EXPECT_EQ(printed["bo 03"][0], (V{1000, 0, 7.5, 2.25, 1010, 5, 1010.25}));
  EXPECT_EQ(printed["bob 03"][0], (V{1000, 0, 7.5, 2.25, 1017.5, 7.25, 1010.25}));
  // The account with only an opening balance: listed and counted.
  EXPECT_EQ(printed["nar 03"][3], (V{0, 0, 0, 0, 50, 0, 50}));
}

TEST_F(Reconciliation, CellSevenIsTheChartBalanceThroughTheMonth) {
  openReport();
  xbase::Area* kso = xbase::workspace().find("KSO");
  xbase::workspace().select(kso->number());
  for (kso->goTop(); !kso->eof(); kso->skip())
    for (int month : {1, 3, 13, 14})
      for (auto v : {reports::ReconciliationVariant::Earlier, reports::ReconciliationVariant::OpeningCurrent})
        EXPECT_EQ(reports::reconciliationCells(*kso, v, month)[6].number(), zux::data::KSOSALDO(month))
            << kso->get("KONTO").text() << " " << month;
}

TEST_F(Reconciliation, HeadingsAndBlocksAsWrittenByHand) {
  std::vector<std::string> p = print("nar");
  // The titles.
  const std::string period = zux::text::toUtf8(zux::data::MCPRAWD(Value("03")));
  bool title = false, range = false, kind = false;
  for (const std::string& l : p) {
    title |= l.find(U("ROZLICZENIE OBROTÓW - OBROTY POPRZEDNIE ZA MIESIĄC "_cp) + period) != std::string::npos;
    range |= l.find("Zakres kont: WSZYSTKIE     Stopnie kontroli: 12,  3,  0,  0,  0") != std::string::npos;
    kind |= l.find("Drukowane konta: WSZYSTKIE") != std::string::npos;
  }
  EXPECT_TRUE(title && range && kind);
  // K2S shows an account of the plan in the plan's own structure ("100"),
  // another in the module's ("101-  -   -"). "976" has no amount and is left
  // out; "300" has only its opening balance: no lines, counted.
  const std::string golden = U(
      R"(SYMBOL KONTA          NAZWA KONTA                                        |         OBROTY MIESIĘCZNE         |      OBROTY NARASTAJĄCE Z BO      |      SALDO      |
DOWÓD       RRRR/MM     DATA DOW IDENTYFIKATOR  TREŚĆ                    |-----------------------------------------------------------------------------------------|
                                     |  WINIEN - OBROTY POPRZEDNIE - MA  |     WINIEN      |       MA        |     WINIEN      |       MA        |                 |
-------------------------------------------------------------------------------------------------------------------------------------------------------------------|
100                   Kasa
KP/1        2025/03     25.03.09 F1              Wpłata                                    7,50
KW/1        2025/03     25.03.09 F2              Wypłata                                                     2,25
100                   RAZEM:                      10.00              5.00              7.50              2.25          1,010.00              5.00          1,010.25
-------------------------------------------------------------------------------------------------------------------------------------------------------------------
100                   Kasa
100                   RAZEM:                      10.00              5.00              7.50              2.25          1,010.00              5.00          1,010.25
===================================================================================================================================================================
101-  -   -           Kasa walutowa
KP/2        2025/03     25.03.09 F3              Waluta                                    4,00
101-  -   -           RAZEM:                       0.00              0.00              4.00              0.00              0.00              0.00              4.00
-------------------------------------------------------------------------------------------------------------------------------------------------------------------
101-  -   -
101-  -   -           RAZEM:                       0.00              0.00              4.00              0.00              0.00              0.00              4.00
===================================================================================================================================================================
201                   Odbiorcy
BK/1        2025/03     25.03.09 F4              Spłata                                                     40,00
201                   RAZEM:                      25.00              0.00              0.00             40.00             25.00            300.00          - 315.00
-------------------------------------------------------------------------------------------------------------------------------------------------------------------
201                   Rozrachunki
201                   RAZEM:                      25.00              0.00              0.00             40.00             25.00            300.00          - 315.00
===================================================================================================================================================================
300-  -   -           Materiały
300-  -   -           RAZEM:                       0.00              0.00              0.00              0.00             50.00              0.00             50.00
-------------------------------------------------------------------------------------------------------------------------------------------------------------------
300-  -   -
300-  -   -           RAZEM:                       0.00              0.00              0.00              0.00             50.00              0.00             50.00
===================================================================================================================================================================
                      RAZEM:                      35.00              5.00             11.50             42.25          1,085.00            305.00            749.25
===================================================================================================================================================================
)"_cp);
  std::string got;
  for (const std::string& l : body(p)) {
    if (l.rfind("KONIEC RAPORTU", 0) == 0) break;
    if (!l.empty()) got += l + "\n";
  }
  EXPECT_EQ(got, golden);
}

// A block longer than the page is split across pages, each page under its
// headings and within its length, no line lost.
TEST_F(Reconciliation, ABlockLongerThanThePageIsSplitAcrossPages) {
  std::vector<Line> many;
  for (int i = 1; i <= 30; ++i) many.push_back({"201", 'W', double(i), "PK/00", "F", "Linia"});
  postings(many);
  std::vector<std::string> p = print("nar", 20);
  std::vector<std::vector<std::string>> pages(1);
  for (const std::string& l : p) {
    if (l.find('\f') != std::string::npos) pages.emplace_back();
    pages.back().push_back(l);
  }
  ASSERT_GE(pages.size(), 4u);
  std::vector<double> lines;
  int pagesOf201 = 0;
  for (const auto& page : pages) {
    EXPECT_LE(page.size(), 20u);
    EXPECT_TRUE(std::any_of(page.begin(), page.end(), [](const std::string& l) { return l.rfind("SYMBOL KONTA", 0) == 0; }));
    bool has = false;
    for (const std::string& l : page)
      if (l.rfind("PK/00", 0) == 0) {
        lines.push_back(amounts(std::regex_replace(l, std::regex(","), "."))[1]);  // after the date
        has = true;
      }
    pagesOf201 += has;
  }
  std::vector<double> expected;
  for (int i = 1; i <= 30; ++i) expected.push_back(i);
  EXPECT_EQ(lines, expected);
  EXPECT_GE(pagesOf201, 2);
}

// A left form or levels dialog prints nothing and says nothing; the entry
// closes its three tables on every way out, and refuses a trial posting
// without its folder.
// An account's lines in the order of the postings' index however they were
// written: postings of one key in the order written, among postings of the
// next open month (not listed) and of another account; a deleted posting left
// out.
TEST_F(Reconciliation, TheMonthsLinesInTheirIndexOrder) {
  std::vector<Record> rows;
  for (int i = 1; i <= 30; ++i) {
    const std::string n = (i < 10 ? "Q/0" : "Q/") + std::to_string(i);
    rows.push_back({{"KONTO", Value("101")}, {"MM", Value("03")}, {"STR", Value("W")}, {"WARTOSC", Value(1.0)},
                    {"DZIENNIK", Value("DZ ")}, {"NRDOW", Value(n)}, {"DATA_K", Value(zux::eval::makeDate(2025, 3, 10))}});
    if (i % 4 == 0)
      rows.push_back({{"KONTO", Value(i % 8 ? "101" : "100")}, {"MM", Value("04")}, {"STR", Value("M")},
                      {"WARTOSC", Value(2.0)}, {"DZIENNIK", Value("DZ ")}, {"NRDOW", Value("N/" + std::to_string(i))},
                      {"DATA_K", Value(zux::eval::makeDate(2025, 4, 1))}});
  }
  appendRecords(zux::data::OPENOM(std::nullopt, "P", std::string("\\DANE\\FK\\2025\\")), "OBRMC", rows);
  ASSERT_TRUE(zux::data::OPENOM(std::nullopt, "P", std::string("\\DANE\\FK\\2025\\")));
  xbase::Area* a = xbase::workspace().find("OBRMC");
  ASSERT_EQ(deleteWhere(*a, "NRDOW", "Q/05"), 1);
  xbase::workspace().closeAll();

  std::vector<std::string> got, expected{"KP/1", "KW/1", "KP/2"};
  for (int i = 1; i <= 30; ++i)
    if (i != 5) expected.push_back((i < 10 ? "Q/0" : "Q/") + std::to_string(i));
  for (const std::string& l : print("nar"))
    for (const char* d : {"KP/", "KW/", "Q/", "N/", "BK/"})
      if (l.rfind(d, 0) == 0) got.push_back(zux::text::trim(l.substr(0, 10)));
  expected.push_back("BK/1");
  EXPECT_EQ(got, expected);
}

TEST_F(Reconciliation, ALeftDialogPrintsNothingAndTheEntryClosesItsTables) {
  const std::string file = dir.file("LEFT.PRN");
  usePrintFile(file);
  struct Case {
    const char* keys;
    const char* why;
  } cases[] = {{"{Esc}", "the range form left"}, {"{PgDn}{Esc}", "the levels left"}};
  for (const Case& k : cases) {
    openReport();
    seen.clear();
    keys(k.keys);
    answerWith(zux::console::K_ESC);
    EXPECT_EQ(reports::FKW_OBSZ_1(false, "nar", false), 0) << k.why;
    EXPECT_FALSE(saw("Brak danych do wydruku")) << k.why;
    xbase::workspace().closeAll();
  }
  EXPECT_FALSE(std::filesystem::exists(file) && !zux::testing::readFile(file).empty());
  // The entry: the output dispatcher's first destination, then the form left.
  keys("{Enter}");
  answerWith(zux::console::K_ESC);
  EXPECT_TRUE(reports::FKW_OBSZ(false, "nar"));
  EXPECT_TRUE(saw("Określ zakres wydruku."_cp));
  EXPECT_TRUE(openTables().empty());
  seen.clear();
  EXPECT_FALSE(reports::FKW_OBSZ(true, "nar"));
  EXPECT_TRUE(saw("Brak katalogu  "));
  EXPECT_TRUE(openTables().empty());
}

}  // namespace
