#pragma once
// Pictures of the entry field and of browse columns: "@functions template", as
// the xBase TRANSFORM() reads them.
//   functions: ! upper case, R template literals shown but not stored, Z blank when
//   zero, E European (comma decimal point, dates dd/mm/yy), K clear on the first key,
//   S<n> scroll within n cells, B numbers left-aligned, C "CR" after positive, X "DB"
//   after negative, ( negative in parentheses, A letters only, D date format.
//   template: 9 digit (and sign for numbers), # digit/blank/sign, A letter, N letter or
//   digit, X anything, L T/F/Y/N, Y Y/N, ! anything upper-cased; other characters
//   are literals (in numbers "." is the decimal point and "," a thousands separator).
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"

namespace zux::console {

struct Picture {
  std::string functions;  // upper-cased letters after "@" (S's digits removed)
  std::string mask;       // the template
  int scroll = 0;         // @S width, 0 when none
  bool has(char f) const { return functions.find(f) != std::string::npos; }
};

Picture parsePicture(std::string_view picture);

// Whether the template character takes input at that place.
bool isEditMask(char m, char type);
// Whether ch is allowed under the template character (ch may be changed: upper case).
bool acceptsChar(char m, char type, unsigned char& ch);

// TRANSFORM(): the value formatted by the picture.
std::string transform(const eval::Value& v, std::string_view picture);

// Code page 852 letters: upper case and the letter test.
unsigned char upper852(unsigned char c);
bool isAlpha852(unsigned char c);

// Date text in the session's date format ("yy.mm.dd"), and back; *ok false for a
// text that is not a date (the empty text is the empty date).
std::string dateText(eval::Date d, std::string_view format);
eval::Date parseDateText(std::string_view text, std::string_view format, int epoch, bool* ok);

}  // namespace zux::console
