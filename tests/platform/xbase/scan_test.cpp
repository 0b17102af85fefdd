// Scans of a shared table in index order: the records the next steps come to
// are read together, a buffer at a time. The scan must go exactly as the plain
// steps go (deleted records, filters, seeks with a limit, descending indexes,
// steps of more than one, the edges), and what another program or another work
// area changes, appends or cuts off must be there by the next buffer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "helpers.hpp"
#include "ntx_walker.hpp"
#include "platform/xbase/area.hpp"
#include "support/fork_child.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace zux::xbase;
using zux::eval::Value;

namespace {

constexpr int kRecords = 3000;

// Keys scattered over the records (pairs of equal keys among them): in index
// order the steps jump all over the file.
std::string keyOf(int i) {
  char k[16];
  std::snprintf(k, sizeof k, "R%06d", ((i * 7919) % 3001) / 2);
  return k;
}

// Keys mostly in the records' order, as a table written in key order and then
// added to: of every 50 records the 20th to the 39th sort after all the others.
// In index order a buffer's records then lie in runs of 30 with gaps of 20
// between (a run each, the records being wide), filling most of their span and
// reaching the file's end; the moved ones come last, in runs of 20 with gaps of
// 30.
std::string nearOrderKey(int i) {
  char k[16];
  std::snprintf(k, sizeof k, "%c%06d", i % 50 >= 20 && i % 50 < 40 ? 'Z' : 'A', i);
  return k;
}

// Keys that take every 16th record in turn: in index order (the records being
// wide) a buffer's records lie far apart in the file, read from its mapping.
std::string strideKey(int i) {
  char k[16];
  std::snprintf(k, sizeof k, "S%02d%05d", i % 16, i);
  return k;
}

void makeScattered(const std::string& dbf, const std::string& ntx, bool descending, int deleteEvery,
                   std::string (*key)(int) = keyOf) {
  // The records of the other layouts are wide, so that a gap of 16 or 20 of them
  // is a gap between the buffer's reads.
  if (key == keyOf) Workspace::create(dbf, {{"K", 'C', 8, 0}, {"N", 'N', 8, 0}});
  else Workspace::create(dbf, {{"K", 'C', 8, 0}, {"N", 'N', 8, 0}, {"W", 'C', 240, 0}});
  Workspace ws;
  Area& a = ws.use(dbf, {.share = Share::Exclusive});
  for (int i = 1; i <= kRecords; ++i) {
    a.append();
    a.put("K", Value(key(i)));
    if (key != keyOf) a.put("W", Value(key(i) + std::string(200, char('a' + i % 26))));
    a.put("N", Value(double(i)));
    if (deleteEvery && i % deleteEvery == 0) a.deleteRecord();
  }
  a.createIndex(ntx, {.key = compileExpression("FIELD->K"), .descending = descending});
}

// The scattered table of a fresh folder, opened shared with its index.
Area& openScattered(const xbtest::TempDir& d, bool descending = false, int deleteEvery = 0,
                    std::string (*key)(int) = keyOf) {
  makeScattered(d / "T.DBF", d / "T.NTX", descending, deleteEvery, key);
  Area& a = workspace().use(d / "T.DBF", {.share = Share::Shared});
  a.addIndex(d / "T.NTX");
  return a;
}

// Long enough for the buffer of records and the index pages read under the
// semaphore to be given up.
void pastTheBuffer() { std::this_thread::sleep_for(kAheadTime + kBatchTime + std::chrono::milliseconds(30)); }

using Visits = std::vector<std::pair<uint32_t, double>>;

// A plain walk of the table as it is now, from the record after `recno` on.
Visits walkAfter(Area& a, uint32_t recno) {
  Visits now;
  bool after = false;
  for (a.goTop(); !a.eof(); a.skip()) {
    if (after) now.emplace_back(a.recno(), a.get("N").number());
    after = after || a.recno() == recno;
  }
  return now;
}

struct Case {
  const char* name;
  bool descending = false;
  int deleteEvery = 0;
  bool filter = false;
  const char* seek = nullptr;  // soft seek instead of the top
  long limit = 0;              // steps at most (0: to the end)
  long step = 1;
  std::string (*key)(int) = keyOf;
};

// The records a walk visits, then where steps back from the end and the top land.
Visits walk(Area& a, const Case& c, bool scan) {
  Visits v;
  {
    std::optional<Area::Scan> s;
    if (scan) s.emplace(a);
    if (c.seek) a.seek(Value(std::string(c.seek)), true);
    else a.goTop();
    for (long i = 0; !a.eof() && (c.limit == 0 || i < c.limit); ++i) {
      v.emplace_back(a.recno(), a.get("N").number());
      a.skip(c.step);
    }
    v.emplace_back(a.eof() ? 0 : a.recno(), -1);
    while (!a.eof()) a.skip(c.step);
    a.skip(-1);
    v.emplace_back(a.recno(), a.bof() ? -2 : -3);
    a.goTop();
    a.skip(-1);
    v.emplace_back(a.recno(), a.bof() ? -2 : -3);
  }
  return v;
}

TEST(Scan, InIndexOrderVisitsWhatThePlainStepsVisit) {
  const Case cases[] = {
      {"whole index"},
      {"descending", true},
      {"deleted records hidden", false, 3},
      {"deleted records in a descending index", true, 2},
      {"filter", false, 0, true},
      {"filter and deleted records", false, 4, true},
      {"from a key, a limited run", false, 0, false, "R000700", 250},
      {"from a key past the last", false, 0, false, "S"},
      {"from a key of a descending index", true, 0, false, "R000900", 400},
      {"steps of three", false, 5, false, nullptr, 0, 3},
      {"keys near the records' order", false, 0, false, nullptr, 0, 1, nearOrderKey},
      {"near order, descending", true, 0, false, nullptr, 0, 1, nearOrderKey},
      {"near order, deleted records hidden", false, 3, false, nullptr, 0, 1, nearOrderKey},
      {"near order, filter", false, 0, true, nullptr, 0, 1, nearOrderKey},
      {"near order, from a key, a limited run", false, 0, false, "A000777", 300, 1, nearOrderKey},
      {"near order, steps of three", false, 0, false, nullptr, 0, 3, nearOrderKey},
      {"keys taking every 16th record", false, 5, false, nullptr, 0, 1, strideKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xbtest::TempDir d;
    Area& a = openScattered(d, c.descending, c.deleteEvery, c.key);
    if (c.filter)
      a.setFilter(xbtest::fx("N % 7 != 0", [] { return Value(int(workspace().area().get("N").number()) % 7 != 0); }));
    Visits plain = walk(a, c, false);
    Visits scanned = walk(a, c, true);
    EXPECT_GE(plain.size(), 3u);
    EXPECT_EQ(scanned, plain);
    workspace().closeAll();
  }
}

// What the other program (or another work area) does while the scan is paused.
enum class Change { Value, Delete, MoveKey, Append };

bool applyChange(Area& b, Change what, uint32_t target) {
  if (what == Change::Append) return b.append();  // its key is put by the caller
  b.goTo(target);
  if (!b.lockRecord()) return false;
  if (what == Change::Value) b.put("N", Value(-7.0));
  if (what == Change::Delete) b.deleteRecord();
  if (what == Change::MoveKey) b.put("K", Value(std::string("R000000")));
  return true;
}

// The other program's or area's change of records the scan has read ahead (the
// next in the index) is seen by the next buffer: after the pause the rest of the
// scan is what a plain walk of the table as it is now visits after the same place.
TEST(Scan, InIndexOrderAnotherProgramsChangeIsSeenByTheNextBuffer) {
  struct Who {
    const char* name;
    bool process;
  };
  const std::pair<const char*, Change> changes[] = {
      {"a value", Change::Value}, {"a deletion", Change::Delete}, {"a key moved back", Change::MoveKey},
      {"an append", Change::Append}};
  for (auto key : {keyOf, nearOrderKey})
  for (const Who& who : {Who{"another program", true}, Who{"another work area", false}}) {
    for (const auto& [name, what] : changes) {
      SCOPED_TRACE(std::string(who.name) + ": " + name + (key == keyOf ? "" : ", keys near the records' order"));
      xbtest::TempDir d;
      std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
      makeScattered(dbf, ntx, false, 0, key);
      Visits before;
      {
        Workspace ws;
        Area& a = ws.use(dbf, {.share = Share::Shared});
        a.addIndex(ntx);
        for (a.goTop(); !a.eof(); a.skip()) before.emplace_back(a.recno(), a.get("N").number());
      }
      // Paused on the 40th entry; the change is to the 3rd one after it, whose key
      // an appended record takes as well (equal keys go by record number: it comes
      // after the last of them).
      const uint32_t target = before[42].first;
      const std::string targetKey = key(int(target));
      auto change = [&, what = what](Area& b) {
        if (!applyChange(b, what, target)) return false;
        if (what == Change::Append) b.put("K", Value(targetKey));
        b.unlock();
        return true;
      };
      std::optional<zux::testing::Child> other;
      if (who.process)
        other.emplace(std::vector<std::function<bool()>>{[&] {
          Area& b = workspace().use(dbf, {.share = Share::Shared});
          b.addIndex(ntx);
          bool ok = change(b);
          workspace().closeAll();
          return ok;
        }});
      // Opened after the other program started: it has nothing of ours open.
      Area& a = workspace().use(dbf, {.share = Share::Shared});
      a.addIndex(ntx);
      Visits seen;
      {
        Area::Scan scan(a);
        a.goTop();
        for (int i = 0; i < 40; ++i) a.skip();
        ASSERT_EQ(a.recno(), before[40].first);
        if (other) {
          ASSERT_TRUE(other->step());
        } else {
          Workspace ws;
          Area& b = ws.use(dbf, {.share = Share::Shared});
          b.addIndex(ntx);
          ASSERT_TRUE(change(b));
        }
        pastTheBuffer();
        for (a.skip(); !a.eof(); a.skip()) seen.emplace_back(a.recno(), a.get("N").number());
      }
      const Visits now = walkAfter(a, before[40].first);
      EXPECT_EQ(seen, now);
      EXPECT_NE(now, Visits(before.begin() + 41, before.end()));  // the change is in what is left
      workspace().closeAll();
    }
  }
}

// This area's own change of a record the scan read ahead drops the buffer at once.
TEST(Scan, InIndexOrderOwnChangeAheadIsSeenAtOnce) {
  xbtest::TempDir d;
  Area& a = openScattered(d);
  Visits before;
  for (a.goTop(); !a.eof(); a.skip()) before.emplace_back(a.recno(), a.get("N").number());
  Area::Scan scan(a);
  a.goTop();
  a.skip(10);
  const uint32_t here = a.recno(), target = before[12].first;
  a.goTo(target);
  ASSERT_TRUE(a.lockRecord());
  a.put("N", Value(-12.0));
  a.unlock();
  a.goTo(here);
  a.skip(2);
  ASSERT_EQ(a.recno(), target);
  EXPECT_EQ(a.get("N").number(), -12.0);
  workspace().closeAll();
}

// What a walk from the top visited before an error stopped it, and the error.
struct Failure {
  Visits seen;
  int genCode = 0;
  std::string what;
};

// `midway` runs when the walk has made `pause` steps (never with -1).
Failure walkToError(Area& a, bool scan, int pause, const std::function<void()>& midway) {
  Failure r;
  try {
    std::optional<Area::Scan> s;
    if (scan) s.emplace(a);
    int i = 0;
    for (a.goTop(); !a.eof(); a.skip(), ++i) {
      if (i == pause) midway();
      r.seen.emplace_back(a.recno(), a.get("N").number());
    }
    ADD_FAILURE() << "the walk came to the end without an error";
  } catch (const zux::eval::RuntimeError& e) {
    r.genCode = e.error()->genCode;
    r.what = e.error()->description;
  }
  workspace().closeAll();
  return r;
}

void expectSameFailure(const Failure& plain, const Failure& scanned, std::size_t atLeast) {
  EXPECT_EQ(plain.genCode, zux::eval::EG_CORRUPTION);
  EXPECT_GT(plain.seen.size(), atLeast);
  EXPECT_EQ(scanned.seen, plain.seen);
  EXPECT_EQ(scanned.genCode, plain.genCode);
  EXPECT_EQ(scanned.what, plain.what);
}

// Another program cuts the table short under a scan in index order (the index
// still points past the new end): the scan visits the same records as the plain
// steps and stops on the same error at the same place.
TEST(Scan, InIndexOrderATableCutShortFailsAsThePlainStepsDo) {
  auto run = [](bool scan) {
    xbtest::TempDir d;
    const std::string dbf = d / "T.DBF";
    Area& a = openScattered(d);
    return walkToError(a, scan, 20, [&] {
      const int hdr = a.dbf()->headerLength(), len = a.dbf()->recordLength();
      EXPECT_EQ(::truncate(dbf.c_str(), off_t(hdr + len * (kRecords / 2))), 0);
      pastTheBuffer();
    });
  };
  Failure plain = run(false), scanned = run(true);
  expectSameFailure(plain, scanned, 20);
}

// Record bytes of the scattered table written as another program (the peer
// engines) writes them: no locks, no index.
void putRecordBytes(int fd, Area& a, uint32_t recno, const std::string& key, double n) {
  const int hdr = a.dbf()->headerLength(), len = a.dbf()->recordLength();
  char rec[64];
  std::snprintf(rec, sizeof rec, " %-8.8s%8.0f", key.c_str(), n);
  ASSERT_EQ(::pwrite(fd, rec, std::size_t(len), off_t(hdr) + off_t(len) * (recno - 1)), len);
}

// Another program grows the table far past where it ended when the scan began,
// or cuts it short and writes it again with other values, between two buffers
// of a scan in index order: the rest of the scan is what a plain walk of the
// table as it is now visits after the same place.
TEST(Scan, InIndexOrderATableGrownOrCutAndWrittenAgainIsReadAsItIsNow) {
  enum class How { Grown, CutAndWrittenAgain };
  for (How how : {How::Grown, How::CutAndWrittenAgain}) {
    SCOPED_TRACE(how == How::Grown ? "grown by two megabytes" : "cut short and written again");
    xbtest::TempDir d;
    const std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
    Area& a = openScattered(d);
    Visits before;
    for (a.goTop(); !a.eof(); a.skip()) before.emplace_back(a.recno(), a.get("N").number());
    Visits seen;
    {
      Area::Scan scan(a);
      a.goTop();
      for (int i = 0; i < 40; ++i) a.skip();
      ASSERT_EQ(a.recno(), before[40].first);
      const int fd = ::open(dbf.c_str(), O_RDWR);
      ASSERT_GE(fd, 0);
      if (how == How::Grown) {
        // Records without keys fill two megabytes; then a few with keys among
        // the ones still ahead are appended as usual, past all of that.
        const uint32_t bulk = (2u << 20) / uint32_t(a.dbf()->recordLength());
        for (uint32_t r = kRecords + 1; r <= kRecords + bulk; ++r) putRecordBytes(fd, a, r, "ZZZZZZZZ", double(r));
        unsigned char count[4];
        zux::xbase::put32(count, kRecords + bulk);
        ASSERT_EQ(::pwrite(fd, count, 4, 4), 4);
        Workspace ws;
        Area& b = ws.use(dbf, {.share = Share::Shared});
        b.addIndex(ntx);
        for (int k : {45, 300, 2000}) {
          ASSERT_TRUE(b.append());
          b.put("K", Value(keyOf(int(before[std::size_t(k)].first))));
          b.put("N", Value(-double(k)));
        }
        b.unlock();
      } else {
        const int hdr = a.dbf()->headerLength(), len = a.dbf()->recordLength();
        ASSERT_EQ(::ftruncate(fd, off_t(hdr + len * 100)), 0);
        for (uint32_t r = 101; r <= kRecords; ++r) putRecordBytes(fd, a, r, keyOf(int(r)), -double(r));
        const char end = 0x1A;
        ASSERT_EQ(::pwrite(fd, &end, 1, off_t(hdr) + off_t(len) * kRecords), 1);
      }
      ::close(fd);
      pastTheBuffer();
      for (a.skip(); !a.eof(); a.skip()) seen.emplace_back(a.recno(), a.get("N").number());
    }
    const Visits now = walkAfter(a, before[40].first);
    EXPECT_EQ(seen, now);
    EXPECT_NE(now, Visits(before.begin() + 41, before.end()));
    workspace().closeAll();
  }
}

volatile sig_atomic_t gTouching = 0;

// A mapped copy of bytes another program has cut off the file fails instead of
// ending the program; a fault anywhere else still goes to the program's own
// handler, put in before the engine mapped a table.
TEST(Scan, MappedCopyOfBytesCutOffFailsWithoutEndingTheProgram) {
  xbtest::TempDir d;
  Area& a = openScattered(d, false, 0, strideKey);
  const std::string path = d / "M.BIN";
  const long page = ::sysconf(_SC_PAGESIZE);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string bytes(std::size_t(page) * 3, 'x');
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
  auto* map = static_cast<const char*>(::mmap(nullptr, std::size_t(page) * 4, PROT_READ, MAP_SHARED, fd, 0));
  ASSERT_NE(map, MAP_FAILED);
  ASSERT_EQ(::ftruncate(fd, page), 0);
  EXPECT_EXIT(
      {
        std::signal(SIGBUS, [](int) { ::_exit(gTouching ? 42 : 43); });
        {
          Area::Scan scan(a);  // maps the table
          a.goTop();
          for (int i = 0; i < 10; ++i) a.skip();
        }
        char out[64];
        if (zux::xbase::copyFromMapping(out, map + 2 * page, sizeof out)) ::_exit(1);
        if (zux::xbase::copyFromMapping(out, map + page - 8, 16)) ::_exit(2);  // from the last page into the cut
        if (!zux::xbase::copyFromMapping(out, map + page - 32, 32) || std::string(out, 32) != std::string(32, 'x'))
          ::_exit(3);
        gTouching = 1;
        volatile char c = map[3 * page];  // not a copy of ours
        (void)c;
        ::_exit(0);
      },
      ::testing::ExitedWithCode(42), "");
  ::munmap(const_cast<char*>(map), std::size_t(page) * 4);
  ::close(fd);
}

// A table held exclusively read in its own order past the block cache: the walk
// sees the records as plain reads of the table do (deleted and blank records,
// windows of the file one after another), and this area's own changes ahead of
// it at once, whether still in the cache or already written out.
TEST(Scan, InRecordOrderOfATableHeldExclusivelySeesWhatPlainReadsSee) {
  xbtest::TempDir d;
  const std::string dbf = d / "R.DBF";
  constexpr int kMany = 20000;  // several windows of the file
  Workspace::create(dbf, {{"K", 'C', 8, 0}, {"N", 'N', 8, 0}});
  {
    Workspace ws;
    Area& a = ws.use(dbf, {.share = Share::Exclusive});
    for (int i = 1; i <= kMany; ++i) {
      a.append();
      if (i % 11 == 0) continue;  // blank
      a.put("K", Value(keyOf(i)));
      a.put("N", Value(double(i)));
      if (i % 7 == 0) a.deleteRecord();
    }
  }
  using Seen = std::vector<std::tuple<uint32_t, std::string, double, bool>>;
  auto here = [](Area& a) { return std::make_tuple(a.recno(), a.get("K").text(), a.get("N").number(), a.deleted()); };
  Seen walked;
  {
    Workspace ws;
    ShowDeleted all(ws);
    Area& a = ws.use(dbf, {.share = Share::Exclusive});
    for (a.goTop(); !a.eof(); a.skip()) {
      walked.push_back(here(a));
      const uint32_t r = a.recno();
      if (r == 300 || r == 9000) {  // a change ahead: left in the cache, or written out at once
        a.goTo(r + 10);
        a.put("N", Value(-double(r)));
        a.goTo(r + 4000);
        a.deleteRecord();
        if (r == 9000) a.commit();
        a.goTo(r);
      }
    }
  }
  Seen plain;
  {
    Workspace ws;
    ShowDeleted all(ws);
    Area& a = ws.use(dbf, {.share = Share::Shared});
    for (a.goTop(); !a.eof(); a.skip()) plain.push_back(here(a));
  }
  ASSERT_EQ(plain.size(), std::size_t(kMany));
  EXPECT_EQ(walked, plain);
  EXPECT_EQ(std::get<2>(plain[309]), -300.0);
  EXPECT_TRUE(std::get<3>(plain[4299]));
  EXPECT_EQ(std::get<2>(plain[9009]), -9000.0);
  EXPECT_EQ(std::get<1>(plain[10]), std::string(8, ' '));
}

// Walks of a table held exclusively in its own order step from the piece of the
// file at hand; they must land where the plain steps of the same table opened
// shared land: hidden and shown deleted records (runs of them, at the top, at the
// end, all of them), a filter, a related area positioned at every step, and the
// top, bottom, steps back and past the end.
TEST(Scan, InRecordOrderOfATableHeldExclusivelyStepsAsThePlainStepsDo) {
  struct Walk {
    const char* name;
    int records;
    std::function<bool(int)> deleted;  // by record number
    bool showDeleted = false;
    bool filter = false;
    bool relation = false;
  };
  const Walk walks[] = {
      {"every third deleted, hidden", 700, [](int i) { return i % 3 == 0; }},
      {"every third deleted, shown", 700, [](int i) { return i % 3 == 0; }, true},
      {"deleted at the top and a run at the end", 700, [](int i) { return i <= 5 || i > 640; }},
      {"every record deleted", 300, [](int) { return true; }},
      {"one record, deleted", 1, [](int) { return true; }},
      {"filter over deleted records", 700, [](int i) { return i % 4 == 1; }, false, true},
      {"filter, deleted shown", 700, [](int i) { return i % 4 == 1; }, true, true},
      {"related area", 700, [](int i) { return i % 5 == 0; }, false, false, true},
      {"empty table", 0, [](int) { return false; }},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.name);
    xbtest::TempDir d;
    const std::string dbf = d / "R.DBF", child = d / "C.DBF";
    Workspace::create(dbf, {{"K", 'C', 8, 0}, {"N", 'N', 8, 0}});
    Workspace::create(child, {{"M", 'N', 6, 0}});
    {
      Workspace ws;
      Area& a = ws.use(dbf, {.share = Share::Exclusive});
      for (int i = 1; i <= w.records; ++i) {
        a.append();
        a.put("K", Value(keyOf(i)));
        a.put("N", Value(double(i)));
        if (w.deleted(i)) a.deleteRecord();
      }
      ws.select(2);
      Area& c = ws.use(child, {.share = Share::Exclusive});
      for (int i = 1; i <= 50; ++i) {
        c.append();
        c.put("M", Value(double(i)));
      }
    }
    // Every position a user's walk comes to: forward to the end, a step past it,
    // back from the bottom, and before the top; with the related record's number.
    auto positions = [&](Share share) {
      Workspace ws;
      std::optional<ShowDeleted> all;
      if (w.showDeleted) all.emplace(ws);
      Area& a = ws.use(dbf, {.share = share});
      ws.select(2);
      Area& c = ws.use(child, {.share = share});
      ws.select(1);
      if (w.filter)
        a.setFilter(xbtest::fx("N % 7 != 3", [&ws] { return Value(int(ws.area(1).get("N").number()) % 7 != 3); }));
      if (w.relation) a.setRelation(2, xbtest::fx("N % 60", [&ws] { return Value(double(int(ws.area(1).get("N").number()) % 60)); }));
      std::vector<std::tuple<uint32_t, double, bool, bool, bool, uint32_t>> seen;
      auto here = [&] { seen.emplace_back(a.recno(), a.get("N").number(), a.deleted(), a.eof(), a.bof(), c.recno()); };
      for (a.goTop(); !a.eof(); a.skip()) here();
      here();
      a.skip();
      here();
      a.goBottom();
      here();
      for (int i = 0; i < 4 && !a.bof(); ++i) {
        a.skip(-1);
        here();
      }
      a.goTop();
      a.skip(-1);
      here();
      a.skip();
      here();
      return seen;
    };
    const auto plain = positions(Share::Shared);
    const auto stepped = positions(Share::Exclusive);
    EXPECT_GE(plain.size(), 5u);
    EXPECT_EQ(stepped, plain);
  }
}

// A walk of a table held exclusively reads the record at hand where the file's
// piece holds it. Whatever is done to that record must act on it as on a copy:
// a field put, the record deleted or recalled, fields copied into it (from
// itself and from another walk's record), an append at the end; on records at
// the edges of the pieces, the last record and records in between, with the
// change left in the cache or written out (the next piece is read from the file
// then). The other fields of a changed record stay, and the walk and a plain
// read of the table afterwards see every change.
TEST(Scan, InRecordOrderTheRecordAtHandActsAsACopyWhereverTheWalkReadsIt) {
  constexpr int kMany = 20000;  // three pieces of the file and more
  const Structure layout = {{"K", 'C', 8, 0}, {"N", 'N', 8, 0}, {"T", 'C', 20, 0}};
  auto key = [](int i) { return keyOf(i) + " "; };  // as the field holds it
  auto text = [](int i) { return "T" + std::to_string(i) + std::string(19 - std::to_string(i).size(), ' '); };
  enum class Act { Put, Delete, Recall, CopyOwn, CopyOther, Append };
  struct Case {
    const char* name;
    Act act;
    bool commit;
  };
  const Case cases[] = {
      {"a field put", Act::Put, false},          {"a field put, written out", Act::Put, true},
      {"deleted", Act::Delete, false},           {"deleted, written out", Act::Delete, true},
      {"recalled, written out", Act::Recall, true}, {"own field copied", Act::CopyOwn, true},
      {"another walk's field copied", Act::CopyOther, false}, {"appended at the last record", Act::Append, true},
  };
  // Records at every edge a piece of 256 kB of 37-byte records may have, and some between.
  auto changed = [&](int i) {
    const int inPiece = (i - 1) % 7084;
    return inPiece <= 1 || inPiece >= 7082 || i % 997 == 0 || i == kMany;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xbtest::TempDir d;
    const std::string dbf = d / "R.DBF", other = d / "O.DBF";
    for (const std::string& path : {dbf, other}) {
      Workspace::create(path, layout);
      Workspace ws;
      Area& a = ws.use(path, {.share = Share::Exclusive});
      for (int i = 1; i <= kMany; ++i) {
        a.append();
        a.put("K", Value(key(i)));
        a.put("N", Value(double(path == other ? 2 * i : i)));
        a.put("T", Value(text(i)));
        if (c.act == Act::Recall && i % 2) a.deleteRecord();
      }
    }
    // What each record holds after the walk: key, number, text, deleted.
    using Row = std::tuple<std::string, double, std::string, bool>;
    std::vector<Row> want;
    for (int i = 1; i <= kMany; ++i) want.emplace_back(key(i), double(i), text(i), c.act == Act::Recall && i % 2);
    std::vector<Row> walked;
    {
      Workspace ws;
      ShowDeleted all(ws);
      Area& a = ws.use(dbf, {.share = Share::Exclusive});
      ws.select(2);
      Area& o = ws.use(other, {.share = Share::Exclusive});
      ws.select(1);
      o.goTop();
      auto row = [](Area& x) { return Row(x.get("K").text(), x.get("N").number(), x.get("T").text(), x.deleted()); };
      for (a.goTop(); !a.eof(); a.skip(), o.skip()) {
        const int i = int(a.recno());
        ASSERT_EQ(int(o.recno()), i);
        if (changed(i)) {
          Row& w = want[std::size_t(i - 1)];
          switch (c.act) {
            case Act::Put:
              a.put("N", Value(-double(i)));
              std::get<1>(w) = -i;
              break;
            case Act::Delete:
              a.deleteRecord();
              std::get<3>(w) = true;
              break;
            case Act::Recall:
              a.recall();
              std::get<3>(w) = false;
              break;
            case Act::CopyOwn:
              a.copyField(3, a, 1);
              std::get<2>(w) = key(i) + std::string(12, ' ');
              break;
            case Act::CopyOther:
              a.copyFields(o, std::vector<std::pair<int, int>>{{2, 2}, {1, 3}});
              std::get<1>(w) = 2.0 * i;
              std::get<2>(w) = key(i) + std::string(12, ' ');
              break;
            case Act::Append:
              if (i != kMany) break;
              walked.push_back(row(a));  // the walk goes on from the new record
              a.append();
              a.put("N", Value(-1.0));
              want.emplace_back(std::string(8, ' '), -1.0, std::string(20, ' '), false);
              break;
          }
          // The record at hand shows the change and keeps what it held besides.
          if (c.act != Act::Append) {
            EXPECT_EQ(row(a), w) << "record " << i;
          }
          if (c.commit) a.commit();
        }
        walked.push_back(row(a));
      }
      EXPECT_EQ(a.get("K").text(), std::string(8, ' '));  // past the end: the blank record
    }
    std::vector<Row> plain;
    {
      Workspace ws;
      ShowDeleted all(ws);
      Area& a = ws.use(dbf, {.share = Share::Shared});
      for (a.goTop(); !a.eof(); a.skip())
        plain.emplace_back(a.get("K").text(), a.get("N").number(), a.get("T").text(), a.deleted());
    }
    EXPECT_EQ(plain, want);
    EXPECT_EQ(walked, want);
  }
}

// A walk in record order of a shared table sees another program's change of a
// record ahead of it as soon as it comes to it, and its own change of the record
// at hand: nothing of a shared table is read where a piece of the file holds it.
TEST(Scan, InRecordOrderOfASharedTableAnotherProgramsChangeIsSeenAtOnce) {
  xbtest::TempDir d;
  const std::string dbf = d / "R.DBF";
  constexpr int kMany = 9000;
  Workspace::create(dbf, {{"K", 'C', 8, 0}, {"N", 'N', 8, 0}});
  {
    Workspace ws;
    Area& a = ws.use(dbf, {.share = Share::Exclusive});
    for (int i = 1; i <= kMany; ++i) {
      a.append();
      a.put("N", Value(double(i)));
    }
  }
  // The other program changes record 7000 and appends one, each under its lock.
  zux::testing::Child other(std::vector<std::function<bool()>>{[&] {
    Area& b = workspace().use(dbf, {.share = Share::Shared});
    b.goTo(7000);
    if (!b.lockRecord()) return false;
    b.put("N", Value(-7000.0));
    b.unlock();
    if (!b.append()) return false;
    b.put("N", Value(-1.0));
    b.unlock();
    workspace().closeAll();
    return true;
  }});
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  std::vector<double> seen;
  for (a.goTop(); !a.eof(); a.skip()) {
    seen.push_back(a.get("N").number());
    if (a.recno() == 100) {
      ASSERT_TRUE(other.step());
      ASSERT_TRUE(a.lockRecord());
      a.put("N", Value(-100.0));
      EXPECT_EQ(a.get("N").number(), -100.0);
      a.unlock();
    }
  }
  ASSERT_EQ(seen.size(), std::size_t(kMany + 1));
  EXPECT_EQ(seen[6999], -7000.0);
  EXPECT_EQ(seen[kMany], -1.0);
  a.goTo(100);
  EXPECT_EQ(a.get("N").number(), -100.0);
  workspace().closeAll();
}

// The bytes of the program's mappings of a file, from /proc/self/maps.
std::size_t mappedBytes(const std::string& path) {
  std::FILE* f = std::fopen("/proc/self/maps", "r");
  if (!f) return 0;
  std::size_t total = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    std::string l(line);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    if (l.size() < path.size() || l.compare(l.size() - path.size(), path.size(), path) != 0) continue;
    unsigned long from = 0, to = 0;
    if (std::sscanf(line, "%lx-%lx", &from, &to) == 2) total += to - from;
  }
  std::fclose(f);
  return total;
}

