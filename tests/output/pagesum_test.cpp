/*
 * Prints short item lists through a page-sum writer and checks the resulting pages line by line.
 * The item callback puts the current item into the writer's CARGO, the template cells read it back
 * from there, and cells that carry a sum number are added up by the writer. The printed lines are
 * then cut at fixed columns and compared with sums worked out here. Page length, header switch,
 * templates and footer are set before AREXECUTE, because together they decide how many items fit
 * above the foot.
 */
#include "output/pagesum.hpp"

#include <cmath>
#include <cstdlib>

#include "output/textout.hpp"
#include "platform/eval/text.hpp"
#include "writer_fixture.hpp"

using namespace zux::output;
using outtest::WriterTest;
using zux::eval::Value;

namespace {

using PageSums = WriterTest;

// An item is {number, amount}; the writer's cargo holds the current one.
Value cargoAt(PageSumWriter& w, std::size_t i) {
  // Indices count from zero; a cargo that is not an array, or is too short, gives an empty Value
  // instead of a read past the end.
  return w.CARGO.isArray() && w.CARGO.array()->items.size() > i ? w.CARGO.array()->items[i] : Value();
}

// The last argument of a cell is the sum it feeds: 1 for the amount, 2 for its triple. Item 3
// prints "poz 3", 3.03 and 9.09.
LineTemplate itemTemplate() {
  LineTemplate t;
  t.columns = {TemplateCell::callback([](PageSumWriter& w) { return Value("poz " + zux::text::trim(valueText(cargoAt(w, 0)))); }),
               TemplateCell::cell([](PageSumWriter& w) { return cargoAt(w, 1); }, "999999.99", 1),
               TemplateCell::cell([](PageSumWriter& w) { return Value(cargoAt(w, 1).number() * 3, -1, 2); }, "9999999.99", 2)};
  // With one blank between columns the label takes 0-24, the amount 26-35 and its triple 37-47, so
  // a full line has 48 characters. Negative widths align to the right. The substr calls below
  // depend on these offsets.
  t.widths = {25, -10, -11};
  return t;
}

double amountOf(int i) { return i * 1.01; }

TEST_F(PageSums, BroughtForwardIsThePreviousCarriedForwardAndTheLastIsTheGrandTotal) {
  usePrinter(30, 136);
  auto w = SPRINTSUM([](PageSumWriter& w, const Value& item) {
    if (item.isNumber()) w.CARGO = Value::array({item, Value(amountOf(int(item.number())), -1, 2)});
  });
  w->ISPAGESUM = true;
  w->ADDLINE(itemTemplate());
  std::vector<Value> items;
  long long total = 0;
  for (int i = 1; i <= 200; ++i) {
    items.emplace_back(i);
    // Each amount is rounded to whole cents before it is added, which keeps binary fractions out
    // of the comparison; items 1 to 200 give 2030100.
    total += std::llround(amountOf(i) * 100);
  }
  w->AREXECUTE(items);
  auto pages = this->pages();
  ASSERT_GT(pages.size(), 5u);
  auto cents = [](const std::string& s) { return std::llround(std::atof(zux::text::trim(s).c_str()) * 100); };
  long long previousCarried = 0;
  int itemsSeen = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto& lines = pages[p];
    EXPECT_EQ(lines.size(), 30u) << "page " << p + 1;
    long long onPage[2] = {0, 0};
    // -1 marks a row that was not found; the printed sums are not negative, so a missing row fails
    // the comparisons.
    long long row[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    for (const std::string& l : lines) {
      if (l.rfind("poz ", 0) == 0) {
        ++itemsSeen;
        onPage[0] += cents(l.substr(26, 10));
        onPage[1] += cents(l.substr(37, 11));
      }
      // The length of 48 and the blank after the label keep out lines that merely begin with the
      // same text.
      for (int r = 0; r < 3; ++r)
        if (l.rfind(w->TEXTSUM[std::size_t(r)], 0) == 0 && l.size() == 48 && l[w->TEXTSUM[std::size_t(r)].size()] == ' ') {
          row[r][0] = cents(l.substr(26, 10));
          row[r][1] = cents(l.substr(37, 11));
        }
    }
    EXPECT_EQ(row[0][0], onPage[0]) << "page " << p + 1;
    EXPECT_EQ(row[0][1], onPage[1]) << "page " << p + 1;
    // Page 1 brings forward 0; each later page must repeat what the page before it carried.
    EXPECT_EQ(row[1][0], previousCarried) << "page " << p + 1;
    EXPECT_EQ(row[2][0], row[1][0] + row[0][0]) << "page " << p + 1;
    previousCarried = row[2][0];
  }
  EXPECT_EQ(itemsSeen, 200);
  EXPECT_EQ(previousCarried, total);
  EXPECT_DOUBLE_EQ(w->sum(3, 2), 3 * static_cast<double>(total) / 100);
}

// One item runs through three templates that feed the same two sums: 3 * 12.50 = 37.50 and 3 * 1 =
// 3. Each of the three sum rows takes one line per template, hence nine lines at the foot.
TEST_F(PageSums, LabelsWidthsPicturesAndTheReservedFoot) {
  int left = -1;
  auto w = SPRINTSUM([&left](PageSumWriter& w, const Value& item) {
    if (item.isNumber()) left = w.PAGELEFT();
  });
  w->ISPAGESUM = true;
  for (int k = 0; k < 3; ++k) {
    LineTemplate t;
    t.columns = {TemplateCell::constant("opis"), TemplateCell::cell(Value(12.5), "9999.99", 1), TemplateCell::constant("x"),
                 TemplateCell::cell(Value(7), std::nullopt, 0), TemplateCell::cell(Value(1), "999", 2)};
    t.widths = {24, -7, 3, 2, -4};
    w->ADDLINE(t);
  }
  w->TEXTSUM = {"Salda strony", "Salda z przeniesienia", "Salda do przeniesienia"};
  w->AREXECUTE({Value(1)});
  // 20 lines less the six of page 1's header less nine sum lines.
  EXPECT_EQ(left, 20 - 6 - 9);
  auto pages = this->pages();
  ASSERT_EQ(pages.size(), 1u);
  const auto& lines = pages[0];
  ASSERT_EQ(lines.size(), 20u);
  // The 7 without a picture shows as "*" in its column of two; its sum number 0 keeps it out of
  // the sums.
  EXPECT_EQ(lines[6], "opis                       12.50 x   *     1");
  std::vector<std::string> sums(lines.begin() + 9, lines.begin() + 18);
  EXPECT_EQ(sums[0], "Salda strony               37.50           3");
  EXPECT_EQ(sums[3], "Salda z przeniesienia       0.00           0");
  EXPECT_EQ(sums[8], "Salda do przeniesienia     37.50           3");
  EXPECT_EQ(lines[19].rfind("KONIEC WYDRUKU", 0), 0u);
}

TEST_F(PageSums, AnItemThatDoesNotFitIsSummedOnTheNextPageAndTheFooterShowsTheCargoBeforeIt) {
  usePrinter(12, 136);
  auto w = SPRINTSUM([](PageSumWriter& w, const Value& item) {
    if (item.isNumber()) w.CARGO = Value::array({item, Value(10.0, -1, 2)});
  });
  w->ISPAGESUM = true;
  w->ISHEAD = 0;
  w->ADDLINE(itemTemplate());
  w->ADDPFOOTER(LineTemplate{{TemplateCell::callback([](PageSumWriter& w) {
                                 return Value("ostatnia " + zux::text::trim(valueText(cargoAt(w, 0))));
                               })},
                             {20}});
  // 12 lines: 3 sum lines and the footer leave 8 items a page.
  std::vector<Value> items;
  for (int i = 1; i <= 9; ++i) items.emplace_back(i);
  w->AREXECUTE(items);
  auto pages = this->pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0][8].substr(26, 10), "     80.00");
  EXPECT_EQ(zux::text::trim(pages[0][11]), "ostatnia 8");
  EXPECT_EQ(pages[1][0].substr(0, 5), "poz 9");
  // The foot keeps its place under a single item: the sums start at index 8 here too.
  EXPECT_EQ(pages[1][8].substr(26, 10), "     10.00");
  EXPECT_EQ(pages[1][10].substr(26, 10), "     90.00");
}

