#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "data/posting_walk.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {
namespace {

namespace fs = std::filesystem;

// The postings sorted in memory stand for the controlling index's walk only
// where that walk holds every record in ascending key order: a descending or
// a unique index is refused, and the caller walks the index itself.
TEST(SortedPostings, StandsForAnAscendingIndexOfEveryRecordOnly) {
  std::string tmpl = ::testing::TempDir() + "zux_sorted_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path root = tmpl;
  xbase::bindEvaluator();
  const std::string table = (root / "P.DBF").string();
  xbase::Workspace::create(table, {{"KONTO", 'C', 4, 0}});
  auto& ws = xbase::workspace();
  ws.select(1);
  ws.use(table, {});
  xbase::Area& a = ws.area();
  for (const char* k : {"201", "100", "300", "100"}) {
    a.append();
    a.put("KONTO", eval::Value(std::string(k)));
  }
  a.commit();
  struct Case {
    bool descending, unique, taken;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.descending) + std::to_string(c.unique));
    xbase::IndexOptions io;
    io.key = xbase::compileExpression("KONTO");
    io.descending = c.descending;
    io.unique = c.unique;
    a.clearIndexes();
    a.createIndex((root / ("P" + std::to_string(&c - cases) + ".NTX")).string(), io);
    SortedPostings s({"KONTO"});
    ASSERT_EQ(s.add(a), c.taken);
    if (!c.taken) continue;
    s.sort();
    // The index walk's order: keys ascending, equal keys in record order.
    std::vector<uint32_t> walked, sorted;
    for (a.goTop(); !a.eof(); a.skip()) walked.push_back(a.recno());
    for (std::size_t i = 0; i < s.size(); ++i) sorted.push_back(s.recno(i));
    EXPECT_EQ(sorted, walked);
    EXPECT_EQ(sorted, (std::vector<uint32_t>{2, 4, 1, 3}));
  }
  ws.closeAll();
  std::error_code ec;
  fs::remove_all(root, ec);
}

// Two tables of postings on a key of several fields, read into memory: the
// entries in the order of the index walks merged (the first table's before the
// second's on equal keys, each in record order), the fields the key holds read
// from it and the others from the entry, and a soft seek's place.
TEST(SortedPostings, TwoTablesMergedInTheIndexOrderWithTheirFields) {
  std::string tmpl = ::testing::TempDir() + "zux_sorted_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path root = tmpl;
  xbase::bindEvaluator();
  auto& ws = xbase::workspace();
  struct Row {
    const char* konto;
    const char* mm;
    const char* tresc;
  };
  const std::vector<std::vector<Row>> tables = {
      {{"201", "02", "a1"}, {"100", "01", "a2"}, {"201", "01", "a3"}, {"\xa5Z", "01", "a4"}, {"201", "01", "a5"}},
      {{"201", "01", "b1"}, {"AZ", "01", "b2"}, {"100", "01", "b3"}}};
  SortedPostings s({"TRESC", "MM", "KONTO"});
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const std::string table = (root / ("P" + std::to_string(t) + ".DBF")).string();
    xbase::Workspace::create(table, {{"KONTO", 'C', 4, 0}, {"MM", 'C', 2, 0}, {"TRESC", 'C', 3, 0}});
    ws.select(int(t) + 1);
    ws.use(table, {});
    xbase::Area& a = ws.area();
    for (const Row& r : tables[t]) {
      a.append();
      a.put("KONTO", eval::Value(std::string(r.konto)));
      a.put("MM", eval::Value(std::string(r.mm)));
      a.put("TRESC", eval::Value(std::string(r.tresc)));
    }
    a.commit();
    xbase::IndexOptions io;
    io.key = xbase::compileExpression("KONTO+MM");
    a.createIndex((root / ("P" + std::to_string(t) + ".NTX")).string(), io);
    ASSERT_TRUE(s.add(a));
  }
  s.sort();
  std::vector<std::string> got;
  for (std::size_t i = 0; i < s.size(); ++i)
    got.push_back(std::string(s.field(i, 0)) + "|" + std::string(s.field(i, 1)) + "|" +
                  std::string(s.field(i, 2)) + "|" + std::to_string(s.table(i)) + ":" + std::to_string(s.recno(i)));
  // "\xa5" (a Polish letter in code page 852) after the Latin ones, as the index has it.
  EXPECT_EQ(got, (std::vector<std::string>{"a2 |01|100 |0:2", "b3 |01|100 |1:3", "a3 |01|201 |0:3", "a5 |01|201 |0:5",
                                           "b1 |01|201 |1:1", "a1 |02|201 |0:1", "b2 |01|AZ  |1:2",
                                           "a4 |01|\xa5Z  |0:4"}));
  EXPECT_EQ(s.lowerBound("201 01"), 2u);
  EXPECT_EQ(s.lowerBound("201 02"), 5u);
  EXPECT_EQ(s.lowerBound("201"), 2u);
  ws.closeAll();
  std::error_code ec;
  fs::remove_all(root, ec);
}

