// Every finance table created through its creation routine on real files: the
// file lands in its folder with the structure typed in the cases, and every
// index of its catalogue entry builds over it with the key and condition texts.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/functions.hpp"
#include "data/widths.hpp"
#include "finance_cases.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"
#include "render.hpp"
#include "support/frontend.hpp"

namespace zux::data {
namespace {

namespace fs = std::filesystem;

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

class CreateTables : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "zux_create_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    for (const char* d : {"BA1", "DO1", "PACZ"}) fs::create_directories(root / d);
    registerDataFunctions();
    xbase::bindEvaluator();
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>&) {
      alerts.push_back(text);
      return 0;
    };
    // The data set's folders of the test live in the temporary folder, named
    // from the current folder, which is that folder too.
    frontend.onClassFolder = [](std::string_view cls) -> std::optional<std::string> {
      if (cls == "01_BA1") return "BA1\\";
      if (cls == "01_DO1") return "DO1\\";
      return std::nullopt;
    };
    setFrontend(&frontend);
    oldCwd = fs::current_path();
    fs::current_path(root);
    eval::varSet("FKARCHIWUM", eval::Value(false));
    setWidthVariables(test::sampleWidths());
  }
  void TearDown() override {
    xbase::workspace().closeAll();
    setFrontend(nullptr);
    fs::current_path(oldCwd);
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path root, oldCwd;
  zux::testing::TestFrontend<> frontend;
  std::vector<std::string> alerts;
};

TEST_F(CreateTables, EveryCreationRoutine) {
  int routines = 0;
  for (const test::Case& c : test::cases()) {
    if (c.create.empty()) continue;
    SCOPED_TRACE(c.create);
    ++routines;
    ASSERT_TRUE(eval::evaluate(c.create).logical());
    std::string dir = c.createdIn;
    std::replace(dir.begin(), dir.end(), '\\', '/');
    fs::path file = root / dir / c.dbf;
    ASSERT_TRUE(fs::exists(file));

    auto& ws = xbase::workspace();
    ws.select(0);
    xbase::UseOptions o;
    o.share = xbase::Share::Exclusive;
    auto& area = ws.use(file.string(), o);
    EXPECT_EQ(test::render(area.structure()), c.structure);

    // The index texts are what existing files hold: each must build and read
    // back. The open service first adds the minimum fields a created table lacks
    // (some keys use them); the copy here gets them the same way.
    auto e = lookupEntry(c.number, {});
    xbase::Structure full = area.structure();
    ws.close();
    for (const auto& t : e->fields) {
      auto has = [&](const std::string& n) {
        return std::any_of(full.begin(), full.end(), [&](auto& f) { return f.name == n; });
      };
      if (has(t.name)) continue;
      int width = t.width.value;
      if (t.width.named()) {
        for (const auto& f : full) {
          if (f.name == t.width.field) width = f.width;
        }
      }
      full.push_back({t.name, t.type, width, t.decimals.value});
    }
    fs::path copyDir = root / "full" / std::to_string(c.number);
    fs::create_directories(copyDir);
    xbase::Workspace::create((copyDir / c.dbf).string(), full);
    ws.select(0);
    auto& copy = ws.use((copyDir / c.dbf).string(), o);
    for (const auto& ix : e->indexes) {
      xbase::IndexOptions io;
      io.key = xbase::compileExpression(ix.key);
      if (!ix.condition.empty()) io.forCond = xbase::compileExpression(ix.condition);
      io.unique = ix.unique;
      copy.createIndex((copyDir / ix.file).string(), io);
    }
    copy.clearIndexes();
    for (const auto& ix : e->indexes) copy.addIndex((copyDir / ix.file).string());
    std::vector<IndexDef> back;
    for (int n = 1; n <= copy.orderCount(); ++n) {
      IndexDef d(baseName(copy.orderFile(n)), copy.orderKey(n), false, copy.orderFor(n));
      back.push_back(d);
    }
    EXPECT_EQ(test::render(back), c.indexes);
    ws.close();
  }
  EXPECT_EQ(routines, 20);
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
}  // namespace zux::data
