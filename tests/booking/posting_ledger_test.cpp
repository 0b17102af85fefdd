// The ledger update of posting from its work table: the chart, the plan, the
// costs, the open items, the journals' totals, the month's postings and the new
// accounts, checked by an independent reader; and a kill at each named point
// of it taken back (or finished) at the next start, after which posting again
// gives what a clean run gives.
#include "booking/posting/posting_ledger.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_intent.hpp"
#include "booking_fixture.hpp"
#include "data/workdir.hpp"
#include "folders_aside.hpp"
#include "ledger_reader.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/scope_guard.hpp"

namespace zux::booking::test {
namespace {

struct WorkLine {
  const char* nrdow;
  int nrPoz, kolPoz;
  char side;
  const char* konto;
  double amount;
  char kind = ' ';
  const char* konto4 = "";
  const char* journal = "DZ ";
};

// A pair on a settlement account, a cost position, and a line on an account new
// to the chart whose synthetic account the plan lacks.
const std::vector<WorkLine> kWork = {
    {"FV/1", 1, 1, 'W', "201", 100.00},        {"FV/1", 1, 2, 'M', "700", 100.00},
    {"FV/1", 2, 1, 'W', "401", 30.50, 'K', "490"}, {"FV/1", 2, 2, 'M', "100", 30.50, 'K'},
    {"KP/7", 1, 1, 'M', "702", 12.25, ' ', "", "KP "}, {"KP/7", 1, 2, 'W', "100", 12.25, ' ', "", "KP "},
};

class PostingLedger : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path());  // the work tables go to the process's work folder
    eval::varSet("MEMMM", Value("03"));
    eval::varSet("MEMAUTO", Value(true));
    eval::varSet("MEMRENAM", Value(true));
    pkg = ledger.packageFolder("A");
    ledger.package(pkg, {});
    eval::varSet("PACZ_NR", Value("ABC     "));
    eval::varSet("PACZ_MCKS", Value("03"));
    ASSERT_TRUE(savePackageSettings(pkg));
    setCurrentFolder(pkg);
  }
  void TearDown() override {
    std::filesystem::current_path(cwd);
    BookingTest::TearDown();
  }
  std::string year() const { return data::SETARCH("01_BA1"); }
  std::string reader() { return readLedger(root, testing::LedgerYear::host(year())); }

  // The posting's ledger side over the lines: true when the update ran.
  bool post() {
    bool exclusive = xbase::setExclusiveDefault(true);
    os::ScopeGuard back([exclusive] {
      xbase::setExclusiveDefault(exclusive);
      xbase::workspace().closeAll();
    });
    if (!OTWRZ_ZB(false)) return false;
    xbase::Area* rob = xbase::workspace().find("ROBMC");
    xbase::Area* frob = xbase::workspace().find("FROB");
    xbase::workspace().select(rob->number());
    int lp = 0;
    for (const WorkLine& l : kWork) {
      if (!data::ADDREC(false)) return false;
      rob->put("NRDOW", Value(l.nrdow));
      rob->put("NR_POZ", Value(l.nrPoz));
      rob->put("KOL_POZ", Value(l.kolPoz));
      rob->put("STR", Value(std::string(1, l.side)));
      rob->put("KONTO", Value(l.konto));
      rob->put("WARTOSC", Value(l.amount));
      rob->put("RODZ_POZ", Value(std::string(1, l.kind)));
      rob->put("KONTO4", Value(l.konto4));
      rob->put("DZIENNIK", Value(l.journal));
      rob->put("MM", Value("03"));
      rob->put("TRANS", Value("1"));
      rob->put("LP", Value(text::padLeft(std::to_string(l.kolPoz == 1 ? ++lp : lp), 6)));
      rob->put("DATA_K", Value(day(10)));
      rob->commit();
    }
    xbase::workspace().select(frob->number());
    if (!data::ADDREC(false)) return false;
    frob->put("KONTO", Value("702"));
    frob->put("NRDOW", Value("KP/7"));
    frob->commit();
    if (!AKT_OBROTY(false, "03", false, "03")) return false;
    ZAMIKAS_ROB();
    return true;
  }

  // The year's and the package's folders kept aside, and put back.
  void keep() { kept.keep(root.path(), {testing::LedgerYear::host(year()), testing::LedgerYear::host(pkg)}); }
  void restore() { kept.restore(); }
  FoldersAside kept;

  // What the dialogs said, for a failure's message.
  std::string said() const {
    std::string out;
    for (const auto* list : {&alerts, &warnings, &comments})
      for (const std::string& a : *list) out += text::toUtf8(a) + "\n";
    return out;
  }

  std::filesystem::path cwd;
  std::string pkg;
};

