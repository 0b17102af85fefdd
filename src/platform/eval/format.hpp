#pragma once
// Formatting and conversion rules of the xBase language that index keys and printed
// amounts depend on: numbers as STR() writes them, rounding half away from zero,
// dates as DTOS()/DTOC() write them, upper and lower case of code page 852.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"

namespace zux::eval {

// A short piece of text (a field, a date, a number of a key) copied without a
// call, in at most two overlapping moves of the largest size that fits.
[[gnu::always_inline]] inline void copyShort(char* out, const char* src, std::size_t n) {
  auto two = [&](auto word) {
    decltype(word) a, b;
    std::memcpy(&a, src, sizeof a);
    std::memcpy(&b, src + n - sizeof b, sizeof b);
    std::memcpy(out, &a, sizeof a);
    std::memcpy(out + n - sizeof b, &b, sizeof b);
  };
  if (n > 32) std::memcpy(out, src, n);
  else if (n >= 16) two(__uint128_t());
  else if (n >= 8) two(uint64_t());
  else if (n >= 4) two(uint32_t());
  else if (n >= 2) two(uint16_t());
  else if (n == 1) *out = *src;
}

// XROUND: half away from zero; absorbs binary representation errors (2.675 -> 2.68).
double xround(double n, int decimals);

// STR(n, width, decimals): right-aligned; "*" * width when it does not fit.
std::string strNumber(double n, int width, int decimals);
// The same text put on the end of `out` (index keys are joined from such pieces).
void appendStrNumber(std::string& out, double n, int width, int decimals);
// The places STR(n, width) takes: the width, at least one.
inline std::size_t strWidth(int width) { return width < 1 ? 1u : static_cast<std::size_t>(width); }
// The same text written at `out`, strWidth(width) characters.
void writeStrNumber(char* out, double n, int width, int decimals);
// The width and decimals STR() uses for a number given without them: the number's own
// (a field's width), otherwise 10 integer places (20 for big numbers) plus the decimals.
void numberFormat(const Value& v, int& width, int& decimals);
// The same for a number with its own width and decimals (-1: not known).
void numberFormat(double n, int ownWidth, int ownDecimals, int& width, int& decimals);
// STR() of a value with its own width and decimals.
std::string strValue(const Value& v);

// "YYYYMMDD", eight blanks for the empty date.
std::string dtos(Date d);
void appendDtos(std::string& out, Date d);
// The same eight characters written at `out`.
void writeDtos(char* out, Date d);
// "YYYYMMDD" -> date; empty date when invalid.
Date stod(std::string_view s);
// The date in the session's date format ("yy.mm.dd" by default).
std::string dtoc(Date d);
// The date in a date format of the same letters ("yyyy.mm.dd").
std::string dtoc(Date d, std::string_view format);
// Text in the session's date format -> date (two-digit years by the epoch); empty when invalid.
Date ctod(std::string_view s);

// Code page 852 case mapping: ASCII and the Polish letters.
std::string upper(std::string_view s);
std::string lower(std::string_view s);
unsigned char upperChar(unsigned char c);
unsigned char lowerChar(unsigned char c);

// TRANSFORM(value, picture).
std::string transform(const Value& v, std::string_view picture);

// The text as a literal of the expression language, for a value a user typed that
// a condition text must hold: between delimiters it does not contain (" ' or
// [ ]), or, when it holds all three, pieces so delimited joined by "+". Whatever
// the text holds, the literal evaluates to exactly it and to nothing else.
std::string literal(std::string_view text);

// VAL(): the number at the start of the text (0 when none), with the decimals written.
Value val(std::string_view s);

}  // namespace zux::eval
