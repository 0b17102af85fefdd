// Writers killed at random moments (SIGKILL, as a crash or a switched-off
// workstation would end them): shared appends, exclusive appends with commits,
// updates shared and exclusive, shared updates under the whole-file lock (whose
// index pages wait for the unlock), and index rebuilds. After each kill the table must
// open with every committed record and value, and each index must either pass the
// check or be found stale or damaged (and then built again) before any use: a
// seek never finds a wrong record.
//
// ZUX_KILL_ROUNDS sets the number of kills (100 by default; CI runs fewer).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "helpers.hpp"
#include "ntx_walker.hpp"
#include "platform/xbase/area.hpp"
#include "support/run_command.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace zux::xbase;
using zux::eval::Value;

namespace {

// The third leaves blank records out: an append marks it only when the record's
// values are written.
const char* kIndexes[3][3] = {
    {"T1.NTX", "FIELD->K", ""}, {"T2.NTX", "FIELD->N", ""}, {"T3.NTX", "FIELD->N", "!EMPTY(FIELD->K)"}};

IndexOptions indexOptions(const char* const* ix) {
  IndexOptions o{.key = compileExpression(ix[1])};
  if (*ix[2]) o.forCond = compileExpression(ix[2]);
  return o;
}
constexpr uint32_t kMaxRecords = 2500;

struct Values {
  std::string k;  // trimmed; empty for a blank record
  long n = 0;
  friend bool operator==(const Values&, const Values&) = default;
};

std::string memoFor(const std::string& k) { return k.empty() ? std::string() : "memo " + k + std::string(k.size() * 37 % 700, '+'); }

int rounds() {
  const char* e = std::getenv("ZUX_KILL_ROUNDS");
  int n = e ? std::atoi(e) : 0;
  return n > 0 ? n : 100;
}

// --- the writer (in the child) -------------------------------------------------
// Reports go to the parent one line each: "A k n" an append about to be made, "U r
// k n" an update about to be made, "D r k n" committed.
class Writer {
 public:
  Writer(const xbtest::TempDir& d, int fd, unsigned seed) : d_(d), fd_(fd), rng_(seed) {}

  void say(const std::string& line) {
    std::string l = line + "\n";
    (void)!::write(fd_, l.data(), l.size());
  }

  Area& open(Workspace& ws, Share share, bool indexes = true) {
    Area& a = ws.use(d_ / "T.DBF", {.share = share});
    if (indexes)
      for (auto& ix : kIndexes) a.addIndex(d_ / ix[0]);
    return a;
  }

  void fill(Area& a, const std::string& k, long n) {
    a.put("K", Value(k));
    a.put("N", Value(double(n)));
    a.put("OPIS", Value(memoFor(k)));
  }

  std::string key() { return "W" + std::to_string(::getpid() % 100000) + "-" + std::to_string(seq_++); }

