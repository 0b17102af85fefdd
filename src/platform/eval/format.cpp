#include "platform/eval/format.hpp"
#include "platform/eval/text_picture.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"

namespace zux::eval {

namespace {

double pow10i(int n) {
  static const double k[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
  return n >= 0 && n <= 20 ? k[n] : std::pow(10.0, n);
}

// "%.*f" of a number; negative zero prints as zero.
std::string fixed(double n, int dec) {
  if (n == 0) n = 0.0;
  char buf[512];
  int len = std::snprintf(buf, sizeof buf, "%.*f", dec, n);
  if (len < 0 || len >= static_cast<int>(sizeof buf)) return {};
  return std::string(buf, static_cast<std::size_t>(len));
}

// Letters of code page 852 that have the other case: Polish letters first, then the
// rest of the Latin-2 letters, so that UPPER() keys sort as the suite's programs expect.
struct CaseMap {
  unsigned char up[256];
  unsigned char low[256];
  CaseMap() {
    for (int i = 0; i < 256; ++i) up[i] = low[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) {
      up[c] = static_cast<unsigned char>(c - 32);
      low[c - 32] = static_cast<unsigned char>(c);
    }
    // lower, upper: ą Ą ć Ć ę Ę ł Ł ń Ń ó Ó ś Ś ź Ź ż Ż
    static const unsigned char pairs[][2] = {{0xA5, 0xA4}, {0x86, 0x8F}, {0xA9, 0xA8},
                                             {0x88, 0x9D}, {0xE4, 0xE3}, {0xA2, 0xE0},
                                             {0x98, 0x97}, {0xAB, 0x8D}, {0xBE, 0xBD}};
    for (auto& p : pairs) {
      up[p[0]] = p[1];
      low[p[1]] = p[0];
    }
  }
};
const CaseMap& caseMap() {
  static const CaseMap m;
  return m;
}

// The rounding core of XROUND for 0 <= dec <= 16: the number in units of 10^-dec,
// half away from zero; false when the number is too big for a whole count.
bool roundedUnits(double n, int dec, long long& units) {
  double scaled = n * pow10i(dec);
  if (!(std::fabs(scaled) < 4e15)) return false;
  double t = scaled + (n < 0 ? -0.5 : 0.5);
  double whole = std::trunc(t);
  double frac = std::round((t - whole) * 1e5) / 1e5;
  if (frac == 1.0) whole += 1;
  else if (frac == -1.0) whole -= 1;
  units = static_cast<long long>(whole);
  return true;
}

// "00" to "99": two digits written at a time.
constexpr char kPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// Digits of a count of 10^-dec units, with the decimal point; no sign for zero.
// Written backwards so that they end at `end`; the first character's address is returned.
char* unitsDigits(long long units, int dec, char* end) {
  char* p = end;
  bool neg = units < 0;
  unsigned long long u = neg ? 0ull - static_cast<unsigned long long>(units) : static_cast<unsigned long long>(units);
  if (dec == 0) {  // a whole number (an entry's position, a count): pairs of digits
    for (; u >= 100; u /= 100) std::memcpy(p -= 2, kPairs + 2 * (u % 100), 2);
    if (u >= 10) std::memcpy(p -= 2, kPairs + 2 * u, 2);
    else *--p = static_cast<char>('0' + u);
  } else {
    int written = 0;
    do {
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
      if (++written == dec) *--p = '.';
    } while (u != 0 || written < dec + 1);
  }
  if (neg && units != 0) *--p = '-';
  return p;
}

}  // namespace

double xround(double n, int dec) {
  if (!std::isfinite(n)) return n;
  if (dec < 0) {
    double s = pow10i(-dec);
    double q = n / s;
    q = q < 0 ? std::ceil(q - 0.5) : std::floor(q + 0.5);
    return q * s;
  }
  if (dec > 16) dec = 16;
  long long units;
  if (!roundedUnits(n, dec, units)) return n;  // no fraction left to round at this scale
  // The division is correctly rounded: the nearest double to the decimal, as its
  // text read back would be, without the text (report formulas round every
  // element of every row).
  double r = static_cast<double>(units) / pow10i(dec);
  return r == 0 ? 0.0 : r;
}

namespace {

// STR of any number: decimals, rounding, the widest and the odd ones.
[[gnu::noinline]] void writeStrAny(char* out, double n, int width, int dec) {
  if (width < 1) width = 1;
  if (dec < 0) dec = 0;
  if (dec > 0 && dec >= width) dec = width > 1 ? width - 2 : 0;
  if (dec < 0) dec = 0;
  const std::size_t w = strWidth(width);
  if (!std::isfinite(n)) {
    std::memset(out, '*', w);
    return;
  }
  long long units = 0;
  // A whole number without decimals (a position, a count) is its own count of
  // units: below 4e15 the conversion cuts nothing off exactly when it is whole.
  const bool small = std::fabs(n) < 4e15;
  if (small) units = static_cast<long long>(n);
  const bool whole = dec == 0 && small && static_cast<double>(units) == n;
  if (whole || (dec <= 16 && roundedUnits(n, dec, units))) {
    // At most 19 digits, the point, 16 leading zeros of a fraction and the sign.
    char buf[64];
    char* end = buf + sizeof buf;
    char* p = unitsDigits(units, dec, end);
    const auto len = static_cast<std::size_t>(end - p);
    if (len > w) {
      std::memset(out, '*', w);
    } else {
      std::memset(out, ' ', w - len);
      std::memcpy(out + (w - len), p, len);
    }
    return;
  }
  std::string s = fixed(xround(n, dec), dec);
  if (s.empty() || s.size() > w) {
    std::memset(out, '*', w);
  } else {
    std::memset(out, ' ', w - s.size());
    std::memcpy(out + (w - s.size()), s.data(), s.size());
  }
}

}  // namespace

void writeStrNumber(char* out, double n, int width, int dec) {
  // The usual piece of a key, a whole number given no decimals (a position, a
  // count) in a width that holds any such number's digits: written straight.
  if (dec <= 0 && width >= 1 && width <= 24 && std::fabs(n) < 4e15) {
    const auto units = static_cast<long long>(n);
    if (static_cast<double>(units) == n) {
      char buf[32];
      std::memcpy(buf, "                                ", 32);
      char* end = buf + sizeof buf;
      const char* p = unitsDigits(units, 0, end);
      if (end - p > width) p = "********************************";
      else p = end - width;
      copyShort(out, p, static_cast<std::size_t>(width));
      return;
    }
  }
  writeStrAny(out, n, width, dec);
}

void appendStrNumber(std::string& out, double n, int width, int dec) {
  const std::size_t at = out.size();
  out.resize(at + strWidth(width));
  writeStrNumber(out.data() + at, n, width, dec);
}

std::string strNumber(double n, int width, int dec) {
  std::string s;
  appendStrNumber(s, n, width, dec);
  return s;
}

void numberFormat(const Value& v, int& width, int& dec) { numberFormat(v.number(), v.width(), v.decimals(), width, dec); }

void numberFormat(double n, int ownWidth, int ownDecimals, int& width, int& dec) {
  dec = ownDecimals;
  if (dec < 0) dec = (std::isfinite(n) && n == std::floor(n)) ? 0 : settings().decimals;
  width = ownWidth;
  if (width <= 0) {
    width = (n >= 10000000000.0 || n <= -1000000000.0) ? 20 : 10;
    if (dec > 0) width += dec + 1;
  }
}

std::string strValue(const Value& v) {
  int w, d;
  numberFormat(v, w, d);
  return strNumber(v.number(), w, d);
}

void writeDtos(char* out, Date d) {
  if (d.empty()) {
    std::memset(out, ' ', 8);
    return;
  }
  // The texts of the days written last, by the day's number: the records of a
  // table share few days (a year's postings, a month's documents), and an index
  // key splits the record's date for each of them. Room for about three years'
  // days, so that a year's postings keep theirs.
  struct Written {
    int32_t jd = 0;
    char text[8];
  };
  thread_local Written written[1024];
  Written& slot = written[static_cast<uint32_t>(d.jd) & 1023];
  if (slot.jd == d.jd) {
    std::memcpy(out, slot.text, 8);
    return;
  }
  int y, m, dd;
  splitDate(d, y, m, dd);
  if (y < 0) y = 0;
  if (m < 0 || m > 99 || dd < 0 || dd > 99) {  // a day far outside the calendar's years
    const char odd[8] = {char('0' + y / 1000 % 10), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                         char('0' + y % 10),        char('0' + m / 10),       char('0' + m % 10),
                         char('0' + dd / 10),       char('0' + dd % 10)};
    std::memcpy(out, odd, 8);
    return;
  }
  std::memcpy(out, kPairs + 2 * (y / 100 % 100), 2);
  std::memcpy(out + 2, kPairs + 2 * (y % 100), 2);
  std::memcpy(out + 4, kPairs + 2 * m, 2);
  std::memcpy(out + 6, kPairs + 2 * dd, 2);
  std::memcpy(slot.text, out, 8);
  slot.jd = d.jd;
}

void appendDtos(std::string& out, Date d) {
  char buf[8];
  writeDtos(buf, d);
  out.append(buf, 8);
}

std::string dtos(Date d) {
  std::string s;
  appendDtos(s, d);
  return s;
}

Date stod(std::string_view s) {
  if (s.size() < 8) return Date{};
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (s[i] < '0' || s[i] > '9') return Date{};
    v[i] = s[i] - '0';
  }
  return makeDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

std::string dtoc(Date d) { return dtoc(d, settings().dateFormat); }

std::string dtoc(Date d, std::string_view f) {
  int y = 0, m = 0, dd = 0;
  splitDate(d, y, m, dd);
  std::string out;
  // The letters y, m and d in either case; other characters stand for themselves.
  auto lowerAscii = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < f.size();) {
    char c = lowerAscii(f[i]);
    std::size_t j = i;
    while (j < f.size() && lowerAscii(f[j]) == c) ++j;
    std::size_t run = j - i;
    if (c == 'y' || c == 'm' || c == 'd') {
      int value = c == 'y' ? y : c == 'm' ? m : dd;
      std::size_t width = c == 'y' ? (run >= 4 ? 4 : 2) : 2;
      if (d.empty()) {
        out.append(width, ' ');
      } else {
        int shown = width == 2 ? value % 100 : value;
        if (shown >= 0 && shown <= 9999) {  // "%0*d" of a calendar's year, month or day
          char buf[4] = {char('0' + shown / 1000), char('0' + shown / 100 % 10), char('0' + shown / 10 % 10),
                         char('0' + shown % 10)};
          out.append(buf + 4 - width, width);
        } else {
          char buf[16];
          std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(width), shown);
          out += buf;
        }
      }
      // Letters beyond the width the field takes stay blank-free: yyyy is 4, yy is 2.
      i = j;
    } else {
      out.push_back(f[i]);
      ++i;
    }
  }
  return out;
}

