/*
 * Checks ROZRACH, which tells whether an account is a settlement account by looking it up in the
 * plan open under the alias DEFPLK, and PRZEP_KSO, which adds missing synthetic accounts to that
 * plan from the chart KSO. The first fixture builds and indexes the plan; the second extends it
 * with the folders, services and width variables needed to create and open KSO. Both work on the
 * process-wide workspace, so the plan's record position carries over between calls and the tests
 * set it deliberately.
 */
#include "session/plan.hpp"

#include <gtest/gtest.h>

#include "data/creation.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"

using namespace zux::session;
namespace xb = zux::xbase;
namespace ev = zux::eval;
using ev::Value;

namespace {

// A small plan of accounts, open under its alias and ordered by code.
class PlanTest : public ::testing::Test {
 protected:
  zux::testing::TempDir dir;
  // MEMSYNT is the length of a synthetic account, here 3. The index is created after the records
  // are in and orders the plan by KONTO, which the lookups and planRows rely on.
  void SetUp() override {
    ev::clearVariables();
    ev::varSet("MEMSYNT", Value(3));
    xb::bindEvaluator();
    const std::string path = dir.file("DEFPLK.DBF");
    xb::Workspace::create(path, {{"KONTO", 'C', 13, 0}, {"NAZWA", 'C', 40, 0}, {"TYP_K", 'C', 1, 0},
                                    {"SKROT", 'C', 8, 0}, {"STRUKT", 'C', 17, 0}});
    auto& ws = xb::workspace();
    ws.select(0);
    xb::Area& a = ws.use(path, {.alias = "DEFPLK", .share = xb::Share::Exclusive});
    for (auto [konto, typ] : std::vector<std::pair<const char*, const char*>>{
             {"201", "R"}, {"202", " "}, {"30", "R"}, {"300", "K"}, {"4", " "}, {"5011", "R"}}) {
      a.append();
      a.put("KONTO", Value(konto));
      a.put("TYP_K", Value(typ));
    }
    xb::IndexOptions o;
    o.key = xb::compileExpression("FIELD->KONTO");
    a.createIndex(dir.file("DEFPLK1.NTX"), o);
    a.goBottom();
    a.skip();  // at the end: no record to reuse
  }
  void TearDown() override {
    xb::workspace().closeAll();
    ev::clearVariables();
  }
};

}  // namespace

TEST_F(PlanTest, SettlementAccounts) {
  struct Case {
    std::string account;
    bool settlement;
  };
  const std::vector<Case> cases = {
      {"2010001", true},   // the synthetic account "201" is a settlement account
      {"2020001", false},  // "202" is not
      {"3001", true},      // the shortest entry that begins it, "30", decides
      {"4100", false},
      {"9000", false},     // not in the plan
      {"50110", true},     // found at once by its first character
      {"5012", false},     // only "5011" begins with "501": false after MEMSYNT tries
      {"", false},
  };
  for (const auto& c : cases) {
    // Each case starts past the last record, so the entry found for the previous account cannot
    // answer for this one.
    xb::Area* plan = xb::workspace().find("DEFPLK");
    plan->goBottom();
    plan->skip();
    EXPECT_EQ(ROZRACH(c.account), c.settlement) << c.account;
  }
}

// The record position is only a shortcut. If the current entry does not begin the account, ROZRACH
// has to search, and it must not keep the "R" of the entry it stood on.
TEST_F(PlanTest, TheCurrentRecordAnswersFirst) {
  xb::Area* plan = xb::workspace().find("DEFPLK");
  ASSERT_TRUE(plan->seek(Value("5011")));
  EXPECT_TRUE(ROZRACH("50110001"));  // the positioned entry begins the account
  EXPECT_TRUE(ROZRACH("2010002"));   // another account is looked up again
  EXPECT_FALSE(ROZRACH("2020002"));
}

// No fixture opens the plan here, so a missing DEFPLK has to give false instead of an error.
TEST(PlanNotOpen, IsNoSettlementAccount) { EXPECT_FALSE(ROZRACH("2010001")); }