  [[noreturn]] void run(int kind) {
    Workspace ws;
    bool shared = kind == 0 || kind == 2 || kind == 5;
    Area& a = open(ws, shared ? Share::Shared : Share::Exclusive, kind != 4);
    say("R");
    for (;;) {
      bool grow = a.recCount() < kMaxRecords;
      if ((kind == 0 || kind == 1) && grow) {
        std::vector<std::pair<std::string, long>> batch;
        int each = kind == 0 ? 1 : 4;
        for (int i = 0; i < each; ++i) {
          std::string k = key();
          long n = long(rng_() % 100000);
          say("A " + k + " " + std::to_string(n));
          while (!a.append()) std::this_thread::yield();
          fill(a, k, n);
          batch.push_back({k, n});
          if (kind == 1) done_.push_back("D " + std::to_string(a.recno()) + " " + k + " " + std::to_string(n));
        }
        if (kind == 0) {
          uint32_t r = a.recno();
          a.unlock();
          say("D " + std::to_string(r) + " " + batch[0].first + " " + std::to_string(batch[0].second));
        } else {
          a.commit();
          for (auto& l : done_) say(l);
          done_.clear();
        }
      } else if (kind == 5) {
        // Many records under the whole-file lock, the keys written at the unlock.
        while (!a.lockFile()) std::this_thread::yield();
        uint32_t count = a.recCount();
        for (int i = 0; i < 40 && count > 0; ++i) {
          uint32_t r = 1 + uint32_t(rng_() % count);
          std::string k = key();
          long n = long(rng_() % 100000);
          say("U " + std::to_string(r) + " " + k + " " + std::to_string(n));
          a.goTo(r);
          fill(a, k, n);
          done_.push_back("D " + std::to_string(r) + " " + k + " " + std::to_string(n));
        }
        a.unlock();
        for (auto& l : done_) say(l);
        done_.clear();
      } else if (kind == 4) {
        const char* const* ix = kIndexes[rng_() % 3];
        a.createIndex(d_ / ix[0], indexOptions(ix));
        a.clearIndexes();
      } else {
        // Updates: a few records at a time, committed together.
        int each = shared ? 1 : 3;
        uint32_t count = a.recCount();
        for (int i = 0; i < each && count > 0; ++i) {
          uint32_t r = 1 + uint32_t(rng_() % count);
          std::string k = key();
          long n = long(rng_() % 100000);
          say("U " + std::to_string(r) + " " + k + " " + std::to_string(n));
          a.goTo(r);
          if (shared)
            while (!a.lockRecord()) std::this_thread::yield();
          fill(a, k, n);
          done_.push_back("D " + std::to_string(r) + " " + k + " " + std::to_string(n));
        }
        if (shared) a.unlock();
        else a.commit();
        for (auto& l : done_) say(l);
        done_.clear();
      }
    }
  }

 private:
  const xbtest::TempDir& d_;
  int fd_;
  std::mt19937 rng_;
  long seq_ = 0;
  std::vector<std::string> done_;
};

// --- the parent ---------------------------------------------------------------------
struct Book {
  std::map<uint32_t, Values> committed;                 // by record
  std::map<uint32_t, std::vector<Values>> maybe;        // updates under way
  std::set<std::string> appending;                      // appends under way (keys)

  void apply(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line cut short by the kill
      std::istringstream l(line);
      char c = 0;
      l >> c;
      if (c == 'A') {
        Values v;
        l >> v.k >> v.n;
        appending.insert(v.k);
      } else if (c == 'U') {
        uint32_t r;
        Values v;
        l >> r >> v.k >> v.n;
        maybe[r].push_back(v);
      } else if (c == 'D') {
        uint32_t r;
        Values v;
        l >> r >> v.k >> v.n;
        committed[r] = v;
        // A batch may change one record twice: its later value is still a maybe.
        auto& m = maybe[r];
        auto at = std::find(m.begin(), m.end(), v);
        m.erase(m.begin(), at == m.end() ? m.end() : at + 1);
        if (m.empty()) maybe.erase(r);
        appending.erase(v.k);
      }
    }
  }
};

Values valuesOf(Area& a) {
  std::string k = a.get("K").text();
  while (!k.empty() && k.back() == ' ') k.pop_back();
  return {k, long(a.get("N").number())};
}

