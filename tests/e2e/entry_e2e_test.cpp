// Document entry in the real zux on a demo installation: the documents menu, a
// new package typed by its folder, a document of a pair, a debit-only position
// and a cost position entered by keys, the debit-only one deleted again; the
// package's lines are read back with Debian's python3-dbf, every link checked
// both ways, every account found in the demo chart and the balance summed.
// A package entered, checked and posted puts its turnovers on the demo chart's
// own accounts, and the account turnover ledger prints them.
#include "booking/ledger_reader.hpp"
#include "e2e/zux_fixture.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

// A position typed into the box: debit, the class-4 account when the debit is
// a cost account (its field offers the "4", the cursor after it: the rest is
// typed), credit, amount, description.
std::string position(const std::string& debit, const std::string& k4, const std::string& credit,
                     const std::string& amount, const std::string& tresc) {
  std::string s = "{Enter}" + debit + "{Enter}";
  if (!k4.empty()) s += k4.substr(1) + "{Enter}";
  return s + credit + "{Enter}{Ctrl+Y}" + amount + "{Enter}{Enter}{Enter}{Enter}" + tresc + "{Enter}";
}

TEST_F(Zux, ADocumentEnteredThroughTheMenusIsSavedLinked) {
  ASSERT_FALSE(startUpMissing()) << errors();
  fs::create_directories(root_.path() / "PK1");
  // "1 Dowody księgowe", "1 Wprowadzanie dowodów", "Paczka z katalogu ..." with
  // a new package in \PK1 ("TAK"); month, identifier, number D1, the first
  // journal and the offered dates; then the positions, and "Kasuj" with "Tak"
  // on the debit-only one.
  const std::string keys = "ADMIN{Enter}11{Enter}\\PK1{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}D" +
                           position("100", "", "700", "50", "Sprzedaz") + position("131", "", "", "20", "Wplata") +
                           position("501", "401", "131", "30", "Koszt") + "{Esc}{Up}K{Right}{Enter}";
  EXPECT_EQ(run(keys), 0) << errors();
  EXPECT_TRUE(shows("Saldo:             0,00")) << dump();
  std::string table;
  for (const auto& e : fs::directory_iterator(root_.path() / "PK1")) {
    std::string n = e.path().filename().string();
    for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (n == "PACZKA.DBF") table = e.path().string();
  }
  ASSERT_FALSE(table.empty());
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string script = (work_ / "lines.py").string();
  const std::string chart = findNoCase("KSO.DBF");
  ASSERT_FALSE(chart.empty());
  // Each line's account as the chart names it ("?" when the chart lacks it).
  std::ofstream(script) << "import dbf, sys\n"
                           "sys.stdout.reconfigure(encoding='utf-8')\n"
                           "k = dbf.Table(sys.argv[2], codepage='cp852')\n"
                           "k.open(dbf.READ_ONLY)\n"
                           "names = {r.konto: r.nazwa.strip() for r in k if not dbf.is_deleted(r)}\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                           "t.open(dbf.READ_ONLY)\n"
                           "recs = sorted((r for r in t if not dbf.is_deleted(r)), key=lambda r: (r.nr_poz, r.kol_poz))\n"
                           "at = {(r.nrdow.strip(), r.nr_poz, r.kol_poz): r for r in recs}\n"
                           "bal = 0\n"
                           "for r in recs:\n"
                           "    bal += r.wartosc if r.str == 'W' else -r.wartosc\n"
                           "    if r.kol_pozp:\n"
                           "        o = at[(r.nrdow.strip(), r.nr_poz, r.kol_pozp)]\n"
                           "        assert o.kol_pozp == r.kol_poz and o.str != r.str, (r, o)\n"
                           "    print(r.nrdow.strip(), r.nr_poz, r.kol_poz, r.str, r.konto.strip(), r.kol_pozp,\n"
                           "          r.rodz_poz.strip() or '-', r.konto4.strip() or '-', '%.2f' % r.wartosc,\n"
                           "          names.get(r.konto, '?'))\n"
                           "print('saldo %.2f' % bal)\n";
  std::string out =
      zux::testing::runCommand("/usr/bin/python3 '" + script + "' '" + table + "' '" + chart + "' 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out, utf8("D1 1 1 W 1000000000000 2 - - 50.00 Kasa\n"
                      "D1 1 2 M 7000000000000 1 - - 50.00 Przychody ze sprzedaży\n"_cp
                      "D1 3 1 W 5010000000000 4 K 4010000000000 30.00 Koszty działalności podstawowej\n"_cp
                      "D1 3 2 W 4010000000000 0 K - 30.00 Zużycie materiałów i energii\n"_cp
                      "D1 3 3 M 4900000000000 0 K - 30.00 Rozliczenie kosztów\n"_cp
                      "D1 3 4 M 1310000000000 1 K - 30.00 Rachunek bankowy\n"
                      "saldo 0.00\n"));
}

// The turnovers of every chart account that has some (all months summed) and
// the cost rows, by python3-dbf from the chart and the cost table.
const char* const kTurnovers = R"PY(
import dbf, sys
def live(path):
    t = dbf.Table(path, codepage='cp852')
    t.open(dbf.READ_ONLY)
    return [r for r in t if not dbf.is_deleted(r)]
for r in live(sys.argv[1]):
    wn = sum(r['wn%02d' % m] or 0 for m in range(1, 14))
    ma = sum(r['ma%02d' % m] or 0 for m in range(1, 14))
    if wn or ma:
        print(r.konto.strip(), '%.2f' % wn, '%.2f' % ma)
