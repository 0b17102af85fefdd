/*
 * Turns values into display text under a picture, checks typed characters against a template, and
 * converts dates to text and back. transform() has parsePicture() split the picture into function
 * letters and a template, then branches on the value's type; numbers go through transformNumber(),
 * which fills the template digit by digit before the function letters alter the result. The letter
 * helpers map a code page byte to Unicode, decide there, and map back.
 */
#include "platform/console/picture.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"

namespace zux::console {

unsigned char upper852(unsigned char c) {
  if (c < 0x80) return static_cast<unsigned char>(text::asciiUpper(static_cast<char>(c)));
  char32_t u = text::toUnicode(c);
  char32_t up = u;
  // Case pairs lie 32 apart in the first range. In the next the capital is the even code (U+0105
  // gives U+0104), in the last the odd one (U+0142 gives U+0141). U+00F7 is the division sign and
  // has no capital.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) up = u - 0x20;
  else if ((u >= 0x100 && u <= 0x137) || (u >= 0x14A && u <= 0x177)) up = (u & 1) ? u - 1 : u;
  else if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) up = (u & 1) ? u : u - 1;
  if (up == u) return c;
  unsigned char b = text::fromUnicode(up);
  // A capital without a byte in the code page leaves the character as it was.
  return b ? b : c;
}

bool isAlpha852(unsigned char c) {
  if (c < 0x80) return std::isalpha(c) != 0;
  char32_t u = text::toUnicode(c);
  return (u >= 0xC0 && u <= 0x17F && u != 0xD7 && u != 0xF7) || u == 0xDF;
}

Picture parsePicture(std::string_view pic) {
  Picture p;
  if (!pic.empty() && pic[0] == '@') {
    std::size_t i = 1;
    while (i < pic.size() && pic[i] != ' ') {
      char f = text::asciiUpper(pic[i]);
      if (f == 'S') {
        int n = 0;
        // "@S20!" gives scroll 20 and functions "S!". The bound on n ends the reading before the
        // number can overflow.
        std::size_t j = i + 1;
        while (j < pic.size() && std::isdigit(static_cast<unsigned char>(pic[j])) && n < 10000) n = n * 10 + (pic[j++] - '0');
        p.scroll = n;
        i = j;
        p.functions += 'S';
        continue;
      }
      p.functions += f;
      ++i;
    }
    if (i < pic.size()) p.mask = std::string(pic.substr(i + 1));
  } else {
    p.mask = std::string(pic);
  }
  return p;
}

bool isEditMask(char m, char type) {
  switch (text::asciiUpper(m)) {
    case '9': case '#': case 'A': case 'N': case 'X': case 'L': case 'Y': case '!': return true;
    default: return false;
  }
}

bool acceptsChar(char m, char type, unsigned char& ch) {
  switch (text::asciiUpper(m)) {
    case '9':
      if (std::isdigit(ch)) return true;
      // A sign passes under 9 for numeric fields alone; under # it passes for other types too.
      return type == 'N' && (ch == '-' || ch == '+');
    case '#':
      return std::isdigit(ch) || ch == ' ' || ch == '-' || ch == '+';
    case 'A':
      return isAlpha852(ch);
    case 'N':
      return isAlpha852(ch) || std::isdigit(ch);
    case 'X':
      return true;
    case '!':
      ch = upper852(ch);
      return true;
    case 'L':
      // ch is changed before the test, so a refused 'x' comes back as 'X' with false.
      ch = upper852(ch);
      return ch == 'T' || ch == 'F' || ch == 'Y' || ch == 'N';
    case 'Y':
      ch = upper852(ch);
      return ch == 'Y' || ch == 'N';
    default:
      return false;
  }
}

std::string dateText(eval::Date d, std::string_view format) {
  int y = 0, m = 0, dd = 0;
  if (!d.empty()) eval::splitDate(d, y, m, dd);
  std::string out;
  std::size_t i = 0;
  while (i < format.size()) {
    char f = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    std::size_t run = 1;
    while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == f) ++run;
    // -1 marks a separator, which is copied as it stands, also for the empty date; that date shows
    // blanks in place of its digits.
    int value = f == 'y' ? y : f == 'm' ? m : f == 'd' ? dd : -1;
    if (value < 0) {
      out.append(format.substr(i, run));
    } else if (d.empty()) {
      out.append(run, ' ');
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(run), value);
      std::string s = buf;
      // The last digits are kept: 2024 under "yy" gives "24", while month 3 under "mm" was already
      // padded to "03".
      out += s.substr(s.size() - run);
    }
    i += run;
  }
  return out;
}

