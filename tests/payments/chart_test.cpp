// The finance ledger's chart of accounts as a cash module reaches it by name:
// STARTFK and ENDFK around the module's own amount picture, posting month and
// further settings, without the finance settings file, and the account look-up
// of an entry field with balances up to the finance month, Tab switching the
// order, on the headless screen of a ledger year made by the demo installation.
#include <gtest/gtest.h>

#include "data/areas.hpp"
#include "data/creation.hpp"
#include "payments/chart.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "startup/setup.hpp"
#include "support/frontend.hpp"
#include "support/ledger_year.hpp"
#include "ui/form.hpp"
#include "ui/screen_rows.hpp"
#include "ui/ui_fixture.hpp"

namespace {

using namespace zux;
using namespace zux::literals;
using eval::Value;

// Account 100: opening 500, debits 10, 20, 30 in months 1 to 3 and 1000 in 4,
// a credit of 5 in month 1. Account 700: opening credit 100, a credit of 40 in
// month 2. Account 201-01 with a name longer than its column.
zux::testing::LedgerSpec spec() {
  zux::testing::LedgerSpec s;
  s.chart = std::vector<zux::testing::ChartAccount>{
      {"100", "Kasa", false, 500, 0, {{1, 10}, {2, 20}, {3, 30}, {4, 1000}}, {{1, 5}}},
      {"201-01", "Rozrachunki z odbiorcami krajowymi i zagranicznymi w walutach obcych oraz inne", false, 0, 0, {}, {}},
      {"700", "Przychody ze sprzedazy", false, 0, 100, {}, {{2, 40}}},
  };
  return s;
}

class Chart : public ::testing::Test {
 protected:
  void SetUp() override {
    eval::clearVariables();
    console::openHeadless(25, 80);
    startup::setUp();
    frontend.onLockPause = [] {};
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>&) {
      alerts.push_back(text);
      return 0;
    };
    data::setFrontend(&frontend);
    ledger.build();
    snaps.install();
  }
  void TearDown() override {
    console::setKey(ui::test::kSnapKey, Value());
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    session::resetLogin();
    console::closeConsole();
    os::setRoot("");
  }
  // The finance settings file of the data set, as the installation wrote it.
  std::string settingsFile() const {
    return os::findNoCase(os::mapPath(data::SETARCH("00_FIN")).value_or("") + "FKMEM.MEM");
  }
  void settings(const std::string& month) {
    ASSERT_TRUE(eval::writeMemFile(settingsFile(), {{"MEMWAR", Value("99,999,999.99")},
                                                    {"MEMMM", Value(month)},
                                                    {"MEMMC", Value("202603")},
                                                    {"MEMKOSZ", Value(true)}}));
  }
  static bool chartOpen() {
    xbase::Area* a = xbase::workspace().find("KSO");
    return a && a->used();
  }
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  // The account field of a cash module's form, looked up by name.
  bool lookUp(const std::string& typed, bool balance, const std::string& script) {
    field = uitest::var(Value(text::padRight(typed, 13)));
    auto g = ui::GETNEW(2, 0, field, "KONTO");
    eval::publicVar("oGet");
    eval::varSet("oGet", Value(std::static_pointer_cast<eval::Object>(g)));
    keys(script);
    return eval::evaluate(balance ? "KSOKONTO(oGet, .T.)" : "KSOKONTO(oGet)").logical();
  }
  // The rows of the last snapshot holding the text.
  std::vector<std::string> shown(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& r : snaps.rows(0, 24))
      if (r.find(text) != std::string::npos) out.push_back(text::trim(r));
    return out;
  }

  zux::testing::TempDir root;
  zux::testing::LedgerYear ledger{root, spec()};
  zux::testing::TestFrontend<session::DataFrontend> frontend;
  std::vector<std::string> alerts;
  ui::test::Snapshots snaps;
  std::shared_ptr<uitest::Var> field;
};

TEST_F(Chart, TheCashModuleGetsItsOwnSettingsBack) {
  settings("03");
  eval::publicVar("MEMWAR");
  eval::varSet("MEMWAR", Value("9999.99"));
  eval::publicVar("MEMMM");
  eval::varSet("MEMMM", Value("07"));
  eval::publicVar("MEMMC");
  eval::varSet("MEMMC", Value("KASA01"));
  eval::releaseVar("MEMKOSZ");
  xbase::workspace().select(17);
  ASSERT_TRUE(eval::evaluate("STARTFK()").logical());
  EXPECT_TRUE(chartOpen());
  EXPECT_EQ(xbase::workspace().current(), 17);
  EXPECT_EQ(eval::varGet("MEMWAR").text(), "@E 99,999,999.99");
  EXPECT_EQ(eval::varGet("MEMMM").text(), "03");
  EXPECT_EQ(eval::varGet("MEMMC").text(), "202603");
  EXPECT_EQ(payments::financeMonth(), "03");
  eval::evaluate("ENDFK()");
  EXPECT_FALSE(chartOpen());
  EXPECT_EQ(eval::varGet("MEMWAR").text(), "9999.99");
  EXPECT_EQ(eval::varGet("MEMMM").text(), "07");
  EXPECT_EQ(eval::varGet("MEMMC").text(), "KASA01");
  // What the module did not have stays as the finance settings gave it.
  EXPECT_TRUE(eval::varGet("MEMKOSZ").logical());
  EXPECT_TRUE(alerts.empty());
}

