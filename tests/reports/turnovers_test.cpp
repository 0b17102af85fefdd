// The account turnover ledger over a small year built by code: months 1 to 4
// closed in the year's postings, months 5 and 6 open. The ledger of both tables
// walks them together (no copy), with month and account totals equal to what
// python3-dbf sums over the two tables; the empty-account rule is checked once
// per account; the month next to the line number with both open months; the
// refusal of the first month; two processes printing at once; and the orders
// and records of the tables put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <thread>

#include "data/locks.hpp"
#include "data/periods.hpp"
#include "fintools/packages.hpp"
#include "data/workdir.hpp"
#include "output/nprint.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "reports/turnovers.hpp"
#include "reports_fixture.hpp"
#include "support/fork_child.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace output = zux::output;
namespace xbase = zux::xbase;

namespace {


struct Posting {
  const char* konto;
  int mm;
  char side;
  double amount;
  const char* lp;
};

struct ChartRow {
  std::string konto;
  std::string nazwa;
  double bown, boma;
  std::vector<std::pair<int, double>> wn;  // month, Wn turnover
  bool off = false;
};

class Turnovers : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    createYearTables();
    makeUsers({{" 0", "ADMIN", "Administrator"}, {" 1", "JAN", "Jan Kowalski"}});
    zux::eval::varSet("MEMGRDEN", Value("T"));  // amounts with grosze in the current year
    zux::eval::varSet("MEMMM", Value("05"));
    zux::eval::varSet("MEMMC2", Value(true));
    chart({{"100", "Kasa", 1000, 0, {{1, 10}, {5, 1}}},
           {"201", "Odbiorcy", 0, 0, {{2, 25}, {6, 1}}},
           {"300", "Materiały"_cp, 0, 0, {}},
           {"976", "Pozabilansowe", 0, 0, {{3, 1}}, true}});
    // Months 1 to 4 in the year's postings, 5 and 6 open.
    postings("OBRROCZ", {{"100", 1, 'W', 10, "     1"},
                         {"201", 2, 'W', 25, "     2"},
                         {"201", 2, 'M', 5.5, "     3"},
                         {"100", 3, 'M', 2.25, "     4"},
                         {"976", 3, 'W', 1, "     5"}});
    postings("OBRMC", {{"100", 5, 'W', 1, "     1"}, {"201", 6, 'W', 1, "     1"}, {"100", 6, 'M', 0.75, "     2"}});
  }

  void chart(const std::vector<ChartRow>& rows) {
    ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
    xbase::Area* a = xbase::workspace().find("KSO");
    xbase::workspace().select(a->number());
    for (const ChartRow& r : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      a->put("KONTO", Value(r.konto));
      a->put("NAZWA", Value(r.nazwa));
      a->put("BOWN", Value(r.bown));
      a->put("BOMA", Value(r.boma));
      a->put("POZABILANS", Value(r.off ? "T" : " "));
      for (auto [m, v] : r.wn) a->put(std::string("WN") + (m < 10 ? "0" : "") + std::to_string(m), Value(v));
      a->commit();
      a->unlock();
    }
    xbase::workspace().closeAll();
  }
  void postings(const char* alias, const std::vector<Posting>& rows) {
    ASSERT_TRUE(zux::data::TAVOOPEN(std::string(alias) == "OBRMC" ? 133 : 134, {}, "P", nullptr,
                                    std::string("\\DANE\\FK\\2025\\")));
    xbase::Area* a = xbase::workspace().find(alias);
    xbase::workspace().select(a->number());
    for (const Posting& p : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      a->put("KONTO", Value(p.konto));
      a->put("MM", Value(std::string(p.mm < 10 ? "0" : "") + std::to_string(p.mm)));
      a->put("STR", Value(std::string(1, p.side)));
      a->put("WARTOSC", Value(p.amount));
      a->put("DZIENNIK", Value("DZ "));
      a->put("LP", Value(p.lp));
      a->put("NRDOW", Value("FV/" + std::to_string(p.mm)));
      a->put("NR_UZYTK", Value(" 1"));
      a->put("DATA_K", Value(zux::eval::makeDate(2025, p.mm, 10)));
      a->put("TRESC", Value("Opis"));
      a->commit();
      a->unlock();
    }
    xbase::workspace().closeAll();
  }
  // The tables of the ledger of both tables, on the account order.
  void openBoth() {
    ASSERT_TRUE(zux::data::OPENKSO(false));
    ASSERT_TRUE(zux::data::OPENOM(std::nullopt, {}, std::string("\\DANE\\FK\\2025\\")));
    ASSERT_TRUE(zux::data::TAVOOPEN(134, {}, {}, nullptr, std::string("\\DANE\\FK\\2025\\")));
  }

  // Both tables open, each on the account order at its first record.
  std::pair<xbase::Area*, xbase::Area*> bothAtTop() {
    openBoth();
    xbase::Area* year = xbase::workspace().find("OBRROCZ");
    xbase::Area* month = xbase::workspace().find("OBRMC");
    for (xbase::Area* a : {year, month}) {
      a->setOrder(1);
      a->goTop();
    }
    return {year, month};
  }

  static std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }

  // The money texts of a printed line as printed ("1.234,56", "." between
  // thousands), and the amounts as numbers; dates ("25.02.10") are not amounts.
  static std::vector<std::string> moneyTexts(const std::string& line) {
    std::vector<std::string> out;
    std::regex money("(-?[0-9][0-9.]*,[0-9]{2})");
    for (std::sregex_iterator i(line.begin(), line.end(), money), e; i != e; ++i) out.push_back((*i)[1]);
    return out;
  }
  static std::vector<double> amounts(const std::string& line) {
    std::vector<double> out;
    for (std::string t : moneyTexts(line)) {
      t.erase(std::remove(t.begin(), t.end(), '.'), t.end());
      std::replace(t.begin(), t.end(), ',', '.');
      out.push_back(std::stod(t));
    }
    return out;
  }

  // The selection form is accepted as it opens (PgDn): the whole range, the
  // default months, the chosen order.
  void acceptForm() { keys("{PgDn}"); }

  reports::LedgerChoice both() {
    reports::LedgerChoice c;
    c.table = reports::kBothPostings;
    reports::defaultMonths(c, std::nullopt);
    return c;
  }
};

