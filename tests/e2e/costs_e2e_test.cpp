// The cost register, the budget plan and the contra-account pairs in the real
// zux on a demo installation: "2 Księgi rachunkowe" with "4 Koszty" (the next
// group-4 account, a cost row added with its journal from the drop-down, the
// reduction on F5) and "8 Plan wydatków budżetu" (a typed account's execution);
// the documents group's Ctrl+F3 with a pair added from Tab's account list.
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class LedgerCostsInZux : public Zux {
 protected:
  // Cost rows {group-4 account, cost account, amount} of March, the book month.
  struct Cost {
    const char *konto4, *konto5;
    double amount;
  };
  void costs(const std::vector<Cost>& rows) {
    ledger("03", {}, {});
    enterDemoYear();
    [&] {
      ASSERT_TRUE(zux::data::OPENKOSZ(false, "P"));
      zux::xbase::Area& k = *zux::xbase::workspace().find("KOSZTY");
      zux::xbase::workspace().select(k.number());
      for (const Cost& c : rows) {
        ASSERT_TRUE(zux::data::ADDREC(false));
        k.put("KONTO4", zux::eval::Value(chartCode(c.konto4)));
        k.put("KONTO5", zux::eval::Value(chartCode(c.konto5)));
        k.put("WARTOSC", zux::eval::Value(c.amount));
        k.put("MM", zux::eval::Value("03"));
        k.put("DZIENNIK", zux::eval::Value("DZ "));
        k.commit();
        k.unlock();
      }
    }();
    leaveDemo();
  }
  // The live rows of a table of the demo year by python3-dbf, fields joined by "|".
  std::vector<std::string> rows(const std::string& upperName, const std::string& fields) {
    return tableRows(upperName, fields);
  }
};

// "4 Koszty": "Następny" goes to the next group-4 account with its header; a
// row added through the account windows and the journal drop-down; F5 inside
// the register is its reduction (the group's F5, the register itself, does not
// win), and "Tak" tells the count.
TEST_F(LedgerCostsInZux, TheCostRegisterMovesAddsAndReduces) {
  ASSERT_FALSE(startUpMissing()) << errors();
  costs({{"401", "501", 100}, {"490", "501", 40}});
  EXPECT_EQ(run("ADMIN{Enter}24N"), 0) << errors();
  EXPECT_TRUE(shows("Konto 4: 490                Rozliczenie kosztów"_cp)) << dump();
  EXPECT_TRUE(shows("501                DZ                   40,00 2026/03")) << dump();
  EXPECT_FALSE(shows("100,00")) << dump();

  // 401 and 501 each typed and confirmed in the account window, 75, the book
  // month, and the second journal of the drop-down.
  EXPECT_EQ(run("ADMIN{Enter}24D401{Enter}{Enter}{Enter}501{Enter}{Enter}{Enter}75{Enter}{Enter}{Space}{Down}{Enter}{PgDn}"), 0)
      << errors();
  EXPECT_EQ(rows("KOSZTY.DBF", "konto4,konto5,wartosc,mm,dziennik,tresc"),
            (std::vector<std::string>{chartCode("401") + "|" + chartCode("501") + "|100.0|03|DZ|",
                                      chartCode("490") + "|" + chartCode("501") + "|40.0|03|DZ|",
                                      chartCode("401") + "|" + chartCode("501") + "|75.0|03|DZ|Dopisano z ewidencji"}));

  EXPECT_EQ(run("ADMIN{Enter}24{F5}{PgDn}T"), 0) << errors();
  EXPECT_TRUE(shows("Liczba dopisanych rekordów redukujących: 3"_cp)) << dump();
  EXPECT_EQ(rows("KOSZTY.DBF", "wartosc").size(), 6u);
}

