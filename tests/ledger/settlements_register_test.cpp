// "ROZRACHUNKI" from the registers menu ("1 Rozrachunki"): items typed in the
// item form and stored as a debit item, a credit item or both (read back by
// python3-dbf), the booking-month check, the header balance through the open
// months, the search for a settlement account, the purge of settled items,
// the counterparty's address, a credit item whose append is refused, and the
// totals read afresh at each header display.
#include <fcntl.h>
#include <unistd.h>

#include "accounts/checks.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "fintools/searches.hpp"
#include "ledger/chart_form.hpp"
#include "ledger_fixture.hpp"
#include "platform/xbase/file.hpp"
#include "support/fork_child.hpp"

namespace zux::ledger::test {
namespace {

// Two settlement accounts, 201 and 202, between the balance accounts 100 and 700.
testing::LedgerSpec settlementSpec() {
  testing::LedgerSpec s;
  s.plan = {{"100", "Kasa", false, false, false, "###"},
            {"201", "Rozrachunki z odbiorcami", true, false, false, "###"},
            {"202", "Rozrachunki z dostawcami", true, false, false, "###"},
            {"700", "Sprzedaz", false, false, false, "###"}};
  s.chart = std::vector<testing::ChartAccount>{{code("100"), "Kasa"},
                                               {code("201"), "Rozrachunki z odbiorcami"},
                                               {code("202"), "Rozrachunki z dostawcami"},
                                               {code("700"), "Sprzedaz"}};
  return s;
}

class SettlementsRegister : public LedgerTest {
 protected:
  testing::LedgerSpec spec() override { return settlementSpec(); }

  // The item form's keys: identifier, delivery, the booking month kept,
  // document, the three dates kept, debit, credit, description.
  static std::string itemKeys(const std::string& ident, const std::string& debit, const std::string& credit) {
    return ident + "{Enter}DS1{Enter}{Enter}D1{Enter}{Enter}{Enter}{Enter}" + debit + "{Enter}" + credit +
           "{Enter}OPIS{Enter}";
  }
  // The items of the settlement table: account, identifier, delivery, month,
  // document, side and amount.
  std::vector<std::string> items() { return tableRows("ROZLICZ.DBF", "konto,faktura,dostawa,rrmm,nrdow,str,wartosc"); }
  static std::string item(const char* account, const char* ident, const char* side, const char* amount) {
    return code(account) + "|" + ident + "|DS1|202603|D1|" + side + "|" + amount;
  }
  // The totals row as the register shows it.
  static std::string totals(double wn, double ma) {
    auto m = [](double v) { return eval::transform(Value(v, -1, 2), amountPicture()); };
    return "Ogółem WN "_cp + m(wn) + " " + "Ogółem MA"_cp + m(ma) + "  Saldo" + m(wn - ma);
  }
  std::string rozlicz() const { return testing::LedgerYear::file(ledger->dataFolder(), "ROZLICZ.DBF"); }
};

// Each pair of amounts typed gives its items; the totals row adds them up.
TEST_F(SettlementsRegister, TheItemFormStoresADebitACreditOrBoth) {
  struct Case {
    const char* ident;
    const char *debit, *credit;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"FV1", "100", "40", {item("201", "FV1", "W", "100.0"), item("201", "FV1", "M", "40.0")}},
      {"FV2", "100", "", {item("201", "FV2", "W", "100.0")}},
      {"FV3", "", "40", {item("201", "FV3", "M", "40.0")}},
      {"FV4", "", "", {item("201", "FV4", "M", "0.0")}},
  };
  std::vector<std::string> expected;
  double wn = 0, ma = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ident);
    run("1D" + itemKeys(c.ident, c.debit, c.credit));
    expected.insert(expected.end(), c.stored.begin(), c.stored.end());
    EXPECT_EQ(items(), expected);
    wn += std::atof(c.debit);
    ma += std::atof(c.credit);
    EXPECT_TRUE(shown(totals(wn, ma))) << lastScreenText();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
  }
}

