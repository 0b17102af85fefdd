/*
 * Checks how field widths are read from a template table's structure and written back to one, and
 * how account level ends are validated against the account length.
 */
#include <gtest/gtest.h>

#include "data/widths.hpp"

namespace zux::data {
namespace {

TEST(Widths, ReadFromTheTemplateStructure) {
  // OTHER matches none of the widths checked below, and its 99 must not turn up in them.
  xbase::Structure s = {{"KONTO", 'C', 13, 0}, {"WARTOSC", 'N', 17, 2}, {"NRDOW", 'C', 10, 0},
                        {"DOSTAWA", 'C', 14, 0}, {"OTHER", 'C', 99, 0}};
  Widths w = widthsFromStructure(s);
  EXPECT_EQ(w[Width::K], 13);
  EXPECT_EQ(w[Width::W], 17);
  EXPECT_EQ(w[Width::GR], 2);
  EXPECT_EQ(w[Width::D], 10);
  EXPECT_EQ(w[Width::DOST], 14);
  EXPECT_EQ(w[Width::KD], 0);  // field missing
  EXPECT_EQ(w[Width::K4], 0);
}

TEST(Widths, TemplateRebuildRoundTrip) {
  Widths w;
  int n = 3;
  // Distinct numbers make two swapped widths show up in the final comparison.
  for (int i = 0; i < kWidthCount; ++i) w[static_cast<Width>(i)] = n++;
  w[Width::WBO] = w[Width::W];  // BOWN is written with the amount width
  w[Width::DOST] = 0;           // not a field of the rebuilt template
  xbase::Structure s = fkwzorStructure(w);
  EXPECT_EQ(s.size(), 26u);
  EXPECT_EQ(widthsFromStructure(s), w);
}

TEST(Widths, FindZero) {
  // Only the width counts: A has 0 decimals and still passes.
  EXPECT_FALSE(FIND_ZERO({{"A", 'C', 1, 0}, {"B", 'N', 17, 2}}));
  EXPECT_TRUE(FIND_ZERO({{"A", 'C', 1, 0}, {"B", 'C', 0, 0}}));
  EXPECT_FALSE(FIND_ZERO({}));
}

TEST(Widths, AccountSplit) {
  using M = std::array<std::optional<double>, 5>;
  // A refused split is replaced whole: in the last row 4 becomes 3 too. A missing number also
  // brings the default, but leaves wrong false.
  struct Row {
    M memk;
    int dlK;
    std::array<int, 5> ends;
    bool wrong;
  } rows[] = {
      {{3, 5, 8, 10, 13}, 13, {3, 5, 8, 10, 13}, false},
      {{3, 5, 5, 10, 10}, 10, {3, 5, 8, 10, 10}, true},     // 5 is not below 5
      {{3, 5, 7, 10, 10}, 10, {3, 5, 7, 10, 10}, false},    // levels at DL_K may repeat
      {{3, std::nullopt, 5, 6, 6}, 6, {3, 5, 6, 6, 6}, false},  // not a number: default
      {{4, 3, 6, 6, 6}, 6, {3, 5, 6, 6, 6}, true},
  };
  for (const auto& r : rows) {
    AccountSplit s = checkSplit(r.memk, r.dlK);
    EXPECT_EQ(s.ends, r.ends);
    EXPECT_EQ(s.wrong, r.wrong);
  }
  // Of the default ends 3, 5, 8, 10, 13, those above 6 are cut to 6.
  EXPECT_EQ(defaultSplit(6), (std::array<int, 5>{3, 5, 6, 6, 6}));
  EXPECT_EQ(splitWarning({3, 5, 5, 10, 10}), "Bledny podzial konta  3  5  5 10 10");
}

}  // namespace
}  // namespace zux::data