Date ctod(std::string_view s) {
  const std::string& f = settings().dateFormat;
  // Order of the fields in the format.
  char order[3];
  int n = 0;
  bool yearLong = false;
  for (std::size_t i = 0; i < f.size() && n < 3;) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    std::size_t j = i;
    while (j < f.size() && std::tolower(static_cast<unsigned char>(f[j])) == c) ++j;
    if (c == 'y' || c == 'm' || c == 'd') {
      order[n++] = c;
      if (c == 'y' && j - i >= 4) yearLong = true;
    }
    i = j;
  }
  (void)yearLong;
  if (n < 3) return Date{};
  int parts[3] = {0, 0, 0};
  int got = 0;
  std::size_t i = 0;
  while (i < s.size() && got < 3) {
    while (i < s.size() && (s[i] < '0' || s[i] > '9')) ++i;
    if (i >= s.size()) break;
    long v = 0;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (digits < 6) v = v * 10 + (s[i] - '0');
      ++digits;
      ++i;
    }
    parts[got++] = static_cast<int>(v);
  }
  if (got < 3) return Date{};
  int y = 0, m = 0, d = 0;
  for (int k = 0; k < 3; ++k) {
    if (order[k] == 'y') y = parts[k];
    else if (order[k] == 'm') m = parts[k];
    else d = parts[k];
  }
  if (y < 100) {
    int epoch = settings().epoch;
    int century = epoch / 100 * 100;
    y += century;
    if (y < epoch) y += 100;
  }
  return makeDate(y, m, d);
}

