/*
 * Checks small value and text helpers: type tests, empty values, line wrapping, month names and
 * file name cleaning. The tests share no state and can run in any order. Wrapping gets the most
 * attention: a table fixes exact results for TXTDIV, and a random test then holds both TXTDIV and
 * TXTEXTRLINE to general rules. The two differ in use, as TXTDIV returns all lines at once while
 * TXTEXTRLINE shortens the caller's text with each call.
 */
#include "session/utils.hpp"

#include <gtest/gtest.h>

#include <random>

#include "platform/eval/text.hpp"

using namespace zux::session;
using namespace zux::literals;
using zux::eval::Value;

namespace {

// Carries nothing but a class name, which is enough because ISGET tells field objects apart by
// that name.
struct FakeObject : zux::eval::Object {
  std::string cls;
  explicit FakeObject(std::string c) : cls(std::move(c)) {}
  std::string className() const override { return cls; }
};

Value object(const std::string& cls) { return Value(zux::eval::ObjectPtr(std::make_shared<FakeObject>(cls))); }

}  // namespace

TEST(TypeTests, EachTestAcceptsOnlyItsType) {
  const std::vector<Value> values = {Value("x"), Value(1.5), Value(zux::eval::makeDate(2024, 1, 2)), Value::array({}),
                                     object("X"), Value(true), Value()};
  // Rows: the value above; columns: ISCHAR ISNUM ISDATE ISARRAY ISOBJECT ISLOGIC ISUNDEFINED ISNIL.
  const std::vector<std::vector<bool>> expected = {
      {1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0},
      {0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 1}};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Value& v = values[i];
    std::vector<bool> got = {ISCHAR(v), ISNUM(v), ISDATE(v), ISARRAY(v), ISOBJECT(v), ISLOGIC(v), ISUNDEFINED(v), ISNIL(v)};
    EXPECT_EQ(got, expected[i]) << "value " << i;
    EXPECT_FALSE(ISBLOCK(v));
  }
}

TEST(TypeTests, IsGetKnowsBothFieldClasses) {
  EXPECT_TRUE(ISGET(object("GET")));
  EXPECT_TRUE(ISGET(object("BGET")));
  EXPECT_FALSE(ISGET(object("TBROWSE")));
  // A text that happens to spell the class name is refused: the value has to be an object.
  EXPECT_FALSE(ISGET(Value("GET")));
}

TEST(Puste, EmptyValueOfEachType) {
  EXPECT_EQ(PUSTE(Value("abc")).text(), "   ");
  EXPECT_TRUE(PUSTE(Value("")).isText());
  Value n = PUSTE(Value(12.5, 10, 2));
  EXPECT_TRUE(n.isNumber());
  EXPECT_EQ(n.number(), 0);
  EXPECT_EQ(n.decimals(), 2);
  EXPECT_TRUE(PUSTE(Value(zux::eval::makeDate(2024, 5, 1))).date().empty());
  EXPECT_TRUE(PUSTE(Value(zux::eval::makeDate(2024, 5, 1))).isDate());
  EXPECT_EQ(PUSTE(Value(true)).logical(), false);
  EXPECT_TRUE(PUSTE(Value(true)).isLogical());
  EXPECT_TRUE(PUSTE(Value::array({Value(1)})).isNil());
  EXPECT_TRUE(PUSTE(Value()).isNil());
}

