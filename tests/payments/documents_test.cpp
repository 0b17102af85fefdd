// Documents added to the turnover by the suite's modules, by name as they call
// them: invoices with the customer and payer rule of MOBNAKL, cash documents
// joining their report with the item numbers and the failure path, interest
// notes and their change, the change log's rows, and settlements: the limit of
// a document's value, a reversal, and the text modes of the first document.
// Tables read back with python3-dbf.
#include <filesystem>
#include <fstream>

#include "data/audit.hpp"
#include "payments/documents.hpp"
#include "platform/eval/format.hpp"
#include "session/login.hpp"
#include "session/module.hpp"
#include "support/fork_child.hpp"
#include "turnover_fixture.hpp"

namespace paytest {
namespace {

using namespace zux::literals;
namespace pay = zux::payments;
namespace eval = zux::eval;

constexpr int kContractors = 33;

// A date as python3-dbf shows it.
std::string pyDate(zux::eval::Date d) {
  const std::string t = zux::eval::dtos(d);
  return "datetime.date(" + std::to_string(std::stoi(t.substr(0, 4))) + ", " + std::to_string(std::stoi(t.substr(4, 2))) +
         ", " + std::to_string(std::stoi(t.substr(6, 2))) + ")";
}

class Documents : public CashReports {
 protected:
  void SetUp() override {
    CashReports::SetUp();
    changeLog("listaZbD.txt", "dokobrot");
  }
  std::vector<std::string> documents(const std::string& fields) { return linesOf(pyRows(path("DOKOBROT.DBF"), fields)); }
  Value dofadd(const std::string& kind, const std::string& customer, const std::string& customer2) {
    eval::publicVar("dDay");
    eval::varSet("dDay", date(2024, 5, 6));
    return eval::evaluate("DOFADD('FZ0001', 'F/1/2024', '" + customer + "', '" + customer2 + "', '" + kind +
                          "', dDay, dDay + 14, 123.45, 'ZLN', 1)");
  }
};

TEST_F(Documents, AnInvoiceWithItsCustomerAndPayer) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  // The customers' table belongs to another module: only the field looked up.
  makeTable("04_BA0", "KLIENCI.DBF", {{"KLIENT", 'C', 15, 0}});
  xbase::workspace().close(900);
  ASSERT_TRUE(open({kContractors}));
  add("KL", {{"KLIENT", Value("PLATNIK")}});
  zux::data::TAVOCLOSE(kContractors);
  struct Case {
    bool mobnakl;
    const char *kind, *customer2, *klient, *platnik;
  } cases[] = {
      {false, "FA", "PLATNIK", "PLATNIK", "ODBIORCA"},  // paid to another known customer
      {false, "KF", "NIEZNANY", "ODBIORCA", ""},        // not in the customers
      {false, "FU", "PLATNIK", "ODBIORCA", ""},         // a sale: no payer
      {false, "FA", "", "ODBIORCA", ""},
      {true, "FA", "PLATNIK", "ODBIORCA", ""},          // the setting keeps the customer
  };
  std::vector<std::string> want;
  for (const Case& c : cases) {
    eval::varSet("MOBNAKL", Value(c.mobnakl));
    ASSERT_TRUE(dofadd(c.kind, "ODBIORCA", c.customer2).logical()) << c.kind << c.customer2;
    want.push_back("'" + std::string(c.klient) + "'|'" + c.platnik + "'|'" + c.kind + "'");
  }
  // Kinds the invoice adder does not take.
  EXPECT_FALSE(dofadd("KP", "ODBIORCA", "").logical());
  EXPECT_FALSE(dofadd("NW", "ODBIORCA", "").logical());
  EXPECT_EQ(documents("klient,platnik,rodzaj"), want);
  // Each with its own identifier, stamped, unlocked; one addition each in the log.
  EXPECT_EQ(documents("ndokid").front(), "1");
  EXPECT_EQ(documents("ndokid").back(), "5");
  xbase::Area& d = area("DOBR");
  EXPECT_TRUE(d.lockedRecords().empty());
  EXPECT_EQ(documents("uz_zmiana,dat_zmiana").front(),
            "'" + zux::text::rtrim(zux::session::USER_USER()) + "'|" + pyDate(zux::session::today()));
  EXPECT_EQ(trail(), (std::vector<std::string>{"'dokobrot'|'DOPISANO'|1", "'dokobrot'|'DOPISANO'|2",
                                               "'dokobrot'|'DOPISANO'|3", "'dokobrot'|'DOPISANO'|4",
                                               "'dokobrot'|'DOPISANO'|5"}));
}

TEST_F(Documents, EveryArgumentOfAnInvoiceInItsField) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  eval::publicVar("dDay");
  eval::varSet("dDay", date(2024, 5, 6));
  ASSERT_TRUE(eval::evaluate("DOFADD('FZ0001', 'F/1/2024', 'KLIENT', '', 'FU', dDay, dDay + 14, -123.456, 'EUR', "
                             "4.3211, 'ORYG/7', dDay - 1, 'Towary', 'SP', '201-1', '401', CHR(0)+CHR(0)+CHR(0)+CHR(1)+CHR(0), "
                             "'UM/1', 'ZAM/2', 'T', '5250001009', 23.1, 11.5)")
                  .logical());
  EXPECT_EQ(documents("ident,dokument,oryginal,orygdata,klient,rodzaj,data,termin,wartosc,waluta,kurs"),
            (std::vector<std::string>{"'FZ0001'|'F/1/2024'|'ORYG/7'|datetime.date(2024, 5, 5)|'KLIENT'|'FU'|"
                                      "datetime.date(2024, 5, 6)|datetime.date(2024, 5, 20)|-123.46|'EUR'|4.3211"}));
  EXPECT_EQ(documents("tresc,rodzop,konto_p,konto_4,ndokidzal,umowa,nrzamow,r_ods,nip,vat,vat_mpp"),
            (std::vector<std::string>{"'Towary'|'SP'|'201-1'|'401'|128|'UM/1'|'ZAM/2'|'T'|'5250001009'|23.1|11.5"}));
  // The defaults: original number and date empty, no related document, a blank
  // interest flag.
  ASSERT_TRUE(dofadd("FO", "KLIENT", "").logical());
  EXPECT_EQ(documents("oryginal,orygdata,ndokidzal,r_ods,umowa,vat").back(), "''|None|0|''|''|0.0");
  xbase::Area& d = area("DOBR");
  d.goBottom();
  EXPECT_EQ(d.get("DOKIDZAL").text(), std::string(5, '\0'));
  EXPECT_EQ(d.get("R_ODS").text(), " ");
}