TEST_F(Turnovers, EmptyAccountsLeftOutEachLookedUpOnce) {
  ASSERT_TRUE(zux::data::OPENKSO(false));
  struct Case {
    const char* konto;
    int last;
    bool printEmpty;
    bool printed;
  } cases[] = {
      {"100", 1, false, true},  // opening balance
      {"201", 1, false, false}, // turnover only from month 2
      {"201", 2, false, true},
      {"300", 13, false, false},
      {"300", 13, true, true},  // print-empty
      {"999", 13, true, false}, // not in the chart
  };
  for (const Case& c : cases) {
    reports::EmptyAccounts e(c.last, c.printEmpty);
    EXPECT_EQ(e.printed(c.konto), c.printed) << c.konto << " " << c.last;
  }
  // Off-balance accounts are missing from the balance-sheet order of the chart.
  xbase::workspace().find("KSO")->setOrder(3);
  EXPECT_FALSE(reports::EmptyAccounts(13, true).printed("976"));
  reports::EmptyAccounts once(13, false);
  for (int i = 0; i < 5; ++i)
    for (const char* k : {"100", "201", "300"}) once.printed(k);
  EXPECT_EQ(once.lookups(), 3);
  // The last month checked: the open months' booking month (and the next when
  // printed), else the to-month.
  reports::LedgerChoice c;
  c.table = reports::kMonthPostings;
  EXPECT_EQ(reports::lastCheckedPeriod(c), 5);
  c.nMc = 3;
  EXPECT_EQ(reports::lastCheckedPeriod(c), 6);
  c.table = reports::kYearPostings;
  c.toMonth = zux::data::MCNUMPRAWD(Value("04"));
  EXPECT_EQ(reports::lastCheckedPeriod(c), 4);
}