TEST(Kill, WritersKilledAtRandomLeaveTablesWholeAndIndexesRightOrRebuilt) {
  xbtest::TempDir d;
  Workspace::create(d / "T.DBF", {{"K", 'C', 14, 0}, {"N", 'N', 8, 0}, {"OPIS", 'M', 10, 0}});
  {
    Area& a = workspace().use(d / "T.DBF", {.share = Share::Exclusive});
    for (auto& ix : kIndexes) a.createIndex(d / ix[0], indexOptions(ix));
    workspace().closeAll();
  }
  int repairs = 0;
  setNoticeHook([&](const std::string&) { ++repairs; });
  Book book;
  std::mt19937 rng(20240131);
  int rebuilt = 0, kills = 0;
  std::map<int, int> byKind;
  const int n = rounds();
  for (int round = 0; round < n; ++round) {
    int kind = round % 6;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    unsigned seed = unsigned(rng());
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      try {
        Writer(d, fds[1], seed).run(kind);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", kind, e.what());
      }
      ::_exit(3);
    }
    ::close(fds[1]);
    // Once the writer has its table open, let it work for a moment, then kill it.
    std::string got;
    char c;
    while (got.find("R\n") == std::string::npos && ::read(fds[0], &c, 1) == 1) got += c;
    std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 15000));
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the writer ended by itself in round " << round;
    ++kills;
    ++byKind[kind];
    char buf[4096];
    ssize_t r;
    while ((r = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, std::size_t(r));
    ::close(fds[0]);
    book.apply(got.substr(got.find("R\n") + 2));

    // The table opens with every committed record as committed.
    Area& a = workspace().use(d / "T.DBF", {.share = Share::Exclusive});
    uint32_t count = a.recCount();
    ASSERT_GE(count, book.committed.empty() ? 0u : book.committed.rbegin()->first) << "round " << round;
    for (uint32_t rec = 1; rec <= count; ++rec) {
      a.goTo(rec);
      Values v = valuesOf(a);
      auto it = book.committed.find(rec);
      bool ok = it != book.committed.end() && it->second == v;
      if (!ok && book.maybe.count(rec))
        for (auto& m : book.maybe[rec]) ok = ok || m == v;
      if (!ok && it == book.committed.end()) ok = v.k.empty() || book.appending.count(v.k);
      ASSERT_TRUE(ok) << "round " << round << " kind " << kind << " record " << rec << ": " << v.k << " " << v.n;
      std::string memo = a.get("OPIS").text();
      ASSERT_TRUE(memo == memoFor(v.k) || (memo.empty() && (book.appending.count(v.k) || book.maybe.count(rec))))
          << "round " << round << " record " << rec << " memo of " << v.k << ": [" << memo.substr(0, 40) << "] "
          << memo.size() << " want " << memoFor(v.k).size();
      book.committed[rec] = v;  // what is there is the starting point of the next round
    }
    book.maybe.clear();
    book.appending.clear();

    // Each index passes the check, or is seen to be stale or damaged before use.
    for (auto& ix : kIndexes) {
      std::string problem = indexProblem(d / ix[0]);
      if (!problem.empty()) {
        ++rebuilt;
        a.createIndex(d / ix[0], indexOptions(ix));
        a.clearIndexes();
      }
    }
    for (auto& ix : kIndexes) a.addIndex(d / ix[0]);
    std::size_t filled = 0;
    for (uint32_t rec = 1; rec <= count; ++rec) filled += !book.committed[rec].k.empty();
    for (int o = 1; o <= 3; ++o) {
      IndexCheck chk = a.checkIndex(o);
      ASSERT_TRUE(chk.ok) << "round " << round << " kind " << kind << ": " << chk.problem;
      EXPECT_EQ(ntxwalk::read(d / kIndexes[o - 1][0]).items.size(), *kIndexes[o - 1][2] ? filled : std::size_t(count));
    }
    // Seeks find the records they should.
    a.setOrder(1);
    for (uint32_t rec = 1; rec <= count; rec += 7) {
      const Values& v = book.committed[rec];
      if (v.k.empty()) continue;
      ASSERT_TRUE(a.seek(Value(v.k))) << v.k;
      ASSERT_EQ(valuesOf(a).k, v.k);
    }
    workspace().closeAll();
  }
  setNoticeHook(nullptr);
  EXPECT_EQ(kills, n);
  EXPECT_EQ(repairs, 0) << "a header counted records that were not written";
  std::printf("%d kills (%d shared appends, %d exclusive appends, %d shared and %d exclusive updates, %d updates "
              "under the file lock, %d rebuilds); %d indexes built again\n",
              kills, byKind[0], byKind[1], byKind[2], byKind[3], byKind[5], byKind[4], rebuilt);
}

