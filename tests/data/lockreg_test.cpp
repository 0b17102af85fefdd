// The lock registry with real processes: each side of a conflict is a process of
// its own with its own registry, naming its user; the parent reads LOCKS.DBF
// through a work area of its own to see what the registry holds.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "data/areas.hpp"
#include "data/functions.hpp"
#include "data/lockreg.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/fork_child.hpp"
#include "support/frontend.hpp"

namespace zux::data {
namespace {

namespace fs = std::filesystem;
using namespace zux::literals;
using eval::Value;
using zux::testing::Child;

// Exercises the lock registry across processes: forked children take locks step by step while the
// parent competes for the same table and compares the rows of LOCKS.DBF with what it expects. A
// Row is one registry entry, and record 0 stands for the whole table. The fixture builds a fresh
// root, table and registry for each test, answers alerts from a queue and notes their texts. For
// its locks to be recorded, a process sets its user name, opens the registry and then opens the
// data table, in that order.
struct Row {
  long pid;
  std::string table;
  long record;
  std::string user;
  friend bool operator==(const Row&, const Row&) = default;
  friend void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.pid << ", " << r.table << ", " << r.record << ", " << r.user << "}";
  }
};

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "zux_lockreg_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    fs::create_directories(root / "RV" / "INSTAL");
    fs::create_directories(root / "DANE");
    os::setRoot(root.string());
    console::openHeadless(25, 80);
    installOpenService();
    registerDataFunctions();
    GETOPENMODE(false);
    SELDICTINIT();
    ERASECHECKED();
    eval::releaseVar("DIRINST");
    // The waiting times for record and file locks start at zero; tests that want the question
    // after a refusal raise them to 0.5.
    eval::varSet("PRNTR", Value(0));
    eval::varSet("PRNTF", Value(0));
    setKeyWait([](double) { return 0; });
    frontend.onLockPause = [] {};
    frontend.onAlert = [this](const std::string& t, const std::vector<std::string>& b) {
      asked.push_back(t);
      buttons = b;
      // Answers count buttons from 1, so in the lock question 1 tries again and 2 gives up; with
      // none queued the alert returns 0.
      if (answers.empty()) return 0;
      int r = answers.front();
      answers.pop_front();
      return r;
    };
    setFrontend(&frontend);
    table = (root / "DANE" / "T.DBF").string();
    path = registryPath(table);
    xbase::Workspace::create(table, {{"K", 'C', 6, 0}, {"N", 'N', 5, 0}});
    {
      auto& a = use();
      for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(a.append());
        a.put("K", Value("K" + std::to_string(i)));
        a.put("N", Value(i));
      }
      a.unlock();
      xbase::workspace().closeAll();
    }
    // The registry table exists, as after the installation.
    ASSERT_TRUE(TAVOOPEN(500, {}, "AP"));
    TAVOCLOSE(500);
    locks = (root / "RV" / "INSTAL" / "LOCKS.DBF").string();
    ASSERT_TRUE(fs::exists(locks));
  }
  void TearDown() override {
    // Leave nothing for the next test: CLOSELOCKS ends tracking, SETONLOCK(true) undoes suspended
    // bookkeeping, and the default driver goes back to DBFNTX.
    CLOSELOCKS();
    SETONLOCK(true);
    xbase::workspace().closeAll();
    xbase::setDefaultDriver("DBFNTX");
    setLockUserOverride(std::nullopt);
    setKeyWait(nullptr);
    setFrontend(nullptr);
    os::setRoot("");
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Opens the data table shared in area 2 (or the given area) at a record.
  xbase::Area& use(uint32_t recno = 0, int area = 2) {
    // A recno of 0 leaves the area where the open put it. Area 2 is one the registry covers,
    // whereas 1 and 3 are left out.
    auto& ws = xbase::workspace();
    ws.select(area);
    auto& a = ws.use(table, {.alias = "TT", .share = xbase::Share::Shared});
    if (recno) a.goTo(recno);
    return a;
  }

  // In a child: the registry of user `who`, then the data table at a record.
  std::function<bool()> as(const std::string& who, std::function<bool()> then) {
    // The closure runs in the forked child, so the override and the registry belong to that
    // process alone. The name is set first because OPENLOCKS is to run as that user; if it fails,
    // the step reports false.
    return [this, who, then] {
      setLockUserOverride(who);
      if (!OPENLOCKS()) return false;
      return then();
    };
  }

  // The live rows of LOCKS.DBF as another reader sees them.
  std::vector<Row> rows() {
    // A workspace of its own leaves the test's areas and selection alone. The driver is named
    // because the default may be LOGRDD by now.
    xbase::Workspace w;
    auto& a = w.use(locks, {.alias = "PEEK", .share = xbase::Share::Shared, .readOnly = true, .driver = "DBFNTX"});
    std::vector<Row> out;
    for (a.goTop(); !a.eof(); a.skip())
      out.push_back({long(a.get("PROC_ID").number()), trimRight(a.get("TABLE").text()),
                     long(a.get("RECORD").number()), trimRight(a.get("USER_ID").text())});
    // Freed rows are taken again, so file order says little; sorting by user, record and pid makes
    // the comparison stable.
    std::sort(out.begin(), out.end(), [](const Row& x, const Row& y) {
      return std::tie(x.user, x.record, x.pid) < std::tie(y.user, y.record, y.pid);
    });
    return out;
  }
  uint32_t registrySize() {
    // Counts the records in the file, freed ones included, unlike rows().
    xbase::Workspace w;
    return w.use(locks, {.alias = "PEEK", .share = xbase::Share::Shared, .readOnly = true, .driver = "DBFNTX"})
        .recCount();
  }

  std::string recordText(int r, const std::string& who) const {
    return "UWAGA!;Rekord "_cp + std::to_string(r) + " w tabeli " + path + ";jest blokowany przez "_cp + who;
  }
  std::string tableText(const std::string& who) const {
    return "Tabela " + path + ";jest blokowana przez "_cp + who;
  }

  fs::path root;
  std::string table, path, locks;
  zux::testing::TestFrontend<> frontend;
  std::vector<std::string> asked;
  std::vector<std::string> buttons;
  std::deque<int> answers;
  // Read in the parent before a test forks, so it is the parent's pid.
  const long me = long(::getpid());
};