// A credit item corrected: its amount stays a credit of the new value.
TEST_F(SettlementsRegister, ACreditItemIsUpdated) {
  ledger->settlements({{code("201"), "FV9", 'M', 40, "202603", "D1"}});
  run("1{F2}A{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}25{Enter}{Enter}");
  EXPECT_EQ(tableRows("ROZLICZ.DBF", "konto,faktura,str,wartosc"),
            std::vector<std::string>{code("201") + "|FV9|M|25.0"});
  EXPECT_TRUE(shown(totals(0, 25))) << lastScreenText();
}

// An item deleted in the list: the totals from the file.
TEST_F(SettlementsRegister, ADeletedItemLeavesTheTotals) {
  ledger->settlements({{code("201"), "FV1", 'W', 100, "202603", "D1"}, {code("201"), "FV2", 'M', 40, "202603", "D2"}});
  answers = {1};
  run("1{F2}K{Enter}");
  EXPECT_EQ(tableRows("ROZLICZ.DBF", "konto,faktura,str,wartosc"),
            std::vector<std::string>{code("201") + "|FV2|M|40.0"})
      << ::testing::PrintToString(alerts);
  EXPECT_TRUE(shown(totals(0, 40))) << lastScreenText();
}

// The printout asks its destination; the re-booking (Alt+F4) of the header's
// account starts.
TEST_F(SettlementsRegister, ThePrintoutAndTheRebookingStart) {
  run("1W");
  EXPECT_TRUE(shown("Zbiór XML"_cp)) << lastScreenText();
  EXPECT_FALSE(shown("Funkcja niedostępna w tej wersji programu."_cp)) << lastScreenText();
  run("1{Alt+F4}");
  EXPECT_FALSE(shown("Funkcja niedostępna w tej wersji programu."_cp)) << lastScreenText();
  EXPECT_TRUE(shown("Wybierz rodzaj paczki PK")) << lastScreenText();
}

// In the header "Aktualizuj" and "Kasuj" are not offered, in the list they
// are; in a year finally closed no change at all.
TEST_F(SettlementsRegister, TheChangesOfferedByPartAndYear) {
  ledger->settlements({{code("201"), "FV1", 'W', 100, "202603", "D1"}});
  auto bar = [this] { return lastScreen.at(2); };
  run("1");
  EXPECT_NE(bar().find("Dopisz"), std::string::npos) << bar();
  EXPECT_EQ(bar().find("Aktualizuj"), std::string::npos) << bar();
  run("1{F2}");
  EXPECT_NE(bar().find("Aktualizuj"), std::string::npos) << bar();
  EXPECT_NE(bar().find("Kasuj"), std::string::npos) << bar();
  settings({{"MEMM14", Value(true)}});
  for (const char* keys : {"1", "1{F2}"}) {
    run(keys);
    for (const char* action : {"Dopisz", "Aktualizuj", "Kasuj"}) EXPECT_EQ(bar().find(action), std::string::npos) << bar();
  }
}

// The booking month: month 00 and 13 stand, 14 and a year before 1900 do not.
TEST_F(SettlementsRegister, TheBookingMonthIsChecked) {
  struct Case {
    const char* typed;
    bool accepted;
  };
  for (const Case& c : {Case{"202400", true}, Case{"202413", true}, Case{"202414", false}, Case{"189912", false}}) {
    SCOPED_TRACE(c.typed);
    alerts.clear();
    // A full field is left at once.
    run(std::string("1DFV1{Enter}{Enter}") + c.typed);
    EXPECT_EQ(alerts, c.accepted ? std::vector<std::string>{}
                                 : std::vector<std::string>{"Data ma być w formacie: RRRR.MM"_cp});
  }
  // An empty document number is refused where it is typed.
  alerts.clear();
  run("1DFV1{Enter}{Enter}{Enter}{Enter}");
  EXPECT_EQ(alerts, std::vector<std::string>{"Numer dowodu musi być wypełniony."_cp});
  EXPECT_TRUE(items().empty());
}

