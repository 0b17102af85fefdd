// What the table engine shares with the suite's other programs: the NTX free
// list as they keep it (read and written, checked by a separate reader), equal
// keys that they leave out of record order, the whole-file lock that makes an
// append fail without a trace, and memo blocks allocated by two processes at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "helpers.hpp"
#include "ntx_walker.hpp"
#include "platform/xbase/area.hpp"
#include "support/fork_child.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace zux::xbase;
using zux::eval::Value;
using zux::testing::Holder;
using xbtest::lockedAt;

namespace {

// Every page of the file is in the tree or on the free list, and in one only.
void expectEveryPageAccountedFor(const ntxwalk::Index& ix) {
  std::vector<uint32_t> all = ix.pages;
  all.insert(all.end(), ix.free.begin(), ix.free.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a page both in the tree and free, or twice";
  EXPECT_EQ(all.size(), std::size_t(ix.fileSize / 1024 - 1));
}

TEST(Sharing, FreePagesOfAnotherProgramAreReusedAndOurFreeListFollowsTheirLayout) {
  xbtest::TempDir d;
  xbtest::copyFixtures(d);
  xbtest::copyFrom(d, "freepages", {"U.DBF", "U3.ntx"});
  std::string ntx = d / "U3.ntx";
  auto before = ntxwalk::read(ntx);
  ASSERT_EQ(before.free, (std::vector<uint32_t>{187392, 27648, 150528}));
  expectEveryPageAccountedFor(before);

  Area& a = workspace().use(d / "U.DBF", {.share = Share::Exclusive});
  a.addIndex(ntx);
  {
    ShowDeleted all;
    std::vector<uint32_t> order;
    for (a.goTop(); !a.eof(); a.skip()) order.push_back(a.recno());
    std::vector<uint32_t> want;
    for (auto& it : before.items) want.push_back(it.recno);
    EXPECT_EQ(order, want);
  }
  // New keys need new pages: the three free ones first, then the end of the file.
  for (int i = 0; i < 150; ++i) {
    ASSERT_TRUE(a.append());
    char t[32];
    std::snprintf(t, sizeof t, "NOWY %04d", i);
    a.put("TRESC", Value(std::string(t)));
  }
  a.commit();
  auto grown = ntxwalk::read(ntx);
  EXPECT_TRUE(grown.free.empty());
  for (uint32_t p : before.free) EXPECT_NE(std::find(grown.pages.begin(), grown.pages.end(), p), grown.pages.end()) << p;
  EXPECT_EQ(grown.items.size(), 5150u);
  expectEveryPageAccountedFor(grown);
  EXPECT_TRUE(a.checkIndex().ok) << a.checkIndex().problem;

  // Our own list: keys that leave a conditional index free its pages, in the
  // same layout, and keys coming back take them again before the file grows.
  std::string own = d / "F.ntx";
  a.createIndex(own, {.key = compileExpression("UPPER(FIELD->TRESC)"), .forCond = compileExpression("FIELD->ZNAK")});
  auto flip = [&](Area& x, uint32_t from, uint32_t to, bool on) {
    for (uint32_t r = from; r <= to; ++r) {
      x.goTo(r);
      ASSERT_TRUE(x.lockRecord(r, true));
      x.put("ZNAK", Value(on));
    }
    x.unlock();
  };
  flip(a, 1, 5150, true);
  flip(a, 1, 4000, false);
  auto shrunk = ntxwalk::read(own);
  EXPECT_GE(shrunk.free.size(), 100u);
  EXPECT_EQ(shrunk.items.size(), 1150u);
  expectEveryPageAccountedFor(shrunk);
  EXPECT_TRUE(a.checkIndex().ok) << a.checkIndex().problem;
  workspace().closeAll();

  // Opened again (shared this time), the list we wrote is taken up again.
  Area& b = workspace().use(d / "U.DBF", {.share = Share::Shared});
  b.addIndex(own);
  flip(b, 1, 1500, true);
  auto again = ntxwalk::read(own);
  EXPECT_LT(again.free.size(), shrunk.free.size());
  EXPECT_GT(again.free.size(), 0u);
  EXPECT_EQ(again.fileSize, shrunk.fileSize);
  EXPECT_EQ(again.items.size(), 2650u);
  expectEveryPageAccountedFor(again);
  EXPECT_TRUE(b.checkIndex().ok) << b.checkIndex().problem;
}

// Another program adds a key after all its equal keys, so a run of equal keys may
// stand in any record order; changing such a record's key must still find and
// take out its old entry.
TEST(Sharing, EqualKeysInAnyRecordOrderAreFoundWhenTheirRecordChanges) {
  xbtest::TempDir d;
  std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  Workspace::create(dbf, {{"K", 'C', 5, 0}});
  const uint32_t kLast = 302;
  {
    Area& a = workspace().use(dbf, {.share = Share::Exclusive});
    for (uint32_t r = 1; r <= kLast; ++r) {
      a.append();
      a.put("K", Value(std::string(r == 1 ? "A" : r == kLast ? "C" : "B")));
    }
    workspace().closeAll();
  }
  // The run of "B" keys from the highest record down, over many pages.
  std::string keys;
  std::vector<uint32_t> recnos;
  auto add = [&](const char* k, uint32_t r) {
    keys += std::string(k) + std::string(4, ' ');
    recnos.push_back(r);
  };
  add("A", 1);
  for (uint32_t r = kLast - 1; r >= 2; --r) add("B", r);
  add("C", kLast);
  NtxHeader h;
  h.keySize = 5;
  h.keyText = "K";
  Ntx::build(ntx, h, keys.data(), recnos.data(), recnos.size());

  Area& a = workspace().use(dbf, {.share = Share::Shared});
  a.addIndex(ntx);
  // Walking the order visits every record once, in the file's order.
  std::vector<uint32_t> seen;
  for (a.goTop(); !a.eof(); a.skip()) seen.push_back(a.recno());
  EXPECT_EQ(seen, recnos);
  for (uint32_t r : {2u, 150u, 301u}) {
    a.goTo(r);
    ASSERT_TRUE(a.lockRecord());
    a.put("K", Value(std::string(r == 150 ? "A" : "D")));
    a.unlock();
  }
  auto ix = ntxwalk::read(ntx);
  EXPECT_EQ(ix.items.size(), std::size_t(kLast));
  for (auto& it : ix.items) {
    bool moved = it.recno == 2 || it.recno == 150 || it.recno == 301;
    if (moved) {
      EXPECT_NE(it.key, "B    ") << it.recno;
    }
  }
  EXPECT_TRUE(a.checkIndex().ok) << a.checkIndex().problem;
  // Skipping backwards from inside the run also keeps to the file's order.
  a.goTo(200);
  a.skip(-1);
  EXPECT_EQ(a.recno(), 201u);
}

void makeIndexed(const std::string& dbf, const std::string& ntx, int records) {
  Workspace::create(dbf, {{"K", 'C', 12, 0}, {"OPIS", 'M', 10, 0}});
  Workspace ws;
  Area& a = ws.use(dbf, {.share = Share::Exclusive});
  for (int i = 1; i <= records; ++i) {
    a.append();
    a.put("K", Value("R" + std::to_string(i)));
    a.put("OPIS", Value("memo " + std::to_string(i)));
  }
  a.createIndex(ntx, {.key = compileExpression("FIELD->K")});
}

TEST(Sharing, AppendWhileAnotherProcessHoldsTheWholeTableLeavesTableAndIndexAsTheyWere) {
  xbtest::TempDir d;
  std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  makeIndexed(dbf, ntx, 5);
  Holder h([&] {
    Area& a = workspace().use(dbf, {.share = Share::Shared});
    return a.lockFile();
  });
  ASSERT_TRUE(h.took());
  // The whole-file lock starts one byte after the header lock of appends.
  EXPECT_TRUE(lockedAt(dbf, 1000000001, 1000000000));
  EXPECT_TRUE(lockedAt(dbf, 1000000000 + 5));
  EXPECT_FALSE(lockedAt(dbf, 1000000000));
  const std::string dbfBytes = xbtest::readFile(dbf), ntxBytes = xbtest::readFile(ntx), dbtBytes = xbtest::readFile(d / "T.DBT");
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  a.addIndex(ntx);
  a.goTo(3);
  EXPECT_FALSE(a.append());
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_EQ(a.get("K").text().substr(0, 2), "R3");
  EXPECT_EQ(a.recCount(), 5u);
  EXPECT_FALSE(a.append());
  workspace().closeAll();
  EXPECT_EQ(xbtest::readFile(dbf), dbfBytes);
  EXPECT_EQ(xbtest::readFile(ntx), ntxBytes);
  EXPECT_EQ(xbtest::readFile(d / "T.DBT"), dbtBytes);
  h.release();
  Area& b = workspace().use(dbf, {.share = Share::Shared});
  b.addIndex(ntx);
  ASSERT_TRUE(b.append());
  EXPECT_EQ(b.recno(), 6u);
  b.put("K", Value(std::string("R6")));
  b.unlock();
  EXPECT_TRUE(b.checkIndex().ok);
}

// A pack under a whole-file lock replaces the index files: not while another
// process has one open; that index is left marked, to be built again.
TEST(Sharing, PackDoesNotReplaceAnIndexAnotherProcessHasOpen) {
  xbtest::TempDir d;
  std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  makeIndexed(dbf, ntx, 6);
  Holder h([&] {
    Area& a = workspace().use(dbf, {.share = Share::Shared});
    a.addIndex(ntx);
    return true;
  });
  ASSERT_TRUE(h.took());
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  a.addIndex(ntx);
  ASSERT_TRUE(a.lockFile());
  a.goTo(2);
  a.deleteRecord();
  try {
    a.pack();
    ADD_FAILURE() << "packed";
  } catch (const zux::eval::RuntimeError& e) {
    EXPECT_EQ(e.error()->filename, ntx);
    EXPECT_EQ(e.error()->genCode, zux::eval::EG_SHARED);
  }
  EXPECT_EQ(a.recCount(), 5u);
  EXPECT_EQ(a.orderCount(), 0);
  EXPECT_NE(indexProblem(ntx), "");
  workspace().closeAll();
  h.release();
  EXPECT_NE(indexProblem(ntx), "");
}

// Keys changed under the whole-file lock reach the index file at the unlock: until
// then another program reads the whole tree as it was (the marker raised by a live
// writer), afterwards the whole new one.
TEST(Sharing, KeysChangedUnderTheWholeFileLockReachTheIndexAtTheUnlock) {
  xbtest::TempDir d;
  std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  constexpr int kRecords = 400;  // several pages, split and joined by the change
  makeIndexed(dbf, ntx, kRecords);
  auto keys = [&] {
    std::multiset<std::string> out;
    for (const auto& item : ntxwalk::read(ntx).items) out.insert(item.key.substr(0, item.key.find(' ')));
    return out;
  };
  const std::multiset<std::string> before = keys();
  zux::testing::Child writer({[&] {
                                Area& a = workspace().use(dbf, {.share = Share::Shared});
                                a.addIndex(ntx);
                                if (!a.lockFile()) return false;
                                for (uint32_t r = 1; r <= kRecords; ++r) {
                                  a.goTo(r);
                                  a.put("K", Value("Z" + std::to_string(r)));
                                }
                                a.goTop();
                                return true;
                              },
                              [&] {
                                workspace().area().unlock();
                                return true;
                              }});
  ASSERT_TRUE(writer.step());
  EXPECT_EQ(keys(), before);
  EXPECT_EQ(indexProblem(ntx), "");  // marked busy by a writer that is alive
  ASSERT_TRUE(writer.step());
  std::multiset<std::string> after;
  for (int r = 1; r <= kRecords; ++r) after.insert("Z" + std::to_string(r));
  EXPECT_EQ(keys(), after);
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  a.addIndex(ntx);
  EXPECT_TRUE(a.checkIndex().ok);
  ASSERT_TRUE(a.seek(Value(std::string("Z123"))));
  EXPECT_EQ(a.recno(), 123u);
  workspace().closeAll();
  writer.end();
  EXPECT_EQ(indexProblem(ntx), "");
}

// The memo text of record i of process p: lengths that cross block boundaries.
std::string memoOf(int p, int i) {
  std::string s = "P" + std::to_string(p) + " memo " + std::to_string(i) + " ";
  s.resize(std::size_t(20 + (i * 131 + p * 57) % 1400), char('a' + (i + p) % 26));
  return s;
}

TEST(Sharing, TwoProcessesAppendingMemosAtOnceKeepEveryMemo) {
  xbtest::TempDir d;
  std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  makeIndexed(dbf, ntx, 0);
  const int kEach = 150;
  ASSERT_TRUE(zux::testing::inProcesses(2, [&](int p) {
    Workspace ws;
    Area& a = ws.use(dbf, {.share = Share::Shared});
    a.addIndex(ntx);
    for (int i = 0; i < kEach; ++i) {
      while (!a.append()) std::this_thread::yield();
      a.put("K", Value("P" + std::to_string(p) + "-" + std::to_string(i)));
      a.put("OPIS", Value(memoOf(p, i)));
      if (i % 5 == 0) a.put("OPIS", Value(memoOf(p, i) + memoOf(p, i)));  // grows: new blocks again
      a.unlock();
    }
    ws.closeAll();
  }));
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  a.addIndex(ntx);
  EXPECT_EQ(a.recCount(), uint32_t(2 * kEach));
  int checked = 0;
  for (a.goTop(); !a.eof(); a.skip()) {
    std::string k = a.get("K").text();
    int p = k[1] - '0', i = std::stoi(k.substr(3));
    std::string want = memoOf(p, i);
    if (i % 5 == 0) want += want;
    ASSERT_EQ(a.get("OPIS").text(), want) << k;
    ++checked;
  }
  EXPECT_EQ(checked, 2 * kEach);
  EXPECT_TRUE(a.checkIndex().ok) << a.checkIndex().problem;
}

// A table of `n` records for the scans below: K "R<i>" (the key of T.NTX), N = i.
void makeNumbered(const std::string& dbf, const std::string& ntx, int n) {
  Workspace::create(dbf, {{"K", 'C', 8, 0}, {"N", 'N', 8, 0}});
  Workspace ws;
  Area& a = ws.use(dbf, {.share = Share::Exclusive});
  for (int i = 1; i <= n; ++i) {
    a.append();
    char k[16];
    std::snprintf(k, sizeof k, "R%06d", i);
    a.put("K", Value(std::string(k)));
    a.put("N", Value(double(i)));
  }
  a.createIndex(ntx, {.key = compileExpression("FIELD->K")});
}

// Another program's step: open the table shared with its index and do `fn`.
std::function<bool()> otherProgram(const std::string& dbf, const std::string& ntx, std::function<bool(Area&)> fn) {
  return [=] {
    Area& b = workspace().use(dbf, {.share = Share::Shared});
    b.addIndex(ntx);
    bool ok = fn(b);
    b.unlock();
    workspace().closeAll();
    return ok;
  };
}

bool setN(Area& b, uint32_t recno, double n) {
  b.goTo(recno);
  if (!b.lockRecord()) return false;
  b.put("N", Value(n));
  return true;
}

// A scan reads the header and the index under its semaphore once per buffer of
// records, not per record; what another program changes or appends while it runs
// is still there when the scan gets to it (in the table's order and in an index),
// and the next scan sees everything.
TEST(Sharing, AScanSeesWhatAnotherProgramChangedAheadOfItAndAppended) {
  xbtest::TempDir d;
  const uint32_t kRecords = 20000;
  for (int order : {0, 1}) {
    SCOPED_TRACE(order ? "in the index" : "in the table's order");
    std::string dbf = d / ("T" + std::to_string(order) + ".DBF"), ntx = d / ("T" + std::to_string(order) + ".NTX");
    makeNumbered(dbf, ntx, int(kRecords));
    zux::testing::Child other({
        otherProgram(dbf, ntx, [&](Area& b) { return setN(b, 15000, -1); }),
        otherProgram(dbf, ntx, [&](Area& b) {
          if (!b.append()) return false;
          b.put("K", Value(std::string("R999999")));
          b.put("N", Value(-2.0));
          return true;
        }),
    });
    Area& a = workspace().use(dbf, {.share = Share::Shared});
    a.addIndex(ntx);
    a.setOrder(order);
    std::vector<std::pair<uint32_t, double>> odd;
    uint32_t seen = 0;
    {
      Area::Scan scan(a);
      for (a.goTop(); !a.eof(); a.skip()) {
        if (++seen == 20) {
          ASSERT_TRUE(other.step());
          ASSERT_TRUE(other.step());
        }
        double n = a.get("N").number();
        if (n != double(a.recno())) odd.emplace_back(a.recno(), n);
      }
    }
    EXPECT_EQ(seen, kRecords + 1);
    EXPECT_EQ(odd, (std::vector<std::pair<uint32_t, double>>{{15000, -1.0}, {kRecords + 1, -2.0}}));
    workspace().closeAll();
  }
}

// The top and the bottom of an index are taken from the pages at hand only while
// the index header shows them current: after another program moves a key to the
// far end in place (the count unchanged), appends a record with the lowest key,
// or changes that record's key again, both moves come to the records it left
// there.
TEST(Sharing, TopAndBottomSeeWhatAnotherProgramChangedInTheIndex) {
  xbtest::TempDir d;
  const std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  makeNumbered(dbf, ntx, 50);
  auto setK = [&](uint32_t recno, const char* k) {
    return otherProgram(dbf, ntx, [=](Area& b) {
      b.goTo(recno);
      if (!b.lockRecord()) return false;
      b.put("K", Value(std::string(k)));
      return true;
    });
  };
  struct Case {
    const char* what;
    uint32_t top, bottom;
  } cases[] = {{"the first key raised above all", 2, 1}, {"a lowest key appended", 51, 1}, {"it raised above all", 2, 51}};
  zux::testing::Child other({setK(1, "R999999"), otherProgram(dbf, ntx,
                                                                [](Area& b) {
                                                                  if (!b.append()) return false;
                                                                  b.put("K", Value(std::string("A")));
                                                                  return true;
                                                                }),
                             setK(51, "S")});
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  a.addIndex(ntx);
  a.setOrder(1);
  for (const Case& c : cases) {
    a.goTop();
    a.goBottom();
    ASSERT_TRUE(other.step()) << c.what;
    a.goTop();
    EXPECT_EQ(a.recno(), c.top) << c.what;
    a.goBottom();
    EXPECT_EQ(a.recno(), c.bottom) << c.what;
    EXPECT_EQ(a.get("K").text().substr(0, 1), c.bottom == 51 ? "S" : "R") << c.what;
  }
  workspace().closeAll();
}

// A record lock looks at the count only when the record lies past the one known:
// a record another program appended since is locked, one past its end is not, and
// the record locked is read as the other program left it.
TEST(Sharing, ARecordLockSeesWhatAnotherProgramAppendedAndChanged) {
  xbtest::TempDir d;
  const std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  makeNumbered(dbf, ntx, 50);
  zux::testing::Child other({otherProgram(dbf, ntx, [](Area& b) {
    if (!b.append()) return false;
    b.put("K", Value(std::string("NEW")));
    if (!setN(b, 50, -5)) return false;
    return true;
  })});
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  a.goTo(50);
  ASSERT_EQ(a.recCount(), 50u);
  ASSERT_TRUE(other.step());
  EXPECT_TRUE(a.lockRecord());
  EXPECT_EQ(a.get("N").number(), -5);
  EXPECT_FALSE(a.lockRecord(52, true));
  EXPECT_TRUE(a.lockRecord(51, true));
  EXPECT_EQ(a.lockedRecords(), (std::set<uint32_t>{50, 51}));
  workspace().closeAll();
}

// Our writes to a shared index go out page by page at each unlock, from the list
// of pages changed since the last one, not from a look through every cached
// page. Between our batches another program appends and changes keys, so that
// our cache is dropped and read again while we keep writing: in the end the
// file holds every record's key once, as a separate reader sees it.
TEST(Sharing, EveryPageChangedBetweenAnotherProgramsWritesReachesTheIndex) {
  xbtest::TempDir d;
  std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  makeNumbered(dbf, ntx, 3000);  // a tree of several levels, most of it cached below
  int other = 0;
  zux::testing::Child writer({otherProgram(dbf, ntx, [&](Area& b) {
                                for (int i = 0; i < 50; ++i) {
                                  if (!b.append()) return false;
                                  b.put("K", Value("B" + std::to_string(100000 + ++other)));
                                }
                                b.goTo(7);  // a key moved to the other end of the tree
                                if (!b.lockRecord()) return false;
                                b.put("K", Value(std::string("ZZ0007")));
                                return true;
                              }),
                              otherProgram(dbf, ntx, [&](Area& b) {
                                for (int i = 0; i < 50; ++i) {
                                  if (!b.append()) return false;
                                  b.put("K", Value("B" + std::to_string(200000 + i)));
                                }
                                return true;
                              })});
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  a.addIndex(ntx);
  for (a.goTop(); !a.eof(); a.skip()) {
  }  // the whole tree in the cache
  for (int batch = 0; batch < 4; ++batch) {
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(a.append());
      a.put("K", Value("A" + std::to_string(batch * 1000 + i)));
    }
    a.goTo(uint32_t(100 + batch));  // and one key changed in place
    ASSERT_TRUE(a.lockRecord());
    a.put("K", Value("C" + std::to_string(batch)));
    a.unlock();
    if (batch < 2) {
      ASSERT_TRUE(writer.step());
    }
  }
  // The keys of the table's records against the keys of the file.
  std::multiset<std::pair<std::string, uint32_t>> records, items;
  for (uint32_t r = 1; r <= a.recCount(); ++r) {
    a.goTo(r);
    std::string k = a.get("K").text();
    records.emplace(k.substr(0, k.find_last_not_of(' ') + 1), r);
  }
  workspace().closeAll();
  writer.end();
  auto ix = ntxwalk::read(ntx);
  for (const auto& it : ix.items) items.emplace(it.key.substr(0, it.key.find_last_not_of(' ') + 1), it.recno);
  EXPECT_EQ(records.size(), 3000u + 800 + 100);
  EXPECT_TRUE(items == records);
  expectEveryPageAccountedFor(ix);
  EXPECT_EQ(indexProblem(ntx), "");
}

// In a scan: a record locked is read afresh (another program may have changed it
// since its buffer was read), and what this program writes drops the buffer.
TEST(Sharing, InAScanALockedRecordIsReadAfreshAndOwnChangesAreSeen) {
  xbtest::TempDir d;
  std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  makeNumbered(dbf, ntx, 100);
  // The other program's change is ready to be written at once when asked.
  Area* b = nullptr;
  zux::testing::Child other({
      [&] {
        b = &workspace().use(dbf, {.share = Share::Shared});
        b->addIndex(ntx);
        return setN(*b, 40, -40);
      },
      [&] {
        b->unlock();
        return true;
      },
  });
  ASSERT_TRUE(other.step());
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  a.addIndex(ntx);
  Area::Scan scan(a);
  a.goTop();
  a.skip(32);  // the records as far as 64 read by now
  ASSERT_EQ(a.recno(), 33u);
  ASSERT_TRUE(other.step());
  a.skip(7);
  ASSERT_EQ(a.recno(), 40u);
  ASSERT_TRUE(a.lockRecord());
  EXPECT_EQ(a.get("N").number(), -40.0);
  a.unlock();
  // A change of this program's own, ahead of the scan, then back to the scan's place.
  ASSERT_TRUE(setN(a, 45, -45));
  a.unlock();
  a.goTo(40);
  a.skip(5);
  ASSERT_EQ(a.recno(), 45u);
  EXPECT_EQ(a.get("N").number(), -45.0);
  workspace().closeAll();
}

// A scan goes by the index pages it read under the semaphore for a moment only:
// while another program holds the semaphore (in the middle of changing the index)
// the scan cannot get to the end of a large index.
TEST(Sharing, AScanWaitsForTheIndexSemaphoreAnotherProgramHolds) {
  xbtest::TempDir d;
  std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  makeNumbered(dbf, ntx, 5000);
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  a.addIndex(ntx);
  int waits = 0;
  setLockWait([&](const std::function<bool()>& attempt, const std::string&) {
    ++waits;
    return attempt();  // one more try, then give up
  });
  // Every page read once, so that none has to be read again.
  for (a.goTop(); !a.eof(); a.skip()) {
  }
  uint32_t seen = 0;
  try {
    Area::Scan scan(a);
    a.goTop();
    Holder h([&] { return zux::testing::lockByte(ntx, 1000000000); });
    ASSERT_TRUE(h.took());
    for (; !a.eof(); a.skip()) ++seen;
    ADD_FAILURE() << "the scan read the whole index under another program's semaphore";
  } catch (const zux::eval::RuntimeError& e) {
    EXPECT_EQ(e.error()->filename, ntx);
    EXPECT_EQ(e.error()->genCode, zux::eval::EG_LOCK);
  }
  EXPECT_EQ(waits, 1);
  EXPECT_LT(seen, 5000u);
  setLockWait(nullptr);
  // Let go, the scan reads to the end.
  uint32_t all = 0;
  {
    Area::Scan scan(a);
    for (a.goTop(); !a.eof(); a.skip()) ++all;
  }
  EXPECT_EQ(all, 5000u);
  workspace().closeAll();
}

}  // namespace