TEST(TxtDiv, WrapsAndAligns) {
  struct Case {
    std::string text;
    int width;
    int align;
    std::vector<std::string> lines;
  };
  // Alignment 0 only trims, 1 centres, 2 pads on the right and 3 pads on the left. Centred in 8,
  // "ala ma" has 2 spare places, one per side, and "kota" has 4, two per side. In "a\tb" the tab
  // runs from column 1 to column 4, giving three blanks, and padding then fills up to 10. Empty
  // text or a width of zero or less gives no lines at all.
  const std::vector<Case> cases = {
      {"ala ma kota", 6, 0, {"ala ma", "kota"}},
      {"ala ma kota", 6, 2, {"ala ma", "kota  "}},
      {"ala ma kota", 6, 3, {"ala ma", "  kota"}},
      {"ala ma kota", 8, 1, {" ala ma ", "  kota  "}},
      {"ala ma kota", 6, 7, {"ala ma", "kota"}},       // outside 0..3: trimmed only
      {"ala ma kota", 6, -1, {"ala ma", "kota"}},
      {"abcdefghij", 4, 0, {"abcd", "efgh", "ij"}},    // no blank: cut at the width
      {"ab\r\ncd\nef", 10, 0, {"ab", "cd", "ef"}},     // hard line ends
      {"ab\r\n\r\ncd", 10, 0, {"ab", "", "cd"}},
      {"a\tb", 10, 2, {"a   b     "}},                  // tab stops every 4
      {"  x  ", 5, 2, {"x    "}},
      {"", 10, 0, {}},
      {"ala ma kota", 0, 0, {}},
      {"ala ma kota", -3, 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TXTDIV(c.text, c.width, c.align), c.lines) << c.text << " / " << c.width;
}

TEST(TxtDiv, StopsAtFourThousandLines) {
  std::string text;
  for (int i = 0; i < 9000; ++i) text += "line\r\n";
  auto lines = TXTDIV(text, 20, 0);
  // The limit cuts the remaining 5000 lines off; the last line kept is an ordinary one, not the
  // rest of the text joined together.
  EXPECT_EQ(lines.size(), 4000u);
  EXPECT_EQ(lines.back(), "line");
}

TEST(TxtExtrLine, TakesTheFirstLineOff) {
  std::string text = "ala ma   kota i psa";
  // The first 8 characters end in blanks, so the line is "ala ma" and the blanks around the break
  // vanish from both parts. On the next call the cut would fall inside "psa", so the line goes
  // back to "kota i".
  EXPECT_EQ(TXTEXTRLINE(text, 8), "ala ma");
  EXPECT_EQ(text, "kota i psa");
  EXPECT_EQ(TXTEXTRLINE(text, 8), "kota i");
  EXPECT_EQ(text, "psa");
  EXPECT_EQ(TXTEXTRLINE(text, 8), "psa");
  EXPECT_EQ(text, "");
  EXPECT_EQ(TXTEXTRLINE(text, 8), "");

  // A hard line end closes the line before the width is reached. Blanks before it and at the start
  // of the next line are dropped.
  std::string twoLines = "ab   \r\n  cd";
  EXPECT_EQ(TXTEXTRLINE(twoLines, 10), "ab");
  EXPECT_EQ(twoLines, "cd");
}

TEST(Miesiac, NamesTheTwelveMonths) {
  EXPECT_EQ(MIESIAC(1), "STYCZEŃ"_cp);
  EXPECT_EQ(MIESIAC(10), "PAŹDZIERNIK"_cp);
  EXPECT_EQ(MIESIAC(12), "GRUDZIEŃ"_cp);
  EXPECT_EQ(MIESIAC(0), "");
  EXPECT_EQ(MIESIAC(13), "");
  // Text is accepted with or without a leading zero; numbers out of range and text that is no
  // number give an empty name.
  EXPECT_EQ(MIESIAC("05"), "MAJ");
  EXPECT_EQ(MIESIAC("9"), "WRZESIEŃ"_cp);
  EXPECT_EQ(MIESIAC("13"), "");
  EXPECT_EQ(MIESIAC("x"), "");
}

TEST(ChkGenFName, ReplacesCharactersAFileNameCannotHold) {
  EXPECT_EQ(CHKGENFNAME("C:\\OUT\\A?.TXT"), "C__OUT_A_.TXT");
  EXPECT_EQ(CHKGENFNAME("a*b/c\"d<e>f|g"), "a_b_c_d_e_f_g");
  // Only the first character of the replacement is used, so "-x" puts in "-" and the length of the
  // name stays the same. Without the argument it is "_".
  EXPECT_EQ(CHKGENFNAME("A?B", "-x"), "A-B");
  EXPECT_EQ(CHKGENFNAME(""), "");
  EXPECT_EQ(CHKGENFNAME("RAPORT.TXT"), "RAPORT.TXT");
}

// Random texts of blanks, tabs, line ends and words, under a fixed seed: every line
// fits the width, nothing but blanks is lost, and taking lines off always progresses.
TEST(TxtDiv, RandomTextsKeepTheirWordsAndWidth) {
  std::mt19937 rng(12345);
  // The twelve-letter word is longer than every width below 12, which forces cuts inside a word.
  // The last piece is a byte outside ASCII.
  const std::vector<std::string> pieces = {" ", "  ", "\t", "\r\n", "\n", "a", "bb", "ccccc", "dddddddddddd", "\xA5"};
  // Blanks are left out of the comparison because wrapping may drop them and turns tabs into
  // several.
  auto nonBlank = [](const std::string& s) {
    std::string out;
    for (char c : s)
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out.push_back(c);
    return out;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int n = int(rng() % 30);
    for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
    int width = int(rng() % 12) + 1;
    std::string joined;
    // At most 29 pieces of 12 characters make 348, so even width 1 stays far below the 4000-line
    // limit and no text is lost to it.
    for (const auto& line : TXTDIV(text, width, 0)) {
      ASSERT_LE(line.size(), std::size_t(width)) << text;
      joined += line;
    }
    ASSERT_EQ(nonBlank(joined), nonBlank(text)) << "width " << width << ": " << text;

    std::string rest = text, taken;
    while (!rest.empty()) {
      std::size_t before = rest.size();
      taken += TXTEXTRLINE(rest, width);
      // Besides checking progress, this ends the loop: a call that took nothing off would
      // otherwise repeat forever.
      ASSERT_LT(rest.size(), before) << text;
    }
    ASSERT_EQ(nonBlank(taken), nonBlank(text)) << text;
  }
}
