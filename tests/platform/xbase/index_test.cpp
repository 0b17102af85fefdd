// NTX orders through the work area: keeping the tree right under random changes
// (checked by an independent reader), seek variants, descending, unique, FOR,
// WHILE/NEXT/REST scopes, progress, numeric and date keys, page layouts and the
// index check.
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

TEST(Index, RandomChangesKeepTheTreeEqualToAModel) {
  for (int keyWidth : {8, 200}) {  // 200: four keys a page, a deep tree
    xbtest::TempDir d;
    Workspace& ws = workspace();
    Workspace::create(d / "R.DBF", {{"K", 'C', keyWidth, 0}});
    Area& a = ws.use(d / "R.DBF", {.share = keyWidth == 8 ? Share::Exclusive : Share::Shared});
    IndexOptions o;
    o.key = fx("K", [] { return field("K"); });
    a.createIndex(d / "R.NTX", o);
    std::mt19937 rng(keyWidth);
    const char* letters[] = {"A", "\xA4", "B", "Z", "\x8D", "\xBD", "a", "\xA5", "z", "0", " "};
    auto randomKey = [&] {
      std::string k;
      int n = 1 + int(rng() % 4);
      for (int i = 0; i < n; ++i) k += letters[rng() % 11];
      k.resize(std::size_t(keyWidth), ' ');
      return k;
    };
    std::map<uint32_t, std::string> model;
    for (int step = 0; step < 3000; ++step) {
      int op = int(rng() % 10);
      if (op < 5 || model.empty()) {
        ASSERT_TRUE(a.append());
        std::string k = randomKey();
        a.put("K", k);
        model[a.recno()] = k;
      } else {
        uint32_t r = 1 + uint32_t(rng() % a.recCount());
        a.goTo(r);
        ASSERT_TRUE(a.lockRecord());
        std::string k = randomKey();
        a.put("K", k);
        model[r] = k;
      }
    }
    a.unlock();
    a.commit();
    EXPECT_EQ(walked(d / "R.NTX"), sortedModel(model)) << keyWidth;
    auto chk = a.checkIndex();
    EXPECT_TRUE(chk.ok) << chk.problem;
    EXPECT_EQ(chk.keys, long(model.size()));
    // Navigation agrees both ways.
    std::vector<uint32_t> fwd, back;
    for (a.goTop(); !a.eof(); a.skip()) fwd.push_back(a.recno());
    for (a.goBottom(); !a.bof(); a.skip(-1)) back.push_back(a.recno());
    std::reverse(back.begin(), back.end());
    std::vector<uint32_t> want;
    for (auto& [k, r] : sortedModel(model)) want.push_back(r);
    EXPECT_EQ(fwd, want);
    EXPECT_EQ(back, want);
    ws.closeAll();
  }
}