TEST_F(Documents, CashDocumentsJoinTheirReportWithItemNumbers) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  eval::publicVar("dDay");
  eval::varSet("dDay", date(2024, 4, 10));
  // No report of the day: made, and the documents numbered 1, 2, then as given.
  ASSERT_TRUE(eval::evaluate("DOKADD('KP/1', 'KOWALSKI', 'KP', dDay, 'K01', 'Wpłata', 'Jan Kowalski', 100, 'ZLN', 1, "_cp +
                             "0, .F., '', 'KP', '100', '', dDay)")
                  .logical());
  ASSERT_TRUE(eval::evaluate("DOKADD('KW/1', 'KOWALSKI', 'KW', dDay, 'K01', 'Wypłata', 'Jan Kowalski', 30, 'ZLN', 1)"_cp)
                  .logical());
  ASSERT_TRUE(eval::evaluate("DOKADD('KP/2', 'KOWALSKI', 'KP', dDay, 'K01', '', '', 5, 'ZLN', 1, 7)").logical());
  // Into February's report, on which the caller stands, as a numbered report.
  area("RKASOWY").goTo(2);
  eval::varSet("dDay", date(2024, 2, 7));
  ASSERT_TRUE(eval::evaluate("DOKADD('KW/9', 'NOWAK', 'KW', dDay, 'K01', '', '', -12, 'ZLN', 1, 0, .F., 2)").logical());
  EXPECT_EQ(documents("dokument,oryginal,ident,raportlp,data,termin,orygdata,wartosc"),
            (std::vector<std::string>{
                "'KP/1'|'KP/1'|'K01004'|1|datetime.date(2024, 4, 10)|datetime.date(2024, 4, 10)|datetime.date(2024, 4, "
                "10)|100.0",
                "'KW/1'|'KW/1'|'K01004'|2|datetime.date(2024, 4, 10)|datetime.date(2024, 4, 10)|datetime.date(2024, 4, "
                "10)|30.0",
                "'KP/2'|'KP/2'|'K01004'|7|datetime.date(2024, 4, 10)|datetime.date(2024, 4, 10)|datetime.date(2024, 4, "
                "10)|5.0",
                "'KW/9'|'KW/9'|'K01002'|1|datetime.date(2024, 2, 7)|datetime.date(2024, 2, 7)|datetime.date(2024, 2, "
                "7)|-12.0"}));
  EXPECT_EQ(documents("tresc,nazwa,rodzop,konto_p,data_wpl").front(),
            zux::text::toUtf8("'Wpłata'|'Jan Kowalski'|'KP'|'100'|datetime.date(2024, 4, 10)"_cp));
  // The reports: April's made with 105 debit and 30 credit; February's debit
  // raised by the negative KW's 12, carried to the later reports.
  const std::vector<std::string> reports = linesOf(pyRows(path("RKASOWY.DBF"), "ident,winien,ma,bilans"));
  EXPECT_EQ(reports[1], "'K01002'|12.0|200.0|1000.0");
  EXPECT_EQ(reports[2], "'K01003'|50.0|0.0|812.0");
  EXPECT_EQ(reports[5], "'K01004'|105.0|30.0|862.0");
  EXPECT_EQ(trail().size(), 4u);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(Documents, ACashDocumentWithoutItsReportIsDeleted) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  setField("RKASOWY", 3, "UZ_ZAMYK", Value(" 1"));
  eval::publicVar("dDay");
  eval::varSet("dDay", date(2024, 2, 10));
  EXPECT_FALSE(eval::evaluate("DOKADD('KP/1', 'KOWALSKI', 'KP', dDay, 'K01', '', '', 100, 'ZLN', 1)").logical());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Błąd podczas wyszukiwania raportu kasowego"_cp);
  // The closed report named: the change's own reason.
  area("RKASOWY").goTo(3);
  EXPECT_FALSE(eval::evaluate("DOKADD('KP/2', 'KOWALSKI', 'KP', dDay, 'K01', '', '', 100, 'ZLN', 1, 0, .F., '003')")
                   .logical());
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[1], "Operacja niewykonywalna, ponieważ aktualny;raport jest zamknięty !"_cp);
  // The records blanked, with the empty identifier, deleted and unlocked (the
  // second allocation may reuse the first's record).
  xbase::Area& d = area("DOBR");
  ASSERT_GE(d.recCount(), 1u);
  for (uint32_t rec = 1; rec <= d.recCount(); ++rec) {
    d.goTo(rec);
    EXPECT_TRUE(d.deleted());
    EXPECT_EQ(d.get("DOKID").text(), std::string(5, '\0'));
    EXPECT_EQ(zux::text::trim(d.get("DOKUMENT").text()), "");
  }
  EXPECT_TRUE(d.lockedRecords().empty());
  EXPECT_TRUE(documents("dokument").empty());
  EXPECT_TRUE(trail().empty());
  EXPECT_EQ(linesOf(pyRows(path("RKASOWY.DBF"), "ident")).size(), 5u);
}