// The identifier rule both item forms share: with MEMFAK on an empty
// identifier is refused when either account is a settlement account.
TEST_F(SettlementsRegister, TheIdentifierRule) {
  struct Case {
    bool memfak;
    const char *ident, *debit, *credit;
    bool accepted;
  };
  const Case cases[] = {
      {true, "", "201", "", false},   {true, "", "", "202", false},   {true, "", "100", "700", true},
      {true, "FV1", "201", "", true}, {false, "", "201", "202", true}, {true, "", "", "", true},
  };
  ASSERT_TRUE(data::OPENDEFP());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ident) + "/" + c.debit + "/" + c.credit + (c.memfak ? " MEMFAK" : ""));
    eval::varSet("MEMFAK", Value(c.memfak));
    alerts.clear();
    EXPECT_EQ(accounts::WYP_FAK(c.ident, c.debit, c.credit), c.accepted);
    EXPECT_EQ(alerts.size(), c.accepted ? 0u : 1u);
  }
  xbase::workspace().closeAll();
  // The register's form asks it of the header account.
  settings({{"MEMFAK", Value(true)}});
  alerts.clear();
  run("1D{Enter}");
  EXPECT_EQ(alerts, std::vector<std::string>{"Niewypełnione pole identyfikator rozrachunków !"_cp});
}

// The header balance runs through the book month, or through the next one when
// two months are open, except in month 13; each as python3-dbf sums it.
TEST_F(SettlementsRegister, TheHeaderBalanceRunsThroughTheOpenMonths) {
  xbase::workspace().closeAll();
  ASSERT_TRUE(data::OPENKSO());
  {
    xbase::Area& kso = *xbase::workspace().find("KSO");
    xbase::workspace().select(kso.number());
    kso.setOrder(1);
    ASSERT_TRUE(kso.seek(Value(code("201"))));
    ASSERT_TRUE(data::LOCKREC(false));
    kso.put("BOWN", Value(7.0));
    kso.put("WN01", Value(100.0));
    kso.put("MA02", Value(30.0));
    kso.put("WN03", Value(50.0));
    kso.put("WN04", Value(20.25));
    kso.put("MA13", Value(1.5));
    kso.commit();
    kso.unlock();
  }
  xbase::workspace().closeAll();
  struct Case {
    const char* month;
    bool twoOpen;
    int through;
  };
  for (const Case& c : {Case{"03", false, 3}, Case{"03", true, 4}, Case{"13", true, 13}}) {
    SCOPED_TRACE(std::string(c.month) + (c.twoOpen ? " two open" : ""));
    settings({{"MEMMM", Value(c.month)}, {"MEMMC2", Value(c.twoOpen)}});
    std::string fields = "konto,bown,boma";
    for (int m = 1; m <= c.through; ++m) {
      const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
      fields += ",wn" + mm + ",ma" + mm;
    }
    double balance = 0;
    int accounts = 0;
    for (const std::string& row : tableRows("KSO.DBF", fields)) {
      if (row.rfind(code("201"), 0) != 0) continue;
      ++accounts;
      // bown, boma, then wn and ma of each month: debits add, credits take away.
      std::size_t at = row.find('|'), n = 0;
      for (; at != std::string::npos; at = row.find('|', at + 1), ++n)
        balance += (n % 2 == 0 ? 1 : -1) * std::atof(row.c_str() + at + 1);
    }
    ASSERT_EQ(accounts, 1);
    run("1");
    const std::string shown201 = eval::transform(Value(balance, -1, 2), amountPicture());
    EXPECT_TRUE(shown("Rozrachunki z odbiorcami") && shown(shown201)) << shown201 << "\n" << lastScreenText();
  }
}

