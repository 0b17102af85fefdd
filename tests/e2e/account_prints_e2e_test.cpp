// The account printouts and the trial balances as the reports mode reaches
// them: zux WY headless on the demo installation with a posted ledger, each
// printout sent to the print file under the name offered ("Zbiór").
#include <algorithm>

#include "zux_fixture.hpp"

namespace e2e {
namespace {

class AccountPrintsInZux : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    ASSERT_FALSE(startUpMissing()) << errors();
    // March the book month: a sale in cash and a payment of a customer.
    ledger("03", {{"03", "100", "700", 150}, {"03", "201", "700", 80}, {"02", "100", "201", 30}}, {});
  }
  std::vector<std::string> printed() { return printFileLines("WYDRUK.PRN"); }
  static bool has(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
};

// Each entry of the reports menu reaches its printout: the keys after the
// login (the first typed by KEYB=), the destination "Zbiór" with the name
// offered, March where a month is asked, the form written; a
// statement wider than the paper printed in strips ("Tak").
TEST_F(AccountPrintsInZux, EachMenuEntryPrintsItsReport) {
  const struct {
    const char* keyb;
    std::string keys;
    std::vector<std::string> lines;
  } cases[] = {
      // "4 Wydruki z kartoteki sald i obrotów", "5", "2 Pełne".
      {"4", "52Z{Enter}{End}{Up}{Enter}{PgDn}{Enter}",
       {utf8("Z E S T A W I E N I E   O B R O T Ó W   I    S A L D -"_cp),
        "   1 100      Kasa", utf8("OGÓŁEM PRZEDSIĘBIORSTWO:"_cp)}},
      // "4", "3 Salda na kontach analitycznych".
      {"4", "3Z{Enter}{End}{Up}{Enter}{PgDn}", {utf8("SALDA KONT ANALITYCZNYCH   Za miesiąc: marzec/"_cp), "RAZEM:"}},
      // "4", "6 Zestawienie obrotów i sald dla kont anal.", the control
      // levels of the settings.
      {"4", "6Z{Enter}{End}{Up}{Enter}{PgDn}{PgDn}{Enter}", {"DLA KONT ANALITYCZNYCH", utf8("OGÓŁEM PRZEDSIĘBIORSTWO:"_cp)}},
  };
  for (const auto& c : cases) {
    removeNoCase(root_.path(), "WYDRUK.PRN");
    EXPECT_EQ(run("ADMIN{Enter}" + c.keys, std::string("WY KEYB=") + c.keyb), 0) << errors();
    const std::vector<std::string> p = printed();
    for (const std::string& l : c.lines) EXPECT_TRUE(has(p, l)) << c.keys << ": " << l << "\n" << joined(p) << dump();
  }
}

// The trial posting's "6 Wydruki", "3 Wydruki z kartoteki sald i obrotów",
// "6 Zestawienie obrotów i sald dla kont anal." reads the trial copy of the
// chart: refused, naming the folder, while there is none; printed from it
// once it is there.
TEST_F(AccountPrintsInZux, TheTrialAnalyticStatementReadsTheTrialChart) {
  const std::string menu = "ADMIN{Enter}17636";
  EXPECT_EQ(run(menu), 0) << errors();
  EXPECT_TRUE(shows("Brak katalogu")) << dump();
  const fs::path year = demoYearFolder();
  fs::create_directories(year / "PROBA");
  fs::copy_file(findNoCase("KSO.DBF"), year / "PROBA" / "KSO.DBF");
  removeNoCase(root_.path(), "WYDRUK.PRN");
  EXPECT_EQ(run(menu + "Z{Enter}{End}{Up}{Enter}{PgDn}{PgDn}{Enter}"), 0) << errors();
  const std::vector<std::string> p = printed();
  EXPECT_TRUE(has(p, utf8("Próbne księgowanie"_cp))) << joined(p) << dump();
  EXPECT_TRUE(has(p, utf8("OGÓŁEM PRZEDSIĘBIORSTWO:"_cp))) << joined(p);
}

// "7 Wydruk słowników" and "5 Wydruki z rozrachunków", "5 Wydruk zbioru
// rozrachunków" on the demo's empty dictionaries and settlements: nothing
// printed, and the user is told so.
TEST_F(AccountPrintsInZux, TheDictionariesAndSettlementsSayWhenThereIsNothing) {
  for (const char* keyb : {"7", "5 5"}) {
    const std::string k = keyb;
    removeNoCase(root_.path(), "WYDRUK.PRN");
    EXPECT_EQ(run("ADMIN{Enter}" + std::string(k.size() > 1 ? "5" : "") + "Z{Enter}{PgDn}", "WY KEYB=" + k.substr(0, 1)),
              0)
        << errors();
    EXPECT_TRUE(shows("Brak danych do wydruku")) << keyb << "\n" << dump();
  }
}

}  // namespace
}  // namespace e2e
