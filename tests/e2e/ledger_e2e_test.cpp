// The ledger registers in the real zux on a demo installation: "2 Księgi
// rachunkowe" with "3 Plan kont" and "2 Bilans otwarcia", the chart read back
// by Debian's python3-dbf; the administration's "Obsługa kodów" and the
// documents' "1 Wprowadzanie dowodów" opening their registers through their
// register groups.
#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"
#include "session/datasets_year.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class LedgerInZux : public Zux {
 protected:
  // The demo chart's live records as python3-dbf reads them: "konto|pozabilans".
  std::vector<std::string> chart() {
    int rc = 0;
    zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
    if (rc != 0) {
      ADD_FAILURE() << "python3 with the dbf module (Debian python3-dbf) is not installed";
      return {};
    }
    const std::string script = (work_ / "chart.py").string();
    std::ofstream(script) << "import dbf, sys\n"
                             "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                             "t.open(dbf.READ_ONLY)\n"
                             "for r in t:\n"
                             "    if not dbf.is_deleted(r):\n"
                             "        print(r.konto.strip() + '|' + r.pozabilans.strip())\n";
    std::string out = zux::testing::runCommand("/usr/bin/python3 '" + script + "' '" + findNoCase("KSO.DBF") + "'", &rc);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  // The demo's account 100 ("Kasa") with an opening balance, written by the
  // table code of this process.
  void openingBalanceOn100(double amount) {
    enterDemoYear();
    ASSERT_TRUE(zux::data::OPENKSO());
    zux::xbase::Area& kso = *zux::xbase::workspace().find("KSO");
    zux::xbase::workspace().select(kso.number());
    kso.setOrder(1);
    ASSERT_TRUE(kso.seek(zux::eval::Value("1000000000000")));
    ASSERT_TRUE(zux::data::LOCKREC(false));
    kso.put("BOWN", zux::eval::Value(amount));
    kso.commit();
    kso.unlock();
    leaveDemo();
  }
  // A module setting stored in the demo data set's settings file.
  void setting(const char* name, zux::eval::Value value) {
    enterDemoYear();
    ASSERT_TRUE(zux::session::writeMemEntries(zux::session::settingsFileIn(zux::data::SETARCH("00_FIN")),
                                              {{name, value}}));
    leaveDemo();
  }
};

TEST_F(LedgerInZux, ThePlanOfAccountsAddsAnAccountOnceAndRefusesToDeleteOneWithABalance) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // "Kasuj" on the last account (976, unused), then "Dopisz" 976 with the
  // window and the name confirmed, and 976 again in the next new record (each
  // field waits for Enter).
  EXPECT_EQ(run("ADMIN{Enter}23{End}K{Enter}D976{Enter}{Enter}{Enter}{Enter}{Enter}976{Enter}{Enter}{Enter}{Enter}"), 0)
      << errors();
  EXPECT_TRUE(shows("Duplikat!!!  976")) << dump();
  const std::vector<std::string> rows = chart();
  EXPECT_EQ(rows.size(), 12u) << ::testing::PrintToString(rows);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "9760000000000|T"), 1) << ::testing::PrintToString(rows);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "|"), 0) << ::testing::PrintToString(rows);

  openingBalanceOn100(100);
  EXPECT_EQ(run("ADMIN{Enter}23{Down}K"), 0) << errors();
  EXPECT_TRUE(shows("Nie można skasować konta \"1000000000000\"."_cp)) << dump();
  EXPECT_TRUE(shows("Niezerowy bilans otwarcia")) << dump();
  EXPECT_EQ(chart().size(), 12u);
}

TEST_F(LedgerInZux, TheOpeningBalanceIsTypedAndSummed) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // "Aktualizuj" on 100: the name kept, 100 debit, credit kept; then Ctrl+F3.
  EXPECT_EQ(run("ADMIN{Enter}22{Down}A{Enter}100{Enter}{Enter}{Ctrl+F3}"), 0) << errors();
  const std::string hundred = zux::eval::transform(zux::eval::Value(100.0, -1, 2), "@E 99,999,999,999.99");
  EXPECT_TRUE(shows(" Suma BOWN:=" + hundred)) << dump();
  EXPECT_TRUE(shows("Konta pozabilansowe")) << dump();

  // Without the right to edit the opening balance no change is offered.
  setting("MEMBO", zux::eval::Value(false));
  EXPECT_EQ(run("ADMIN{Enter}22"), 0) << errors();
  EXPECT_TRUE(shows("Szukaj")) << dump();
  EXPECT_FALSE(shows("Dopisz")) << dump();
}

TEST_F(LedgerInZux, CodesAndDocumentsOpenThroughTheirRegisterGroups) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // "Obsługa kodów", "1 Definicja planu kont", and F4: the chart, the
  // administration group's member -3.
  EXPECT_EQ(run("ADMIN{Enter}A91{F4}"), 0) << errors();
  EXPECT_TRUE(shows("PLAN KONT")) << dump();
  // "1 Wprowadzanie dowodów" into a new package, a document's header, then
  // "F-spec": the documents group's contra-account pairs among the actions.
  fs::create_directories(root_.path() / "PK1");
  EXPECT_EQ(run("ADMIN{Enter}11{Enter}\\PK1{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}F"), 0)
      << errors();
  EXPECT_TRUE(shows("Ewidencja kont przeciwstawnych (Ctrl+F3)")) << dump();
}

}  // namespace