TEST_F(Registry, RecordLockExcludesAndTheQuestionNamesTheHolder) {
  Child anna({as("ANNA", [&] {
    use(2);
    return LOCKREC(false);
  })});
  // This lock on record 1 will refuse others but leaves no row, so no holder can be named for it.
  Child bob({[&] {  // without a registry of its own
    use(1);
    return LOCKREC(false);
  }});
  ASSERT_TRUE(anna.step());
  setLockUserOverride("JAN");
  ASSERT_TRUE(OPENLOCKS());
  // An open registry makes LOGRDD the default, so the table opened next reports its locks.
  EXPECT_EQ(xbase::defaultDriver().name(), "LOGRDD");
  auto& a = use(2);
  // Half a second gives the wait a single step before the question, which is then answered with
  // Rezygnacja.
  eval::varSet("PRNTR", Value(0.5));
  answers = {2};
  EXPECT_FALSE(LOCKREC(true));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], recordText(2, "ANNA"));
  EXPECT_EQ(buttons, (std::vector<std::string>{"Ponowić dostęp"_cp, "Rezygnacja"}));
  // The stored message is the alert text without its 7-character UWAGA!; prefix.
  EXPECT_EQ(GETLOCKMESSAGE(), recordText(2, "ANNA").substr(7));

  // Other records are free; each lock held is a row, each release removes it.
  a.goTo(3);
  EXPECT_TRUE(LOCKREC(false));
  EXPECT_EQ(rows(), (std::vector<Row>{{anna.pid(), path, 2, "ANNA"}, {me, path, 3, "JAN"}}));
  a.goTo(4);
  EXPECT_TRUE(LOCKREC(false));  // releases record 3
  EXPECT_EQ(rows(), (std::vector<Row>{{anna.pid(), path, 2, "ANNA"}, {me, path, 4, "JAN"}}));
  a.unlock();
  EXPECT_EQ(rows(), (std::vector<Row>{{anna.pid(), path, 2, "ANNA"}}));

  // No row of a live holder: the give-up text (and the dead process's row is gone).
  anna.end();
  asked.clear();
  answers = {2};
  ASSERT_TRUE(bob.step());
  a.goTo(1);
  // Record 1 is refused by bob's system lock, but the registry has no row for it, so the text
  // names nobody. Looking for a holder also cleared out ANNA's row.
  EXPECT_FALSE(LOCKREC(true));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "UWAGA!;Rekord chwilowo niedostępny"_cp);
  EXPECT_TRUE(rows().empty());
  bob.end();
  a.goTo(2);
  EXPECT_TRUE(LOCKREC(false));
}