// A build sorts its keys by numbers made of the values at each position; the
// index must hold the keys exactly in the collation's order, equal keys by record:
// keys of few values a position (all of them coded), wide keys of every byte
// value (coded only in part, the rest compared), blank keys, many equal keys,
// descending and unique indexes, and a build along another order (records not
// in their own order), against a model sorted by the collation.
TEST(Index, BuiltKeysStandInTheCollationOrderOfAModel) {
  xbtest::TempDir d;
  Workspace& ws = workspace();
  Workspace::create(d / "K.DBF", {{"K", 'C', 24, 0}, {"W", 'C', 40, 0}, {"O", 'N', 6, 0}});
  std::mt19937 rng(5);
  const char* letters[] = {"0", "9", " ", "-", "A", "\xA4", "a", "\xA5", "Z", "\x8D", "\xBD", "z"};
  std::map<uint32_t, std::string> narrow, wide;
  Area& a = ws.use(d / "K.DBF", {.share = Share::Exclusive});
  for (uint32_t r = 1; r <= 4000; ++r) {
    std::string k;
    if (r % 10 == 0) k = "";                          // blank
    else if (r % 10 == 1) k = "0000-1111";            // many equal keys
    else
      for (int j = 0; j < 12; ++j) k += letters[rng() % (j < 4 ? 3 : 12)];
    std::string w;
    for (int j = 0, n = int(rng() % 41); j < n; ++j) w += char(rng() % 256);  // every byte value
    if (r % 7 == 0) w = wide.empty() ? w : wide.begin()->second.substr(0, 39) + char(rng() % 256);
    ASSERT_TRUE(a.append());
    a.put("K", Value(k));
    a.put("W", Value(w));
    a.put("O", Value(int(rng() % 500)));
    narrow[r] = k + std::string(24 - k.size(), ' ');
    wide[r] = w + std::string(40 - w.size(), ' ');
  }
  a.commit();
  auto uniqueOf = [](std::vector<std::pair<std::string, uint32_t>> v) {
    v.erase(std::unique(v.begin(), v.end(), [](auto& x, auto& y) { return x.first == y.first; }), v.end());
    return v;
  };
  for (bool desc : {false, true}) {
    a.createIndex(d / "N.NTX", {.key = compileExpression("K"), .descending = desc});
    EXPECT_EQ(walked(d / "N.NTX"), sortedModel(narrow, desc)) << desc;
    a.createIndex(d / "W.NTX", {.key = compileExpression("W"), .descending = desc});
    EXPECT_EQ(walked(d / "W.NTX"), sortedModel(wide, desc)) << desc;
    a.createIndex(d / "U.NTX", {.key = compileExpression("K"), .descending = desc, .unique = true});
    EXPECT_EQ(walked(d / "U.NTX"), uniqueOf(sortedModel(narrow, desc))) << desc;
  }
  // Along another order: the records come in the order of O, not their own.
  a.createIndex(d / "O.NTX", {.key = compileExpression("STR(O,6)")});
  a.goTop();
  a.createIndex(d / "R.NTX", {.key = compileExpression("K"), .rest = true});
  EXPECT_EQ(walked(d / "R.NTX"), sortedModel(narrow));
  a.setOrder(0);
  a.goTop();
  a.clearIndexes();
  a.addIndex(d / "O.NTX");
  a.goTop();
  a.createIndex(d / "RW.NTX", {.key = compileExpression("W"), .rest = true});
  EXPECT_EQ(walked(d / "RW.NTX"), sortedModel(wide));
}

// Keys that come in order (document numbers) are added after every other one:
// the pages left behind stay full instead of half full, and the tree stays one
// that changes, deletions and an outside reader all handle: an ascending key,
// a descending index of it (keys at the other edge) and a key that mixes.
TEST(Index, KeysAddedInOrderFillTheirPagesAndTheTreeStaysRight) {
  xbtest::TempDir d;
  Workspace& ws = workspace();
  Workspace::create(d / "Q.DBF", {{"K", 'C', 10, 0}, {"M", 'C', 4, 0}});
  Area& a = ws.use(d / "Q.DBF", {.share = Share::Exclusive});
  a.createIndex(d / "Q1.NTX", {.key = compileExpression("K")});
  a.createIndex(d / "Q2.NTX", {.key = compileExpression("K"), .descending = true});
  a.createIndex(d / "Q3.NTX", {.key = compileExpression("M+K")});
  a.clearIndexes();
  for (const char* n : {"1", "2", "3"}) a.addIndex(d / (std::string("Q") + n + ".NTX"));
  std::map<uint32_t, std::string> ks, ms;
  constexpr int kCount = 6000;
  for (int i = 0; i < kCount; ++i) {
    char k[16];
    std::snprintf(k, sizeof k, "D%09d", i);
    ASSERT_TRUE(a.append());
    a.put("K", Value(std::string(k)));
    a.put("M", Value(std::string(i % 3 ? "A" : "B")));
    ks[a.recno()] = k;
    ms[a.recno()] = std::string(i % 3 ? "A   " : "B   ") + k;
  }
  a.commit();
  // Full pages: about as many as the keys need at the most a page, far fewer than half full.
  const std::size_t maxKeys = std::size_t(ntxMaxKeys(10));
  EXPECT_LE(ntxwalk::read(d / "Q1.NTX").pages.size(), kCount / (maxKeys - 1) + 8);
  EXPECT_EQ(walked(d / "Q1.NTX"), sortedModel(ks));
  EXPECT_EQ(walked(d / "Q2.NTX"), sortedModel(ks, true));
  EXPECT_EQ(walked(d / "Q3.NTX"), sortedModel(ms));
  // Changes and deletions of keys over the pages a run of appends left.
  std::mt19937 rng(9);
  for (int i = 0; i < 2000; ++i) {
    uint32_t r = 1 + rng() % kCount;
    a.goTo(r);
    std::string k = "C" + std::to_string(rng() % 100000);
    a.put("K", Value(k));
    ks[r] = k + std::string(10 - k.size(), ' ');
    ms[r] = ms[r].substr(0, 4) + ks[r];
  }
  a.commit();
  EXPECT_EQ(walked(d / "Q1.NTX"), sortedModel(ks));
  EXPECT_EQ(walked(d / "Q2.NTX"), sortedModel(ks, true));
  EXPECT_EQ(walked(d / "Q3.NTX"), sortedModel(ms));
  for (int n = 1; n <= 3; ++n) {
    auto chk = a.checkIndex(n);
    EXPECT_TRUE(chk.ok) << n << ": " << chk.problem;
  }
}

