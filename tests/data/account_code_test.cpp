// The account code in its three forms over a small plan of accounts built in a
// fresh root: what a user types (short, full, with the structure's
// separators), the stored form of each table, the shown form, and the masks
// and bounds of report ranges. Codes are 10 characters wide (the group-4 field
// 8, the cost field 12), the synthetic part 3, the default split 3, 5, 8, 10.
#include "data/account_code.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "accounts/chart_fixture.hpp"
#include "platform/eval/text.hpp"

namespace zux::data {
namespace {

// The plan of the chart's fixture: 100 and 401 of 3 characters, 201 of 5 in
// two segments, 202 of 8 in three.
class AccountCodes : public accounts::test::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    Widths w = currentWidths();
    w[Width::K4] = 8;
    w[Width::K5] = 12;
    setWidthVariables(w);
    for (auto [code, picture] : std::vector<std::pair<const char*, const char*>>{
             {"100", "###"}, {"201", "###-##"}, {"202", "###-##-###"}, {"401", "###"}, {"300", ""}})
      plan(code, picture);
  }
};

TEST_F(AccountCodes, WhatIsTypedIsOneCodeWhicheverWayItIsTyped) {
  struct Case {
    const char* typed;
    std::optional<std::string> ledger;  // none: no code
    std::string shown = {};
  };
  const std::vector<Case> cases = {
      {"100", "1000000000", "100"},
      {"1000000000", "1000000000", "100"},
      {" 100 ", "1000000000", "100"},
      {"201-01", "2010100000", "201-01"},
      {"20101", "2010100000", "201-01"},
      {"201-1", "2011000000", "201-10"},        // the last segment as a full code completes it
      {"202-1-5", "2021050000", "202-10-500"},  // a middle segment short of its group completed first
      {"2010100009", "2010100009", "201-0100009"},  // longer than its structure: shown whole
      {"999-1", "9991000000", "999-10-000-00"},     // not in the plan: the default structure
      {"", "          ", ""},
      {"20-1", std::nullopt},      // the synthetic part shorter than its group
      {"201-01-1", std::nullopt},  // more segments than the structure
      {"201-012", std::nullopt},   // a segment longer than its group
      {"201--1", std::nullopt},
      {"20 1", std::nullopt},
      {"20+1", std::nullopt},
      {"20.1", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<AccountCode> code = AccountCode::typed(c.typed);
    ASSERT_EQ(code.has_value(), c.ledger.has_value()) << c.typed;
    if (!code) continue;
    EXPECT_EQ(code->ledger(), *c.ledger) << c.typed;
    EXPECT_EQ(code->shown(), c.shown) << c.typed;
    EXPECT_EQ(code->pictured(), text::padRight(c.shown, 14)) << c.typed;
    // The stored form shows as the typed one.
    EXPECT_EQ(AccountCode::stored(code->ledger()).shown(), c.shown) << c.typed;
  }
}

// A synthetic account the plan holds without a structure of its own is typed
// with separators through the default structure.
TEST_F(AccountCodes, APlanAccountWithoutAStructureTakesTheDefaultOne) {
  for (auto [typed, ledger] : std::vector<std::pair<const char*, const char*>>{{"300-1", "3001000000"},
                                                                              {"300-01-2", "3000120000"}}) {
    EXPECT_EQ(AccountCode::typed(typed).value_or(AccountCode()).ledger(), ledger) << typed;
    EXPECT_EQ(AccountCode::generated(typed).ledger(), ledger) << typed;
  }
  EXPECT_FALSE(AccountCode::typed("300-123"));
}

TEST_F(AccountCodes, EachTableStoresItsOwnForm) {
  const AccountCode code = AccountCode::typed("202-1").value_or(AccountCode());
  EXPECT_EQ(code.in(AccountField::Ledger), "2021000000");
  EXPECT_EQ(code.in(AccountField::Plan), "2021      ");
  EXPECT_EQ(code.in(AccountField::Group4), "20210000");
  EXPECT_EQ(code.in(AccountField::Cost), "202100000000");
  // No code is a blank field of each width.
  const AccountCode none;
  EXPECT_EQ(none.in(AccountField::Ledger), std::string(10, ' '));
  EXPECT_EQ(none.in(AccountField::Group4), std::string(8, ' '));
  EXPECT_EQ(none.in(AccountField::Cost), std::string(12, ' '));
  // A code longer than a field is cut to it.
  EXPECT_EQ(AccountCode::stored("401100000001").in(AccountField::Group4), "40110000");
  EXPECT_FALSE(AccountCode::typed("401-1"));  // 401 has no segments
}

TEST_F(AccountCodes, OneAccountComparesEqualInEveryForm) {
  const std::vector<AccountCode> hundred = {*AccountCode::typed("100"), *AccountCode::typed("1000000000"),
                                            AccountCode::stored("1000000000"), AccountCode::stored("100       "),
                                            AccountCode::stored("10000000")};
  for (const AccountCode& a : hundred)
    for (const AccountCode& b : hundred) EXPECT_TRUE(a == b) << a.characters() << " " << b.characters();
  EXPECT_TRUE(*AccountCode::typed("201-01") == AccountCode::stored("2010100000"));
  EXPECT_FALSE(*AccountCode::typed("100") == *AccountCode::typed("101"));
  EXPECT_FALSE(*AccountCode::typed("201-01") == *AccountCode::typed("201-1"));
  EXPECT_FALSE(*AccountCode::typed("100") == AccountCode());
}

TEST_F(AccountCodes, AGeneratorsAccountIsCompletedAsTheLedgerStoresIt) {
  struct Case {
    const char* value;
    std::string ledger;
  } const cases[] = {
      {"700", "7000000000"},
      {"7000000000", "7000000000"},
      {"201-01", "2010100000"},
      {"20x1", "2001000000"},  // any other character than a digit stands for "0"
      {"201-1x", "2011000000"},
      {"", "          "},
  };
  for (const Case& c : cases) EXPECT_EQ(AccountCode::generated(c.value).ledger(), c.ledger) << c.value;
}

TEST_F(AccountCodes, MasksAndBoundsOfRangesTakeTheStoredPositions) {
  struct Mask {
    const char* typed;
    const char* mask;
  } const masks[] = {
      {"201-?1", "201?1"}, {"20?", "20?"}, {"???1", "???1"}, {"202-1-?", "2021??"}, {" 4 ", "4"}, {"", ""},
  };
  for (const Mask& m : masks) EXPECT_EQ(accountGroupMask(m.typed), m.mask) << m.typed;
  const AccountCode from = *AccountCode::typed("201-01"), none;
  EXPECT_EQ(from.characters(), "20101");
  EXPECT_EQ(from.lowerBound(8), "20101000");
  EXPECT_EQ(from.upperBound(8), "20101999");
  EXPECT_EQ(none.lowerBound(4), "0000");
  EXPECT_EQ(none.upperBound(4), "9999");
  // A bound that is no code stays as it was typed.
  EXPECT_EQ(AccountCode::given("2 1").characters(), "2 1");
  EXPECT_EQ(AccountCode::given("201-01").characters(), "20101");
  EXPECT_TRUE(AccountCode::stored("2010100000").within(*AccountCode::typed("201")));
  EXPECT_TRUE(AccountCode::stored("2010100000").within(*AccountCode::typed("201-01")));
  EXPECT_FALSE(AccountCode::stored("2010200000").within(*AccountCode::typed("201-01")));
}

TEST_F(AccountCodes, TheLookUpsKeepTheCallersPlace) {
  xbase::Area& plan = *xbase::workspace().find("DEFPLK");
  plan.setOrder(0);
  plan.goTo(2);
  const int selected = xbase::workspace().select(200);
  ShownAccounts shown;
  EXPECT_EQ(shown.shown("2010100000"), "201-01");
  EXPECT_EQ(shown("1000000000"), text::padRight("100", 14));
  // Codes longer than their structure, several of one synthetic account, each
  // as the code alone pictures it.
  for (const char* longer : {"2010100009", "2010200017", "2029999999", "2010100009", "1000000001"})
    EXPECT_EQ(shown(longer), AccountCode::stored(longer).pictured()) << longer;
  // The walk that meets each code once gets the same pictures, a code kept
  // before and one never seen alike.
  ShownAccounts once;
  for (const char* code : {"2010100000", "2010100009", "2029999999", "1000000000", "2010100000", "4900000000",
                           "2010200017", "2010200018", "2029999999", "1000000001"})
    EXPECT_EQ(once.once(code), AccountCode::stored(code).pictured()) << code;
  EXPECT_EQ(shown.once("2010100009"), AccountCode::stored("2010100009").pictured());
  EXPECT_EQ(AccountCode::typed("202-1")->shown(), "202-10-000");
  EXPECT_EQ(xbase::workspace().current(), 200);
  EXPECT_EQ(plan.order(), 0);
  EXPECT_EQ(plan.recno(), 2u);
  xbase::workspace().select(selected);
}

}  // namespace
}  // namespace zux::data