TEST_F(Turnovers, DefaultMonthsByTableOpenMonthsArchiveAndPresetMonth) {
  auto month = [](const char* mm) { return zux::data::MCNUMPRAWD(Value(mm)); };
  struct Case {
    int table;
    bool twoOpen, archive;
    std::optional<std::string> xmc;
    std::string from, to;
  } cases[] = {
      {reports::kYearPostings, true, false, std::nullopt, month("01"), month("04")},
      {reports::kMonthPostings, true, false, std::nullopt, month("01"), month("06")},
      {reports::kMonthPostings, false, false, std::nullopt, month("01"), month("05")},
      {reports::kBothPostings, true, false, std::nullopt, month("01"), month("06")},
      {reports::kMonthPostings, true, false, std::string("05"), month("01"), month("05")},
      {reports::kYearPostings, true, true, std::nullopt, month("01") + "   ", month("05") + "   "},
  };
  for (const Case& k : cases) {
    zux::eval::varSet("MEMMC2", Value(k.twoOpen));
    zux::eval::varSet("FKARCHIWUM", Value(k.archive));
    reports::LedgerChoice c;
    c.table = k.table;
    reports::defaultMonths(c, k.xmc);
    EXPECT_EQ(c.fromMonth, k.from) << k.table << k.twoOpen << k.archive;
    EXPECT_EQ(c.toMonth, k.to) << k.table << k.twoOpen << k.archive;
  }
}

TEST_F(Turnovers, BothTablesPrintTheYearsMonthsThenTheOpenOnesWithTheirTotals) {
  openBoth();
  xbase::Area* year = xbase::workspace().find("OBRROCZ");
  xbase::Area* month = xbase::workspace().find("OBRMC");
  year->setOrder(1);
  month->setOrder(1);
  year->goTop();
  month->goTop();
  std::string file = dir.file("WYDRUK.PRN");
  usePrintFile(file);
  reports::LedgerChoice c = both();
  EXPECT_EQ(reports::turnoverLedger(c, {year, month, ""}, false), 8);
  std::vector<std::string> p = printedLines(file);
  // One account's block as printed (the account in the module's default
  // structure picture, its empty segments kept).
  const std::string golden = R"(2.   201-  -   -          Odbiorcy                    BILANS OTWARCIA:                   0,00                0,00
luty/2025
      DZ /     2 FV/2             0 25.02.10   .  .     .  .                   Opis                            JAN                    25,00
      DZ /     3 FV/2             0 25.02.10   .  .     .  .                   Opis                            JAN                                       5,50
                                                                                  ---------------------------------------------------------------------------
                                                                               razem luty/2025                                        25,00              5,50
czerwiec/2025
      DZ /     1 FV/6             0 25.06.10   .  .     .  .                   Opis                            JAN                     1,00
                                                                                  ---------------------------------------------------------------------------
                                                                               razem czerwiec/2025                                     1,00              0,00
                                                                   ------------------------------------------------------------------------------------------
                                                               razem konto 201:                                                       26,00              5,50
)";
  std::string block;
  bool in = false;
  for (const std::string& l : p) {
    in = in || l.rfind("2.   201", 0) == 0;
    if (in) block += l + "\n";
    if (l.find("razem konto 201:") != std::string::npos) break;
  }
  EXPECT_EQ(block, golden);
  // Accounts in order, each month's lines under its name, the year's first.
  std::vector<std::string> order;
  for (const std::string& l : p) {
    if (l.find("BILANS OTWARCIA:") != std::string::npos) order.push_back(l.substr(0, 9));
    else if (l.find("razem ") != std::string::npos && l.find("razem konto") == std::string::npos) {
      std::vector<double> v = amounts(l);
      order.push_back("  " + std::to_string(std::lround(v[0] * 100)) + "/" + std::to_string(std::lround(v[1] * 100)));
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"1.   100-", "  1000/0", "  0/225", "  100/0", "  0/75",  //
                                             "2.   201-", "  2500/550", "  100/0",                    //
                                             "3.   976-", "  100/0"}));
  EXPECT_EQ(amounts(matching(p, "razem konto 100:")[0]), (std::vector<double>{11, 3}));
  EXPECT_EQ(amounts(matching(p, "razem konto 201:")[0]), (std::vector<double>{26, 5.5}));
  EXPECT_EQ(amounts(matching(p, "RAZEM:")[0]), (std::vector<double>{38, 8.5}));
  // The opening balance on the account's header line.
  EXPECT_EQ(amounts(matching(p, "Kasa")[0]), (std::vector<double>{1000, 0}));
  EXPECT_NE(matching(p, "(P) Pozabilansowe").size(), 0u);
  EXPECT_EQ(matching(p, U("Wydruk obrotów roku księgowego "_cp) + zux::text::toUtf8(zux::data::MCNUMPRAWD(Value("01")))).size(), 1u);
  EXPECT_EQ(matching(p, "Zakres kont: WSZYSTKIE").size(), 1u);
  EXPECT_EQ(matching(p, "Drukowane konta: WSZYSTKIE    Pomijanie kont z zerowym saldem, obrotami i BO").size(), 1u);
  EXPECT_EQ(matching(p, "300").size(), 0u);
  // A line: journal and number, document, entry, date, description, the user's login.
  std::vector<std::string> line = matching(p, "DZ /     3");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_NE(line[0].find("FV/2"), std::string::npos) << line[0];
  EXPECT_NE(line[0].find(zux::eval::dtoc(zux::eval::makeDate(2025, 2, 10))), std::string::npos) << line[0];
  EXPECT_NE(line[0].find(" JAN "), std::string::npos) << line[0];
}