for r in live(sys.argv[2]):
    print('cost', r.konto4.strip(), r.konto5.strip(), '%.2f' % r.wartosc)
)PY";

TEST_F(Zux, AccountsTypedInADocumentReachTheDemoChart) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::string before = zux::booking::test::readLedger(root_, demoYearFolder().string());
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  fs::create_directories(root_.path() / "PK1");

  // A new package in \PK1: cash paid in as capital, cash taken to the bank, and
  // a cost paid from the bank on the cost account 501 with its class-4 account
  // 401; then "Kontrola paczki" (Ctrl+F2).
  EXPECT_EQ(run("ADMIN{Enter}11{Enter}\\PK1{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}D" +
                position("100", "", "800", "5000", "Kapital") + position("131", "", "100", "1000", "Wplata") +
                position("501", "401", "131", "30", "Koszt") + "{Esc}{Ctrl+F2}"),
            0)
      << errors();
  EXPECT_TRUE(shows("Paczka poprawna")) << dump();

  // "6 Księgowanie dowodu z katalogu" of that folder in the book month: posted
  // with no new accounts to list.
  EXPECT_EQ(run("ADMIN{Enter}16\\PK1\\PACZKA.DBF{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Paczka dopisana.")) << dump();
  EXPECT_FALSE(shows("WYKAZ NOWYCH")) << dump();

  // The chart's turnovers agree with the postings and no account was added.
  EXPECT_EQ(zux::booking::test::readLedger(root_, demoYearFolder().string()),
            "counts OBRMC=8 KOSZTY=1 ROZLICZ=0 NOWEKONT=0 DEFPLK=12 KSO=12\n");
  int rc = 0;
  const std::string script = root_.write("turnovers.py", kTurnovers);
  std::string out = zux::testing::runCommand(
      "/usr/bin/python3 '" + script + "' '" + findNoCase("KSO.DBF") + "' '" + findNoCase("KOSZTY.DBF") + "' 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out,
            "1000000000000 5000.00 1000.00\n"
            "1310000000000 1000.00 30.00\n"
            "4010000000000 30.00 0.00\n"
            "4900000000000 0.00 30.00\n"
            "5010000000000 30.00 0.00\n"
            "8000000000000 0.00 5000.00\n"
            "cost 4010000000000 5010000000000 30.00\n");

  // "3 Wydruki", "1 Wydruki ze zbiorów miesięcznych", "3 Obroty dla wybranego
  // konta" to the print file WYDRUK.PRN, accounts from 100 to 100: the account
  // with its chart name, its two lines and the total.
  EXPECT_EQ(run("ADMIN{Enter}313{Right}{Right}{Enter}{Enter}100{Enter}100{PgDn}"), 0) << errors();
  const std::string printed = readFile(work_ / "WYDRUK.PRN");
  auto lineWith = [&](const std::string& marker) {
    std::istringstream in(printed);
    for (std::string l; std::getline(in, l);)
      if (l.find(marker) != std::string::npos) return l;
    return std::string();
  };
  const struct {
    const char* marker;
    std::vector<std::string> amounts;
  } rows[] = {{"1.   100                   Kasa", {}},
              {"Kapital", {"5.000,00"}},
              {"Wplata", {"1.000,00"}},
              {"RAZEM:", {"5.000,00", "1.000,00"}}};
  for (const auto& r : rows) {
    const std::string line = lineWith(r.marker);
    EXPECT_FALSE(line.empty()) << r.marker << "\n" << printed;
    for (const std::string& a : r.amounts) EXPECT_NE(line.find(a), std::string::npos) << line;
  }
}

}  // namespace

namespace {

// The column of the first "(" of the screen line holding the text; -1 when no
// line holds it.
int keyColumn(const std::string& screen, const std::string& text) {
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) {
    if (line.find(text) == std::string::npos) continue;
    std::size_t at = line.find('(', line.find(text));
    // Columns of cells, not bytes: the screen is UTF-8.
    int col = 0;
    for (std::size_t i = 0; i < at && i < line.size(); ++i)
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
    return at == std::string::npos ? -1 : col;
  }
  return -1;
}

// The plan register opened from the administration, then document entry twice:
// each register run of the session pads the labels of the action menu to the
// longest label again, and the documents group's other register (the contra
// accounts) stays as long as the others, with its key, in an 80-column screen.
TEST_F(Zux, TheActionMenuKeepsEveryRegisterWithItsKeyAfterRegistersRanBefore) {
  ASSERT_FALSE(startUpMissing()) << errors();
  fs::create_directories(root_.path() / "PK1");
  const std::string keys =
      "ADMIN{Enter}A91{Esc}{Esc}{Esc}"                                               // "1 Definicja planu kont"
      "11{Enter}\\PK1{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}{Esc}"  // document entry
      "1{Enter}{Enter}D2{Enter}{Enter}{Enter}{Enter}"                                  // and again
      "F";                                                                             // "F-spec"
  EXPECT_EQ(run(keys), 0) << errors();
  ASSERT_TRUE(shows("Wybierz akcję do wykonania"_cp)) << dump();
  EXPECT_TRUE(shows("(Ctrl+F3)")) << dump();
  const int hot = keyColumn(dump(), utf8("Parametry dotyczące paczki"_cp));
  EXPECT_GT(hot, 0) << dump();
  EXPECT_EQ(keyColumn(dump(), "Ewidencja kont przeciwstawnych"), hot) << dump();
}

}  // namespace
