/*
 * Opens one small table under several aliases and checks how work areas are found, closed and
 * restored: the first free area, closing by number, alias or recorded area, closing all but a few,
 * and saving a position. SetUp builds the table in a temporary folder, and openIn puts it into
 * whichever area a test needs. The workspace, the number-to-area records and the dynamic mode
 * outlive a test, so TearDown resets all three.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {
namespace {

namespace fs = std::filesystem;

class Areas : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's in place, so the template has to be a modifiable
    // string and root is taken from it afterwards.
    std::string tmpl = ::testing::TempDir() + "zux_areas_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    xbase::bindEvaluator();
    table = (root / "T.DBF").string();
    xbase::Workspace::create(table, {{"K", 'N', 4, 0}});
  }
  void TearDown() override {
    xbase::workspace().closeAll();
    SELDICTINIT();
    GETOPENMODE(false);
    // With an error code a failed removal is ignored instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Opens the test table in an area under an alias.
  void openIn(int area, const std::string& alias) {
    auto& ws = xbase::workspace();
    ws.select(area);
    xbase::UseOptions o;
    o.alias = alias;
    ws.use(table, o);
  }

  fs::path root;
  std::string table;
};

TEST_F(Areas, FirstFreeAreaFromFive) {
  EXPECT_EQ(FIRSTWORKAREA(), 5);
  openIn(1, "A1");
  openIn(5, "A5");
  openIn(6, "A6");
  EXPECT_EQ(FIRSTWORKAREA(), 7);
}

TEST_F(Areas, CloseByNumberAliasAndInTheDynamicMode) {
  auto& ws = xbase::workspace();
  openIn(131, "KSO");
  openIn(133, "OBRMC");
  TAVOCLOSE(131);
  EXPECT_FALSE(ws.used(131));
  TAVOCLOSE(std::string_view("OBRMC"));
  EXPECT_FALSE(ws.used(133));
  TAVOCLOSE(140);  // not open: nothing happens
  TAVOCLOSE(std::string_view("NONE"));

  GETOPENMODE(true);
  openIn(7, "KSO");
  // Number 131 is now recorded as living in area 7, while area 131 itself holds another table, so
  // the two readings of 131 give different results.
  SELDICTPUT(131, 7);
  openIn(131, "OTHER");
  TAVOCLOSE(131);  // the area recorded for the number, not the number's own
  EXPECT_FALSE(ws.used(7));
  EXPECT_TRUE(ws.used(131));
  EXPECT_FALSE(SELDICTSCAN(131));
}

TEST_F(Areas, CloseAnyKeepsHelpUsersAndLocks) {
  auto& ws = xbase::workspace();
  for (int a : {1, 2, 3, 8, 500, 512}) openIn(a, "X" + std::to_string(a));
  SELDICTPUT(131, 8);
  DBCLOSEANY();
  EXPECT_TRUE(ws.used(1));
  EXPECT_TRUE(ws.used(3));
  EXPECT_TRUE(ws.used(500));
  EXPECT_FALSE(ws.used(2));
  EXPECT_FALSE(ws.used(8));
  EXPECT_FALSE(ws.used(512));
  EXPECT_FALSE(SELDICTSCAN(131));
}

TEST_F(Areas, SaveAndRestorePosition) {
  auto& ws = xbase::workspace();
  openIn(9, "T");
  auto& a = ws.area();
  // Values fall as record numbers rise, so under the K index record 5 comes first.
  for (int i = 5; i >= 1; --i) {
    a.append();
    a.put("K", eval::Value(i));
  }
  a.commit();
  xbase::IndexOptions io;
  io.key = xbase::compileExpression("K");
  a.createIndex((root / "T.NTX").string(), io);
  a.setOrder(1);
  a.goTo(3);
  SavedArea s = SAREA();
  EXPECT_EQ(s.area, 9);
  EXPECT_EQ(s.recno, 3u);
  EXPECT_EQ(s.order, 1);
  a.setOrder(0);
  a.goTo(1);
  ws.select(20);
  // The saved position goes through its value form and back, so both conversions are covered too.
  RAREA(savedAreaFrom(savedAreaValue(s)));
  EXPECT_EQ(ws.current(), 9);
  EXPECT_EQ(ws.area().recno(), 3u);
  EXPECT_EQ(ws.area().order(), 1);
  // An order that no longer exists is left alone.
  ws.area().clearIndexes();
  RAREA(s);
  EXPECT_EQ(ws.area().order(), 0);
}

}  // namespace
}  // namespace zux::data
