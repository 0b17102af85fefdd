#include "statutory/jpk_text.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"

namespace zux::statutory {

namespace {

bool dropped(unsigned char c) {
  if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
  return (c >= 0xB0 && c <= 0xB4) || (c >= 0xB9 && c <= 0xBC) || (c >= 0xBF && c <= 0xC5) ||
         (c >= 0xC8 && c <= 0xCE) || (c >= 0xD9 && c <= 0xDD) || c == 0xDF || (c >= 0xF0 && c <= 0xF4) ||
         c == 0xFA || c == 0xFE || c == 0xFF;
}

// What a byte is to the trimming and the blank test, looked up once per byte
// of the year's texts: a byte that counts (kept), a blank (space, or a byte the
// file drops), or a line's white space (tab, line feed, carriage return).
enum ByteKind : unsigned char { kKept, kBlank, kWhite };
const std::array<ByteKind, 256>& byteKinds() {
  static const std::array<ByteKind, 256> table = [] {  // immutable once built
    std::array<ByteKind, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      t[std::size_t(c)] = (b == ' ' || dropped(b)) ? kBlank : (b == '\t' || b == '\r' || b == '\n') ? kWhite : kKept;
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string jpkText(std::string_view cp852) {
  std::string out;
  out.reserve(cp852.size() + 8);
  for (char ch : cp852) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80 && !dropped(c)) out.push_back(ch);
    else if (!dropped(c)) text::appendUtf8(out, text::toUnicode(c));
  }
  return out;
}

std::string_view jpkTrimmed(std::string_view cp852) {
  const std::array<ByteKind, 256>& kind = byteKinds();
  auto blank = [&kind](char c) { return kind[static_cast<unsigned char>(c)] == kBlank; };
  std::size_t from = 0, to = cp852.size();
  while (from < to && blank(cp852[from])) ++from;
  // Fields end in runs of spaces: eight at a time first.
  static constexpr char kSpaces[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (to - from >= 8 && std::memcmp(cp852.data() + to - 8, kSpaces, 8) == 0) to -= 8;
  while (to > from && blank(cp852[to - 1])) --to;
  return cp852.substr(from, to - from);
}

bool jpkBlank(std::string_view cp852) {
  const std::array<ByteKind, 256>& kind = byteKinds();
  for (char ch : cp852)
    if (kind[static_cast<unsigned char>(ch)] == kKept) return false;
  return true;
}

std::size_t formatAmount(char* out, xbase::Money amount, bool plus) {
  // The unpadded text always fits the 24 places the file gives an amount, so
  // it never turns into stars.
  static_assert(xbase::Money::kTextRoom < 24);
  char* o = out;
  if (plus && amount.grosze() >= 0) *o++ = '+';
  return std::size_t(o - out) + amount.write(o);
}

std::string amountText(xbase::Money amount, bool plus) {
  char b[32];
  return std::string(b, formatAmount(b, amount, plus));
}

std::string dateText(std::string_view d) {
  if (d.size() < 8 || d.substr(0, 8) == "        ") return {};
  std::string out;
  out.reserve(10);
  out.append(d.substr(0, 4)).append(1, '-').append(d.substr(4, 2)).append(1, '-').append(d.substr(6, 2));
  return out;
}

std::string dateText(eval::Date d) { return d.empty() ? std::string() : dateText(eval::dtos(d)); }

std::string elementText(const eval::Value& v, std::optional<int> decimals) {
  if (v.isText()) return text::trim(v.text());
  if (v.isDate()) return dateText(v.date());
  if (!v.isNumber()) return {};
  const double n = v.number();
  if (decimals && (*decimals == 2 || *decimals == 0)) return amountText(xbase::Money::fromNumber(n), *decimals == 0);
  if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e18) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld", static_cast<long long>(n));
    return b;
  }
  return text::trim(eval::strValue(v));
}

}  // namespace zux::statutory
