// Keys put into indexes by appends: runs of appends, keys following the last
// insert's path, keys waiting for their indexes, and a large index's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>

#include "helpers.hpp"
#include "index_helpers.hpp"
#include "ntx_walker.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/collate.hpp"

using namespace zux::literals;
using namespace zux::xbase;
using namespace idxtest;
using zux::eval::makeDate;
using zux::eval::Value;
using xbtest::fx;

namespace {

// A run of appends puts its keys into the indexes late and in key order; every
// index must end exactly as appending one record at a time leaves it (equal keys
// in record order, the first of equal keys in a unique index), also when the run
// is interrupted by a seek, a change of a record appended earlier in the run, a
// deletion and a commit; and in a shared table held under the whole-file lock.
TEST(Index, ARunOfAppendsLeavesTheIndexesAsSingleAppendsDo) {
  xbtest::TempDir d;
  Workspace& ws = workspace();
  const char* letters[] = {"A", "\xA4", "b", "Z", "\x8D", "a", "0", " "};
  std::mt19937 rng(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) {
    std::string k;
    for (int j = 0, n = 1 + int(rng() % 3); j < n; ++j) k += letters[rng() % 8];
    keys.push_back(k);
  }
  auto fill = [&](const std::string& name, bool inRun, bool shared = false) {
    Workspace::create(d / (name + ".DBF"), {{"K", 'C', 4, 0}, {"N", 'N', 5, 0}});
    Area* made = &ws.use(d / (name + ".DBF"), {.share = Share::Exclusive});
    made->createIndex(d / (name + "1.NTX"), {.key = compileExpression("K+STR(N,5)")});
    made->createIndex(d / (name + "2.NTX"), {.key = compileExpression("K"), .descending = true});
    made->createIndex(d / (name + "3.NTX"), {.key = compileExpression("K"), .unique = true});
    made->createIndex(d / (name + "4.NTX"), {.key = compileExpression("K"), .forCond = compileExpression("N % 3 == 0")});
    if (shared) ws.closeAll();
    Area& a = shared ? ws.use(d / (name + ".DBF"), {.share = Share::Shared}) : *made;
    if (shared) {
      EXPECT_TRUE(a.lockFile());
    }
    a.clearIndexes();
    for (const char* n : {"1", "2", "3", "4"}) a.addIndex(d / (name + n + ".NTX"));
    a.setOrder(1);
    std::optional<Area::AppendRun> run;
    if (inRun) run.emplace(a);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_TRUE(a.append());
      a.put("K", Value(keys[i]));
      a.put("N", Value(int(i % 7)));
      if (i == 1000) a.seek(Value(keys[10]));  // a read of the index in the middle
      if (i == 1500) {
        a.goTo(1200);  // a record of the run changed, another deleted
        a.put("K", Value("ZZ"));
        a.goTo(1300);
        a.deleteRecord();
      }
      if (i == 2000) a.commit();
    }
    run.reset();
    a.commit();
    a.unlock();
    for (int n = 1; n <= 4; ++n) {
      auto chk = a.checkIndex(n);
      EXPECT_TRUE(chk.ok) << name << " " << n << ": " << chk.problem;
    }
    ws.closeAll();
  };
  fill("S", false);
  fill("R", true);
  fill("F", true, true);
  for (const char* n : {"1", "2", "3", "4"}) {
    EXPECT_EQ(walked(d / (std::string("R") + n + ".NTX")), walked(d / (std::string("S") + n + ".NTX"))) << n;
    EXPECT_EQ(walked(d / (std::string("F") + n + ".NTX")), walked(d / (std::string("S") + n + ".NTX"))) << n;
    EXPECT_EQ(indexProblem(d / (std::string("F") + n + ".NTX")), "") << n;
  }
}

