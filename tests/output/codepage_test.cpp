// Code pages: the table's letters both ways, the overstrike form with its count,
// the plain form, the box lines, and the texts left alone.
#include <gtest/gtest.h>

#include "output/codepage.hpp"
#include "platform/eval/text.hpp"

using namespace zux::literals;
using zux::output::CPXCHANGE;

namespace {

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

TEST(CodePage, CasesOfTheTable) {
  const std::string polish = "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"_cp;
  struct Case {
    const char* what;
    std::string text;
    int from, to;
    std::string expected;
    int count;
  } cases[] = {
      {"letters to Windows-1250", polish, 2, 1,
       bytes({0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF, 0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF}),
       0},
      {"l-stroke overstruck", "ł"_cp, 2, 3, bytes({'l', 8, '/'}), 2},
      {"overstrike of a word", "Łódź"_cp, 2, 3, bytes({'L', 8, '/', 'o', 8, '\'', 'd', 'z', 8, '\''}), 6},
      {"plain letters", "źżŹŻ"_cp, 2, 4, "zzZZ", 0},
      {"box lines to Windows-1250", bytes({0xC4, 0xB3}), 2, 1, bytes({0x97, 0x7C}), 0},
      {"box lines to ISO-8859-2 stay", bytes({0xC4, 0xB3}), 2, 5, bytes({0xC4, 0xB3}), 0},
      {"Windows-1250 B3 is the letter", bytes({0xB3}), 1, 2, bytes({0x88}), 0},
      {"vertical bar read as Windows-1250 is the box line", "|", 1, 2, bytes({0xB3}), 0},
      {"Mazovia", "ąŻ"_cp, 2, 6, bytes({0x86, 0xA1}), 0},
      {"ISO-8859-2", "śŚ"_cp, 2, 5, bytes({0xB6, 0xA6}), 0},
      {"no Polish letters", "Konto 201-1 = 12,50", 2, 1, "Konto 201-1 = 12,50", 0},
      {"target 0", polish, 2, 0, polish, 0},
      {"source outside the table", polish, 7, 1, polish, 0},
      {"empty", "", 2, 3, "", 0},
  };
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_EQ(CPXCHANGE(c.text, c.from, c.to, &count), c.expected) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
  }
  EXPECT_EQ(CPXCHANGE(CPXCHANGE(polish, 2, 1), 1, 2), polish);
}

TEST(CodePage, EveryOtherByteIsCopied) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string out = CPXCHANGE(all, 2, 5);
  int changed = 0;
  for (int b = 0; b < 256; ++b) changed += out[std::size_t(b)] != all[std::size_t(b)];
  EXPECT_EQ(changed, 18);  // the letters only; the box lines keep their bytes
}

// A text of several megabytes is converted in pieces into memory asked for in
// large pages; it must come out as each of its bytes converted alone: every byte
// value, at offsets all across the pieces.
TEST(CodePage, LargeTextAsItsBytesConvertedAlone) {
  std::string big;
  uint32_t x = 12345;
  // Longer than two large pages and no multiple of any piece size.
  while (big.size() < (4u << 20) + 4099) {
    x = x * 1103515245u + 12345u;
    big += static_cast<char>(x >> 24);
  }
  for (auto [from, to] : {std::pair{2, 1}, {6, 4}}) {
    std::string alone[256];
    for (int b = 0; b < 256; ++b) alone[b] = CPXCHANGE(std::string(1, static_cast<char>(b)), from, to);
    std::string expected(big.size(), ' ');
    for (std::size_t i = 0; i < big.size(); ++i) expected[i] = alone[static_cast<unsigned char>(big[i])][0];
    EXPECT_TRUE(CPXCHANGE(big, from, to) == expected) << from << " to " << to;
  }
}

// Long texts are converted many bytes at a time: for every pair of encodings,
// every byte value at every place of such a run, across the pieces the text is
// converted in, must come out as that byte converted alone.
TEST(CodePage, EveryPairConvertsEveryByteOfALongTextAsAlone) {
  std::string big;
  while (big.size() < 20000) {
    for (int b = 0; b < 256; ++b) big += static_cast<char>(b);
    big += 'x';  // the next round starts one place further on
  }
  for (int from = 1; from <= 6; ++from)
    for (int to : {1, 2, 4, 5, 6}) {
      std::string alone[256];
      for (int b = 0; b < 256; ++b) alone[b] = CPXCHANGE(std::string(1, static_cast<char>(b)), from, to);
      std::string expected(big.size(), ' ');
      for (std::size_t i = 0; i < big.size(); ++i) expected[i] = alone[static_cast<unsigned char>(big[i])][0];
      EXPECT_TRUE(CPXCHANGE(big, from, to) == expected) << from << " to " << to;
    }
}

}  // namespace
