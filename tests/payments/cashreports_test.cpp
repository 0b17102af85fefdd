// Cash reports of the document turnover as the suite's cash modules call them
// by name: the report a document joins found or made with its balance carried
// to the desk's later reports, a change of a document's amount carried on to
// the following years, the refusals, a report held on another workstation (a
// second process), the payout rate, the turnovers counted again, and the
// ledger entries of a cash document. Tables read back with python3-dbf.
#include <sstream>

#include "payments/cashreports.hpp"
#include "platform/eval/format.hpp"
#include "support/fork_child.hpp"
#include "turnover_fixture.hpp"
#include "ui/screen_rows.hpp"

namespace paytest {
namespace {

using namespace zux::literals;
namespace pay = zux::payments;
namespace eval = zux::eval;

// The rows of the fixture, so that a test names only what changed.
const std::vector<std::string> kBefore = {
    "'K01001'|datetime.date(2024, 1, 1)|datetime.date(2024, 1, 31)|0.0|1000.0|0.0|0.0",
    "'K01002'|datetime.date(2024, 2, 1)|datetime.date(2024, 2, 29)|1000.0|0.0|200.0|1000.0",
    "'K01003'|datetime.date(2024, 3, 1)|datetime.date(2024, 3, 31)|800.0|50.0|0.0|800.0",
    "'K01001'|datetime.date(2025, 1, 1)|datetime.date(2025, 1, 31)|850.0|0.0|0.0|850.0",
    "'K02001'|datetime.date(2024, 1, 1)|datetime.date(2024, 1, 31)|0.0|70.0|0.0|0.0",
};

TEST_F(CashReports, ADebitRaisesTheLaterReportsOfTheYearOnly) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  eval::publicVar("dDay");
  eval::varSet("dDay", date(2024, 1, 15));
  // The month's report: the reference date is the first of January.
  ASSERT_TRUE(call("RK1FIND('K01', dDay, @cId, .T., 100, .T.)").logical());
  EXPECT_EQ(eval::varGet("cId").text(), "K01001");
  xbase::Area& r = area("RKASOWY");
  EXPECT_EQ(r.recno(), 1u);
  EXPECT_TRUE(r.lockedRecords().empty());
  std::vector<std::string> want = kBefore;
  want[0] = "'K01001'|datetime.date(2024, 1, 1)|datetime.date(2024, 1, 31)|0.0|1100.0|0.0|0.0";
  want[1] = "'K01002'|datetime.date(2024, 2, 1)|datetime.date(2024, 2, 29)|1100.0|0.0|200.0|1000.0";
  want[2] = "'K01003'|datetime.date(2024, 3, 1)|datetime.date(2024, 3, 31)|900.0|50.0|0.0|800.0";
  EXPECT_EQ(reports(), want);
  // A credit into February's report lowers March's opening balance only.
  eval::varSet("dDay", date(2024, 2, 20));
  ASSERT_TRUE(call("RK1FIND('K01', dDay, @cId, .F., 40, .T.)").logical());
  EXPECT_EQ(eval::varGet("cId").text(), "K01002");
  want[1] = "'K01002'|datetime.date(2024, 2, 1)|datetime.date(2024, 2, 29)|1100.0|0.0|240.0|1000.0";
  want[2] = "'K01003'|datetime.date(2024, 3, 1)|datetime.date(2024, 3, 31)|860.0|50.0|0.0|800.0";
  EXPECT_EQ(reports(), want);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(CashReports, ADateBeforeAClosedLaterReportIsRefused) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  setField("RKASOWY", 3, "UZ_ZAMYK", Value(" 1"));
  std::string ident;
  EXPECT_FALSE(pay::RK1FIND("K01", zux::eval::makeDate(2024, 1, 15), ident, true, pay::Money::fromNumber(100), true));
  EXPECT_FALSE(pay::RK1FIND("K01", zux::eval::makeDate(2024, 2, 1), ident, true, pay::Money::fromNumber(100)));
  EXPECT_TRUE(area("RKASOWY").lockedRecords().empty());
  // Nor is the closed report itself taking more; a day after it opens a new one.
  EXPECT_FALSE(pay::RK1FIND("K01", zux::eval::makeDate(2024, 3, 1), ident, true, pay::Money::fromNumber(1)));
  EXPECT_EQ(reports(), kBefore);
  EXPECT_TRUE(pay::RK1FIND("K01", zux::eval::makeDate(2024, 3, 5), ident, true, pay::Money::fromNumber(1)));
  EXPECT_EQ(ident, "K01004");
  std::vector<std::string> want = kBefore;
  want.push_back("'K01004'|datetime.date(2024, 3, 5)|datetime.date(2024, 3, 5)|850.0|1.0|0.0|850.0");
  EXPECT_EQ(reports(), want);
}

TEST_F(CashReports, ANewReportTakesTheNextNumberTheBalancesAndItsFirstDate) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  std::string ident;
  const auto day = [](int m, int d) { return zux::eval::makeDate(2024, m, d); };
  // After March: the fourth report of the year, opening with March's closing.
  ASSERT_TRUE(pay::RK1FIND("K01", day(4, 10), ident, false, pay::Money::fromNumber(30)));
  EXPECT_EQ(ident, "K01004");
  EXPECT_EQ(area("RKASOWY").recno(), 6u);
  // A second document of the day finds it again.
  ASSERT_TRUE(pay::RK1FIND("K01", day(4, 10), ident, true, pay::Money::fromNumber(5)));
  EXPECT_EQ(ident, "K01004");
  // Between January's and February's: the later reports of the year open with
  // the amount too.
  ASSERT_TRUE(pay::RK1FIND("K01", day(1, 20), ident, true, pay::Money::fromNumber(7)));
  EXPECT_EQ(ident, "K01005");
  // The first of another year counts from 1 and opens with 2025's closing.
  ASSERT_TRUE(pay::RK1FIND("K01", zux::eval::makeDate(2026, 2, 3), ident, true, pay::Money::fromNumber(2), true));
  EXPECT_EQ(ident, "K01001");
  std::vector<std::string> want = kBefore;
  want[1] = "'K01002'|datetime.date(2024, 2, 1)|datetime.date(2024, 2, 29)|1007.0|0.0|200.0|1000.0";
  want[2] = "'K01003'|datetime.date(2024, 3, 1)|datetime.date(2024, 3, 31)|807.0|50.0|0.0|800.0";
  want.push_back("'K01004'|datetime.date(2024, 4, 10)|datetime.date(2024, 4, 10)|857.0|5.0|30.0|850.0");
  want.push_back("'K01005'|datetime.date(2024, 1, 20)|datetime.date(2024, 1, 20)|1000.0|7.0|0.0|1000.0");
  want.push_back("'K01001'|datetime.date(2026, 2, 1)|datetime.date(2026, 2, 3)|850.0|2.0|0.0|850.0");
  EXPECT_EQ(reports(), want);
  EXPECT_TRUE(area("RKASOWY").lockedRecords().empty());
}

