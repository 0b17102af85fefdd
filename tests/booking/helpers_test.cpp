// The entry's field rules and shared helpers: account padding and its silent
// refusals, the class-4 account rule, the contra-account pairs, the journals a
// user may book into and their names, the account of a line by its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "booking/entry/entry_helpers.hpp"
#include "booking/entry/entry_positions.hpp"
#include "booking_fixture.hpp"
#include "data/creation.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/structures.hpp"
#include "fintools/packages.hpp"
#include "session/login.hpp"

namespace zux::booking::test {
namespace {

using Helpers = BookingTest;

// The optional keeps two outcomes apart: a blank account is accepted and stays empty, while a
// refused one comes back as nullopt. Blanks around the account are dropped before padding, so " 20
// " becomes 20 and eleven zeros, but a blank between digits refuses it. The full length is 13
// characters: 201 gets ten zeros, and an account already that long is unchanged.
TEST_F(Helpers, AccountsArePaddedWithZerosAndForbiddenCharactersRefused) {
  struct Case {
    const char* typed;
    std::optional<std::string> result;
  } cases[] = {{"", ""},
               {"  ", ""},
               {"201", "2010000000000"},
               {" 20 ", "2000000000000"},
               {"2010000000000", "2010000000000"},
               {"20 1", std::nullopt},
               {"20+", std::nullopt},
               {"2-1", std::nullopt},  // a separator where the structure has none
               {"20.1", std::nullopt},
               {"2011111", "2011111000000"}};
  for (const Case& c : cases) EXPECT_EQ(padAccount(c.typed), c.result) << c.typed;
}

// The cost flag matters only for a blank account: blank passes with the flag off and is refused
// with it on, and "  " counts as blank. A filled account is judged by its leading digits whatever
// the flag, so 4901 falls with 490.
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

// The search shortens the debit until some pair's KONTO begins with what is left. For 4010000
// neither 401 nor 40 finds a pair, so 4 decides, and its 49 admits 4900000. For 2020000 the prefix
// 20 finds both 20 and 201, so either one's contra account will do. A debit that finds no pair at
// all is not restricted.
TEST_F(Helpers, ContraAccountPairsDecideFromTheLongestDebitPrefixThatHasAny) {
  ASSERT_TRUE(data::createDataTable(data::SETARCH("01_BA1") + "KONTAP.DBF", data::STRUC_KONP()));
  ASSERT_TRUE(data::OPENKONTAP()) << ::testing::PrintToString(warnings) << ::testing::PrintToString(alerts);
  xbase::Area& pairs = *xbase::workspace().find("KONTAP");
  // ADDREC is given no table and appends to the selected area, so KONTAP has to be the current one
  // before the loop.
  xbase::workspace().select(pairs.number());
  for (auto [k, k1] : std::vector<std::pair<const char*, const char*>>{{"20", "7"}, {"201", "13"}, {"4", "49"}}) {
    ASSERT_TRUE(data::ADDREC(false));
    pairs.put("KONTO", Value(k));
    pairs.put("KONTO1", Value(k1));
    // Written out before the lock is released, so the record is never unlocked with its pair still
    // pending.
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

// Each case spoils a sound position in one respect and expects the form field to return to, paired
// with the message; nullopt means the position is accepted.
TEST_F(Helpers, AnEnteredPositionIsRefusedByTheFirstRuleItBreaks) {
  auto base = [] {
    PositionValues v;
    v.debit = "1000000";
    v.credit = "7000000";
    v.amount = 10;
    v.dataOp = day(3);
    v.tresc = "opis";
    return v;
  };
  struct Case {
    const char* what;
    std::function<void(PositionValues&)> change;
    // The cost flag is passed as an argument, while the two permissions reach the check through
    // the MEMDEKR0 and MEMEMPTRE settings.
    bool costChanged, zeroAllowed, emptyTextAllowed;
    std::optional<std::pair<std::string, std::string>> refusal;
  } cases[] = {
      {"sound", [](PositionValues&) {}, false, false, false, std::nullopt},
      {"class-4 account of 5", [](PositionValues& v) { v.konto4 = "501"; }, false, false, false,
       std::pair<std::string, std::string>{"r_konto4", "Nieprawidłowe konto 4-ki."_cp}},
      {"cost position changed without it", [](PositionValues&) {}, true, false, false,
       std::pair<std::string, std::string>{"r_konto4", "Jest to pozycja kosztowa ! Konto 4-ki musi być wypełnione."_cp}},
      {"no account",
       [](PositionValues& v) {
         // Both accounts are emptied, one of them to a single blank, which has to count as
         // unfilled too.
         v.debit.clear();
         v.credit = " ";
       },
       false, false, false, std::pair<std::string, std::string>{"r_kontom", "Niewypełnione konto !"_cp}},
      {"zero amount", [](PositionValues& v) { v.amount = 0; }, false, false, false,
       std::pair<std::string, std::string>{"r_wartosc", "Wartość musi być różna od zera."_cp}},
      {"zero amount allowed", [](PositionValues& v) { v.amount = 0; }, false, true, false, std::nullopt},
      {"no operation date", [](PositionValues& v) { v.dataOp = {}; }, false, false, false,
       std::pair<std::string, std::string>{"r_data_op", "Data musi być wypeniona ! - Klawisz TAB - podpowiedź."_cp}},
      {"no description", [](PositionValues& v) { v.tresc = "  "; }, false, false, false,
       std::pair<std::string, std::string>{"r_tresc", "Pole musi być wypełnione!"_cp}},
      {"no description allowed", [](PositionValues& v) { v.tresc.clear(); }, false, false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    // Both settings outlive a pass, so they are set for every case: otherwise the zero allowed in
    // one case would still be allowed in the next.
    eval::varSet("MEMDEKR0", Value(c.zeroAllowed));
    eval::varSet("MEMEMPTRE", Value(c.emptyTextAllowed));
    PositionValues v = base();
    c.change(v);
    EXPECT_EQ(positionRefusal(v, c.costChanged), c.refusal) << c.what;
  }
}

// Padding starts once the debit has as many characters as MEMSYNT asks: 401 is filled to 13, 40 is
// one short and stays as typed. "4 1" is long enough, but the blank inside it leaves it untouched
// as well. The position becomes a cost only with a class-4 account beside a debit that is itself a
// cost account, so 100 with 402 does not.
TEST_F(Helpers, ADebitWithAFullSyntheticPartIsPaddedAndTheKindDecided) {
  eval::varSet("MEMSYNT", Value(3));
  eval::varSet("MEMAUTO", Value(true));
  struct Case {
    const char* debit;
    const char* konto4;
    const char* padded;
    bool cost;
  } cases[] = {{"401", "", "4010000000000", false},
               {"40", "", "40", false},
               {"4 1", "", "4 1", false},
               {"401", "402", "4010000000000", true},  // 401 is a cost account of the plan
               {"100", "402", "1000000000000", false}};
  for (const Case& c : cases) {
    PositionValues v;
    v.debit = c.debit;
    v.konto4 = c.konto4;
    finishPosition(v);
    EXPECT_EQ(v.debit, c.padded) << c.debit;
    EXPECT_EQ(v.cost, c.cost) << c.debit;
  }
  // The same 401 and 402 that made a cost above no longer do, so MEMAUTO alone switches the
  // decision.
  eval::varSet("MEMAUTO", Value(false));
  PositionValues v;
  v.debit = "401";
  v.konto4 = "402";
  finishPosition(v);
  EXPECT_FALSE(v.cost);
}

TEST_F(Helpers, JournalsOfAUserAndTheirNames) {
  // Codes keep their trailing blank to three characters and the order of the list, and the
  // comparisons below check both.
  auto codes = [](const std::vector<JournalEntry>& js) {
    std::vector<std::string> out;
    for (const JournalEntry& j : js) out.push_back(j.code);
    return out;
  };
  EXPECT_EQ(codes(userJournals(" 0")), (std::vector<std::string>{"DZ ", "KP "}));
  // The number is two characters, right-aligned: user 1 is " 1", and "11" below must not pick up
  // that user's journal.
  EXPECT_EQ(codes(userJournals(" 1")), (std::vector<std::string>{"KP "}));
  EXPECT_EQ(codes(userJournals("11")), (std::vector<std::string>{}));
  // A code may come without its trailing blank. The name is 20 characters wide, and an unknown
  // journal gets a text of the same width instead of an empty one.
  EXPECT_EQ(WEZ_DZIENNIK("KP"), "Kasa przyjecia      ");
  EXPECT_EQ(WEZ_DZIENNIK("XX "), "Brak dziennika !    ");
  EXPECT_EQ(xbase::workspace().find("RDZN"), nullptr);  // opened for the look and closed again
}

// A user's number is matched whole in a journal's users: user 1 is not in
// "3 12". A journal without users is everybody's to the entry's journal
// choice (WEZ_RDZ) and nobody's to the list of the user's journals (GETUSERDZ).
TEST_F(Helpers, AUsersNumberIsMatchedWholeInAJournalsUsers) {
  ASSERT_TRUE(data::OPENRDZN());
  xbase::Area& j = *xbase::workspace().find("RDZN");
  xbase::workspace().select(j.number());
  struct Case {
    const char* code;
    const char* users;
    bool entry, listed;
  } cases[] = {{"DZ ", " 3 12", false, false}, {"KP ", " 1 12", true, true}, {"BK ", "", true, false}};
  for (const Case& c : cases) {
    j.goTop();
    while (!j.eof() && j.get("DZIENNIK").text() != c.code) j.skip();
    // A journal not yet in the table is appended, one already there is locked for the change; both
    // branches end on a record that may be written and is unlocked below.
    if (j.eof()) {
      ASSERT_TRUE(data::ADDREC(false));
      j.put("DZIENNIK", Value(c.code));
    } else {
      ASSERT_TRUE(data::LOCKREC(false));
    }
    j.put("UZYTK", Value(c.users));
    j.commit();
    j.unlock();
  }
  // GETUSERDZ takes no user and goes by the session's, so user 1 is made the current one;
  // userJournals is handed the number directly.
  session::UserRecord user = session::currentUser();
  user.number = " 1";
  session::setCurrentUser(user);
  const Value listed = data::GETUSERDZ();
  std::vector<std::string> inList;
  // The result is an array of arrays, and the codes are in its second one.
  for (const Value& code : listed.array()->items[1].array()->items) inList.push_back(code.text());
  std::vector<std::string> inEntry;
  for (const JournalEntry& e : userJournals(" 1")) inEntry.push_back(e.code);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.users);
    // Counted, not just looked for, so a journal listed twice fails as well.
    EXPECT_EQ(std::count(inEntry.begin(), inEntry.end(), c.code), c.entry ? 1 : 0);
    EXPECT_EQ(std::count(inList.begin(), inList.end(), c.code), c.listed ? 1 : 0);
  }
}

// Both lines share document D1 and position 1, so only the sub-position tells account 100 from
// 700.
TEST_F(Helpers, TheAccountOfALineByDocumentPositionAndSubPosition) {
  std::string folder = ledger.packageFolder("KP");
  testing::PackageLine l1, l2;
  l1.nrdow = l2.nrdow = "D1";
  l1.konto = "100";
  l2.kolPoz = 2;
  l2.side = 'M';
  l2.konto = "700";
  ledger.package(folder, {l1, l2});
  // GETKP is given no folder and reads the package opened here.
  ASSERT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
  // The second line is asked for before the first, so the lookup cannot depend on moving forward
  // from the record it last stopped at. The account may carry trailing blanks, hence the trim.
  EXPECT_EQ(text::rtrim(GETKP("D1", 1, 2)), "700");
  EXPECT_EQ(text::rtrim(GETKP("D1", 1, 1)), "100");
  // With no such sub-position, or no such document as below, the answer is an empty string without
  // padding, so it is compared untrimmed.
  EXPECT_EQ(GETKP("D1", 1, 3), "");
  EXPECT_EQ(GETKP("D2", 1, 1), "");
}

}  // namespace
}  // namespace zux::booking::test
