/*
 * Converts text between code page 852 bytes and UTF-8, and trims, upper-cases and pads it byte by
 * byte. Both directions rest on one table of the upper 128 code points: toUtf8 indexes it by byte,
 * while fromUtf8 decodes one sequence at a time and looks the code point up in a reverse table
 * derived from it. Bytes below 0x80 map to themselves both ways. Broken input never stops a
 * conversion: it turns into U+FFFD, which has no byte here and so ends up as the replacement
 * character.
 */
#include "platform/eval/text.hpp"

#include <array>
#include <utility>

namespace zux::text {
namespace {

// Unicode code points of the code page 852 bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// Indexed by code point; an entry left at 0 means the code page has no byte for it. The size must
// stay above the largest value in kHigh (0x25A0), since the constructor writes without a bounds
// check.
struct Reverse {
  // Sorted pairs would do too; a direct table over the code points in use is simpler.
  std::array<unsigned char, 0x2600> map{};
  Reverse() {
    for (int i = 0; i < 128; ++i) map[kHigh[i]] = static_cast<unsigned char>(0x80 + i);
  }
};

// Built on the first call, so it is ready even when a global in another file converts a literal
// during start-up.
const Reverse& reverse() {
  static const Reverse r;
  return r;
}

}  // namespace

char32_t toUnicode(unsigned char c) { return c < 0x80 ? c : kHigh[c - 0x80]; }

// 0 is also the right answer for code point 0, so a caller must look at cp to tell the two apart.
unsigned char fromUnicode(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  if (cp >= 0x2600) return 0;
  return reverse().map[cp];
}

// The range picks the length: 0x0142 takes two bytes, 0xC0 | 5 and 0x80 | 2, giving C5 82.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Needs pos < s.size(), as the first byte is read unchecked.
char32_t decodeUtf8(std::string_view s, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = byte(pos);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  // A length of 0 is a stray continuation byte or a lead byte of no valid form; the other test
  // catches a sequence cut off by the end of the text.
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  // Keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4.
  char32_t cp = c & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    unsigned char d = byte(pos + i);
    if ((d & 0xC0) != 0x80) {
      // Steps over the lead byte alone, so the byte that broke the sequence is decoded afresh: C5
      // 41 gives U+FFFD, then 'A'.
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  // The smallest code point that needs each length; anything lower is an overlong form, such as C0
  // 80 for 0.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += len;
  return cp;
}

std::string toUtf8(std::string_view cp852) {
  std::string out;
  out.reserve(cp852.size() + cp852.size() / 4);
  for (unsigned char c : cp852) appendUtf8(out, toUnicode(c));
  return out;
}

std::string fromUtf8(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = decodeUtf8(utf8, pos);
    unsigned char b = fromUnicode(cp);
    // A 0 byte counts as a real result only when the code point itself was 0.
    out.push_back(b != 0 || cp == 0 ? static_cast<char>(b) : replacement);
  }
  return out;
}

std::string ltrim(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string rtrim(std::string_view s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string asciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiUpper(c);
  return out;
}

namespace {

// The text cut to the width and the number of fill bytes it lacks.
std::pair<std::string_view, std::size_t> fitted(std::string_view s, int width) {
  // A negative width becomes 0 before the cast, which would otherwise make it huge.
  std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  s = s.substr(0, w);
  return {s, w - s.size()};
}

}  // namespace

std::string padRight(std::string_view s, int width, char fill) {
  auto [t, extra] = fitted(s, width);
  std::string out(t);
  out.append(extra, fill);
  return out;
}

std::string padLeft(std::string_view s, int width, char fill) {
  auto [t, extra] = fitted(s, width);
  std::string out(extra, fill);
  out += t;
  return out;
}

std::string padCentre(std::string_view s, int width, char fill) {
  auto [t, extra] = fitted(s, width);
  // Halving rounds down: "abc" in width 8 lacks 5 bytes, 2 go left and 3 right.
  std::string out(extra / 2, fill);
  out += t;
  out.append(extra - extra / 2, fill);
  return out;
}

}  // namespace zux::text

namespace zux::literals {
std::string operator""_cp(const char* s, std::size_t n) { return text::fromUtf8(std::string_view(s, n)); }
}  // namespace zux::literals