TEST_F(CashReports, AChangeReachesTheLaterReportsOfTheFollowingYears) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  xbase::Area& r = area("RKASOWY");
  r.goTo(1);
  eval::publicVar("cMsg");
  eval::varSet("cMsg", Value(""));
  eval::publicVar("dDay");
  eval::varSet("dDay", date(2024, 1, 20));
  ASSERT_TRUE(eval::evaluate("WYRAMODIFY(.F., .T., dDay, 0, 100, 0, 1, @cMsg)").logical());
  EXPECT_EQ(eval::varGet("cMsg").text(), "");
  EXPECT_EQ(r.recno(), 1u);
  EXPECT_TRUE(r.lockedRecords().empty());
  std::vector<std::string> want = kBefore;
  want[0] = "'K01001'|datetime.date(2024, 1, 1)|datetime.date(2024, 1, 20)|0.0|1100.0|0.0|0.0";
  want[1] = "'K01002'|datetime.date(2024, 2, 1)|datetime.date(2024, 2, 29)|1100.0|0.0|200.0|1100.0";
  want[2] = "'K01003'|datetime.date(2024, 3, 1)|datetime.date(2024, 3, 31)|900.0|50.0|0.0|900.0";
  want[3] = "'K01001'|datetime.date(2025, 1, 1)|datetime.date(2025, 1, 31)|950.0|0.0|0.0|950.0";
  EXPECT_EQ(reports(), want);
  EXPECT_EQ(linesOf(pyRows(path("RKASOWY.DBF"), "winiens,kurs_wypl"))[0], "1100.0|1.0");
  // A credit of a dated-before document moves the first date back; its
  // converted amount at the new rate less the old at the old.
  r.goTo(4);
  std::string message;
  ASSERT_TRUE(pay::WYRAMODIFY(false, Value(false), zux::eval::makeDate(2024, 12, 30), pay::Money::fromNumber(10),
                              pay::Money::fromNumber(25), 4, 4.2, message));
  want[3] = "'K01001'|datetime.date(2024, 12, 30)|datetime.date(2024, 12, 30)|950.0|0.0|15.0|950.0";
  EXPECT_EQ(reports(), want);
  EXPECT_EQ(linesOf(pyRows(path("RKASOWY.DBF"), "mas"))[3], "65.0");
}