TEST_F(PostingLedger, TheUpdateAgreesWithAnIndependentReader) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  EXPECT_EQ(before, "counts OBRMC=0 KOSZTY=0 ROZLICZ=0 NOWEKONT=0 DEFPLK=5 KSO=5\n");
  ASSERT_TRUE(post()) << said();
  EXPECT_EQ(reader(), "counts OBRMC=6 KOSZTY=1 ROZLICZ=1 NOWEKONT=1 DEFPLK=6 KSO=6\n");
  auto cost = rows(year(), "KOSZTY.DBF", {"KONTO4", "KONTO5", "MM", "DZIENNIK"});
  ASSERT_EQ(cost.size(), 1u);
  EXPECT_EQ(text::trim(cost[0][0]), "490");
  EXPECT_EQ(text::trim(cost[0][1]), "401");
  auto open = rows(year(), "ROZLICZ.DBF", {"KONTO", "RRMM", "NRDOW"});
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(text::trim(open[0][0]), "201");
  EXPECT_EQ(open[0][1], "202603");
  auto chart = rows(year(), "KSO.DBF", {"KONTO", "POZABILANS"});
  EXPECT_EQ(text::trim(chart.back()[0]), "702");
  Intent in;
  ASSERT_EQ(readIntent(year(), in), IntentState::Present);  // removed only when the package is dealt with
  EXPECT_TRUE(in.ledgerDone);
  EXPECT_FALSE(has(data::workTableFolder(), kWorkLines));
}

// SIGKILL at every named point of the update; the next start takes the change
// back (the ledger as before, the package still there) or, once the ledger was
// done, finishes the package's disposal. Posting again gives the clean result.
TEST_F(PostingLedger, AKillAtEveryPointIsRecoveredAtTheNextStart) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string clean = "counts OBRMC=6 KOSZTY=1 ROZLICZ=1 NOWEKONT=1 DEFPLK=6 KSO=6\n";
  keep();
  const char* points[] = {"posting.after_intent",         "posting.inside_chart",      "posting.inside_lines",
                          "posting.inside_postings",      "posting.after_chart",       "posting.before_postings_sync",
                          "posting.after_postings",       "posting.after_new_accounts", "posting.after_ledger_done"};
  for (const char* point : points) {
    SCOPED_TRACE(point);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv(os::kCrashPointVariable, point, 1);
      post();
      ::_exit(3);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the child was not killed: " << st;
    bool done = std::string(point) == "posting.after_ledger_done";
    EXPECT_EQ(recoverLedger(), done ? Recovery::Finished : Recovery::RolledBack);
    EXPECT_FALSE(has(year(), kIntentFile));
    if (done) {
      EXPECT_EQ(reader(), clean);
      EXPECT_FALSE(has(pkg, kLines));
      EXPECT_TRUE(has(pkg, "ABC.DBF"));
      restore();  // the next round starts from the ledger as it was
      continue;
    }
    EXPECT_EQ(reader(), before);
    EXPECT_TRUE(has(pkg, kLines));  // the intact package can be posted again
    ASSERT_TRUE(post()) << said();
    EXPECT_TRUE(recoverLedger() == Recovery::Finished);  // what a finished posting leaves is disposed of
    EXPECT_EQ(reader(), clean);
    restore();
  }
}

}  // namespace
}  // namespace zux::booking::test
