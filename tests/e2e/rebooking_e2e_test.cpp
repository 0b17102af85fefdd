// The re-booking of turnover in the real zux on a demo installation: the
// month's postings of an account moved into a new package that then passes the
// check and posting, so that the account's month nets to 0; the year postings
// (kind "R") and the settlement items (kind "F", settlement accounts only);
// the month choice given up; the same account as source and target refused.
// Packages and the ledger are read back by Debian's python3-dbf.
#include "e2e/zux_fixture.hpp"

using namespace zux::literals;
using namespace e2e;
using zux::eval::Value;

namespace {

class RebookingInZux : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    ASSERT_FALSE(startUpMissing()) << errors();
    for (const char* f : {"PK2", "PK3"}) fs::create_directories(root_.path() / f);
  }
  // The lines of the package in the folder under the root.
  std::vector<std::string> lines(const char* folder, const std::string& fields = "nrdow,nr_poz,kol_poz,konto,str,wartosc") {
    for (const auto& e : fs::directory_iterator(root_.path() / folder)) {
      std::string n = e.path().filename().string();
      for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (n == "PACZKA.DBF") return tableRows(e.path().string(), fields);
    }
    return {};
  }
  // Whether a file of that name (upper case) is anywhere under the root.
  bool anywhere(const std::string& upperName) { return !findNoCase(upperName).empty(); }
  // The sum of an account's month postings as python3-dbf reads them.
  double monthSum(const char* account, const char* mm) {
    double sum = 0;
    for (const std::string& r : tableRows("OBRMC.DBF", "konto,mm,str,wartosc")) {
      const std::string prefix = chartCode(account) + "|" + mm + "|";
      if (r.rfind(prefix, 0) == 0) sum += (r[prefix.size()] == 'W' ? 1 : -1) * std::stod(r.substr(prefix.size() + 2));
    }
    return sum;
  }
  // Settlement items {account, invoice, side, amount} of January.
  struct Item {
    const char* account;
    const char* invoice;
    char side;
    double amount;
  };
  void settlementItems(const std::vector<Item>& items) {
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    const int yearNo = std::stoi(demoYearFolder().filename().string());
    [&] {
      ASSERT_TRUE(zux::data::OPENROZL(false, false, "P"));
      zux::xbase::Area& r = *zux::xbase::workspace().find("ROZLICZ");
      for (const Item& i : items) {
        ASSERT_TRUE(r.append());
        r.put("KONTO", Value(chartCode(i.account)));
        r.put("FAKTURA", Value(std::string(i.invoice)));
        r.put("STR", Value(std::string(1, i.side)));
        r.put("WARTOSC", Value(i.amount));
        r.put("RRMM", Value(std::to_string(yearNo) + "01"));
        r.put("TRESC", Value("Faktura " + std::string(i.invoice)));
        r.put("DATA_K", Value(zux::eval::makeDate(yearNo, 1, 15)));
        r.commit();
        r.unlock();
      }
    }();
    leaveDemo();
  }
};

// The keys up to the account box: the kind, the month choice (kind "M": both
// months, Enter on each), "Paczka z katalogu ...", the new folder's package made ("TAK"), the document R1 with the
// dates and journal offered.
std::string toAccounts(char kind, const char* folder) {
  return std::string("ADMIN{Enter}14") + kind + (kind == '1' ? "{Enter}{Enter}" : "") + "{Enter}\\" + folder +
         "{Enter}{Enter}R1{Enter}{Enter}{Enter}{Enter}";
}

// Re-booked, checked and posted: the source account's month nets to 0 in the
// postings and in the chart, the target holds the amount.
TEST_F(RebookingInZux, ThePostedPackageNetsTheSourceMonthToZero) {
  ledger("01", {{"01", "100", "800", 5000}}, {});
  EXPECT_EQ(run(toAccounts('1', "PK2") + "100{Enter}131{Enter}{Esc}"), 0) << errors();
  EXPECT_EQ(lines("PK2"), (std::vector<std::string>{"R1|1|1|" + chartCode("100") + "|W|-5000.0",
                                                    "R1|1|2|" + chartCode("131") + "|W|5000.0"}))
      << dump();
  EXPECT_FALSE(anywhere("DOW_PK.DBF"));
  // "6 Księgowanie dowodu z katalogu": the package's identifier asked (the
  // re-booking leaves none), the first open month.
  EXPECT_EQ(run("ADMIN{Enter}16\\PK2\\PACZKA.DBF{Enter}PRZEK1{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Paczka dopisana.")) << dump();
  EXPECT_DOUBLE_EQ(monthSum("100", "01"), 0);
  EXPECT_DOUBLE_EQ(monthSum("131", "01"), 5000);
  std::vector<std::string> chart;
  for (const std::string& r : tableRows("KSO.DBF", "konto,wn01,ma01"))
    if (r.rfind(chartCode("100"), 0) == 0 || r.rfind(chartCode("131"), 0) == 0) chart.push_back(r);
  EXPECT_EQ(chart, (std::vector<std::string>{chartCode("100") + "|0.0|0.0", chartCode("131") + "|5000.0|0.0"}));
}