// The search for an account that is not a settlement account: "Nie" leaves the
// header where it was, "Tak" searches again.
TEST_F(SettlementsRegister, SearchingABalanceAccount) {
  answers = {2};
  run("1S700{PgDn}");
  EXPECT_EQ(alerts, std::vector<std::string>{"Konto nie jest rozrachunkowe.;Powtórzyć szukanie ?"_cp});
  EXPECT_TRUE(shown("201              Rozrachunki z odbiorcami")) << lastScreenText();
  alerts.clear();
  answers = {1};
  run("1S700{PgDn}{Ctrl+Y}202{PgDn}");
  EXPECT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
  EXPECT_TRUE(shown("202              Rozrachunki z dostawcami")) << lastScreenText();
}

// A user above right level 2 may look but not change the items.
TEST_F(SettlementsRegister, AUserAboveLevelTwoIsRefusedTheItemForm) {
  session::UserRecord u = session::currentUser();
  u.rights = std::string(25, '3');
  session::setCurrentUser(u);
  session::USER_SYSTEM(4);
  run("1D");
  EXPECT_EQ(alerts, std::vector<std::string>{"Nie masz uprawnień do wykonywania zmian."_cp});
  EXPECT_TRUE(items().empty());
}

// "Następny" in the header goes from one settlement account to the next and
// says when there is none; "Poprzedni" likewise.
TEST_F(SettlementsRegister, TheHeaderMovesOverTheSettlementAccounts) {
  run("1N");
  EXPECT_TRUE(shown("202              Rozrachunki z dostawcami")) << lastScreenText();
  EXPECT_TRUE(alerts.empty());
  run("1NN");
  EXPECT_EQ(alerts, std::vector<std::string>{"Ostatnie rozrachunkowe"});
  EXPECT_TRUE(shown("202              Rozrachunki z dostawcami")) << lastScreenText();
  alerts.clear();
  run("1NPP");
  EXPECT_EQ(alerts, std::vector<std::string>{"Pierwsze rozrachunkowe"});
  EXPECT_TRUE(shown("201              Rozrachunki z odbiorcami")) << lastScreenText();
}

// The chart without a settlement account: no register.
TEST_F(SettlementsRegister, NoSettlementAccount) {
  xbase::workspace().closeAll();
  ASSERT_TRUE(data::OPENKSO());
  {
    xbase::Area& kso = *xbase::workspace().find("KSO");
    xbase::workspace().select(kso.number());
    for (const char* c : {"201", "202"}) {
      kso.setOrder(1);
      ASSERT_TRUE(kso.seek(Value(code(c))));
      ASSERT_TRUE(data::REMOVEREC(false));
      kso.unlock();
    }
  }
  xbase::workspace().closeAll();
  run("1");
  EXPECT_EQ(alerts, std::vector<std::string>{"Brak kont rozrachunkowych."});
  EXPECT_FALSE(shown("Ogółem WN"_cp)) << lastScreenText();
}

// The purge of settled items (Alt+F3): confirmed, with the password and level
// 2 it removes the settled items only.
class SettlementsPurge : public SettlementsRegister {
 protected:
  testing::LedgerSpec spec() override {
    testing::LedgerSpec s = settlementSpec();
    s.password = "TAJNE";
    return s;
  }
  void SetUp() override {
    SettlementsRegister::SetUp();
    // Settled by identifier, not by the whole account.
    settings({{"MEMSPROZ", Value(false)}});
    ledger->settlements({{code("201"), "FV1", 'W', 100, "202603", "D1"},
                         {code("201"), "FV1", 'M', 100, "202603", "D2"},
                         {code("201"), "FV2", 'W', 50, "202603", "D3"},
                         {code("202"), "FZ1", 'M', 30, "202603", "D4"}});
  }
  std::vector<std::string> left() { return tableRows("ROZLICZ.DBF", "konto,faktura,str,wartosc"); }
  const std::vector<std::string> all = {code("201") + "|FV1|W|100.0", code("201") + "|FV1|M|100.0",
                                        code("201") + "|FV2|W|50.0", code("202") + "|FZ1|M|30.0"};
};