// Each index of a shared table is looked at, changed and written under one hold
// of its semaphore per record's change. Another program appends and changes keys
// between our changes (its own and ours): each of three indexes (one unique, one
// over two fields) ends with exactly the records' keys, its change marker down.
TEST(Sharing, EveryIndexOfASharedTableKeepsBothProgramsChanges) {
  xbtest::TempDir d;
  const std::string dbf = d / "T.DBF";
  const char* const ix[3][2] = {{"TK.NTX", "FIELD->K"}, {"TN.NTX", "STR(FIELD->N,8)+FIELD->K"}, {"TU.NTX", "FIELD->K"}};
  makeNumbered(dbf, d / ix[0][0], 300);
  {
    Area& a = workspace().use(dbf, {.share = Share::Exclusive});
    a.createIndex(d / ix[1][0], {.key = compileExpression(ix[1][1])});
    a.createIndex(d / ix[2][0], {.key = compileExpression(ix[2][1]), .unique = true});
    workspace().closeAll();
  }
  auto open = [&] {
    Area& a = workspace().use(dbf, {.share = Share::Shared});
    for (auto& i : ix) a.addIndex(d / i[0]);
    return &a;
  };
  // The other program keeps its table open (and its pages cached) between steps.
  Area* theirs = nullptr;
  auto otherStep = [&](int i) -> std::function<bool()> {
    return [&, i] {
      if (!theirs) theirs = open();
      Area& b = *theirs;
      bool ok = b.append();
      if (ok) {
        b.put("K", Value("B" + std::to_string(i)));
        b.put("N", Value(double(1000 + i)));
        b.unlock();
        // Our record of this round gets another key and number.
        ok = setN(b, 301 + uint32_t(2 * i), double(5000 + i));
        b.put("K", Value("M" + std::to_string(i)));
      }
      b.unlock();
      return ok;
    };
  };
  std::vector<std::function<bool()>> steps;
  for (int i = 0; i < 30; ++i) steps.push_back(otherStep(i));
  steps.push_back([&] {
    // A key the unique index has already: it stays out of it.
    Area& b = *theirs;
    bool ok = b.append();
    if (ok) b.put("K", Value(std::string("R000001")));
    b.unlock();
    return ok;
  });
  zux::testing::Child other(steps);
  Area& a = *open();
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(a.append());
    a.put("K", Value("A" + std::to_string(i)));
    a.put("N", Value(double(2000 + i)));
    a.unlock();
    ASSERT_TRUE(other.step()) << i;
    // The other program's record of this round changed here as well.
    ASSERT_TRUE(setN(a, 302 + uint32_t(2 * i), double(7000 + i)));
    a.unlock();
  }
  ASSERT_TRUE(other.step());
  ASSERT_TRUE(a.append());  // the same key again, ours
  a.put("K", Value(std::string("R000002")));
  a.unlock();
  ASSERT_EQ(a.recCount(), 300u + 60 + 2);
  std::multiset<std::pair<std::string, uint32_t>> want[3];
  std::map<std::string, uint32_t> firstOf;
  for (uint32_t r = 1; r <= a.recCount(); ++r) {
    a.goTo(r);
    const std::string k = a.get("K").text();
    char n[16];
    std::snprintf(n, sizeof n, "%8.0f", a.get("N").number());
    want[0].emplace(k, r);
    want[1].emplace(n + k, r);
    firstOf.emplace(k, r);
  }
  for (auto& [k, r] : firstOf) want[2].emplace(k, r);
  // Spot checks of what the rounds left: our record 301 renamed by the other
  // program, its record 302 renumbered by us.
  a.goTo(301);
  EXPECT_EQ(a.get("K").text(), "M0      ");
  a.goTo(302);
  EXPECT_EQ(a.get("N").number(), 7000.0);
  workspace().closeAll();
  other.end();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(ix[i][0]);
    auto walked = ntxwalk::read(d / ix[i][0]);
    std::multiset<std::pair<std::string, uint32_t>> items;
    for (const auto& it : walked.items) items.emplace(it.key, it.recno);
    EXPECT_TRUE(items == want[i]) << items.size() << " keys, " << want[i].size() << " wanted";
    for (auto& w : want[i]) if (!items.count(w)) ADD_FAILURE() << "missing [" << w.first << "] " << w.second;
    for (auto& w : items) if (!want[i].count(w)) ADD_FAILURE() << "extra [" << w.first << "] " << w.second;
    expectEveryPageAccountedFor(walked);
    EXPECT_EQ(indexProblem(d / ix[i][0]), "");
  }
}