class Seeks : public ::testing::Test {
 protected:
  void SetUp() override {
    Workspace::create(d / "S.DBF", {{"K", 'C', 6, 0}, {"N", 'N', 8, 2}, {"D", 'D', 8, 0}});
    Area& a = workspace().use(d / "S.DBF", {.share = Share::Exclusive});
    struct Row {
      const char* k;
      double n;
      int day;
    };
    for (Row r : {Row{"AB", 5, 3}, Row{"AC", -2.5, 1}, Row{"AC", 0, 2}, Row{"B", -10, 5}, Row{"AC", 3, 4}, Row{"\x8F", 7, 6}}) {
      ASSERT_TRUE(a.append());
      a.put("K", r.k);
      a.put("N", Value(r.n));
      a.put("D", Value(makeDate(2024, 1, r.day)));
    }
  }
  Area& area() { return workspace().area(); }
  xbtest::TempDir d;
};

TEST_F(Seeks, ExactPartialSoftAndLast) {
  Area& a = area();
  IndexOptions o;
  o.key = fx("K", [] { return field("K"); });
  a.createIndex(d / "K.NTX", o);
  EXPECT_TRUE(a.seek(Value("AC")));
  EXPECT_EQ(a.recno(), 2u);  // equal keys in record order
  a.skip();
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_TRUE(a.seek(Value("AC"), false, true));
  EXPECT_EQ(a.recno(), 5u);
  EXPECT_TRUE(a.seek(Value("A")));  // partial key
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_FALSE(a.seek(Value("AD")));
  EXPECT_TRUE(a.eof());
  EXPECT_FALSE(a.seek(Value("AD"), true));  // soft: the next higher key
  EXPECT_FALSE(a.eof());
  EXPECT_EQ(a.recno(), 4u);
  EXPECT_FALSE(a.seek(Value("C"), true));  // Ć sorts after C
  EXPECT_EQ(a.recno(), 6u);
  EXPECT_FALSE(a.seek(Value("D"), true));
  EXPECT_TRUE(a.eof());
  EXPECT_FALSE(a.found());
  // Deleted records are skipped by seek; ShowDeleted shows them.
  a.goTo(2);
  a.deleteRecord();
  EXPECT_TRUE(a.seek(Value("AC")));
  EXPECT_EQ(a.recno(), 3u);
  ShowDeleted show;
  EXPECT_TRUE(a.seek(Value("AC")));
  EXPECT_EQ(a.recno(), 2u);
}

TEST_F(Seeks, NumberAndDateKeysSortByValue) {
  Area& a = area();
  IndexOptions o;
  o.key = fx("N", [] { return field("N"); });
  a.createIndex(d / "N.NTX", o);
  std::vector<double> seen;
  for (a.goTop(); !a.eof(); a.skip()) seen.push_back(a.get("N").number());
  EXPECT_EQ(seen, (std::vector<double>{-10, -2.5, 0, 3, 5, 7}));
  EXPECT_TRUE(a.seek(Value(3.0)));
  EXPECT_EQ(a.recno(), 5u);
  EXPECT_TRUE(a.seek(Value(-2.5)));
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_EQ(ntxwalk::read(d / "N.NTX").items.front().key.size(), 8u);
  IndexOptions od;
  od.key = fx("D", [] { return field("D"); });
  od.descending = true;
  a.createIndex(d / "D.NTX", od);
  EXPECT_EQ(a.orderCount(), 1);
  a.goTop();
  EXPECT_EQ(a.get("D").date(), makeDate(2024, 1, 6));
  EXPECT_TRUE(a.seek(Value(makeDate(2024, 1, 2))));
  EXPECT_EQ(a.recno(), 3u);
  a.skip();
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_TRUE(ntxwalk::read(d / "D.NTX").descending);
}