// To a spreadsheet: no titles, headings or month and report totals; each
// account's header a row of cells with the opening balance in the last two; the
// lines in the widened journal and document columns.
TEST_F(Turnovers, ASpreadsheetTakesTheAccountRowsAndTheLinesOnly) {
  struct Sheet : output::CellExporter {
    Sheet() { output::addExporter(this); }
    ~Sheet() override { output::removeExporter(this); }
    bool hidden() const override { return false; }
    bool csv() const override { return false; }
    void row(const std::vector<std::string>& c) override { rows.push_back(c); }
    std::vector<std::vector<std::string>> rows;
  } sheet;
  auto [year, month] = bothAtTop();
  usePrintFile(dir.file("WYDRUK.PRN"));
  EXPECT_EQ(reports::turnoverLedger(both(), {year, month, ""}, false), 8);
  std::vector<std::vector<std::string>> headers, postings;
  for (const auto& r : sheet.rows) {
    std::string all;
    for (const std::string& c : r) all += c + "|";
    EXPECT_EQ(all.find("razem"), std::string::npos) << all;
    EXPECT_EQ(all.find("RAZEM"), std::string::npos) << all;
    EXPECT_EQ(all.find("Wydruk"), std::string::npos) << all;
    EXPECT_EQ(all.find("Dziennik"), std::string::npos) << all;
    (r.size() > 8 && r[8] == "BILANS OTWARCIA:" ? headers : postings).push_back(r);
  }
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(postings.size(), 8u);
  const std::vector<std::string> kasa = headers[0];
  ASSERT_EQ(kasa.size(), 13u);
  EXPECT_EQ(zux::text::trim(kasa[0]), "1.");
  EXPECT_EQ(zux::text::trim(kasa[1]).rfind("100", 0), 0u) << kasa[1];
  EXPECT_EQ(zux::text::trim(kasa[2]), "Kasa");
  for (std::size_t i : {3, 4, 5, 6, 7, 9, 10}) EXPECT_EQ(zux::text::trim(kasa[i]), "") << i;
  // The opening balance as number cells, not the printed picture with its separators.
  EXPECT_EQ(zux::text::trim(kasa[11]), "1000.00");
  EXPECT_EQ(zux::text::trim(kasa[12]), "0.00");
  EXPECT_TRUE(headers[2][1].ends_with("(P)")) << headers[2][1];
  // The journal column 10 wider and the document column 25 wider than on paper.
  const std::vector<std::string>& first = postings[0];
  ASSERT_GT(first.size(), 2u);
  EXPECT_EQ(zux::text::trim(first[1]), "DZ /     1");
  EXPECT_EQ(first[1].size(), 3u + 7 + 10);
  EXPECT_EQ(first[2].size(), std::size_t(zux::data::dlD() + 25));
}

