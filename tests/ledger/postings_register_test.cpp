// "6 Obroty miesięczne" and "7 Obroty roczne" from the registers menu: the
// header balance through the shown month, the postings on their sides and the
// totals of the list's scope against python3-dbf sums (after the month choice
// and after another station posts), the description changed under the
// posting's lock, "Grupa", the search, an account without postings, a table
// that does not open; and "5 Podsumowanie konta".
#include <unistd.h>

#include <map>

#include "data/locks.hpp"
#include "data/openers.hpp"
#include "data/trace.hpp"
#include "ledger_fixture.hpp"
#include "support/fork_child.hpp"

namespace zux::ledger::test {
namespace {

const char* kPicture = "@E 99,999,999,999.99";
std::string money(double v) { return eval::transform(Value(v, -1, 2), kPicture); }
constexpr int kWidth = 17;  // of the amounts
// Where the screen has them.
constexpr int kBalanceCol = 62, kDebitCol = 23, kCreditCol = 40;

// The chart: 100 with an opening balance and turnovers in months 3 to 6 and
// 13; 201 and 700 without; 97601 off-balance.
testing::LedgerSpec chartWithTurnovers() {
  testing::LedgerSpec s = ledgerSpec();
  s.chart = std::vector<testing::ChartAccount>{
      {code("100"), "Kasa", false, 1000, 100, {{3, 30}, {4, 40}, {5, 50}, {6, 60}, {13, 130}}, {{3, 3}, {6, 6}, {13, 13}}},
      {code("201"), "Rozrachunki z odbiorcami"},
      {code("700"), "Sprzedaz"},
      {code("97601"), "Zobowiazania warunkowe", true}};
  return s;
}

testing::Posting posting(const std::string& mm, int lp, const std::string& nrdow, char side, const std::string& konto,
                         double amount, const std::string& tresc = "Opis") {
  testing::Posting p;
  p.mm = mm;
  p.lp = lp;
  p.nrdow = nrdow;
  p.side = side;
  p.konto = code(konto);
  p.amount = amount;
  p.dataK = eval::makeDate(2026, 3, 10);
  p.dataDow = eval::makeDate(2026, 3, 9);
  p.tresc = tresc;
  p.user = " 0";
  return p;
}

class PostingsView : public LedgerTest {
 protected:
  testing::LedgerSpec spec() override { return chartWithTurnovers(); }
  void SetUp() override {
    LedgerTest::SetUp();
    // Two open months: March and April.
    settings({{"MEMMC2", Value(true)}});
    ledger->postings(false, {posting("03", 1, "D1", 'W', "100", 100.10), posting("03", 2, "D2", 'M', "100", 40.05),
                             posting("03", 3, "D3", 'W', "100", 9.99), posting("04", 1, "D4", 'W', "100", 5.00),
                             posting("04", 2, "D5", 'M', "100", 1.25), posting("03", 4, "D6", 'W', "201", 77.00)});
    ledger->postings(true, {posting("01", 1, "R1", 'W', "100", 11.00), posting("02", 1, "R2", 'M', "100", 2.50),
                            posting("02", 2, "R3", 'W', "201", 3.00)});
  }
  // A screen row of the last screen as the program drew it (code page 852).
  std::string row(int r) const { return r < int(lastScreen.size()) ? text::fromUtf8(lastScreen[std::size_t(r)]) : ""; }
  std::string at(int r, int col, int width) const {
    const std::string s = row(r);
    return col < int(s.size()) ? s.substr(std::size_t(col), std::size_t(width)) : std::string();
  }
  // The debit and credit sums of the postings of a table by python3-dbf, for
  // the account and the months given.
  std::pair<double, double> sums(const std::string& file, const std::string& konto, const std::vector<std::string>& months) {
    double wn = 0, ma = 0;
    for (const std::string& r : tableRows(file, "konto,mm,str,wartosc")) {
      std::vector<std::string> f;
      std::size_t from = 0;
      for (std::size_t bar; (bar = r.find('|', from)) != std::string::npos; from = bar + 1) f.push_back(r.substr(from, bar - from));
      f.push_back(r.substr(from));
      if (f.size() < 4 || f[0] != code(konto)) continue;
      if (!months.empty() && std::find(months.begin(), months.end(), f[1]) == months.end()) continue;
      (f[2] == "W" ? wn : ma) += std::stod(f[3]);
    }
    return {wn, ma};
  }
  void expectTotals(double wn, double ma) {
    EXPECT_EQ(at(22, 13, kWidth), money(wn)) << lastScreenText();
    EXPECT_EQ(at(22, 35, kWidth), money(ma)) << lastScreenText();
    EXPECT_EQ(at(22, 61, kWidth), money(wn - ma)) << lastScreenText();
  }
};

// The balance in the header runs through the shown month; with no month shown
// (the year postings, or both open months) through the book month + 1, at
// most 13.
TEST_F(PostingsView, TheHeaderBalanceRunsThroughTheShownMonth) {
  struct Case {
    const char* what;
    const char* bookMonth;
    const char* keys;
    double balance;
  };
  // 900 opening; month 3 +27, 4 +40, 5 +50, 6 +54, 13 +117.
  const Case cases[] = {
      {"shown month 03", "03", "6", 927},
      {"none, book month 05: through 06", "05", "7", 1071},
      {"both open months, book month 05: through 06", "05", "6{Ctrl+F8}{Enter}{Space}{Enter}", 1071},
      {"none, book month 13: through 13", "13", "7", 1188},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings({{"MEMMM", Value(c.bookMonth)}});
    run(c.keys);
    EXPECT_EQ(at(6, kBalanceCol, kWidth), money(c.balance)) << lastScreenText();
  }
}

// A credit posting stands under "Ma" and adds to "MA:"; the totals are the
// python3-dbf sums of the list's scope: March, then both months.
TEST_F(PostingsView, TheTotalsAreTheScopesSumsAndACreditStandsUnderMa) {
  run("6");
  EXPECT_TRUE(shown("PRZEGLĄDANIE OBROTÓW Z M-CA 2026/03"_cp)) << lastScreenText();
  int creditRow = 0;
  for (int r = 10; r <= 19; ++r)
    if (at(r, 3, 2) == "D2") creditRow = r;
  ASSERT_NE(creditRow, 0) << lastScreenText();
  EXPECT_EQ(at(creditRow, kDebitCol, kWidth), std::string(kWidth, ' ')) << lastScreenText();
  EXPECT_EQ(at(creditRow, kCreditCol, kWidth), money(40.05)) << lastScreenText();
  // The description stops at the list's edge: the frame stays.
  EXPECT_EQ(at(creditRow, 79, 1), "\xb3") << lastScreenText();
  auto [wn, ma] = sums("OBRMC.DBF", "100", {"03"});
  EXPECT_DOUBLE_EQ(ma, 40.05);
  expectTotals(wn, ma);

  // Both months: the title and the totals follow.
  run("6{Ctrl+F8}{Enter}{Space}{Enter}");
  EXPECT_TRUE(shown("PRZEGLĄDANIE OBROTÓW Z OBU M-CY"_cp)) << lastScreenText();
  std::tie(wn, ma) = sums("OBRMC.DBF", "100", {"03", "04"});
  expectTotals(wn, ma);

  // April alone.
  run("6{Ctrl+F8}{Space}{Enter}{Space}{Enter}");
  EXPECT_TRUE(shown("PRZEGLĄDANIE OBROTÓW Z M-CA 2026/04"_cp)) << lastScreenText();
  std::tie(wn, ma) = sums("OBRMC.DBF", "100", {"04"});
  EXPECT_DOUBLE_EQ(wn, 5.00);
  expectTotals(wn, ma);
  // The header's balance runs through April: 900 opening, 27 in March, 40 in April.
  EXPECT_EQ(at(6, kBalanceCol, kWidth), money(967)) << lastScreenText();

  // The year's postings of the account.
  run("7");
  EXPECT_TRUE(shown("PRZEGLĄDANIE OBROTÓW ROCZNYCH"_cp)) << lastScreenText();
  std::tie(wn, ma) = sums("OBRROCZ.DBF", "100", {});
  expectTotals(wn, ma);
}

// Esc at the month choice changes nothing.
TEST_F(PostingsView, TheMonthChoiceGivenUpChangesNothing) {
  run("6{Ctrl+F8}{Esc}");
  EXPECT_TRUE(shown("PRZEGLĄDANIE OBROTÓW Z M-CA 2026/03"_cp)) << lastScreenText();
  auto [wn, ma] = sums("OBRMC.DBF", "100", {"03"});
  expectTotals(wn, ma);
}

// Another station posts to the account while the list is shown: the next
// redraw counts it.
TEST_F(PostingsView, AnotherStationsPostingShowsAtTheNextRedraw) {
  testing::Child other({[] {
    xbase::workspace().closeAll();
    if (!data::OPENOM()) return false;
    xbase::Area& a = *xbase::workspace().find("OBRMC");
    xbase::workspace().select(a.number());
    if (!data::ADDREC(false)) return false;
    a.put("KONTO", Value(code("100")));
    a.put("MM", Value("03"));
    a.put("STR", Value("W"));
    a.put("WARTOSC", Value(1000.0));
    a.put("NRDOW", Value("OBCY"));
    a.commit();
    a.unlock();
    xbase::workspace().closeAll();
    return true;
  }});
  bool added = false;
  console::setInputEndedHandler([&]() -> int {
    if (added) return keysRanOut();
    added = other.step();
    return console::K_DOWN;
  });
  run("6");
  ASSERT_TRUE(added);
  auto [wn, ma] = sums("OBRMC.DBF", "100", {"03"});
  EXPECT_DOUBLE_EQ(wn, 100.10 + 9.99 + 1000);
  expectTotals(wn, ma);
}

// An account without postings: an empty list, totals 0.
TEST_F(PostingsView, AnAccountWithoutPostingsShowsNothing) {
  run("6S700{PgDn}");
  EXPECT_TRUE(shown("Sprzedaz")) << lastScreenText();
  for (int r = 10; r <= 19; ++r) EXPECT_EQ(text::trim(at(r, 2, 76)), "") << lastScreenText();
  expectTotals(0, 0);
}

// "Grupa" keeps the header within the accounts beginning with the prefix.
TEST_F(PostingsView, TheGroupKeepsTheHeaderWithinThePrefix) {
  run("6G20{Enter}");
  EXPECT_TRUE(shown("Rozrachunki z odbiorcami")) << lastScreenText();
  EXPECT_EQ(at(10, 3, 2), "D6") << lastScreenText();
  expectTotals(77, 0);
  // The next account is past the group.
  run("6G20{Enter}{F2}{PgDn}");
  EXPECT_TRUE(shown("Rozrachunki z odbiorcami")) << lastScreenText();
  EXPECT_EQ(at(10, 3, 2), "D6") << lastScreenText();
}

// PgDn in the header moves to the next account, and the list with it.
// The place is remembered for the other registers of the stack: the header's
// account, and the posting's account and month.
TEST_F(PostingsView, TheListFollowsTheHeader) {
  std::string account, posting;
  console::setInputEndedHandler([&]() -> int {
    if (account.empty()) {
      account = data::TR35GET("131").text();
      posting = data::TR35GET("133").text();
    }
    return keysRanOut();
  });
  run("6{F2}{PgDn}");
  EXPECT_TRUE(shown("Rozrachunki z odbiorcami")) << lastScreenText();
  EXPECT_EQ(at(10, 3, 2), "D6") << lastScreenText();
  expectTotals(77, 0);
  EXPECT_EQ(account, code("201"));
  EXPECT_EQ(posting, code("201") + "03");
}

// The description: changed and read back by python3-dbf; Esc leaves it, and
// the posting unlocked (another station locks it at once).
TEST_F(PostingsView, TheDescriptionIsChangedUnderThePostingsLock) {
  run("6{Ctrl+F3}{Ctrl+Y}Nowa tresc{Enter}{Enter}");
  std::vector<std::string> rows = tableRows("OBRMC.DBF", "nrdow,tresc");
  EXPECT_EQ(rows.at(0), "D1|Nowa tresc");

  testing::Child other({[] {
    xbase::workspace().closeAll();
    if (!data::OPENOM()) return false;
    xbase::Area& a = *xbase::workspace().find("OBRMC");
    xbase::workspace().select(a.number());
    a.goTo(1);
    return a.lockRecord(1, false);
  }});
  bool locked = false, asked = false;
  console::setInputEndedHandler([&]() -> int {
    if (asked) return keysRanOut();
    asked = true;
    locked = other.step();
    return console::K_ESC;
  });
  run("6{Ctrl+F3}{Ctrl+Y}Inna{Esc}");
  EXPECT_TRUE(locked);
  rows = tableRows("OBRMC.DBF", "nrdow,tresc");
  EXPECT_EQ(rows.at(0), "D1|Nowa tresc");
}

// A posting another station holds cannot have its description changed.
TEST_F(PostingsView, APostingLockedElsewhereIsNotChanged) {
  testing::Holder other([] {
    xbase::workspace().closeAll();
    if (!data::OPENOM()) return false;
    xbase::Area& a = *xbase::workspace().find("OBRMC");
    a.goTo(1);
    return a.lockRecord(1, false);
  });
  ASSERT_TRUE(other.took());
  run("6{Ctrl+F3}{Ctrl+Y}Inna{Enter}{Enter}");
  EXPECT_FALSE(shown("Zmiana pola treść"_cp)) << lastScreenText();
  EXPECT_EQ(tableRows("OBRMC.DBF", "nrdow,tresc").at(0), "D1|Opis");
}

// The postings another station holds exclusively: no register.
TEST_F(PostingsView, ATableThatDoesNotOpenGivesNoRegister) {
  testing::Holder other([] {
    xbase::workspace().closeAll();
    return data::OPENOM(std::nullopt, "XP");
  });
  ASSERT_TRUE(other.took());
  run("6");
  EXPECT_FALSE(shown("PRZEGLĄDANIE"_cp)) << lastScreenText();
  EXPECT_TRUE(shown("5 Podsumowanie konta")) << lastScreenText();
}

// "F-spec" lists the register's hot keys by their labels.
TEST_F(PostingsView, TheActionMenuListsTheHotKeys) {
  run("6F");
  for (const std::string& label : {"Przeksięgowania"_cp, "Wybór miesiąca do przeglądania"_cp, "Zmiana treści dowodu"_cp,
                                   "Struktura konta-SŁOWNIKI"_cp, "Podgląd dowodu"_cp})
    EXPECT_TRUE(shown(label)) << text::toUtf8(label) << "\n" << lastScreenText();
  run("7F");
  EXPECT_FALSE(shown("Wybór miesiąca do przeglądania"_cp)) << lastScreenText();
}

// "PODSUMOWANIE KONTA" in book month 04: the five lines are the python3-dbf
// sums of the chart's fields.
TEST_F(PostingsView, TheAccountSummaryLinesAreTheChartsSums) {
  settings({{"MEMMM", Value("04")}});
  run("5");
  EXPECT_TRUE(shown("PODSUMOWANIE KONTA 2026/04")) << lastScreenText();
  std::vector<std::string> f;
  {
    const std::string r = chartRows("bown,boma,wn01,wn02,wn03,wn04,ma01,ma02,ma03,ma04").at(0);
    std::size_t from = 0;
    for (std::size_t bar; (bar = r.find('|', from)) != std::string::npos; from = bar + 1) f.push_back(r.substr(from, bar - from));
    f.push_back(r.substr(from));
  }
  // An empty number field reads as None.
  auto n = [&f](int i) {
    const std::string& v = f.at(std::size_t(i));
    return v == "None" || v.empty() ? 0.0 : std::stod(v);
  };
  const double bown = n(0), boma = n(1), earlierWn = n(2) + n(3) + n(4), earlierMa = n(6) + n(7) + n(8);
  const double monthWn = n(5), monthMa = n(9);
  const std::pair<double, double> lines[] = {{bown, boma},
                                             {earlierWn, earlierMa},
                                             {monthWn, monthMa},
                                             {earlierWn + monthWn, earlierMa + monthMa},
                                             {earlierWn + monthWn + bown, earlierMa + monthMa + boma}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(at(11 + 2 * i, 44, kWidth), money(lines[i].first)) << lastScreenText();
    EXPECT_EQ(at(11 + 2 * i, 62, kWidth), money(lines[i].second)) << lastScreenText();
  }
  // The balance through the book month; the next account follows.
  EXPECT_EQ(at(6, kBalanceCol, kWidth), money(bown - boma + earlierWn + monthWn - earlierMa - monthMa)) << lastScreenText();
  run("5N");
  EXPECT_TRUE(shown("Rozrachunki z odbiorcami")) << lastScreenText();
}

}  // namespace
}  // namespace zux::ledger::test