TEST_F(Seeks, UniqueForWhileNextRestAndProgress) {
  Area& a = area();
  IndexOptions u;
  u.key = fx("K", [] { return field("K"); });
  u.unique = true;
  a.createIndex(d / "U.NTX", u);
  auto keys = walked(d / "U.NTX");
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[1].second, 2u);  // the first record of the equal keys
  IndexOptions f;
  f.key = fx("K", [] { return field("K"); });
  f.forCond = fx("N > 0", [] { return Value(field("N").number() > 0); });
  long calls = 0, last = 0;
  f.every = 2;
  f.progress = [&](long done, long total) {
    ++calls;
    last = done;
    EXPECT_EQ(total, 6);
  };
  a.createIndex(d / "F.NTX", f);
  EXPECT_EQ(calls, 4);  // at 2, 4, 6 and the end
  EXPECT_EQ(last, 6);
  auto ix = ntxwalk::read(d / "F.NTX");
  EXPECT_EQ(ix.signature, 7);
  EXPECT_EQ(ix.forText, "N > 0");
  EXPECT_EQ(ix.items.size(), 3u);
  EXPECT_EQ(a.orderFor(), "N > 0");
  EXPECT_EQ(a.orderKey(), "K");
  // The new record enters only when it meets the condition, and leaves when it stops.
  ASSERT_TRUE(a.append());
  a.put("K", "AA");
  a.put("N", Value(1.0));
  a.commit();
  EXPECT_EQ(walked(d / "F.NTX").front().second, 7u);
  a.put("N", Value(-1.0));
  a.commit();
  EXPECT_EQ(walked(d / "F.NTX").size(), 3u);
  // WHILE / NEXT / REST walk the controlling order from the current record.
  IndexOptions k;
  k.key = fx("K", [] { return field("K"); });
  a.createIndex(d / "K.NTX", k);
  a.seek(Value("AC"));
  IndexOptions w;
  w.key = fx("N", [] { return field("N"); });
  w.whileCond = fx("K = AC", [] { return Value(field("K").text().substr(0, 2) == "AC"); });
  a.createIndex(d / "W.NTX", w);
  EXPECT_EQ(walked(d / "W.NTX").size(), 3u);
  a.setOrder(0);
  a.goTo(2);
  IndexOptions n;
  n.key = fx("K", [] { return field("K"); });
  n.next = 2;
  a.createIndex(d / "X.NTX", n);
  auto two = walked(d / "X.NTX");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].second, 2u);
  EXPECT_EQ(two[1].second, 3u);
  a.setOrder(0);
  a.goTo(5);
  IndexOptions r;
  r.key = fx("K", [] { return field("K"); });
  r.rest = true;
  a.createIndex(d / "Y.NTX", r);
  EXPECT_EQ(walked(d / "Y.NTX").size(), 3u);  // 5, 6 and the appended 7
}

TEST_F(Seeks, OrdersStayCurrentOnDeleteRecallAndPack) {
  Area& a = area();
  IndexOptions o;
  o.key = fx("K", [] { return field("K"); });
  a.createIndex(d / "K.NTX", o);
  a.clearIndexes();
  EXPECT_EQ(a.orderCount(), 0);
  a.addIndex(d / "K.NTX");
  EXPECT_EQ(a.orderCount(), 1);
  EXPECT_EQ(a.order(), 1);
  a.goTo(1);
  a.deleteRecord();
  a.goTo(4);
  a.deleteRecord();
  a.recall();
  a.pack();
  EXPECT_EQ(a.recCount(), 5u);
  std::vector<std::string> ks;
  for (a.goTop(); !a.eof(); a.skip()) ks.push_back(a.get("K").text());
  EXPECT_EQ(ks, (std::vector<std::string>{"AC    ", "AC    ", "AC    ", "B     ", "\x8F     "}));
  EXPECT_TRUE(a.checkIndex().ok);
  a.zap();
  EXPECT_EQ(a.recCount(), 0u);
  a.goTop();
  EXPECT_TRUE(a.eof());
  EXPECT_TRUE(walked(d / "K.NTX").empty());
}

