// "PLAN KONT" from the registers menu ("3 Plan kont"): a new account typed as
// its synthetic part and completed in the account window, written once and
// zero-completed with the plan's off-balance flag; duplicates, bad codes,
// locks, the delete check with each of its reasons, an empty chart, tables that
// do not open, and two stations adding one code at the same moment.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "data/openers.hpp"
#include "ledger_fixture.hpp"
#include "support/fork_child.hpp"

namespace zux::ledger::test {
namespace {

using ChartRegister = LedgerTest;

std::string amount(double v) { return eval::strNumber(v, 14, 2); }

// The record number of the chart's account, read from the disk.
uint32_t recordOf(const std::string& table, const std::string& konto) {
  xbase::Workspace ws;
  xbase::Area& a = ws.use(table, {.share = xbase::Share::Shared, .readOnly = true});
  for (a.goTop(); !a.eof(); a.skip())
    if (text::trim(a.get("KONTO").text()) == konto) return a.recno();
  return 0;
}

TEST_F(ChartRegister, ANewAccountIsWrittenOnceZeroCompletedWithThePlansOffBalanceFlag) {
  // "Dopisz": 976 in the code field (full, it is left at once), the account
  // window confirmed with the plan's name, and the name confirmed in the form.
  run("3D976{Enter}{Enter}{Enter}{Enter}");
  const std::vector<std::string> before = {"1000000000000|Kasa|", "2010000000000|Rozrachunki z odbiorcami|",
                                           "7000000000000|Sprzedaz|", "9760100000000|Zobowiazania warunkowe|T"};
  std::vector<std::string> after = before;
  after.push_back("9760000000000|Zobowiazania warunkowe|T");
  EXPECT_EQ(chartRows("konto,nazwa,pozabilans"), after);
  EXPECT_TRUE(alerts.empty()) << alerts.front();

  // The same code again: the window refuses it and nothing is written.
  run("3D976{Enter}{Enter}{Enter}");
  EXPECT_EQ(alerts, std::vector<std::string>{"Duplikat!!!  976"});
  EXPECT_EQ(chartRows("konto,nazwa,pozabilans"), after);
}

// The code's list key offers the plan's synthetic accounts; the one chosen
// goes into the field.
TEST_F(ChartRegister, TheCodesListKeyOffersTheSyntheticAccounts) {
  run("3D{Ctrl+Y}{Tab}");
  EXPECT_TRUE(shown("Konta syntetyczne - porządek wg konta"_cp)) << lastScreenText();
  EXPECT_TRUE(shown("976 Zobowiazania warunkowe")) << lastScreenText();
  // The last of them chosen: the window opens on it.
  run("3D{Ctrl+Y}{Tab}{End}{Enter}{Enter}");
  EXPECT_TRUE(shown("KONTO            NAZWA")) << lastScreenText();
  EXPECT_TRUE(shown("976              Zobowiazania warunkowe")) << lastScreenText();
}

// "Szukaj" by the code or by the name: the account found is the current one.
TEST_F(ChartRegister, TheSearchFindsAnAccountByCodeOrName) {
  for (const char* keys : {"3S700{PgDn}", "3S{Down}sprz{PgDn}"}) {
    SCOPED_TRACE(keys);
    run(keys);
    EXPECT_TRUE(shown(">700               Sprzedaz")) << lastScreenText();
  }
}

// A change changes the name only; Esc leaves the record as it was.
TEST_F(ChartRegister, AChangeChangesTheNameOnly) {
  run("3A{Ctrl+Y}Kasa glowna{Enter}");
  run("3{Down}A{Ctrl+Y}Nic{Esc}");
  EXPECT_EQ(chartRows("konto,nazwa"), (std::vector<std::string>{"1000000000000|Kasa glowna",
                                                                "2010000000000|Rozrachunki z odbiorcami",
                                                                "7000000000000|Sprzedaz",
                                                                "9760100000000|Zobowiazania warunkowe"}));
}

// The test the account window runs on a code, as its callback is called by
// name: bad characters are refused without a word, a code of the chart with
// its message, any other is completed with "0".
TEST_F(ChartRegister, TheWindowsCodeTest) {
  struct Case {
    const char* typed;
    bool accepted;
    const char* account;  // as it comes back
    std::vector<std::string> alerts;
  };
  const Case cases[] = {
      {"20 1", false, "20 1", {}},
      {"20+1", false, "20+1", {}},
      {"20-1", false, "20-1", {}},
      {"20.1", false, "20.1", {}},
      {"", false, "", {}},
      {"201", false, "2010000000000", {"Duplikat!!!  201"}},
      {"2011", true, "2011000000000", {}},
  };
  ASSERT_TRUE(data::OPENKSO());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    alerts.clear();
    Value account(std::string(c.typed));
    eval::Args args;
    args.pushRef(&account);
    Value result = eval::callFunction("F_KONO", args);
    EXPECT_EQ(result.logical(), c.accepted);
    EXPECT_EQ(account.text(), c.account);
    EXPECT_EQ(alerts, c.alerts);
  }
}

// The delete check: each reason with its amounts, in order; an account without
// any is deleted.
class DeleteCheck : public LedgerTest {
 protected:
  testing::LedgerSpec spec() override {
    testing::LedgerSpec s = ledgerSpec();
    s.chart = std::vector<testing::ChartAccount>{
        // An opening balance and the book month's turnover.
        {code("100"), "Kasa", false, 100, 0, {{3, 30}}, {{3, 10}}},
        // Turnover before the book month only.
        {code("131"), "Bank", false, 0, 0, {{1, 50}}, {{2, 20}}},
        // Nothing but a posting of the year, or of the month.
        {code("201"), "Odbiorcy"},
        {code("202"), "Dostawcy"},
        // Nothing but a settlement item under a longer code (the chart's code
        // as older data hold it, not completed).
        {"203", "Rozrachunki inne"},
        // Nothing at all.
        {code("700"), "Sprzedaz"},
    };
    return s;
  }
  void SetUp() override {
    LedgerTest::SetUp();
    testing::Posting year;
    year.konto = code("201");
    year.amount = 5;
    ledger->postings(true, {year});
    testing::Posting month = year;
    month.konto = code("202");
    ledger->postings(false, {month});
    testing::SettlementItem item;
    item.konto = code("20301");
    item.faktura = "FV/1";
    item.amount = 12;
    ledger->settlements({item});
  }
};

TEST_F(DeleteCheck, EachReasonRefusesTheDeleteAndAnUnusedAccountGoes) {
  const std::string head = "Nie można skasować konta "_cp;
  const std::string used = "Konto występuje w zbiorach obrotowych lub rozrachunkach."_cp;
  struct Case {
    const char* keys;
    std::string message;
  };
  const Case cases[] = {
      {"3K", head + "\"1000000000000\".;Niezerowy bilans otwarcia    :;  Wn = " + amount(100) + "   Ma = " +
                 amount(0) + ";" + "Niezerowe obroty miesięczne  :;  Wn = "_cp + amount(30) + "   Ma = " + amount(10) +
                 ";"},
      {"3{Down}K", head + "\"1310000000000\".;" + "Niezerowe obroty narastające :;  Wn = "_cp + amount(50) +
                       "   Ma = " + amount(20) + ";"},
      {"3{Down*2}K", head + "\"2010000000000\".;" + used},
      {"3{Down*3}K", head + "\"2020000000000\".;" + used},
      {"3{Down*4}K", head + "\"203\".;" + used},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    alerts.clear();
    run(c.keys);
    EXPECT_EQ(alerts, std::vector<std::string>{c.message});
  }
  EXPECT_EQ(chartRows("konto").size(), 6u);
  // The unused account: "Kasowanie".
  alerts.clear();
  run("3{Down*5}K{Enter}");
  EXPECT_TRUE(alerts.empty()) << alerts.front();
  EXPECT_EQ(chartRows("konto"),
            (std::vector<std::string>{code("100"), code("131"), code("201"), code("202"), "203"}));
  // The list still shows the accounts before it.
  EXPECT_TRUE(shown("Rozrachunki inne")) << text::toUtf8(lastScreenText());
}

// A record another station holds is neither changed nor deleted.
TEST_F(ChartRegister, ARecordLockedElsewhereStaysAsItWas) {
  const std::string table = testing::LedgerYear::file(ledger->dataFolder(), "KSO.DBF");
  const uint32_t recno = recordOf(table, code("700"));
  ASSERT_NE(recno, 0u);
  testing::Holder holder([&] { return testing::lockByte(table, off_t(1000000000ULL + recno)); });
  ASSERT_TRUE(holder.took());
  for (const char* keys : {"3{Down*2}A", "3{Down*2}K"}) {
    SCOPED_TRACE(keys);
    alerts.clear();
    run(keys);
    EXPECT_EQ(alerts, std::vector<std::string>{"UWAGA!;Rekord chwilowo niedostępny"_cp});
    EXPECT_EQ(chartRows("konto,nazwa")[2], "7000000000000|Sprzedaz");
  }
}

class EmptyChart : public LedgerTest {
 protected:
  testing::LedgerSpec spec() override {
    testing::LedgerSpec s = ledgerSpec();
    s.chart = std::vector<testing::ChartAccount>{};
    return s;
  }
};

TEST_F(EmptyChart, ShowsNothingToChangeAndTakesTheFirstAccount) {
  run("3AK");
  EXPECT_TRUE(shown("PLAN KONT"));
  EXPECT_TRUE(alerts.empty()) << alerts.front();
  EXPECT_TRUE(chartRows("konto").empty());
  run("3D100{Enter}{Enter}{Enter}{Enter}");
  EXPECT_EQ(chartRows("konto,nazwa"), std::vector<std::string>{"1000000000000|Kasa"});
}

// Neither register opens while the chart or the plan is held exclusively by
// another station (a posting, a reorganisation).
TEST_F(ChartRegister, WithoutTheChartOrThePlanNoRegisterOpens) {
  for (const char* file : {"KSO.DBF", "DEFPLK.DBF"})
    for (const char* keys : {"3", "2"}) {
      SCOPED_TRACE(std::string(file) + " " + keys);
      const std::string path = testing::LedgerYear::file(ledger->dataFolder(), file);
      testing::Holder holder([&] { return testing::lockByte(path, off_t(0x7FFFFFFF)); });
      ASSERT_TRUE(holder.took());
      run(keys);
      EXPECT_FALSE(shown("PLAN KONT") || shown("BILANS OTWARCIA")) << text::toUtf8(lastScreenText());
    }
}

// With a synthetic part of four characters the field takes four digits.
class FourDigitSynthetic : public LedgerTest {
 protected:
  testing::LedgerSpec spec() override {
    testing::LedgerSpec s = ledgerSpec();
    s.plan.push_back({"2011", "Odbiorcy krajowi", true, false, false, "####"});
    return s;
  }
};

TEST_F(FourDigitSynthetic, AFourDigitSyntheticPartIsTypedAndSaved) {
  settings({{"MEMSYNT", Value(4)}, {"MEMK1", Value(4)}, {"MEMK2", Value(6)}, {"MEMK3", Value(8)}});
  run("3D2011{Enter}{Enter}{Enter}{Enter}");
  const std::vector<std::string> rows = chartRows("konto,nazwa");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.back(), "2011000000000|Odbiorcy krajowi");
}