TEST_F(CashReports, WhatAChangeRefuses) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  setField("RKASOWY", 2, "UZ_ZAMYK", Value(" 1"));
  setField("RKASOWY", 3, "UZ_KSIE", Value(" 2"));
  const std::string opening = "Operacja niewykonywalna, ponieważ aktualny;"_cp;
  struct Case {
    uint32_t rec;
    bool statement;
    Value debit;
    bool closedAllowed;
    std::string message;
  } cases[] = {
      {3, false, Value(true), true, opening + "raport jest zaksięgowany !"_cp},
      {3, true, Value(true), false, opening + "wyciąg jest zaksięgowany !"_cp},
      {2, false, Value(true), false, opening + "raport jest zamknięty !"_cp},
      {2, true, Value(false), false, opening + "wyciąg jest zamknięty !"_cp},
      {1, false, Value(), false, "Nierozpoznany dokument!"},
      {1, false, Value("T"), false, "Błędny typ parametru"_cp},
  };
  for (const Case& c : cases) {
    area("RKASOWY").goTo(c.rec);
    std::string message;
    EXPECT_FALSE(pay::WYRAMODIFY(c.statement, c.debit, zux::eval::makeDate(2024, 2, 2), pay::Money(),
                                 pay::Money::fromNumber(5), 0, 1, message, c.closedAllowed));
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(reports(), kBefore);
  // A closed report may be changed when the caller allows it.
  area("RKASOWY").goTo(2);
  std::string message;
  EXPECT_TRUE(pay::WYRAMODIFY(false, Value(false), zux::eval::makeDate(2024, 2, 2), pay::Money(),
                              pay::Money::fromNumber(5), 0, 1, message, true));
  EXPECT_EQ(linesOf(pyRows(path("RKASOWY.DBF"), "ma"))[1], "205.0");
  EXPECT_TRUE(alerts.empty());
}

// Another workstation holding February's report.
std::function<bool()> holdRecord(const std::string& file, uint32_t rec) {
  return [file, rec] {
    xbase::workspace().select(700);
    xbase::UseOptions u;
    u.share = xbase::Share::Shared;
    u.alias = "OTHER";
    return xbase::workspace().use(file, u).lockRecord(rec);
  };
}

