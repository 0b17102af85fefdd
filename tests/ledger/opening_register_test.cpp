// "BILANS OTWARCIA" from the registers menu ("2 Bilans otwarcia"): a new
// account's opening balance, an account another station added meanwhile
// refused at the write with no record left behind, the changes closed by the
// settings, and the sum of the opening balance (Ctrl+F3).
#include <unistd.h>

#include "data/locks.hpp"
#include "data/openers.hpp"
#include "ledger_fixture.hpp"
#include "support/fork_child.hpp"

namespace zux::ledger::test {
namespace {

using OpeningBalance = LedgerTest;

std::string money(double v) { return eval::transform(Value(v, -1, 2), "@E 99,999,999,999.99"); }

TEST_F(OpeningBalance, ANewAccountGetsItsNameFromTheWindowAndItsAmountsTyped) {
  // 976 (left at once, being full), the window confirmed, "BO WN" 150, "BO MA" 0.
  run("2D976{Enter}{Enter}{Enter}150{Enter}{Enter}");
  const std::vector<std::string> rows = chartRows("konto,nazwa,bown,boma,pozabilans");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.back(), "9760000000000|Zobowiazania warunkowe|150.0|0.0|T");
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// Another station adds the account while this one types its amounts: the write
// finds it under the chart's lock and is refused, and the record appended for
// it goes again.
TEST_F(OpeningBalance, AnAccountAddedElsewhereMeanwhileIsRefusedAtTheWrite) {
  testing::Child other({[] {
    xbase::workspace().closeAll();
    if (!data::OPENKSO()) return false;
    xbase::workspace().select(xbase::workspace().find("KSO")->number());
    if (!data::ADDREC(false)) return false;
    xbase::Area& kso = xbase::workspace().area();
    kso.put("KONTO", Value(code("976")));
    kso.put("NAZWA", Value("Dopisane gdzie indziej"));
    kso.commit();
    kso.unlock();
    xbase::workspace().closeAll();
    return true;
  }});
  bool added = false;
  console::setInputEndedHandler([&]() -> int {
    if (added) return keysRanOut();
    added = other.step();
    // The amounts confirmed: the record is written.
    console::headless()->script(console::parseKeyScript("{Enter}"));
    return console::K_ENTER;
  });
  run("2D976{Enter}{Enter}{Enter}");
  ASSERT_TRUE(added);
  EXPECT_EQ(alerts, std::vector<std::string>{"To konto już istnieje !"_cp});
  const std::vector<std::string> rows = chartRows("konto,nazwa");
  EXPECT_EQ(rows, (std::vector<std::string>{"1000000000000|Kasa", "2010000000000|Rozrachunki z odbiorcami",
                                            "7000000000000|Sprzedaz", "9760100000000|Zobowiazania warunkowe",
                                            "9760000000000|Dopisane gdzie indziej"}));
}

// Without the right to edit the opening balance, or in a year finally closed,
// neither register offers changes; "Różne" is never offered.
TEST_F(OpeningBalance, TheChangesAreOffOnlyWhereTheSettingsSay) {
  struct Case {
    const char* what;
    std::vector<eval::MemEntry> settings;
    const char* keys;
    bool changes;
  };
  const Case cases[] = {
      {"opening balance, editable", {{"MEMBO", Value(true)}, {"MEMM14", Value(false)}}, "2", true},
      {"opening balance, not editable", {{"MEMBO", Value(false)}, {"MEMM14", Value(false)}}, "2", false},
      {"opening balance, year closed", {{"MEMBO", Value(true)}, {"MEMM14", Value(true)}}, "2", false},
      {"chart, year open", {{"MEMBO", Value(false)}, {"MEMM14", Value(false)}}, "3", true},
      {"chart, year closed", {{"MEMBO", Value(true)}, {"MEMM14", Value(true)}}, "3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings(c.settings);
    run(c.keys);
    ASSERT_GT(lastScreen.size(), 2u);
    const std::string bar = lastScreen[2];
    EXPECT_NE(bar.find("Szukaj"), std::string::npos) << bar;
    for (const char* item : {"Dopisz", "Aktualizuj", "Kasuj"})
      EXPECT_EQ(bar.find(item) != std::string::npos, c.changes) << item << ": " << bar;
    EXPECT_EQ(bar.find(text::toUtf8("Różne"_cp)), std::string::npos) << bar;
  }
  // Typing the letter of a change that is not offered changes nothing.
  run("2D976{Enter}{Enter}{Enter}{Enter}{Enter}");
  EXPECT_EQ(chartRows("konto").size(), 4u);
}

class OpeningSums : public LedgerTest {
 protected:
  testing::LedgerSpec spec() override {
    testing::LedgerSpec s = ledgerSpec();
    s.chart = std::vector<testing::ChartAccount>{{code("100"), "Kasa", false, 250.5, 0},
                                                 {code("201"), "Odbiorcy", false, 40, 15.25},
                                                 {code("97601"), "Zobowiazania warunkowe", true, 1000, 300},
                                                 {code("700"), "Sprzedaz", false, 0, 275.25}};
    return s;
  }
  static std::string text(double wn, double ma, double offWn, double offMa) {
    return " Suma BOWN:=" + money(wn) + "; Suma BOMA:=" + money(ma) + "; Saldo    :=" + money(wn - ma) + ";" +
           "──────────────────────────;Konta pozabilansowe;"_cp + " Suma BOWN:=" + money(offWn) +
           "; Suma BOMA:=" + money(offMa) + "; Saldo    :=" + money(offWn - offMa);
  }
};

// The off-balance account counts in the second block only; Esc after the
// first account stops the walk with what was summed. The list stays where it was.
TEST_F(OpeningSums, TheSumsOfBalanceAndOffBalanceAccountsApart) {
  run("2{Down}{Ctrl+F3}");
  EXPECT_EQ(alerts, std::vector<std::string>{text(290.5, 290.5, 1000, 300)});
  EXPECT_TRUE(shown(">201")) << lastScreenText();
  alerts.clear();
  run("2{Ctrl+F3}{Esc}");
  EXPECT_EQ(alerts, std::vector<std::string>{text(250.5, 0, 0, 0)});
}

}  // namespace
}  // namespace zux::ledger::test
