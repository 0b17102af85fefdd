// Locks taken by two real processes: the other side runs in a forked child that
// takes its lock, tells the parent, and waits for a word to let go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/functions.hpp"
#include "data/locks.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "support/fork_child.hpp"
#include "support/frontend.hpp"

namespace zux::data {
namespace {

namespace fs = std::filesystem;
using namespace zux::literals;
using eval::Value;

// A child process holding whatever `take` locked until the parent says "go".
using zux::testing::Holder;

// Covers record locks, file locks, appends and the reuse of deleted records, with a forked Holder
// keeping a lock while the parent runs into it. A test waits for took(), tries its own lock and,
// where it goes on, calls release() and tries again. The fixture turns each waiting pause into an
// entry in statuses, read from the bottom screen row, and each alert into one in asked, answered
// from answers. PRNTR and PRNTF set how long record and file locks wait; they start at zero.
class Locks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "zux_locks_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    console::openHeadless(25, 80);
    xbase::bindEvaluator();
    registerDataFunctions();
    table = (root / "T.DBF").string();
    // One field of each type used, so that blanking a record can be checked for text, number, date
    // and logical values.
    xbase::Workspace::create(table, {{"K", 'C', 6, 0}, {"N", 'N', 5, 0}, {"D", 'D', 8, 0}, {"B", 'L', 1, 0}});
    {
      auto& a = use();
      for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(a.append());
        a.put("K", Value("K" + std::to_string(i)));
        a.put("N", Value(i));
        a.put("D", Value(eval::makeDate(2026, 1, i)));
        a.put("B", Value(true));
      }
      a.unlock();
      xbase::workspace().closeAll();
    }
    eval::varSet("PRNTR", Value(0));
    eval::varSet("PRNTF", Value(0));
    // Called during each pause, while the countdown is still on the bottom row; the row is
    // restored afterwards.
    frontend.onLockPause = [this] { statuses.push_back(console::screenRow(console::maxRow())); };
    frontend.onAlert = [this](const std::string& t, const std::vector<std::string>& b) {
      asked.push_back(t);
      buttons = b;
      // With no answer queued the alert returns 0; otherwise 1 is the first button and 2 the
      // second.
      if (answers.empty()) return 0;
      int r = answers.front();
      answers.erase(answers.begin());
      return r;
    };
    setFrontend(&frontend);
  }
  void TearDown() override {
    xbase::workspace().closeAll();
    setFrontend(nullptr);
    // An unread key must not reach the next test.
    console::clearKeys();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Opens the table shared in area 1 (with its index when there is one).
  xbase::Area& use() {
    auto& ws = xbase::workspace();
    ws.select(1);
    auto& a = ws.use(table, {.alias = "TT", .share = xbase::Share::Shared});
    // An index left closed would miss changes to its key, so T.NTX is attached whenever it exists.
    if (fs::exists(root / "T.NTX")) a.addIndex((root / "T.NTX").string());
    return a;
  }
  // In the child: opens the table and goes to a record.
  xbase::Area& useAt(uint32_t recno) {
    auto& a = use();
    a.goTo(recno);
    return a;
  }

  fs::path root;
  std::string table;
  zux::testing::TestFrontend<> frontend;
  std::vector<std::string> statuses;
  std::vector<std::string> asked;
  std::vector<std::string> buttons;
  std::vector<int> answers;
};

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(Locks, RecordLockOfAnotherProcessExcludesThatRecordOnly) {
  Holder h([&] {
    useAt(2);
    return LOCKREC(false);
  });
  ASSERT_TRUE(h.took());
  auto& a = useAt(2);
  EXPECT_FALSE(LOCKREC(false));
  a.goTo(3);
  EXPECT_TRUE(LOCKREC(false));
  h.release();
  a.goTo(2);
  EXPECT_TRUE(LOCKREC(false));
  // Without keep-other-locks the record lock on 3 was given back.
  EXPECT_EQ(a.lockedRecords(), (std::set<uint32_t>{2}));
  a.goTo(4);
  // The third argument keeps the earlier locks, so record 2 stays locked beside 4.
  EXPECT_TRUE(LOCKREC(false, false, true));
  EXPECT_EQ(a.lockedRecords(), (std::set<uint32_t>{2, 4}));
}

TEST_F(Locks, FileLockExcludesRecordLocksAndTheOtherWayRound) {
  {
    Holder h([&] {
      useAt(1);
      return LOCKFILE(false);
    });
    ASSERT_TRUE(h.took());
    useAt(3);
    EXPECT_FALSE(LOCKREC(false));
    // An append is refused too, since the file lock covers records yet to be added.
    EXPECT_FALSE(ADDREC(false));
    h.release();
    EXPECT_TRUE(LOCKREC(false));
    xbase::workspace().closeAll();
  }
  Holder h([&] {
    useAt(4);
    return LOCKREC(false);
  });
  ASSERT_TRUE(h.took());
  useAt(1);
  EXPECT_FALSE(LOCKFILE(false));
  h.release();
  EXPECT_TRUE(LOCKFILE(false));
}

