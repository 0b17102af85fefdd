// The order dialog as the suite's modules open it, PPMODIFY by name, with keys
// typed on the headless screen and the caller's arrays and record read back:
// the kind of the order and the tax transfer, required fields that keep the
// focus, Cancel giving everything back as it came, the split-payment default of
// MOBPRZMPP, the question asked first, the words following the amount, and the
// look-ups of the firm's bank accounts and of the contractors over tables built
// by code (and without them). ALLOWKAMOD over the desks table.
#include <gtest/gtest.h>

#include "suite_tables.hpp"
#include "platform/eval/format.hpp"
#include "ui/screen_rows.hpp"

using namespace zux::literals;
using namespace paytest;

namespace {

// The arguments of one call, in public variables of the caller.
struct Order {
  bool firmPays = true;
  Value payer = texts({"Firma Testowa Sp. z o.o.", "", "", "", "ul. Polna 1", "00-001 Warszawa"});
  Value payerBank = texts({"Bank Polski S.A.", "", "12 1020 1026 0000 0000 0000", "0001"});
  Value payee = texts({"Hurtownia Kowalski", "", "", "", "", ""});
  Value payeeBank = texts({"Bank Drugi", "", "34 1140 0000 0000 0000", "0000 0002"});
  double amount = 1234.56;
  Value title = texts({"Zapłata za fakturę"_cp, "", "", "", "", "", "", ""});
  bool lookups = false, askFirst = false, addresses = false, words = false, special = false;
  Value record = Value::array(std::vector<Value>(25));
  std::string message;
};

class Dialog : public SuiteTablesTest {
 protected:
  void SetUp() override {
    SuiteTablesTest::SetUp();
    snaps.install();
  }
  void TearDown() override {
    zux::console::setKey(zux::ui::test::kSnapKey, Value());
    SuiteTablesTest::TearDown();
  }

  // PPMODIFY with the keys; the caller's variables afterwards.
  bool modify(const Order& o, const std::string& script) {
    auto publicVar = [](const char* name, Value v) {
      zux::eval::publicVar(name);
      zux::eval::varSet(name, std::move(v));
    };
    publicVar("lFirm", Value(o.firmPays));
    publicVar("aP", o.payer);
    publicVar("aPB", o.payerBank);
    publicVar("aO", o.payee);
    publicVar("aOB", o.payeeBank);
    publicVar("nKwota", Value(o.amount, 17, 2));
    publicVar("aT", o.title);
    publicVar("dData", Value(zux::eval::makeDate(2024, 3, 5)));
    publicVar("aRec", o.record);
    publicVar("cMsg", Value(o.message));
    publicVar("lLook", Value(o.lookups));
    publicVar("lAsk", Value(o.askFirst));
    publicVar("lAddr", Value(o.addresses));
    publicVar("lWords", Value(o.words));
    publicVar("lSpec", Value(o.special));
    keys(script);
    return zux::eval::evaluate("PPMODIFY(lFirm, aP, aPB, aO, aOB, @nKwota, aT, @dData, lLook, lAsk, lAddr, lWords, "
                               "'999,999,999.99', @aRec, lSpec, @cMsg)")
        .logical();
  }
  static Value var(const char* name) { return zux::eval::varGet(name); }
  static std::vector<Value> record() { return var("aRec").array()->items; }
  static std::vector<std::string> linesOf(const char* name) {
    std::vector<std::string> out;
    for (const Value& v : var(name).array()->items) out.push_back(zux::text::rtrim(v.text()));
    return out;
  }
  bool shot(std::size_t i, const std::string& text) const {
    if (i >= snaps.shots.size()) return false;
    for (const std::string& r : snaps.shots[i])
      if (r.find(text) != std::string::npos) return true;
    return false;
  }

  // The fields in their order when neither addresses nor words are shown: the
  // payer's four name lines, two bank and two account lines, the payee's the
  // same, the date and the amount, then those of the order's kind.
  static constexpr int kFirstKindField = 18;

