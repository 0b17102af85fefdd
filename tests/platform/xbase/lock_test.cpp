// Sharing and locks: shared and exclusive opening, record and file locks at the
// classic offsets excluding other work areas, threads and processes alike, the
// "in use" test, the driver layer, and two real processes appending to one table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <thread>

#include "helpers.hpp"
#include "ntx_walker.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"
#include "support/fork_child.hpp"

using namespace zux::xbase;
using zux::eval::Value;
using xbtest::fx;
using xbtest::lockedAt;

namespace {

void makeTable(const std::string& path, int records) {
  Workspace::create(path, {{"K", 'C', 12, 0}, {"N", 'N', 10, 0}});
  Workspace ws;  // a workspace of its own, closed at the end
  Area& a = ws.use(path, {.share = Share::Exclusive});
  for (int i = 1; i <= records; ++i) {
    a.append();
    a.put("K", "R" + std::to_string(i));
    a.put("N", Value(i));
  }
}

TEST(Locks, ExclusiveOpenKeepsOthersOutWithARetryableNetworkError) {
  xbtest::TempDir d;
  makeTable(d / "T.DBF", 3);
  Workspace& ws = workspace();
  ws.select(1);
  ws.use(d / "T.DBF", {.alias = "A1", .share = Share::Exclusive});
  EXPECT_TRUE(lockedAt(d / "T.DBF", 0x7FFFFFFF));
  EXPECT_TRUE(fileInUse(d / "T.DBF"));
  std::string why;
  EXPECT_FALSE(removeFile(d / "T.DBF", &why));
  EXPECT_NE(why.find("T.DBF"), std::string::npos);
  ws.select(2);
  try {
    ws.use(d / "T.DBF", {.alias = "A2", .share = Share::Shared});
    FAIL() << "opened";
  } catch (const zux::eval::RuntimeError& e) {
    EXPECT_EQ(e.error()->genCode, zux::eval::EG_OPEN);
    EXPECT_EQ(e.error()->osCode, zux::eval::kOsSharingViolation);
    EXPECT_TRUE(e.error()->canRetry);
    EXPECT_TRUE(e.error()->canDefault);
    EXPECT_EQ(e.error()->filename, d / "T.DBF");
  }
  EXPECT_FALSE(ws.used(2));
  ws.close(1);
  EXPECT_FALSE(fileInUse(d / "T.DBF"));
  bool was = setExclusiveDefault(false);
  ws.select(1);
  ws.use(d / "T.DBF", {.alias = "A1"});
  ws.select(2);
  ws.use(d / "T.DBF", {.alias = "A2"});  // two shared opens
  ws.select(3);
  EXPECT_THROW(ws.use(d / "T.DBF", {.alias = "A3", .share = Share::Exclusive}), zux::eval::RuntimeError);
  EXPECT_THROW(ws.use(d / "T.DBF", {.alias = "A1"}), zux::eval::RuntimeError);  // alias taken
  EXPECT_TRUE(fileInUse(d / "T.DBF"));
  ws.closeAll();
  EXPECT_TRUE(removeFile(d / "T.DBF"));
  setExclusiveDefault(was);
}

// The error handler is asked where the open or the append fails: it may have it
// tried again (here once, while the other area lets go) or failed quietly.
TEST(Locks, TheErrorHandlerAnswersAHeldOpenAndAHeldAppendLock) {
  xbtest::TempDir d;
  makeTable(d / "T.DBF", 3);
  Workspace& ws = workspace();
  ws.select(1);
  ws.use(d / "T.DBF", {.alias = "A1", .share = Share::Exclusive});
  std::vector<int> asked;
  zux::eval::setErrorHandler([&](const zux::eval::ErrorPtr& e) -> zux::eval::Answer {
    asked.push_back(e->genCode);
    if (asked.size() == 1) {
      ws.close(1);  // the holder lets go: trying again succeeds
      return {zux::eval::Verdict::Retry, Value()};
    }
    return {zux::eval::Verdict::Fail, Value()};
  });
  ws.select(2);
  ws.use(d / "T.DBF", {.alias = "A2", .share = Share::Shared});
  EXPECT_TRUE(ws.used(2));
  EXPECT_EQ(asked, std::vector<int>{zux::eval::EG_OPEN});
  EXPECT_FALSE(netErr());
  // The append lock: another area holds the whole table.
  ws.select(3);
  Area& other = ws.use(d / "T.DBF", {.alias = "A3", .share = Share::Shared});
  ASSERT_TRUE(other.lockFile());
  Area& a = ws.area(2);
  EXPECT_FALSE(a.append());
  EXPECT_EQ(asked.back(), zux::eval::EG_APPENDLOCK);
  EXPECT_TRUE(netErr());
  EXPECT_EQ(a.recCount(), 3u);
  zux::eval::setErrorHandler(nullptr);
  EXPECT_FALSE(a.append());  // without a handler: refused as before, no flag
  EXPECT_FALSE(netErr());
  ws.closeAll();
}

// An open that waited for the lock reads the table as its holder left it: the
// holder's appends are not written over, and a table the holder packed into a
// new file renamed over the old one is opened anew rather than written through
// the replaced file (posting programs taking turns at one ledger lost each
// other's records both ways).
TEST(Locks, AnOpenThatWaitedSeesWhatTheHolderLeft) {
  struct Case {
    const char* name;
    std::function<void(Area&)> hold;
    uint32_t seen;
  } cases[] = {
      {"append",
       [](Area& holder) {
         for (int i = 0; i < 2; ++i) {
           EXPECT_TRUE(holder.append());
           holder.commit();
         }
       },
       5},
      {"pack",
       [](Area& holder) {
         holder.goTo(2);
         holder.deleteRecord();
         holder.commit();
         holder.pack();
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xbtest::TempDir d;
    makeTable(d / "T.DBF", 3);
    Workspace& ws = workspace();
    ws.select(1);
    Area& holder = ws.use(d / "T.DBF", {.alias = "A1", .share = Share::Exclusive});
    int asked = 0;
    zux::eval::setErrorHandler([&](const zux::eval::ErrorPtr&) -> zux::eval::Answer {
      if (++asked == 1) {
        c.hold(holder);
        ws.close(1);
        return {zux::eval::Verdict::Retry, Value()};
      }
      return {zux::eval::Verdict::Fail, Value()};
    });
    ws.select(2);
    Area& waited = ws.use(d / "T.DBF", {.alias = "A2", .share = Share::Exclusive});
    zux::eval::setErrorHandler(nullptr);
    ASSERT_TRUE(ws.used(2));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(waited.recCount(), c.seen);
    ASSERT_TRUE(waited.append());
    waited.commit();
    ws.closeAll();
    Area& again = ws.use(d / "T.DBF", {.share = Share::Shared});
    EXPECT_EQ(again.recCount(), c.seen + 1);
    ws.closeAll();
  }
}

// An append lets the records held before go (unless asked to keep them) and
// holds the new one: the area's set of held records and the locks other
// programs see agree after every step, whatever was held before.
TEST(Locks, AnAppendHoldsItsNewRecordAndLetsTheOthersGoUnlessKept) {
  xbtest::TempDir d;
  makeTable(d / "T.DBF", 3);
  Workspace& ws = workspace();
  Area& a = ws.use(d / "T.DBF", {.share = Share::Shared});
  auto held = [&] {
    std::set<uint32_t> os;
    for (uint32_t r = 1; r <= a.recCount() + 1; ++r)
      if (lockedAt(d / "T.DBF", 1000000000 + r)) os.insert(r);
    return os;
  };
  struct Step {
    const char* what;
    std::function<bool()> act;
    std::set<uint32_t> want;
  };
  const Step steps[] = {
      {"first append", [&] { return a.append(); }, {4}},
      {"the next lets it go", [&] { return a.append(); }, {5}},
      {"kept", [&] { return a.append(false); }, {5, 6}},
      {"an older record too", [&] { return a.lockRecord(2, true); }, {2, 5, 6}},
      {"all let go", [&] { return a.append(); }, {7}},
      {"again", [&] { return a.append(); }, {8}},
      {"nothing held", [&] { a.unlock(); return a.append(); }, {9}},
      {"kept after one", [&] { return a.append(false); }, {9, 10}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(s.act());
    a.put("N", Value(int(a.recno())));
    EXPECT_EQ(a.lockedRecords(), s.want);
    EXPECT_EQ(held(), s.want);
  }
  a.commit();
  a.unlock();
  EXPECT_TRUE(held().empty());
  EXPECT_TRUE(a.lockedRecords().empty());
  for (uint32_t r = 4; r <= 10; ++r) {
    a.goTo(r);
    EXPECT_EQ(a.get("N").number(), double(r));
  }
  // Held alone: the set names the last record appended only.
  ws.closeAll();
  Area& x = ws.use(d / "T.DBF", {.share = Share::Exclusive});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(x.append());
  EXPECT_EQ(x.lockedRecords(), (std::set<uint32_t>{13}));
}

TEST(Locks, RecordAndFileLocksExcludeOtherWorkAreasAtTheClassicOffsets) {
  xbtest::TempDir d;
  makeTable(d / "T.DBF", 5);
  Workspace& ws = workspace();
  ws.select(1);
  Area& a = ws.use(d / "T.DBF", {.alias = "A", .share = Share::Shared});
  ws.select(2);
  Area& b = ws.use(d / "T.DBF", {.alias = "B", .share = Share::Shared});
  EXPECT_TRUE(a.lockRecord(3));
  EXPECT_TRUE(lockedAt(d / "T.DBF", 1000000000 + 3));
  EXPECT_FALSE(b.lockRecord(3));
  EXPECT_TRUE(b.lockRecord(4));
  EXPECT_TRUE(a.lockRecord(5, true));  // keeps 3
  EXPECT_EQ(a.lockedRecords(), (std::set<uint32_t>{3, 5}));
  EXPECT_TRUE(a.lockRecord(1));  // releases 3 and 5
  EXPECT_EQ(a.lockedRecords(), (std::set<uint32_t>{1}));
  EXPECT_FALSE(lockedAt(d / "T.DBF", 1000000000 + 3));
  EXPECT_FALSE(a.lockFile());  // b holds record 4
  EXPECT_TRUE(a.lockedRecords().empty());  // a file lock attempt gives up record locks
  EXPECT_TRUE(a.lockRecord(1));
  EXPECT_FALSE(a.lockRecords({2, 4}));
  EXPECT_EQ(a.lockedRecords(), (std::set<uint32_t>{1}));  // nothing half-taken
  b.unlock();
  EXPECT_TRUE(a.lockFile());
  EXPECT_TRUE(lockedAt(d / "T.DBF", 1000000000, 1000000000));
  EXPECT_FALSE(b.lockRecord(2));
  EXPECT_FALSE(b.append());  // the file lock keeps appends out too
  // Writing without a lock is refused in a shared table.
  b.goTo(2);
  EXPECT_THROW(b.put("N", Value(9)), zux::eval::RuntimeError);
  a.goTo(2);
  a.put("N", Value(22));
  a.unlock();
  EXPECT_FALSE(lockedAt(d / "T.DBF", 1000000000, 1000000000));
  ASSERT_TRUE(b.lockRecord(2));
  EXPECT_EQ(b.get("N").number(), 22);  // re-read after the lock
  ASSERT_TRUE(b.append());
  EXPECT_EQ(b.recno(), 6u);
  EXPECT_EQ(a.recCount(), 6u);  // seen by the other area
}

TEST(Locks, ThreadsWithTheirOwnWorkspacesExcludeEachOther) {
  xbtest::TempDir d;
  makeTable(d / "T.DBF", 5);
  Area& a = workspace().use(d / "T.DBF", {.share = Share::Shared});
  ASSERT_TRUE(a.lockRecord(2));
  bool gotTwo = true, gotThree = false;
  std::thread t([&] {
    Area& b = workspace().use(d / "T.DBF", {.share = Share::Shared});
    gotTwo = b.lockRecord(2);
    gotThree = b.lockRecord(3);
    workspace().closeAll();
  });
  t.join();
  EXPECT_FALSE(gotTwo);
  EXPECT_TRUE(gotThree);
}

struct CountingDriver : Driver {
  std::string name() const override { return "COUNTRDD"; }
  void open(Area& a, const std::string& p, const UseOptions& o) override {
    ++opens;
    Driver::open(a, p, o);
  }
  void close(Area& a) override {
    ++closes;
    Driver::close(a);
  }
  bool lock(Area& a, uint32_t r, bool keep) override {
    ++locks;
    return Driver::lock(a, r, keep);
  }
  void unlock(Area& a, uint32_t r) override {
    ++unlocks;
    Driver::unlock(a, r);
  }
  bool append(Area& a, bool release) override {
    ++appends;
    return Driver::append(a, release);
  }
  bool rawLock(Area& a, RawLock op, uint32_t r) override {
    raw.push_back({op, r});
    return Driver::rawLock(a, op, r);
  }
  int opens = 0, closes = 0, locks = 0, unlocks = 0, appends = 0;
  std::vector<std::pair<RawLock, uint32_t>> raw;
};

TEST(Locks, NamedDriverSeesOpenCloseLockUnlockAppendAndRawLocks) {
  xbtest::TempDir d;
  makeTable(d / "T.DBF", 2);
  auto drv = std::make_shared<CountingDriver>();
  registerDriver(drv);
  ASSERT_EQ(findDriver("countrdd"), drv.get());
  setDefaultDriver("COUNTRDD");
  Area& a = workspace().use(d / "T.DBF", {.share = Share::Shared});
  setDefaultDriver("DBFNTX");
  EXPECT_EQ(a.driver().name(), "COUNTRDD");
  ASSERT_TRUE(a.lockRecord(1));
  ASSERT_TRUE(a.append());
  a.unlock();
  ASSERT_TRUE(a.lockFile());
  a.unlock();
  workspace().close();
  EXPECT_EQ(drv->opens, 1);
  EXPECT_EQ(drv->closes, 1);
  EXPECT_EQ(drv->locks, 2);
  EXPECT_EQ(drv->appends, 1);
  EXPECT_GE(drv->unlocks, 2);
  std::vector<std::pair<RawLock, uint32_t>> want = {
      {RawLock::Record, 1},     {RawLock::RecordUnlock, 1}, {RawLock::Append, 0},      {RawLock::Record, 3},
      {RawLock::AppendUnlock, 0}, {RawLock::RecordUnlock, 3}, {RawLock::File, 0},        {RawLock::FileUnlock, 0}};
  EXPECT_EQ(drv->raw, want);
}

// Two processes append to one shared table and its index, change records under
// locks, and every record ends up in the table and the index exactly once.
TEST(Processes, TwoProcessesAppendingAndIndexingLoseNothing) {
  xbtest::TempDir d;
  makeTable(d / "T.DBF", 0);
  {
    Workspace ws;
    Area& a = ws.use(d / "T.DBF", {.share = Share::Exclusive});
    IndexOptions o;
    o.key = fx("K", [] { return workspace().area().get("K"); });
    a.createIndex(d / "T.NTX", o);
  }
  const int kEach = 300;
  ASSERT_TRUE(zux::testing::inProcesses(2, [&](int p) {
    Workspace ws;
    Area& a = ws.use(d / "T.DBF", {.share = Share::Shared});
    a.addIndex(d / "T.NTX");
    for (int i = 0; i < kEach; ++i) {
      while (!a.append()) std::this_thread::yield();
      char key[16];
      std::snprintf(key, sizeof key, "P%d-%05d", p, i);
      a.put("K", std::string(key));
      a.put("N", Value(i));
      a.unlock();
      if (i % 10 == 5) {  // change an earlier record of our own
        a.seek(Value(std::string(key).substr(0, 3)));
        uint32_t r = a.recno();
        while (!a.lockRecord(r)) std::this_thread::yield();
        a.put("N", Value(a.get("N").number() + 1000));
        a.unlock();
      }
    }
    ws.closeAll();
  }));
  Area& a = workspace().use(d / "T.DBF", {.share = Share::Shared});
  a.addIndex(d / "T.NTX");
  EXPECT_EQ(a.recCount(), uint32_t(2 * kEach));
  auto ix = ntxwalk::read(d / "T.NTX");
  ASSERT_EQ(ix.items.size(), std::size_t(2 * kEach));
  std::set<uint32_t> recs;
  std::set<std::string> keys;
  for (auto& it : ix.items) {
    recs.insert(it.recno);
    keys.insert(it.key);
  }
  EXPECT_EQ(recs.size(), std::size_t(2 * kEach));
  EXPECT_EQ(keys.size(), std::size_t(2 * kEach));
  auto chk = a.checkIndex();
  EXPECT_TRUE(chk.ok) << chk.problem;
  double sum = 0;
  for (a.goTop(); !a.eof(); a.skip()) sum += a.get("N").number();
  EXPECT_EQ(sum, 2.0 * (kEach * (kEach - 1) / 2) + 2.0 * 1000 * (kEach / 10));
}

TEST(Processes, LocksOfAnotherProcessAreRefusedAndFreedWhenItUnlocks) {
  xbtest::TempDir d;
  makeTable(d / "T.DBF", 3);
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    Workspace ws;
    Area& a = ws.use(d / "T.DBF", {.share = Share::Shared});
    char c = a.lockRecord(2) ? 'L' : 'F';
    (void)!::write(toParent[1], &c, 1);
    (void)!::read(toChild[0], &c, 1);
    a.unlock();
    c = 'U';
    (void)!::write(toParent[1], &c, 1);
    (void)!::read(toChild[0], &c, 1);
    ws.closeAll();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');
  Area& a = workspace().use(d / "T.DBF", {.share = Share::Shared});
  EXPECT_FALSE(a.lockRecord(2));
  EXPECT_TRUE(a.lockRecord(3));
  EXPECT_FALSE(a.lockFile());
  EXPECT_TRUE(fileInUse(d / "T.DBF"));
  (void)!::write(toChild[1], "x", 1);
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  EXPECT_TRUE(a.lockRecord(2));
  (void)!::write(toChild[1], "x", 1);
  int st = 0;
  ::waitpid(pid, &st, 0);
  EXPECT_EQ(WEXITSTATUS(st), 0);
}

}  // namespace
