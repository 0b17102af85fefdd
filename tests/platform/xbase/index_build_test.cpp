// Indexes built together from one read of the table, and the build's sort of
// keys, against indexes built one by one and a model.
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
#include "platform/xbase/build_watch.hpp"
#include "platform/xbase/dbf.hpp"
#include "platform/xbase/collate.hpp"

using namespace zux::literals;
using namespace zux::xbase;
using namespace idxtest;
using zux::eval::makeDate;
using zux::eval::Value;
using xbtest::fx;

namespace {

// Indexes built together from one read of the table are the files built one by
// one, byte for byte: plain, FOR, unique, descending, keys read from the record
// and through the evaluator, number, date and logical keys, over blank and
// Polish keys and deleted records; many indexes of one key with their own
// conditions, uniqueness and direction (more of them than share one set of
// keys). A pack builds them again together.
struct BuildCase {
  const char* key;
  const char* cond;
  bool unique, descending;
};
const BuildCase kBuildCases[] = {
    {"K", "", false, false},
    {"K", "N > 0", false, false},
    {"UPPER(K)", "", true, false},
    {"K", "", false, true},
    {"STR(N,7,2)+K", "", false, false},
    {"D", "", false, false},
    {"N", "", false, true},
    {"DTOS(D)+K", "!DELETED()", false, false},
    {"L", "", true, false},
    {"K+DTOS(D)", "", false, false},
    {"K", "!DELETED()", false, false},
    {"K", "L", true, false},
    {"K", "N < 0", false, true},
    {"K", "", true, true},
    {"K", "N > 5", false, false},
    {"K", "!L", false, false},
    {"K", "EMPTY(D)", false, false},
    {"K", "N < -5", true, false},
    {"K", "DELETED()", false, false},
};

std::vector<std::pair<std::string, IndexOptions>> buildList(const xbtest::TempDir& d, const std::string& prefix) {
  std::vector<std::pair<std::string, IndexOptions>> list;
  for (std::size_t i = 0; i < std::size(kBuildCases); ++i) {
    const BuildCase& c = kBuildCases[i];
    IndexOptions o{.key = compileExpression(c.key), .descending = c.descending, .unique = c.unique};
    if (*c.cond) o.forCond = compileExpression(c.cond);
    list.emplace_back(d / (prefix + std::to_string(i) + ".NTX"), o);
  }
  return list;
}

// A table of n records of mixed keys, held exclusively.
Area& mixedTable(const xbtest::TempDir& d, int n) {
  const std::string p = d / "G.DBF";
  Workspace::create(p, {{"K", 'C', 8, 0}, {"N", 'N', 7, 2}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}});
  Area& a = workspace().use(p, {.share = Share::Exclusive});
  const std::string texts[] = {"Ąb"_cp, "ab", "Żż"_cp, "  x", "", "zz", "A", "ł"_cp, "Łódź"_cp, "AB"};
  std::mt19937 rng(11);
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(a.append());
    a.put("K", Value(texts[rng() % 10] + (rng() % 3 ? std::to_string(rng() % 50) : std::string())));
    a.put("N", Value(double(int(rng() % 2001) - 1000) / 100));
    if (rng() % 4) a.put("D", Value(makeDate(2020 + int(rng() % 5), 1 + int(rng() % 12), 1 + int(rng() % 28))));
    a.put("L", Value(rng() % 2 == 0));
    if (rng() % 7 == 0) a.deleteRecord();
  }
  a.commit();
  return a;
}