// An amount cell sums in grosze: the widest amount of an N17.2 field, summed
// down a page, stays exact to the grosz where a sum in zloty would not, and a
// text wider than its column widens the column instead of losing digits.
TEST_F(PageSums, AmountCellsSumInGroszeAndShowTheirSumsByTheirFormat) {
  usePrinter(30, 136);
  const zux::xbase::Money widest = zux::xbase::Money::parse("99999999999999.99");
  const zux::xbase::Money grosz = zux::xbase::Money::grosze(1);
  auto w = SPRINTSUM([](PageSumWriter& w, const Value& item) {
    if (item.isNumber()) w.CARGO = item;
  });
  w->ISPAGESUM = true;
  w->ISHEAD = 0;
  LineTemplate t;
  t.columns = {TemplateCell::constant("kwota"),
               TemplateCell::money([&](PageSumWriter& w) { return int(w.CARGO.number()) % 2 ? widest : grosz; },
                                   [](zux::xbase::Money m) { return "<" + zux::text::trim(m.text(20)) + ">"; }, 1)};
  t.widths = {10, -17};
  w->ADDLINE(t);
  w->AREXECUTE({Value(1), Value(2), Value(3)});
  // Items 1 and 3 take the widest amount and item 2 one grosz: 2 * 99999999999999.99 + 0.01 =
  // 199999999999999.99.
  EXPECT_EQ(w->sumMoney(3, 1), widest + widest + grosz);
  const std::string all = zux::text::toUtf8([&] {
    std::string s;
    for (const auto& p : pages())
      for (const std::string& l : p) s += l + "\n";
    return s;
  }());
  EXPECT_NE(all.find("kwota      <99999999999999.99>\nkwota                 <0.01>\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Obroty do  <199999999999999.99>\n"), std::string::npos) << all;
}

}  // namespace