unsigned char upperChar(unsigned char c) { return caseMap().up[c]; }
unsigned char lowerChar(unsigned char c) { return caseMap().low[c]; }

std::string upper(std::string_view s) {
  std::string out(s);
  const auto& m = caseMap();
  for (char& c : out) c = static_cast<char>(m.up[static_cast<unsigned char>(c)]);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  const auto& m = caseMap();
  for (char& c : out) c = static_cast<char>(m.low[static_cast<unsigned char>(c)]);
  return out;
}

Value val(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::string num;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) num.push_back(s[i++]);
  int dec = 0;
  bool point = false, digits = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      num.push_back(c);
      digits = true;
      if (point) ++dec;
    } else if (c == '.' && !point) {
      point = true;
      num.push_back(c);
    } else {
      break;
    }
  }
  if (!digits) return Value(0.0, static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(s.size(), 1), 255)), 0);
  double n = std::strtod(num.c_str(), nullptr);
  if (n == 0) n = 0.0;
  // The number keeps the width of the text it was read from.
  return Value(n, static_cast<int>(std::min<std::size_t>(s.size(), 255)), dec);
}

// ---------------------------------------------------------------------------
// TRANSFORM

namespace {

struct PictureFunctions {
  bool left = false, credit = false, debit = false, parens = false, blankZero = false;
  bool european = false, insert = false, upperAll = false, date = false;
};

std::string numberPicture(double n, const std::string& tmpl, const PictureFunctions& pf) {
  // Width and decimals come from the template.
  int dec = 0;
  std::size_t point = tmpl.find('.');
  if (point != std::string::npos)
    for (std::size_t i = point + 1; i < tmpl.size(); ++i)
      if (tmpl[i] == '9' || tmpl[i] == '#') ++dec;
  int width = static_cast<int>(tmpl.size());
  double shown = pf.parens ? std::fabs(n) : n;
  std::string digits = strNumber(shown, width, dec);
  // Lay the digits into the template right to left.
  std::string out(tmpl.size(), ' ');
  int d = static_cast<int>(digits.size()) - 1;
  bool overflow = digits.find('*') != std::string::npos;
  for (int t = static_cast<int>(tmpl.size()) - 1; t >= 0; --t) {
    char c = tmpl[static_cast<std::size_t>(t)];
    if (c == '9' || c == '#' || c == '*' || c == '$') {
      char x = d >= 0 ? digits[static_cast<std::size_t>(d--)] : ' ';
      if (x == '.') x = d >= 0 ? digits[static_cast<std::size_t>(d--)] : ' ';
      if (x == ' ' && (c == '*' || c == '$')) x = c;
      out[static_cast<std::size_t>(t)] = x;
    } else if (c == '.') {
      if (d >= 0 && digits[static_cast<std::size_t>(d)] == '.') --d;
      out[static_cast<std::size_t>(t)] = '.';
    } else if (c == ',') {
      bool more = d >= 0 && digits[static_cast<std::size_t>(d)] >= '0' && digits[static_cast<std::size_t>(d)] <= '9';
      char fill = ' ';
      for (int k = t - 1; k >= 0; --k)
        if (tmpl[static_cast<std::size_t>(k)] == '*' || tmpl[static_cast<std::size_t>(k)] == '$') {
          fill = tmpl[static_cast<std::size_t>(k)];
          break;
        } else if (tmpl[static_cast<std::size_t>(k)] == '9' || tmpl[static_cast<std::size_t>(k)] == '#') {
          break;
        }
      out[static_cast<std::size_t>(t)] = more ? ',' : fill;
    } else {
      out[static_cast<std::size_t>(t)] = c;
    }
  }
  // Digits left over: the number does not fit.
  while (d >= 0 && digits[static_cast<std::size_t>(d)] == ' ') --d;
  if (overflow || d >= 0) {
    for (std::size_t t = 0; t < out.size(); ++t)
      if (tmpl[t] == '9' || tmpl[t] == '#' || tmpl[t] == '*' || tmpl[t] == '$' || tmpl[t] == ',' ||
          tmpl[t] == '.')
        out[t] = '*';
  }
  return out;
}

// The picture's function letters and its template.
void readPicture(std::string_view picture, PictureFunctions& pf, std::string& tmpl) {
  std::string_view p = picture;
  if (!p.empty() && p[0] == '@') {
    std::size_t end = p.find(' ');
    std::string_view fns = p.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    for (std::size_t i = 0; i < fns.size(); ++i) {
      switch (text::asciiUpper(fns[i])) {
        case 'B': pf.left = true; break;
        case 'C': pf.credit = true; break;
        case 'X': pf.debit = true; break;
        case '(': pf.parens = true; break;
        case 'Z': pf.blankZero = true; break;
        case 'E': pf.european = true; break;
        case 'R': pf.insert = true; break;
        case '!': pf.upperAll = true; break;
        case 'D': pf.date = true; break;
        case 'S':  // scroll width of an entry field: nothing for TRANSFORM
          while (i + 1 < fns.size() && fns[i + 1] >= '0' && fns[i + 1] <= '9') ++i;
          break;
        default: break;
      }
    }
    if (end != std::string_view::npos) tmpl = std::string(p.substr(end + 1));
  } else {
    tmpl = std::string(p);
  }
}

// A text laid into a template: each place takes the next character (a blank
// past the text's end), '!' in upper case; a literal stands for a character
// of the text too unless the picture inserts (@R).
std::string layText(std::string_view s, const std::string& tmpl, bool insert, bool upperAll) {
  std::string out;
  if (tmpl.empty()) {
    out = s;
  } else {
    out.reserve(tmpl.size());
    std::size_t k = 0;
    for (char c : tmpl) {
      char u = text::asciiUpper(c);
      if (u == 'A' || u == 'N' || u == 'X' || u == '9' || u == '#' || u == '!' || u == 'L' || u == 'Y') {
        char x = k < s.size() ? s[k] : ' ';
        ++k;
        if (u == '!') x = static_cast<char>(upperChar(static_cast<unsigned char>(x)));
        out.push_back(x);
      } else {
        out.push_back(c);
        if (!insert) ++k;
      }
    }
  }
  if (upperAll) out = upper(out);
  return out;
}

}  // namespace

