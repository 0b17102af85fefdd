// The page image and the formula positions kept in step with it, without a
// screen: each operation of the editor over a small image of two pages.
#include <gtest/gtest.h>

#include <functional>

#include "repgen/layout.hpp"

namespace zux::repgen {
namespace {

struct Pos {
  int page, line, column;
  bool operator==(const Pos&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Pos& p) {
  return o << "(" << p.page << "," << p.line << "," << p.column << ")";
}

// Page 1 of eight lines, page 2 of three; rows at page 1 lines 2, 5, 6 and
// page 2 line 1.
PageImage image() {
  PageImage img(40);
  for (int i = 1; i <= 11; ++i) img.appendLine("line " + std::to_string(i), i == 9);
  int n = 0;
  for (Pos p : {Pos{1, 2, 10}, Pos{1, 5, 10}, Pos{1, 6, 10}, Pos{2, 1, 10}}) {
    img.addRow({uint32_t(++n), 0, 0, 0, "999.99"});
    img.place(img.rows().size() - 1, std::size_t(img.indexOf(p.page, p.line)), p.column - 1);
  }
  return img;
}

std::vector<Pos> positions(const PageImage& img) {
  std::vector<Pos> out;
  for (const auto& r : img.rows()) out.push_back({r.page, r.line, r.column});
  return out;
}

TEST(PageImageModel, EveryOperationKeepsThePositionsInStep) {
  struct Case {
    const char* what;
    std::function<void(PageImage&)> op;
    std::vector<Pos> after;
  };
  const std::vector<Case> cases = {
      {"delete line 2 of page 1", [](PageImage& i) { i.deleteLine(1); },
       {{0, 0, 0}, {1, 4, 10}, {1, 5, 10}, {2, 1, 10}}},
      {"mark line 4 of page 1", [](PageImage& i) { i.markPageStart(3); },
       {{1, 2, 10}, {2, 2, 10}, {2, 3, 10}, {3, 1, 10}}},
      {"mark then unmark", [](PageImage& i) { i.markPageStart(3), i.unmarkPageStart(3); },
       {{1, 2, 10}, {1, 5, 10}, {1, 6, 10}, {2, 1, 10}}},
      {"unmark page 2", [](PageImage& i) { i.unmarkPageStart(8); },
       {{1, 2, 10}, {1, 5, 10}, {1, 6, 10}, {1, 9, 10}}},
      {"delete the page-start line", [](PageImage& i) { i.deleteLine(8); },
       {{1, 2, 10}, {1, 5, 10}, {1, 6, 10}, {0, 0, 0}}},
      {"insert before line 5", [](PageImage& i) { i.insertLine(4); },
       {{1, 2, 10}, {1, 6, 10}, {1, 7, 10}, {2, 1, 10}}},
      {"split line 5 at column 4", [](PageImage& i) { i.splitLine(4, 3); },
       {{1, 2, 10}, {1, 6, 7}, {1, 7, 10}, {2, 1, 10}}},
      {"split line 5 behind its row", [](PageImage& i) { i.splitLine(4, 20); },
       {{1, 2, 10}, {1, 5, 10}, {1, 7, 10}, {2, 1, 10}}},
      {"shift line 5 right by 3 at column 2", [](PageImage& i) { i.shiftText(4, 1, 3); },
       {{1, 2, 10}, {1, 5, 13}, {1, 6, 10}, {2, 1, 10}}},
      {"shift line 5 left by 2 at column 2", [](PageImage& i) { i.shiftText(4, 1, -2); },
       {{1, 2, 10}, {1, 5, 8}, {1, 6, 10}, {2, 1, 10}}},
      {"take off, place again at line 3 column 20",
       [](PageImage& i) { i.takeOff(1), i.place(1, 2, 19); },
       {{1, 2, 10}, {1, 3, 20}, {1, 6, 10}, {2, 1, 10}}},
  };
  for (const Case& c : cases) {
    PageImage img = image();
    c.op(img);
    EXPECT_EQ(positions(img), c.after) << c.what;
    // Every placed row's placeholder is on its line at its column.
    for (const auto& r : img.rows()) {
      if (!r.placed()) continue;
      long nr = img.indexOf(r.page, r.line);
      ASSERT_GE(nr, 0) << c.what;
      EXPECT_EQ(img.line(std::size_t(nr)).text.substr(std::size_t(r.column - 1), r.picture.size()), r.picture)
          << c.what;
    }
  }
}

TEST(PageImageModel, LinesAndPageStartsFollowTheOperations) {
  PageImage img = image();
  // The deleted page start passes to the next line of its page.
  img.deleteLine(8);
  EXPECT_EQ(img.size(), 10u);
  EXPECT_TRUE(img.line(8).pageStart);
  EXPECT_EQ(img.line(8).text.substr(0, 7), "line 10");
  // A page of one line deleted: its page goes, the next comes one closer.
  PageImage one(20);
  for (int i = 1; i <= 3; ++i) one.appendLine("l" + std::to_string(i), i > 1);
  one.addRow({1, 0, 0, 0, "99"});
  one.place(0, 2, 5);
  ASSERT_EQ(positions(one), (std::vector<Pos>{{3, 1, 6}}));
  one.deleteLine(1);
  EXPECT_EQ(positions(one), (std::vector<Pos>{{2, 1, 6}}));
  // The first line never starts a page.
  one.deleteLine(0);
  EXPECT_FALSE(one.line(0).pageStart);
  EXPECT_EQ(positions(one), (std::vector<Pos>{{1, 1, 6}}));
  EXPECT_FALSE(one.markPageStart(0).ok);
}

TEST(PageImageModel, RefusedOperationsChangeNothing) {
  PageImage img = image();
  const auto before = img.lines();
  // No room: the next placeholder begins at column 10.
  img.addRow({9, 0, 0, 0, "999,999"});
  EXPECT_FALSE(img.roomFor(4, 4, 7));
  EXPECT_FALSE(img.place(4, 4, 4).ok);
  EXPECT_TRUE(img.place(4, 4, 0).ok);
  EXPECT_EQ(img.rowAt(4, 3), 4);
  EXPECT_EQ(img.rowAt(4, 9), 1);
  // Past the last column, over a placeholder, a shift pushing text off the line.
  PageImage other = image();
  other.write(0, 39, "x");
  EXPECT_FALSE(other.place(0, 0, 36).ok);
  EXPECT_FALSE(other.shiftText(0, 0, 1).ok);
  EXPECT_FALSE(other.shiftText(4, 10, 1).ok);  // inside a placeholder
  EXPECT_FALSE(other.shiftText(4, 8, -3).ok);  // would eat it
  EXPECT_EQ(positions(other), positions(image()));
  (void)before;
  // A line's number has three digits: no line beyond the 999th.
  PageImage full(10);
  for (std::size_t i = 0; i < PageImage::kMaxLines; ++i) full.appendLine("x");
  EXPECT_FALSE(full.insertLine(5).ok);
  EXPECT_FALSE(full.splitLine(5, 0).ok);
  EXPECT_EQ(full.size(), PageImage::kMaxLines);
}

}  // namespace
}  // namespace zux::repgen
