// The cash-report document check: a number posted in the period of its booking
// date (a year starting in April), an unknown journal, line faults, an
// unbalanced document and cost circle; the sums of the cash program's lines.
#include <gtest/gtest.h>

#include "booking/check/check.hpp"
#include "booking_fixture.hpp"
#include "data/creation.hpp"
#include "data/openers.hpp"
#include "data/workdir.hpp"
#include "platform/xbase/area.hpp"
#include "support/print_file.hpp"

namespace zux::booking::test {
namespace {

using testing::PackageLine;

const std::string kCash = "1000000000001";
const std::string kSale = "7000000000001";
const std::string kCost = "4010000000001";

class CashCheck : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    // A fiscal year from April: April is period 01.
    eval::varSet("MEMMC", Value("202604"));
    eval::varSet("MEMKOSZ", Value(false));
    eval::varSet("MEMFAK", Value(false));
    eval::varSet("MOBWSPFK", Value(false));
    eval::varSet("RKB_MEMDEKR0", Value(false));
    eval::varSet("RKB_MEMEMPTRE", Value(false));
    // K1 is posted in period 01 (April); its document is checked in April.
    ledger.postings(false, {{"01", "DZ ", 1, "K1", 1, 1, 'W', kCash, 10, day(10, 4), day(10, 4)}});
    ledger.postings(true, {});  // the year's postings brought to their template
  }
  static std::vector<PackageLine> doc(const std::string& nr, double amount = 100) {
    return {{nr, 1, 1, 2, 'W', kCash, amount, day(12, 4), day(12, 4), "DZ ", " 0", "wplata"},
            {nr, 1, 2, 1, 'M', kSale, amount, day(12, 4), day(12, 4), "DZ ", " 0", "wplata"}};
  }
  // The check of the package's first document, interactive (a fresh fault
  // table), never printing; the verdict.
  bool check(const std::vector<PackageLine>& lines, bool show = false) {
    std::string folder = ledger.packageFolder("KASA");
    std::filesystem::remove_all(testing::LedgerYear::host(folder));
    folder = ledger.packageFolder("KASA");
    ledger.package(folder, lines);
    data::setPackageFolder(folder);
    EXPECT_TRUE(data::OPENPACZ(false, std::string("PACZKA"), "", folder));
    xbase::workspace().find("PACZKA")->goTop();
    bool ok = POPRD(show, true);
    xbase::workspace().closeAll();
    return ok;
  }
  // The fault table's rows: document|journal|position/line|code|debit|credit.
  std::vector<std::string> faults() {
    std::vector<std::string> out;
    for (const auto& r : rows(data::workTableFolder(), "BLDEK.DBF", {"NRDOW", "DZIENNIK", "NR_POZ", "KOL_POZ", "WSK", "WARTOSCWN", "WARTOSCMA"}))
      out.push_back(text::rtrim(r[0]) + "|" + r[1] + "|" + r[2] + "/" + r[3] + "|" + r[4] + "|" + r[5] + "|" + r[6]);
    return out;
  }
};

