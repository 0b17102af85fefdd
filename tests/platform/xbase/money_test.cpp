// Amounts in whole grosze: read from a numeric field's text, summed exactly,
// shown with two decimals, saturating instead of wrapping.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <limits>

#include "helpers.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/money.hpp"

using namespace zux::xbase;
using zux::eval::Value;

namespace {

// Checks that an amount keeps its exact value as a count of hundredths while it passes from text
// to integer, through arithmetic and back to text. Tables of cases pin parsing and writing, with
// the ends of the 64-bit range among them. Other tests compare a long sum with the same sum in
// doubles and push results past both limits. The last one stores numbers in a real table and reads
// them back as amounts through the area.
TEST(Money, ParsesFieldTexts) {
  struct Case {
    const char* text;
    // Reading stops at the first character that cannot continue the number and keeps what came
    // before: "12.3x" gives 1230, "1 234.00" gives 100 and "x 1234.56" gives 0. Blanks may stand
    // between the sign and the digits, so "- 5.00" is -500.
    int64_t grosze;
  } cases[] = {
      {"", 0},
      {"            ", 0},
      {"         0.00", 0},
      {"      1234.56", 123456},
      {"     -1234.56", -123456},
      {"  12", 1200},
      {" 0.1", 10},
      {" 0.005", 1},      // half a grosz rounds away from zero
      {"-0.005", -1},
      {" 0.0049", 0},
      {"99999999999999.99", 9999999999999999},
      {"abc", 0},
      {"-.05", -5},
      {"  .50", 50},
      {"- 5.00", -500},
      {"+5.00", 500},
      {"   -0.00", 0},
      {"5.00  ", 500},
      {"5.0", 500},
      {"5.", 500},
      {"12.3x", 1230},
      {"1234567890123456.78", 123456789012345678},
      {"-12345678901234567.89", -1234567890123456789},
      // At the limits of the type: the largest amounts, then saturation.
      {"92233720368547758.07", std::numeric_limits<int64_t>::max()},
      {"-92233720368547758.07", -std::numeric_limits<int64_t>::max()},
      {"92233720368547758.08", std::numeric_limits<int64_t>::max()},
      {"-92233720368547758.08", std::numeric_limits<int64_t>::min()},
      {"92233720368547758.069", std::numeric_limits<int64_t>::max()},
      {"92233720368547758.075", std::numeric_limits<int64_t>::max()},
      {"92233720368547757.995", 9223372036854775800},
      {"922337203685477580", std::numeric_limits<int64_t>::max()},
      // Fields of 17 and more, their blanks ending before, on and after a
      // multiple of eight.
      {"                 ", 0},
      {"                        ", 0},
      {"        -12345.67", -1234567},
      {"       -123456.78", -12345678},
      {"                1.00", 100},
      {"                .05", 5},
      {"                -.05", -5},
      {"        x1234.56", 0},
      {"        1234.56  ", 123456},
      {"                1 234.00", 100},
      // Fields of eleven and more whose whole digits lie in the eight bytes
      // before the point, and those that pass beyond them or hold something
      // else there.
      {"-1234567.89", -123456789},
      {" 1234567.89", 123456789},
      {"12345678.90", 1234567890},
      {"       0.00", 0},
      {"      -0.01", -1},
      {"   -  12.34", -1234},
      {"  x 1234.56", 0},
      {"  -x1234.56", 0},
      {"     0001234.56", 123456},
      {"\xfa" "0001234.56", 0},
      {"         -98765.43", -9876543},
      {"     12345678901.23", 1234567890123},
      {"      1234.5x", 123450},
  };
  // The text is printed in quotes so that leading and trailing blanks show in a failure, as many
  // rows differ only in them.
  for (const Case& c : cases) EXPECT_EQ(Money::parse(c.text).grosze(), c.grosze) << '"' << c.text << '"';
}

TEST(Money, SumsOfManyCentsAreExactWhereDoublesDrift) {
  Money m;
  double d = 0;
  for (int i = 0; i < 100000; ++i) {
    // Each pass adds exactly 10, so 100000 passes make 1000000, while 0.10 has no exact binary
    // form and the double gathers rounding errors.
    m += Money::parse("0.10");
    d += 0.10;
  }
  EXPECT_EQ(m, Money::grosze(1000000));
  EXPECT_NE(d, 10000.0);  // the reason for the type
  // Without an argument the text is 17 wide: nine blanks before the eight characters of 10000.00.
  EXPECT_EQ(m.text(), "         10000.00");
}

TEST(Money, TextAndLimits) {
  EXPECT_EQ(Money::grosze(-5).text(8), "   -0.05");
  // 1234567.89 needs ten characters; a field of five is filled with stars rather than showing cut
  // digits that would read as another amount.
  EXPECT_EQ(Money::grosze(123456789).text(5), "*****");
  // In doubles 0.1 + 0.2 comes out slightly above 0.3, so the conversion has to round to the
  // nearest hundredth.
  EXPECT_EQ(Money::fromNumber(0.1 + 0.2), Money::grosze(30));
  Money big = Money::grosze(std::numeric_limits<int64_t>::max() - 1);
  big += Money::grosze(100);
  EXPECT_EQ(big.grosze(), std::numeric_limits<int64_t>::max());
  // The negated maximum is one above the minimum, so taking 10 more would pass the limit by nine;
  // the result stays at the minimum.
  EXPECT_EQ((-big - Money::grosze(10)).grosze(), std::numeric_limits<int64_t>::min());
  // The whole part alone is too large for 64 bits, so this fails if the digits wrap while being
  // gathered.
  EXPECT_GT(Money::parse("999999999999999999999.99"), Money::grosze(int64_t(1e16)));
}

TEST(Money, WritesTheTextWithoutAllocating) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t grosze;
    int width;
    const char* text;  // what write(out, width) and text(width) give
    // Without a width nothing is padded or starred: -5 in width 4 gives "****", but here "-0.05".
    const char* bare;  // what write(out) gives
  } cases[] = {
      {0, 17, "             0.00", "0.00"},
      {5, 6, "  0.05", "0.05"},
      {-5, 5, "-0.05", "-0.05"},
      {-5, 4, "****", "-0.05"},
      {10, 8, "    0.10", "0.10"},
      {-99, 6, " -0.99", "-0.99"},
      {100, 4, "1.00", "1.00"},
      {-123456, 17, "         -1234.56", "-1234.56"},
      {9999999999999999, 17, "99999999999999.99", "99999999999999.99"},
      {-9999999999999999, 17, "*****************", "-99999999999999.99"},
      {kMax, 21, " 92233720368547758.07", "92233720368547758.07"},
      {kMin, 21, "-92233720368547758.08", "-92233720368547758.08"},
      {kMin, 24, "   -92233720368547758.08", "-92233720368547758.08"},
      {123, 0, "", "1.23"},
      {123, -3, "", "1.23"},
  };
  for (const Case& c : cases) {
    const Money m = Money::grosze(c.grosze);
    char b[64];
    // The filler marks untouched bytes, so a character or a terminating zero written after the
    // text shows up at b[n].
    std::memset(b, '#', sizeof b);
    // The returned count is the only mark of where the text ends; for widths of 0 and -3 it must
    // be 0.
    const std::size_t n = m.write(b, c.width);
    EXPECT_EQ(std::string(b, n), c.text) << c.grosze << " in " << c.width;
    EXPECT_EQ(b[n], '#') << "wrote past its width: " << c.grosze;
    EXPECT_EQ(m.text(c.width), c.text) << c.grosze << " in " << c.width;
    // Filled again because the padded text is often longer: after "  0.05" the byte at b[4] would
    // still hold a digit and fail the check behind "0.05".
    std::memset(b, '#', sizeof b);
    const std::size_t bare = m.write(b);
    // The minimum gives the longest text, 21 characters with its sign and point, so the constant
    // cannot be smaller than that.
    EXPECT_LE(bare, Money::kTextRoom);
    EXPECT_EQ(std::string(b, bare), c.bare) << c.grosze;
    EXPECT_EQ(b[bare], '#') << c.grosze;
  }
}

TEST(Money, AreaReadsTheFieldText) {
  xbtest::TempDir d;
  Workspace& ws = workspace();
  Workspace::create(d / "M.DBF", {{"KWOTA", 'N', 17, 2}, {"ILE", 'N', 5, 0}, {"NAZWA", 'C', 4, 0}});
  Area& a = ws.use(d / "M.DBF", {.share = Share::Exclusive});
  ASSERT_TRUE(a.append());
  a.put("KWOTA", Value(-1234.56));
  a.put("ILE", Value(7));
  a.commit();
  EXPECT_EQ(a.money("KWOTA"), Money::grosze(-123456));
  // Fields are numbered from 1, so 2 is ILE; it has no decimals, and its 7 counts as whole units,
  // 700 hundredths.
  EXPECT_EQ(a.money(2), Money::grosze(700));
  // A character field, left blank here, gives a zero amount instead of an error.
  EXPECT_EQ(a.money("NAZWA"), Money());
  ws.closeAll();
}

}  // namespace