// Whatever the index key makes of the fields (a literal between them, a number
// before them, a part of a field, a field in upper case, a date as its digits),
// each entry's fields read as the record holds them, whether they are read from
// the key or kept beside it, and in the index walk's order.
TEST(SortedPostings, FieldsReadAsStoredWhateverTheKeyMakesOfThem) {
  std::string tmpl = ::testing::TempDir() + "zux_sorted_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path root = tmpl;
  xbase::bindEvaluator();
  auto& ws = xbase::workspace();
  const std::string table = (root / "P.DBF").string();
  xbase::Workspace::create(table, {{"NR", 'N', 3, 0}, {"KONTO", 'C', 4, 0}, {"TRESC", 'C', 3, 0}, {"DATA", 'D', 8, 0}});
  ws.select(1);
  ws.use(table, {});
  xbase::Area& a = ws.area();
  struct Row {
    int nr;
    const char* konto;
    const char* tresc;
    eval::Date data;
  } rows[] = {{2, "201", "ab", eval::makeDate(2024, 1, 31)},
              {1, "100", "Cd", eval::Date{}},
              {3, "2011", "ef", eval::makeDate(2024, 1, 2)},
              {1, "100", "ab", eval::makeDate(2023, 12, 31)}};
  for (const Row& r : rows) {
    a.append();
    a.put("NR", eval::Value(double(r.nr)));
    a.put("KONTO", eval::Value(std::string(r.konto)));
    a.put("TRESC", eval::Value(std::string(r.tresc)));
    a.put("DATA", eval::Value(r.data));
  }
  a.commit();
  const char* keys[] = {"KONTO+TRESC",         "KONTO+'|'+TRESC+DTOS(DATA)", "STR(NR,3)+KONTO+TRESC",
                        "UPPER(TRESC)+KONTO",  "LEFT(KONTO,3)+TRESC",        "SUBSTR(KONTO,2)+DTOS(DATA)+TRESC",
                        "DTOS(DATA)+KONTO",    "field->konto+ Dtos( data )"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    xbase::IndexOptions io;
    io.key = xbase::compileExpression(key);
    a.clearIndexes();
    a.createIndex((root / ("P" + std::to_string(&key - keys) + ".NTX")).string(), io);
    SortedPostings s({"DATA", "TRESC", "KONTO"});
    ASSERT_TRUE(s.add(a));
    s.sort();
    // The stored bytes, the blank date as DTOS gives it.
    const xbase::Expression stored = xbase::compileExpression("DTOS(DATA)+'|'+TRESC+'|'+KONTO");
    std::vector<std::string> walked, sorted;
    for (a.goTop(); !a.eof(); a.skip()) walked.push_back(a.evalHere(stored).text());
    for (std::size_t i = 0; i < s.size(); ++i)
      sorted.push_back(std::string(s.field(i, 0)) + "|" + std::string(s.field(i, 1)) + "|" + std::string(s.field(i, 2)));
    EXPECT_EQ(sorted, walked);
  }
  ws.closeAll();
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace zux::data