TEST_F(SettlementsPurge, AWrongPasswordChangesNothing) {
  answers = {2};
  run("1{Alt+F3}ZLE{Enter}");
  EXPECT_EQ(left(), all);
  EXPECT_FALSE(shown("Ogółem WN"_cp)) << lastScreenText();
}

TEST_F(SettlementsPurge, TheRightPasswordRemovesTheSettledItemsOnly) {
  answers = {2};
  run("1{Alt+F3}TAJNE{Enter}");
  EXPECT_EQ(left(), (std::vector<std::string>{code("201") + "|FV2|W|50.0", code("202") + "|FZ1|M|30.0"}))
      << ::testing::PrintToString(alerts);
  EXPECT_TRUE(shown(totals(50, 0))) << lastScreenText();
}

TEST_F(SettlementsPurge, AnotherProcessInTheSettlementsStopsIt) {
  testing::Child other({[] {
    xbase::workspace().closeAll();
    return data::OPENROZL();
  }});
  ASSERT_TRUE(other.step());
  answers = {2};
  run("1{Alt+F3}TAJNE{Enter}");
  EXPECT_EQ(left(), all);
  EXPECT_FALSE(alerts.empty());
  // The table is open shared again: the register goes on.
  EXPECT_TRUE(shown(totals(150, 100))) << lastScreenText();
}

// The counterparty's address (Ctrl+F3) is written into the account record.
TEST_F(SettlementsRegister, TheCounterpartysAddressIsWrittenUnderTheRecordLock) {
  run("1{Ctrl+F3}Firma A{Enter}Dzial B{Enter}{Enter}Krakow{Enter}30-001{Enter}Dluga 1{Enter}{Enter}");
  EXPECT_EQ(chartRows("konto,nazwa1,nazwa2,miasto,kod_pocz,ulica")[1],
            code("201") + "|Firma A|Dzial B|Krakow|30-001|Dluga 1");

  // Another station holds the record: nothing is written.
  testing::Child other({[] {
    xbase::workspace().closeAll();
    if (!data::OPENKSO()) return false;
    xbase::Area& kso = *xbase::workspace().find("KSO");
    kso.setOrder(1);
    return kso.seek(Value(code("201"))) && kso.lockRecord(kso.recno(), true);
  }});
  ASSERT_TRUE(other.step());
  run("1{Ctrl+F3}Inna{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  EXPECT_EQ(chartRows("konto,nazwa1,nazwa2,miasto,kod_pocz,ulica")[1],
            code("201") + "|Firma A|Dzial B|Krakow|30-001|Dluga 1");
}

