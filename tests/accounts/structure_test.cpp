#include "accounts/structure.hpp"

#include "accounts/plan_changes.hpp"
#include "chart_fixture.hpp"

namespace zux::accounts::test {

using Structure = ChartFixture;

TEST_F(Structure, DefaultStructureFollowsTheSplit) {
  struct Case {
    std::vector<int> ends;
    std::string picture;
    int synthetic;
  };
  const std::vector<Case> cases = {
      {{3, 5, 8, 10, 10}, "###-##-###-##", 3},  // the double separator falls beyond the cut
      {{2, 4, 6, 8, 10}, "##-##-##-##-##", 2},
      {{10, 8, 5, 3, 10}, "###-##-###-##", 3},  // the order of the settings does not matter
      {{4, 10, 10, 10, 10}, "####-######", 4},
  };
  for (const Case& c : cases) {
    split(c.ends);
    DefaultStructure d = UNI_STRU();
    EXPECT_EQ(d.picture, "@R " + c.picture) << c.picture;
    EXPECT_EQ(d.syntheticLength, c.synthetic) << c.picture;
  }
}

TEST(FormKonto, InsertsSeparatorsWithinTheWidth) {
  EXPECT_EQ(FORMKONTO({3, 5, 8, 10, 10}, 13), "XXX-XX-XXX-XX--XXX");
  EXPECT_EQ(FORMKONTO({3, 5, 8, 10, 10}, 9, '9'), "999-99-999-9");
  EXPECT_EQ(FORMKONTO({20, 30, 40, 50, 60}, 6), "XXXXXX");  // nothing inside: unchanged
}

TEST_F(Structure, SegmentsMakeThePicture) {
  dictionary("KL", "KLI", 3);
  segment("201", 4, 2);
  segment("201", 9, 2);
  segment("201", 6, 5, "KLI");  // the dictionary's length, not the row's, counts
  EXPECT_EQ(ROB_PICT(true, segmentsOf("201")), "@R ###-##-###-##");
  EXPECT_EQ(ROB_STRUKT("201"), "###-##-###-##");
  EXPECT_EQ(ROB_STRUKT("202"), "###-##-###-##");  // no segments: the default
  segment("203", 4, 7);
  EXPECT_EQ(ROB_STRUKT("203"), "###-#######");
}

TEST_F(Structure, CuttingAPicture) {
  struct Case {
    std::string picture;
    int length;
    std::string cut;
    int kept;
  };
  const std::vector<Case> cases = {
      {"###-##-###-##", 8, "###-##-###", 8},
      {"###-##-###-##", 5, "###-##", 5},
      {"###-##-###-##", 4, "###-#", 4},
      {"###-##-###-##", 12, "###-##-###-##", 10},  // more than any picture holds
      {"###-##", 8, "###-##-###", 8},              // longer than the picture: from the default
      {"000-00", 4, "000-0", 4},                   // "0" stands for "#"
  };
  for (const Case& c : cases) {
    std::string picture = c.picture;
    EXPECT_EQ(MOD_DLSTRUK(picture, defaultPicture(), c.length), c.kept) << c.picture << " " << c.length;
    EXPECT_EQ(picture, text::padRight(c.cut, 14)) << c.picture << " " << c.length;
  }
}

TEST_F(Structure, MaskOfAnAccount) {
  plan("201", "###-##-###");
  plan("202", "###-##");
  struct Case {
    std::string account;
    std::string mask;
    int length;
  };
  const std::vector<Case> cases = {
      {"2010100100", "@R ###-##-###    ", 8},
      {"2010100111", "@R ###-##-#####", 8},  // a longer code stays visible
      {"2010100 10", "@R ###-##-#####", 8},
      {"202", "@R ###-##        ", 5},
      {"3000000000", "@R ###-##-###-##", 10},  // not in the plan: the default
  };
  for (const Case& c : cases) {
    AccountMask m = PIS_PICT(c.account);
    EXPECT_EQ(m.mask, c.mask) << c.account;
    EXPECT_EQ(m.length, c.length) << c.account;
  }
}

TEST_F(Structure, TheLookUpsKeepTheCallersPlace) {
  plan("201", "###-##-###", "R");
  plan("202", "###-##");
  xbase::Area& p = table("DEFPLK");
  p.setOrder(2);
  p.goTo(2);
  xbase::Area& k = table("KSO");
  xbase::workspace().select(k.number());
  std::string account = "2010100100";
  PIS_PICT(account);
  KZ_KRES(account);
  SPR_KR(1, account);
  segmentsOf("201");
  EXPECT_EQ(xbase::workspace().current(), k.number());
  EXPECT_EQ(p.order(), 2);
  EXPECT_EQ(p.recno(), 2u);
}

TEST_F(Structure, SettlementAccounts) {
  for (auto [code, kind] : std::vector<std::pair<const char*, const char*>>{
           {"201", "R"}, {"202", ""}, {"30", "R"}, {"300", "K"}, {"4", ""}, {"5011", "R"}})
    plan(code, "###", kind);
  const std::vector<std::pair<std::string, bool>> cases = {
      {"2010001", true}, {"2020001", false}, {"3001", true},  // the shortest code beginning it decides
      {"4100", false},   {"9000", false},    {"50110", true},
  };
  for (const auto& [account, settlement] : cases) EXPECT_EQ(SPR_KR(1, account), settlement) << account;
}

TEST_F(Structure, DisplayForm) {
  plan("201", "###-##-###");
  plan("202", "###-##");
  plan("203", "###");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"20101001", "201-01-001"},    // the part after the last separator is kept
      {"2010100100", "201-01-001"},  // zeros beyond the structure are not shown
      {"2010100123", "201-01-00123"},
      {"201", "201"},
      {"2020300000", "202-03"},
      {"2030000000", "203"},
  };
  for (const auto& [code, shown] : cases) {
    std::string account = code;
    EXPECT_TRUE(KZ_KRES(account)) << code;
    EXPECT_EQ(text::trim(account), shown) << code;
  }
  std::string missing = "3000000000";
  EXPECT_FALSE(KZ_KRES(missing));
  EXPECT_EQ(missing, "3000000000");
}