TEST_F(CashReports, AReportHeldElsewhere) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  zux::testing::Holder other(holdRecord(path("RKASOWY.DBF"), 2));
  ASSERT_TRUE(other.took());
  // The finder fails at once, nothing changed.
  std::string ident;
  EXPECT_FALSE(pay::RK1FIND("K01", zux::eval::makeDate(2024, 1, 15), ident, true, pay::Money::fromNumber(100), true));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(reports(), kBefore);
  // The change waits with the countdown, asks, and gives up on "Rezygnacja".
  std::vector<std::string> status;
  frontend.onLockPause = [&] { status.push_back(zux::ui::test::shownRow(24)); };
  answers = {1, 2};
  xbase::Area& r = area("RKASOWY");
  r.goTo(1);
  std::string message;
  EXPECT_FALSE(pay::WYRAMODIFY(false, Value(true), zux::eval::makeDate(2024, 1, 20), pay::Money(),
                               pay::Money::fromNumber(100), 0, 1, message));
  EXPECT_EQ(message, "Błąd blokady raportów!"_cp);
  const std::string question =
      "Aktualny lub jeden z kolejnych raportów;jest aktualnie używany z innego stanowiska.;"_cp +
      "Kontynuować próbę zablokowania raportu,;czy zrezygnować - rezygnacja spowoduje,;"_cp +
      "przerwanie wykonywanej operacji.";
  EXPECT_EQ(alerts, (std::vector<std::string>{question, question}));
  // PRNTF 1: two half seconds before each question.
  ASSERT_EQ(status.size(), 4u);
  EXPECT_EQ(status[0], "Proszę czekać na dostęp do zbioru raportów ... 1.0"_cp);
  EXPECT_EQ(status[1], "Proszę czekać na dostęp do zbioru raportów ... 0.5"_cp);
  EXPECT_EQ(status[2], status[0]);
  EXPECT_EQ(zux::ui::test::shownRow(24), "");
  EXPECT_TRUE(r.lockedRecords().empty());
  EXPECT_EQ(reports(), kBefore);
  // "Kontynuacja" after the other workstation let go: the change goes through.
  alerts.clear();
  frontend.onAlert = [&](const std::string& text, const std::vector<std::string>& buttons) {
    alerts.push_back(text);
    EXPECT_EQ(buttons, (std::vector<std::string>{"Kontynuacja", "Rezygnacja"}));
    other.release();
    return 1;
  };
  r.goTo(1);
  EXPECT_TRUE(pay::WYRAMODIFY(true, Value(true), zux::eval::makeDate(2024, 1, 20), pay::Money(),
                              pay::Money::fromNumber(100), 0, 1, message));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("wyciągów;"_cp), std::string::npos);
  EXPECT_EQ(linesOf(pyRows(path("RKASOWY.DBF"), "bilans"))[1], "1100.0");
}

TEST_F(CashReports, ThePayoutRate) {
  xbase::Area& r = area("RKASOWY");
  // A foreign-currency report: converted closing over closing, to 8 places.
  struct Case {
    double bilans, winien, ma, bilansS, winienS, maS, rate;
  } cases[] = {
      {100, 0, 0, 432.1, 0, 0, 4.321},
      {0, 300, 0, 0, 1000, 0, 3.33333333},
      {100, 0, 100, 400, 0, 400, 1},       // nothing left: the desk's złoty
      {100, 0, 0, -5, 0, 0, 1},            // below zero: the same
  };
  r.goTo(1);
  for (const Case& c : cases) {
    ASSERT_TRUE(r.lockRecord());
    for (auto [f, v] : {std::pair{"BILANS", c.bilans}, {"WINIEN", c.winien}, {"MA", c.ma}, {"BILANSS", c.bilansS},
                        {"WINIENS", c.winienS}, {"MAS", c.maS}})
      r.put(f, Value(v, 17, 2));
    EXPECT_DOUBLE_EQ(pay::SETRKKURS(), c.rate) << c.bilans << " " << c.bilansS;
    EXPECT_DOUBLE_EQ(eval::evaluate("SETRKKURS()").number(), c.rate);
    r.unlock();
  }
  // A desk nobody knows: 0.
  ASSERT_TRUE(r.lockRecord());
  r.put("IDENT", Value("X99001"));
  r.put("MA", Value(100.0, 17, 2));
  EXPECT_EQ(pay::SETRKKURS(), 0);
  pay::SETKURSWYPL();
  EXPECT_EQ(r.get("KURS_WYPL").number(), 0);
  r.unlock();
  // The desk's currency and its rate.
  std::string currency;
  double rate = 0;
  EXPECT_TRUE(pay::WALUTAKASY("B01", zux::eval::makeDate(2024, 5, 5), currency, rate));
  EXPECT_EQ(currency, "ZLN");
  EXPECT_EQ(rate, 1);
  EXPECT_FALSE(pay::WALUTAKASY("X99", zux::eval::makeDate(2024, 5, 5), currency, rate));
}

