/*
 * Runs MYPRINT on short record lists and compares the printed pages with the expected lines.
 * twoLevels supplies a report whose callbacks print tagged lines; a test may replace its levels,
 * callbacks or width before the run, and bodyLines then strips the frame from the pages read back.
 * Tests that loop over cases delete the print file and set the printer up again first, so that a
 * case sees its own output alone. The last test reaches the same writer through an evaluated
 * expression.
 */
#include "output/myprint.hpp"

#include "output/dispatcher.hpp"
#include "output/textout.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "writer_fixture.hpp"

using namespace zux::output;
using namespace zux::literals;
using outtest::WriterTest;
using zux::eval::Value;

namespace {

using Grouped = WriterTest;

struct Rec {
  std::string outer, inner;
  int amount;
};

// Cuts the value to a long, so a total reads "6" with no decimal places.
std::string num(const Value& v) { return std::to_string(static_cast<long>(v.number())); }

// Two levels (outer, inner) summing the amounts; every callback's line names it.
GroupedReport twoLevels(const std::vector<Rec>& recs) {
  // The read position is shared and on the heap: the source callback changes it after this
  // function has returned, and copies of the callback must go on from the same record.
  auto at = std::make_shared<std::size_t>(0);
  GroupedReport r;
  // A call with first set rewinds to record 0, so the same report can be read again. At the end,
  // or at once for an empty list, it returns false and leaves v untouched.
  r.source = [recs, at](bool first, RecordValues& v) {
    if (first) *at = 0;
    if (*at >= recs.size()) return false;
    const Rec& x = recs[(*at)++];
    v[0] = Value(x.outer);
    v[1] = Value(x.inner);
    v[2] = Value(x.amount);
    return true;
  };
  r.detail = [](const Value&, RecordValues& v) { return Value("D " + v[0].text() + v[1].text()); };
  r.accumulate = [](const Value& acc, RecordValues& v) { return Value(acc.number() + v[2].number()); };
  for (int level = 0; level < 2; ++level) {
    GroupLevel g;
    std::string n = std::to_string(level + 1);
    // level and n are captured by copy because the callbacks run after the loop has ended. Level 0
    // groups by v[0], level 1 by v[1].
    g.key = [level](const Value&, RecordValues& v) { return v[std::size_t(level)]; };
    g.header = [n](const Value& key, RecordValues&) { return Value("H" + n + " " + key.text()); };
    g.footer = [n](const Value& key, const Value& acc, RecordValues&) {
      return Value("F" + n + " " + key.text() + " " + num(acc));
    };
    r.levels.push_back(std::move(g));
  }
  r.width = 40;
  return r;
}

// Joins the pages in order and keeps lines tagged H, D, F or L. The stamp line starts with "DATA",
// hence the test for 'A' as second character; a body line of a test must not have an 'A' there.
std::vector<std::string> bodyLines(const std::vector<std::vector<std::string>>& pages) {
  std::vector<std::string> out;
  for (const auto& p : pages)
    for (const auto& l : p)
      if (l.size() > 1 && (l[0] == 'H' || l[0] == 'D' || l[0] == 'F' || l[0] == 'L') && l[1] != 'A') out.push_back(l);
  return out;
}

const std::string kClosing = "KONIEC RAPORTU   dnia 25.03.14 godz.10:20:30  WYKONAŁ: Jan Kowalski"_cp;

TEST_F(Grouped, FootersInnerFirstDownToTheChangedLevelThenHeadersInward) {
  // The third record changes just the inner key, so "F2 x 3" (1 + 2) closes that level alone. The
  // fourth keeps the inner key "y" but changes the outer one: both levels are still closed, with 3
  // and 6, and "H2 y" is printed anew under "H1 B".
  GroupedReport r = twoLevels({{"A", "x", 1}, {"A", "x", 2}, {"A", "y", 3}, {"B", "y", 4}});
  EXPECT_EQ(MYPRINT(r), 4);
  auto pages = this->pages();
  EXPECT_EQ(bodyLines(pages),
            (std::vector<std::string>{"H1 A", "H2 x", "D Ax", "D Ax", "F2 x 3", "H2 y", "D Ay", "F2 y 3", "F1 A 6",
                                      "H1 B", "H2 y", "D By", "F2 y 4", "F1 B 4"}));
  ASSERT_EQ(pages.size(), 1u);
  const auto& p = pages[0];
  // The initialisation line, an empty line, the stamp, no title box, the rule.
  EXPECT_EQ(p[1], "");
  EXPECT_EQ(p[2], stampLine(40, 1));
  EXPECT_EQ(p[3], std::string(40, '-'));
  EXPECT_EQ(p[p.size() - 2], "");
  EXPECT_EQ(p.back(), kClosing);
}

TEST_F(Grouped, OneConstantKeyIsTheGrandTotalAndTitlesMakeTheBox) {
  GroupedReport r = twoLevels({{"A", "x", 1}, {"B", "y", 2}, {"C", "z", 3}});
  r.levels.resize(1);
  // A key that does not change closes its group after the last record, so the single footer sums
  // the whole report: 1 + 2 + 3 = 6.
  r.levels[0].key = [](const Value&, RecordValues&) { return Value("*"); };
  r.levels[0].footer = [](const Value&, const Value& acc, RecordValues&) { return Value("F razem " + num(acc)); };
  r.titles = [](RecordValues&) { return Value::array({Value("TYTUL"), Value("drugi"), Value("trzeci"), Value("czwarty")}); };
  r.width = 80;
  EXPECT_EQ(MYPRINT(r), 3);
  auto pages = this->pages();
  EXPECT_EQ(bodyLines(pages), (std::vector<std::string>{"H1 *", "D Ax", "D By", "D Cz", "F razem 6"}));
  const auto& p = pages[0];
  EXPECT_EQ(p[3], std::string(80, '='));
  EXPECT_EQ(p[4], titleBoxLine("TYTUL", "Firma Testowa", 80));
  EXPECT_EQ(p[7], titleBoxLine("czwarty", std::string(35, ' '), 80));
  EXPECT_EQ(p[8], std::string(80, '-'));
}

TEST_F(Grouped, PageBreaksForcedKeptAndTheFrameOff) {
  struct Case {
    const char* what;
    Value answer;  // of the outer level's page-break callback
    bool frame;
    std::vector<std::size_t> bodyPerPage;
  };
  // 12-line pages: the header takes 4 lines on page 1 (with the frame) and 3 after.
  const Case cases[] = {
      // .T. at the very start is ignored; B starts a page; the first group of a
      // fresh page gets no empty page.
      {"forced", Value(true), true, {4, 4}},
      {"keep 6", Value(6), true, {4, 4}},
      {"no break", Value(), true, {8, 0}},
      {"frame off", Value(true), false, {4, 4}},
  };
  // With one level left, a group is a header, two details and a footer, 4 lines. In "keep 6" the
  // first group ends 8 lines down a 12-line page, fewer than 6 remain, and B moves on. The 0 of
  // "no break" is a second page without body lines.
  for (const Case& c : cases) {
    std::filesystem::remove(printFile());
    usePrinter(12, 80);
    GroupedReport r = twoLevels({{"A", "x", 1}, {"A", "x", 2}, {"B", "x", 3}, {"B", "x", 4}});
    r.levels.resize(1);
    Value answer = c.answer;
    r.levels[0].pageBreak = [answer](RecordValues&) { return answer; };
    r.standardFrame = c.frame;
    EXPECT_EQ(MYPRINT(r), 4) << c.what;
    std::string all = output();
    auto pages = this->pages();
    ASSERT_EQ(pages.size(), c.bodyPerPage.size()) << c.what << "\n" << all;
    for (std::size_t i = 0; i < pages.size(); ++i)
      EXPECT_EQ(bodyLines({pages[i]}).size(), c.bodyPerPage[i]) << c.what << " page " << i + 1;
    EXPECT_EQ(all.find("KONIEC RAPORTU") != std::string::npos, c.frame) << c.what;
    EXPECT_EQ(all.find("DATA ") != std::string::npos, c.frame) << c.what;
  }
}

TEST_F(Grouped, SplitBlocksFillThePageAndEveryLineIsPrintedWhateverTheKeepCount) {
  // The block of 25 lines is taller than the 12-line page, and 100 asks for more lines than a page
  // has, so neither the block nor that keep count can be met on one page.
  for (int keep : {0, 3, 100}) {
    std::filesystem::remove(printFile());
    usePrinter(12, 80);
    GroupedReport r = twoLevels({{"A", "x", 1}});
    r.levels.resize(1);
    r.levels[0].header = [](const Value&, RecordValues&) {
      std::vector<Value> lines;
      for (int i = 1; i <= 25; ++i) lines.emplace_back("L" + std::to_string(i));
      return Value::array(std::move(lines));
    };
    r.levels[0].pageBreak = [keep](RecordValues&) { return Value(keep); };
    r.split = true;
    EXPECT_EQ(MYPRINT(r), 1) << keep;
    auto pages = this->pages();
    std::vector<std::string> body = bodyLines(pages);
    ASSERT_EQ(body.size(), 27u) << keep;  // 25 lines, the detail, the footer
    for (int i = 1; i <= 25; ++i) EXPECT_EQ(body[std::size_t(i - 1)], "L" + std::to_string(i)) << keep;
    // The last page is left out of this limit, since the closing lines may fill it further.
    for (std::size_t i = 0; i + 1 < pages.size(); ++i)
      EXPECT_LE(pages[i].size(), 11u) << "page " << i + 1 << " keep " << keep;
    if (keep == 0) {
      EXPECT_EQ(pages[0].size(), 11u) << "filled to one line short of the page";
    }
    EXPECT_EQ(pages.back().back(), kClosing) << "the closing lines force no page of their own";
  }
}

TEST_F(Grouped, NothingToPrintGivesZeroAndARefusedPaperPromptMinusOne) {
  // An empty source gives 0 and writes no frame either; -1 tells a printout refused by the user
  // from one that had no data.
  GroupedReport r = twoLevels({});
  EXPECT_EQ(MYPRINT(r), 0);
  EXPECT_TRUE(output().empty());
  usePrinter(12, 80, false);
  keys("{Right}{Enter}");  // "Przerwać"
  r = twoLevels({{"A", "x", 1}});
  EXPECT_EQ(MYPRINT(r), -1);
  EXPECT_TRUE(output().empty());
}

TEST_F(Grouped, TheEvaluatorsFormPassesTheTenValuesByReference) {
  // The source block ignores lFirst and counts in NREC, so the variable must exist and be 0
  // beforehand. Calls 1 to 3 set b to 10, 20 and 30, which sum to 60. The fourth also assigns 'K4'
  // and 40, but returns false, so they are neither printed nor added. The accumulator is NIL at
  // first, which IIF turns into 0.
  zux::eval::varSet("NREC", Value(0));
  Value result = zux::eval::evaluate(
      "MYPRINT({|lFirst, a, b| NREC := NREC + 1, a := 'K' + STR(NREC, 1), b := NREC * 10, NREC <= 3}, {{|acc, a, b| 'D ' + a}, {|acc, a, b| IIF(acc == NIL, 0, acc) + b}}, "
      "{{{|k, a| 'X'}, {|k| 'H ' + k}, {|k, acc| 'F ' + k + STR(acc, 3)}}}, , 30)");
  EXPECT_EQ(result.number(), 3);
  EXPECT_EQ(bodyLines(pages()), (std::vector<std::string>{"H X", "D K1", "D K2", "D K3", "F X 60"}));
}

}  // namespace