TEST(Index, IndexesBuiltTogetherEqualIndexesBuiltOneByOne) {
  xbtest::TempDir d;
  Area& a = mixedTable(d, 700);
  auto together = buildList(d, "T");
  auto single = buildList(d, "S");
  auto compare = [&](const char* when) {
    for (auto& [file, opt] : single) a.createIndex(file, opt);
    for (std::size_t i = 0; i < together.size(); ++i) {
      std::string built = xbtest::readFile(together[i].first);
      EXPECT_GT(built.size(), 1024u);
      EXPECT_EQ(built, xbtest::readFile(single[i].first)) << when << ": " << kBuildCases[i].key;
    }
  };
  a.createIndexes(together);
  ASSERT_EQ(a.orderCount(), int(together.size()));
  EXPECT_EQ(a.order(), 1);
  EXPECT_EQ(a.orderFile(3), together[2].first);
  compare("built");
  // Deleted records gone: every order built again by the pack.
  a.clearIndexes();
  for (auto& [file, opt] : together) a.addIndex(file);
  uint32_t before = a.recCount();
  a.pack();
  ASSERT_LT(a.recCount(), before);
  for (int n = 1; n <= a.orderCount(); ++n) {
    auto chk = a.checkIndex(n);
    EXPECT_TRUE(chk.ok) << chk.problem;
  }
  compare("packed");
}

// A build notes the values each key position holds only where a key differs
// from the one before it, eight bytes compared at a time: records that change
// one byte at a time (at either end of an eight-byte word, in the bytes after the
// last whole word, in keys shorter than a word, or not at all) must still sort as
// the model does. The indexes of one build share the sort's memory, narrow after
// wide and wide after narrow, over what the sort before left in it.
TEST(Index, KeysChangingOneByteAtATimeSortAsTheModelInOneBuild) {
  xbtest::TempDir d;
  const int widths[] = {3, 8, 13, 17};
  const char* names[] = {"A", "B", "C", "E"};
  Workspace::create(d / "B.DBF", {{"A", 'C', 3, 0}, {"B", 'C', 8, 0}, {"C", 'C', 13, 0}, {"E", 'C', 17, 0}});
  Area& a = workspace().use(d / "B.DBF", {.share = Share::Exclusive});
  std::mt19937 rng(7);
  const char alphabet[] = {' ', '0', '9', 'A', 'a', '\xA4', '\xA5', 'Z', '\x8D', 'z', '-', '\xBD'};
  std::string cur[4];
  std::map<uint32_t, std::string> model[4], joined;
  for (int f = 0; f < 4; ++f) cur[f] = std::string(std::size_t(widths[f]), 'a');
  for (uint32_t r = 1; r <= 3000; ++r) {
    for (int f = 0; f < 4; ++f) {
      const int w = widths[f], pick = int(rng() % 10);
      if (pick >= 8) continue;  // the same key again
      int pos = int(rng() % unsigned(w));
      if (pick < 4) {
        const int edges[] = {0, 7, 8, 15, 16, w - 1};
        do pos = edges[rng() % 6];
        while (pos >= w);
      }
      cur[f][std::size_t(pos)] = alphabet[rng() % sizeof alphabet];
    }
    ASSERT_TRUE(a.append());
    for (int f = 0; f < 4; ++f) {
      a.put(names[f], Value(cur[f]));
      model[f][r] = cur[f];
    }
    joined[r] = cur[3] + cur[2];
    if (r % 13 == 0) a.deleteRecord();
  }
  a.commit();
  std::vector<std::pair<std::string, IndexOptions>> list;
  for (const char* k : {"A", "E", "B", "C", "E+C"})
    list.emplace_back(d / ("I" + std::to_string(list.size()) + ".NTX"), IndexOptions{.key = compileExpression(k)});
  list.emplace_back(d / "ID.NTX", IndexOptions{.key = compileExpression("C"), .descending = true});
  a.createIndexes(list);
  EXPECT_EQ(walked(list[0].first), sortedModel(model[0]));
  EXPECT_EQ(walked(list[1].first), sortedModel(model[3]));
  EXPECT_EQ(walked(list[2].first), sortedModel(model[1]));
  EXPECT_EQ(walked(list[3].first), sortedModel(model[2]));
  EXPECT_EQ(walked(list[4].first), sortedModel(joined));
  EXPECT_EQ(walked(list[5].first), sortedModel(model[2], true));
}