TextPicture::TextPicture(std::string_view picture) {
  PictureFunctions pf;
  readPicture(picture, pf, template_);
  insert_ = pf.insert;
  upperAll_ = pf.upperAll;
}

std::string TextPicture::operator()(std::string_view text) const { return layText(text, template_, insert_, upperAll_); }

std::string transform(const Value& v, std::string_view picture) {
  PictureFunctions pf;
  std::string tmpl;
  readPicture(picture, pf, tmpl);

  std::string out;
  switch (v.type()) {
    case Type::Number: {
      double n = v.number();
      if (tmpl.empty()) {
        out = strValue(pf.parens ? Value(std::fabs(n), v.width(), v.decimals()) : v);
      } else {
        out = numberPicture(n, tmpl, pf);
      }
      if (pf.parens && n < 0) {
        // The opening parenthesis goes just before the first digit.
        std::size_t first = out.find_first_not_of(' ');
        if (first != std::string::npos && first > 0) {
          out[first - 1] = '(';
          out += ')';
        } else {
          out = "(" + out + ")";
        }
      }
      if (pf.european)
        for (char& c : out) c = c == ',' ? '.' : c == '.' ? ',' : c;
      if (pf.blankZero && n == 0) out.assign(out.size(), ' ');
      if (pf.left) {
        std::size_t first = out.find_first_not_of(' ');
        if (first != std::string::npos) out = out.substr(first) + std::string(first, ' ');
      }
      if (pf.credit && n > 0) out += " CR";
      if (pf.debit && n < 0) out += " DB";
      return out;
    }
    case Type::Text: return layText(v.text(), tmpl, pf.insert, pf.upperAll);
    case Type::Date: return dtoc(v.date());
    case Type::Logical: {
      char t = 'T', f = 'F';
      for (char c : tmpl)
        if (c == 'Y' || c == 'y') {
          t = 'Y';
          f = 'N';
          break;
        }
      return std::string(1, v.logical() ? t : f);
    }
    default: return {};
  }
}

namespace {
// The delimiters (opening, closing) a piece can take, or 0 when it holds all.
const char* delimiterFor(std::string_view piece) {
  if (piece.find('"') == std::string_view::npos) return "\"\"";
  if (piece.find('\'') == std::string_view::npos) return "''";
  if (piece.find(']') == std::string_view::npos) return "[]";
  return nullptr;
}
}  // namespace

std::string literal(std::string_view text) {
  if (const char* d = delimiterFor(text)) return d[0] + std::string(text) + d[1];
  std::string out;
  std::size_t start = 0;
  // The longest run from `start` that one delimiter can hold, then the next.
  while (start < text.size()) {
    std::size_t end = start + 1;
    while (end < text.size() && delimiterFor(text.substr(start, end + 1 - start))) ++end;
    std::string_view piece = text.substr(start, end - start);
    const char* d = delimiterFor(piece);
    if (!out.empty()) out += "+";
    out += d[0];
    out += piece;
    out += d[1];
    start = end;
  }
  return out;
}

}  // namespace zux::eval
