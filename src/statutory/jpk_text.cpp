#include "statutory/jpk_text.hpp"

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
  auto blank = [](char c) { return c == ' ' || dropped(static_cast<unsigned char>(c)); };
  std::size_t from = 0, to = cp852.size();
  while (from < to && blank(cp852[from])) ++from;
  while (to > from && blank(cp852[to - 1])) --to;
  return cp852.substr(from, to - from);
}

bool jpkBlank(std::string_view cp852) {
  for (char ch : cp852) {
    const auto c = static_cast<unsigned char>(ch);
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && !dropped(c)) return false;
  }
  return true;
}

std::size_t formatAmount(char* out, xbase::Money amount, bool plus) {
  // Money's text in a field of 24, trimmed: stars when it does not fit.
  constexpr std::size_t kWidth = 24;
  const int64_t g = amount.grosze();
  const uint64_t a = g < 0 ? uint64_t(0) - uint64_t(g) : uint64_t(g);
  char digits[32];
  char* d = digits + sizeof digits;
  *--d = char('0' + a % 10);
  *--d = char('0' + a / 10 % 10);
  *--d = '.';
  uint64_t zloty = a / 100;
  do {
    *--d = char('0' + zloty % 10);
    zloty /= 10;
  } while (zloty);
  if (g < 0) *--d = '-';
  std::size_t n = std::size_t(digits + sizeof digits - d);
  char* o = out;
  if (plus && g >= 0) *o++ = '+';
  if (n > kWidth) {
    std::memset(o, '*', kWidth);
    n = kWidth;
  } else {
    std::memcpy(o, d, n);
  }
  return std::size_t(o - out) + n;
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