// A key put into an index right after another goes by the path of the one
// before when it falls into the same leaf. The file must be the one a fresh
// descent for every key leaves (a program opening the table anew for each
// append): keys in order and out of it, blank, zero-led, Polish, wider than the
// field, long runs of equal keys, deleted records, older records' keys changed
// in between, a descending index, and another program appending in between.
// A wide key makes an index of a few thousand keys large enough for its pages
// above the leaves to be kept apart from the leaves in memory: made there by
// splits in one open, moved there when read from the file after each reopen.
struct FollowCase {
  const char* name;
  bool sorted, descending, shared;
  int width = 12;
};
const FollowCase kFollowCases[] = {
    {"in order", true, false, false},
    {"out of order", false, false, false},
    {"descending", true, true, false},
    {"another program between", true, false, true},
    {"large index out of order", false, false, false, 200},
    {"large index, another program between", false, false, true, 200},
};

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Index, KeysPutOneAfterAnotherLeaveTheFileOfFreshDescents) {
  const std::string texts[] = {"", "A", "A", "A", "A", "Ąb"_cp, "ab", "007", "07", "-1", "Żż"_cp, "ł"_cp, "Łódź"_cp, "  x", "zz"};
  std::mt19937 rng(5);
  std::vector<std::string> keys;
  for (int i = 0; i < 2500; ++i) {
    std::string k = texts[rng() % std::size(texts)];
    if (rng() % 3 == 0) k += std::to_string(rng() % 40);
    keys.push_back(k);
  }
  keys.insert(keys.begin() + 1200, std::string(30, 'W'));  // wider than the field
  std::vector<std::string> more = keys;
  for (int i = 0; i < 2500; ++i) more.push_back(texts[rng() % std::size(texts)] + std::to_string(rng() % 900));
  more.push_back(std::string(230, 'W'));
  for (const FollowCase& c : kFollowCases) {
    SCOPED_TRACE(c.name);
    xbtest::TempDir d;
    std::vector<std::string> order = c.width > 100 ? more : keys;
    if (c.sorted)
      std::stable_sort(order.begin(), order.end(), [&](const std::string& x, const std::string& y) {
        int r = collate(x, y);
        return c.descending ? r > 0 : r < 0;
      });
    auto fill = [&](const std::string& name, bool reopenEach) {
      const std::string dbf = d / (name + ".DBF"), ntx = d / (name + ".NTX");
      Workspace& ws = workspace();
      Workspace::create(dbf, {{"K", 'C', c.width, 0}, {"N", 'N', 5, 0}});
      ws.use(dbf, {.share = Share::Exclusive}).createIndex(ntx, {.key = compileExpression("K"), .descending = c.descending});
      ws.closeAll();
      const UseOptions how{.share = c.shared ? Share::Shared : Share::Exclusive};
      Workspace other;
      Area* b = nullptr;
      if (c.shared) {
        b = &other.use(dbf, how);
        b->addIndex(ntx);
      }
      Area* a = nullptr;
      for (std::size_t i = 0; i < order.size(); ++i) {
        if (!a || reopenEach) {
          ws.closeAll();
          a = &ws.use(dbf, how);
          a->addIndex(ntx);
        }
        ASSERT_TRUE(a->append());
        a->put("K", Value(order[i]));
        a->put("N", Value(int(i)));
        if (i % 97 == 0) a->deleteRecord();
        if (i % 50 == 49) {
          a->goTo(uint32_t(i / 2 + 1));
          if (c.shared) {
            ASSERT_TRUE(a->lockRecord());
          }
          a->put("K", Value(order[i] + "x"));
        }
        a->commit();
        a->unlock();
        if (b && i % 7 == 3) {
          ASSERT_TRUE(b->append());
          b->put("K", Value(order[(i * 13) % order.size()]));
          b->commit();
          b->unlock();
        }
      }
      ws.closeAll();
      other.closeAll();
      Area& check = ws.use(dbf, {.share = Share::Exclusive});
      check.addIndex(ntx);
      auto chk = check.checkIndex();
      EXPECT_TRUE(chk.ok) << name << ": " << chk.problem;
      EXPECT_EQ(chk.keys, long(check.recCount()));
      ws.closeAll();
    };
    fill("FOLLOW", false);
    fill("FRESH", true);
    if (c.width > 100) {
      EXPECT_GT(std::filesystem::file_size(d / "FOLLOW.NTX"), std::uintmax_t(2) << 20);
    }
    EXPECT_EQ(walked(d / "FOLLOW.NTX"), walked(d / "FRESH.NTX"));
    EXPECT_EQ(ntxwalk::read(d / "FOLLOW.NTX").pages, ntxwalk::read(d / "FRESH.NTX").pages);
    const std::string follow = bytesOf(d / "FOLLOW.NTX"), fresh = bytesOf(d / "FRESH.NTX");
    ASSERT_EQ(follow.size(), fresh.size());
    EXPECT_TRUE(follow.compare(1024, std::string::npos, fresh, 1024, std::string::npos) == 0) << "the pages differ";
  }
}