// Two stations add the same code at one moment: each has had it accepted by the
// account window before either writes, and the chart gets it once.
TEST_F(ChartRegister, TwoStationsAddingOneCodeAtOnceWriteItOnce) {
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  // The lock waits pause as the program's do.
  frontend.onLockPause = [] { ::usleep(100000); };
  std::vector<pid_t> stations;
  for (int i = 0; i < 2; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid > 0) {
      stations.push_back(pid);
      continue;
    }
    bool waited = false;
    console::setInputEndedHandler([&]() -> int {
      if (waited) return keysRanOut();
      waited = true;
      // Both windows have accepted the code: the name is confirmed together.
      char c = 0;
      (void)!::write(ready[1], "r", 1);
      (void)!::read(go[0], &c, 1);
      return console::K_ENTER;
    });
    run("3D976{Enter}{Enter}{Enter}");
    ::_exit(waited && !::testing::Test::HasFailure() ? 0 : 1);
  }
  ::close(ready[1]);
  char c = 0;
  int arrived = 0;
  while (arrived < 2 && ::read(ready[0], &c, 1) == 1) ++arrived;
  EXPECT_EQ(arrived, 2) << "a station did not get its code accepted";
  (void)!::write(go[1], "gg", 2);
  for (pid_t pid : stations) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int fd : {ready[0], go[0], go[1]}) ::close(fd);
  std::vector<std::string> rows = chartRows("konto");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), code("976")), 1) << ::testing::PrintToString(rows);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), ""), 0) << ::testing::PrintToString(rows);
  EXPECT_EQ(rows.size(), 5u);
}

}  // namespace
}  // namespace zux::ledger::test