// A shared writer killed half way through writing one change's index pages: the
// file size limit stops it at the first page past the index's end (the new page
// of the first split), after the page before it was written and before the
// header. The change marker raised before the record was written stays up: the
// index is found stale before any use, and built again it holds every record.
TEST(Kill, ASharedWriterKilledBetweenAnIndexsPagesAndItsHeaderLeavesItToBeBuiltAgain) {
  xbtest::TempDir d;
  const std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  Workspace::create(dbf, {{"K", 'C', 8, 0}});
  {
    Area& a = workspace().use(dbf, {.share = Share::Exclusive});
    a.createIndex(ntx, {.key = compileExpression("FIELD->K")});
    workspace().closeAll();
  }
  const rlim_t limit = rlim_t(std::filesystem::file_size(ntx));  // the header and an empty root
  const int perPage = ntxMaxKeys(8);
  pid_t pid = ::fork();
  if (pid == 0) {
    Workspace ws;
    Area& a = ws.use(dbf, {.share = Share::Shared});
    a.addIndex(ntx);
    struct rlimit rl = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    for (int i = 0; i < 2 * perPage; ++i) {
      if (!a.append()) ::_exit(2);
      a.put("K", Value("K" + std::to_string(100000 + i)));
      a.unlock();
    }
    ::_exit(0);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGXFSZ) << "writer status " << st;
  EXPECT_NE(indexProblem(ntx), "");
  Area& a = workspace().use(dbf, {.share = Share::Exclusive});
  ASSERT_EQ(a.recCount(), uint32_t(perPage + 1));  // killed at the key that did not fit the root
  a.createIndex(ntx, {.key = compileExpression("FIELD->K")});
  for (int i = 0; i <= perPage; ++i) {
    ASSERT_TRUE(a.seek(Value("K" + std::to_string(100000 + i)))) << i;
    EXPECT_EQ(a.recno(), uint32_t(i + 1));
  }
  EXPECT_EQ(ntxwalk::read(ntx).items.size(), std::size_t(perPage + 1));
  workspace().closeAll();
}

// A shared writer killed after appending a record and before writing its values
// leaves a blank record, as if that had been committed. An index whose condition
// leaves a blank record out is right as it stands; every other one (no condition,
// a condition that takes a blank record or cannot be worked out on one) is found
// stale before any use.
TEST(Kill, ASharedWriterKilledAfterAnAppendLeavesStaleOnlyTheIndexesTakingTheBlankRecord) {
  struct Case {
    const char* file;
    const char* forText;
    bool stale;
  };
  const Case cases[] = {
      {"ALL.NTX", "", true},
      {"FILLED.NTX", "!EMPTY(FIELD->K)", false},
      {"BLANK.NTX", "EMPTY(FIELD->K)", true},
      {"FAILS.NTX", "100 / VAL(FIELD->K) > 0", true},
  };
  xbtest::TempDir d;
  const std::string dbf = d / "T.DBF";
  Workspace::create(dbf, {{"K", 'C', 8, 0}});
  {
    Area& a = workspace().use(dbf, {.share = Share::Exclusive});
    for (const Case& c : cases) {
      IndexOptions o{.key = compileExpression("FIELD->K")};
      if (*c.forText) o.forCond = compileExpression(c.forText);
      a.createIndex(d / c.file, o);
    }
    workspace().closeAll();
  }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Workspace ws;
    Area& a = ws.use(dbf, {.share = Share::Shared});
    for (const Case& c : cases) a.addIndex(d / c.file);
    if (!a.append()) ::_exit(2);
    a.put("K", Value("1"));
    a.unlock();
    if (!a.append()) ::_exit(2);
    (void)!::write(fds[1], "R", 1);
    for (;;) ::pause();
  }
  ::close(fds[1]);
  char c = 0;
  ASSERT_EQ(::read(fds[0], &c, 1), 1);
  ::close(fds[0]);
  ::kill(pid, SIGKILL);
  int st = 0;
  ::waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFSIGNALED(st)) << "writer status " << st;
  for (const Case& k : cases) EXPECT_EQ(!indexProblem(d / k.file).empty(), k.stale) << k.file;
  Area& a = workspace().use(dbf, {.share = Share::Exclusive});
  ASSERT_EQ(a.recCount(), 2u);
  a.goTo(2);
  EXPECT_EQ(a.get("K").text(), std::string(8, ' '));
  a.addIndex(d / "FILLED.NTX");
  IndexCheck chk = a.checkIndex(1);
  EXPECT_TRUE(chk.ok) << chk.problem;
  EXPECT_EQ(chk.keys, 1);
  workspace().closeAll();
}