namespace {

// Another program's attempt to append while this one holds the whole table: it
// sees `count` records, the last one `last` (blank: appended, its values not yet
// committed), the index as it was before the run, and its append is refused.
bool refusedSeeing(const std::string& dbf, const std::string& ntx, uint32_t count, const std::string& last) {
  setLockWait([](const std::function<bool()>&, const std::string&) { return false; });
  Area& b = workspace().use(dbf, {.share = Share::Shared});
  b.addIndex(ntx);
  const bool refused = !b.append();
  b.setOrder(0);
  b.goBottom();
  const std::string k = b.get("K").text();
  const bool seen = b.recCount() == count && b.recno() == count && k.substr(0, k.find(' ')) == last &&
                    ntxwalk::read(ntx).items.size() == 5;
  workspace().closeAll();
  setLockWait(nullptr);
  return refused && seen;
}

}  // namespace

// A run of appends under the whole-file lock keeps the append lock from its
// first append to its commit and writes its records together, the header last.
// Another program meanwhile sees the table as it was and cannot append (were it
// let in, it would write its record over the run's and cut the file back when
// refused); once the run is committed it sees every record, and its own append
// comes after them.
TEST(Sharing, ARunOfAppendsUnderTheFileLockKeepsOtherAppendsOutAndLosesNoRecord) {
  xbtest::TempDir d;
  const std::string dbf = d / "T.DBF", ntx = d / "T.NTX";
  makeIndexed(dbf, ntx, 5);
  zux::testing::Child other({[&] { return refusedSeeing(dbf, ntx, 5, "R5"); },
                             [&] { return refusedSeeing(dbf, ntx, 3005, ""); },
                             otherProgram(dbf, ntx, [](Area& b) {
                               if (!b.append()) return false;
                               b.put("K", Value(std::string("OTHER")));
                               b.put("OPIS", Value(std::string("memo other")));
                               return b.recno() == 5 + 3000 + 1;
                             })});
  Area& a = workspace().use(dbf, {.share = Share::Shared});
  a.addIndex(ntx);
  ASSERT_TRUE(a.lockFile());
  {
    Area::AppendRun run(a);
    // Enough records that the first ones reach the file before the run ends.
    for (int i = 1; i <= 3000; ++i) {
      ASSERT_TRUE(a.append());
      a.put("K", Value("P" + std::to_string(i)));
      if (i % 500 == 0) a.put("OPIS", Value("memo P" + std::to_string(i)));
      if (i == 1500) {
        EXPECT_TRUE(other.step());
      }
    }
    EXPECT_TRUE(lockedAt(dbf, 1000000000));  // the append lock, held by the run
  }
  EXPECT_FALSE(lockedAt(dbf, 1000000000));
  // The run is over, the table still held whole: its records are there for all
  // to see (the last one's values at its commit), their keys come at the unlock.
  EXPECT_TRUE(other.step());
  a.commit();
  a.unlock();
  EXPECT_TRUE(other.step());
  workspace().closeAll();
  Area& c = workspace().use(dbf, {.share = Share::Exclusive});
  c.addIndex(ntx);
  ASSERT_EQ(c.recCount(), 5u + 3000u + 1u);
  for (uint32_t r = 1; r <= c.recCount(); ++r) {
    c.goTo(r);
    const std::string want = r <= 5 ? "R" + std::to_string(r) : r <= 3005 ? "P" + std::to_string(r - 5) : "OTHER";
    ASSERT_EQ(c.get("K").text(), want + std::string(12 - want.size(), ' ')) << r;
    if (r > 5 && r <= 3005 && (r - 5) % 500 == 0) {
      EXPECT_EQ(c.get("OPIS").text(), "memo " + want);
    }
  }
  const IndexCheck chk = c.checkIndex(1);
  EXPECT_TRUE(chk.ok) << chk.problem;
  EXPECT_EQ(chk.keys, 3006);
  EXPECT_TRUE(c.seek(Value(std::string("P2999"))));
  EXPECT_EQ(c.recno(), 5u + 2999u);
}