eval::Date parseDateText(std::string_view t, std::string_view format, int epoch, bool* ok) {
  if (ok) *ok = true;
  bool blank = true;
  for (char c : t)
    if (std::isdigit(static_cast<unsigned char>(c))) blank = false;
  // Text without a digit, such as the bare separators of an empty field, is the empty date and
  // counts as valid.
  if (blank) return eval::Date{};
  int y = -1, m = -1, d = -1, yLen = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    char f = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    std::size_t run = 1;
    while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == f) ++run;
    if (f == 'y' || f == 'm' || f == 'd') {
      int v = 0;
      bool any = false;
      // Fields are read at the columns the format gives them, so the text must line up with it.
      // Blanks are skipped (" 3" is 3); another character spoils the field.
      for (std::size_t k = i; k < i + run && k < t.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(t[k]);
        if (std::isdigit(c)) {
          v = v * 10 + (c - '0');
          any = true;
        } else if (c != ' ') {
          any = false;
          v = -1;
          break;
        }
      }
      if (!any) v = -1;
      if (f == 'y') y = v, yLen = static_cast<int>(run);
      else if (f == 'm') m = v;
      else d = v;
    }
    i += run;
  }
  if (y >= 0 && yLen <= 2) {
    // Puts a short year into the hundred years starting at epoch. With epoch 1930, 45 becomes
    // 1945, but 24 becomes 1924, which is too early, and so 2024.
    int century = epoch / 100 * 100;
    y += century;
    if (y < epoch) y += 100;
  }
  eval::Date r = (y < 0 || m < 0 || d < 0) ? eval::Date{} : eval::makeDate(y, m, d);
  // An unreadable field and a date that makeDate() returns as empty both end here.
  if (r.empty() && ok) *ok = false;
  return r;
}