// Appends to a table held whole (no run) leave their keys waiting, a few
// records' worth, and put them in as they came, the leaves of the keys to come
// looked for ahead. Every index file must be the one a key-by-key insert leaves
// (a shared table, every append written and let go at once): keys out of
// order, blank, zero-led, negative, Polish, wider than the field, many equal;
// deleted records, older records changed and the index read between appends,
// commits, a unique, a descending, a FOR index and a key the evaluator works
// out; a deep tree of wide keys whose pages split all the time; and a shared
// table held by the file lock, another program appending between two holds.
struct WaitCase {
  const char* name;
  int width;
  bool held;
};
const WaitCase kWaitCases[] = {
    {"narrow keys", 12, false},
    {"deep tree", 200, false},
    {"held file, another program between", 12, true},
    {"held file, deep tree, another program between", 200, true},
};

TEST(Index, KeysWaitingForTheirIndexesLeaveTheFilesOfKeyByKeyInserts) {
  const std::string texts[] = {"", "A", "A", "A", "Ąb"_cp, "ab", "007", "07", "0", "-1", "-12.50", "Żż"_cp, "ł"_cp, "  x", "zz"};
  const char* names[] = {"1", "2", "3", "4", "5"};
  for (const WaitCase& c : kWaitCases) {
    SCOPED_TRACE(c.name);
    xbtest::TempDir d;
    std::mt19937 rng(11);
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) {
      std::string k = texts[rng() % std::size(texts)];
      if (rng() % 2) k += std::to_string(rng() % 5000);
      if (rng() % 250 == 0) k = std::string(std::size_t(c.width) + 20, 'W');  // wider than the field
      keys.push_back(k);
    }
    auto fill = [&](const std::string& name, bool plain) {
      const std::string dbf = d / (name + ".DBF");
      auto ntx = [&](const char* n) { return d / (name + n + ".NTX"); };
      Workspace& ws = workspace();
      Workspace::create(dbf, {{"K", 'C', c.width, 0}, {"N", 'N', 6, 0}});
      Area& made = ws.use(dbf, {.share = Share::Exclusive});
      made.createIndex(ntx("1"), {.key = compileExpression("K")});
      made.createIndex(ntx("2"), {.key = compileExpression("K"), .descending = true});
      made.createIndex(ntx("3"), {.key = compileExpression("K"), .unique = true});
      made.createIndex(ntx("4"), {.key = compileExpression("K"), .forCond = compileExpression("N % 3 == 0")});
      made.createIndex(ntx("5"), {.key = evaluatorOnly("UPPER(K)+STR(N,6)")});
      ws.closeAll();
      const bool shared = plain || c.held;
      Area& a = ws.use(dbf, {.share = shared ? Share::Shared : Share::Exclusive});
      for (const char* n : names) a.addIndex(ntx(n));
      Workspace other;
      Area* b = nullptr;
      if (c.held) {
        b = &other.use(dbf, {.share = Share::Shared});
        for (const char* n : names) b->addIndex(ntx(n));
      }
      if (c.held && !plain) {
        ASSERT_TRUE(a.lockFile());
      }
      for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(a.append());
        a.put("K", Value(keys[i]));
        a.put("N", Value(int(i % 11) - 5));
        if (i % 89 == 0) a.deleteRecord();
        if (i % 211 == 100) {  // an older record's key changes
          a.goTo(uint32_t(i / 2 + 1));
          if (plain) {
            ASSERT_TRUE(a.lockRecord());
          }
          a.put("K", Value(keys[i / 3] + "x"));
        }
        if (i == 1500) a.seek(Value(keys[10]));  // the index read between appends
        if (plain || i % 700 == 699) a.commit();
        if (plain) a.unlock();
        if (b && i % 500 == 250) {
          if (!plain) a.unlock();
          ASSERT_TRUE(b->append());
          b->put("K", Value(keys[(i * 7) % keys.size()]));
          b->put("N", Value(3));
          b->commit();
          b->unlock();
          if (!plain) {
            ASSERT_TRUE(a.lockFile());
          }
        }
      }
      a.commit();
      a.unlock();
      ws.closeAll();
      other.closeAll();
      Area& check = ws.use(dbf, {.share = Share::Exclusive});
      for (const char* n : names) check.addIndex(ntx(n));
      for (int n = 1; n <= 5; ++n) {
        auto chk = check.checkIndex(n);
        EXPECT_TRUE(chk.ok) << name << " " << n << ": " << chk.problem;
      }
      ws.closeAll();
    };
    fill("WAIT", false);
    fill("PLAIN", true);
    for (const char* n : names) {
      SCOPED_TRACE(n);
      const std::string wait = d / (std::string("WAIT") + n + ".NTX"), plain = d / (std::string("PLAIN") + n + ".NTX");
      EXPECT_EQ(walked(wait), walked(plain));
      EXPECT_EQ(ntxwalk::read(wait).pages, ntxwalk::read(plain).pages);
      const std::string w = bytesOf(wait), p = bytesOf(plain);
      ASSERT_EQ(w.size(), p.size());
      EXPECT_TRUE(w.compare(1024, std::string::npos, p, 1024, std::string::npos) == 0) << "the pages differ";
    }
  }
}