// An index whose key cannot be worked out for a record fails the build of all
// with the error it gives alone; every index file stays as it was and no part
// of a new one is left in the folder.
TEST(Index, AKeyFailingInATogetherBuildLeavesEveryIndexAsItWas) {
  xbtest::TempDir d;
  Area& a = mixedTable(d, 300);
  auto list = buildList(d, "T");
  a.createIndexes(list);
  std::vector<std::string> old;
  for (auto& [file, opt] : list) old.push_back(xbtest::readFile(file));
  const std::string bad = "IIF(RECNO() > 150, 1, K)";
  std::string alone;
  try {
    a.createIndex(d / "BAD.NTX", {.key = compileExpression(bad)});
  } catch (const zux::eval::RuntimeError& e) {
    alone = e.what();
  }
  ASSERT_FALSE(alone.empty());
  EXPECT_FALSE(std::filesystem::exists(d / "BAD.NTX"));
  list.insert(list.begin() + 3, {d / "BAD.NTX", IndexOptions{.key = compileExpression(bad)}});
  // Other keys changed, so that a rewritten file would show.
  a.goTo(1);
  a.put("K", Value("ZZZ"));
  a.commit();
  a.clearIndexes();
  try {
    a.createIndexes(list);
    FAIL() << "built";
  } catch (const zux::eval::RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()), alone);
  }
  EXPECT_EQ(a.orderCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(d / "BAD.NTX"));
  for (std::size_t i = 0, j = 0; i < list.size(); ++i) {
    if (i == 3) continue;
    EXPECT_EQ(xbtest::readFile(list[i].first), old[j++]) << list[i].first;
  }
  for (const auto& e : std::filesystem::directory_iterator(d.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}


// The build sorts by a number made of the keys' leading bytes, its first digit
// scattering the keys into buckets that are then sorted on their own, and sorts
// the keys equal in that number by the bytes after it. Keys sharing long
// prefixes and differing only past the bytes the number holds, whole keys
// repeated by far-apart records, most keys in one bucket and a few alone, in
// one build whose sorts reuse the memory of the wider sort before them; then a
// build over the table in another order, where records do not come in number
// order.
TEST(Index, KeysAlikeFarIntoTheKeySortAsTheModel) {
  xbtest::TempDir d;
  std::mt19937 rng(5);
  const std::string wide = "0123456789ABCDEFGHIJKLMNOP\xA4\xA5\xBD\x8D\xBE\x9D";  // 5 bits a position
  const std::string head = wide.substr(10, 16);                                    // 4 bits
  std::vector<std::string> middles;  // 8 positions of 1 bit, the same in many keys
  for (int m = 0; m < 12; ++m) {
    std::string s;
    for (int j = 0; j < 8; ++j) s += (rng() % 2) ? 'B' : 'A';
    middles.push_back(s);
  }
  std::map<uint32_t, std::string> keys, withX, left11, left14;
  auto fill = [&](const std::string& file, uint32_t count) {
    keys.clear();
    left11.clear();
    left14.clear();
    withX.clear();
    Workspace::create(file, {{"X", 'C', 1, 0}, {"K", 'C', 20, 0}});
    Area& a = workspace().use(file, {.share = Share::Exclusive});
    for (uint32_t r = 1; r <= count; ++r) {
      std::string x(1, char('a' + rng() % 8)), k;
      if (r > 50 && rng() % 5 == 0) {  // a key of an earlier record again
        const uint32_t from = 1 + rng() % (r - 1);
        k = keys[from];
        x = withX[from].substr(0, 1);
      } else {
        for (int j = 0; j < 3; ++j) k += rng() % 10 ? 'A' : head[rng() % head.size()];
        k += middles[rng() % middles.size()];
        // The tail differs mostly in its last bytes, past what the number holds.
        const std::string tail = rng() % 4 ? std::string(7, 'P') : std::string(7, wide[rng() % wide.size()]);
        k += tail;
        for (int j = 0; j < 2; ++j) k += wide[rng() % wide.size()];
        if (r <= wide.size() * 9) k[11 + (r - 1) / wide.size()] = wide[(r - 1) % wide.size()];  // every value everywhere
      }
      EXPECT_TRUE(a.append());
      a.put("X", Value(x));
      a.put("K", Value(k));
      keys[r] = k;
      withX[r] = x + k;
      left11[r] = k.substr(0, 11);
      left14[r] = k.substr(0, 14);
    }
    a.commit();
    return &a;
  };
  Area& a = *fill(d / "L.DBF", 6000);
  std::vector<std::pair<std::string, IndexOptions>> list;
  for (const char* k : {"X+K", "K", "LEFT(K,11)"})
    list.emplace_back(d / ("I" + std::to_string(list.size()) + ".NTX"), IndexOptions{.key = compileExpression(k)});
  list.emplace_back(d / "ID.NTX", IndexOptions{.key = compileExpression("K"), .descending = true});
  a.createIndexes(list);
  EXPECT_EQ(walked(list[0].first), sortedModel(withX));
  EXPECT_EQ(walked(list[1].first), sortedModel(keys));
  EXPECT_EQ(walked(list[2].first), sortedModel(left11));
  EXPECT_EQ(walked(list[3].first), sortedModel(keys, true));
  // Over the records in the order of their first bytes.
  a.setOrder(3);
  a.goTop();
  a.createIndex(d / "R.NTX", {.key = compileExpression("K"), .rest = true});
  EXPECT_EQ(walked(d / "R.NTX"), sortedModel(keys));
  // Most of a larger table's keys in one bucket, too many to sort in the cache at once.
  Area& b = *fill(d / "M.DBF", 50000);
  b.createIndex(d / "M.NTX", {.key = compileExpression("LEFT(K,14)")});
  EXPECT_EQ(walked(d / "M.NTX"), sortedModel(left14));
}

}  // namespace