// What python3-dbf reads of the table: its count, then K of each record (`want`
// when the reader is not installed).
std::string readByPythonDbf(const xbtest::TempDir& d, const std::string& want) {
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) return want;
  const std::string script = d / "read.py";
  std::ofstream(script) << "import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                           "t.open(dbf.READ_ONLY)\n"
                           "print(len(t), ' '.join(r.k.strip() for r in t))\n"
                           "t.close()\n";
  return zux::testing::runCommand("/usr/bin/python3 " + script + " " + (d / "T.DBF") + " 2>&1", &rc);
}

// Ten records with their memos and three indexes; a writer of its own process,
// holding the table as `share` says, runs `append`, which calls `killNow` while
// what it began is still open (a run not ended), and is killed there; then
// python3-dbf and this engine must find the ten records as they were, the
// changed indexes stale and built again, and the next append record 11.
using KillNow = std::function<void()>;
void expectKilledAppendsLeaveTheTableAsBefore(Share share, const std::function<void(Area&, const KillNow&)>& append) {
  xbtest::TempDir d;
  const std::string dbf = d / "T.DBF";
  Workspace::create(dbf, {{"K", 'C', 14, 0}, {"N", 'N', 8, 0}, {"OPIS", 'M', 10, 0}});
  std::string before;  // K of the records before the run
  {
    Area& a = workspace().use(dbf, {.share = Share::Exclusive});
    for (int i = 1; i <= 10; ++i) {
      a.append();
      a.put("K", Value("OLD" + std::to_string(i)));
      a.put("N", Value(double(i)));
      a.put("OPIS", Value(memoFor("OLD" + std::to_string(i))));
      before += " OLD" + std::to_string(i);
    }
    for (auto& ix : kIndexes) a.createIndex(d / ix[0], indexOptions(ix));
    workspace().closeAll();
  }
  const auto sizeBefore = std::filesystem::file_size(dbf);
  int repairs = 0;
  setNoticeHook([&](const std::string&) { ++repairs; });
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Workspace ws;
    Area& a = ws.use(dbf, {.share = share});
    for (auto& ix : kIndexes) a.addIndex(d / ix[0]);
    append(a, [&] {
      (void)!::write(fds[1], "R", 1);
      for (;;) ::pause();
    });
    ::_exit(3);
  }
  ::close(fds[1]);
  char c = 0;
  ASSERT_EQ(::read(fds[0], &c, 1), 1);
  ::close(fds[0]);
  // Part of the new records is in the file already, past those the header counts.
  EXPECT_GT(std::filesystem::file_size(dbf), sizeBefore + 16384);
  ::kill(pid, SIGKILL);
  int st = 0;
  ::waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFSIGNALED(st)) << "writer status " << st;
  EXPECT_EQ(readByPythonDbf(d, "10" + before + "\n"), "10" + before + "\n");
  {
    Area& a = workspace().use(dbf, {.share = Share::Exclusive});
    ASSERT_EQ(a.recCount(), 10u);
    for (auto& ix : kIndexes) {
      // The first new record changed every index (none leaves a blank record
      // out and a record's values came in); each is stale.
      EXPECT_NE(indexProblem(d / ix[0]), "") << ix[0];
      a.createIndex(d / ix[0], indexOptions(ix));
      a.clearIndexes();
    }
    workspace().closeAll();
  }
  EXPECT_EQ(repairs, 0);
  setNoticeHook(nullptr);
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  for (auto& ix : kIndexes) a.addIndex(d / ix[0]);
  ASSERT_TRUE(a.append());
  EXPECT_EQ(a.recno(), 11u);
  a.put("K", Value(std::string("AFTER")));
  a.put("N", Value(11.0));
  a.unlock();
  for (int o = 1; o <= 3; ++o) {
    IndexCheck chk = a.checkIndex(o);
    EXPECT_TRUE(chk.ok) << chk.problem;
    EXPECT_EQ(chk.keys, 11);
  }
  for (uint32_t r = 1; r <= 10; ++r) {
    a.goTo(r);
    EXPECT_EQ(valuesOf(a), (Values{"OLD" + std::to_string(r), long(r)}));
    EXPECT_EQ(a.get("OPIS").text(), memoFor("OLD" + std::to_string(r)));
  }
  workspace().closeAll();
  EXPECT_EQ(readByPythonDbf(d, "11" + before + " AFTER\n"), "11" + before + " AFTER\n");
}