TEST_F(Locks, CountdownOfTenStepsThenTheQuestionAndItsAnswers) {
  // Five seconds in steps of half a second make 10 pauses. Answer 1 starts the countdown afresh,
  // so two rounds leave 20 status lines; entry 13 is steps[3] of the second round, 3.5.
  eval::varSet("PRNTR", Value(5));
  Holder h([&] {
    useAt(2);
    return LOCKREC(false);
  });
  ASSERT_TRUE(h.took());
  auto& a = useAt(2);
  // Something on the bottom row to prove that the countdown puts back what it covered.
  console::say(console::maxRow(), 0, "status");
  answers = {1, 2};  // retry once, then give up
  EXPECT_FALSE(LOCKREC(true));
  ASSERT_EQ(statuses.size(), 20u);
  const char* steps[] = {"5.0", "4.5", "4.0", "3.5", "3.0", "2.5", "2.0", "1.5", "1.0", "0.5"};
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(trimRight(statuses[i]),
              "Proszę czekać na dostęp do rekordu z TT ("_cp + steps[i % 10] + " s., ESC-rezygnacja)")
        << i;
  }
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "UWAGA!;Rekord chwilowo niedostępny"_cp);
  EXPECT_EQ(buttons, (std::vector<std::string>{"Ponowić dostęp"_cp, "Rezygnacja"}));
  // The bottom row is as it was.
  EXPECT_EQ(trimRight(console::screenRow(console::maxRow())), "status");
  // Each pause is the 200 Hz tone.
  ASSERT_FALSE(console::headless()->tones().empty());
  EXPECT_EQ(console::headless()->tones().back().hz, 200.0);
  // The record is still there to take once the holder lets go.
  h.release();
  EXPECT_TRUE(LOCKREC(true));
  EXPECT_EQ(a.recno(), 2u);
}

TEST_F(Locks, EscEndsTheWaitWithoutTheQuestion) {
  eval::varSet("PRNTF", Value(5));
  Holder h([&] {
    useAt(1);
    return LOCKFILE(false);
  });
  ASSERT_TRUE(h.took());
  useAt(1);
  console::pushKey('x');  // dropped
  // Esc is read at the first pause, hence a single status line and no question although asking is
  // on.
  console::pushKey(console::K_ESC);
  EXPECT_FALSE(LOCKFILE(true));
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(trimRight(statuses[0]), "Proszę czekać na dostęp do zbioru (5.0 s., ESC-rezygnacja)"_cp);
  EXPECT_TRUE(asked.empty());
}

TEST_F(Locks, WithoutAskTheBudgetEndsInFalseAndAFailedAppendGoesBack) {
  // One second is two pauses of half a second, and with asking off no question follows them.
  eval::varSet("PRNTR", Value(1));
  Holder h([&] {
    useAt(1);
    return LOCKFILE(false);
  });
  ASSERT_TRUE(h.took());
  auto& a = useAt(3);
  EXPECT_FALSE(ADDREC(false));
  EXPECT_EQ(statuses.size(), 2u);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_EQ(a.recCount(), 4u);
  answers = {2};
  EXPECT_FALSE(ADDREC(true));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "UWAGA!;Zapisanie danych chwilowo niemożliwe"_cp);
}

// The table engine's index semaphore held by another process: the change waits
// with the same countdown and question as a record lock; given up, it fails and
// can be done once the other lets go.
TEST_F(Locks, AnIndexSemaphoreHeldElsewhereIsWaitedForWithTheCountdownAndTheQuestion) {
  std::string ntx = (root / "T.NTX").string();
  {
    auto& a = use();
    xbase::IndexOptions o;
    o.key = xbase::compileExpression("K");
    a.createIndex(ntx, o);
    xbase::workspace().closeAll();
  }
  auto& a = useAt(2);
  // Holding this one byte of T.NTX is enough to block index updates; the table itself stays free,
  // so the record lock below succeeds.
  Holder h([&] { return zux::testing::lockByte(ntx, 1000000000); });
  ASSERT_TRUE(h.took());
  eval::varSet("PRNTR", Value(1));
  ASSERT_TRUE(LOCKREC(false));
  a.put("K", Value("NOWY"));
  answers = {2};
  // Releasing the lock writes the pending change, and the new key needs the index. After two
  // pauses and answer 2 the unlock throws, with the change kept for a second try.
  EXPECT_THROW(a.unlock(), eval::RuntimeError);
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(trimRight(statuses[0]), "Proszę czekać na dostęp do zbioru T.NTX (1.0 s., ESC-rezygnacja)"_cp);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "UWAGA!;Zbiór chwilowo niedostępny: "_cp + ntx);
  EXPECT_EQ(buttons, (std::vector<std::string>{"Ponowić dostęp"_cp, "Rezygnacja"}));
  h.release();
  // The same call now gets through, and the seek proves that the key NOWY reached the index.
  a.unlock();
  EXPECT_TRUE(a.seek(Value("NOWY")));
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_TRUE(a.checkIndex().ok);
}

