/*
 * Changes to the account plan that touch several records at once: flags passed on to the codes
 * under an edited one, segments deleted with the later ones moved up, and a layout compared with
 * the accounts already in the chart. The fixture's tables are filled first, then a change is made
 * and whole columns are read back as "code|value" rows. Where a record is held by another process,
 * the change must leave all the rows as they were, so those tests compare the untouched rows too.
 */
#include "accounts/plan_changes.hpp"

#include "chart_fixture.hpp"
#include "support/fork_child.hpp"

namespace zux::accounts::test {

using PlanChanges = ChartFixture;

namespace {

// Another process holding one record of a table of the year's folder.
testing::Holder holdRecord(const std::string& path, uint32_t recno) {
  return testing::Holder([path, recno] {
    static xbase::Workspace ws;
    xbase::Area& a = ws.use(path, {.share = xbase::Share::Shared});
    a.goTo(recno);
    return a.lockRecord(recno);
  });
}

const PlanFlags kPlain{};

}  // namespace

class Flags : public PlanChanges {
 protected:
  void SetUp() override {
    PlanChanges::SetUp();
    // 2011 begins with 201 and 202 does not, so a change to 201 must reach the first two codes and
    // pass by the third, in the plan and in the chart alike.
    plan("201", "###-##-###");
    plan("2011", "###-##-###");
    plan("202", "###-##-###");
    chart("2010100000");
    chart("2011100000");
    chart("2020000000");
  }
};

TEST_F(Flags, EachFlagReachesEveryCodeBeginningWithTheEditedOne) {
  struct Case {
    PlanFlags after;
    const char* alias;
    const char* field;
  };
  const std::vector<Case> cases = {
      {{.offBalance = "T"}, "KSO", "POZABILANS"},
      {{.offBalance = "T"}, "DEFPLK", "POZABILANS"},
      {{.kind = "R"}, "DEFPLK", "TYP_K"},
      {{.cost = "T"}, "DEFPLK", "KOSZT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alias) + "->" + c.field);
    ASSERT_TRUE(propagateFlags("201", kPlain, c.after));
    std::vector<std::string> got = column(c.alias, c.field);
    // Compared as a std::string because two char pointers would compare addresses, not text.
    const std::string marked = c.field == std::string("TYP_K") ? "R" : "T";
    for (const std::string& row : got) {
      // rfind with position 0 matches at the very start only, which makes it a prefix test.
      const bool under = row.rfind("201", 0) == 0;
      EXPECT_EQ(row.substr(row.find('|') + 1), under ? marked : "") << row;
    }
    // Swapping before and after clears the flag again, so the next case starts from unmarked
    // tables.
    ASSERT_TRUE(propagateFlags("201", c.after, kPlain));  // and back
  }
  EXPECT_TRUE(alerts.empty());
}

TEST_F(Flags, AChartRecordHeldElsewhereChangesNothing) {
  // Record 2 is 2011100000, the second of the two accounts to be marked. Record 1 is free, so a
  // change that wrote as it went would leave it marked.
  testing::Holder other = holdRecord(path("KSO.DBF"), 2);
  ASSERT_TRUE(other.took());
  EXPECT_FALSE(propagateFlags("201", kPlain, {.kind = "R", .offBalance = "T"}));
  other.release();
  EXPECT_EQ(alerts, std::vector<std::string>{"Błąd podczas próby aktualizacji wskaźnika statusu konta"_cp});
  // A row ending in the bar has an empty value.
  for (const char* alias : {"KSO", "DEFPLK"})
    for (const std::string& row : column(alias, "POZABILANS")) EXPECT_EQ(row.back(), '|') << alias << " " << row;
  for (const std::string& row : column("DEFPLK", "TYP_K")) EXPECT_EQ(row.back(), '|') << row;
  // The chart was open before: it stays open.
  EXPECT_NE(xbase::workspace().find("KSO"), nullptr);
}

TEST_F(Flags, TheChartOpenedForTheChangeIsClosedAgain) {
  xbase::Workspace& ws = xbase::workspace();
  // Closed beforehand, so that the change has to open the chart itself.
  ws.close(table("KSO").number());
  ASSERT_TRUE(propagateFlags("201", kPlain, {.offBalance = "T"}));
  EXPECT_EQ(ws.find("KSO"), nullptr);
  ASSERT_TRUE(data::OPENKSO());
  EXPECT_EQ(column("KSO", "POZABILANS"),
            (std::vector<std::string>{"2010100000|T", "2011100000|T", "2020000000|"}));
}

class Segments : public PlanChanges {
 protected:
  void SetUp() override {
    PlanChanges::SetUp();
    plan("201", "###-##-###-##");
    plan("2011", "###-##-###-##");
    segment("201", 4, 2);
    segment("201", 6, 3);
    segment("201", 9, 2);
    segment("202", 4, 2);
  }
  static std::vector<int> starts(const std::string& synthetic) {
    std::vector<int> out;
    for (const Segment& s : segmentsOf(synthetic)) out.push_back(s.start);
    return out;
  }
};

TEST_F(Segments, DeletingTheMiddleSegmentMovesTheLastBack) {
  EXPECT_EQ(ROB_STRUKT("201"), "###-##-###-##");
  // Record 2 is the segment at 6 with length 3, so the one at 9 moves back to 6. Record 4 belongs
  // to 202 and keeps its place.
  ASSERT_TRUE(deleteSegment(2));
  EXPECT_EQ(starts("201"), (std::vector<int>{4, 6}));
  EXPECT_EQ(starts("202"), (std::vector<int>{4}));
  ASSERT_TRUE(rebuildStructure("201"));
  EXPECT_EQ(column("DEFPLK", "STRUKT"), (std::vector<std::string>{"201|###-##-##", "2011|###-##-##"}));
}

TEST_F(Segments, ALaterRowHeldElsewhereAnsweredNieShiftsNothing) {
  // Record 3 is the last segment of 201. Deleting record 1 would have to shift it as well as
  // record 2.
  testing::Holder other = holdRecord(path("SLOWSPEC.DBF"), 3);
  ASSERT_TRUE(other.took());
  answers = {1, 2};  // "Tak" tries again, "Nie" gives up
  EXPECT_FALSE(deleteSegment(1));
  other.release();
  EXPECT_EQ(alerts, std::vector<std::string>(
                        2, "Pozycja w definicji struktury konta jest niedostępna;Czy ponowić próbę aktualizacji?"_cp));
  EXPECT_EQ(starts("201"), (std::vector<int>{4, 6, 9}));
  // Giving up must also release the rows locked before the held one was met.
  EXPECT_TRUE(table("SLOWSPEC").lockedRecords().empty());
  // Once free, the delete goes through whole.
  ASSERT_TRUE(deleteSegment(1));
  // The deleted length is 2, so 6 becomes 4 and 9 becomes 7.
  EXPECT_EQ(starts("201"), (std::vector<int>{4, 7}));
}

TEST_F(Segments, LongerChartAccountsAskBeforeTheLayoutStands) {
  segment("203", 4, 2);
  chart("2030100000");
  // The layout covers positions 1 to 5, and 2030100000 has only zeros after them.
  EXPECT_TRUE(checkAgainstChart("203", segmentsOf("203")));
  EXPECT_TRUE(alerts.empty());
  // The last digit other than zero is at position 9, hence the "09" in the question.
  chart("2030100120");
  // Only answer 2 accepts the layout; 0 and 1 both refuse it.
  for (auto [answer, accepted] : std::vector<std::pair<int, bool>>{{1, false}, {0, false}, {2, true}}) {
    answers = {answer};
    EXPECT_EQ(checkAgainstChart("203", segmentsOf("203")), accepted) << answer;
  }
  ASSERT_EQ(alerts.size(), 3u);
  EXPECT_EQ(alerts[0], "UWAGA. Istnieją w KSO konta analityczne dłuższe ; od zdefiniowanej struktury konta 203 !;"_cp +
                           " Struktura powinna mieć conajmniej 09 cyfr! Dopuścić błędną strukturę ?"_cp);
  // A layout reaching the end of the code needs no check.
  alerts.clear();
  EXPECT_TRUE(checkAgainstChart("201", segmentsOf("201")));
  EXPECT_TRUE(alerts.empty());
}

}  // namespace zux::accounts::test