// A shared writer holding the whole table, killed in the middle of a run of
// appends whose first records have already reached the file: the header still
// counts the records before the run, so the table opens as it was (no record
// half there, nothing to mend), the indexes the run changed are found stale and
// built again, and the next append follows the old records. Python3-dbf reads the
// same table.
TEST(Kill, ARunOfAppendsUnderTheFileLockKilledLeavesTheTableAsBeforeTheRun) {
  expectKilledAppendsLeaveTheTableAsBefore(Share::Shared, [](Area& a, const KillNow& killNow) {
    if (!a.lockFile()) ::_exit(2);
    Area::AppendRun run(a);
    for (int i = 1; i <= 4000; ++i) {
      if (!a.append()) ::_exit(2);
      a.put("K", Value("NEW" + std::to_string(i)));
      a.put("N", Value(double(i)));
      if (i % 100 == 0) a.put("OPIS", Value(memoFor("NEW" + std::to_string(i))));
    }
    killNow();
  });
}

// An exclusive writer killed after records appended together (one write of
// many, in a run) have partly reached the file, before the sync: the header
// still counts the records before them, so python3-dbf and this engine read the
// table as it was, no record half there and nothing to mend; the indexes the
// append marked are found stale and built again, and the next append follows
// the old records.
TEST(Kill, RecordsAppendedTogetherKilledBeforeTheSyncLeaveTheTableAsBefore) {
  expectKilledAppendsLeaveTheTableAsBefore(Share::Exclusive, [](Area& a, const KillNow& killNow) {
    Area::AppendRun run(a);
    const std::size_t length = a.recordLength();
    std::vector<char> records(4000 * length, ' ');
    for (std::size_t i = 0; i < 4000; ++i) {
      a.putInto(records.data() + i * length, 1, Value("NEW" + std::to_string(i + 1)));
      a.putInto(records.data() + i * length, 2, Value(double(i + 1)));
    }
    if (a.appendRecords(records.data(), 4000) != 4000) ::_exit(2);
    killNow();
  });
}

}  // namespace

