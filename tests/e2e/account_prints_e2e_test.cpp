// The account printouts and the trial balances as the reports mode reaches
// them: zux WY headless on the demo installation with a posted ledger, each
// printout sent to the print file under the name offered ("Zbiór").
#include <algorithm>

#include "support/run_command.hpp"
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

// python3-dbf's balances of the chart's balance-sheet accounts through March:
// "account wn ma" of each account with a balance, then "SUMA wn ma" of the
// debit and of the credit balances.
const char* const kBalances = R"PY(
import dbf, os, sys
folder, month = sys.argv[1], int(sys.argv[2])
out, wn, ma = [], 0, 0
for f in os.listdir(folder):
    if f.upper() == 'KSO.DBF':
        t = dbf.Table(os.path.join(folder, f), codepage='cp852')
        t.open(dbf.READ_ONLY)
        for r in t:
            if dbf.is_deleted(r) or r['pozabilans'].strip().upper() == 'T':
                continue
            b = round(((r['bown'] or 0) - (r['boma'] or 0)) * 100)
            for m in range(1, month + 1):
                b += round((r['wn%02d' % m] or 0) * 100) - round((r['ma%02d' % m] or 0) * 100)
            if b:
                out.append('%s %.2f %.2f' % (r['konto'].strip(), max(b, 0) / 100.0, max(-b, 0) / 100.0))
            wn += max(b, 0)
            ma += max(-b, 0)
print('\n'.join(sorted(out)))
print('SUMA %.2f %.2f' % (wn / 100.0, ma / 100.0))
)PY";

// "6 Zestawienie obrotów i sald dla kont anal." for March at the control
// levels of the settings (5 and 3, longer than the demo's three-digit
// accounts): every account with a balance on a line of its own, one "RAZEM"
// per synthetic account, and "OGÓŁEM SUMA SALD:" with the sums of the debit
// and of the credit balances, all as python3-dbf reads the chart.
TEST_F(AccountPrintsInZux, TheAnalyticStatementAtTheDefaultLevels) {
  int rc = 0;
  const std::string script = root_.write("balances.py", kBalances);
  const std::string sums = zux::testing::runCommand(
      "/usr/bin/python3 " + script + " '" + demoYearFolder().string() + "' 3 2>&1", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed: " << sums;
  removeNoCase(root_.path(), "WYDRUK.PRN");
  EXPECT_EQ(run("ADMIN{Enter}6Z{Enter}{End}{Up}{Enter}{PgDn}{PgDn}{Enter}", "WY KEYB=4"), 0) << errors();
  const std::vector<std::string> p = printed();
  std::string got;
  std::size_t accounts = 0;
  for (const std::string& line : p) {
    std::smatch m;
    std::vector<double> v = amountsOf(line);
    if (std::regex_search(line, m, std::regex("^ *[0-9]+\\. +([0-9-]+) ")) && v.size() == 8) {
      ++accounts;
      const std::string account = chartCode(std::string(m[1]).c_str());
      char buf[96];
      std::snprintf(buf, sizeof buf, "%s %.2f %.2f\n", account.c_str(), v[6], v[7]);
      got += buf;
      // One "RAZEM" of its synthetic account, the same balance.
      const std::vector<std::string> razem = having(p, "RAZEM " + std::string(m[1]) + " ");
      EXPECT_EQ(razem.size(), 1u) << m[1] << "\n" << joined(p);
      if (razem.size() == 1 && amountsOf(razem[0]).size() == 8) {
        EXPECT_EQ(amountsOf(razem[0])[6], v[6]) << razem[0];
        EXPECT_EQ(amountsOf(razem[0])[7], v[7]) << razem[0];
      }
    }
  }
  const std::vector<std::string> total = having(p, utf8("OGÓŁEM SUMA SALD:"_cp));
  ASSERT_EQ(total.size(), 1u) << joined(p) << dump();
  const std::vector<double> t = amountsOf(total[0]);
  ASSERT_EQ(t.size(), 2u) << total[0];
  char buf[96];
  std::snprintf(buf, sizeof buf, "SUMA %.2f %.2f\n", t[0], t[1]);
  got += buf;
  EXPECT_GE(accounts, 3u) << joined(p);
  EXPECT_EQ(got, sums) << joined(p);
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
