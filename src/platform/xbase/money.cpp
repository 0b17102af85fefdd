#include "platform/xbase/money.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/eval/record_plan.hpp"

namespace zux::xbase {

namespace {
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

int64_t saturate(bool negative) { return negative ? kMin : kMax; }
}  // namespace

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }

// Whether the first k bytes are all blanks.
bool blanks(const char* p, std::size_t k) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  if (k < 8) {
    for (std::size_t i = 0; i < k; ++i)
      if (p[i] != ' ') return false;
    return true;
  }
  for (std::size_t i = 0; i + 8 < k; i += 8)
    if (eval::eightBytes(p + i) != kBlanks) return false;
  return eval::eightBytes(p + k - 8) == kBlanks;
}

// The usual text of a two-decimal field (blanks, an optional minus, at most 16
// digits, the point and two digits ending it) read in one pass: the chart's
// reports read tens of these an account. Anything else: nothing.
std::optional<int64_t> plainTwoDecimals(std::string_view t) {
  const std::size_t n = t.size();
  // The amounts of a field at least eleven wide with at most seven whole
  // digits (every account's turnover but the largest): the digits all lie in
  // the eight bytes before the point, read as one word and worked out
  // together, only blanks and perhaps a minus before them.
  if (n >= 11 && t[n - 3] == '.') {
    const char* p = t.data();
    const std::size_t point = n - 3;
    const uint64_t before = eval::eightBytes(p + point - 8);
    const uint64_t other = eval::notDigits(before);
    const int whole = other ? std::countl_zero(other) / 8 : 8;
    const unsigned d1 = unsigned(p[n - 2] - '0'), d2 = unsigned(p[n - 1] - '0');
    if (whole > 0 && whole < 8 && d1 < 10 && d2 < 10) {
      std::size_t lead = point - std::size_t(whole);
      const bool negative = p[lead - 1] == '-';
      lead -= negative;
      if (blanks(p, lead)) {
        const int64_t g = int64_t(eval::lastDigits(before, whole)) * 100 + int64_t(d1 * 10 + d2);
        return negative ? -g : g;
      }
    }
  }
  std::size_t i = 0;
  // A field's amount sits at its right end: its leading blanks are skipped
  // eight at a time, and a field of blanks alone is nought.
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  for (uint64_t w; i + 8 <= n; i += 8) {
    std::memcpy(&w, t.data() + i, 8);
    if (w != kBlanks) break;
  }
  while (i < n && t[i] == ' ') ++i;
  if (i == n) return 0;
  const bool negative = i < n && t[i] == '-';
  if (negative) ++i;
  const std::size_t from = i;
  int64_t g = 0;
  for (; i < n && i - from < 17 && digit(t[i]); ++i) g = g * 10 + (t[i] - '0');
  if (i - from > 16 || i + 3 != n || t[i] != '.' || !digit(t[i + 1]) || !digit(t[i + 2])) return std::nullopt;
  g = g * 100 + (t[i + 1] - '0') * 10 + (t[i + 2] - '0');
  return negative ? -g : g;
}
}  // namespace

Money Money::parse(std::string_view t) {
  if (const std::optional<int64_t> g = plainTwoDecimals(t)) return grosze(*g);
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  while (i < t.size() && t[i] == ' ') ++i;
  int64_t g = 0;
  bool big = false;
  // g * 10 + d overflows past these, checked without a division per digit.
  constexpr int64_t kTenth = kMax / 10;
  constexpr int kLastDigit = int(kMax % 10);
  auto push = [&](int d) {
    if (g > kTenth || (g == kTenth && d > kLastDigit)) big = true;
    else g = g * 10 + d;
  };
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) push(t[i] - '0');
  int decimals = 0;
  bool roundUp = false;
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (decimals < 2) push(t[i] - '0');
      else if (decimals == 2) roundUp = t[i] >= '5';
      ++decimals;
    }
  }
  for (; decimals < 2; ++decimals) push(0);
  if (roundUp && !big) {
    if (g == kMax) big = true;
    else ++g;
  }
  if (big) return grosze(saturate(negative));
  return grosze(negative ? -g : g);
}

Money Money::fromNumber(double zloty) {
  double g = std::round(zloty * 100.0);
  if (!std::isfinite(g)) return {};
  if (g >= 9.2e18) return grosze(kMax);
  if (g <= -9.2e18) return grosze(kMin);
  return grosze(int64_t(g));
}

Money Money::scaled(__int128 num, __int128 den) const {
  if (den == 0) return {};
  if (den < 0) {
    num = -num;
    den = -den;
  }
  // The fraction in its lowest terms keeps the product small.
  __int128 a = num < 0 ? -num : num, b = den;
  while (b != 0) {
    const __int128 t = a % b;
    a = b;
    b = t;
  }
  if (a > 1) {
    num /= a;
    den /= a;
  }
  __int128 product;
  if (__builtin_mul_overflow(static_cast<__int128>(g_), num, &product)) return grosze(saturate((g_ < 0) != (num < 0)));
  const bool negative = product < 0;
  const __int128 whole = (negative ? -product : product), q = whole / den, r = whole % den;
  const __int128 rounded = q + (2 * r >= den ? 1 : 0);
  if (rounded > kMax) return grosze(saturate(negative));
  return grosze(negative ? -static_cast<int64_t>(rounded) : static_cast<int64_t>(rounded));
}

std::size_t Money::write(char* out) const {
  const uint64_t a = g_ < 0 ? uint64_t(0) - uint64_t(g_) : uint64_t(g_);
  char digits[kTextRoom];
  char* d = digits + sizeof digits;
  *--d = char('0' + a % 10);
  *--d = char('0' + a / 10 % 10);
  *--d = '.';
  uint64_t zloty = a / 100;
  do {
    *--d = char('0' + zloty % 10);
    zloty /= 10;
  } while (zloty);
  if (g_ < 0) *--d = '-';
  const std::size_t n = std::size_t(digits + sizeof digits - d);
  std::memcpy(out, d, n);
  return n;
}

std::size_t Money::write(char* out, int width) const {
  if (width <= 0) return 0;
  const std::size_t w = std::size_t(width);
  char b[kTextRoom];
  const std::size_t n = write(b);
  if (n > w) {
    std::memset(out, '*', w);
    return w;
  }
  std::memset(out, ' ', w - n);
  std::memcpy(out + (w - n), b, n);
  return w;
}

std::string Money::text(int width) const {
  std::string s(std::size_t(width < 0 ? 0 : width), ' ');
  write(s.data(), width);
  return s;
}

}  // namespace zux::xbase
