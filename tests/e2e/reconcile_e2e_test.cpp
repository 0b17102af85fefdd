// The turnover reconciliation and the cost sheets in the real zux on a demo
// installation, reached through the reports mode (zux WY) and the trial
// posting's printouts with key scripts, printed to the print file offered.
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class ReconcileInZux : public Zux {
 protected:
  // The print file's lines, as UTF-8.
  std::vector<std::string> printed() { return printFileLines("WYDRUK.PRN"); }

  // The cost account 502 beside the demo's 501, and cost rows {group-4 account,
  // cost account, month, amount}.
  struct Cost {
    const char *konto4, *konto5, *mm;
    double amount;
  };
  void costs(const std::vector<Cost>& rows) {
    enterDemoYear();
    [&] {
      ASSERT_TRUE(zux::data::OPENDEFP(false, "P"));
      zux::xbase::Area& p = *zux::xbase::workspace().find("DEFPLK");
      zux::xbase::workspace().select(p.number());
      ASSERT_TRUE(zux::data::ADDREC(false));
      p.put("KONTO", zux::eval::Value("502"));
      p.put("NAZWA", zux::eval::Value("Koszty wydziałowe"_cp));
      p.put("KOSZT", zux::eval::Value("T"));
      p.commit();
      p.unlock();
      ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
      zux::xbase::Area& c = *zux::xbase::workspace().find("KSO");
      zux::xbase::workspace().select(c.number());
      ASSERT_TRUE(zux::data::ADDREC(false));
      c.put("KONTO", zux::eval::Value(chartCode("502")));
      c.put("NAZWA", zux::eval::Value("Koszty wydziałowe"_cp));
      c.commit();
      c.unlock();
      ASSERT_TRUE(zux::data::OPENKOSZ(false, "P"));
      zux::xbase::Area& k = *zux::xbase::workspace().find("KOSZTY");
      zux::xbase::workspace().select(k.number());
      for (const Cost& r : rows) {
        ASSERT_TRUE(zux::data::ADDREC(false));
        k.put("KONTO4", zux::eval::Value(chartCode(r.konto4)));
        k.put("KONTO5", zux::eval::Value(chartCode(r.konto5)));
        k.put("WARTOSC", zux::eval::Value(r.amount));
        k.put("MM", zux::eval::Value(r.mm));
        k.put("DZIENNIK", zux::eval::Value("DZ "));
        k.commit();
        k.unlock();
      }
    }();
    leaveDemo();
  }
};

// "1 Wydruki ze zbiorów miesięcznych", "6 Rozliczenie obrotów", "3 Obroty
// bieżące" to the print file offered, the form and the levels as they open:
// each account with its lines of the month, the cumulative pair with the
// month, and the report's sums.
TEST_F(ReconcileInZux, TheCurrentTurnoverReconciliationToAFile) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ledger("03", {{"03", "100", "131", 50}, {"03", "401", "131", 7.5}}, {{"01", "131", "700", 100}});
  EXPECT_EQ(run("ADMIN{Enter}63Z{Enter}{PgDn}{PgDn}", "WY KEYB=1"), 0) << errors();
  const std::vector<std::string> p = printed();
  ASSERT_FALSE(p.empty()) << dump();
  EXPECT_EQ(having(p, utf8("ROZLICZENIE OBROTÓW - OBROTY BIEŻĄCE ZA MIESIĄC marzec/"_cp)).size(), 1u) << joined(p);
  EXPECT_EQ(having(p, "|  WINIEN - OBROTY POPRZEDNIE - MA  |").size(), 1u) << joined(p);
  // The bank account: the earlier 100 Wn, the month's two Ma lines.
  std::vector<std::string> bank;
  bool in = false;
  for (const std::string& l : p) {
    in = in || l.rfind("131 ", 0) == 0;
    if (in) bank.push_back(l);
    if (in && l.find("RAZEM:") != std::string::npos) break;
  }
  ASSERT_EQ(bank.size(), 4u) << joined(p);
  EXPECT_NE(bank[0].find("Rachunek bankowy"), std::string::npos);
  EXPECT_EQ(bank[1].rfind("FV/1", 0), 0u) << bank[1];
  EXPECT_NE(bank[1].find("50,00"), std::string::npos) << bank[1];
  EXPECT_NE(bank[3].find("100.00              0.00              0.00             57.50            100.00             57.50             42.50"),
            std::string::npos) << bank[3];
  const std::vector<std::string> total = having(p, "                       RAZEM:");
  ASSERT_EQ(total.size(), 1u) << joined(p);
  EXPECT_NE(total[0].find("100.00            100.00             57.50             57.50            157.50            157.50              0.00"),
            std::string::npos) << total[0];
}

// "6 Wydruki kosztów", "4 Arkusz kosztów szczegółowy za miesiąc nn" for March
// with the cost accounts 501 and 502 typed: the rows of the group-4 accounts.
TEST_F(ReconcileInZux, TheDetailedMonthlyCostSheetOfTwoAccounts) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ledger("03", {}, {});
  costs({{"401", "501", "03", 100}, {"401", "502", "03", 30}, {"401", "501", "02", 5}, {"490", "501", "03", 2}});
  EXPECT_EQ(run("ADMIN{Enter}64{Down*2}{Enter}501{Enter}502{Enter}{PgDn}Z{Enter}", "WY"), 0) << errors();
  const std::vector<std::string> p = printed();
  ASSERT_FALSE(p.empty()) << dump();
  EXPECT_EQ(having(p, utf8("ARKUSZ KOSZTÓW  SZCZEGÓŁOWY ZA MIESIĄC marzec/"_cp)).size(), 1u) << joined(p);
  std::vector<std::string> rows;
  for (std::size_t i = 0; i + 1 < p.size(); ++i)
    if (p[i].rfind("401", 0) == 0 || p[i].rfind("490", 0) == 0) rows.push_back(p[i].substr(0, 3) + p[i + 1]);
  ASSERT_EQ(rows.size(), 2u) << joined(p);
  EXPECT_EQ(rows[0], "401                       130.00        100.00         30.00" + std::string(7 * 14, ' ') + "          0.00")
      << joined(p);
  EXPECT_EQ(rows[1], "490                         2.00          2.00          0.00" + std::string(7 * 14, ' ') + "          0.00")
      << joined(p);
  EXPECT_EQ(having(p, utf8("OGÓŁEM:                132.00        102.00         30.00"_cp)).size(), 1u) << joined(p);
  // The legend names a typed cost account by the plan when the chart holds it
  // only in full.
  EXPECT_EQ(having(p, utf8("502          Koszty wydziałowe"_cp)).size(), 1u) << joined(p);
}

// The trial posting's printouts: "Wydruki", "4 Wydruki kosztów" without a trial
// posting refuse with the trial folder's message.
TEST_F(ReconcileInZux, TheTrialCostSheetWithoutATrialPosting) {
  ASSERT_FALSE(startUpMissing()) << errors();
  run("ADMIN{Enter}7641", "KEYB=1");
  EXPECT_TRUE(shows("Brak katalogu  ")) << dump();
  EXPECT_TRUE(shows("PROBA")) << dump();
}

}  // namespace
