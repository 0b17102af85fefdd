/*
 * Checks the conversion between UTF-8 and code page 852 and the helpers that work on converted
 * text. In the code page a letter is one byte, so upper-casing and padding can go byte by byte;
 * the _cp literals supply such text. The tests share no state.
 */
#include <gtest/gtest.h>

#include "platform/eval/text.hpp"

using namespace zux::literals;
namespace text = zux::text;

TEST(Text, PolishLettersMapToCodePage852) {
  struct Case {
    std::string utf8;
    std::string cp852;
  };
  // The eighteen Polish letters and their code page 852 bytes.
  const Case cases[] = {
      {"\xC4\x85", "\xA5"}, {"\xC4\x84", "\xA4"}, {"\xC4\x87", "\x86"}, {"\xC4\x86", "\x8F"},
      {"\xC4\x99", "\xA9"}, {"\xC4\x98", "\xA8"}, {"\xC5\x82", "\x88"}, {"\xC5\x81", "\x9D"},
      {"\xC5\x84", "\xE4"}, {"\xC5\x83", "\xE3"}, {"\xC3\xB3", "\xA2"}, {"\xC3\x93", "\xE0"},
      {"\xC5\x9B", "\x98"}, {"\xC5\x9A", "\x97"}, {"\xC5\xBA", "\xAB"}, {"\xC5\xB9", "\x8D"},
      {"\xC5\xBC", "\xBE"}, {"\xC5\xBB", "\xBD"},
  };
  // Checking both directions shows that no two letters fall together.
  for (const auto& c : cases) {
    EXPECT_EQ(text::fromUtf8(c.utf8), c.cp852) << c.utf8;
    EXPECT_EQ(text::toUtf8(c.cp852), c.utf8);
  }
}

TEST(Text, LiteralHelperConvertsWholeText) {
  EXPECT_EQ("Koniec pracy modułu "_cp, std::string("Koniec pracy modu\x88u "));
}

TEST(Text, EveryByteRoundTrips) {
  std::string all;
  // The counter is an int because a char could not reach 256. Control bytes and zero are included,
  // so toUtf8 must give each byte a character of its own.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(text::fromUtf8(text::toUtf8(all)), all);
}

TEST(Text, BrokenUtf8AndUnmappedCharactersBecomeReplacement) {
  EXPECT_EQ(text::fromUtf8("a\xC5"), "a?");           // cut sequence
  // A well-formed character gives one question mark however many bytes it has, while the malformed
  // sequences below give one for each byte.
  EXPECT_EQ(text::fromUtf8("\xE2\x82\xAC"), "?");      // euro sign: not in code page 852
  EXPECT_EQ(text::fromUtf8("\xC0\x80"), "??");         // overlong NUL
  EXPECT_EQ(text::fromUtf8("\xED\xA0\x80x"), "???x");  // surrogate
}

TEST(Text, AsciiUpperLeavesPolishLettersToTheCodePageMapping) {
  // Names compared by the system and the file system: only a to z change.
  EXPECT_EQ(text::asciiUpper("tavoopen.dbf ~az{"), "TAVOOPEN.DBF ~AZ{");
  const std::string polish = "zażółć"_cp;
  // Only "za" is ASCII; the four Polish letters after it are single bytes above 0x7F and stay as
  // they are.
  EXPECT_EQ(text::asciiUpper(polish), "ZA" + polish.substr(2));
  for (int i = 0x80; i < 0x100; ++i) EXPECT_EQ(text::asciiUpper(static_cast<char>(i)), static_cast<char>(i)) << i;
}

TEST(Text, PaddingCutsOrFillsToExactlyTheWidth) {
  struct Case {
    const char* s;
    int width;
    char fill;
    const char* right;
    const char* left;
    const char* centre;
  };
  const Case cases[] = {
      {"ab", 5, ' ', "ab   ", "   ab", " ab  "},   // the odd fill byte goes right
      {"ab", 6, '*', "ab****", "****ab", "**ab**"},
      {"abcdef", 3, ' ', "abc", "abc", "abc"},    // a cut keeps the start
      {"abc", 3, ' ', "abc", "abc", "abc"},
      {"", 2, ' ', "  ", "  ", "  "},
      {"abc", 0, ' ', "", "", ""},
      {"abc", -4, ' ', "", "", ""},
  };
  // Width 5 leaves "ab" three fill bytes, which centring splits into one left and two right. Zero
  // and negative widths give an empty text.
  for (const auto& c : cases) {
    EXPECT_EQ(text::padRight(c.s, c.width, c.fill), c.right) << c.s << " " << c.width;
    EXPECT_EQ(text::padLeft(c.s, c.width, c.fill), c.left) << c.s << " " << c.width;
    EXPECT_EQ(text::padCentre(c.s, c.width, c.fill), c.centre) << c.s << " " << c.width;
  }
}