TEST_F(CashCheck, DocumentsAndTheirFaults) {
  auto with = [](std::vector<PackageLine> lines, const std::function<void(std::vector<PackageLine>&)>& change) {
    change(lines);
    return lines;
  };
  struct Case {
    const char* what;
    std::vector<PackageLine> lines;
    bool zeroAllowed;
    bool passes;
    std::vector<std::string> faults;
  } cases[] = {
      {"a right document", doc("K2"), false, true, {}},
      // The fiscal period of 12 April is 01, where K1 is posted.
      {"a number posted in the period of the booking date", doc("K1"), false, false, {"K1|DZ |0/0|1|0|0"}},
      {"an unknown journal", with(doc("K2"), [](auto& l) { l[0].journal = l[1].journal = "XX "; }), false, false,
       {"K2|XX |0/0|2|0|0"}},
      {"a zero amount and an empty description",
       with(doc("K2", 0), [](auto& l) { l[1].tresc = ""; }), false, false, {"K2|DZ |1/1|14|0|0", "K2|DZ |1/2|14|0|0", "K2|DZ |1/2|13|0|0"}},
      {"a zero amount the cash program allows", doc("K2", 0), true, true, {}},
      {"an unbalanced document", with(doc("K2"), [](auto& l) { l[1].amount = 99.99; }), false, false,
       {"K2|DZ |0/0|7|100|99"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eval::varSet("RKB_MEMDEKR0", Value(c.zeroAllowed));
    alerts.clear();
    EXPECT_EQ(check(c.lines), c.passes);
    EXPECT_EQ(faults(), c.faults);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back(), c.passes ? "Dowód poprawny."_cp : "Dowód niepoprawny! Czy drukować błędy ?"_cp);
  }
}

// An unbalanced cost circle: accepted with "KONTYNUACJA KONTROLI" the check
// passes; refused it records fault 5 with the three sums.
TEST_F(CashCheck, TheCostCircleAcceptedOrRefused) {
  eval::varSet("MEMKOSZ", Value(true));
  auto lines = doc("K2");
  lines[0].konto = kCost;
  for (int answer : {1, 2}) {
    SCOPED_TRACE(answer);
    // The balance box, then the cost box.
    answers = {0, answer};
    alerts.clear();
    buttonSets.clear();
    EXPECT_EQ(check(lines, true), answer == 1);
    ASSERT_GE(alerts.size(), 2u);
    EXPECT_NE(alerts[0].find(" są równe; sumy poprawne."_cp), std::string::npos);
    EXPECT_EQ(alerts[1].rfind("1) KONTA 400 - 489 (WN):" + K2ST(100) + "   KOSZTY NIEZBILANSOWANE ;", 0), 0u) << alerts[1];
    EXPECT_EQ(buttonSets[1], (std::vector<std::string>{"KONTYNUACJA KONTROLI", "REZYGNACJA"}));
    auto s = rows(data::workTableFolder(), "BLDEK.DBF", {"WSK", "S4", "S490", "S56"});
    if (answer == 1) EXPECT_TRUE(s.empty());
    else EXPECT_EQ(s, (std::vector<std::vector<std::string>>{{"5", "100", "0", "0"}}));
  }
}

TEST_F(CashCheck, ThePrintoutLinesByFaultCode) {
  CashFault posted{.nrdow = "K1      ", .dziennik = "DZ ", .journalName = "Dziennik glowny", .code = 1,
                   .dataDow = day(12, 4)};
  CashFault unbalanced = posted;
  unbalanced.code = 7;
  unbalanced.wn = Money::fromNumber(100);
  unbalanced.ma = Money::fromNumber(99.99);
  CashFault zero = posted;
  zero.nrdow = "K2      ";
  zero.code = 14;
  zero.nrPoz = 3;
  zero.kolPoz = 2;
  std::vector<std::string> l = cashFaultLines({posted, unbalanced, zero});
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[0], "RAPORT BŁĘDÓW DOWODÓW"_cp);
  EXPECT_EQ(text::rtrim(l[1]), "NR POZ.           WARTOŚĆ WN       WARTOŚĆ MA OPIS BŁĘDU"_cp);
  EXPECT_EQ(l[2], std::string(95, '-'));
  EXPECT_EQ(l[3], "dowód nr:K1       dziennik:DZ  Dziennik glowny data dowodu:"_cp + eval::dtoc(day(12, 4)));
  EXPECT_EQ(text::rtrim(l[4]), "0" + std::string(45, ' ') + "Błędny numer dowodu-już jest zaksięgowany"_cp);
  EXPECT_EQ(text::rtrim(l[5]), "                      100.00            99.99 " + "Niezbilansowany dowód"_cp);
  EXPECT_EQ(l[6], std::string(95, '-'));
  EXPECT_EQ(text::rtrim(l[8]), "3/2                     0.00             0.00 " + "Wartość powinna być różna od zera."_cp);
  for (const std::string& line : {l[4], l[5], l[8]}) EXPECT_EQ(line.size(), 95u);
}