TEST_F(Documents, AFailedCashDocumentGivesItsIdentifierBack) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  eval::publicVar("dDay");
  eval::varSet("dDay", date(2024, 4, 10));
  const std::string add = "DOKADD('KP/1', 'KOWALSKI', 'KP', dDay, 'K01', '', '', 100, 'ZLN', 1)";
  ASSERT_TRUE(eval::evaluate(add).logical());
  // Before a closed later report: refused, by the search and by a named report.
  setField("RKASOWY", 3, "UZ_ZAMYK", Value(" 1"));
  eval::varSet("dDay", date(2024, 2, 10));
  EXPECT_FALSE(eval::evaluate(add).logical());
  area("RKASOWY").goTo(3);
  EXPECT_FALSE(eval::evaluate("DOKADD('KP/2', 'KOWALSKI', 'KP', dDay, 'K01', '', '', 100, 'ZLN', 1, 0, .F., '003')")
                   .logical());
  EXPECT_EQ(alerts.size(), 2u);
  // The identifiers of the failed ones are out of IDOBROT again: the two tables agree.
  EXPECT_TRUE(eval::evaluate("OBSPRCHECKID()").logical());
  EXPECT_EQ(linesOf(pyRows(path("IDOBROT.DBF"), "dokid")).size(), 1u);
  // The next document takes the identifier after the one that stays.
  eval::varSet("dDay", date(2024, 4, 11));
  ASSERT_TRUE(eval::evaluate(add).logical());
  EXPECT_EQ(documents("dokument,ndokid"), (std::vector<std::string>{"'KP/1'|1", "'KP/1'|2"}));
  EXPECT_TRUE(eval::evaluate("OBSPRCHECKID()").logical());
}

