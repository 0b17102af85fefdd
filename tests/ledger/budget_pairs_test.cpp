// "8 Plan wydatków budżetu" from the registers menu: each line's execution
// from the chart (minus the balance through the book month, as python3-dbf
// computes it from KSO), 0 for an account the chart has not; a typed account's
// figures before its plan. "KONTA PRZECIWSTAWNE" as the documents group opens
// it: a pair stands once, a changed record is not its own duplicate.
#include "data/creation.hpp"
#include "data/openers.hpp"
#include "ledger/chart_form.hpp"
#include "ledger/contra_register.hpp"
#include "ledger_fixture.hpp"
#include "registers/form.hpp"
#include "support/run_command.hpp"

namespace zux::ledger::test {
namespace {

std::string money(double v) { return eval::transform(Value(v, -1, 2), amountPicture()); }

testing::LedgerSpec budgetSpec() {
  testing::LedgerSpec s = ledgerSpec();
  s.plan.push_back({"501", "Koszty dzialalnosci", false, true, false, "###"});
  testing::ChartAccount cost{code("501"), "Koszty dzialalnosci"};
  cost.bown = 10;
  cost.wn = {{1, 100}, {3, 50}, {4, 999}};
  cost.ma = {{2, 20}};
  s.chart->push_back(cost);
  testing::ChartAccount unplanned{code("502"), "Koszty wydzialowe"};
  unplanned.bown = 25;
  s.chart->push_back(unplanned);
  return s;
}

class LedgerBudget : public LedgerTest {
 protected:
  testing::LedgerSpec spec() override { return budgetSpec(); }
  void SetUp() override {
    LedgerTest::SetUp();
    if (HasFatalFailure()) return;
    ledger->budget({{code("501"), "A01", 500}, {code("601"), "B02", 300}});
  }
  // Minus the balance of the account through March, from KSO by python3-dbf.
  double executionByPython(const std::string& account) {
    int rc = 0;
    const std::string script = root.write("saldo.py",
                                          "import dbf, sys\n"
                                          "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                                          "t.open(dbf.READ_ONLY)\n"
                                          "for r in t:\n"
                                          "    if r.konto.strip() == sys.argv[2]:\n"
                                          "        n = lambda f: r[f] or 0\n"
                                          "        s = n('bown') - n('boma') + sum(n('wn%02d' % m) - n('ma%02d' % m) for m in (1, 2, 3))\n"
                                          "        print(-s)\n");
    const std::string out = zux::testing::runCommand(
        std::string(kPython) + " " + script + " '" + testing::LedgerYear::file(ledger->dataFolder(), "KSO.DBF") + "' " +
            account,
        &rc);
    EXPECT_EQ(rc, 0) << out;
    return out.empty() ? 0 : std::stod(out);
  }
  // The screen row that shows the text.
  std::string rowWith(const std::string& t) const {
    for (const std::string& r : lastScreen)
      if (r.find(t) != std::string::npos) return r;
    return {};
  }
};

TEST_F(LedgerBudget, EachLineShowsItsExecutionAndWhatRemains) {
  run("8");
  const double execution = executionByPython(code("501"));
  EXPECT_DOUBLE_EQ(execution, -140);
  const std::string planned = rowWith("501");
  EXPECT_NE(planned.find(money(500) + " " + money(execution) + " " + money(500 - execution)), std::string::npos)
      << lastScreenText();
  // 601 is not in the chart: nothing executed, the whole plan remains.
  const std::string missing = rowWith("601");
  EXPECT_NE(missing.find(money(300) + " " + money(0) + " " + money(300)), std::string::npos) << lastScreenText();
  EXPECT_TRUE(shown("PLAN WYDATKÓW BUDŻETU"_cp)) << lastScreenText();
}

// An account typed on a new line shows its figures at once, before the task
// and the plan (a full account moves on by itself); an account already planned
// is refused.
TEST_F(LedgerBudget, ATypedAccountShowsItsFiguresAtOnceAndStandsOnce) {
  run("8D" + code("502") + "A7");
  EXPECT_NE(rowWith("A7").find(money(0) + " " + money(-25) + " " + money(25)), std::string::npos)
      << lastScreenText();
  run("8D" + code("501"));
  EXPECT_TRUE(shown("Powtórzenie wartości pola!"_cp)) << lastScreenText();
  EXPECT_EQ(tableRows("PLANB.DBF", "konto,zadanie,wartosc"),
            (std::vector<std::string>{code("501") + "|A01|500.0", code("601") + "|B02|300.0"}));
}

class LedgerPairs : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(data::CREATE_KONP());
    ASSERT_TRUE(data::OPENKONTAP(false, "P"));
    xbase::Area& p = *xbase::workspace().find("KONTAP");
    xbase::workspace().select(p.number());
    ASSERT_TRUE(data::ADDREC(false));
    p.put("KONTO", Value("201"));
    p.put("KONTO1", Value("202"));
    p.commit();
    p.unlock();
    xbase::workspace().closeAll();
  }
  void runPairs(const std::string& keys) { runWith(keys, [] { FKE_KPRZ(); }); }
  std::vector<std::string> pairs() { return tableRows("KONTAP.DBF", "konto,konto1"); }
};

TEST_F(LedgerPairs, APairStandsOnce) {
  struct Case {
    const char* what;
    const char* keys;
    std::vector<std::string> rows;
    bool refused;
  };
  // The pairs stored as the ledger stores accounts; a pair stored short by
  // an older program is the same pair.
  const std::string p201 = "2010000000000", p202 = "2020000000000", p203 = "2030000000000";
  const Case cases[] = {
      {"the same pair again", "D201{Enter}202{Enter}", {"201|202"}, true},
      {"a record changed into itself", "A{Enter}{Enter}", {p201 + "|" + p202}, false},
      {"an empty contra account", "D201{Enter}{Enter}", {p201 + "|" + p202}, false},
      {"another contra account", "D201{Enter}203{Enter}", {p201 + "|" + p202, p201 + "|" + p203}, false},
      // A full code fills its field, which the cursor then leaves by itself.
      {"the pair typed in full", "D2010000000000" "2030000000000", {p201 + "|" + p202, p201 + "|" + p203}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alerts.clear();
    runPairs(c.keys);
    EXPECT_EQ(pairs(), c.rows);
    EXPECT_EQ(alerts, c.refused ? std::vector<std::string>{"Taka para kont jest już wpisana !"_cp}
                                : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zux::ledger::test