// A large index's pages are cached in 2 MB pieces, which the system clears
// whole at their first touch unless one kept from a file closed before is at
// hand. An open, a check, a few seeks and the edges read a handful of pages:
// they take no piece and leave the kept ones to the files that read much; a
// walk through the whole index takes them. The index answers the same from
// either memory, also when another program's append has its pages read anew
// in between.
// Keys alike far into the key (long shared beginnings, Polish letters that sort
// apart from their bytes, keys equal but for their last byte, keys equal
// throughout) go where they belong while the pages above the leaves split,
// keys are changed and removed, and another program adds keys to the same
// index: every index ends as a model sorts the keys, and every key is found.
TEST(Index, KeysAlikeFarIntoTheKeyGoWhereTheyBelong) {
  xbtest::TempDir d;
  const std::string dbf = d / "G.DBF";
  const std::string ntx[] = {d / "G1.NTX", d / "G2.NTX", d / "G3.NTX"};
  Workspace::create(dbf, {{"K", 'C', 30, 0}, {"S", 'C', 5, 0}});
  const std::string starts[] = {"", "ĄĄĄ"_cp, std::string(19, 'A'), std::string(20, 'A'), std::string(21, 'A') + "Ą"_cp,
                                std::string(26, 'A'), std::string(24, 'A') + "Ż"_cp};
  const std::string letters[] = {"A", "Ą"_cp, "B", "a", "0", " ", "Ż"_cp, "z"};
  std::mt19937 rng(11);
  auto text = [&](std::size_t from, int most) {
    std::string t;
    for (int j = 0, n = 1 + int(rng() % unsigned(most)); j < n; ++j) t += letters[from + rng() % (std::size(letters) - from)];
    return t;
  };
  auto key = [&] { return starts[rng() % std::size(starts)] + text(0, 6); };
  auto shortKey = [&] { return text(5, 5); };
  std::map<uint32_t, std::string> keys, shorts;
  auto pad = [](const std::string& t, std::size_t w) { return (t + std::string(w, ' ')).substr(0, w); };
  auto put = [&](Area& a, const std::string& k, const std::string& s) {
    a.put("K", Value(k));
    a.put("S", Value(s));
    keys[a.recno()] = pad(k, 30);
    shorts[a.recno()] = pad(s, 5);
  };
  {
    Workspace ws;
    Area& a = ws.use(dbf, {.share = Share::Exclusive});
    a.createIndex(ntx[0], {.key = compileExpression("K")});
    a.createIndex(ntx[1], {.key = compileExpression("S")});
    a.createIndex(ntx[2], {.key = compileExpression("K"), .descending = true});
    a.clearIndexes();
    for (const std::string& n : ntx) a.addIndex(n);
    for (int i = 0; i < 12000; ++i) {
      std::optional<Area::AppendRun> run;
      if (i % 3000 < 1500) run.emplace(a);
      ASSERT_TRUE(a.append());
      put(a, key(), shortKey());
      if (i % 1000 == 999) {
        run.reset();
        a.commit();
        // Keys changed in pages the searches went through before.
        for (int j = 0; j < 40; ++j) {
          a.goTo(1 + rng() % uint32_t(i));
          put(a, key(), shortKey());
        }
        a.commit();
      }
    }
    a.commit();
  }
  {
    Workspace ws, other;
    Area& a = ws.use(dbf, {.share = Share::Shared});
    Area& b = other.use(dbf, {.share = Share::Shared});
    for (Area* x : {&a, &b})
      for (const std::string& n : ntx) x->addIndex(n);
    for (int i = 0; i < 600; ++i) {
      Area& x = i % 50 < 25 ? a : b;
      ASSERT_TRUE(x.append());
      put(x, key(), shortKey());
      x.commit();
      x.unlock();
    }
  }
  const bool descending[] = {false, false, true};
  for (int n = 0; n < 3; ++n) EXPECT_EQ(walked(ntx[n]), sortedModel(n == 1 ? shorts : keys, descending[n])) << ntx[n];
  Workspace ws;
  Area& a = ws.use(dbf, {.share = Share::Exclusive});
  for (const std::string& n : ntx) a.addIndex(n);
  for (int n = 1; n <= 3; ++n) {
    auto chk = a.checkIndex(n);
    EXPECT_TRUE(chk.ok) << n << ": " << chk.problem;
  }
  a.setOrder(1);
  for (uint32_t r = 1; r <= keys.size(); r += 37) {
    EXPECT_TRUE(a.seek(Value(keys[r]))) << r;
    EXPECT_EQ(a.get("K").text(), keys[r]) << r;
  }
}