// The undo of appends a killed change left: the first n records stay, the
// index holds exactly them, and a count at or above the table's changes nothing.
TEST_F(Seeks, TruncateKeepsTheFirstRecordsAndTheirIndex) {
  Area& a = area();
  IndexOptions o;
  o.key = fx("K", [] { return field("K"); });
  a.createIndex(d / "K.NTX", o);
  a.truncate(9);
  EXPECT_EQ(a.recCount(), 6u);
  a.truncate(3);
  EXPECT_EQ(a.recCount(), 3u);
  std::vector<std::string> ks;
  for (a.goTop(); !a.eof(); a.skip()) ks.push_back(a.get("K").text());
  EXPECT_EQ(ks, (std::vector<std::string>{"AB    ", "AC    ", "AC    "}));
  EXPECT_TRUE(a.checkIndex().ok);
  EXPECT_EQ(walked(d / "K.NTX").size(), 3u);
  EXPECT_EQ(std::filesystem::file_size(d / "S.DBF"), uint64_t(a.dbf()->headerLength()) + 3u * uint64_t(a.dbf()->recordLength()) + 1u);
  ASSERT_TRUE(a.append());  // appends go on after the cut
  a.put("K", "C");
  a.sync();
  EXPECT_EQ(a.recCount(), 4u);
  EXPECT_TRUE(a.checkIndex().ok);
}

TEST_F(Seeks, CheckFindsAnIndexThatDisagreesWithItsTable) {
  Area& a = area();
  IndexOptions o;
  o.key = fx("K", [] { return field("K"); });
  a.createIndex(d / "K.NTX", o);
  EXPECT_TRUE(a.checkIndex().ok);
  a.clearIndexes();
  a.goTo(3);
  a.put("K", "ZZ");  // changed while the index was not open
  a.commit();
  a.addIndex(d / "K.NTX");
  auto r = a.checkIndex();
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.problem.find("K.NTX"), std::string::npos);
  EXPECT_NE(r.problem.find(" 3"), std::string::npos) << r.problem;
}

TEST_F(Seeks, FilterLocateContinueAndEvalWithScopes) {
  Area& a = area();
  a.setFilter(fx("N >= 0", [] { return Value(field("N").number() >= 0); }));
  EXPECT_EQ(a.filterText(), "N >= 0");
  std::vector<uint32_t> seen;
  for (a.goTop(); !a.eof(); a.skip()) seen.push_back(a.recno());
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 3, 5, 6}));
  a.goBottom();
  EXPECT_EQ(a.recno(), 6u);
  a.skip(-10);
  EXPECT_TRUE(a.bof());
  EXPECT_EQ(a.recno(), 1u);
  a.clearFilter();
  auto isAC = fx("K = AC", [] { return Value(field("K").text().substr(0, 2) == "AC"); });
  EXPECT_TRUE(a.locate(isAC));
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_TRUE(a.continueLocate());
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_TRUE(a.continueLocate());
  EXPECT_EQ(a.recno(), 5u);
  EXPECT_FALSE(a.continueLocate());
  EXPECT_TRUE(a.eof());
  double sum = 0;
  long n = a.evalEach([&] { sum += a.get("N").number(); }, isAC);
  EXPECT_EQ(n, 3);
  EXPECT_DOUBLE_EQ(sum, 0.5);
  a.goTo(2);
  n = a.evalEach([&] {}, {}, isAC, 0, true);  // WHILE from record 2: records 2 and 3
  EXPECT_EQ(n, 2);
  a.goTo(2);
  n = a.evalEach([&] {}, {}, {}, 3, true);  // NEXT 3
  EXPECT_EQ(n, 3);
  EXPECT_EQ(a.recno(), 4u);
}

