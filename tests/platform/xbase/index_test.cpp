// NTX orders through the work area: keeping the tree right under random changes
// (checked by an independent reader), seek variants, descending, unique, FOR,
// WHILE/NEXT/REST scopes, progress, numeric and date keys, and the index check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>

#include "helpers.hpp"
#include "ntx_walker.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/collate.hpp"
#include "platform/xbase/record_expr.hpp"

using namespace zux::literals;
using namespace zux::xbase;
using zux::eval::makeDate;
using zux::eval::Value;
using xbtest::fx;

namespace {

Value field(const char* name) { return workspace().area().get(name); }

std::vector<std::pair<std::string, uint32_t>> sortedModel(std::map<uint32_t, std::string> m, bool desc = false) {
  std::vector<std::pair<std::string, uint32_t>> v;
  for (auto& [r, k] : m) v.push_back({k, r});
  std::stable_sort(v.begin(), v.end(), [&](auto& a, auto& b) {
    int c = collate(a.first, b.first);
    if (desc) c = -c;
    return c != 0 ? c < 0 : a.second < b.second;
  });
  return v;
}

std::vector<std::pair<std::string, uint32_t>> walked(const std::string& path) {
  std::vector<std::pair<std::string, uint32_t>> v;
  for (auto& it : ntxwalk::read(path).items) v.push_back({it.key, it.recno});
  return v;
}

// An expression the engine may only evaluate (as one a program builds itself):
// the keys and conditions it gives are the evaluator's own.
Expression evaluatorOnly(const char* text) {
  Expression e = compileExpression(text);
  e.fromText = false;
  return e;
}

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

// Keys that join fields are read from the record bytes without the evaluator; they
// must come out byte for byte as the evaluator gives them, impossible and blank
// dates included (those read as the empty date, whose DTOS() is blanks).
TEST(Index, KeysReadFromTheRecordEqualTheEvaluatedKeys) {
  xbtest::TempDir d;
  std::string p = d / "J.DBF";
  Workspace::create(p, {{"K", 'C', 4, 0}, {"D", 'D', 8, 0}, {"N", 'N', 3, 0}});
  const char* dates[] = {"20241231", "20240230", "00000101", "2024 101", "        ", "19000229", "20000229", "2024013A"};
  const std::string texts[] = {"Ąb"_cp, "ab", "Żż"_cp, "  x", "", "zz", "A", "ł"_cp};
  {
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(a.append());
      a.put("K", Value(texts[i]));
      a.put("N", Value(i));
    }
    workspace().closeAll();
  }
  {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    for (int i = 0; i < 8; ++i) {
      f.seekp(std::streamoff(32 + 3 * 32 + 1 + i * 16 + 1 + 4));
      f.write(dates[i], 8);
    }
  }
  Area& a = workspace().use(p, {.share = Share::Exclusive});
  a.createIndex(d / "J1.NTX", {.key = compileExpression("DTOS(FIELD->D)+FIELD->K")});
  a.createIndex(d / "J2.NTX", {.key = compileExpression("dtos( d ) + k")});
  // The same through the evaluator: a text that cannot be read from the record.
  a.createIndex(d / "J3.NTX", {.key = evaluatorOnly("DTOS(FIELD->D)+FIELD->K+''")});
  auto evaluated = walked(d / "J3.NTX");
  ASSERT_EQ(evaluated.size(), 8u);
  EXPECT_EQ(walked(d / "J1.NTX"), evaluated);
  EXPECT_EQ(walked(d / "J2.NTX"), evaluated);
  // Kept current on changes too.
  a.clearIndexes();
  a.addIndex(d / "J1.NTX");
  a.addIndex(d / "J3.NTX");
  for (uint32_t r : {2u, 5u}) {
    a.goTo(r);
    a.put("K", Value("Źz"_cp));
  }
  a.commit();
  EXPECT_EQ(walked(d / "J1.NTX"), walked(d / "J3.NTX"));
  for (int n : {1, 2}) {
    auto chk = a.checkIndex(n);
    EXPECT_TRUE(chk.ok) << chk.problem;
  }
}