// Several indexes built from one read of the table and killed part way, at the
// moments that matter (a new file written but not yet renamed; the first index
// renamed, the others not) and at random: each index file is then either its old
// file or the whole new one, byte for byte.
TEST(Kill, ARebuildOfSeveralIndexesKilledLeavesEachIndexOldOrWhollyNew) {
  xbtest::TempDir d;
  namespace fs = std::filesystem;
  const std::string dbf = d / "T.DBF";
  Workspace::create(dbf, {{"K", 'C', 10, 0}, {"N", 'N', 8, 0}});
  {
    Area& a = workspace().use(dbf, {.share = Share::Exclusive});
    std::mt19937 rng(5);
    for (int i = 0; i < 20000; ++i) {
      ASSERT_TRUE(a.append());
      a.put("K", Value("K" + std::to_string(rng() % 5000)));
      a.put("N", Value(double(rng() % 100000)));
    }
    workspace().closeAll();
  }
  using Set = std::vector<std::pair<std::string, IndexOptions>>;
  auto set = [&](const std::string& folder, bool second) {
    Set s;
    auto at = [&](const char* f) { return folder.empty() ? d / f : (fs::path(folder) / f).string(); };
    if (!second) {
      s.push_back({at("I1.NTX"), {.key = compileExpression("K")}});
      s.push_back({at("I2.NTX"), {.key = compileExpression("N")}});
      s.push_back({at("I3.NTX"), {.key = compileExpression("K+STR(N,8)")}});
    } else {
      s.push_back({at("I1.NTX"), {.key = compileExpression("UPPER(K)"), .descending = true}});
      s.push_back({at("I2.NTX"), {.key = compileExpression("N"), .forCond = compileExpression("N % 2 == 0")}});
      s.push_back({at("I3.NTX"), {.key = compileExpression("STR(N,8)+K"), .unique = true}});
    }
    return s;
  };
  // The whole files of both sets, each built alone over a copy of the table.
  std::vector<std::string> whole[2];
  for (int k = 0; k < 2; ++k) {
    fs::path ref = d.path() / ("ref" + std::to_string(k));
    fs::create_directories(ref);
    fs::copy_file(dbf, ref / "T.DBF");
    Area& a = workspace().use((ref / "T.DBF").string(), {.share = Share::Exclusive});
    for (auto& [file, opt] : set(ref.string(), k == 1)) {
      a.createIndex(file, opt);
      whole[k].push_back(xbtest::readFile(file));
    }
    workspace().closeAll();
  }
  {
    Area& a = workspace().use(dbf, {.share = Share::Exclusive});
    a.createIndexes(set("", false));
    workspace().closeAll();
  }
  // Builds the other set, or the two in turn for ever; killed by the crash point
  // or by the parent.
  auto child = [&](const char* point, bool second, int delayUs) {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (point) ::setenv("ZUX_CRASH_POINT", point, 1);
      try {
        Workspace ws;
        Area& a = ws.use(dbf, {.share = Share::Exclusive});
        for (bool s = second;; s = !s) a.createIndexes(set("", s));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "builder: %s\n", e.what());
      }
      ::_exit(3);
    }
    if (delayUs > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      ::kill(pid, SIGKILL);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFSIGNALED(st);
  };
  auto which = [&](int i) {
    std::string now = xbtest::readFile(d / ("I" + std::to_string(i + 1) + ".NTX"));
    return now == whole[0][std::size_t(i)] ? 0 : now == whole[1][std::size_t(i)] ? 1 : -1;
  };
  ASSERT_TRUE(child("index.before_rename", true, 0));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(which(i), 0) << i;
  ASSERT_TRUE(child("index.renamed", true, 0));
  EXPECT_EQ(which(0), 1);
  EXPECT_EQ(which(1), 0);
  EXPECT_EQ(which(2), 0);
  std::mt19937 rng(99);
  const int n = std::max(10, rounds() / 5);
  int mixed = 0;
  for (int round = 0; round < n; ++round) {
    ASSERT_TRUE(child(nullptr, round % 2 == 0, 500 + int(rng() % 40000))) << round;
    std::set<int> seen;
    for (int i = 0; i < 3; ++i) {
      int w = which(i);
      ASSERT_NE(w, -1) << "round " << round << " index " << i + 1;
      seen.insert(w);
    }
    mixed += seen.size() > 1;
  }
  // The files open and hold the table's keys, whichever they are.
  Area& a = workspace().use(dbf, {.share = Share::Exclusive});
  for (int i = 1; i <= 3; ++i) a.addIndex(d / ("I" + std::to_string(i) + ".NTX"));
  for (int o = 1; o <= 3; ++o) {
    IndexCheck chk = a.checkIndex(o);
    EXPECT_TRUE(chk.ok) << chk.problem;
  }
  std::printf("%d kills, %d of them between the indexes of one build\n", n, mixed);
}