TEST_F(Registry, FileLockExcludesRecordLocksAndAppendsNamingTheHolder) {
  Child bob({as("BOB", [&] {
    use(1);
    return LOCKFILE(false);
  })});
  // This body waits for its step(), which comes after BOB has ended, so the lock on record 4 does
  // not meet his table lock.
  Child anna({as("ANNA", [&] {
    use(4);
    return LOCKREC(false);
  })});
  ASSERT_TRUE(bob.step());
  setLockUserOverride("JAN");
  ASSERT_TRUE(OPENLOCKS());
  auto& a = use(3);
  eval::varSet("PRNTR", Value(0.5));
  answers = {2, 2};
  EXPECT_FALSE(LOCKREC(true));  // no row for record 3: the whole-table row answers
  EXPECT_FALSE(ADDREC(true));
  EXPECT_EQ(a.recno(), 3u);
  ASSERT_EQ(asked.size(), 2u);
  // The text speaks of record 3 because that was asked for, though BOB's row is for record 0, the
  // whole table.
  EXPECT_EQ(asked[0], recordText(3, "BOB"));
  EXPECT_EQ(asked[1], "UWAGA!;" + tableText("BOB"));
  EXPECT_EQ(rows(), (std::vector<Row>{{bob.pid(), path, 0, "BOB"}}));
  bob.end();

  // The other way round: a record lock held elsewhere refuses the file lock.
  ASSERT_TRUE(anna.step());
  asked.clear();
  eval::varSet("PRNTF", Value(0.5));
  answers = {2};
  EXPECT_FALSE(LOCKFILE(true));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "UWAGA!;" + tableText("ANNA"));
  // Ended without closing its registry: its row stays behind, stale.
  const Row stale{anna.pid(), path, 4, "ANNA"};
  anna.end();
  // The system lock ended with the process, so the file lock succeeds, and it does so without
  // clearing ANNA's row.
  EXPECT_TRUE(LOCKFILE(false));
  EXPECT_EQ(rows(), (std::vector<Row>{stale, {me, path, 0, "JAN"}}));
  a.unlock();
  EXPECT_EQ(rows(), (std::vector<Row>{stale}));
}

TEST_F(Registry, RemovedRecordIsReusedAndRegistryRowsAreReusedToo) {
  // The child blanks and deletes record 1, then lets it go.
  {
    Child anna({as("ANNA", [&] {
      use(1);
      if (!REMOVEREC(false)) return false;
      // Gives back record 1, which ADDRECALL in the parent must be able to lock.
      xbase::workspace().area().unlock();
      return true;
    })});
    ASSERT_TRUE(anna.step());
  }
  setLockUserOverride("JAN");
  ASSERT_TRUE(OPENLOCKS());
  auto& a = use(3);
  // The deleted record 1 is taken back instead of appending: it is undeleted, still blank and
  // locked, and the count stays 4.
  ASSERT_TRUE(ADDRECALL(false));
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_FALSE(a.deleted());
  EXPECT_EQ(a.get("K").text(), "      ");
  EXPECT_EQ(a.recCount(), 4u);
  EXPECT_EQ(rows(), (std::vector<Row>{{me, path, 1, "JAN"}}));

  // Registry rows freed by unlocking are blank and taken again: the table does not grow.
  a.unlock();
  const uint32_t size = registrySize();
  // The second argument keeps the earlier locks, so three rows are live at once.
  for (uint32_t r : {2u, 3u, 4u}) ASSERT_TRUE(a.lockRecord(r, true));
  a.unlock();
  for (uint32_t r : {2u, 3u}) ASSERT_TRUE(a.lockRecord(r, true));
  // Three live rows need at least three records, and the two locks after the unlock fit into freed
  // ones. With size 1 the file grows to 3 and stays there.
  EXPECT_EQ(registrySize(), std::max(size, 3u));
  EXPECT_EQ(rows(), (std::vector<Row>{{me, path, 2, "JAN"}, {me, path, 3, "JAN"}}));
}

