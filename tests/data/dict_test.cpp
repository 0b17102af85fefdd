/*
 * Exercises the dictionary functions, which treat an array of key and value pairs as a dictionary
 * that keeps its insertion order. The tests build a list through listOf, act on it in place and
 * check both what comes back and the order of the keys. Positions count from 1, so 0 from a find
 * means no match, while lookups, changes and removals that match nothing give nil.
 */
#include "data/dict.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

using namespace zux::data;
using zux::eval::Value;

namespace {

Array listOf(std::initializer_list<std::pair<Value, Value>> pairs) {
  Array a;
  // Going through DICTPUT means that a repeated key would replace the earlier value instead of
  // adding a second pair.
  for (auto& [k, v] : pairs) DICTPUT(a, k, v);
  return a;
}

std::vector<std::string> keys(const Array& a) {
  std::vector<std::string> out;
  for (auto& p : a.items) out.push_back(DICTKEY(p).text());
  return out;
}

}  // namespace

TEST(Dict, PutKeepsThePositionOfAnExistingKey) {
  Array a = listOf({{"a", 1}, {"b", 2}, {"c", 3}});
  // The replaced pair is handed back whole, so its value reads 2 while the list already holds 20;
  // a key that was new gives nil.
  Value old = DICTPUT(a, "b", 20);
  EXPECT_EQ(keys(a), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(DICTSCAN(a, "b").number(), 20);
  ASSERT_TRUE(old.isArray());
  EXPECT_EQ(DICTVALUE(old).number(), 2);
  EXPECT_TRUE(DICTPUT(a, "d", 4).isNil());
  EXPECT_EQ(keys(a).back(), "d");
}

TEST(Dict, KeysAreComparedExactly) {
  Array a = listOf({{"AB", 1}});
  EXPECT_EQ(DICTFIND(a, "AB"), 1);
  EXPECT_EQ(DICTFIND(a, "A"), 0);   // no prefix match
  EXPECT_EQ(DICTFIND(a, "AB "), 0);
  EXPECT_EQ(DICTFIND(a, 1), 0);     // another type
  EXPECT_TRUE(DICTSCAN(a, "A").isNil());
}

TEST(Dict, HandsOutCopies) {
  Array a;
  Value inner = Value::array({Value(1)});
  DICTPUT(a, "k", inner);
  inner.array()->items[0] = Value(99);  // the caller's array is not the stored one
  Value got = DICTSCAN(a, "k");
  EXPECT_EQ(got.array()->items[0].number(), 1);
  got.array()->items[0] = Value(7);     // nor is the one handed out
  EXPECT_EQ(DICTSCAN(a, "k").array()->items[0].number(), 1);
}

TEST(Dict, ChangeRemoveScanKeyEval) {
  Array a = listOf({{"a", 1}, {"b", 2}, {"c", 3}});
  // The pair at position 2 gets a new key and a new value without moving.
  Value old = DICTCHANGE(a, "b", "B", 22);
  EXPECT_EQ(DICTKEY(old).text(), "b");
  EXPECT_EQ(keys(a), (std::vector<std::string>{"a", "B", "c"}));
  EXPECT_TRUE(DICTCHANGE(a, "zz", "x", 1).isNil());

  EXPECT_EQ(DICTSCANKEY(a, [](const Value& v) { return v.number() > 2; }).text(), "B");
  EXPECT_TRUE(DICTSCANKEY(a, [](const Value& v) { return v.number() > 100; }).isNil());
  // A null test matches nothing and gives 0.
  EXPECT_EQ(DICTFINDINDEX(a, nullptr), 0);

  Value removed = DICTREMOVE(a, "a");
  EXPECT_EQ(DICTVALUE(removed).number(), 1);
  EXPECT_EQ(keys(a), (std::vector<std::string>{"B", "c"}));
  EXPECT_TRUE(DICTREMOVE(a, "a").isNil());

  std::vector<std::pair<std::string, double>> seen;
  // The callback takes the value first and the key second.
  DICTEVAL(a, [&](const Value& v, const Value& k) { seen.push_back({k.text(), v.number()}); });
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{{"B", 22}, {"c", 3}}));
}

TEST(Dict, PairAccessorsAndBadPairs) {
  EXPECT_TRUE(DICTNEW().isArray());
  EXPECT_EQ(DICTNEW().array()->items.size(), 0u);
  Value pair = Value::array({Value("k"), Value(5)});
  EXPECT_EQ(DICTKEY(pair).text(), "k");
  EXPECT_EQ(DICTVALUE(pair).number(), 5);
  EXPECT_TRUE(DICTKEY(Value("x")).isNil());
  Array a;
  // One item is no pair, so the put is refused with nil and the list stays empty.
  EXPECT_TRUE(DICTPUTPAIR(a, Value::array({Value("only")})).isNil());
  EXPECT_TRUE(a.items.empty());
}

TEST(Dict, WrittenAndReadBackAsTypedText) {
  zux::testing::TempDir dir;
  Array a = listOf({{"a", 1}, {"b", Value::array({Value("x"), Value(true)})}});
  Value list(std::make_shared<Array>(a));
  const std::string file = dir.file("dict.txt");
  EXPECT_TRUE(DICTWRITE(file, list));
  Value back;
  ASSERT_TRUE(DICTREAD(file, back));
  EXPECT_EQ(DICTSCAN(*back.array(), "a").number(), 1);
  EXPECT_TRUE(DICTSCAN(*back.array(), "b").array()->items[1].logical());

  // A failed read must leave its target alone, so the same value goes through both failures.
  Value untouched("keep");
  EXPECT_FALSE(DICTREAD(dir.file("missing.txt"), untouched));
  EXPECT_EQ(untouched.text(), "keep");
  dir.write("scalar.txt", "N1 5");  // a typed file that holds no array
  EXPECT_FALSE(DICTREAD(dir.file("scalar.txt"), untouched));
  EXPECT_EQ(untouched.text(), "keep");
}