// A key read from the record is copied piece by piece, each piece by its length:
// fields and literals of every length up to past sixteen, joined, with bytes of
// every value in the fields, must come out as the evaluator gives them.
TEST(Index, KeyPiecesOfEveryShortLengthComeOutWhole) {
  xbtest::TempDir d;
  const int widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24};
  Structure s;
  std::string key, viaEvaluator;
  for (int w : widths) {
    std::string name = "F" + std::to_string(w);
    s.push_back({name, 'C', w, 0});
    // A literal of another length after each field.
    std::string lit = std::string("LMNOPQRSTUVWXYZlmnopqrstuvwxyz").substr(0, std::size_t(w % 9 + 1 + (w > 8 ? 8 : 0)));
    key += (key.empty() ? "" : "+") + name + "+'" + lit + "'";
  }
  Workspace::create(d / "P.DBF", s);
  Area& a = workspace().use(d / "P.DBF", {.share = Share::Exclusive});
  std::mt19937 rng(3);
  for (int r = 0; r < 300; ++r) {
    ASSERT_TRUE(a.append());
    for (int w : widths) {
      std::string v;
      for (int j = 0; j < w; ++j) v += char(1 + rng() % 255);
      if (r % 11 == 0) v = "";  // blank
      a.put("F" + std::to_string(w), Value(v));
    }
  }
  a.commit();
  a.createIndex(d / "P1.NTX", {.key = compileExpression(key)});
  a.createIndex(d / "P2.NTX", {.key = evaluatorOnly((key + "+''").c_str())});
  auto evaluated = walked(d / "P2.NTX");
  ASSERT_EQ(evaluated.size(), 300u);
  EXPECT_EQ(walked(d / "P1.NTX"), evaluated);
}

// STR() of a whole-number field is read from the record when the stored text is
// the number's own; other texts (blank, zero-led, left-aligned, "-0", wider than
// the key's part) go through the evaluator. Either way the keys are the evaluator's.
TEST(Index, NumberPartsReadFromTheRecordEqualTheEvaluatedKeys) {
  xbtest::TempDir d;
  std::string p = d / "S.DBF";
  Workspace::create(p, {{"K", 'C', 2, 0}, {"N", 'N', 4, 0}});
  const char* numbers[] = {"   7", "  -3", "    ", "0012", "12  ", " -0 ", "9999", "-999", "   0", "  1 "};
  {
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
      ASSERT_TRUE(a.append());
      a.put("K", Value(i % 2 ? "b" : "a"));
    }
    workspace().closeAll();
  }
  {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
      f.seekp(std::streamoff(32 + 2 * 32 + 1 + i * 7 + 1 + 2));
      f.write(numbers[i], 4);
    }
  }
  Area& a = workspace().use(p, {.share = Share::Exclusive});
  struct Case {
    const char *planned, *evaluated;
  } cases[] = {{"FIELD->K+STR(FIELD->N,4)", "FIELD->K+STR(FIELD->N,4)+''"},
               {"STR(N, 6)+K", "STR(N,6)+K+''"},
               {"K+str(FIELD->N,3)", "K+STR(N,3)+''"}};
  int n = 0;
  for (const Case& c : cases) {
    std::string planned = d / ("P" + std::to_string(n) + ".NTX"), evaluated = d / ("E" + std::to_string(n) + ".NTX");
    ++n;
    a.createIndex(planned, {.key = compileExpression(c.planned)});
    a.createIndex(evaluated, {.key = evaluatorOnly(c.evaluated)});
    auto want = walked(evaluated);
    ASSERT_EQ(want.size(), std::size(numbers)) << c.planned;
    EXPECT_EQ(walked(planned), want) << c.planned;
  }
  // Kept current on appends and changes too.
  a.clearIndexes();
  a.addIndex(d / "P0.NTX");
  a.addIndex(d / "E0.NTX");
  ASSERT_TRUE(a.append());
  a.put("K", Value("c"));
  a.put("N", Value(-42));
  a.goTo(3);
  a.put("N", Value(5));
  a.commit();
  EXPECT_EQ(walked(d / "P0.NTX"), walked(d / "E0.NTX"));
}