TEST_F(Registry, ADeletedRecordHeldElsewhereIsPassedOverWithoutAWord) {
  {
    auto& a = use();
    a.goTo(1);
    ASSERT_TRUE(REMOVEREC(false));
    xbase::workspace().closeAll();
  }
  Child anna({as("ANNA", [&] {
    use();
    xbase::ShowDeleted show;
    xbase::workspace().area().goTo(1);
    return LOCKREC(false);
  })});
  ASSERT_TRUE(anna.step());
  setLockUserOverride("JAN");
  ASSERT_TRUE(OPENLOCKS());
  auto& a = use(2);
  ASSERT_TRUE(ADDRECALL(false));
  // Record 1 is the sole deleted one and it is locked, so a fifth record is appended; the refusal
  // brings no question.
  EXPECT_EQ(a.recno(), 5u);
  EXPECT_TRUE(asked.empty());
}

TEST_F(Registry, RowsOfADeadProcessAreForgottenWhenTheRegistryOpens) {
  Child anna({as("ANNA", [&] {
    auto& a = use();
    // Four record rows first, then LOCKFILE replaces them with one row for record 0.
    return a.lockRecords({1, 2, 3, 4}) && LOCKFILE(false) == true;
  })});
  ASSERT_TRUE(anna.step());
  ASSERT_EQ(rows().size(), 1u);  // the file lock took the place of the record locks
  const long dead = anna.pid();
  // Killed, the child cannot run CLOSELOCKS, so its row outlives it until OPENLOCKS finds the
  // process dead.
  anna.kill();
  ASSERT_EQ(rows(), (std::vector<Row>{{dead, path, 0, "ANNA"}}));
  setLockUserOverride("JAN");
  ASSERT_TRUE(OPENLOCKS());
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(asked.empty());
}

TEST_F(Registry, ARowOfADeadProcessNeverNamesTheHolder) {
  Child anna({as("ANNA", [&] {
    use(2);
    return LOCKREC(false);
  })});
  // Two steps: the registry opens while ANNA is alive, and the file lock waits for the second
  // step, after she is killed, because her record lock would refuse it.
  Child bob({as("BOB", [] { return true; }), [&] {
               use(1);
               return LOCKFILE(false);
             }});
  ASSERT_TRUE(anna.step());
  ASSERT_TRUE(bob.step());
  setLockUserOverride("JAN");
  ASSERT_TRUE(OPENLOCKS());
  // This must come after the parent's OPENLOCKS, which would otherwise have cleared the row itself
  // and left the lookup nothing stale to meet.
  anna.kill();  // dies holding a row for record 2
  ASSERT_TRUE(bob.step());
  use(2);
  eval::varSet("PRNTR", Value(0.5));
  answers = {2};
  EXPECT_FALSE(LOCKREC(true));
  ASSERT_EQ(asked.size(), 1u);
  // ANNA's row is for record 2 itself, but its process is dead, so it is dropped and BOB's
  // whole-table row answers.
  EXPECT_EQ(asked[0], recordText(2, "BOB"));
  EXPECT_EQ(rows(), (std::vector<Row>{{bob.pid(), path, 0, "BOB"}}));
}

TEST_F(Registry, ExclusiveOpenIsAWholeTableRowAndASharedOpenNamesItsHolder) {
  Child anna({as("ANNA",
                 [&] {
                   xbase::workspace().select(2);
                   xbase::workspace().use(table, {.alias = "TT", .share = xbase::Share::Exclusive});
                   return true;
                 }),
              [] {
                xbase::workspace().close(2);
                return true;
              }});
  ASSERT_TRUE(anna.step());
  EXPECT_EQ(rows(), (std::vector<Row>{{anna.pid(), path, 0, "ANNA"}}));
  setLockUserOverride("JAN");
  ASSERT_TRUE(OPENLOCKS());
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_THROW(use(), eval::RuntimeError);
  // Shown once for the wait, not at every attempt.
  EXPECT_EQ(asked, (std::vector<std::string>{tableText("ANNA")}));
  ASSERT_TRUE(anna.step());  // the close removes the row
  EXPECT_TRUE(rows().empty());
  EXPECT_NO_THROW(use());

  // Our own exclusive open is registered until the close.
  xbase::workspace().close(2);
  xbase::workspace().use(table, {.alias = "TT", .share = xbase::Share::Exclusive});
  EXPECT_EQ(rows(), (std::vector<Row>{{me, path, 0, "JAN"}}));
  xbase::workspace().close(2);
  EXPECT_TRUE(rows().empty());
}