TEST_F(Locks, DeletedRecordFailsAtOnceWhenAsked) {
  auto& a = useAt(2);
  ASSERT_TRUE(a.lockRecord(2));
  a.deleteRecord();
  a.unlock();
  xbase::ShowDeleted show;
  a.goTo(2);
  // The second argument asks for a deleted check: the record is refused at once, with a message if
  // asking is on and silently if not. Passing false lets the deleted record be locked.
  EXPECT_FALSE(LOCKREC(true, true));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "UWAGA !;Rekord skasowany.");
  EXPECT_FALSE(LOCKREC(false, true));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(LOCKREC(false, false));
}

TEST_F(Locks, RemovedRecordIsBlankAndReusedByAnotherProcessOnAnIndexedTable) {
  {
    auto& a = use();
    xbase::IndexOptions o;
    o.key = xbase::compileExpression("K");
    a.createIndex((root / "T.NTX").string(), o);
    a.goTo(3);
    // The record is deleted and also blanked by type: spaces, 0, an empty date and false.
    ASSERT_TRUE(REMOVEREC(false));
    EXPECT_TRUE(a.deleted());
    EXPECT_EQ(a.get("K").text(), "      ");
    EXPECT_EQ(a.get("N").number(), 0);
    EXPECT_TRUE(a.get("D").date().empty());
    EXPECT_FALSE(a.get("B").logical());
    xbase::workspace().closeAll();
  }
  Holder h([&] {
    auto& a = use();
    a.setFilter("N > 0");  // the filter hides the blank record; it is reused all the same
    // Record 3 must come back undeleted, as the single lock held, with the count still 4 and the
    // filter put back.
    if (!ADDRECALL(false) || a.recno() != 3 || a.deleted() || a.recCount() != 4) return false;
    if (a.lockedRecords() != std::set<uint32_t>{3}) return false;
    if (a.filterText() != "N > 0") return false;
    a.put("K", Value("NEW"));
    a.put("N", Value(9));
    // Commit writes the values out, so the parent can read them from the file.
    a.commit();
    return true;
  });
  ASSERT_TRUE(h.took());
  auto& a = use();
  // The child holds the reused record; with no deleted record left we append.
  ASSERT_TRUE(ADDRECALL(false));
  EXPECT_EQ(a.recno(), 5u);
  h.release();
  a.goTo(3);
  EXPECT_EQ(trimRight(a.get("K").text()), "NEW");
  EXPECT_FALSE(a.deleted());
}

TEST_F(Locks, ADeletedRecordLockedElsewhereIsSkipped) {
  {
    auto& a = use();
    for (uint32_t r : {1u, 2u}) {
      a.goTo(r);
      ASSERT_TRUE(REMOVEREC(false));
    }
    xbase::workspace().closeAll();
  }
  Holder h([&] {
    useAt(1);
    xbase::ShowDeleted show;
    // useAt(1) ran before deleted records were shown, so the child goes to record 1 again before
    // locking it.
    xbase::workspace().area().goTo(1);
    return LOCKREC(false);
  });
  ASSERT_TRUE(h.took());
  auto& a = useAt(4);
  ASSERT_TRUE(ADDRECALL(false));
  // Record 1 is held by the child, so the next deleted one is taken and nothing is appended.
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_FALSE(a.deleted());
  EXPECT_EQ(a.recCount(), 4u);
}

TEST_F(Locks, TheFunctionsAreCalledByName) {
  useAt(2);
  eval::Args none;
  EXPECT_TRUE(eval::callFunction("LOCKREC", none).logical());
  eval::Args args{Value(false), Value(false)};
  EXPECT_TRUE(eval::callFunction("ADDREC", args).logical());
  EXPECT_EQ(xbase::workspace().area().recno(), 5u);
  // Deletes the fifth record, the one just appended; the next ADDRECALL adds the sixth.
  EXPECT_TRUE(eval::callFunction("REMOVEREC", none).logical());
  // Record order: the deleted record is not at the top, so a new one is appended.
  EXPECT_TRUE(eval::callFunction("ADDRECALL", none).logical());
  EXPECT_EQ(xbase::workspace().area().recno(), 6u);
  EXPECT_TRUE(eval::callFunction("LOCKFILE", none).logical());
  // No lock has been refused in this test, so there is no message to give.
  EXPECT_EQ(eval::callFunction("GETLOCKMESSAGE", none).text(), "");
}

}  // namespace
}  // namespace zux::data
