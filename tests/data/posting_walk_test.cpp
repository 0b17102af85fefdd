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

}  // namespace
}  // namespace zux::data
