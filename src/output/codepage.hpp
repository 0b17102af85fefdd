#pragma once
// Text at the edges: code page 852 (the tables' and the program's own) converted
// to and from the encodings printers, banks and spreadsheets want, by the fixed
// table of the eighteen Polish letters and the two box lines. Everything else
// passes through unchanged.
#include <string>
#include <string_view>

namespace zux::output {

// Encoding codes.
enum Encoding : int {
  ENC_NONE = 0,
  ENC_1250 = 1,        // Windows-1250
  ENC_852 = 2,         // code page 852
  ENC_OVERSTRIKE = 3,  // letter, backspace, accent (target only)
  ENC_ASCII = 4,       // plain letters (target only)
  ENC_ISO = 5,         // ISO-8859-2
  ENC_MAZOVIA = 6,
};

// CPXCHANGE: the text converted from one encoding to another. A source outside
// 1..6 or target 0 gives the text unchanged. *count (when given) receives the
// length of the result minus that of the text (2 per letter in the overstrike
// form, else 0).
std::string CPXCHANGE(std::string_view text, int from, int to, int* count = nullptr);

}  // namespace zux::output
