// The entry's field rules and shared helpers: account padding and its silent
// refusals, the class-4 account rule, the contra-account pairs, the journals a
// user may book into and their names, the account of a line by its place.
#include <gtest/gtest.h>

#include "booking/entry_helpers.hpp"
#include "booking_fixture.hpp"
#include "data/creation.hpp"
#include "data/openers.hpp"
#include "data/open.hpp"
#include "data/structures.hpp"

namespace zux::booking::test {
namespace {

using Helpers = BookingTest;

TEST_F(Helpers, AccountsArePaddedWithZerosAndForbiddenCharactersRefused) {
  struct Case {
    const char* typed;
    std::optional<std::string> result;
  } cases[] = {{"", ""},          {"  ", ""},           {"201", "2010000"}, {" 20 ", "2000000"},
               {"20 1", std::nullopt}, {"20+", std::nullopt}, {"2-1", std::nullopt}, {"20.1", std::nullopt},
               {"2011111", "2011111"}};
  for (const Case& c : cases) EXPECT_EQ(padAccount(c.typed, 7), c.result) << c.typed;
}

TEST_F(Helpers, TheClassFourAccountMustBeginWithFourButNot490) {
  const std::string wrong = "Nieprawidłowe konto 4-ki."_cp;
  struct Case {
    const char* konto4;
    bool costChanged;
    std::string message;
  } cases[] = {{"401", false, ""},
               {"401", true, ""},
               {"", false, ""},
               {"", true, "Jest to pozycja kosztowa ! Konto 4-ki musi być wypełnione."_cp},
               {"4901", false, wrong},
               {"490", true, wrong},
               {"501", false, wrong},
               {"  ", true, "Jest to pozycja kosztowa ! Konto 4-ki musi być wypełnione."_cp}};
  for (const Case& c : cases) EXPECT_EQ(konto4Refusal(c.konto4, c.costChanged), c.message) << c.konto4;
}

TEST_F(Helpers, ContraAccountPairsDecideFromTheLongestDebitPrefixThatHasAny) {
  ASSERT_TRUE(data::createDataTable(data::SETARCH("01_BA1") + "KONTAP.DBF", data::STRUC_KONP()));
  ASSERT_TRUE(data::OPENKONTAP()) << ::testing::PrintToString(warnings) << ::testing::PrintToString(alerts);
  xbase::Area& pairs = *xbase::workspace().find("KONTAP");
  xbase::workspace().select(pairs.number());
  for (auto [k, k1] : std::vector<std::pair<const char*, const char*>>{{"20", "7"}, {"201", "13"}, {"4", "49"}}) {
    ASSERT_TRUE(data::ADDREC(false));
    pairs.put("KONTO", Value(k));
    pairs.put("KONTO1", Value(k1));
    pairs.commit();
    pairs.unlock();
  }
  struct Case {
    const char* debit;
    const char* credit;
    bool allowed;
  } cases[] = {
      {"2010000", "1300000", true},   // 201's own pair
      {"2010000", "7000000", false},  // 201 has pairs, none with 7
      {"2020000", "7000000", true},   // none for 202: those beginning with 20 decide
      {"2020000", "1300000", true},   // 201 begins with 20 too
      {"2020000", "7010000", false},  // the contra account must begin with the credit
      {"2020000", "4900000", false},
      {"4010000", "4900000", true},
      {"1000000", "7000000", true},   // no pair on any prefix
      {"2010000", "", true},          // no credit: nothing to check
  };
  for (const Case& c : cases) EXPECT_EQ(K_KPRZEC(c.debit, c.credit), c.allowed) << c.debit << "/" << c.credit;
}

TEST_F(Helpers, JournalsOfAUserAndTheirNames) {
  auto codes = [](const std::vector<JournalEntry>& js) {
    std::vector<std::string> out;
    for (const JournalEntry& j : js) out.push_back(j.code);
    return out;
  };
  EXPECT_EQ(codes(userJournals(" 0")), (std::vector<std::string>{"DZ ", "KP "}));
  EXPECT_EQ(codes(userJournals(" 1")), (std::vector<std::string>{"KP "}));
  EXPECT_EQ(codes(userJournals("11")), (std::vector<std::string>{}));
  EXPECT_EQ(WEZ_DZIENNIK("KP"), "Kasa przyjecia      ");
  EXPECT_EQ(WEZ_DZIENNIK("XX "), "Brak dziennika !    ");
  EXPECT_EQ(xbase::workspace().find("RDZN"), nullptr);  // opened for the look and closed again
}

TEST_F(Helpers, TheAccountOfALineByDocumentPositionAndSubPosition) {
  std::string folder = ledger.packageFolder("KP");
  testing::PackageLine l1, l2;
  l1.nrdow = l2.nrdow = "D1";
  l1.konto = "100";
  l2.kolPoz = 2;
  l2.side = 'M';
  l2.konto = "700";
  ledger.package(folder, {l1, l2});
  ASSERT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
  EXPECT_EQ(text::rtrim(GETKP("D1", 1, 2)), "700");
  EXPECT_EQ(text::rtrim(GETKP("D1", 1, 1)), "100");
  EXPECT_EQ(GETKP("D1", 1, 3), "");
  EXPECT_EQ(GETKP("D2", 1, 1), "");
}

}  // namespace
}  // namespace zux::booking::test