// Keys and FOR conditions worked out from the record's bytes are the
// evaluator's on odd records: blank and Polish texts, a tab, blank, impossible
// and unreadable dates, negative, zero-led, blank, left-aligned and too wide
// numbers, amounts written otherwise than the field writes them (-0.00, 1.5),
// odd logicals, deleted records; `=` under both SET EXACT settings.
TEST(Index, KeysAndConditionsFromTheRecordEqualTheEvaluators) {
  xbtest::TempDir d;
  const std::string p = d / "W.DBF";
  Workspace::create(p, {{"K", 'C', 8, 0}, {"R", 'C', 2, 0}, {"D", 'D', 8, 0}, {"N", 'N', 5, 0},
                        {"A", 'N', 9, 2}, {"B", 'N', 11, 2}, {"L", 'L', 1, 0}});
  struct Row {
    std::string k;
    const char *r, *d, *n, *a, *b, *l;
    bool deleted;
  };
  const Row rows[] = {
      {"Łódź 12"_cp, "KP", "20240229", "    7", "   100.50", "     100.50", "T", false},
      {"", "  ", "        ", "     ", "         ", "           ", " ", false},
      {"ąę"_cp, "KW", "20230229", "  -42", "     0.00", "           ", "F", true},
      {"  x", "K ", "2024 101", "00012", "    -0.00", "       0.00", "Y", false},
      {"abcdefgh", "FU", "00000101", "99999", "    1.5  ", "       1.50", "t", false},
      {"Żż"_cp, "PO", "19000229", "-9999", "  -12.34 ", "     -12.34", "N", true},
      {"ab\tc", "SO", "20000229", "12   ", "123456.78", "  123456.79", "?", false},
      {"ab", "kp", "2024013A", "    0", "     0.01", "       0.02", "T", false},
      {"ó"_cp, "P.", "20240101", "    1", "     1.00", "       1.00", "F", false},
  };
  {
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    for (const Row& row : rows) {
      ASSERT_TRUE(a.append());
      a.put("K", Value(row.k));
      if (row.deleted) a.deleteRecord();
    }
    a.commit();
    workspace().closeAll();
  }
  {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    const int header = 32 + 7 * 32 + 1, length = 1 + 8 + 2 + 8 + 5 + 9 + 11 + 1;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      f.seekp(std::streamoff(header + int(i) * length + 1 + 8));
      for (const char* bytes : {rows[i].r, rows[i].d, rows[i].n, rows[i].a, rows[i].b, rows[i].l})
        f.write(bytes, std::streamsize(std::strlen(bytes)));
    }
  }
  struct Case {
    const char *key, *cond;
  } cases[] = {
      {"LEFT(DTOS(FIELD->D),4)+FIELD->K+STR(FIELD->N,5)", "FIELD->R$\"KP.KW.PP.PO.IP\""},
      {"LEFT(FIELD->K,3)+LEFT(DTOS(FIELD->D),4)+RIGHT(FIELD->K,3)+STR(FIELD->N,5)", ".not.FIELD->R$\"KP.KW\""},
      {"LEFT(K,3)+LEFT(DTOS(D),4)+RIGHT(K,3)+DTOS(D)", "!DELETED()"},
      {"SUBSTR(K,2,3)+SUBSTR(DTOS(D),5)+SUBSTR(K,7)+SUBSTR(R,9,2)", "!EQ(FIELD->A,FIELD->B)"},
      {"STR(N,3)+R", "R$\"KP.PO.IP.SO.VO\".and.!EQ(A,B)"},
      {"K+R", "EMPTY(D) .or. EMPTY(K) .or. EMPTY(N)"},
      {"R+K", "EMPTY(A) .or. L"},
      {"K", "R = \"K\" .or. R <> \"FU\" .and. !EMPTY(L)"},
      {"DTOS(D)", "(K = \"ab\") .or. ('x' $ K)"},
      {"RIGHT(DTOS(D),4)+LEFT(R,1)", "EQ(A, B) .and. !EMPTY(B) .or. DELETED()"},
      {"UPPER(K)+UPPER(LEFT(R,1))", "UPPER(R) <> \"KP\""},
      {"R+K", "LEFT(R,1)$\"KPS.\" .and. !DELETED()"},
  };
  Area& a = workspace().use(p, {.share = Share::Exclusive});
  const bool exactWas = zux::eval::settings().exact;
  for (bool exact : {false, true}) {
    zux::eval::settings().exact = exact;
    int n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key) + " FOR " + c.cond + (exact ? " (exact)" : ""));
      // Worked out from the bytes, not left to the evaluator.
      auto key = detail::RecordExpr::plan(c.key, a.dbf()->fields());
      ASSERT_TRUE(key && key->isText());
      auto cond = detail::RecordExpr::plan(c.cond, a.dbf()->fields());
      ASSERT_TRUE(cond && cond->isLogical());
      const std::string planned = d / ("P" + std::to_string(n) + ".NTX"), evaluated = d / ("E" + std::to_string(n) + ".NTX");
      ++n;
      a.createIndex(planned, {.key = compileExpression(c.key), .forCond = compileExpression(c.cond)});
      a.createIndex(evaluated, {.key = evaluatorOnly(c.key), .forCond = evaluatorOnly(c.cond)});
      auto want = walked(evaluated);
      EXPECT_FALSE(want.empty());
      EXPECT_LT(want.size(), std::size(rows));
      EXPECT_EQ(walked(planned), want);
      EXPECT_EQ(xbtest::readFile(planned), xbtest::readFile(evaluated));
    }
  }
  zux::eval::settings().exact = exactWas;
}