// The customers' list key while the customers table cannot be opened: the
// open service says so, and the address typed is still written.
TEST_F(SettlementsRegister, TheCustomersListWithoutTheCustomersTable) {
  run("1{Ctrl+F3}{Tab}Firma A{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  ASSERT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
  EXPECT_EQ(alerts[0].rfind("Brak zbioru: KLIENCI.DBF", 0), 0u) << alerts[0];
  EXPECT_EQ(chartRows("konto,nazwa1")[1], code("201") + "|Firma A");
}

// A customer's record gives the six fields of the address.
TEST_F(SettlementsRegister, ACustomerGivesTheAddress) {
  xbase::Workspace ws;
  const std::string file = root.path().string() + "/KL.DBF";
  xbase::Structure fields;
  for (const char* f : {"KLIENT", "NAZWA1", "NAZWA2", "NAZWA3", "MIASTO", "KOD_POCZ", "ULICA", "NUMER_K"})
    fields.push_back({f, 'C', 20, 0});
  xbase::Workspace::create(file, fields);
  xbase::Area& kl = ws.use(file, {.share = xbase::Share::Exclusive});
  ASSERT_TRUE(kl.append());
  const std::vector<std::pair<const char*, const char*>> values = {
      {"KLIENT", "K1"},       {"NAZWA1", "Firma A"}, {"NAZWA2", "Dzial B"}, {"NAZWA3", "Oddzial C"},
      {"MIASTO", "Krakow"},   {"KOD_POCZ", "30-001"}, {"ULICA", "Dluga 1"}, {"NUMER_K", "17"}};
  for (const auto& [f, v] : values) kl.put(f, Value(v));
  kl.commit();
  std::vector<std::string> got;
  for (const auto& [f, v] : data::counterpartyAddress(kl)) got.push_back(f + ("=" + text::trim(v.text())));
  EXPECT_EQ(got, (std::vector<std::string>{"NAZWA1=Firma A", "NAZWA2=Dzial B", "NAZWA3=Oddzial C", "KOD_POCZ=30-001",
                                           "MIASTO=Krakow", "ULICA=Dluga 1"}));
}

// The credit item's append refused (another process holds the table's append
// lock; the debit item takes a deleted record): the message, the debit item
// kept, the totals as the file has them.
TEST_F(SettlementsRegister, ARefusedCreditAppendIsSaid) {
  ledger->settlements({{code("201"), "STARY", 'W', 5, "202603", "D0"}});
  xbase::workspace().closeAll();
  ASSERT_TRUE(data::OPENROZL());
  {
    xbase::Area& roz = *xbase::workspace().find("ROZLICZ");
    xbase::workspace().select(roz.number());
    roz.goTop();
    ASSERT_TRUE(data::REMOVEREC(false));
    roz.unlock();
  }
  xbase::workspace().closeAll();
  const std::string file = rozlicz();
  testing::Child other({[file] {
    const int fd = ::open(file.c_str(), O_RDWR);
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = off_t(xbase::kAppendLock);
    l.l_len = 1;
    return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &l) == 0;
  }});
  ASSERT_TRUE(other.step());
  run("1D" + itemKeys("FV1", "100", "40"));
  ASSERT_FALSE(alerts.empty());
  const std::string money = text::trim(eval::transform(Value(40.0, -1, 2), amountPicture()));
  EXPECT_EQ(alerts.back(), "Nie dopisano pozycji Ma "_cp + money + ". Należy ją wprowadzić ponownie."_cp);
  EXPECT_EQ(items(), std::vector<std::string>{item("201", "FV1", "W", "100.0")});
  EXPECT_TRUE(shown(totals(100, 0))) << lastScreenText();
}

// An item another station adds shows in the totals at the next header display.
TEST_F(SettlementsRegister, TheTotalsShowAnotherStationsItem) {
  ledger->settlements({{code("201"), "FV1", 'W', 100, "202603", "D1"}});
  testing::Child other({[] {
    xbase::workspace().closeAll();
    if (!data::OPENROZL()) return false;
    xbase::workspace().select(xbase::workspace().find("ROZLICZ")->number());
    if (!data::ADDREC(false)) return false;
    xbase::Area& roz = xbase::workspace().area();
    roz.put("KONTO", Value(code("201")));
    roz.put("FAKTURA", Value("FV2"));
    roz.put("STR", Value("M"));
    roz.put("WARTOSC", Value(30.0));
    roz.commit();
    roz.unlock();
    xbase::workspace().closeAll();
    return true;
  }});
  bool added = false;
  std::vector<std::string> before;
  console::setInputEndedHandler([&]() -> int {
    if (added) return keysRanOut();
    before = screen();
    added = other.step();
    // The header shown again: the next account and back.
    console::headless()->script(console::parseKeyScript("P"));
    return 'N';
  });
  run("1");
  ASSERT_TRUE(added);
  const std::string t = text::toUtf8(totals(100, 0));
  EXPECT_NE(std::find_if(before.begin(), before.end(), [&](const std::string& r) { return r.find(t) != std::string::npos; }),
            before.end());
  EXPECT_TRUE(shown(totals(100, 30))) << lastScreenText();
}

}  // namespace
}  // namespace zux::ledger::test
