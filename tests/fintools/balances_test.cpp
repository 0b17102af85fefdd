// Balances and turnovers on a small chart of accounts whose sums are worked out by
// hand, and the plan-of-accounts look-ups with the caller's position kept.
#include "fintools/balances.hpp"

#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "fixture.hpp"

namespace zux::data {
namespace {

using eval::Value;

// Checks balances, turnovers and account flags against tables created afresh for the test and
// compares them with hand-worked sums. The current record is the shared state: at() selects the
// chart and finds an account, and the accessors and blocks then read that record. Plan adds a
// second table of account prefixes with flags, which the look-ups match against a full account
// number. Several tests also check that a call leaves the caller's area, record and order as they
// were.
class Balances : public fintest::Tools {
 protected:
  void SetUp() override {
    // The base set-up comes first, because it sets the data root and registers the tools before a
    // table is created.
    Tools::SetUp();
    ASSERT_TRUE(CREATE_KSO());
    ASSERT_TRUE(OPENKSO());
    // 201001: 100 + (10 - 5) + 20 + (7 - 3) = 129; 201002: -50 + (30 - 10) = -30.
    add({{"KONTO", Value("201001")}, {"BOWN", Value(100.0)}, {"WN01", Value(10.0)}, {"MA01", Value(5.0)},
         {"WN02", Value(20.0)}, {"WN13", Value(7.0)}, {"MA13", Value(3.0)}});
    add({{"KONTO", Value("201002")}, {"BOMA", Value(50.0)}, {"WN03", Value(30.0)}, {"MA03", Value(10.0)}});
    add({{"KONTO", Value("202001")}, {"BOWN", Value(5.0)}});
    // Lies outside the ranges summed below, so a range that ran too far would show at once, as
    // 1104 instead of 104.
    add({{"KONTO", Value("301")}, {"BOWN", Value(1000.0)}});
  }
  // Makes the account the current record, which the accessors read. It returns void because a
  // gtest ASSERT can only leave a void function.
  static void at(const char* account) {
    xbase::workspace().select("KSO");
    ASSERT_TRUE(xbase::workspace().area().seek(Value(account)));
  }
  // The block gets an empty argument list and computes from the current record, so at() has to
  // come first.
  static double of(const eval::BlockPtr& b) {
    eval::Args none;
    return b->call(none).number();
  }
};

TEST_F(Balances, AccessorsOnTheCurrentAccount) {
  at("201001");
  // The turnovers sum the periods before their argument: 1 gives nothing, 3 gives periods 1 and 2,
  // and 14 gives 10 + 20 + 7 = 37.
  EXPECT_EQ(of(DAJ_NARWN(1)), 0);
  EXPECT_EQ(of(DAJ_NARWN(14)), 37);  // all 13 periods
  EXPECT_EQ(of(DAJ_NARMA(3)), 5);
  EXPECT_EQ(of(DAJ_MIESWN(0)), 0);
  EXPECT_EQ(of(DAJ_MIESWN(14)), 0);
  EXPECT_EQ(of(DAJ_MIESWN(13)), 7);
  EXPECT_EQ(of(DAJ_BOWN()), 100);
  EXPECT_EQ(KSOSALDO(), 129);
  EXPECT_EQ(KSOSALDO(13), 129);
  EXPECT_EQ(KSOSALDO(14), 129);
  // A balance includes the period named, unlike a turnover: this is 100 + 10 - 5 = 105, while
  // KSOALLMA(2) below counts period 1 only.
  EXPECT_EQ(KSOSALDO(1), 105);
  EXPECT_EQ(KSONARWN(), 37);
  EXPECT_EQ(KSOALLWN(), 137);
  EXPECT_EQ(KSOALLMA(2), 5);
  EXPECT_EQ(KSOPOPWN(), 30);  // booking period 03: periods 1 and 2
  at("201002");
  // Without an argument the month comes from MEMMM, "03" in the fixture, so these read WN03 and
  // MA03.
  EXPECT_EQ(KSOMIESWN(), 30);
  EXPECT_EQ(KSOMIESMA(), 10);
  EXPECT_EQ(KSOSALDO(), -30);
  // One compiled block per text, reached by name too.
  EXPECT_EQ(DAJ_SALDO(13).get(), DAJ_SALDO(13).get());
  EXPECT_EQ(eval::evaluate("EVAL(DAJ_SALDO(13))").number(), -30);
}

// Stored texts give the period as a number or as a text, the booking period
// MEMMM's way ("02"): both read the same.
TEST_F(Balances, APeriodGivenAsTextReadsAsTheNumber) {
  at("201001");
  struct Case {
    const char* call;  // with the period in place of %
    double value;
  } cases[] = {
      {"KSOMIESWN(%)", 20}, {"KSOMIESMA(%)", 0},  {"KSONARWN(%)", 10},         {"KSONARMA(%)", 5},
      {"KSOALLWN(%)", 110}, {"KSOALLMA(%)", 5},   {"KSOSALDO(%)", 125},        {"EVAL(DAJ_MIESWN(%))", 20},
      {"EVAL(DAJ_MIESMA(%))", 0}, {"EVAL(DAJ_NARWN(%))", 10}, {"EVAL(DAJ_NARMA(%))", 5}, {"EVAL(DAJ_SALDO(%))", 125},
  };
  for (const Case& c : cases) {
    std::string call = c.call;
    const std::size_t hole = call.find('%');
    for (const char* period : {"2", "'02'", "MEMMM"}) {
      // The fixture leaves MEMMM at "03"; without this line the third spelling would ask for
      // March, and KSOMIESWN would give 0 instead of 20.
      eval::varSet("MEMMM", Value("02"));
      std::string text = call.substr(0, hole) + period + call.substr(hole + 1);
      EXPECT_EQ(eval::evaluate(text).number(), c.value) << text;
    }
  }
}

TEST_F(Balances, SumOverARangeOfAccountsKeepsTheRecord) {
  // Both bounds are prefixes, and the upper one takes in the accounts that begin with it: "20" to
  // "201" gives 129 - 30 = 99, and "201" to "202" adds the 5 of 202001 for 104. With no upper
  // bound the first prefix serves as both.
  struct Case {
    const char* from;
    const char* to;  // nullptr: the default
    double sum;
  } cases[] = {
      {"201", nullptr, 99}, {"20", "201", 99}, {"201", "202", 104}, {"2", nullptr, 104},
      {"201002", nullptr, -30}, {"9", nullptr, 0}, {"4", "9", 0},  // no account begins with the text
      {"", "2", 104},
  };
  at("301");
  uint32_t before = xbase::workspace().area().recno();
  xbase::workspace().area().setOrder(2);
  for (const Case& c : cases) {
    auto to = c.to ? std::optional<std::string>(c.to) : std::nullopt;
    EXPECT_EQ(SUMYKSO(c.from, to, Value(13), DAJ_SALDO(13)), c.sum) << c.from << " " << (c.to ? c.to : "-");
    EXPECT_EQ(xbase::workspace().area().recno(), before);
    EXPECT_EQ(xbase::workspace().area().order(), 2);
  }
  // The skipped argument takes the default bound, and the block decides what is summed: turnovers
  // of 37 and 30, with no opening balances.
  EXPECT_EQ(eval::evaluate("SUMYKSO('201', , 13, DAJ_NARWN(14))").number(), 67);
}

class Plan : public Balances {
 protected:
  // add() writes to the current area, so OPENDEFP has to leave the plan selected. Both flags get
  // the same value, which lets one expectation serve KONTOKOSZT and POZABILANS.
  void plan(const std::vector<std::pair<const char*, const char*>>& accounts) {
    ASSERT_TRUE(CREATE_DEFP());
    ASSERT_TRUE(OPENDEFP());
    for (auto [konto, koszt] : accounts)
      add({{"KONTO", Value(konto)}, {"KOSZT", Value(koszt)}, {"POZABILANS", Value(koszt)}});
  }
};

TEST_F(Plan, CostAccountByTheLongestSyntheticAccountOfThePlan) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> plan;
    bool cost;
  } cases[] = {
      {{{"501", "T"}}, true},
      {{{"50101", "T"}}, true},
      {{{"501", "T"}, {"50101", "N"}}, false},  // the longer part decides
      {{{"501", "N"}, {"50101", "T"}}, true},
      {{{"502", "T"}, {"5", "N"}}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    // Tables are closed before their files go, and the indexes go with the table so that no
    // account of the last case remains. remove() returns false for a missing file, so the first
    // pass does not fail.
    xbase::workspace().closeAll();
    std::filesystem::remove(year() / "DEFPLK.DBF");
    for (const char* n : {"DEFPLK1.NTX", "DEFPLK2.NTX"}) std::filesystem::remove(year() / n);
    ERASECHECKED();
    plan(c.plan);
    EXPECT_EQ(KONTOKOSZT("50101002  "), c.cost) << c.plan.size();
    EXPECT_EQ(POZABILANS("50101002"), c.cost);
  }
}

TEST_F(Plan, TheClosedPlanIsOpenedForTheCallAndTheCallersPlaceKept) {
  plan({{"501", "T"}});
  // With the plan closed, the look-up has to open it and close it again while KSO stays the
  // caller's table.
  TAVOCLOSE(std::string_view("DEFPLK"));
  at("201002");
  uint32_t rec = xbase::workspace().area().recno();
  int area = xbase::workspace().current();
  EXPECT_TRUE(KONTOKOSZT("50101002"));
  EXPECT_FALSE(KONTOKOSZT("201002"));
  EXPECT_EQ(xbase::workspace().find("DEFPLK"), nullptr);
  EXPECT_EQ(xbase::workspace().current(), area);
  EXPECT_EQ(xbase::workspace().area().recno(), rec);

  // Open: its own order and record stay as they were.
  ASSERT_TRUE(OPENDEFP());
  auto& p = xbase::workspace().area();
  p.setOrder(2);
  p.goBottom();
  uint32_t planRec = p.recno();
  EXPECT_TRUE(eval::evaluate("KONTOKOSZT('50199')").logical());
  EXPECT_EQ(p.order(), 2);
  EXPECT_EQ(p.recno(), planRec);
}

TEST_F(Plan, AChangedPlanIsSeenByTheNextLookUp) {
  plan({{"501", "T"}, {"502", "N"}});
  // Asked before the change, so that an answer remembered from these calls would fail the checks
  // below.
  EXPECT_TRUE(KONTOKOSZT("50101002"));
  EXPECT_FALSE(KONTOKOSZT("50201002"));
  // The flag changed and an account added, as the plan register writes them.
  auto& p = *xbase::workspace().find("DEFPLK");
  // LOCKREC works on the current area, so the plan is selected although p already refers to it.
  xbase::workspace().select("DEFPLK");
  p.setOrder(1);
  ASSERT_TRUE(p.seek(Value("501")));
  ASSERT_TRUE(LOCKREC(false));
  p.put("KOSZT", Value("N"));
  p.commit();
  p.unlock();
  // The longer 50201 now decides for 50201002, while 50299 still falls to 502 and its "N".
  add({{"KONTO", Value("50201")}, {"KOSZT", Value("T")}});
  EXPECT_FALSE(KONTOKOSZT("50101002"));
  EXPECT_TRUE(KONTOKOSZT("50201002"));
  EXPECT_FALSE(KONTOKOSZT("50299"));
}

}  // namespace
}  // namespace zux::data
