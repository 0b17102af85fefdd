// "4 Koszty" from the registers menu: the cost reduction (F5) over ranges and
// months, read back by python3-dbf, its refusal while another station holds
// the cost table, a run killed half way taken back; the cost form's journal and
// operation date on a change, a user without a journal; the months VALCMC
// allows.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "booking/close_fixture.hpp"
#include "booking/posting/posting_intent.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "data/workdir.hpp"
#include "ledger/cost_form.hpp"
#include "ledger/cost_register.hpp"
#include "ledger_fixture.hpp"
#include "platform/os/crash.hpp"
#include "support/fork_child.hpp"

namespace zux::ledger::test {
namespace {

// The plan and chart of the cost tests: 401 and 402 of class 4, 501 and 502
// cost accounts.
testing::LedgerSpec costSpec() {
  testing::LedgerSpec s;
  s.plan = {{"100", "Kasa", false, false, false, "###"},
            {"401", "Zuzycie materialow", false, false, false, "###"},
            {"402", "Uslugi obce", false, false, false, "###"},
            {"501", "Koszty dzialalnosci", false, true, false, "###"},
            {"502", "Koszty wydzialowe", false, true, false, "###"},
            {"700", "Sprzedaz", false, false, false, "###"}};
  s.chart = std::vector<testing::ChartAccount>{{code("100"), "Kasa"},
                                               {code("401"), "Zuzycie materialow"},
                                               {code("402"), "Uslugi obce"},
                                               {code("501"), "Koszty dzialalnosci"},
                                               {code("502"), "Koszty wydzialowe"},
                                               {code("700"), "Sprzedaz"}};
  return s;
}

class LedgerCosts : public LedgerTest {
 protected:
  testing::LedgerSpec spec() override { return costSpec(); }
  void SetUp() override {
    LedgerTest::SetUp();
    if (HasFatalFailure()) return;
    freshCosts();
  }
  // The cost table made again with the four rows of the tests.
  void freshCosts() {
    xbase::workspace().closeAll();
    for (const auto& e : std::filesystem::directory_iterator(testing::LedgerYear::host(ledger->dataFolder()))) {
      const std::string name = text::asciiUpper(e.path().filename().string());
      if (name.rfind("KOSZTY", 0) == 0) std::filesystem::remove(e.path());
    }
    // The new table is checked against its template again at its first open.
    data::ERASECHECKED();
    ASSERT_TRUE(data::CREATE_KOSZ());
    ledger->costs({{code("401"), code("501"), 100, "03"},
                   {code("401"), code("502"), 50, "02"},
                   {code("402"), code("501"), 30, "03"},
                   {code("403"), code("501"), 7, "01"}});
  }
  std::vector<std::string> costRows() { return tableRows("KOSZTY.DBF", "konto4,konto5,wartosc,mm"); }
  // A row as costRows gives it.
  static std::string row(const char* k4, const char* k5, const char* amount, const char* mm) {
    return code(k4) + "|" + code(k5) + "|" + amount + "|" + mm;
  }
};

const std::vector<std::string> kStart = {"4010000000000|5010000000000|100.0|03", "4010000000000|5020000000000|50.0|02",
                                         "4020000000000|5010000000000|30.0|03", "4030000000000|5010000000000|7.0|01"};

// The reduction's dialog typed after F5, confirmed with "Tak": the rows it
// appends and the count it tells.
TEST_F(LedgerCosts, TheReductionReversesTheRowsOfItsRange) {
  struct Case {
    const char* what;
    const char* dialog;  // keys from the first field of the dialog
    std::vector<std::string> appended;
  };
  const Case cases[] = {
      {"everything of the book month", "{PgDn}",
       {row("401", "501", "-100.0", "03"), row("402", "501", "-30.0", "03")}},
      {"every month", "{Space}{Down}{Down}{Down}{Down}{Down}{Ctrl+Y}{PgDn}",
       {row("401", "501", "-100.0", "03"), row("401", "502", "-50.0", "02"), row("402", "501", "-30.0", "03"),
        row("403", "501", "-7.0", "01")}},
      {"group-4 bounds", "{Space}{Down}402{Down}402{Down}{Down}{Down}{Ctrl+Y}{PgDn}",
       {row("402", "501", "-30.0", "03")}},
      {"cost-account bounds", "{Space}{Down}{Down}{Down}502{Down}502{Down}{Ctrl+Y}{PgDn}",
       {row("401", "502", "-50.0", "02")}},
      {"a month and a group-4 bound", "{Space}{Down}{Down}401{Down}{Down}{Down}02{PgDn}",
       {row("401", "502", "-50.0", "02")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshCosts();
    alerts.clear();
    answers = {2};
    run(std::string("4{F5}") + c.dialog);
    std::vector<std::string> want = kStart;
    want.insert(want.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(costRows(), want);
    ASSERT_EQ(alerts.size(), 2u) << ::testing::PrintToString(alerts);
    EXPECT_EQ(alerts[0], "Przeprowadzić operację ?"_cp);
    EXPECT_EQ(alerts[1], "Liczba dopisanych rekordów redukujących: "_cp + std::to_string(c.appended.size()));
    EXPECT_FALSE(std::filesystem::exists(data::workFile("TmpKoszt.dbf")));
  }
}

// A second run over the same range reverses the reversing rows too: the total
// stays 0 and the rows of the range double.
TEST_F(LedgerCosts, ASecondRunReversesTheReversingRowsToo) {
  answers = {2, 0, 2, 0};
  run("4{F5}{PgDn}{F5}{PgDn}");
  const std::vector<std::string> rows = costRows();
  ASSERT_EQ(rows.size(), 10u) << ::testing::PrintToString(rows);
  double march = 0;
  int marchRows = 0;
  for (const std::string& r : rows)
    if (r.substr(r.size() - 2) == "03") {
      ++marchRows;
      march += std::stod(r.substr(28, r.size() - 31));
    }
  EXPECT_EQ(marchRows, 8);
  EXPECT_DOUBLE_EQ(march, 0);
  EXPECT_EQ(alerts.back(), "Liczba dopisanych rekordów redukujących: 4"_cp);
}

// Nothing in the range, or "Nie" at the confirmation: nothing is written.
TEST_F(LedgerCosts, NothingIsWrittenWithoutRowsOrConfirmation) {
  answers = {2};
  run("4{F5}{Space}{Down}5{Down}5{Down}{Down}{Down}{Ctrl+Y}{PgDn}");
  EXPECT_EQ(costRows(), kStart);
  EXPECT_EQ(alerts.back(), "Brak rekordów spełniających warunki."_cp);
  alerts.clear();
  answers = {1};
  run("4{F5}{PgDn}");
  EXPECT_EQ(costRows(), kStart);
  EXPECT_EQ(alerts, std::vector<std::string>{"Przeprowadzić operację ?"_cp});
}

// Another station holds a record of the cost table: the table's lock is
// refused, nothing is appended and the work table is gone.
TEST_F(LedgerCosts, ACostTableLockedElsewhereIsLeftAlone) {
  testing::Holder other([] {
    xbase::workspace().closeAll();
    if (!data::OPENKOSZ()) return false;
    xbase::workspace().select(xbase::workspace().find("KOSZTY")->number());
    xbase::workspace().area().goTop();
    return data::LOCKREC(false);
  });
  ASSERT_TRUE(other.took());
  answers = {2};
  run("4{F5}{PgDn}");
  EXPECT_EQ(costRows(), kStart);
  EXPECT_EQ(alerts.back(), "Błąd blokowania tabeli kosztów."_cp);
  // No work table is left, here or in any shared folder.
  EXPECT_FALSE(std::filesystem::exists(data::workFile("TmpKoszt.dbf")));
  for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
    EXPECT_NE(text::asciiUpper(e.path().filename().string()), "TMPKOSZT.DBF") << e.path();
}

// A cost table another station holds exclusively: no register.
TEST_F(LedgerCosts, ACostTableHeldExclusivelyElsewhereOpensNoRegister) {
  testing::Holder other([] {
    xbase::workspace().closeAll();
    return data::OPENKOSZ(false, "X");
  });
  ASSERT_TRUE(other.took());
  run("4");
  EXPECT_FALSE(shown("Konto kosztowe")) << lastScreenText();
}

// A run killed at any point of its appends leaves no reversing row once the
// next start has recovered, and a run after it equals a clean one.
TEST_F(LedgerCosts, ARunKilledHalfWayIsTakenBackAtTheNextStart) {
  const std::vector<std::string> clean = {kStart[0], kStart[1], kStart[2], kStart[3],
                                          row("401", "501", "-100.0", "03"), row("402", "501", "-30.0", "03")};
  for (const char* point : {"cost_reduction.after_intent", "cost_reduction.first_append", "cost_reduction.half",
                            "cost_reduction.appended"}) {
    SCOPED_TRACE(point);
    freshCosts();
    answers = {2};
    ASSERT_TRUE(booking::test::killedAt(point, [this] { run("4{F5}{PgDn}"); }));
    // The next start.
    alerts.clear();
    EXPECT_EQ(booking::recoverLedger(), booking::Recovery::RolledBack);
    EXPECT_EQ(costRows(), kStart);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("redukcji kosztów"_cp), std::string::npos) << alerts[0];
    answers = {2};
    run("4{F5}{PgDn}");
    EXPECT_EQ(costRows(), clean);
  }
}

// The cost register itself takes back a run killed meanwhile when it opens.
TEST_F(LedgerCosts, TheRegisterTakesBackAKilledRunWhenItOpens) {
  answers = {2};
  ASSERT_TRUE(booking::test::killedAt("cost_reduction.half", [this] { run("4{F5}{PgDn}"); }));
  alerts.clear();
  run("4");
  EXPECT_EQ(costRows(), kStart);
  EXPECT_FALSE(booking::readIntent(data::SETARCH("01_BA1"), *std::make_unique<booking::Intent>()) ==
               booking::IntentState::Present);
}

// Another change's leftover record (one this station cannot put back now):
// the reduction refuses and writes nothing.
TEST_F(LedgerCosts, TheReductionRefusesWhileAnotherChangeIsLeftOver) {
  booking::Intent other;
  other.operation = "posting";
  other.packageFolder = "\\PACZKI\\X\\";
  other.packageId = "X";
  other.month = "03";
  answers = {2};
  console::setInputEndedHandler([&]() -> int {
    // Written once the register is open (its start would take it back).
    if (!booking::writeIntent(data::SETARCH("01_BA1"), other)) ADD_FAILURE() << "no intent record";
    console::setInputEndedHandler([this]() -> int { return keysRanOut(); });
    console::headless()->script(console::parseKeyScript("{PgDn}"));
    return console::K_F5;
  });
  run("4");
  EXPECT_EQ(costRows(), kStart);
  EXPECT_EQ(alerts.back().substr(0, 10), "Przerwana ");
}

// The months a cost record may take: from the first month of the fiscal year
// to the book month, or the month after it while two months are open.
TEST_F(LedgerCosts, TheMonthsACostRecordMayTake) {
  struct Case {
    const char* what;
    const char* start;  // MEMMC
    bool twoOpen;       // MEMMC2
    const char* month;
    bool allowed;
  };
  const Case cases[] = {
      {"the book month", "202601", false, "2026/03", true},
      {"an earlier month", "202601", false, "2026/01", true},
      {"the month after, one month open", "202601", false, "2026/04", false},
      {"the month after, two open", "202601", true, "2026/04", true},
      {"two months after, two open", "202601", true, "2026/05", false},
      {"month 13", "202601", true, "2026/13", false},
      {"month 00", "202601", false, "2026/00", false},
      {"before the start of an April year", "202604", false, "2026/03", false},
      {"the first month of an April year", "202604", false, "2026/04", true},
      {"the book month of an April year", "202604", false, "2026/06", true},
      {"after it in an April year", "202604", false, "2026/07", false},
      {"the previous year", "202601", false, "2025/12", false},
      {"empty", "202601", false, "    /  ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings({{"MEMMC", Value(c.start)}, {"MEMMC2", Value(c.twoOpen)}, {"MEMMM", Value("03")}});
    alerts.clear();
    EXPECT_EQ(VALCMC(c.month), c.allowed);
    EXPECT_EQ(alerts, c.allowed ? std::vector<std::string>{}
                                : std::vector<std::string>{"Błędna wartość miesiąca lub roku"_cp});
  }
}

// A change of the amount keeps the record's journal (one the user may use, not
// his first) and its date of operation; the change date and the user are the
// change's.
TEST_F(LedgerCosts, AChangedAmountKeepsTheJournalAndTheDateOfOperation) {
  ASSERT_TRUE(data::OPENKOSZ());
  xbase::Area& k = *xbase::workspace().find("KOSZTY");
  xbase::workspace().select(k.number());
  k.setOrder(0);
  k.goTop();
  ASSERT_TRUE(data::LOCKREC(false));
  k.put("DZIENNIK", Value("KP "));
  k.put("DATA_OP", Value(eval::makeDate(2026, 1, 15)));
  k.put("TRESC", Value("Z ksiegowania"));
  k.commit();
  k.unlock();
  xbase::workspace().closeAll();
  // The cost account through its window, then the amount, and the form
  // written (the group-4 account is not entered).
  run("4A{Enter}{Enter}{Enter}250{PgDn}");
  const std::vector<std::string> rows = tableRows("KOSZTY.DBF", "konto4,konto5,wartosc,mm,dziennik,data_op,tresc,nr_uzytk");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], code("401") + "|" + code("501") + "|250.0|03|KP|2026-01-15|Z ksiegowania|0");
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// A user who may use no journal can neither add nor change a cost record.
TEST_F(LedgerCosts, AUserWithoutAJournalCannotAddOrChange) {
  ASSERT_TRUE(data::OPENRDZN());
  xbase::Area& j = *xbase::workspace().find("RDZN");
  xbase::workspace().select(j.number());
  for (j.goTop(); !j.eof(); j.skip()) {
    ASSERT_TRUE(data::LOCKREC(false));
    j.put("UZYTK", Value(" 1"));
    j.commit();
    j.unlock();
  }
  xbase::workspace().closeAll();
  for (const char* keys : {"4D", "4A"}) {
    SCOPED_TRACE(keys);
    alerts.clear();
    run(keys);
    EXPECT_EQ(costRows(), kStart);
    EXPECT_EQ(alerts, std::vector<std::string>{"Nie masz uprawnień do żadnego dziennika"_cp});
  }
}

// "Następny" and "Poprzedni" move between group-4 accounts, the header with
// them; at either end nothing changes. A delete that empties an account takes
// the register to the next one.
TEST_F(LedgerCosts, TheRegisterMovesBetweenGroupFourAccounts) {
  struct Case {
    const char* keys;
    const char* header;
    const char* row;
  };
  const std::string missing = "Brak konta w kartotece sald i obrotów"_cp;
  const Case cases[] = {
      {"4", "Konto 4: 401                Zuzycie materialow", "502                DZ                   50,00 2026/02"},
      {"4P", "Konto 4: 401                Zuzycie materialow", "501                DZ                  100,00 2026/03"},
      {"4N", "Konto 4: 402                Uslugi obce", "501                DZ                   30,00 2026/03"},
      {"4NN", "Konto 4: 403-00-000-00000   ", "501                DZ                    7,00 2026/01"},
      {"4NNN", "Konto 4: 403-00-000-00000   ", "501                DZ                    7,00 2026/01"},
      {"4NNP", "Konto 4: 402                Uslugi obce", "501                DZ                   30,00 2026/03"},
      {"4NK{Enter}", "Konto 4: 403-00-000-00000   ", "501                DZ                    7,00 2026/01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    run(c.keys);
    EXPECT_TRUE(shown(c.header)) << lastScreenText();
    EXPECT_TRUE(shown(c.row)) << lastScreenText();
    if (std::string(c.header).find("403") != std::string::npos) {
      EXPECT_TRUE(shown(missing)) << lastScreenText();
      EXPECT_FALSE(shown("30,00")) << lastScreenText();
    }
  }
  EXPECT_EQ(costRows(), (std::vector<std::string>{kStart[0], kStart[1], kStart[3]}));
}

// A row without a month shows the book month.
TEST_F(LedgerCosts, ARowWithoutAMonthShowsTheBookMonth) {
  ASSERT_TRUE(data::OPENKOSZ());
  xbase::Area& k = *xbase::workspace().find("KOSZTY");
  xbase::workspace().select(k.number());
  k.setOrder(0);
  k.goTo(4);
  ASSERT_TRUE(data::LOCKREC(false));
  k.put("MM", Value("  "));
  k.commit();
  k.unlock();
  xbase::workspace().closeAll();
  run("4NN");
  EXPECT_TRUE(shown("501                DZ                    7,00 2026/03")) << lastScreenText();
}

// "Szukaj" by the group-4 or the cost account: the hit's group-4 account
// becomes the register's, which stands on the hit's cost account.
TEST_F(LedgerCosts, ASearchTakesTheRegisterToTheHitsAccount) {
  struct Case {
    const char* keys;
    const char* header;
    const char* current;
  };
  const Case cases[] = {
      {"4S402{Enter}{Enter}{Enter}", "Konto 4: 402                Uslugi obce", ">501                DZ                   30,00"},
      {"4S{Enter}502{Enter}{Enter}", "Konto 4: 401                Zuzycie materialow", ">502                DZ                   50,00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    run(c.keys);
    EXPECT_TRUE(shown(c.header)) << lastScreenText();
    EXPECT_TRUE(shown(c.current)) << lastScreenText();
  }
}

// The accounts of the form are typed as their synthetic part, as long as the
// settings make it.
TEST_F(LedgerCosts, TheFormTypesTheSyntheticPartOfTheSettingsWidth) {
  for (int width : {3, 4}) {
    SCOPED_TRACE(width);
    settings({{"MEMSYNT", Value(width)}});
    run("4A");
    EXPECT_TRUE(shown("Konto kosztowe: " + code("501").substr(0, std::size_t(width)) + " ")) << lastScreenText();
  }
}

// Left, the register closes what it opened: the recovery at its next opening
// needs the cost table to itself.
TEST_F(LedgerCosts, TheRegisterLeavesNoTableOpen) {
  std::vector<std::string> open;
  runWith("", [&] {
    FK_KOSZT();
    for (const char* alias : {"KOSZTY", "KSO", "RDZN"})
      if (xbase::workspace().find(alias)) open.push_back(alias);
  });
  EXPECT_TRUE(open.empty()) << ::testing::PrintToString(open);
}

}  // namespace
}  // namespace zux::ledger::test