TEST_F(Chart, AModuleWithoutAPictureKeepsTheFinanceOne) {
  settings("03");
  eval::releaseVar("MEMWAR");
  eval::releaseVar("MEMMM");
  ASSERT_TRUE(payments::STARTFK());
  payments::ENDFK();
  EXPECT_EQ(eval::varGet("MEMWAR").text(), "@E 99,999,999.99");
  EXPECT_EQ(eval::varGet("MEMMM").text(), "03");
}

TEST_F(Chart, WithoutTheFinanceSettingsTheChartIsOpenAllTheSame) {
  ASSERT_TRUE(std::filesystem::remove(settingsFile()));
  eval::publicVar("MEMWAR");
  eval::varSet("MEMWAR", Value("9999.99"));
  EXPECT_FALSE(eval::evaluate("STARTFK()").logical());
  EXPECT_TRUE(chartOpen());
  EXPECT_EQ(eval::varGet("MEMWAR").text(), "9999.99");
  payments::ENDFK();
  EXPECT_FALSE(chartOpen());
  EXPECT_EQ(eval::varGet("MEMWAR").text(), "9999.99");
  // The list then has no balance column.
  ASSERT_TRUE(lookUp("", true, std::string(ui::test::kSnap) + "{Enter}"));
  EXPECT_EQ(text::rtrim(field->v.text()), "100");
  ASSERT_EQ(shown("Kolumna").size(), 1u);
  EXPECT_EQ(shown("Kolumna")[0].find("Saldo"), std::string::npos);
  EXPECT_FALSE(chartOpen());
}

TEST_F(Chart, TheAccountListWithBalancesUpToTheFinanceMonth) {
  settings("03");
  // A prefix typed in the field starts the list there; the second account taken.
  ASSERT_TRUE(lookUp("2", true, std::string(ui::test::kSnap) + "{Enter}"));
  EXPECT_EQ(text::rtrim(field->v.text()), "201-01");
  ASSERT_TRUE(lookUp("", true, std::string(ui::test::kSnap) + "{Down}{Enter}"));
  EXPECT_EQ(text::rtrim(field->v.text()), "201-01");
  // Opened for the list and closed again.
  EXPECT_FALSE(chartOpen());
  // Opening balance plus the turnovers of months 1 to 3, in the finance picture.
  ASSERT_EQ(shown("Kasa").size(), 1u);
  EXPECT_NE(shown("Kasa")[0].find(" 555,00"), std::string::npos) << shown("Kasa")[0];
  EXPECT_NE(shown("Przychody")[0].find(" - 140,00"), std::string::npos) << shown("Przychody")[0];
  // A name longer than its column ends in "...".
  ASSERT_EQ(shown("Rozrachunki").size(), 1u);
  EXPECT_NE(shown("Rozrachunki")[0].find("...  "), std::string::npos) << shown("Rozrachunki")[0];
  ASSERT_EQ(shown("Kolumna").size(), 1u);
  EXPECT_NE(shown("Kolumna")[0].find("Nazwa"), std::string::npos);
  EXPECT_NE(shown("Kolumna")[0].find("Saldo"), std::string::npos);
  EXPECT_EQ(shown("»Konto«"_cp).size(), 1u);
  // Without the balance flag: no balance column.
  ASSERT_TRUE(lookUp("", false, std::string(ui::test::kSnap) + "{Enter}"));
  EXPECT_EQ(shown("Kasa")[0].find("555"), std::string::npos);
  EXPECT_EQ(shown("Kolumna")[0].find("Saldo"), std::string::npos);
}

TEST_F(Chart, MonthZeroGivesTheOpeningBalance) {
  settings("00");
  ASSERT_TRUE(lookUp("", true, std::string(ui::test::kSnap) + "{Esc}") == false);
  EXPECT_NE(shown("Kasa")[0].find(" 500,00"), std::string::npos) << shown("Kasa")[0];
  EXPECT_NE(shown("Przychody")[0].find(" - 100,00"), std::string::npos) << shown("Przychody")[0];
  EXPECT_EQ(text::rtrim(field->v.text()), "");
}

TEST_F(Chart, TabSwitchesToTheNameOrder) {
  settings("03");
  // An open chart stays open, on its order.
  ASSERT_TRUE(payments::STARTFK());
  xbase::Area& kso = *xbase::workspace().find("KSO");
  kso.setOrder(1);
  ASSERT_TRUE(lookUp("", true, "{Tab}{Down}" + std::string(ui::test::kSnap) + "{Enter}"));
  // By name the second is "Przychody ze sprzedazy", the caption in the frame.
  EXPECT_EQ(text::rtrim(field->v.text()), "700");
  EXPECT_EQ(shown("»Nazwa«"_cp).size(), 1u);
  EXPECT_TRUE(shown("»Konto«"_cp).empty());
  // Tab again: by account, the second is 201-01.
  ASSERT_TRUE(lookUp("", true, "{Tab}{Tab}{Down}" + std::string(ui::test::kSnap) + "{Enter}"));
  EXPECT_EQ(shown("»Konto«"_cp).size(), 1u);
  EXPECT_EQ(text::rtrim(field->v.text()), "201-01");
  EXPECT_TRUE(chartOpen());
  EXPECT_EQ(kso.order(), 1);
  payments::ENDFK();
}

}  // namespace