// The amounts add in grosze: the widest N17.2 amount prints to the grosz in its
// line, the opening balance and the totals, and a long column of cents under a
// large amount adds to the grosz (numbers would lose a fraction of a grosz at
// every step there).
TEST_F(Turnovers, AmountsAddInGroszeUpToTheWidestAmount) {
  const double placeholder = 12345678901234.56;
  std::vector<Posting> added{{"401", 5, 'W', placeholder, "     7"}, {"402", 6, 'M', 1e13, "     8"}};
  for (int i = 0; i < 500; ++i) added.push_back({"402", 6, 'M', 0.01, "     9"});
  chart({{"401", "Najszersza kwota", placeholder, 0, {}}, {"402", "Grosze", 0, 0, {{6, 1}}}});
  postings("OBRMC", added);
  replaceInYearTables("12345678901234.56", "99999999999999.99");
  struct Case {
    std::string line;
    std::vector<std::string> money;
  } cases[] = {
      {"      DZ /     7", {"99.999.999.999.999,99"}},
      {"razem konto 401: ", {"99.999.999.999.999,99", "0,00"}},
      {"razem konto 402: ", {"0,00", "10.000.000.000.005,00"}},
      {U("razem czerwiec/2025"_cp), {"0,00", "10.000.000.000.005,00"}},
      {"RAZEM: ", {"100.000.000.000.037,99", "10.000.000.000.013,50"}},
  };
  auto [year, month] = bothAtTop();
  std::string file = dir.file("WYDRUK.PRN");
  usePrintFile(file);
  reports::turnoverLedger(both(), {year, month, ""}, false);
  std::vector<std::string> p = printedLines(file);
  for (const Case& c : cases) {
    std::vector<std::string> found = matching(p, c.line);
    ASSERT_FALSE(found.empty()) << c.line;
    // The amounts end the line (a posting line has its dates before them).
    std::vector<std::string> money = moneyTexts(found.back());
    money.erase(money.begin(), money.end() - long(std::min(money.size(), c.money.size())));
    EXPECT_EQ(money, c.money) << found.back();
  }
  std::vector<std::string> header = matching(p, "Najszersza kwota");
  ASSERT_EQ(header.size(), 1u);
  EXPECT_EQ(moneyTexts(header[0]), (std::vector<std::string>{"99.999.999.999.999,99", "0,00"})) << header[0];
}

// A posting's line from whatever its fields hold: the login of each user
// number (several in one run, one that the users table lacks), a side written
// in lower case, a negative amount and entry number, blank and given dates, the
// contra account when the settings show it, an invoice and a description
// filling their fields.
TEST_F(Turnovers, APostingsLineShowsWhatItsFieldsHold) {
  zux::eval::varSet("MEMKONTOP", Value("T"));
  struct Line {
    const char* user;
    const char* side;
    double amount;
    double entry;
    const char* kontop;
    const char* faktura;
    std::string tresc;
  } rows[] = {
      {" 1", "w", -12.5, -12345, "201", "FA/2025/000001", "Opis na całą szerokość pola 30"_cp},
      {" 7", "M", 0.01, 999999, "", "", ""},
      {" 0", " ", 1234567.89, 0, "100", "", "Opis"},
  };
  ASSERT_TRUE(zux::data::TAVOOPEN(133, {}, "P", nullptr, std::string("\\DANE\\FK\\2025\\")));
  xbase::Area* a = xbase::workspace().find("OBRMC");
  xbase::workspace().select(a->number());
  int lp = 11;
  for (const Line& r : rows) {
    ASSERT_TRUE(zux::data::ADDREC(false));
    a->put("KONTO", Value("201"));
    a->put("MM", Value("06"));
    a->put("STR", Value(r.side));
    a->put("WARTOSC", Value(r.amount));
    a->put("DZIENNIK", Value("BK "));
    a->put("LP", Value(std::to_string(lp++)));
    a->put("NRDOW", Value("WB/6"));
    a->put("NR_POZ", Value(r.entry));
    a->put("NR_UZYTK", Value(r.user));
    a->put("DATA_K", Value(zux::eval::makeDate(2025, 6, 30)));
    if (r.amount > 1) a->put("DATA_DOW", Value(zux::eval::makeDate(2025, 6, 1)));
    a->put("KONTOP", Value(r.kontop));
    a->put("FAKTURA", Value(r.faktura));
    a->put("TRESC", Value(r.tresc));
    a->commit();
    a->unlock();
  }
  xbase::workspace().closeAll();
  auto [year, month] = bothAtTop();
  std::string file = dir.file("WYDRUK.PRN");
  usePrintFile(file);
  reports::turnoverLedger(both(), {year, month, ""}, false);
  const std::vector<std::string> lines = matching(printedLines(file), "BK /");
  const std::vector<std::string> golden = {
      U("      BK /11     WB/6        -12345 25.06.30   .  .     .  .   FA/2025/000001  Opis na całą szerokość pola 30  "_cp
        "JAN        201-  -   -                  -12,50"_cp),
      "      BK /12     WB/6        999999 25.06.30   .  .     .  .                                                   "
      "????????                                                    0,01",
      "      BK /13     WB/6             0 25.06.30 25.06.01   .  .                   Opis                            "
      "ADMIN      100-  -   -                              1.234.567,89",
  };
  EXPECT_EQ(lines, golden);
}

