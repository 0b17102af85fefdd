// "ROZRACHUNKI" in the real zux on a demo installation ("2 Księgi
// rachunkowe", "1 Rozrachunki"): the first settlement account, an item of 100
// debit and 40 credit typed from the header and read back by python3-dbf with
// the totals row, the header moving over the settlement accounts, the hot keys
// in "F-spec", and the register in its own window.
#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class SettlementsInZux : public Zux {
 protected:
  // The settlement items as python3-dbf reads them: "konto|faktura|dostawa|str|wartosc".
  std::vector<std::string> items() {
    int rc = 0;
    zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
    if (rc != 0) {
      ADD_FAILURE() << "python3 with the dbf module (Debian python3-dbf) is not installed";
      return {};
    }
    const std::string script = (work_ / "items.py").string();
    std::ofstream(script) << "import dbf, sys\n"
                             "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                             "t.open(dbf.READ_ONLY)\n"
                             "for r in t:\n"
                             "    if not dbf.is_deleted(r):\n"
                             "        print('|'.join(str(r[f]).strip() for f in "
                             "('konto', 'faktura', 'dostawa', 'str', 'wartosc')))\n";
    std::string out =
        zux::testing::runCommand("/usr/bin/python3 '" + script + "' '" + findNoCase("ROZLICZ.DBF") + "'", &rc);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  // A dump's row (0-based), or "" past its end.
  std::string row(int n) {
    std::istringstream in(dump());
    std::string line;
    for (int i = 0; i <= n && std::getline(in, line); ++i)
      if (i == n) return line;
    return {};
  }
};

TEST_F(SettlementsInZux, AnItemOfBothSidesTheHeaderAndTheHotKeys) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}21"), 0) << errors();
  EXPECT_TRUE(shows("ROZRACHUNKI")) << dump();
  EXPECT_NE(row(6).find("201              Rozrachunki z odbiorcami"), std::string::npos) << dump();

  // "Dopisz" in the header: identifier, delivery, the month kept, document,
  // the dates kept, 100 debit, 40 credit, the description kept.
  EXPECT_EQ(run("ADMIN{Enter}21DFV1{Enter}DS1{Enter}{Enter}D1{Enter}{Enter}{Enter}{Enter}100{Enter}40{Enter}{Enter}"), 0)
      << errors();
  EXPECT_EQ(items(), (std::vector<std::string>{"2010000000000|FV1|DS1|W|100.0", "2010000000000|FV1|DS1|M|40.0"}));
  EXPECT_EQ(run("ADMIN{Enter}21"), 0) << errors();
  auto money = [](double v) { return zux::eval::transform(zux::eval::Value(v, -1, 2), "@E 99,999,999,999.99"); };
  EXPECT_NE(row(22).find(utf8("Ogółem WN "_cp + money(100) + " Ogółem MA"_cp + money(40) + "  Saldo" + money(60))),
            std::string::npos)
      << dump();

  // "Następny": the next settlement account; past the last one, said.
  EXPECT_EQ(run("ADMIN{Enter}21N"), 0) << errors();
  EXPECT_NE(row(6).find("202              Rozrachunki z dostawcami"), std::string::npos) << dump();
  EXPECT_EQ(run("ADMIN{Enter}21NN"), 0) << errors();
  EXPECT_TRUE(shows("Ostatnie rozrachunkowe")) << dump();

  // "F-spec": the register's four hot keys.
  EXPECT_EQ(run("ADMIN{Enter}21F"), 0) << errors();
  for (const std::string& key : {"Struktura konta-SŁOWNIKI"_cp, "Kasowanie rozrachunków rozliczonych (Alt+F3)"_cp,
                                 "Przeksięgowania."_cp, std::string("(Alt+F4)"),
                                 std::string("Dopisanie danych kontrahenta"), std::string("(Ctrl+F3)"),
                                 std::string("(Ctrl+F2)")})
    EXPECT_TRUE(shows(key)) << utf8(key) << "\n" << dump();
}

// In its own window (FLAGMTEWID) the header box stands at rows 0 to 4 of the
// window, under its menu bar, and the list's headings at row 6.
TEST_F(SettlementsInZux, InItsOwnWindow) {
  ASSERT_FALSE(startUpMissing()) << errors();
  {
    zux::eval::PrivateScope scope;
    scope.declare("DODMTEWID", zux::eval::Value(true));
    ASSERT_TRUE(zux::eval::saveMem((work_ / "DODPAR.MEM").string(), "DOD*"));
  }
  EXPECT_EQ(run("ADMIN{Enter}21"), 0) << errors();
  EXPECT_TRUE(row(0).find("Szukaj") != std::string::npos || row(0).find("ROZRACHUNKI") != std::string::npos)
      << dump();
  EXPECT_NE(row(1).find("Konto            Nazwa"), std::string::npos) << dump();
  EXPECT_NE(row(3).find("201              Rozrachunki z odbiorcami"), std::string::npos) << dump();
  EXPECT_NE(row(6).find("Identyfikator"), std::string::npos) << dump();
}

}  // namespace