// A caller watching a build's read of its table sees every record once, in
// record order, deleted ones too, as stored; a build of one scope, a build that
// fails, and another table's build show it nothing whole.
TEST(Index, AWatchedBuildShowsEveryRecordOnceAsStored) {
  xbtest::TempDir d;
  constexpr uint32_t kRecords = 20000;  // more than one read's worth
  Area& a = mixedTable(d, kRecords);
  std::vector<std::string> stored(kRecords + 1);
  const int len = a.dbf()->recordLength();
  for (uint32_t r = 1; r <= kRecords; ++r) {
    std::string rec(std::size_t(len), ' ');
    a.dbf()->readRecords(r, 1, rec.data());
    stored[r] = rec;
  }
  struct Seen {
    std::vector<uint32_t> numbers;
    bool same = true;
  };
  auto watch = [&](const std::string& path, Seen& seen) {
    return BuildReadWatch(path, [&](const Dbf& t, const char* recs, uint32_t first, uint32_t n) {
      for (uint32_t j = 0; j < n; ++j) {
        seen.numbers.push_back(first + j);
        seen.same = seen.same && first + j <= kRecords &&
                    std::string(recs + std::size_t(j) * std::size_t(t.recordLength()), std::size_t(len)) == stored[first + j];
      }
    });
  };
  std::vector<uint32_t> all(kRecords);
  for (uint32_t r = 0; r < kRecords; ++r) all[r] = r + 1;
  {
    Seen seen, other;
    BuildReadWatch w = watch(a.path(), seen);
    BuildReadWatch elsewhere = watch(d / "OTHER.DBF", other);
    a.createIndexes(buildList(d, "W"));
    EXPECT_TRUE(w.whole());
    EXPECT_EQ(seen.numbers, all);
    EXPECT_TRUE(seen.same);
    EXPECT_FALSE(elsewhere.whole());
    EXPECT_TRUE(other.numbers.empty());
    // Armed for one build only.
    seen.numbers.clear();
    a.createIndexes(buildList(d, "V"));
    EXPECT_TRUE(seen.numbers.empty());
  }
  {
    Seen seen;
    BuildReadWatch w = watch(a.path(), seen);
    a.goTo(5);
    a.createIndex(d / "REST.NTX", {.key = compileExpression("K"), .rest = true});
    EXPECT_FALSE(w.whole());
  }
  {
    Seen seen;
    BuildReadWatch w = watch(a.path(), seen);
    auto list = buildList(d, "X");
    list.push_back({d / "BAD.NTX", IndexOptions{.key = compileExpression("IIF(RECNO() > 150, 1, K)")}});
    EXPECT_THROW(a.createIndexes(list), zux::eval::RuntimeError);
    EXPECT_FALSE(w.whole());
  }
}