namespace {

// The chart of accounts beside the plan of the fixture, in the data set's year
// folder, created and opened by its opener.
class CopyTest : public PlanTest {
 protected:
  zux::testing::TestFrontend<> frontend;
  // The base set-up must come first: it clears all variables, which would wipe the widths and
  // FKARCHIWUM set below, and it opens the plan whose area is remembered.
  void SetUp() override {
    PlanTest::SetUp();
    zux::os::setRoot(dir.str());
    frontend.onClassFolder = [](std::string_view cls) -> std::optional<std::string> {
      if (cls == "01_BA1") return std::string("\\");
      return std::nullopt;
    };
    zux::data::setFrontend(&frontend);
    zux::data::registerDataFunctions();
    zux::data::installOpenService();
    zux::data::declareWidthVariables();
    zux::data::Widths w;
    // Every width gets a value before the exceptions are set. The 13, 40 and 17 equal the lengths
    // of KONTO, NAZWA and STRUKT in the plan.
    for (int i = 0; i < zux::data::kWidthCount; ++i) w[static_cast<zux::data::Width>(i)] = 10;
    w[zux::data::Width::K] = 13;
    w[zux::data::Width::N] = 40;
    w[zux::data::Width::W] = 17;
    w[zux::data::Width::GR] = 2;
    zux::data::setWidthVariables(w);
    ev::varSet("FKARCHIWUM", Value(false));
    auto& ws = xb::workspace();
    // Opening the chart may change the current area, so the plan's area is noted here and selected
    // again at the end.
    int planArea = ws.current();
    ASSERT_TRUE(zux::data::CREATE_KSO());
    ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "PX"));
    xb::Area& a = *ws.find("KSO");
    // Cut to three characters, these accounts give 201 twice, 202, 206, 203, 300, 4 and X1. Only
    // 203, 206 and X1 are missing from the plan, so three records must be added.
    for (auto [konto, nazwa] : std::vector<std::pair<const char*, const char*>>{{"201-01", "Odbiorcy A"},
                                                                                 {"2020", "Dostawcy"},
                                                                                 {"201-02", "Odbiorcy B"},
                                                                                 {"206000", "Zaliczki"},
                                                                                 {"203-1", "Inne"},
                                                                                 {"300", "Materialy"},
                                                                                 {"4", "Koszty"},
                                                                                 {"X1", "Obce"}}) {
      a.append();
      a.put("KONTO", Value(konto));
      a.put("NAZWA", Value(nazwa));
    }
    a.commit();
    ws.select(planArea);
  }
  void TearDown() override {
    PlanTest::TearDown();
    zux::data::setFrontend(nullptr);
    zux::os::setRoot("");
  }
  std::vector<std::string> planRows() {
    std::vector<std::string> out;
    xb::Area& p = *xb::workspace().find("DEFPLK");
    for (p.goTop(); !p.eof(); p.skip()) {
      std::string k = p.get("KONTO").text(), n = p.get("NAZWA").text();
      // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the
      // trimmed text is empty and a nameless account reads "201|".
      out.push_back(k.substr(0, k.find_last_not_of(' ') + 1) + "|" + n.substr(0, n.find_last_not_of(' ') + 1));
    }
    return out;
  }
};

TEST_F(CopyTest, EachMissingSyntheticAccountOnceAndNothingTheSecondTime) {
  ASSERT_TRUE(PRZEP_KSO(false));
  // Of the new accounts, 206 and X1 carry a name and 203 does not: "206000" and "X1" passed theirs
  // on, while "203-1" left the name blank.
  std::vector<std::string> expected = {"201|", "202|", "203|", "206|Zaliczki", "30|", "300|", "4|", "5011|", "X1|Obce"};
  EXPECT_EQ(planRows(), expected);
  xb::Area& p = *xb::workspace().find("DEFPLK");
  ASSERT_TRUE(p.seek(Value("206")));
  // 206 is the second new account in code order, after 203, and its short name carries the number
  // 002.
  EXPECT_EQ(p.get("SKROT").text().substr(0, 4), "S002");
  // The second run finds every synthetic account in place, including those it added itself, so the
  // rows must stay the same.
  ASSERT_TRUE(PRZEP_KSO(false));
  EXPECT_EQ(planRows(), expected);
}

}  // namespace