TEST_F(Registry, ExcludedAreasAndSuspendedBookkeepingWriteNoRows) {
  setLockUserOverride("JAN");
  ASSERT_TRUE(OPENLOCKS());
  // Tables in these area numbers are left out of the registry: they can be locked as usual, but no
  // row is written.
  for (int area : {1, 3, 4, 9, 13, 20, 24, 500}) EXPECT_FALSE(TOLOCKS(area)) << area;
  for (int area : {2, 5, 125, 501}) EXPECT_TRUE(TOLOCKS(area)) << area;
  for (int area : {1, 3, 20}) {
    auto& a = use(2, area);
    EXPECT_TRUE(LOCKREC(false));
    EXPECT_TRUE(LOCKFILE(false));
    a.unlock();
    xbase::workspace().close(area);
  }
  EXPECT_TRUE(rows().empty());
  auto& a = use(2, 5);
  // SETONLOCK returns the previous setting, so true here and false when it is switched on again
  // below.
  EXPECT_TRUE(SETONLOCK(false));
  EXPECT_TRUE(LOCKREC(false));
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(SETONLOCK(true));
  // Moving the lock to record 3 releases record 2, whose lock had no row, and the new lock is
  // recorded again.
  a.goTo(3);
  EXPECT_TRUE(LOCKREC(false));
  EXPECT_EQ(rows(), (std::vector<Row>{{me, path, 3, "JAN"}}));
  // Stopping the registry deletes this process's rows and restores the driver.
  CLOSELOCKS();
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(ISOPENLOCKS());
  EXPECT_EQ(xbase::defaultDriver().name(), "DBFNTX");
}

TEST_F(Registry, MissingRegistryIsCreatedOrReported) {
  xbase::workspace().closeAll();
  for (const char* f : {"LOCKS.DBF", "LOCKTBL.NTX", "LOCKPRTB.NTX", "LOCKUS.NTX"})
    fs::remove(root / "RV" / "INSTAL" / f);
  answers = {2};  // do not create it
  EXPECT_FALSE(OPENLOCKS());
  // The open service's own question and report, then the registry's two alerts.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], "Stworzyć brakujący zbiór \\RV\\INSTAL\\LOCKS.DBF"_cp);
  EXPECT_EQ(asked[2], "Brak rejestru blokowań - LOCKS.DBF"_cp);
  EXPECT_EQ(asked[3], "Błąd otwarcia rejestru blokad."_cp);
  EXPECT_FALSE(ISOPENLOCKS());
  EXPECT_EQ(xbase::defaultDriver().name(), "DBFNTX");
  asked.clear();
  answers = {1};
  ASSERT_TRUE(OPENLOCKS());
  EXPECT_TRUE(fs::exists(locks));
  EXPECT_TRUE(ISOPENLOCKS());
  // A second call returns false but leaves the open registry working, as the lock below shows.
  EXPECT_FALSE(OPENLOCKS());  // already open
  use(1);
  EXPECT_TRUE(LOCKREC(false));
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(Registry, MaintenanceEmptiesAndReorganisesUnlessSomeoneUsesTheRegistry) {
  Child anna({as("ANNA", [&] {
    auto& a = use();
    return a.lockRecords({1, 2, 3});
  })});
  ASSERT_TRUE(anna.step());
  {
    Child bob({as("BOB", [] { return true; })});
    ASSERT_TRUE(bob.step());
    // Emptying needs the registry to itself, so with ANNA and BOB using it the call reports an
    // error, announces no reorganisation and leaves the three rows.
    CLEARLOCKS(true);  // both keep the registry open
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), "Błąd podczas czyszczenia tabeli blokad"_cp) != asked.end());
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), "Reorganizacja wykonana.") == asked.end());
    EXPECT_EQ(rows().size(), 3u);
  }
  anna.kill();
  asked.clear();
  setLockUserOverride("JAN");
  ASSERT_TRUE(OPENLOCKS());
  CLEARLOCKS(true);
  EXPECT_EQ(asked, (std::vector<std::string>{"Czyszczenie wykonane.", "Reorganizacja wykonana."}));
  // Emptied means no records in the file at all, not merely deleted ones; rows() could not tell
  // the two apart.
  EXPECT_EQ(registrySize(), 0u);
  EXPECT_TRUE(ISOPENLOCKS());  // started again as it was
  use(1);
  EXPECT_TRUE(LOCKREC(false));
  EXPECT_EQ(rows(), (std::vector<Row>{{me, path, 1, "JAN"}}));
}