TEST_F(Documents, AnInterestNoteAndItsChange) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  eval::publicVar("dDay");
  eval::varSet("dDay", date(2024, 6, 1));
  EXPECT_FALSE(eval::evaluate("DONADD('NO0001', 'N/1', 'FA', 'KOWALSKI', dDay, dDay, '', '', 10, 'ZLN', 1, .T., dDay)")
                   .logical());
  ASSERT_TRUE(eval::evaluate("DONADD('NO0001', 'N/1', 'NW', 'KOWALSKI', dDay, dDay + 7, 'Odsetki', 'Jan', 10.5, "
                             "'ZLN', 1, .T., dDay - 3)")
                  .logical());
  EXPECT_EQ(documents("ident,dokument,rodzaj,klient,data,termin,tresc,nazwa,wartosc,orygdata"),
            (std::vector<std::string>{"'NO0001'|'N/1'|'NW'|'KOWALSKI'|datetime.date(2024, 6, 1)|datetime.date(2024, 6, "
                                      "8)|'Odsetki'|'Jan'|10.5|datetime.date(2024, 5, 29)"}));
  const std::string note = area("DOBR").get("DOKID").text();
  ASSERT_TRUE(open({pay::kSettlementsNumber}));
  const uint32_t settlement = add("DZAP", {{"DOKIDNOTY", Value(note)}});
  const uint32_t without = add("DZAP", {{"DOKIDNOTY", Value(std::string(5, '\0'))}});
  EXPECT_TRUE(pay::DONMODI(settlement, pay::Money::fromNumber(12.25)));
  const std::string todayText = pyDate(zux::session::today());
  EXPECT_EQ(documents("wartosc,data"), (std::vector<std::string>{"12.25|" + todayText}));
  EXPECT_TRUE(alerts.empty());
  setField("DOBR", 1, "ROZLICZONE", Value(1.0, 17, 2));
  EXPECT_FALSE(eval::evaluate("DONMODI(" + std::to_string(settlement) + ", 20)").logical());
  EXPECT_FALSE(pay::DONMODI(without, pay::Money::fromNumber(20)));
  EXPECT_EQ(alerts, (std::vector<std::string>{"Dokument rozliczony, zmiana noty niemożliwa."_cp, "Brak noty odsetkowej."}));
  EXPECT_EQ(documents("wartosc"), (std::vector<std::string>{"12.25"}));
  EXPECT_TRUE(area("DOBR").lockedRecords().empty());
}

// A settlement between an invoice (first) and a cash document (second).
class Settlements : public Documents {
 protected:
  void SetUp() override {
    Documents::SetUp();
    ASSERT_TRUE(open({pay::kSettlementsNumber}));
    invoice = add("DOBR", {{"RODZAJ", Value("FU")}, {"WARTOSC", Value(100.0, 17, 2)}, {"ROZLICZONE", Value(60.0, 17, 2)}});
    cash = add("DOBR", {{"RODZAJ", Value("KP")},
                        {"WARTOSC", Value(50.0, 17, 2)},
                        {"ROZLICZONE", Value(0.0, 17, 2)},
                        {"TRESC", Value("Wpłata"_cp)}});
    add("DZAP", {{"WARTOSC", Value(60.0, 17, 2)}, {"WARTOSCDO", Value(0.0, 17, 2)}});
    xbase::workspace().select(area("DZAP").number());
  }
  bool ok(double first, double second) {
    return eval::evaluate("OK_ZAPL(" + std::to_string(invoice) + ", " + std::to_string(cash) + ", " +
                          std::to_string(first) + ", " + std::to_string(second) + ")")
        .logical();
  }
  uint32_t invoice = 0, cash = 0;
};

