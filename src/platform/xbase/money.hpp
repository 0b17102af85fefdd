#pragma once
// An amount of money in whole grosze, 64 bits. Amounts are read from the text of
// their numeric fields, never through a binary fraction, so that sums and
// two-decimal comparisons are exact however many lines they cover. Sums saturate
// at the limits of the type instead of wrapping: an overflowing total stays
// larger than any real amount, which is what the overflow tests look for.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zux::xbase {

class Money {
 public:
  constexpr Money() = default;
  static constexpr Money grosze(int64_t g) {
    Money m;
    m.g_ = g;
    return m;
  }
  // The text of a numeric field (leading blanks, optional sign, digits, point);
  // digits past the second decimal round half away from zero; an empty or
  // unreadable text is zero, as the field's value would be.
  static Money parse(std::string_view text);
  // A number of the evaluator, rounded to the grosz.
  static Money fromNumber(double zloty);

  constexpr int64_t grosze() const { return g_; }
  double number() const { return double(g_) / 100.0; }
  // Right-aligned with two decimals, as STR(value, width, 2) shows it: stars
  // when the text does not fit.
  std::string text(int width = 17) const;
  // The longest text an amount has unpadded: "-92233720368547758.08".
  static constexpr std::size_t kTextRoom = 21;
  // The text unpadded ("-0.05", "1234.56") written to `out`, which holds
  // kTextRoom bytes; its length. No allocation, for writers of many amounts.
  std::size_t write(char* out) const;
  // The text right-aligned in `width` (stars when it does not fit) written to
  // `out`, which holds max(width, 0) bytes; the number of bytes written.
  std::size_t write(char* out, int width) const;

  // The amount times num / den, in whole numbers, rounded half away from zero
  // to the grosz (saturating as the sums do); zero for a zero denominator.
  Money scaled(__int128 num, __int128 den) const;

  constexpr bool zero() const { return g_ == 0; }
  Money operator-() const { return grosze(g_ == INT64_MIN ? INT64_MAX : -g_); }
  // Inline: the group sums of the year-wide reports add millions of amounts.
  Money& operator+=(Money o) {
    int64_t r;
    if (__builtin_add_overflow(g_, o.g_, &r)) r = o.g_ < 0 ? INT64_MIN : INT64_MAX;
    g_ = r;
    return *this;
  }
  Money& operator-=(Money o) { return *this += -o; }
  friend Money operator+(Money a, Money b) { return a += b; }
  friend Money operator-(Money a, Money b) { return a -= b; }
  friend constexpr bool operator==(Money a, Money b) = default;
  friend constexpr auto operator<=>(Money a, Money b) = default;

 private:
  int64_t g_ = 0;
};

}  // namespace zux::xbase