TEST_F(Seeks, RelationPositionsTheChildAndAppendFromCopiesByName) {
  Workspace& ws = workspace();
  Workspace::create(d / "C.DBF", {{"KOD", 'C', 6, 0}, {"OPIS", 'C', 10, 0}});
  ws.select(2);
  Area& c = ws.use(d / "C.DBF", {.share = Share::Exclusive});
  for (const char* k : {"B", "AC"}) {
    ASSERT_TRUE(c.append());
    c.put("KOD", k);
    c.put("OPIS", std::string("opis ") + k);
  }
  IndexOptions o;
  o.key = fx("KOD", [] { return field("KOD"); });
  c.createIndex(d / "C.NTX", o);
  ws.select(1);
  Area& p = ws.area(1);
  p.setRelation(2, fx("K", [] { return field("K"); }));
  p.goTo(2);
  EXPECT_EQ(c.recno(), 2u);
  p.goTo(4);
  EXPECT_EQ(c.get("OPIS").text(), "opis B    ");
  p.goTo(1);
  EXPECT_TRUE(c.eof());
  p.clearRelations();
  // Append from: fields of the same name and type are copied (the source must not
  // be held exclusively).
  ws.close(1);
  Workspace::create(d / "Z.DBF", {{"K", 'C', 3, 0}, {"N", 'N', 8, 2}, {"INNE", 'C', 4, 0}});
  ws.select(3);
  Area& z = ws.use(d / "Z.DBF", {.share = Share::Exclusive});
  EXPECT_EQ(z.appendFrom(d / "S.DBF", fx("N > 0", [] { return Value(field("N").number() > 0); })), 3);
  z.goTo(1);
  EXPECT_EQ(z.get("K").text(), "AB ");
  EXPECT_DOUBLE_EQ(z.get("N").number(), 5);
  EXPECT_EQ(ws.current(), 3);
}

TEST(Index, KeyLongerThanTheIndexAllowsIsRefused) {
  xbtest::TempDir d;
  Workspace::create(d / "L.DBF", {{"K", 'C', 300, 0}});
  Area& a = workspace().use(d / "L.DBF", {.share = Share::Exclusive});
  IndexOptions o;
  o.key = fx("K", [] { return field("K"); });
  try {
    a.createIndex(d / "L.NTX", o);
    FAIL() << "created";
  } catch (const zux::eval::RuntimeError& e) {
    EXPECT_NE(e.error()->filename.find("L.NTX"), std::string::npos);
  }
}

TEST(Index, PagesOfAWrittenIndexMatchTheReferenceLayout) {
  xbtest::TempDir d;
  Workspace::create(d / "P.DBF", {{"K", 'C', 15, 0}});
  Area& a = workspace().use(d / "P.DBF", {.share = Share::Exclusive});
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(a.append());
    a.put("K", std::to_string(100000 + (i * 7919) % 5000));
  }
  IndexOptions o;
  o.key = fx("FIELD->KONTO+FIELD->MM", [] { return field("K"); });
  a.createIndex(d / "P.NTX", o);
  std::ifstream mine(d / "P.NTX", std::ios::binary), ref(std::string(ZUX_FIXTURES_DIR) + "/xbase/U1.ntx", std::ios::binary);
  std::string m((std::istreambuf_iterator<char>(mine)), {}), r((std::istreambuf_iterator<char>(ref)), {});
  EXPECT_EQ(m.substr(0, 2), r.substr(0, 2));     // signature
  EXPECT_EQ(m.substr(12, 10), r.substr(12, 10));  // item size, key size, decimals, max and half keys
  EXPECT_EQ(m.size(), r.size());                  // as many pages for as many keys
  EXPECT_EQ(m.substr(22, 40), r.substr(22, 40));
}

// Key changes that move whole runs of keys from one end of the tree to the other
// empty page after page: the tree stays whole (an outside walk sees every key once,
// in order), the check passes, and emptied pages are used again instead of the file
// growing with every pass.
TEST(Index, KeyChangesThatEmptyPagesKeepTheTreeWholeAndReusePages) {
  for (int keyWidth : {8, 120}) {  // 120: eight keys a page, underflows reach the root
    xbtest::TempDir d;
    Workspace::create(d / "E.DBF", {{"K", 'C', keyWidth, 0}});
    Area& a = workspace().use(d / "E.DBF", {.share = keyWidth == 8 ? Share::Exclusive : Share::Shared});
    a.createIndex(d / "E.NTX", {.key = compileExpression("K")});
    const int kRecs = 1500;
    std::map<uint32_t, std::string> model;
    auto key = [&](char lead, int n) {
      char b[16];
      std::snprintf(b, sizeof b, "%c%05d", lead, n);
      std::string k(b);
      k.resize(std::size_t(keyWidth), ' ');
      return k;
    };
    a.lockFile();
    for (int i = 0; i < kRecs; ++i) {
      ASSERT_TRUE(a.append());
      a.put("K", Value(key('M', i)));
      model[a.recno()] = key('M', i);
    }
    std::uintmax_t grown = 0;
    for (int pass = 0; pass < 4; ++pass) {
      // Front to back, every record to the other end; then all onto one key and back.
      char lead = pass % 2 ? 'M' : (pass == 0 ? 'A' : 'Z');
      for (uint32_t r = 1; r <= uint32_t(kRecs); ++r) {
        a.goTo(r);
        a.put("K", Value(key(lead, int(r))));
        model[r] = key(lead, int(r));
      }
      for (uint32_t r = uint32_t(kRecs); r >= 1; r -= 3) {
        a.goTo(r);
        a.put("K", Value(key('Q', 0)));
        model[r] = key('Q', 0);
        if (r <= 3) break;
      }
      a.commit();
      auto chk = a.checkIndex();
      ASSERT_TRUE(chk.ok) << keyWidth << " pass " << pass << ": " << chk.problem;
      EXPECT_EQ(chk.keys, kRecs);
      ASSERT_EQ(walked(d / "E.NTX"), sortedModel(model)) << keyWidth << " pass " << pass;
      if (pass == 1) grown = std::filesystem::file_size(d / "E.NTX");
    }
    // Passes 2 and 3 move as many keys as 0 and 1 did: freed pages are enough for them.
    EXPECT_LE(std::filesystem::file_size(d / "E.NTX"), grown + grown / 4) << keyWidth;
    a.unlock();
    workspace().closeAll();
  }
}

