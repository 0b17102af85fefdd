// The turnover's look-ups by name, as the suite's modules call them: the display
// identifier of a document, the user's level in the cash system, seeks in an
// order of the current table, the customers' bank accounts with the choice box
// on the headless screen, and a user number's login without the users table.
#include "payments/lookups.hpp"
#include "payments_fixture.hpp"
#include "session/login.hpp"
#include "turnover_fixture.hpp"
#include "ui/screen_rows.hpp"

namespace paytest {
namespace {

using namespace zux::literals;
namespace pay = zux::payments;
namespace eval = zux::eval;

constexpr int kCustomerAccounts = 259;

TEST_F(CashReports, TheDisplayIdentifierOfADocument) {
  const uint32_t cash = add("DOBR", {{"IDENT", Value("K01001")}, {"RODZAJ", Value("KP")}, {"RAPORTLP", Value(5.0, 5, 0)},
                                     {"DOKUMENT", Value("KP/5")}});
  const uint32_t invoice = add("DOBR", {{"IDENT", Value("FZ0001")},
                                        {"RODZAJ", Value("FU")},
                                        {"DOKUMENT", Value("F/1/2024")},
                                        {"ORYGINAL", Value("ORYG/1")}});
  xbase::Area& d = area("DOBR");
  d.goTo(cash);
  EXPECT_EQ(eval::evaluate("IDDOKUM()").text(), "K01/001    /000005   ");
  EXPECT_EQ(pay::IDDOKUM(true), "K01/001    /000005" + std::string(29, ' '));
  d.goTo(invoice);
  EXPECT_EQ(zux::text::rtrim(pay::IDDOKUM()), "FZ0001 F/1/2024");
  EXPECT_EQ(zux::text::rtrim(eval::evaluate("IDDOKUM(.T.)").text()), "FZ0001 ORYG/1");
}

TEST_F(CashReports, SeeksInAnOrderOfTheCurrentTable) {
  xbase::Area& r = area("RKASOWY");
  r.setOrder(4);
  r.goTo(3);
  struct Case {
    const char* expr;
    bool result;
  } cases[] = {
      {"SOFTSEEK(1, '2024K01002')", true},  {"HARDSEEK(1, '2024K01002')", true},
      {"SOFTSEEK(1, '2024K01009')", true},  {"HARDSEEK(1, '2024K01009')", false},
      {"SOFTSEEK(1, '2099')", false},        {"HARDSEEK(1, '2024K01', .T.)", true},
      {"SOFTSEEK('1', '2024K01002')", false}, {"HARDSEEK(1, 2024)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval::evaluate(c.expr).logical(), c.result) << c.expr;
    EXPECT_EQ(r.order(), 4) << c.expr;
  }
  // Left where the seek put it: the last report of K01 in 2024.
  eval::evaluate("HARDSEEK(1, '2024K01', .T.)");
  EXPECT_EQ(r.recno(), 3u);
}

TEST_F(CashReports, TheUsersLevelInTheCashSystem) {
  zux::session::UserRecord u = zux::session::currentUser();
  u.rights = std::string(25, '6');
  u.rights[2] = '2';
  zux::session::setCurrentUser(u);
  zux::session::USER_SYSTEM(1);
  EXPECT_EQ(eval::evaluate("RKB_USER_LEVEL()").number(), 2);
  EXPECT_EQ(zux::session::USER_SYSTEM(), 1);
  // Without the users table a number has no login.
  EXPECT_EQ(eval::evaluate("USERID(' 1')").text(), "");
}

class CustomerAccounts : public CashReports {
 protected:
  void SetUp() override {
    CashReports::SetUp();
    ASSERT_TRUE(open({kCustomerAccounts}));
    for (const char* account : {"22 2222 0000", "11 1111 0000"})
      add("IMPKL", {{"KLIENT", Value("KOWALSKI")}, {"RACHUNEK", Value(account)}});
    add("IMPKL", {{"KLIENT", Value("KOWALSKI2")}, {"RACHUNEK", Value("33 3333")}});
    zux::data::TAVOCLOSE(kCustomerAccounts);
  }
  static void keys(const std::string& script) {
    zux::console::headless()->script(zux::console::parseKeyScript(script));
  }
};

TEST_F(CustomerAccounts, TheAccountsOfACustomer) {
  Value accounts = eval::evaluate("GETNRRACH('KOWALSKI')");
  ASSERT_TRUE(accounts.isArray());
  std::vector<std::string> got;
  for (const Value& v : accounts.array()->items) got.push_back(zux::text::rtrim(v.text()));
  EXPECT_EQ(got, (std::vector<std::string>{"11 1111 0000", "22 2222 0000"}));
  EXPECT_TRUE(eval::evaluate("GETNRRACH('NOWAK')").isNil());
  EXPECT_EQ(xbase::workspace().find("IMPKL"), nullptr);
  // The choice box: the second account, trimmed.
  zux::ui::test::Snapshots snaps;
  snaps.install();
  keys(std::string(zux::ui::test::kSnap) + "{Down}{Enter}");
  EXPECT_EQ(eval::evaluate("DISPNRRACH('KOWALSKI')").text(), "22 2222 0000");
  std::string screen;
  for (const std::string& r : snaps.rows(0, 24)) screen += r + "\n";
  EXPECT_NE(screen.find("Rachunki KOWALSKI"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("33 3333"), std::string::npos) << screen;
  keys("{Esc}");
  EXPECT_EQ(pay::DISPNRRACH("KOWALSKI"), "");
  zux::console::setKey(zux::ui::test::kSnapKey, Value());
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(pay::DISPNRRACH("NOWAK"), "");
  EXPECT_EQ(alerts, (std::vector<std::string>{"Brak rachunków dla NOWAK"_cp}));
}

// The transfer order of the current document, as a cash module opens it: Tab
// on the payee's bank line offers the accounts of the document's customer, and
// the one chosen fills the payee's account lines.
TEST_F(CustomerAccounts, TheTransferDialogOffersTheDocumentsCustomersAccounts) {
  const uint32_t kowalski = add("DOBR", {{"KLIENT", Value("KOWALSKI")}, {"RODZAJ", Value("KW")}});
  const uint32_t nowak = add("DOBR", {{"KLIENT", Value("NOWAK")}, {"RODZAJ", Value("KW")}});
  const std::vector<std::string> typed{"Bank Drugi", "", "34 1140 0000", "0002"};
  // The payee's account lines after the dialog on the document with the keys.
  auto payeeBank = [&](uint32_t document, const std::string& script) {
    area("DOBR").goTo(document);
    for (auto [name, v] : std::initializer_list<std::pair<const char*, Value>>{
             {"aP", texts({"Firma Testowa", "", "", "", "", ""})},
             {"aPB", texts({"Bank Polski", "", "12 1020", "0001"})},
             {"aO", texts({"Hurtownia Kowalski", "", "", "", "", ""})},
             {"aOB", texts(typed)},
             {"nKwota", Value(100.0, 17, 2)},
             {"aT", texts({"Zwrot", "", "", "", "", "", "", ""})},
             {"dData", date(2024, 3, 5)},
             {"aRec", Value::array(std::vector<Value>(25))}}) {
      eval::publicVar(name);
      eval::varSet(name, v);
    }
    keys(script);
    EXPECT_TRUE(eval::evaluate("PPMODIFY(.T., aP, aPB, aO, aOB, @nKwota, aT, @dData, .T., .F., .F., .F., "
                               "'999,999,999.99', @aRec, .F.)")
                    .logical());
    std::vector<std::string> out;
    for (const Value& v : eval::varGet("aOB").array()->items) out.push_back(zux::text::rtrim(v.text()));
    return out;
  };
  zux::ui::test::Snapshots snaps;
  snaps.install();
  // The payer's name and bank lines, the payee's name lines, then his bank
  // line: Tab, the second account (the list in account order).
  const std::string toPayeesBank = "{Down*12}{Tab}";
  EXPECT_EQ(payeeBank(kowalski, toPayeesBank + zux::ui::test::kSnap + "{Down}{Enter}{PgDn}"),
            (std::vector<std::string>{"Bank Drugi", "", "22 2222 0000", ""}));
  ASSERT_EQ(snaps.shots.size(), 1u);
  std::string screen;
  for (const std::string& r : snaps.shots[0]) screen += r + "\n";
  EXPECT_NE(screen.find("Rachunki KOWALSKI"), std::string::npos) << screen;
  EXPECT_NE(screen.find("11 1111 0000"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("33 3333"), std::string::npos) << screen;
  // Esc in the list, and a customer without accounts: the lines as typed.
  EXPECT_EQ(payeeBank(kowalski, toPayeesBank + "{Esc}{PgDn}"), typed);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(payeeBank(nowak, toPayeesBank + "{PgDn}"), typed);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(zux::text::rtrim(alerts[0]), "Brak rachunków dla NOWAK"_cp);
  zux::console::setKey(zux::ui::test::kSnapKey, Value());
}

TEST_F(CustomerAccounts, WithoutTheTableOfAccounts) {
  std::filesystem::remove(root.path() / "RV" / "INSTAL" / "IMPKL.DBF");
  EXPECT_TRUE(eval::evaluate("GETNRRACH('KOWALSKI')").isNil());
  EXPECT_EQ(pay::DISPNRRACH("KOWALSKI"), "");
  const std::string told = "Błąd otwarcia słownika rachunków kontrahentów."_cp;
  EXPECT_EQ(alerts, (std::vector<std::string>{told, told}));
}

}  // namespace
}  // namespace paytest