// A line's amount in whatever amount picture the settings hold, as the plain
// formatting writes it: the usual pictures, one not European, one with dollar
// signs and one without decimals (not laid out by the line's own format), the
// negative just under a thousand, a grosz either way, amounts wider than the
// picture.
TEST_F(Turnovers, ALinesAmountFollowsTheAmountPictureWhateverItIs) {
  const double amounts[] = {-709,           0.01,           -0.01,           1234567.89, -12345678.9,
                            99999999999.99, -9999999999999.99, 99999999999999.99};
  ASSERT_TRUE(zux::data::TAVOOPEN(133, {}, "P", nullptr, std::string("\\DANE\\FK\\2025\\")));
  xbase::Area* a = xbase::workspace().find("OBRMC");
  xbase::workspace().select(a->number());
  int lp = 11;
  for (double amount : amounts) {
    ASSERT_TRUE(zux::data::ADDREC(false));
    a->put("KONTO", Value("201"));
    a->put("MM", Value("06"));
    a->put("STR", Value("M"));
    a->put("WARTOSC", Value(amount));
    a->put("DZIENNIK", Value("BK "));
    a->put("LP", Value(std::to_string(lp++)));
    a->put("DATA_K", Value(zux::eval::makeDate(2025, 6, 30)));
    a->commit();
    a->unlock();
  }
  xbase::workspace().closeAll();
  int run = 0;
  for (const char* picture : {"@E 99,999,999,999.99", "99,999,999,999.99", "@E 9,999.99", "@E $,$$9.99",
                              "@E 99999999999999.99", "@E 999,999,999"}) {
    SCOPED_TRACE(picture);
    zux::eval::varSet("MEMWAR", Value(picture));
    auto [year, month] = bothAtTop();
    std::string file = dir.file("WYDRUK" + std::to_string(++run) + ".PRN");
    usePrintFile(file);
    reports::turnoverLedger(both(), {year, month, ""}, false);
    xbase::workspace().closeAll();
    const std::vector<std::string> lines = matching(printedLines(file), "BK /");
    ASSERT_EQ(lines.size(), std::size(amounts));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string plain =
          reports::europeanMoney(xbase::Money::fromNumber(amounts[i]), zux::data::n2sfkkPicture(picture));
      // The credit column is the last: the line ends in the amount after a blank.
      const std::string& l = lines[i];
      ASSERT_GT(l.size(), plain.size()) << l;
      EXPECT_EQ(l.substr(l.size() - plain.size() - 1), " " + plain) << amounts[i];
    }
  }
}