// "TAK" to printing the faults sends them through the page-strip writer into
// the print file: the title, the heads, the document's line and each fault.
TEST_F(CashCheck, TheFaultsArePrintedIntoThePrintFile) {
  auto lines = doc("K2", 0);
  lines[1].tresc = "";
  answers = {1};
  bool ok = true;
  std::string held = testing::printedTo(root.file("RAPORT.PRN"), [&] { ok = check(lines); });
  EXPECT_FALSE(ok);
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), "Dowód niepoprawny! Czy drukować błędy ?"_cp);
  EXPECT_EQ(testing::missingInOrder(held, {"RAPORT BŁĘDÓW DOWODÓW"_cp, "NR POZ.           WARTOŚĆ WN       WARTOŚĆ MA OPIS BŁĘDU"_cp,
                                  std::string(95, '-'),
                                  "dowód nr:K2       dziennik:DZ "_cp,
                                  "1/1                     0.00             0.00 Wartość powinna być różna od zera."_cp,
                                  "1/2                     0.00             0.00 Wartość powinna być różna od zera."_cp,
                                  "1/2                     0.00             0.00 Puste pole Treść."_cp}),
            "")
      << text::toUtf8(held);
}

// SUM_DOW over the cash program's lines (DEKR) of the report (RKASOWY): the
// kind, the report's identifier and the year of its last day choose the lines.
TEST_F(CashCheck, SumsOfTheCashProgramsLines) {
  std::string dir = testing::LedgerYear::host("\\KASA\\");
  std::filesystem::create_directories(dir);
  xbase::Workspace::create(dir + "DEKR.DBF", {{"RODZDEKR", 'C', 1, 0}, {"NRDOW", 'C', 8, 0}, {"DATA_DOW", 'D', 8, 0},
                                              {"STR", 'C', 1, 0}, {"WARTOSC", 'N', 17, 2}});
  xbase::Workspace::create(dir + "RAPORT.DBF", {{"IDENT", 'C', 8, 0}, {"DZIENNIK", 'C', 3, 0}, {"ODDATY", 'D', 8, 0},
                                                {"DODATY", 'D', 8, 0}});
  xbase::workspace().select(0);
  xbase::Area& r = xbase::workspace().use(dir + "RAPORT.DBF", {.alias = "RKASOWY"});
  r.append();
  r.put("IDENT", Value("RK1"));
  r.put("DODATY", Value(day(30, 4)));
  r.commit();
  xbase::workspace().select(0);
  xbase::Area& d = xbase::workspace().use(dir + "DEKR.DBF", {.alias = "DEKR"});
  struct Row {
    const char *kind, *nr;
    eval::Date date;
    const char* side;
    double amount;
  } lines[] = {{"R", "RK1", day(2, 4), "W", 10.10}, {"R", "RK1", day(3, 4), "M", 0.20},
               {"R", "RK1", day(3, 4), "W", 5.01},  {"X", "RK1", day(3, 4), "W", 7},
               {"R", "RK2", day(3, 4), "W", 7},     {"R", "RK1", day(3, 4, 2025), "W", 7}};
  for (const Row& l : lines) {
    d.append();
    d.put("RODZDEKR", Value(l.kind));
    d.put("NRDOW", Value(l.nr));
    d.put("DATA_DOW", Value(l.date));
    d.put("STR", Value(l.side));
    d.put("WARTOSC", Value(l.amount));
  }
  d.commit();
  d.goTo(2);
  Money wn, ma;
  SUM_DOW("R", wn, ma);
  EXPECT_EQ(wn.text(), "            15.11");
  EXPECT_EQ(ma.text(), "             0.20");
  EXPECT_EQ(d.recno(), 2u);
  EXPECT_EQ(K2ST(1234567.5), "     1,234,567.50");
}

}  // namespace
}  // namespace zux::booking::test