// Documents of January's report: a debit and a credit, one negative, one of a
// rate other than 1; a document of another report and an invoice aside.
class ReportDocuments : public CashReports {
 protected:
  void SetUp() override {
    CashReports::SetUp();
    doc("K01001", "KP", date(2024, 1, 3), 100, 1, 1);
    doc("K01001", "KW", date(2024, 1, 9), 40, 4.5, 2);
    doc("K01001", "KP", date(2024, 1, 5), -10, 1, 3);
    doc("K01002", "KP", date(2024, 2, 5), 999, 1, 1);
    doc("K01001", "FA", date(2024, 1, 30), 500, 1, 0);
    xbase::workspace().select(area("RKASOWY").number());
    area("RKASOWY").goTo(1);
  }
  void doc(const char* ident, const char* kind, Value day, double value, double rate, int item) {
    add("DOBR", {{"IDENT", Value(ident)},
                 {"RODZAJ", Value(kind)},
                 {"DATA", day},
                 {"WARTOSC", Value(value, 17, 2)},
                 {"KURS", Value(rate, 15, 8)},
                 {"RAPORTLP", Value(double(item), 5, 0)}});
  }
};

TEST_F(ReportDocuments, TheTurnoversStoredAndCountedAgain) {
  xbase::Area& d = area("DOBR");
  d.setOrder(3);
  d.goTo(2);
  eval::publicVar("dLast");
  eval::varSet("dLast", Value());
  Value stored = eval::evaluate("OBROTY(.F., .F., @dLast)");
  ASSERT_TRUE(stored.isArray());
  std::vector<double> got;
  for (const Value& v : stored.array()->items) got.push_back(v.number());
  EXPECT_EQ(got, (std::vector<double>{1000, 0, 1000, 0}));
  EXPECT_TRUE(eval::varGet("dLast").isNil());
  Value counted = eval::evaluate("OBROTY(.F., .T., @dLast)");
  got.clear();
  for (const Value& v : counted.array()->items) got.push_back(v.number());
  // KP 100 debit; KW 40 credit, converted 180; KP −10 credit.
  EXPECT_EQ(got, (std::vector<double>{100, 50, 100, 190}));
  EXPECT_EQ(eval::varGet("dLast").date(), zux::eval::makeDate(2024, 1, 5));  // the last in item order
  // The work areas as they were.
  EXPECT_EQ(d.order(), 3);
  EXPECT_EQ(d.recno(), 2u);
  EXPECT_EQ(xbase::workspace().current(), area("RKASOWY").number());
  // The report's dates: its first date and the documents', the latest's record.
  uint32_t record = 0;
  const pay::ReportDates dates = pay::MAXMINDOKDATE(record);
  EXPECT_EQ(dates.earliest, zux::eval::makeDate(2024, 1, 1));
  EXPECT_EQ(dates.latest, zux::eval::makeDate(2024, 1, 9));
  EXPECT_EQ(record, 2u);
  area("RKASOWY").goTo(4);  // 2025: no documents
  EXPECT_TRUE(pay::MAXMINDOKDATE(record).latest.empty());
  EXPECT_EQ(record, 0u);
}

TEST_F(ReportDocuments, WhatMayBeDoneToACashDocument) {
  xbase::Area& d = area("DOBR");
  struct Case {
    uint32_t doc;
    const char* field;
    const char* value;
    bool okDoRap;
    int allow;
  } cases[] = {
      {1, nullptr, nullptr, true, 3},
      {1, "UZ_EMISJA", " 1", true, 0},
      {2, "UZ_ZAMYK", " 1", true, 0},
      {5, nullptr, nullptr, true, 0},  // an invoice
  };
  for (const Case& c : cases) {
    if (c.field) setField("DOBR", c.doc, c.field, Value(c.value));
    d.goTo(c.doc);
    EXPECT_EQ(pay::OK_DO_RAP(), c.okDoRap) << c.doc;
    EXPECT_EQ(pay::ALLOWKOBR(), c.allow) << c.doc;
  }
  // By identifier: the document found, the current one kept.
  setField("DOBR", 3, "DOKID", Value(std::string("\0\0\0\0\3", 5)));
  d.goTo(2);
  EXPECT_EQ(eval::evaluate("ALLOWKOBR(CHR(0)+CHR(0)+CHR(0)+CHR(0)+CHR(3))").number(), 3);
  EXPECT_EQ(eval::evaluate("ALLOWKOBR(CHR(0)+CHR(0)+CHR(0)+CHR(0)+CHR(9))").number(), 0);
  EXPECT_EQ(d.recno(), 2u);
  // A closed or posted report takes no more changes of its documents.
  setField("RKASOWY", 1, "UZ_ZAMYK", Value(" 1"));
  d.goTo(1);
  EXPECT_FALSE(pay::OK_DO_RAP());
  setField("RKASOWY", 1, "UZ_ZAMYK", Value("  "));
  setField("RKASOWY", 1, "UZ_KSIE", Value(" 1"));
  EXPECT_FALSE(eval::evaluate("OK_DO_RAP()").logical());
  d.goTo(4);
  EXPECT_TRUE(pay::OK_DO_RAP());
}