TEST_F(Turnovers, TheTotalsAgreeWithPython3DbfOverBothTables) {
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::string script = dir.file("sums.py");
  {
    std::ofstream f(script);
    f << "import dbf, sys, glob\n"
         "sums = {}\n"
         "for name in ('OBRROCZ.DBF', 'OBRMC.DBF'):\n"
         "    t = dbf.Table([p for p in glob.glob(sys.argv[1] + '*') if p.upper().endswith('/' + name)][0])\n"
         "    t.open(dbf.READ_ONLY)\n"
         "    for r in t:\n"
         "        s = sums.setdefault(r['konto'].strip(), [0, 0])\n"
         "        s[0 if r['str'].strip() == 'W' else 1] += r['wartosc']\n"
         "for k in sorted(sums):\n"
         "    print('%s %.2f %.2f' % (k, sums[k][0], sums[k][1]))\n"
         "print('RAZEM %.2f %.2f' % (sum(s[0] for s in sums.values()), sum(s[1] for s in sums.values())))\n";
  }
  std::string expected = zux::testing::runCommand(
      "/usr/bin/python3 " + script + " " + (dir.path() / "DANE" / "FK" / "2025").string() + "/", &rc);
  ASSERT_EQ(rc, 0) << expected;
  auto [year, month] = bothAtTop();
  std::string file = dir.file("WYDRUK.PRN");
  usePrintFile(file);
  reports::turnoverLedger(both(), {year, month, ""}, false);
  std::vector<std::string> p = printedLines(file);
  std::string got;
  for (const std::string& l : matching(p, "razem konto ")) {
    std::size_t at = l.find("razem konto ") + 12;
    std::vector<double> v = amounts(l);
    char buf[100];
    std::snprintf(buf, sizeof buf, "%s %.2f %.2f\n", l.substr(at, l.find(':', at) - at).c_str(), v[0], v[1]);
    got += buf;
  }
  std::vector<double> total = amounts(matching(p, "RAZEM:")[0]);
  char buf[100];
  std::snprintf(buf, sizeof buf, "RAZEM %.2f %.2f\n", total[0], total[1]);
  EXPECT_EQ(got + buf, expected);
}

TEST_F(Turnovers, BothOpenMonthsNumberedMonthlyShowTheMonthNextToTheLine) {
  zux::eval::varSet("MEMNUMDZ", Value("M"));
  ASSERT_TRUE(zux::data::OPENKSO(false));
  ASSERT_TRUE(zux::data::OPENOM(std::nullopt, {}, std::string("\\DANE\\FK\\2025\\")));
  xbase::Area* month = xbase::workspace().find("OBRMC");
  struct Case {
    int nMc;
    const char* numbering;
    bool shown;
  } cases[] = {{3, "M", true}, {1, "M", false}, {3, "R", false}};
  for (const Case& k : cases) {
    zux::eval::varSet("MEMNUMDZ", Value(k.numbering));
    month->goTop();
    std::string file = dir.file("M" + std::to_string(k.nMc) + k.numbering + ".PRN");
    usePrintFile(file);
    reports::LedgerChoice c;
    c.table = reports::kMonthPostings;
    c.nMc = k.nMc;
    reports::turnoverLedger(c, {month, nullptr, ""}, false);
    std::vector<std::string> p = printedLines(file);
    std::string june = zux::text::toUtf8(zux::data::MCNUMPRAWD(Value("06")));
    EXPECT_EQ(matching(p, "DZ /     2 " + june).size(), k.shown ? 1u : 0u) << k.nMc << k.numbering;
    EXPECT_EQ(matching(p, "Dziennik   RRRR/MM").size(), k.shown ? 1u : 0u) << k.nMc << k.numbering;
    // No month groups for the open months' table.
    EXPECT_EQ(matching(p, "razem " + zux::text::toUtf8(zux::data::MCPRAWD(Value("05")))).size(), 0u);
  }
}