// A table of wide keys (few to an index page, so a scan passes thousands of
// pages) holding blank, zero-led, Polish, duplicate and too-wide keys, negative
// and zero values and deleted records.
constexpr int kWide = 20000;
std::string wideKey(int i) {
  if (i % 13 == 0) return "";
  char k[32];
  std::snprintf(k, sizeof k, "%06d", ((i * 7919) % kWide) / 2);
  std::string key = i % 17 == 0 ? "\xA5" + std::string(k) : k;  // CP852 'Ą' sorts after A
  return i % 19 == 0 ? key + std::string(260, 'w') : key;
}

void makeWide(const std::string& dbf, const std::string& ntx) {
  Workspace::create(dbf, {{"K", 'C', 200, 0}, {"N", 'N', 9, 2}});
  Workspace ws;
  Area& a = ws.use(dbf, {.share = Share::Exclusive});
  for (int i = 1; i <= kWide; ++i) {
    a.append();
    a.put("K", Value(wideKey(i)));
    a.put("N", Value(i % 5 == 0 ? 0.0 : (i % 2 ? -1 : 1) * double(i) / 100));
    if (i % 7 == 0) a.deleteRecord();
  }
  a.createIndex(ntx, {.key = compileExpression("FIELD->K")});
}

// A table larger than what the program's mapping budget has left is mapped over
// its start only: in index order the records there come from the mapping and
// the others are read as before. Under another table that takes most of the
// budget, a scan visits what the plain steps visit, and another program's
// change, inside the window or past it, deletion and append between two
// buffers are seen by the next one. (The wide keys make the scan give up the
// index pages it passed on the way, finding its place again by the key.)
TEST(Scan, InIndexOrderATablePastTheMappingBudgetIsReadAsThePlainStepsRead) {
  xbtest::TempDir d;
  // Another table holding most of the budget: its mapping (an eighth more than
  // the file) leaves about two megabytes of the 96 for the next one.
  const std::string big = d / "T.DBF";
  makeScattered(big, d / "T.NTX", false, 0, strideKey);
  const off_t bigSize = off_t(((std::size_t(94) << 20) * 8 / 9) & ~std::size_t(65535));
  ASSERT_EQ(::truncate(big.c_str(), bigSize), 0);
  // Opened in an area of its own, the next free one selected after it.
  auto holdBudget = [&](Workspace& ws) {
    Area& b = ws.use(big, {.share = Share::Shared});
    b.addIndex(d / "T.NTX");
    {
      Area::Scan scan(b);
      b.goTop();
      for (int i = 0; i < 10; ++i) b.skip();
    }
    ws.select(0);
  };

  const std::string dbf = d / "W.DBF", ntx = d / "W.NTX";
  makeWide(dbf, ntx);
  const std::size_t size = std::size_t(std::filesystem::file_size(dbf));
  Visits before;
  int hdr = 0, len = 0;
  {
    Workspace ws;
    Area& a = ws.use(dbf, {.share = Share::Shared});
    a.addIndex(ntx);
    hdr = a.dbf()->headerLength();
    len = a.dbf()->recordLength();
    for (a.goTop(); !a.eof(); a.skip()) before.emplace_back(a.recno(), a.get("N").number());
  }
  ASSERT_GT(before.size(), std::size_t(kWide / 2));

  std::size_t window = 0;
  {
    Workspace ws;
    holdBudget(ws);
    ASSERT_GT(mappedBytes(big), std::size_t(bigSize));
    Area& a = ws.use(dbf, {.share = Share::Shared});
    a.addIndex(ntx);
    Area::Scan scan(a);
    Visits seen;
    for (a.goTop(); !a.eof(); a.skip()) seen.emplace_back(a.recno(), a.get("N").number());
    EXPECT_EQ(seen, before);
    window = mappedBytes(dbf);
  }
  ASSERT_GT(window, std::size_t(512) << 10);
  ASSERT_LT(window, size);

  // Another program, while the scan waits, changes the records of the next
  // entries that lie inside the window and past it.
  auto inWindow = [&](uint32_t r) { return std::size_t(hdr) + std::size_t(len) * r <= window; };
  constexpr std::size_t kPause = 3000;
  std::vector<uint32_t> inside, outside;
  for (std::size_t i = kPause + 1; i < kPause + 200; ++i)
    (inWindow(before[i].first) ? inside : outside).push_back(before[i].first);
  ASSERT_GE(inside.size(), 3u);
  ASSERT_GE(outside.size(), 3u);
  zux::testing::Child other({[&] {
    Area& o = workspace().use(dbf, {.share = Share::Shared});
    o.addIndex(ntx);
    bool ok = true;
    for (uint32_t r : {inside[0], outside[0], inside[2], outside[2]}) {
      o.goTo(r);
      ok = ok && o.lockRecord();
      o.put("N", Value(-0.01 * r));
    }
    for (uint32_t r : {inside[1], outside[1]}) {
      o.goTo(r);
      ok = ok && o.lockRecord();
      o.deleteRecord();
    }
    ok = ok && o.append();
    o.put("K", Value(wideKey(int(outside[2]))));
    o.put("N", Value(-123.45));
    o.unlock();
    workspace().closeAll();
    return ok;
  }});
  // Opened after the other program started: it has nothing of ours open.
  Workspace ws;
  holdBudget(ws);
  Area& a = ws.use(dbf, {.share = Share::Shared});
  a.addIndex(ntx);
  Visits seen;
  {
    Area::Scan scan(a);
    a.goTop();
    for (std::size_t i = 0; i < kPause; ++i) a.skip();
    ASSERT_EQ(a.recno(), before[kPause].first);
    ASSERT_EQ(mappedBytes(dbf), window);
    ASSERT_TRUE(other.step());
    pastTheBuffer();
    for (a.skip(); !a.eof(); a.skip()) seen.emplace_back(a.recno(), a.get("N").number());
  }
  const Visits now = walkAfter(a, before[kPause].first);
  EXPECT_EQ(seen, now);
  EXPECT_EQ(now.size(), before.size() - kPause - 1 - 2 + 1);
}