TEST(TwoDigitYears, PivotAtNinety) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"90", "2090"}, {"91", "1991"}, {"99", "1999"}, {"00", "2000"}, {"26", "2026"}};
  for (const auto& [yy, year] : cases) EXPECT_EQ(ZM_ROK(yy), year) << yy;
}

TEST_F(Structure, StoringStructures) {
  plan("201", "###-##-###-##");
  plan("2011", "###-##-###-##");
  plan("202", "###-##-###-##");
  xbase::Area& p = table("DEFPLK");
  p.setOrder(1);
  // A synthetic account cut to 8: every record beginning with it takes the picture.
  ASSERT_TRUE(p.seek(Value("201")));
  PlanValues v{.code = "201", .name = "Rozrachunki", .kind = std::string("R"), .picture = "###-##-###-##", .length = 8};
  ASSERT_TRUE(RP_PL(v));
  EXPECT_EQ(column("DEFPLK", "STRUKT"),
            (std::vector<std::string>{"201|###-##-###", "2011|###-##-###", "202|###-##-###-##"}));
  EXPECT_EQ(column("DEFPLK", "NAZWA"), (std::vector<std::string>{"201|Rozrachunki", "2011|", "202|"}));
  // A longer code takes its synthetic account's picture whatever it was given.
  ASSERT_TRUE(p.seek(Value("2011")));
  ASSERT_TRUE(RP_PL({.code = "2011", .name = "Krajowi", .picture = "###-#", .length = 4}));
  EXPECT_EQ(column("DEFPLK", "STRUKT")[1], "2011|###-##-###");
  // A missing synthetic account is appended with the default picture.
  ASSERT_TRUE(DOP_SYNT("205"));
  EXPECT_EQ(column("DEFPLK", "STRUKT").back(), "205|###-##-###-##");
}

}  // namespace zux::accounts::test
