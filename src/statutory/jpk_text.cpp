#include "statutory/jpk_text.hpp"

#include <cmath>
#include <cstdio>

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

std::string amountText(xbase::Money amount, bool plus) {
  std::string s = text::trim(amount.text(24));
  if (plus && amount.grosze() >= 0) s.insert(s.begin(), '+');
  return s;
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