// Whether the program still maps a file that was under the path and has been
// removed or replaced since.
bool mapsRemovedFile(const std::string& path) {
  std::FILE* f = std::fopen("/proc/self/maps", "r");
  if (!f) return false;
  bool found = false;
  char line[4096];
  while (!found && std::fgets(line, sizeof line, f)) found = std::string(line).find(path + " (deleted)") != std::string::npos;
  std::fclose(f);
  return found;
}

// A table closed after a scan in index order keeps its mapping for the next
// open of the same file. Opened again, a scan reads the file as it is now:
// values another program changed while the table was closed, records added
// past the end of the kept mapping, a file put in the table's place under its
// name (the removed file's mapping then goes).
TEST(Scan, InIndexOrderATableOpenedAgainReadsWhatItsFileHoldsNow) {
  xbtest::TempDir d;
  const std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  makeScattered(dbf, ntx, false, 0);
  int hdr = 0, len = 0;
  auto visits = [&](bool scan) {
    Visits v;
    Workspace ws;
    Area& a = ws.use(dbf, {.share = Share::Shared});
    a.addIndex(ntx);
    hdr = a.dbf()->headerLength();
    len = a.dbf()->recordLength();
    std::optional<Area::Scan> s;
    if (scan) s.emplace(a);
    for (a.goTop(); !a.eof(); a.skip()) v.emplace_back(a.recno(), a.get("N").number());
    return v;
  };
  // Records written as another program writes them, their keys unchanged.
  auto put = [&](const std::string& path, uint32_t from, uint32_t to, uint32_t every, double times) {
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    for (uint32_t r = from; r <= to; r += every) {
      char rec[32];
      std::snprintf(rec, sizeof rec, " %-8.8s%8.0f", r <= kRecords ? keyOf(int(r)).c_str() : "ZZZZZZZZ", times * r);
      ASSERT_EQ(::pwrite(fd, rec, std::size_t(len), off_t(hdr) + off_t(len) * (r - 1)), len);
    }
    if (to > kRecords) {
      unsigned char count[4];
      zux::xbase::put32(count, to);
      ASSERT_EQ(::pwrite(fd, count, 4, 4), 4);
    }
    ::close(fd);
  };

  const Visits first = visits(true);
  EXPECT_EQ(first, visits(false));
  ASSERT_GT(mappedBytes(dbf), 0u);  // kept while the table is closed

  put(dbf, 1, kRecords, 7, -1);
  const Visits changed = visits(true);
  EXPECT_EQ(changed, visits(false));
  EXPECT_NE(changed, first);

  // Two megabytes of records without keys, then three with keys among the
  // others appended as usual: the file now reaches past the kept mapping.
  put(dbf, kRecords + 1, kRecords + (2u << 20) / uint32_t(len), 1, 1);
  {
    Workspace ws;
    Area& b = ws.use(dbf, {.share = Share::Shared});
    b.addIndex(ntx);
    for (int k : {45, 300, 2000}) {
      ASSERT_TRUE(b.append());
      b.put("K", Value(keyOf(int(first[std::size_t(k)].first))));
      b.put("N", Value(-0.5 * k));
    }
    b.unlock();
  }
  const Visits grown = visits(true);
  EXPECT_EQ(grown, visits(false));
  EXPECT_EQ(grown.size(), first.size() + 3);

  const std::string other = d / "NEW.DBF";
  std::filesystem::copy_file(dbf, other);
  put(other, 1, kRecords, 1, 3);
  std::filesystem::rename(other, dbf);
  const Visits replaced = visits(true);
  EXPECT_EQ(replaced, visits(false));
  EXPECT_NE(replaced, grown);
  EXPECT_FALSE(mapsRemovedFile(dbf));
}