TEST(Index, ALargeIndexTakesLargeMemoryOnlyOnceItReadsMuch) {
  xbtest::TempDir d;
  const std::string dbf = d / "L.DBF", ntx = d / "L.NTX";
  constexpr int kWidth = 120;
  Workspace::create(dbf, {{"K", 'C', kWidth, 0}});
  const std::string texts[] = {"", "A", "Ąb"_cp, "007", "07", "-1", "Żż"_cp, "  x", "zz"};
  std::map<uint32_t, std::string> model;
  auto put = [&](Area& a, const std::string& k) {
    ASSERT_TRUE(a.append());
    a.put("K", Value(k));
    a.commit();
    a.unlock();
    model[a.recno()] = (k + std::string(kWidth, ' ')).substr(0, kWidth);
  };
  std::mt19937 rng(3);
  auto key = [&] { return texts[rng() % std::size(texts)] + std::to_string(rng() % 3000); };
  {
    Workspace ws;
    Area& a = ws.use(dbf, {.share = Share::Exclusive});
    for (int i = 0; i < 14000; ++i) put(a, key());
    a.createIndex(ntx, {.key = compileExpression("K")});
  }
  ASSERT_GT(std::filesystem::file_size(ntx), std::uintmax_t(2) << 20);
  // Exactly four pieces kept; what other tests left is put back at the end.
  std::vector<CacheMemory> before, four;
  while (auto m = takeKeptPiece()) before.push_back(std::move(*m));
  for (int i = 0; i < 4; ++i) four.emplace_back(CacheMemory::kPiece, true);
  keepPieces(four);
  auto kept = [] {
    std::vector<CacheMemory> all;
    while (auto m = takeKeptPiece()) all.push_back(std::move(*m));
    const std::size_t n = all.size();
    keepPieces(all);
    return n;
  };
  EXPECT_EQ(indexProblem(ntx, uint32_t(model.size())), "");
  {
    Workspace ws, other;
    Area& a = ws.use(dbf, {.share = Share::Shared});
    a.addIndex(ntx);
    auto sorted = sortedModel(model);
    for (std::size_t i = 0; i < sorted.size(); i += sorted.size() / 7) {
      EXPECT_TRUE(a.seek(Value(sorted[i].first)));
      EXPECT_EQ(a.get("K").text(), sorted[i].first);
    }
    a.goBottom();
    EXPECT_EQ(a.recno(), sorted.back().second);
    EXPECT_EQ(kept(), 4u) << "an open and a few seeks took large memory";
    Area& b = other.use(dbf, {.share = Share::Shared});
    b.addIndex(ntx);
    for (int i = 0; i < 50; ++i) put(b, key());
    std::vector<std::pair<std::string, uint32_t>> walk;
    for (a.goTop(); !a.eof(); a.skip()) walk.push_back({a.get("K").text(), a.recno()});
    EXPECT_EQ(walk, sortedModel(model));
    EXPECT_LT(kept(), 4u) << "a walk through the whole index took no large memory";
  }
  EXPECT_EQ(walked(ntx), sortedModel(model));
  while (auto m = takeKeptPiece()) {
  }
  keepPieces(before);
}