namespace {

// Digits of |n| with `dec` decimals.
std::string fixed(double n, int dec) {
  // The largest double has 309 integer digits; with the point and at most 30 decimals it fits the
  // buffer. The sign is left to the caller.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", dec < 0 ? 0 : dec > 30 ? 30 : dec, std::fabs(n));
  return buf;
}

std::string transformNumber(const eval::Value& v, const Picture& p) {
  double n = v.number();
  std::string mask = p.mask;
  int dec = 0;
  if (mask.empty()) {
    // Without a template one is built from the value's width: width 8 with 2 decimals gives
    // "99999.99", the point being counted in the width.
    int w = v.width() > 0 ? v.width() : 10;
    dec = v.decimals() > 0 ? v.decimals() : 0;
    if (v.width() <= 0 && v.decimals() < 0) {
      // No width known: as STR() of a number without format.
      double ip;
      dec = std::modf(n, &ip) != 0 ? eval::settings().decimals : 0;
      w = 10 + (dec ? dec + 1 : 0);
    }
    mask = std::string(static_cast<std::size_t>(w - (dec ? dec + 1 : 0)), '9');
    if (dec) mask += "." + std::string(static_cast<std::size_t>(dec), '9');
  }
  auto point = mask.find('.');
  if (point != std::string::npos) dec = static_cast<int>(mask.size() - point - 1);
  std::string digits = fixed(n, dec);
  // Tested on the rounded digits, so -0.001 with two decimals shows as 0.00 without a minus.
  bool negative = n < 0 && digits.find_first_not_of("0.") != std::string::npos;
  std::string intPart = digits.substr(0, digits.find('.'));
  std::string decPart = dec > 0 ? digits.substr(digits.find('.') + 1) : std::string();
  if (intPart == "0" && point != std::string::npos) {
    // "0.50" shows as " .50" only when the template has no integer digit places
    std::size_t places = 0;
    for (std::size_t k = 0; k < point; ++k)
      if (mask[k] == '9' || mask[k] == '#') ++places;
    if (places == 0) intPart.clear();
  }
  // Fill the template from the right (integer part) and from the left (decimals).
  std::string out = mask;
  std::size_t intEnd = point == std::string::npos ? mask.size() : point;
  int di = static_cast<int>(intPart.size()) - 1;
  bool overflow = false;
  // Parentheses and DB show the sign outside the digit places, so no cell is needed for a minus.
  bool signPlaced = !negative || p.has('(') || p.has('X');
  // -1234.5 under "999,999.99" fills 4, 3, 2, keeps the comma because a digit is left, then places
  // 1 and the minus: " -1,234.50".
  for (int k = static_cast<int>(intEnd) - 1; k >= 0; --k) {
    char m = mask[static_cast<std::size_t>(k)];
    if (m == '9' || m == '#') {
      if (di >= 0) out[static_cast<std::size_t>(k)] = intPart[static_cast<std::size_t>(di--)];
      else if (!signPlaced) out[static_cast<std::size_t>(k)] = '-', signPlaced = true;
      else out[static_cast<std::size_t>(k)] = ' ';
    } else if (m == ',') {
      out[static_cast<std::size_t>(k)] = di >= 0 ? ',' : ' ';
    } else if (m == '*' || m == '$') {
      out[static_cast<std::size_t>(k)] = di >= 0 ? intPart[static_cast<std::size_t>(di--)] : m;
    }
  }
  // Leftover digits or a minus without a cell mean the number does not fit: both 1000 and -100
  // under "999" show as "***".
  if (di >= 0 || !signPlaced) overflow = true;
  if (point != std::string::npos) {
    std::size_t dk = 0;
    for (std::size_t k = point + 1; k < mask.size(); ++k) {
      char m = mask[k];
      if (m == '9' || m == '#') out[k] = dk < decPart.size() ? decPart[dk++] : '0';
    }
  }
  if (overflow) {
    for (char& c : out)
      if (c != '.') c = '*';
    return out;
  }
  if (p.has('Z') && n == 0) return std::string(out.size(), ' ');
  if (p.has('E')) {
    // The swap comes after the filling, which relies on '.' as the decimal point.
    for (char& c : out) c = c == '.' ? ',' : c == ',' ? '.' : c;
  }
  if (p.has('B')) {
    std::size_t first = out.find_first_not_of(' ');
    if (first != std::string::npos) out = out.substr(first) + std::string(first, ' ');
  }
  // After a leading blank, "(" takes the cell before the first character: -5 under "@( 999"
  // becomes " (5)", one cell wider than the template.
  if (negative && p.has('(')) {
    std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos || first == 0) out = "(" + out.substr(first == std::string::npos ? 0 : 1) + ")";
    else out = out.substr(0, first - 1) + "(" + out.substr(first) + ")";
  }
  if (p.has('C') && n > 0) out += " CR";
  if (p.has('X') && negative) out += " DB";
  return out;
}

}  // namespace

std::string transform(const eval::Value& v, std::string_view picture) {
  Picture p = parsePicture(picture);
  switch (v.type()) {
    case eval::Type::Number:
      return transformNumber(v, p);
    case eval::Type::Date: {
      std::string fmt = p.has('E') ? "dd/mm/yy" : eval::settings().dateFormat;
      return dateText(v.date(), fmt);
    }
    case eval::Type::Logical: {
      bool yn = p.mask.find_first_of("Yy") != std::string::npos;
      return yn ? (v.logical() ? "Y" : "N") : (v.logical() ? "T" : "F");
    }
    case eval::Type::Text: {
      std::string s = v.text();
      if (p.has('!'))
        for (char& c : s) c = static_cast<char>(upper852(static_cast<unsigned char>(c)));
      if (p.mask.empty()) return s;
      std::string out;
      std::size_t si = 0;
      for (char m : p.mask) {
        if (isEditMask(m, 'C')) {
          unsigned char c = si < s.size() ? static_cast<unsigned char>(s[si]) : ' ';
          // si may run past the text; blanks then fill the remaining places, and text beyond the
          // template is dropped. "1234" gives "12-34" under "@R 99-99", but "12-4 " without R.
          ++si;
          if (m == '!') c = upper852(c);
          out += static_cast<char>(c);
        } else {
          out += m;
          if (!p.has('R')) ++si;  // without R a literal takes the place of a character
        }
      }
      return out;
    }
    default:
      return {};
  }
}

}  // namespace zux::console