// Walks in index order of a table held alone (opened exclusively, or shared
// under the file lock) read the coming leaves of the index together and ask for
// the coming records early. They visit what the plain steps of the table opened
// shared visit: blank, Polish, duplicate, too wide keys and deleted records;
// this area's own changes in the middle of the walk (keys added ahead and
// behind in leaves read already and not yet, a key moved, a record deleted);
// and, between two holds of the file lock, another program's changes of the
// records ahead and its append.
TEST(Scan, InIndexOrderOfATableHeldAloneVisitsWhatThePlainStepsVisit) {
  // The wide keys make a deep tree of small pages; the scattered ones few
  // pages of many leaves each, whose later leaves this area has changed.
  for (bool wide : {true, false})
    for (bool fileLock : {false, true}) {
      SCOPED_TRACE(std::string(wide ? "wide keys, " : "narrow keys, ") +
                   (fileLock ? "shared under the file lock" : "exclusive"));
      const int n = wide ? kWide : kRecords;
      auto key = [&](int i) { return wide ? wideKey(i) : keyOf(i); };
      auto at = [&](int share) { return uint32_t(n / 8 * share + 1); };  // records spread over the table
      auto run = [&](bool alone) {
        xbtest::TempDir d;
        const std::string dbf = d / "W.DBF", ntx = d / "W.NTX";
        if (wide) makeWide(dbf, ntx);
        else makeScattered(dbf, ntx, false, 7);
        zux::testing::Child other({[&] {
          Area& o = workspace().use(dbf, {.share = Share::Shared});
          o.addIndex(ntx);
          bool ok = true;
          for (uint32_t r : {at(4), at(6), uint32_t(4)}) {
            o.goTo(r);
            ok = ok && o.lockRecord();
            o.put("K", Value(r == 4 ? std::string("\xA5zz") : key(int(r) + 5)));
            o.put("N", Value(-0.5 * r));
          }
          o.goTo(at(5));
          ok = ok && o.lockRecord();
          o.deleteRecord();
          ok = ok && o.append();
          o.put("K", Value(std::string("\xA5") + key(int(at(4)))));
          o.put("N", Value(-77.0));
          o.unlock();
          workspace().closeAll();
          return ok;
        }});
        Workspace ws;
        Area& a = ws.use(dbf, {.share = alone && !fileLock ? Share::Exclusive : Share::Shared});
        a.addIndex(ntx);
        if (alone && fileLock) {
          EXPECT_TRUE(a.lockFile());
        }
        auto change = [&](uint32_t r, const std::function<void()>& fn) {
          a.goTo(r);
          if (a.shared() && !a.fileLocked()) {
            EXPECT_TRUE(a.lockRecord());
          }
          fn();
        };
        Visits v;
        int i = 0;
        for (a.goTop(); !a.eof(); a.skip(), ++i) {
          v.emplace_back(a.recno(), a.get("N").number());
          if (i == n / 50) {
            const uint32_t here = a.recno();
            for (int k = 1; k <= 40; ++k) {
              EXPECT_TRUE(a.append());
              a.put("K", Value(key(k * 487 % n)));
              a.put("N", Value(-1000.0 - k));
            }
            change(here + 1, [&] { a.put("K", Value(std::string("000000"))); });
            change(at(6), [&] { a.put("K", Value(key(n * 3 / 10))); });
            change(at(3), [&] { a.deleteRecord(); });
            if (a.shared() && !a.fileLocked()) a.unlock();
            a.goTo(here);
          }
          if (fileLock && i == n / 6) {
            if (alone) a.unlock();
            EXPECT_TRUE(other.step());
            if (alone) {
              EXPECT_TRUE(a.lockFile());
            }
          }
        }
        return v;
      };
      const Visits plain = run(false), alone = run(true);
      EXPECT_GT(plain.size(), std::size_t(n / 2));
      EXPECT_EQ(alone, plain);
    }
}