  zux::ui::test::Snapshots snaps;
};

TEST_F(Dialog, ATaxTransferIsClass71WithTheTaxMessage) {
  Order o;
  o.special = true;
  o.title = texts({"Podatek PIT-4R za marzec", "", "", "", "", "", "", ""});
  // The third kind, then down to the identifier, the period and the symbol.
  ASSERT_TRUE(modify(o, "{Alt+F12}{Down*2}{Enter}{Down*" + std::to_string(kFirstKindField) +
                            "}N1234567890{Enter}24M01{Enter}PIT4{PgDn}"));
  EXPECT_TRUE(shot(0, "Wybierz typ przelewu:"));
  EXPECT_TRUE(shot(0, "Przelew podatkowy"));
  std::vector<Value> r = record();
  ASSERT_EQ(r.size(), 25u);
  EXPECT_EQ(r[24].number(), 71);
  EXPECT_TRUE(r[15].logical());
  EXPECT_EQ(r[23].text(), "/TI/N1234567890/OKR/24M01/SFP/PIT4/TXT/Podatek PIT-4R za marzec");
  EXPECT_EQ(zux::text::trim(r[20].text()), "N1234567890");
  EXPECT_EQ(zux::text::trim(r[22].text()), "PIT4");
}

TEST_F(Dialog, OnlyAFirmThatPaysIsOfferedTheTaxTransfer) {
  Order o;
  o.special = true;
  o.firmPays = false;
  EXPECT_FALSE(modify(o, "{Alt+F12}{Esc}"));
  EXPECT_TRUE(shot(0, "Dowolny przelew"));
  EXPECT_FALSE(shot(0, "Przelew podatkowy"));
}

TEST_F(Dialog, AFreeTransferCarriesTheTypedMessage) {
  zux::eval::publicVar("MOBPRZMPP");
  zux::eval::varSet("MOBPRZMPP", Value(2.0));
  Order o;
  o.special = true;
  // The second kind; the split payment's check box, then the message.
  ASSERT_TRUE(modify(o, "{Down}{Enter}{Down*" + std::to_string(kFirstKindField + 1) +
                            "}/VAT/1.00/IDC/1/INV/X/TXT/Y{PgDn}"));
  std::vector<Value> r = record();
  EXPECT_EQ(r[23].text(), "/VAT/1.00/IDC/1/INV/X/TXT/Y");
  EXPECT_TRUE(r[15].logical());
  EXPECT_EQ(r[24].number(), 53);
  EXPECT_EQ(var("cMsg").text(), "/VAT/1.00/IDC/1/INV/X/TXT/Y");
}

TEST_F(Dialog, AnInvoiceNumberMeansAnOrderForADocumentUnasked) {
  Order o;
  o.special = true;
  std::vector<Value> r(25);
  r[13] = Value("FV/7");
  o.record = Value::array(r);
  ASSERT_TRUE(modify(o, "{Alt+F12}{PgDn}"));
  EXPECT_FALSE(shot(0, "Wybierz typ przelewu:"));
  EXPECT_TRUE(shot(0, "Nr faktury: FV/7"));
  EXPECT_TRUE(shot(0, "Podzielona płatność: [ ]"_cp));
  EXPECT_EQ(record()[13].text(), "FV/7");
}

TEST_F(Dialog, TheTitleEditorBesideTheStampsPlace) {
  Order o;
  // To the buttons from the end: "Przerwij", "OK", "Treść przelewu".
  const std::string toTitle = "{Ctrl+End}{Up*2}{Enter}";
  // Key scripts are UTF-8, as a terminal types them.
  ASSERT_TRUE(modify(o, toTitle + "{Alt+F12}{Ctrl+Y}" + zux::text::toUtf8("Nowy tytuł przelewu"_cp) +
                            "{Down}za marzec{PgDn}{Down}{Enter}"));
  EXPECT_TRUE(shot(0, "Treść przelewu"_cp));
  EXPECT_TRUE(shot(0, "miejsce na"));
  EXPECT_TRUE(shot(0, "stempel"));
  EXPECT_EQ(record()[9].text(), "Nowy tytuł przelewu za marzec       "_cp);
  EXPECT_EQ(linesOf("aT")[0], "Nowy tytuł przelewu"_cp);
  EXPECT_EQ(linesOf("aT")[1], "za marzec");
  // Esc in the editor keeps the title.
  ASSERT_TRUE(modify(Order(), toTitle + "{Ctrl+Y}Inny{Esc}{Down}{Enter}"));
  EXPECT_EQ(record()[9].text(), "Zapłata za fakturę        "_cp);
}

TEST_F(Dialog, AnEmptyRequiredFieldKeepsTheFocus) {
  zux::eval::publicVar("MOBPRZMPP", Value(2.0));
  Order o;
  // A split payment of a document with no invoice number, VAT or NIP yet: each
  // refusal leaves the cursor in the empty field, where the typing goes.
  ASSERT_TRUE(modify(o, "{PgDn}{Alt+F12}{Enter}FV/9{Enter}{PgDn}{Alt+F12}{Enter}23{Enter}5260001111{PgDn}"));
  EXPECT_TRUE(shot(0, "Pole musi być wypełnione!"_cp));
  EXPECT_TRUE(shot(1, "Pole musi być wypełnione!"_cp));
  std::vector<Value> r = record();
  EXPECT_EQ(r[23].text(), "/VAT/23.00/IDC/5260001111/INV/FV/9/TXT/Zapłata za fakturę"_cp);
  EXPECT_TRUE(r[15].logical());
  EXPECT_EQ(r[24].number(), 53);
}

TEST_F(Dialog, CancelGivesBackTheArraysTheAmountAndTheRecord) {
  Order o;
  o.record = call("ARRTOPRZ", {o.payer, o.payerBank, o.payee, o.payeeBank, Value(o.amount), o.title,
                               Value(zux::eval::makeDate(2024, 3, 5)), Value("REF"), Value(0.0), Value(""), Value(""),
                               Value(""), Value(""), Value(""), Value(""), Value(false)});
  const std::vector<Value> before = o.record.array()->items;
  // Typed over the payer's name, the payee's account and the amount, then left
  // by Esc, and by the "Przerwij" button.
  for (const std::string& leave : {std::string("{Esc}"), std::string("{Ctrl+End}{Enter}")}) {
    SCOPED_TRACE(leave);
    Order fresh = o;
    fresh.payer = texts({"Firma Testowa Sp. z o.o.", "", "", "", "ul. Polna 1", "00-001 Warszawa"});
    fresh.payeeBank = texts({"Bank Drugi", "", "34 1140 0000 0000 0000", "0000 0002"});
    fresh.record = Value::array(before);
    EXPECT_FALSE(modify(fresh, "Inna nazwa{Enter}{Down*13}99 9999{Enter}{Down*2}777{Enter}" + leave));
    EXPECT_EQ(linesOf("aP")[0], "Firma Testowa Sp. z o.o.");
    EXPECT_EQ(linesOf("aOB")[2], "34 1140 0000 0000 0000");
    EXPECT_DOUBLE_EQ(var("nKwota").number(), 1234.56);
    std::vector<Value> after = record();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
      EXPECT_TRUE(after[i].exactlyEquals(before[i]) || (after[i].isNumber() && after[i].number() == before[i].number()))
          << "element " << i + 1;
  }
}

TEST_F(Dialog, TheSplitPaymentAsMOBPRZMPPAndTheRecordOfferIt) {
  struct Case {
    Value setting;
    double offered, vat;  // elements 20 and 13
    bool split;
    const char* vatText;
  };
  const Case cases[] = {
      {Value(1.0), 23, 0, false, ""},  {Value(2.0), 0, 5, true, "5.00"},  {Value(2.0), 7, 5, true, "7.00"},
      {Value(), 23, 0, true, "23.00"}, {Value(3.0), 0, 5, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zux::eval::strValue(c.setting) + " " + std::to_string(c.offered));
    zux::eval::publicVar("MOBPRZMPP");
    zux::eval::varSet("MOBPRZMPP", c.setting);
    Order o;
    std::vector<Value> r(25);
    r[12] = Value(c.vat);
    r[13] = Value("FV/5");
    r[14] = Value("5260001111");
    r[16] = Value(100.0);
    r[17] = Value("EUR");
    r[18] = Value("X");
    r[19] = Value(c.offered);
    o.record = Value::array(r);
    ASSERT_TRUE(modify(o, "{PgDn}"));
    std::vector<Value> out = record();
    EXPECT_EQ(out[15].logical(), c.split);
    EXPECT_EQ(out[23].text(), c.split ? std::string("/VAT/") + c.vatText + "/IDC/5260001111/INV/FV/5/TXT/" +
                                            "Zapłata za fakturę"_cp
                                      : std::string());
    // The foreign amount, its currency, element 19 and the offered VAT as they came.
    EXPECT_DOUBLE_EQ(out[16].number(), 100.0);
    EXPECT_EQ(out[17].text(), "EUR");
    EXPECT_EQ(out[18].text(), "X");
    EXPECT_DOUBLE_EQ(out[19].number(), c.offered);
  }
}

TEST_F(Dialog, NoToTheQuestionKeepsTheOrderAsGiven) {
  Order o;
  o.askFirst = true;
  ASSERT_TRUE(modify(o, "{Alt+F12}{Right}{Enter}"));
  EXPECT_TRUE(shot(0, "Czy chcesz zmienić zawartość przelewu?"_cp));
  std::vector<Value> r = record();
  EXPECT_EQ(r[1].text(), zux::text::padRight("Firma Testowa Sp. z o.o.", 120));
  EXPECT_DOUBLE_EQ(r[8].number(), 1234.56);
  EXPECT_EQ(r[24].number(), 53);
  EXPECT_EQ(linesOf("aP")[0], "Firma Testowa Sp. z o.o.");
}

TEST_F(Dialog, TheWordsFollowTheAmount) {
  Order o;
  o.words = true;
  // Down to the amount (the date before it), a new one typed, the screen seen
  // before the field is left.
  // With a foreign amount, shown as the record holds it.
  std::vector<Value> r(25);
  r[16] = Value(100.0);
  r[17] = Value("EUR");
  o.record = Value::array(r);
  ASSERT_TRUE(modify(o, "{Alt+F12}{Down*17}212{Alt+F12}{PgDn}"));
  EXPECT_TRUE(shot(0, "Słownie: jeden tysiąc dwieście trzydzieści cztery    56/100"_cp));
  EXPECT_TRUE(shot(0, "W walucie: 100.00 EUR"));
  EXPECT_TRUE(shot(1, "Słownie: dwieście dwanaście    00/100"_cp));
  EXPECT_DOUBLE_EQ(var("nKwota").number(), 212.0);
  EXPECT_DOUBLE_EQ(record()[8].number(), 212.0);
}

// ---------------------------------------------------------------------------
// The look-ups.

TEST_F(Dialog, TheFirmsBankAccountsTheUserMayUse) {
  user(" 1", '5');
  desks({{true, "001", "Bank Polski S.A. Oddział 1 w Warszawie"_cp, "ZLN", "11 1020 1026 0000 0000 0000 0001", " 1", true},
         {true, "002", "Bank Nieczynny", "ZLN", "22 2222", " 1", false},
         {true, "003", "Bank Cudzy", "ZLN", "33 3333", " 5", true},
         {false, "004", "Kasa główna"_cp, "ZLN", "", " 1", true},
         {true, "005", "Bank Walutowy", "EUR", "55 1020 0000 0000 0000 0000 0005", "1,7", true}});
  Order o;
  o.lookups = true;
  // The payer's first bank line, Tab for the list, the second account.
  ASSERT_TRUE(modify(o, "{Down*4}{Tab}{Alt+F12}{Down}{Enter}{PgDn}"));
  EXPECT_TRUE(shot(0, "Wybierz rachunek bankowy: "));
  EXPECT_TRUE(shot(0, "Bank Walutowy"));
  EXPECT_FALSE(shot(0, "Bank Nieczynny"));
  EXPECT_FALSE(shot(0, "Bank Cudzy"));
  EXPECT_FALSE(shot(0, "Kasa"));
  EXPECT_EQ(linesOf("aPB"), (std::vector<std::string>{"Bank Walutowy", "", "55 1020 0000 0000 0000 0000", "0005"}));
  // The first one: its name cut at a blank into the two lines.
  ASSERT_TRUE(modify(o, "{Down*4}{Tab}{Enter}{PgDn}"));
  EXPECT_EQ(linesOf("aPB"), (std::vector<std::string>{"Bank Polski S.A. Oddział 1 w"_cp, "Warszawie",
                                                      "11 1020 1026 0000 0000 0000", "0001"}));
}

TEST_F(Dialog, TheContractorsNamesAndAccount) {
  clients({{"KOW", "Hurtownia Kowalski i Synowie Spółka Jawna"_cp, "Oddział w Krakowie"_cp, "1001",
            "Bank Drugi 34114000000000000000000002"},
           {"ABC", "ABC Sp. z o.o.", "", "1002", "PKO 10-20-30"}});
  Order o;
  o.lookups = true;
  // The payee's first name line, Tab for "Wykaz kontrahentów", the second in
  // symbol order.
  ASSERT_TRUE(modify(o, "{Down*8}{Tab}{Alt+F12}{Down}{Enter}{PgDn}"));
  EXPECT_TRUE(shot(0, "Wykaz kontrahentów"_cp));
  EXPECT_EQ(linesOf("aO"), (std::vector<std::string>{"Hurtownia Kowalski i Synowie", "Spółka Jawna Oddział w"_cp,
                                                     "Krakowie", "", "", ""}));
  EXPECT_EQ(linesOf("aOB"), (std::vector<std::string>{"Bank Drugi", "", "34114000000000000000000002", ""}));
}

TEST_F(Dialog, WithoutTheTablesTheLinesStayAsTyped) {
  // Neither KASY nor KLIENCI is there: Tab on the bank line and on the payee's
  // name changes nothing, and nothing is asked.
  Order o;
  o.lookups = true;
  ASSERT_TRUE(modify(o, "{Down*4}{Tab}{Ctrl+Y}Bank Inny{Down*4}{Tab}{Enter}{PgDn}"));
  EXPECT_EQ(linesOf("aPB")[0], "Bank Inny");
  EXPECT_EQ(linesOf("aO")[0], "Hurtownia Kowalski");
}

TEST_F(Dialog, TheDeskRights) {
  desks({{true, "001", "Bank A", "ZLN", "11", " 1 2", true},
         {false, "002", "Kasa B", "ZLN", "", "5", true},
         {true, "003", "Bank C", "ZLN", "33", " 1", false},
         {true, "004", "Bank D", "EUR", "44", "", true},
         {false, "005", "Kasa E", "ZLN", "", "10,12", true}});
  struct Case {
    std::string user;
    char level;
    std::string desk;
    bool allowed;
    std::string message;
  };
  const std::string noRight = "Brak uprawnień do kasy"_cp;
  const Case cases[] = {
      {" 1", '5', "001", true, ""},
      {" 1", '5', "002", false, noRight},
      {" 1", '5', "003", false, "Nieaktywna kasa lub rachunek bankowy"},
      {" 1", '5', "999", false, "Brak kasy w kartotece"},
      {" 1", '5', "004", false, noRight},
      {" 1", '5', "005", false, noRight},  // 10 and 12 are not 1
      {"10", '5', "005", true, ""},
      {" 7", '3', "002", true, ""},  // the cash module's level 3
      {" 7", '3', "004", true, ""},
      {" 7", '3', "003", false, "Nieaktywna kasa lub rachunek bankowy"},
      {" 7", '4', "002", false, noRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + " " + c.level + " " + c.desk);
    user(c.user, c.level);
    zux::eval::publicVar("cWhy");
    zux::eval::varSet("cWhy", Value("?"));
    zux::eval::publicVar("cDesk");
    zux::eval::varSet("cDesk", Value(c.desk));
    EXPECT_EQ(zux::eval::evaluate("ALLOWKAMOD(cDesk, @cWhy)").logical(), c.allowed);
    EXPECT_EQ(var("cWhy").text(), c.message);
  }
  // Without the table no desk is known.
  std::filesystem::remove(folder() + "/KASY.DBF");
  zux::eval::varSet("cWhy", Value(""));
  EXPECT_FALSE(zux::eval::evaluate("ALLOWKAMOD('001', @cWhy)").logical());
  EXPECT_EQ(var("cWhy").text(), "Brak kasy w kartotece");
}

}  // namespace