// A page left empty by another program's deletions is no error: the keys around it
// are found, and taking out the key whose left-hand subtree is that page works.
TEST(Index, EmptyPageWrittenByAnotherProgramIsHandled) {
  xbtest::TempDir d;
  Workspace::create(d / "F.DBF", {{"K", 'C', 8, 0}});
  std::map<uint32_t, std::string> model;
  {
    Area& a = workspace().use(d / "F.DBF", {.share = Share::Exclusive});
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(a.append());
      char b[16];
      std::snprintf(b, sizeof b, "K%05d  ", i);
      a.put("K", Value(std::string(b)));
      model[a.recno()] = b;
    }
    a.createIndex(d / "F.NTX", {.key = compileExpression("K")});
    workspace().closeAll();
  }
  // Empty the second leaf under the root, as a program that frees nothing would.
  std::string f;
  {
    std::ifstream in(d / "F.NTX", std::ios::binary);
    f.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto u16 = [&](std::size_t at) { return uint32_t(uint8_t(f[at])) | uint32_t(uint8_t(f[at + 1])) << 8; };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  uint32_t root = u32(4);
  ASSERT_GE(u16(root), 2u);
  uint32_t sep = root + u16(root + 2 + 2 * 1);  // root item 1: its left child is leaf 1
  uint32_t leaf = u32(sep);
  ASSERT_NE(leaf, 0u);
  ASSERT_EQ(u32(leaf + u16(leaf + 2)), 0u);  // a leaf
  std::vector<uint32_t> lost;
  for (uint32_t i = 0; i < u16(leaf); ++i) lost.push_back(u32(leaf + u16(leaf + 2 + 2 * i) + 4));
  uint32_t sepRec = u32(sep + 4);
  f[leaf] = 0;
  f[leaf + 1] = 0;
  {
    std::ofstream out(d / "F.NTX", std::ios::binary | std::ios::trunc);
    out.write(f.data(), std::streamsize(f.size()));
  }
  Area& a = workspace().use(d / "F.DBF", {.share = Share::Shared});
  a.addIndex(d / "F.NTX");
  // Walking over the empty leaf both ways.
  std::vector<uint32_t> fwd, back;
  for (a.goTop(); !a.eof(); a.skip()) fwd.push_back(a.recno());
  for (a.goBottom(); !a.bof(); a.skip(-1)) back.push_back(a.recno());
  EXPECT_EQ(fwd.size(), 200 - lost.size());
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(fwd, back);
  // The records whose keys went with the page get keys again; then the separator
  // above the empty page changes key.
  for (uint32_t r : lost) {
    ASSERT_TRUE(a.lockRecord(r));
    a.goTo(r);
    a.put("K", Value(std::string("N") + model[r].substr(1)));
    model[r] = "N" + model[r].substr(1);
  }
  ASSERT_TRUE(a.lockRecord(sepRec));
  a.goTo(sepRec);
  a.put("K", Value(std::string("A0000000")));
  model[sepRec] = "A0000000";
  a.unlock();
  auto chk = a.checkIndex();
  EXPECT_TRUE(chk.ok) << chk.problem;
  EXPECT_EQ(walked(d / "F.NTX"), sortedModel(model));
}


}  // namespace