TEST_F(Turnovers, TheBodyRefusesTheFirstMonthAndPutsOrdersAndRecordsBack) {
  openBoth();
  zux::eval::varSet("MEMMM", Value("01"));
  answerWith(zux::console::K_ESC);
  EXPECT_EQ(reports::DRUKOBR1(false, reports::kYearPostings, false), 0);
  EXPECT_TRUE(saw("Zestawienie działa dla miesięcy następnych"_cp));
  EXPECT_TRUE(calls.empty());

  zux::eval::varSet("MEMMM", Value("05"));
  xbase::Area* year = xbase::workspace().find("OBRROCZ");
  xbase::Area* kso = xbase::workspace().find("KSO");
  year->setOrder(3);
  year->goTo(2);
  kso->setOrder(2);
  kso->goTo(3);
  int indexes = year->orderCount();
  std::string file = dir.file("WYDRUK.PRN");
  usePrintFile(file);
  acceptForm();
  EXPECT_EQ(reports::DRUKOBR1(false, reports::kBothPostings, false), 8);
  EXPECT_EQ(year->order(), 3);
  EXPECT_EQ(year->recno(), 2u);
  EXPECT_EQ(year->orderCount(), indexes);
  EXPECT_EQ(kso->order(), 2);
  EXPECT_EQ(kso->recno(), 3u);
  EXPECT_EQ(xbase::workspace().find("OBRMC")->orderCount(), 3);
  // The form was the merged table's: its month bounds, not the open months' buttons.
  EXPECT_EQ(zux::text::trim(reports::chosenFromMonth()), "2025/01");
  EXPECT_EQ(reports::accountRange().table, reports::kChartTable);
  std::vector<std::string> p = printedLines(file);
  EXPECT_EQ(amounts(matching(p, "RAZEM:")[0]), (std::vector<double>{38, 8.5}));
}

// Two processes started from one (so sharing its work folder) print the ledger,
// with its range query, and a report in strips at once: each gets its own
// range index and strip files, both print right, nothing is left behind.
TEST_F(Turnovers, TwoProcessesPrintingAtOnceBothRight) {
  acceptForm();
  xbase::workspace().closeAll();
  (void)zux::data::workFolder();  // made before the fork: both processes share it
  auto run = [this](const std::string& name) {
    return [this, name] {
      openBoth();
      std::string file = dir.file(name);
      usePrintFile(file);
      double n = reports::DRUKOBR1(false, reports::kBothPostings, false);
      xbase::workspace().closeAll();
      std::vector<std::string> p = printedLines(file);
      std::vector<std::string> total = matching(p, "RAZEM:");
      bool ledger = n == 8 && total.size() == 1 && amounts(total[0]) == std::vector<double>{38, 8.5} &&
                    matching(p, "razem konto ").size() == 3;
      // 500 items of 250 columns in two strips, each line of this process's own.
      std::string strips = dir.file("S" + name);
      output::restorePrintTarget(output::PrintTarget{strips, ""});
      const std::string line(250, name[0]);
      auto w = output::NPRINTNEW([&line](output::NPRINT& w, const Value& item) {
        if (!item.isNil()) w.ADDLINE(Value(line));
      });
      w->ADDDIVIDER(120);
      std::vector<Value> items(500, Value(1));
      w->AREXECUTE(items);
      std::string all = zux::testing::readFile(strips);
      std::size_t own = 0;
      for (std::size_t at = 0; (at = all.find(std::string(100, name[0]), at)) != std::string::npos; at += 100) ++own;
      return ledger && w->RECCOUNT() == 500 && own == 1000 &&
             all.find(std::string(10, name[0] == 'A' ? 'B' : 'A')) == std::string::npos;
    };
  };
  zux::testing::Child a({run("A.PRN")}), b({run("B.PRN")});
  bool okA = false, okB = false;
  std::thread ta([&] { okA = a.step(); });
  std::thread tb([&] { okB = b.step(); });
  ta.join();
  tb.join();
  EXPECT_TRUE(okA);
  EXPECT_TRUE(okB);
  for (const auto& e : std::filesystem::directory_iterator(zux::data::workFolder())) {
    std::string n = e.path().filename().string();
    if (n.rfind("szukrob", 0) == 0 || n.rfind("$", 0) == 0) ADD_FAILURE() << "left in the work folder: " << n;
  }
}

}  // namespace