// An expression evaluated the plain way: its value made and turned into the key.
Expression asValue(const char* text) {
  Expression e = evaluatorOnly(text);
  e.compiled = nullptr;
  return e;
}

// Keys the evaluator writes into the room the engine keeps, with the fields read
// where the record holds them, leave the index files byte for byte as keys made
// as values do: built and then kept current through changes and appends, for
// texts, numbers, dates and logicals, blank, negative, zero-led, too wide,
// unreadable and deleted records, Polish bytes, a memo, keys shorter or longer
// than the first record's, aliases, FIELD->, DESCEND and a function between the
// pieces that selects another area.
TEST(Index, KeysWrittenIntoKeptRoomLeaveTheFilesOfKeysMadeAsValues) {
  xbtest::TempDir d;
  const std::string p = d / "W.DBF", other = d / "V.DBF";
  Workspace::create(p, {{"K", 'C', 13, 0}, {"NAZWA", 'C', 200, 0}, {"D", 'D', 8, 0}, {"N", 'N', 6, 0},
                        {"A", 'N', 9, 2}, {"L", 'L', 1, 0}, {"M", 'M', 10, 0}});
  Workspace::create(other, {{"K", 'C', 5, 0}});
  struct Row {
    std::string k, nazwa;
    const char *d, *n, *a, *l;
    std::string memo;
    bool deleted;
  };
  const std::string polish = "Źdźbło łąki, żółć gęsi"_cp;
  const Row rows[] = {
      {"201-01", polish + std::string(150, '\xA5'), "20240131", "    42", "   100.50", "T", "notatka", false},
      {"", "", "        ", "      ", "         ", " ", "", false},
      {"  -7", "ąę"_cp, "20230229", "   -42", "    -0.00", "F", std::string(300, 'm'), true},
      {"007", std::string(200, 'z'), "00000101", "000012", "    1.5  ", "Y", "ó"_cp, false},
      {"Łódź"_cp, polish, "2024 101", "999999", "-12345.67", "?", "x", true},
      {"201-01", "a", "20000229", "12    ", "123456.78", "t", "", false},
      {std::string(13, 'x'), "\x01\xFF", "99991231", "-99999", "     0.01", "N", "ż"_cp, false},
  };
  {
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    for (const Row& row : rows) {
      ASSERT_TRUE(a.append());
      a.put("K", Value(row.k));
      a.put("NAZWA", Value(row.nazwa));
      a.put("M", Value(row.memo));
      if (row.deleted) a.deleteRecord();
    }
    a.commit();
    workspace().closeAll();
    Area& v = workspace().use(other, {.share = Share::Exclusive});
    ASSERT_TRUE(v.append());
    v.put("K", Value("INNY"));
    workspace().closeAll();
  }
  {
    // The odd bytes straight into the file, as other programs may write them.
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    const int header = 32 + 7 * 32 + 1, length = 1 + 13 + 200 + 8 + 6 + 9 + 1 + 10;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      f.seekp(std::streamoff(header + int(i) * length + 1 + 13 + 200));
      for (const char* bytes : {rows[i].d, rows[i].n, rows[i].a, rows[i].l})
        f.write(bytes, std::streamsize(std::strlen(bytes)));
    }
  }
  Area& v = workspace().use(other, {.share = Share::Exclusive});
  v.createIndex(d / "V.NTX", {.key = evaluatorOnly("K+DESCEND(K)")});
  workspace().select(0);
  Area& a = workspace().use(p, {.share = Share::Exclusive});
  int calls = 0;
  // Registered as pure, so that the index files may name it when opened again.
  zux::eval::registerFunction(
      "XBTEST_INNY",
      [&](zux::eval::Args&) {
        ++calls;
        workspace().select(workspace().areaOf("V"));
        return Value("|");
      },
      zux::eval::FnPure);
  // One that changes the other table's record, whose index key is evaluated
  // meanwhile: a key within a key.
  zux::eval::registerFunction(
      "XBTEST_ZMIEN",
      [&](zux::eval::Args&) {
        ++calls;
        v.goTo(1);
        v.put("K", Value(std::to_string(calls % 7)));
        v.commit();
        return Value("|");
      },
      zux::eval::FnPure);
  const char* keys[] = {
      "K+DTOS(D)+STR(N,6)",
      "NAZWA+K",
      "FIELD->K+DESCEND(DTOS(FIELD->D))",
      "W->K+STR(W->A,12,3)+DTOS(W->D)",
      "STR(N)+STR(A)+STR(N,2)",
      "TRIM(K)+'|'+TRIM(LEFT(NAZWA,30))",
      "LEFT(M,20)+K+M",
      "K+XBTEST_INNY()+K",
      "NAZWA+XBTEST_ZMIEN()+K",
      "K",
      "DTOS(D)",
      "STR(FIELD->A,7,1)",
      "N",
      "A",
      "-N",
      "D",
      "D+1",
      "L",
  };
  const auto same = [&](const std::string& kept, const std::string& made) {
    EXPECT_FALSE(walked(made).empty());
    EXPECT_EQ(walked(kept), walked(made));
    EXPECT_EQ(xbtest::readFile(kept), xbtest::readFile(made));
  };
  int n = 0;
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const std::string kept = d / ("K" + std::to_string(n) + ".NTX"), made = d / ("V" + std::to_string(n) + ".NTX");
    ++n;
    calls = 0;
    a.createIndex(kept, {.key = evaluatorOnly(key)});
    a.createIndex(made, {.key = asValue(key)});
    // Once a record, and once more for the type of each index.
    if (std::strstr(key, "XBTEST_")) {
      EXPECT_EQ(calls, 2 * (int(a.recCount()) + 1));
    }
    same(kept, made);
    // Kept current: records changed, deleted, appended (the table grows by one a key).
    a.clearIndexes();
    a.addIndex(kept);
    a.addIndex(made);
    a.goTo(2);
    a.put("K", Value("ŻÓŁW"_cp));
    a.put("N", Value(-3));
    a.goTo(4);
    a.put("NAZWA", Value(std::string(199, '\xBE')));
    a.put("D", Value(makeDate(2025, 2, 28)));
    a.deleteRecord();
    ASSERT_TRUE(a.append());
    a.put("K", Value("nowy"));
    a.put("A", Value(-0.5));
    a.put("L", Value(true));
    a.commit();
    same(kept, made);
    a.clearIndexes();
  }
  zux::eval::registerFunction("XBTEST_INNY", nullptr);
  zux::eval::registerFunction("XBTEST_ZMIEN", nullptr);
  EXPECT_TRUE(v.checkIndex(1).ok);
}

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

}  // namespace
