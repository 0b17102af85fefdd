/*
 * Rules for editing the segments of an account: where a new one starts, how many fit, which
 * dictionary may be attached and what is stored. A row is proposed, fitted to a dictionary,
 * checked for length and then written, and writing also renews the structure picture in the plan.
 * The limits come from a ten-character code whose first three belong to the synthetic account, so
 * a segment at start can be at most 11 - start long.
 */
#include "accounts/segments.hpp"

#include "chart_fixture.hpp"

namespace zux::accounts::test {

class SegmentEditor : public ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    plan("201", "###-##-###-##");
    plan("2011", "###-##-###-##");
    dictionary("KL", "KLI", 3);
    dictionary("DL", "DLUGI", 8);
    dictionary("RE", "REG", 2);
  }
};

TEST_F(SegmentEditor, ANewSegmentFollowsTheLastOne) {
  SegmentRow first = proposedSegment("201");
  EXPECT_EQ(first.start, 4);
  // The first proposal takes the whole rest of the code, positions 4 to 10.
  EXPECT_EQ(first.length, 7);
  EXPECT_FALSE(first.attached);
  segment("201", 4, 2);
  segment("201", 6, 3);
  SegmentRow next = proposedSegment("201");
  EXPECT_EQ(next.start, 9);
  // The segment at 6 with length 3 ends at 8, which leaves positions 9 and 10.
  EXPECT_EQ(next.length, 2);
  EXPECT_TRUE(segmentMayBeAppended("201"));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(SegmentEditor, AFifthSegmentOrOneBeyondTheCodeIsRefused) {
  segment("201", 4, 7);  // to the end of the code
  EXPECT_FALSE(segmentMayBeAppended("201"));
  segment("202", 4, 1);
  segment("202", 5, 1);
  segment("202", 6, 1);
  segment("202", 7, 1);
  // Positions 8 to 10 are still free here; the count of four is what refuses another segment.
  EXPECT_FALSE(segmentMayBeAppended("202"));
  EXPECT_EQ(alerts, (std::vector<std::string>{"Nie można dopisać więcej subkont !"_cp,
                                              "Do jednego konta mogą być przypisane najwyżej 4 subkonta !"_cp}));
}

TEST_F(SegmentEditor, FittingADictionary) {
  // The row as plain numbers: an attached segment at start, of length, new or stored.
  struct Case {
    int start;
    int lengthBefore;
    // Zero marks a row not yet stored.
    uint32_t recno;
    std::string symbol;
    // A stored row with others after it must keep its length, since the next segment starts where
    // this one ends. KLI with length 3 is therefore refused for a row of 2, while REG with length
    // 2 fits.
    bool last;
    bool accepted;
    int length;
    // An unknown symbol is still accepted, but the row loses its attachment and keeps its length.
    bool attached;
    std::string message;
  };
  const std::vector<Case> cases = {
      {4, 7, 0, "KLI", true, true, 3, true, ""},
      {4, 7, 0, "kli", true, true, 3, true, ""},
      {4, 7, 0, "NIEMA", true, true, 7, false, ""},  // not defined: "N"
      {6, 5, 0, "DLUGI", true, false, 5, true,
       "Za długie subkonto !; To subkonto może mieć długość conajwyżej 5 !"_cp},
      {4, 2, 1, "KLI", false, false, 2, true,
       "Przy aktualizacji słownik musi mieć taką samą długość subkonta, tzn. 2 !"_cp},
      {4, 2, 1, "REG", false, true, 2, true, ""},
      {4, 2, 1, "KLI", true, true, 3, true, ""},  // the last may change
  };
  for (const Case& c : cases) {
    alerts.clear();
    SegmentRow row;
    row.attached = true;
    row.start = c.start;
    row.length = c.lengthBefore;
    row.recno = c.recno;
    EXPECT_EQ(fitDictionary(row, c.symbol, c.last), c.accepted) << c.symbol;
    EXPECT_EQ(row.length, c.length) << c.symbol;
    EXPECT_EQ(row.attached, c.attached) << c.symbol;
    EXPECT_EQ(alerts, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.symbol;
  }
}

TEST_F(SegmentEditor, LengthRange) {
  // From start 6 the code has 11 - 6 = 5 positions left, so 5 is the longest accepted.
  for (auto [length, accepted] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {5, true}, {6, false}})
    EXPECT_EQ(segmentLengthAccepted({.start = 6, .length = length}), accepted) << length;
  EXPECT_EQ(alerts.back(), "Długość subkonta może przyjmować wartość od 1 do 5 !"_cp);
}

TEST_F(SegmentEditor, WritingARowRebuildsTheStructure) {
  // A refused row must not be stored: the count of two rows below would show it.
  EXPECT_FALSE(writeSegment("201", {.start = 4, .length = 0}));
  EXPECT_EQ(alerts, std::vector<std::string>{"UWAGA! Długość subkonta musi być > 0"_cp});
  ASSERT_TRUE(writeSegment("201", {.attached = true, .dictionary = "KLI", .start = 4, .length = 3, .check = true}));
  ASSERT_TRUE(writeSegment("201", {.start = 7, .length = 2, .check = true}));  // no dictionary: no check
  const std::vector<SegmentRow> rows = segmentRows("201");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].check);
  EXPECT_FALSE(rows[1].check);
  // The record 2011 takes the new picture together with 201.
  EXPECT_EQ(column("DEFPLK", "STRUKT"), (std::vector<std::string>{"201|###-###-##", "2011|###-###-##"}));
  // An update of the last row keeps the others.
  SegmentRow last = rows[1];
  last.length = 4;
  // The row read back carries its record number, so this write replaces it and adds no third
  // segment. Length 4 from position 7 ends exactly at 10.
  ASSERT_TRUE(writeSegment("201", last));
  EXPECT_EQ(column("DEFPLK", "STRUKT")[0], "201|###-###-####");
}

}  // namespace zux::accounts::test