// The scattered table whose index's sixth leaf in key order says it holds more
// keys than a page can; the index's path.
std::string makeDamagedLeaf(const xbtest::TempDir& d) {
  const std::string ntx = d / "T.NTX";
  makeScattered(d / "T.DBF", ntx, false, 0);
  const std::string bytes = xbtest::readFile(ntx);
  std::vector<uint32_t> leaves;
  for (uint32_t page : ntxwalk::read(ntx).pages)
    if (ntxwalk::u32(bytes, page + ntxwalk::u16(bytes, page + 2)) == 0) leaves.push_back(page);
  EXPECT_GT(leaves.size(), 10u);
  const int fd = ::open(ntx.c_str(), O_RDWR);
  const unsigned char many[2] = {0xFF, 0x7F};
  EXPECT_EQ(::pwrite(fd, many, 2, off_t(leaves.at(5))), 2);
  ::close(fd);
  return ntx;
}

// A damaged leaf further on in the index: the scan, which reads the coming
// leaves early, visits the same records as the plain steps and stops on the same
// error at the same place.
TEST(Scan, InIndexOrderADamagedLeafFailsWhereThePlainStepsFail) {
  auto run = [](bool scan) {
    xbtest::TempDir d;
    const std::string ntx = makeDamagedLeaf(d);
    Area& a = workspace().use(d / "T.DBF", {.share = Share::Shared});
    a.addIndex(ntx);
    return walkToError(a, scan, -1, [] {});
  };
  Failure plain = run(false), scanned = run(true);
  expectSameFailure(plain, scanned, 100);
}

// The same damaged leaf under a walk of the table opened exclusively, which
// reads the coming leaves together: the same records, the same error, at the
// same place.
TEST(Scan, InIndexOrderOfATableHeldExclusivelyADamagedLeafFailsWhereThePlainStepsFail) {
  auto run = [](Share share) {
    xbtest::TempDir d;
    const std::string ntx = makeDamagedLeaf(d);
    Area& a = workspace().use(d / "T.DBF", {.share = share});
    a.addIndex(ntx);
    return walkToError(a, false, -1, [] {});
  };
  Failure plain = run(Share::Shared), alone = run(Share::Exclusive);
  expectSameFailure(plain, alone, 100);
}

}  // namespace
