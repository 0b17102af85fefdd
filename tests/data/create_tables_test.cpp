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
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "data/workdir.hpp"
#include "finance_cases.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "render.hpp"
#include "support/frontend.hpp"

namespace zux::data {
namespace {

namespace fs = std::filesystem;
using namespace zux::literals;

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
    fs::path file = c.createdIn == "WORK" ? fs::path(workFolder()) / c.dbf : root / dir / c.dbf;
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

// The report generator's files: the definition table of a name in the report
// folder (refused when it is there already), the page image named by NEDY, the
// formula and the line as wide as the generator's variables say.
TEST_F(CreateTables, TheReportGeneratorsFiles) {
  fs::create_directories(root / "RAP");
  frontend.onClassFolder = [](std::string_view cls) -> std::optional<std::string> {
    if (cls == "01_RA1") return "RAP\\";
    return std::nullopt;
  };
  auto structureOf = [](const fs::path& file) {
    auto& ws = xbase::workspace();
    ws.select(0);
    std::string s = test::render(ws.use(file.string(), {.share = xbase::Share::Exclusive}).structure());
    ws.close();
    return s;
  };
  eval::varSet("LENWYR", eval::Value(256));
  ASSERT_TRUE(CREATGRAP("BILANS"));
  EXPECT_EQ(structureOf(root / "RAP" / "BILANS.DBF"),
            "LP N4|MNEMONIK C8|WYRAZENIE C256|KWOTA C18|TYP C2|STRONA N3|WIERSZ N3|KOLUMNA N3|ATRYBUTY C20|"
            "KOMENT C60|POPR L1");
  EXPECT_FALSE(CREATGRAP("BILANS"));  // an existing definition is never overwritten
  EXPECT_TRUE(CREATGRAP("WYNIK.RIF"));
  EXPECT_TRUE(fs::exists(root / "RAP" / "WYNIK.RIF"));
  eval::varSet("NEDY", eval::Value("RAP\\BILANS.EDY"));
  eval::varSet("KMAX", eval::Value(160));
  ASSERT_TRUE(CREATRAP());
  EXPECT_EQ(structureOf(root / "RAP" / "BILANS.EDY"), "ZPS L1|NR N3|LINIA C160");
  EXPECT_TRUE(alerts.empty());
}

// An archive year that is not valid: past the format checks the archive
// folders are offered, and the one picked becomes the entry.
TEST_F(CreateTables, ArchiveYearPickedFromTheArchiveFolders) {
  for (const char* y : {"202301", "202201"}) fs::create_directories(root / "ARCH" / y);
  frontend.onClassFolder = [](std::string_view cls) -> std::optional<std::string> {
    if (cls == "09_FIN") return "ARCH\\";
    return std::nullopt;
  };
  eval::varSet("FKMC", eval::Value("202401"));
  std::vector<std::string> offered;
  int pick = 2;
  frontend.onChoose = [&](const std::string&, const std::vector<std::string>& items, int) {
    offered = items;
    return pick;
  };
  eval::Value field("2101");
  frontend.onActiveField = [&](FieldAccess& out) {
    out.get = [&] { return field; };
    out.set = [&](const eval::Value& v) { field = v; };
    out.width = 4;
    return true;
  };
  struct Case {
    const char* entry;
    int pick;
    bool valid;
    const char* becomes;
  } cases[] = {
      {"2101", 2, true, "2201"},   // no folder of that year
      {"2501", 1, true, "2301"},   // later than the booking year
      {"2101", 0, false, "2101"},  // Esc on the list
      {"2114", 1, false, "2114"},  // a month out of range: no list
  };
  for (const Case& c : cases) {
    field = eval::Value(c.entry);
    offered.clear();
    alerts.clear();
    pick = c.pick;
    EXPECT_EQ(RROK_OK(c.entry), c.valid) << c.entry;
    EXPECT_EQ(field.text(), c.becomes) << c.entry;
    if (std::string(c.entry) != "2114") {
      EXPECT_EQ(offered, (std::vector<std::string>{"202301", "202201"})) << c.entry;
    } else {
      EXPECT_TRUE(offered.empty());
    }
    if (c.valid) {
      EXPECT_EQ(alerts.back(), "UWAGA. Został wybrany rok archiwalny do przetwarzania !"_cp) << c.entry;
    }
  }
}

}  // namespace
}  // namespace zux::data
