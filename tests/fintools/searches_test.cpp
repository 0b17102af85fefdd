// Counterparty data copied from the customers into the chart of accounts: the
// analytic part of an account without its trailing zeros is the customer's
// number; the chart search window and its orders.
#include "fintools/searches.hpp"

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/openers.hpp"
#include "fixture.hpp"

namespace zux::data {
namespace {

using eval::Value;
using namespace zux::literals;

// The search window over the chart of accounts, asked with keys: Shift+Tab asks
// again by the next order (names after accounts, then accounts again); the
// search runs in that order and the chart is left in account order.
using ChartSearch = fintest::Tools;

TEST_F(ChartSearch, ItsOrderChangesWithShiftTab) {
  ASSERT_TRUE(CREATE_KSO());
  ASSERT_TRUE(OPENKSO());
  add({{"KONTO", Value("201001")}, {"NAZWA", Value("Zeta")}});
  add({{"KONTO", Value("202001")}, {"NAZWA", Value("Alfa")}});
  std::vector<std::string> warnings;
  Tools::frontend.onWarning = [&](const std::string& text) { warnings.push_back(text); };
  struct Case {
    std::string keys;
    const char* found;  // the account the chart stands on
    bool refused;       // "Zbiór nie zawiera szukanej pozycji."
  } cases[] = {
      {"{Shift+Tab}alfa{Enter}", "202001", false},
      {"alfa{Enter}", "201001", true},  // no such account: back where it started
      {"{Shift+Tab}{Shift+Tab}202{Enter}", "202001", false},
  };
  auto& kso = *xbase::workspace().find("KSO");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    warnings.clear();
    kso.setOrder(1);
    kso.goTop();
    keys(c.keys);
    eval::evaluate("SZUK_EWE('')");
    EXPECT_EQ(text::trim(kso.get("KONTO").text()), c.found);
    EXPECT_EQ(kso.order(), 1);
    EXPECT_EQ(warnings, c.refused ? std::vector<std::string>{"Zbiór nie zawiera szukanej pozycji."_cp}
                                  : std::vector<std::string>{});
  }
}

class Counterparties : public fintest::Tools {
 protected:
  void SetUp() override {
    Tools::SetUp();
    ASSERT_TRUE(CREATE_KSO());
    ASSERT_TRUE(OPENKSO());
    for (const char* k : {"2020001500", "2020001000", "2020009900", "2020002000", "2030001500", "202"})
      add({{"KONTO", Value(k)}});
    xbase::workspace().area().seek(Value("2020002000"));
    ASSERT_TRUE(LOCKREC(false));
    xbase::workspace().area().put("MIASTO", Value("Stare"));
    xbase::workspace().area().commit();
    xbase::workspace().area().unlock();
    xbase::Workspace::create((year() / "KLIENCI.DBF").string(),
                             {{"KLIENT", 'C', 10, 0}, {"NUMER_K", 'C', 13, 0}, {"NAZWA1", 'C', 45, 0},
                              {"NAZWA2", 'C', 45, 0}, {"NAZWA3", 'C', 45, 0}, {"KOD_POCZ", 'C', 10, 0},
                              {"MIASTO", 'C', 25, 0}, {"ULICA", 'C', 50, 0}});
    AdHoc kl;
    kl.alias = "KL";
    kl.folder = "\\DANE\\FK\\2025\\";
    kl.dbf = "KLIENCI.DBF";
    std::vector<IndexDef> idx;
    for (int i = 1; i <= 6; ++i) idx.push_back({"KL" + std::to_string(i) + ".NTX", "FIELD->KLIENT"});
    idx.push_back({"KLNRKONT.NTX", "FIELD->NUMER_K"});
    kl.indexes = idx;
    auto e = TAVOFILE(510, &kl);
    ASSERT_TRUE(e && DBFOPEN(&*e, "P"));
    struct Customer {
      const char* code;
      const char* number;
      std::string city;
    } customers[] = {{"FIRMA15", "00015", "Kraków"_cp}, {"FIRMA1", "0001", "Łódź"_cp}, {"FIRMA2", "0002", "Gdańsk"_cp},
                     {"FIRMA10", "00010", "Opole"}};
    for (const Customer& c : customers)
      add({{"KLIENT", Value(c.code)}, {"NUMER_K", Value(c.number)}, {"NAZWA1", Value(std::string(c.code) + " SA")},
           {"MIASTO", Value(c.city)}, {"ULICA", Value("Dluga 1")}});
  }
  static std::string city(const char* account) {
    auto* kso = xbase::workspace().find("KSO");
    kso->setOrder(1);
    if (!kso->seek(Value(account))) return "?";
    return text::trim(kso->get("MIASTO").text());
  }
};

TEST_F(Counterparties, CustomersMatchTheirAccountsWithFillingZeros) {
  EXPECT_EQ(copyCounterparties({"202", "", "", false}), 2);
  EXPECT_EQ(city("2020001500"), "Kraków"_cp);
  EXPECT_EQ(city("2020001000"), "Łódź"_cp);  // 0001, not 00010: every trailing zero goes
  EXPECT_EQ(city("2020009900"), "");
  EXPECT_EQ(city("2020002000"), "Stare");  // has data: left alone
  EXPECT_EQ(city("2030001500"), "");       // another synthetic account
  xbase::workspace().find("KSO")->seek(Value("2020001500"));
  EXPECT_EQ(text::trim(xbase::workspace().find("KSO")->get("NAZWA1").text()), "FIRMA15 SA");

  EXPECT_EQ(copyCounterparties({"202", "", "", true}), 3);
  EXPECT_EQ(city("2020002000"), "Gdańsk"_cp);
}

TEST_F(Counterparties, ACustomerRangeAndAMissingSyntheticAccount) {
  EXPECT_EQ(copyCounterparties({"202", "FIRMA11", "FIRMA19", false}), 1);
  EXPECT_EQ(city("2020001500"), "Kraków"_cp);
  EXPECT_EQ(city("2020001000"), "");
  EXPECT_EQ(copyCounterparties({"209", "", "", false}), -1);

  auto* kl = xbase::workspace().find("KL");
  struct Case {
    const char* analytic;
    const char* customer;  // "": none
  } cases[] = {{"0001500", "FIRMA15"}, {"00015", "FIRMA15"}, {"0001000", "FIRMA1"}, {"00010", "FIRMA1"},
               {"0009900", ""},        {"000", ""},          {"", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(SEEKKTR(*kl, c.analytic), *c.customer != 0) << c.analytic;
    if (*c.customer) {
      EXPECT_EQ(text::trim(kl->get("KLIENT").text()), c.customer) << c.analytic;
    }
  }
}

TEST_F(Counterparties, WithoutTheCustomerModuleTheStepIsNotAvailable) {
  // The notice waits for a key: the script has none, so the screen is read there.
  EXPECT_THROW(ADDKTR(), fintest::KeysRanOut);
  EXPECT_NE(atEnd.find("Funkcja niedostępna w tej wersji programu."_cp), std::string::npos) << text::toUtf8(atEnd);
}

}  // namespace
}  // namespace zux::data
