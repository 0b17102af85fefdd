#pragma once
// Text in ZUX is held as code page 852 bytes, exactly as the tables store it.
// This is the one place where text changes encoding: UTF-8 literals of the
// source, the terminal and exported files go through these functions.
#include <cstdint>
#include <string>
#include <string_view>

namespace zux::text {

// Code page 852 bytes -> UTF-8.
std::string toUtf8(std::string_view cp852);

// UTF-8 -> code page 852. Characters that code page 852 lacks become `replacement`;
// broken UTF-8 sequences are replaced byte by byte.
std::string fromUtf8(std::string_view utf8, char replacement = '?');

// The Unicode code point of one code page 852 byte.
char32_t toUnicode(unsigned char c);

// The code page 852 byte of a code point; 0 when it has none (and cp != 0).
unsigned char fromUnicode(char32_t cp);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);

// Decodes one UTF-8 sequence at s[pos]; advances pos. Returns U+FFFD for a broken
// sequence (and advances one byte), so that any byte string decodes.
char32_t decodeUtf8(std::string_view s, std::size_t& pos);

// Blanks off the ends, as table fields are padded: only the space character
// counts, so text that ends in other bytes (tabs, line ends) is kept whole.
std::string ltrim(std::string_view s);
std::string rtrim(std::string_view s);
std::string trim(std::string_view s);

// ASCII upper case: a to z become A to Z, every other byte stays. For names the
// system and the file system compare (aliases, file names, command words, modes);
// text in a table's letters goes through the code page 852 mapping (eval::upper).
char asciiUpper(char c);
std::string asciiUpper(std::string_view s);

// Text cut or padded with `fill` to exactly `width` bytes (none when width <= 0),
// as screens and reports lay texts into columns. A cut keeps the start of the text.
std::string padRight(std::string_view s, int width, char fill = ' ');  // text, then fill
std::string padLeft(std::string_view s, int width, char fill = ' ');   // fill, then text
std::string padCentre(std::string_view s, int width, char fill = ' ');  // the odd fill byte right

}  // namespace zux::text

namespace zux::literals {
// "Koniec pracy modułu "_cp: a UTF-8 source literal as code page 852 bytes.
// Every literal with letters beyond ASCII must be written this way.
std::string operator""_cp(const char* s, std::size_t n);
}  // namespace zux::literals