// "8 Plan wydatków budżetu": the plan made when asked, and an account typed
// on a new line shows its execution before anything else is typed.
TEST_F(LedgerCostsInZux, TheBudgetShowsATypedAccountsExecutionAtOnce) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ledger("03", {{"03", "501", "100", 120}}, {});
  EXPECT_EQ(run("ADMIN{Enter}28{Enter}D" + chartCode("501") + "{Enter}"), 0) << errors();
  const std::string amount = zux::eval::transform(zux::eval::Value(-120.0, -1, 2), "@E 99,999,999,999.99");
  EXPECT_TRUE(shows(amount)) << dump();
  EXPECT_TRUE(shows("PLAN WYDATKÓW BUDŻETU"_cp)) << dump();
}

// The documents group's Ctrl+F3 in document entry: "KONTA PRZECIWSTAWNE",
// its table made when asked, a pair added with both accounts from Tab's list.
TEST_F(LedgerCostsInZux, APairIsAddedFromTheAccountListInDocumentEntry) {
  ASSERT_FALSE(startUpMissing()) << errors();
  fs::create_directories(root_.path() / "PK1");
  EXPECT_EQ(run("ADMIN{Enter}11{Enter}\\PK1{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}"
                "{Ctrl+F3}{Enter}D20{Tab}{Enter}{Enter}20{Tab}{Down}{Enter}{Enter}"),
            0)
      << errors();
  EXPECT_TRUE(shows("KONTA PRZECIWSTAWNE")) << dump();
  EXPECT_EQ(rows("KONTAP.DBF", "konto,konto1"), std::vector<std::string>{"2010000000000|2020000000000"});
}

// "3 Wydruki", "6 Wydruki kosztów", "5 Wydruk zbioru kosztów" to "Excel":
// the report's total is a number in a cell of its own, beside its label's.
TEST_F(LedgerCostsInZux, TheCostListsTotalIsANumberInTheWorkbook) {
  ASSERT_FALSE(startUpMissing()) << errors();
  costs({{"401", "501", 100}, {"490", "501", 40.25}});
  // The destination, the date format as offered, the range form as it opens;
  // the workbook is in place at the first question.
  EXPECT_EQ(run("ADMIN{Enter}365{Home}{Right*5}{Enter}{Enter}{PgDn}"), 0) << errors();
  fs::path book;
  for (const auto& e : fs::directory_iterator(work_))
    if (zux::eval::upper(e.path().extension().string()) == ".XLSX") book = e.path();
  ASSERT_FALSE(book.empty()) << dump();
  const std::string sheet = (work_ / "sheet1.xml").string();
  int rc = 0;
  zux::testing::runCommand("unzip -p '" + book.string() + "' xl/worksheets/sheet1.xml > '" + sheet + "'", &rc);
  ASSERT_EQ(rc, 0);
  auto xpath = [&](const std::string& path) {
    std::string out = zux::testing::runCommand("xmllint --xpath \"" + path + "\" '" + sheet + "' 2>/dev/null", &rc);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  const std::string all = readFile(sheet);
  // The total, 140.25, a number cell (the two rows' amounts are 100 and
  // 40.25) right after the label's.
  EXPECT_EQ(xpath("count(//*[local-name()='c'][not(@t)][*[local-name()='v']=140.25]"
                  "[preceding-sibling::*[1][starts-with(normalize-space(.),'RAZEM:')]])"),
            "1") << all.substr(all.size() > 2500 ? all.size() - 2500 : 0);
}

// The same list on "Ekran": the viewer's frame says it is the preview, with
// no name of the program's temporary file in it.
TEST_F(LedgerCostsInZux, TheCostListsPreviewIsTitledWithoutItsTemporaryFile) {
  ASSERT_FALSE(startUpMissing()) << errors();
  costs({{"401", "501", 100}});
  EXPECT_EQ(run("ADMIN{Enter}365{Home}{Enter}{PgDn}"), 0) << errors();
  EXPECT_TRUE(shows("Wydruk Zbioru KOSZTY")) << dump();
  EXPECT_TRUE(shows(" Podgląd wydruku "_cp)) << dump();
  EXPECT_FALSE(shows(".prn")) << dump();
  EXPECT_FALSE(shows("$ps")) << dump();
}

}  // namespace