TEST_F(Settlements, ASettlementUpToTheDocumentsValue) {
  const std::string refused = "Zapłata przekracza wartość dokumentu.;Prawdopodobnie dokument został już rozliczony."_cp;
  struct Case {
    double first, second;
    bool allowed;
  } cases[] = {
      {40, 40, true},       // exactly to the invoice's value
      {40.01, 40, false},   // one grosz over it
      {10, 50.01, false},   // one grosz over the cash document
      {-0.004, 50, true},   // nothing, to grosze
      {-60, 10, true},      // the settlement back to zero
      {-200, 5, false},     // beyond the value the other way
  };
  for (const Case& c : cases) {
    alerts.clear();
    EXPECT_EQ(ok(c.first, c.second), c.allowed) << c.first << " " << c.second;
    EXPECT_EQ(alerts, c.allowed ? std::vector<std::string>{} : std::vector<std::string>{refused});
  }
  // A reversal is allowed even where the document's value would not allow the
  // amount: a credit note of −100 settled by 150 too much, taken back.
  setField("DOBR", invoice, "WARTOSC", Value(-100.0, 17, 2));
  setField("DOBR", invoice, "ROZLICZONE", Value(0.0, 17, 2));
  setField("DZAP", 1, "WARTOSC", Value(150.0, 17, 2));
  area("DZAP").goTo(1);
  EXPECT_TRUE(ok(-150, 5));
  EXPECT_FALSE(ok(-149.99, 5));
}

TEST_F(Settlements, ASettlementRecordedWithTheTextModes) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  const std::string payment = "Wpłata"_cp, change = "Zmienić pole treść na:;Faktura 1"_cp;
  struct Case {
    std::string before;
    const char* text;
    int mode;
    std::vector<int> answer;  // 1 "Tak", 2 "Nie"
    std::string question;     // "": none asked
    std::string after;
  } cases[] = {
      {payment, "Faktura 1", 1, {}, "", payment},  // mode 1: only an empty text is set
      {"", "Faktura 1", 1, {}, "", "Faktura 1"},
      {payment, "Faktura 1", 2, {}, "", "Faktura 1"},  // mode 2: always
      {payment, " Faktura 1 ", 3, {1}, change, "Faktura 1"},
      {payment, "Faktura 1", 3, {2}, change, payment},
      {"Faktura 1", "Faktura 1  ", 3, {}, "", "Faktura 1"},  // the same text: not asked
      {payment, " za", 3, {1}, "Wyczyścić pole treść"_cp, ""},
      {payment, "ZA", 2, {}, "", ""},
  };
  xbase::Area& z = area("DZAP");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.mode));
    setField("DOBR", cash, "TRESC", Value(c.before));
    alerts.clear();
    answers = std::deque<int>(c.answer.begin(), c.answer.end());
    z.goTo(1);
    // The cash document first here: its text is the one set.
    eval::publicVar("cText");
    eval::varSet("cText", Value(c.text));
    ASSERT_TRUE(eval::evaluate("DZ_ZAPL(" + std::to_string(cash) + ", " + std::to_string(invoice) +
                               ", 1, 1, 0, NIL, cText, " + std::to_string(c.mode) + ")")
                    .logical());
    EXPECT_EQ(alerts, c.question.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.question});
    area("DOBR").goTo(cash);
    EXPECT_EQ(zux::text::rtrim(area("DOBR").get("TRESC").text()), c.after);
  }
  // Each call added its amounts to the settlement and both documents.
  EXPECT_EQ(linesOf(pyRows(path("DOKZAPLA.DBF"), "wartosc,wartoscdo,roznicakur")),
            (std::vector<std::string>{"68.0|8.0|0.0"}));
  EXPECT_EQ(documents("rozliczone"), (std::vector<std::string>{"68.0", "8.0"}));
  EXPECT_TRUE(area("DOBR").lockedRecords().empty());
  EXPECT_TRUE(z.lockedRecords().empty());
}