// A run's keys that come already in an index's order (a copy walked in the
// order of an index like the target's) go in as they came; the files must be
// the ones single appends of the same keys leave: ascending with Polish
// letters, which sort apart from their bytes, and runs of equal keys (equal
// keys in record order), and the same keys descending. Each table also has
// the other direction's index, whose keys come in reverse and are sorted.
TEST(Index, ARunWhoseKeysComeInOrderLeavesTheFilesOfSingleAppends) {
  const std::string texts[] = {"A", "Ą"_cp, "B", "b", "Ł"_cp, "L", "M", "Ź"_cp, "Ż"_cp, "Z", "0", " "};
  std::vector<std::string> keys;
  for (int i = 0; i < 2500; ++i) keys.push_back(texts[i % std::size(texts)] + texts[(i / 7) % std::size(texts)]);
  auto before = [](const std::string& x, const std::string& y) { return collate(x, y) < 0; };
  std::stable_sort(keys.begin(), keys.end(), before);
  struct Case {
    const char* name;
    bool descending;
  } cases[] = {{"ascending", false}, {"descending", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xbtest::TempDir d;
    std::vector<std::string> in = keys;
    if (c.descending) std::reverse(in.begin(), in.end());
    auto fill = [&](const std::string& name, bool inRun) {
      Workspace& ws = workspace();
      Workspace::create(d / (name + ".DBF"), {{"K", 'C', 4, 0}});
      Area& a = ws.use(d / (name + ".DBF"), {.share = Share::Exclusive});
      a.createIndex(d / (name + "1.NTX"), {.key = compileExpression("K"), .descending = c.descending});
      a.createIndex(d / (name + "2.NTX"), {.key = compileExpression("K"), .descending = !c.descending});
      a.createIndex(d / (name + "3.NTX"), {.key = compileExpression("K"), .descending = c.descending, .unique = true});
      a.clearIndexes();
      for (const char* n : {"1", "2", "3"}) a.addIndex(d / (name + n + ".NTX"));
      std::optional<Area::AppendRun> run;
      if (inRun) run.emplace(a, in.size());
      for (const std::string& k : in) {
        ASSERT_TRUE(a.append());
        a.put("K", Value(k));
      }
      run.reset();
      a.commit();
      ws.closeAll();
    };
    fill("S", false);
    fill("R", true);
    for (const char* n : {"1", "2", "3"}) {
      SCOPED_TRACE(n);
      const std::string r = d / (std::string("R") + n + ".NTX"), s = d / (std::string("S") + n + ".NTX");
      EXPECT_EQ(walked(r), walked(s));
      EXPECT_EQ(indexProblem(r), "");
      if (n[0] == '2') continue;  // sorted in the run: its pages split otherwise
      const std::string rb = bytesOf(r), sb = bytesOf(s);
      ASSERT_EQ(rb.size(), sb.size());
      EXPECT_TRUE(rb.compare(1024, std::string::npos, sb, 1024, std::string::npos) == 0) << "the pages differ";
    }
  }
}

// Records put together in memory (putInto, copyFieldsInto) and appended
// together leave the table byte for byte as appending them one at a time does
// (through put and copyFields): blank-led, Polish and long texts, negative and
// zero amounts, amounts of another width (through their value), blank dates,
// logicals, texts that follow one another alike in both tables (copied in one
// piece) and a text wider in the copy, and many 16 kB blocks written in one
// call. In a run their keys go in
// as the run's single appends put them (the index files alike); outside a run
// and in a shared table the indexes hold every key and pass the check.
TEST(Index, RecordsAppendedTogetherLeaveTheFilesOfSingleAppends) {
  xbtest::TempDir d;
  Workspace& ws = workspace();
  const std::string texts[] = {"A", "Ą"_cp, "b", "Ł"_cp, " z", "0", "", "ŻÓŁW Źle"_cp};
  Workspace::create(d / "SRC.DBF", {{"K", 'C', 12, 0}, {"N", 'N', 8, 2}, {"W", 'N', 10, 3}, {"D", 'D', 8, 0},
                                    {"L", 'L', 1, 0},  {"A", 'C', 3, 0},  {"B", 'C', 5, 0},  {"S", 'C', 4, 0}});
  constexpr int kRecords = 3000;
  {
    Area& s = ws.use(d / "SRC.DBF", {.share = Share::Exclusive});
    for (int i = 0; i < kRecords; ++i) {
      ASSERT_TRUE(s.append());
      s.put("K", Value(texts[i % 8] + texts[(i / 8) % 8] + texts[(i / 64) % 8]));
      s.put("N", Value(i % 5 == 0 ? 0.0 : (i % 2 ? -1.0 : 1.0) * (i * 7 % 100000) / 100.0));
      s.put("W", Value((i % 3 ? -1.0 : 1.0) * (i * 13 % 1000000) / 1000.0));
      if (i % 4) s.put("D", Value(makeDate(2025, 1 + i % 12, 1 + i % 28)));
      s.put("L", Value(i % 3 == 0));
      s.put("A", Value(texts[(i / 3) % 8]));
      s.put("B", Value(texts[(i / 5) % 8] + texts[i % 8]));
      s.put("S", Value(texts[(i / 11) % 8]));
    }
    ws.closeAll();
  }
  const Structure layout = {{"K", 'C', 10, 0}, {"N", 'N', 8, 2}, {"W", 'N', 8, 2}, {"D", 'D', 8, 0},
                            {"L", 'L', 1, 0},  {"Z", 'D', 8, 0}, {"A", 'C', 3, 0}, {"B", 'C', 5, 0},
                            {"S", 'C', 6, 0}};
  const char* keys[][3] = {{"1", "K+STR(N,8,2)", ""}, {"2", "DTOS(D)+K", ""}, {"3", "K", ""}, {"4", "UPPER(K)", "N < 0"}};
  // A and B follow one another alike in both tables; S is wider in the copy.
  const std::vector<std::pair<int, int>> moved = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 7}, {7, 8}, {8, 9}};
  const Value today(makeDate(2026, 12, 18));
  enum Way { kSingle, kTogether, kBatches, kOutsideRun, kShared };
  auto fill = [&](const std::string& name, Way way) {
    Workspace::create(d / (name + ".DBF"), layout);
    Area& made = ws.use(d / (name + ".DBF"), {.share = Share::Exclusive});
    for (auto& k : keys) {
      IndexOptions o{.key = compileExpression(k[1]), .descending = k[0][0] == '2', .unique = k[0][0] == '3'};
      if (*k[2]) o.forCond = compileExpression(k[2]);
      made.createIndex(d / (name + k[0] + ".NTX"), o);
    }
    ws.closeAll();
    Area& s = ws.use(d / "SRC.DBF", {.alias = "SRC", .share = Share::Exclusive});
    ws.select(0);
    Area& a = ws.use(d / (name + ".DBF"), {.share = way == kShared ? Share::Shared : Share::Exclusive});
    for (auto& k : keys) a.addIndex(d / (name + k[0] + ".NTX"));
    std::optional<Area::AppendRun> run;
    if (way != kOutsideRun && way != kShared) run.emplace(a, kRecords);
    const std::size_t length = a.recordLength();
    std::vector<char> records;
    std::size_t staged = 0;
    for (s.goTop(); !s.eof(); s.skip()) {
      if (way == kSingle) {
        ASSERT_TRUE(a.append());
        a.copyFields(s, moved);
        a.put(6, today);
        continue;
      }
      records.resize((staged + 1) * length, ' ');
      a.copyFieldsInto(records.data() + staged * length, s, moved);
      a.putInto(records.data() + staged * length, 6, today);
      if (++staged == 700 && way == kBatches) {
        ASSERT_EQ(a.appendRecords(records.data(), staged), staged);
        staged = 0;
      }
    }
    if (way != kSingle) {
      ASSERT_EQ(a.appendRecords(records.data(), staged), staged);
    }
    EXPECT_EQ(a.recno(), uint32_t(kRecords));
    EXPECT_EQ(a.get("Z").date(), today.date());
    // Committed in the run, as a long copy ends: the last single append's keys
    // go in with the others.
    a.commit();
    run.reset();
    a.unlock();
    for (int n = 1; n <= 4; ++n) {
      auto chk = a.checkIndex(n);
      EXPECT_TRUE(chk.ok) << name << " " << n << ": " << chk.problem;
    }
    ws.closeAll();
  };
  fill("S", kSingle);
  const std::string table = bytesOf(d / "S.DBF");
  ASSERT_EQ(table.size(), 32 * 10 + 1 + std::size_t(kRecords) * 58 + 1);
  struct Case {
    const char* name;
    Way way;
  } cases[] = {{"T", kTogether}, {"B", kBatches}, {"O", kOutsideRun}, {"H", kShared}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill(c.name, c.way);
    // The header's date of the last update aside.
    EXPECT_TRUE(bytesOf(d / (std::string(c.name) + ".DBF")).compare(4, std::string::npos, table, 4, std::string::npos) == 0);
    for (auto& k : keys) {
      SCOPED_TRACE(k[1]);
      const std::string r = d / (c.name + std::string(k[0]) + ".NTX"), s = d / ("S" + std::string(k[0]) + ".NTX");
      EXPECT_EQ(walked(r), walked(s));
      EXPECT_EQ(indexProblem(r), "");
      if (c.way == kTogether || c.way == kBatches) {
        EXPECT_TRUE(bytesOf(r).compare(1024, std::string::npos, bytesOf(s), 1024, std::string::npos) == 0) << "the pages differ";
      }
    }
  }
  // A plan of fields holds for the opens it was made for only.
  Area& from = ws.use(d / "SRC.DBF", {.alias = "SRC", .share = Share::Exclusive});
  ws.select(0);
  Area* to = &ws.use(d / "T.DBF", {.share = Share::Exclusive});
  const Area::CopyPlan plan = to->copyPlan(from, moved);
  std::vector<char> rec(to->recordLength(), ' ');
  from.goTop();
  to->copyFieldsInto(rec.data(), from, plan);
  ws.close(to->number());
  to = &ws.use(d / "T.DBF", {.share = Share::Exclusive});
  EXPECT_THROW(to->copyFieldsInto(rec.data(), from, plan), zux::eval::RuntimeError);
  ws.closeAll();
}

}  // namespace