// The year postings: every posting of the account, of every month, a pair.
TEST_F(RebookingInZux, TheYearsPostingsOfTheAccountBecomePairs) {
  ledger("03", {}, {{"01", "100", "800", 300}, {"02", "100", "800", 200}, {"02", "131", "800", 7}});
  EXPECT_EQ(run(toAccounts('2', "PK2") + "100{Enter}131{Enter}{Esc}"), 0) << errors();
  const std::string a = chartCode("100"), b = chartCode("131");
  EXPECT_EQ(lines("PK2"), (std::vector<std::string>{"R1|1|1|" + a + "|W|-300.0", "R1|1|2|" + b + "|W|300.0",
                                                    "R1|2|1|" + a + "|W|-200.0", "R1|2|2|" + b + "|W|200.0"}))
      << dump();
}

// The settlement items: a non-settlement account refused as the source; the
// items of 201 (both sides) moved to 202 under their invoices.
TEST_F(RebookingInZux, SettlementItemsMoveBetweenSettlementAccountsOnly) {
  settlementItems({{"201", "FV/7", 'W', 1230}, {"201", "FV/7", 'M', 230}, {"202", "FZ/1", 'M', 99}});
  EXPECT_EQ(run(toAccounts('3', "PK3") + "100{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Nie jest to konto rozrachunkowe !")) << dump();
  // The folder chosen before is now first in the list: "Paczka z katalogu ..." below it.
  EXPECT_EQ(run("ADMIN{Enter}143{Down}{Enter}\\PK2{Enter}{Enter}R1{Enter}{Enter}{Enter}{Enter}"
                "100{Enter}{Enter}{Ctrl+Y}201{Enter}202{Enter}{Esc}"),
            0)
      << errors();
  const std::string a = chartCode("201"), b = chartCode("202");
  EXPECT_EQ(lines("PK2", "nr_poz,kol_poz,konto,str,wartosc,faktura"),
            (std::vector<std::string>{"1|1|" + a + "|W|-1230.0|FV/7", "1|2|" + b + "|W|1230.0|FV/7",
                                      "2|1|" + a + "|M|-230.0|FV/7", "2|2|" + b + "|M|230.0|FV/7"}))
      << dump();
}

// The same account as target: refused with its message and the form kept
// open, so that another target is taken.
TEST_F(RebookingInZux, TheSourceAsTargetIsRefused) {
  ledger("01", {{"01", "100", "800", 40}}, {});
  EXPECT_EQ(run(toAccounts('1', "PK3") + "100{Enter}100{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Konto docelowe musi być różne od konta początkowego !"_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}141{Enter}{Enter}{Down}{Enter}\\PK2{Enter}{Enter}R1{Enter}{Enter}{Enter}{Enter}"
                "100{Enter}100{Enter}{Enter}{Ctrl+Y}131{Enter}{Esc}"),
            0)
      << errors();
  EXPECT_EQ(lines("PK2"), (std::vector<std::string>{"R1|1|1|" + chartCode("100") + "|W|-40.0",
                                                    "R1|1|2|" + chartCode("131") + "|W|40.0"}))
      << dump();
}

// Esc in the month choice: no package, no document headers, back in the
// menu; and the printouts' forms still offer the two open months.
TEST_F(RebookingInZux, AMonthChoiceGivenUpLeavesNothingBehind) {
  ledger("01", {{"01", "100", "800", 40}}, {});
  EXPECT_EQ(run("ADMIN{Enter}141{Esc}"), 0) << errors();
  EXPECT_TRUE(shows("2 Obroty roczne")) << dump();
  EXPECT_FALSE(shows("Wybierz miesiąc, z którego przeksięgować obroty:"_cp)) << dump();
  for (const char* f : {"PACZKA.DBF", "PACZKA.MEM", "DOW_PK.DBF"}) EXPECT_FALSE(anywhere(f)) << f;
  EXPECT_EQ(run("ADMIN{Enter}141{Esc}{Esc}{Esc}313{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Miesiąc: (■) bieżący"_cp)) << dump();
}

}  // namespace