TEST_F(Registry, SettingsDialogSwitchesTrackingAndStoresTheParameter) {
  std::vector<std::string> stored;
  frontend.onStoreParameter = [&](const std::string& name, const std::string&, const std::string& value) {
    stored.push_back(name + "=" + value);
  };
  setLockUserOverride("JAN");
  setFlagLocks(false);
  // true and false are the choice made in the dialog; nullopt stands for leaving it without one.
  std::optional<bool> answer = true;
  frontend.onLockTracking = [&](bool current) {
    EXPECT_EQ(current, flagLocks());
    return answer;
  };
  TAVOPARSFL();
  EXPECT_TRUE(flagLocks());
  EXPECT_TRUE(ISOPENLOCKS());
  use(2);
  EXPECT_TRUE(LOCKREC(false));
  EXPECT_EQ(rows().size(), 1u);
  answer = false;
  // Switching off closes the registry, which takes the row of the lock still held on record 2 with
  // it.
  TAVOPARSFL();
  EXPECT_FALSE(flagLocks());
  EXPECT_FALSE(ISOPENLOCKS());
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(stored, (std::vector<std::string>{"LOGLOCKS=T", "LOGLOCKS=F"}));
  answer = std::nullopt;
  TAVOPARSFL();
  EXPECT_EQ(asked, (std::vector<std::string>{"Rezygnacja"}));
  EXPECT_EQ(stored.size(), 2u);
}

TEST_F(Registry, TheSwitchAndTheHolderComeFromTheSession) {
  struct Case {
    std::optional<std::string> param;
    bool on;
  };
  // T in either case switches tracking on; F, an empty value and no value leave it off.
  for (const Case& c : {Case{"T", true}, Case{"t", true}, Case{"F", false}, Case{"", false},
                        Case{std::nullopt, false}}) {
    frontend.onParameter = [&](const std::string& name) {
      EXPECT_EQ(name, "LOGLOCKS");
      return c.param;
    };
    // Start from the opposite, so the check passes only if initFlagLocks really sets the flag.
    setFlagLocks(!c.on);
    initFlagLocks();
    EXPECT_EQ(flagLocks(), c.on) << c.param.value_or("(none)");
  }
  frontend.onUserIdent = [] { return std::string("MAREK"); };
  EXPECT_EQ(lockUserId(), "MAREK   ");
  frontend.onUserIdent = [] { return std::string(); };
  EXPECT_EQ(lockUserId().size(), 8u);  // the system's user name stands in
  EXPECT_NE(lockUserId(), "        ");
}

TEST_F(Registry, RegistryFunctionsAreCalledByName) {
  setLockUserOverride("JAN");
  eval::Args none;
  EXPECT_TRUE(eval::callFunction("OPENLOCKS", none).logical());
  EXPECT_TRUE(eval::callFunction("ISOPENLOCKS", none).logical());
  // Area 2, the table path and record 7. No table is open in the area, so the row comes from the
  // call alone.
  eval::Args set{Value(false), Value(2), Value(path), Value(7)};
  EXPECT_TRUE(eval::callFunction("BSETLOCKS", set).logical());
  EXPECT_EQ(rows(), (std::vector<Row>{{me, path, 7, "JAN"}}));
  eval::Args unset{Value(2), Value(path), Value(7)};
  eval::callFunction("BUNSETLOCKS", unset);
  EXPECT_TRUE(rows().empty());
  eval::Args area3{Value(3)};
  EXPECT_FALSE(eval::callFunction("TOLOCKS", area3).logical());
  // What the error handler does before the end: the current table's whole-table row goes.
  xbase::workspace().select(2);
  xbase::workspace().use(table, {.alias = "TT", .share = xbase::Share::Exclusive, .readOnly = false, .driver = ""});
  EXPECT_EQ(rows(), (std::vector<Row>{{me, path, 0, "JAN"}}));
  // With just the area given, the row to remove is worked out from it: the table open there,
  // record 0.
  eval::Args current{Value(2)};
  eval::callFunction("BUNSETLOCKS", current);
  EXPECT_TRUE(rows().empty());
  eval::callFunction("CLOSELOCKS", none);
  EXPECT_FALSE(eval::callFunction("ISOPENLOCKS", none).logical());
}

}  // namespace
}  // namespace zux::data