TEST_F(ReportDocuments, TheLedgerEntriesOfACashDocument) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  // The ledger entries (the catalogue gives the table no fields of its own).
  makeTable("06_BA6", "DEKRETY.DBF",
            {{"RODZDEKR", 'C', 1, 0}, {"DATA_DOW", 'D', 8, 0}, {"NRDOW", 'C', 6, 0}, {"NR_POZ", 'N', 6, 0},
             {"KOL_POZ", 'N', 4, 0}, {"FIFO", 'N', 12, 0}});
  xbase::workspace().close(900);
  ASSERT_TRUE(open({kLedgerEntries}));
  struct Entry {
    const char* kind;
    const char* nr;
    int item, col;
  } entries[] = {{"K", "K01001", 1, 1}, {"K", "K01001", 1, 2}, {"K", "K01001", 2, 1}, {"B", "B01001", 1, 1},
                 {"M", "K01001", 1, 1}, {"M", "XXX001", 7, 1}, {"K", "K01001", 10, 1}};
  for (const Entry& e : entries)
    add("DEKR", {{"RODZDEKR", Value(e.kind)},
                 {"DATA_DOW", date(2024, 1, 3)},
                 {"NRDOW", Value(e.nr)},
                 {"NR_POZ", Value(double(e.item), 6, 0)},
                 {"KOL_POZ", Value(double(e.col), 4, 0)}});
  area("DEKR").setOrder(1);
  changeLog("listaZbK.txt", "dekrety");
  doc("B01001", "PP", date(2024, 1, 3), 10, 1, 1);
  doc("XXX001", "KP", date(2024, 1, 3), 10, 1, 7);
  xbase::Area& d = area("DOBR");
  struct Case {
    uint32_t doc;
    const char* filter;
    int left;
  } cases[] = {
      {1, "K2024K01001     1", 5},  // the two entries of item 1, not those of items 2 and 10
      {6, "B2024B01001     1", 4},
      {7, "M", 4},                     // neither desk nor bank: nothing of the others'
  };
  for (const Case& c : cases) {
    d.goTo(c.doc);
    EXPECT_EQ(pay::UST_FILTR(), c.filter);
    EXPECT_TRUE(eval::evaluate("KAS_STPOZ()").logical());
    EXPECT_EQ(int(linesOf(pyRows(path("DEKRETY.DBF"), "nrdow")).size()), c.left) << c.filter;
    EXPECT_FALSE(area("DEKR").fileLocked());
  }
  EXPECT_EQ(linesOf(pyRows(path("DEKRETY.DBF"), "rodzdekr,nrdow,nr_poz")),
            (std::vector<std::string>{"'K'|'K01001'|2", "'M'|'K01001'|1", "'M'|'XXX001'|7", "'K'|'K01001'|10"}));
  // Each deletion in the change log.
  EXPECT_EQ(trail(), (std::vector<std::string>{"'dekrety'|'SKASOWANO'|1", "'dekrety'|'SKASOWANO'|2",
                                               "'dekrety'|'SKASOWANO'|4"}));
  // Held by another workstation: false, nothing deleted.
  zux::testing::Holder other([file = path("DEKRETY.DBF")] {
    xbase::workspace().select(700);
    xbase::UseOptions u;
    u.share = xbase::Share::Shared;
    u.alias = "OTHER";
    return xbase::workspace().use(file, u).lockFile();
  });
  ASSERT_TRUE(other.took());
  d.goTo(1);
  setField("DOBR", 1, "RAPORTLP", Value(2.0, 5, 0));
  d.goTo(1);
  EXPECT_FALSE(pay::KAS_STPOZ());
  EXPECT_EQ(linesOf(pyRows(path("DEKRETY.DBF"), "nrdow")).size(), 4u);
}

}  // namespace
}  // namespace paytest