TEST_F(Settlements, ADocumentSettledBackToZero) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  setField("DOBR", cash, "ROZLICZONE", Value(20.0, 17, 2));
  setField("DOBR", cash, "D_CARGO", Value("stare"));
  area("DZAP").goTo(1);
  eval::publicVar("aKonta");
  eval::varSet("aKonta", eval::evaluate("{'WB', '131-1', NIL}"));
  ASSERT_TRUE(eval::evaluate("DZ_ZAPL(" + std::to_string(cash) + ", " + std::to_string(invoice) +
                             ", -20, -20, 1.5, aKonta, 'Faktura 9', 2, 'nowe')")
                  .logical());
  // Back to zero: the text "ZA" empties the text; the cargo given is set.
  EXPECT_EQ(documents("tresc,d_cargo,rodzop,konto_p,rozliczone").back(), "''|'nowe'|'WB'|'131-1'|0.0");
  EXPECT_EQ(documents("rozliczone").front(), "40.0");
  EXPECT_EQ(linesOf(pyRows(path("DOKZAPLA.DBF"), "wartosc,wartoscdo,roznicakur")),
            (std::vector<std::string>{"40.0|-20.0|1.5"}));
}

// The settlement and both documents change together: while another station
// holds any of them, DZ_ZAPL changes none, says which is held and keeps no lock
// of its own; once free, all three take their amounts.
TEST_F(Settlements, ARecordHeldElsewhereLeavesAllThreeAsTheyWere) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  setField("DOBR", invoice, "DOKUMENT", Value("F/7/2024"));
  setField("DOBR", cash, "DOKUMENT", Value("KP/3"));
  const std::string settlements = path("DOKZAPLA.DBF"), documentsFile = path("DOKOBROT.DBF");
  const std::vector<std::string> settlementBefore = linesOf(pyRows(settlements, "wartosc,wartoscdo,roznicakur"));
  const std::vector<std::string> documentsBefore = documents("rozliczone,tresc");
  struct Case {
    const char* held;
    std::string file;
    uint32_t recno;
    std::string message;
  } cases[] = {
      {"the first document", documentsFile, cash, "Dokument KP KP/3 jest używany na innym stanowisku."_cp},
      {"the second document", documentsFile, invoice, "Dokument FU F/7/2024 jest używany na innym stanowisku."_cp},
      {"the settlement", settlements, 1, "Rozliczenie jest używane na innym stanowisku."_cp},
  };
  const std::string call = "DZ_ZAPL(" + std::to_string(cash) + ", " + std::to_string(invoice) + ", 5, 5, 0, NIL, 'Faktura', 2)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    zux::testing::Holder other([&] { return zux::testing::lockByte(c.file, 1000000000 + c.recno); });
    ASSERT_TRUE(other.took());
    alerts.clear();
    area("DZAP").goTo(1);
    EXPECT_FALSE(eval::evaluate(call).logical());
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back(), c.message + ";Rozliczenie nie zostało zapisane."_cp);
    EXPECT_EQ(linesOf(pyRows(settlements, "wartosc,wartoscdo,roznicakur")), settlementBefore);
    EXPECT_EQ(documents("rozliczone,tresc"), documentsBefore);
    EXPECT_TRUE(area("DOBR").lockedRecords().empty());
    EXPECT_TRUE(area("DZAP").lockedRecords().empty());
  }
  alerts.clear();
  area("DZAP").goTo(1);
  ASSERT_TRUE(eval::evaluate(call).logical());
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(linesOf(pyRows(settlements, "wartosc,wartoscdo,roznicakur")), (std::vector<std::string>{"65.0|5.0|0.0"}));
  EXPECT_EQ(documents("rozliczone,tresc"), (std::vector<std::string>{"65.0|''", "5.0|'Faktura'"}));
}

}  // namespace
}  // namespace paytest
