/*
 * Tests value types, builds empty values and reshapes text. Wrapping has one core, wrapLine, which
 * takes a start position and gives back one line and where the next begins: TXTDIV loops it over
 * an unchanged text, while TXTEXTRLINE calls it once and cuts the used part off the caller's
 * string. No function keeps changing state between calls, and a month or width out of range gives
 * an empty result or a fallback, not an error.
 */
#include "session/utils.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>

#include "platform/eval/text.hpp"

namespace zux::session {

// When the conversion stops on a character, one input byte is skipped and a "?" put out for it, so
// the rest of the text is still converted. The buffer (10 bytes for a text of 3) is cut at the end
// to what was written.
std::string recode(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (outLeft == 0) break;
    ++in;
    --inLeft;
    *o++ = '?';
    --outLeft;
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

using namespace zux::literals;

bool ISCHAR(const Value& v) { return v.isText(); }
bool ISNUM(const Value& v) { return v.isNumber(); }
bool ISDATE(const Value& v) { return v.isDate(); }
bool ISARRAY(const Value& v) { return v.isArray(); }
bool ISOBJECT(const Value& v) { return v.isObject(); }
bool ISBLOCK(const Value& v) { return v.isBlock(); }
bool ISLOGIC(const Value& v) { return v.isLogical(); }
bool ISUNDEFINED(const Value& v) { return v.typeLetter() == 'U'; }
bool ISNIL(const Value& v) { return v.isNil(); }

bool ISGET(const Value& v) {
  if (!v.isObject() || !v.object()) return false;
  std::string cls = v.object()->className();
  return cls == "GET" || cls == "BGET";
}

Value PUSTE(const Value& v) {
  switch (v.type()) {
    case eval::Type::Text: return Value(std::string(v.text().size(), ' '));
    case eval::Type::Number: return Value(0.0, v.width(), v.decimals());
    case eval::Type::Date: return Value(eval::Date{});
    case eval::Type::Logical: return Value(false);
    default: return Value();
  }
}

namespace {

using zux::text::trim;

std::string align(const std::string& line, int width, int alignment) {
  std::string t = trim(line);
  if (static_cast<int>(t.size()) >= width || alignment < 1 || alignment > 3) return t;
  switch (alignment) {
    case 1: return text::padCentre(t, width);
    case 2: return text::padRight(t, width);
    default: return text::padLeft(t, width);
  }
}

}  // namespace

// Adds characters until the line is longer than the width, then cuts it back. Width 5: "abc defg"
// grows to "abc de" and gives "abc" with next 4; "abcdefgh" has no blank and gives "abcde" with
// next 5. A call that starts inside the text moves next past pos, which the loop in TXTDIV needs
// to end.
WrappedLine wrapLine(std::string_view text, std::size_t pos, int width) {
  WrappedLine out;
  std::string& line = out.line;
  std::vector<std::size_t> src;  // source position of every character of the line
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 1;
  std::size_t i = pos;
  // The character just past the width is looked at too, so a word ending exactly at the width
  // stays whole.
  auto lastBlank = [&]() -> std::ptrdiff_t {
    for (std::size_t k = std::min(line.size(), w + 1); k-- > 0;)
      if (line[k] == ' ') return std::ptrdiff_t(k);
    return -1;
  };
  while (i < text.size()) {
    char c = text[i];
    // Tested before the character is added, so a line that exactly fills the width and then ends
    // makes no extra empty line.
    if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      out.next = i + (c == '\r' ? 2 : 1);
      return out;
    }
    if (c == '\t') {
      // At column 5 this gives 3 blanks, up to column 8; at column 4 a full 4.
      std::size_t n = 4 - line.size() % 4;
      for (std::size_t k = 0; k < n; ++k) {
        line.push_back(' ');
        src.push_back(i);
      }
    } else {
      line.push_back(c);
      src.push_back(i);
    }
    ++i;
    if (line.size() > w) {
      // The line overflowed: break after the last blank, or hard at the width.
      std::ptrdiff_t b = lastBlank();
      // A blank at position 0 does not count, as breaking there would give an empty line.
      if (b > 0) {
        std::size_t resume = src[b] + 1;
        line.resize(std::size_t(b));
        while (resume < text.size() && text[resume] == ' ') ++resume;
        out.next = resume;
      } else {
        std::size_t resume = src[w];
        // A tab split by the break is not started again on the next line.
        if (text[resume] == '\t' && w > 0 && src[w - 1] == resume) ++resume;
        line.resize(w);
        while (resume < text.size() && text[resume] == ' ') ++resume;
        out.next = resume;
      }
      return out;
    }
  }
  out.next = text.size();
  return out;
}

std::vector<std::string> TXTDIV(std::string_view text, int width, int alignment) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  std::size_t pos = 0;
  // A line break at the very end adds no empty last line; empty lines in between are kept.
  while (pos < text.size() && lines.size() < std::size_t(kTxtDivMaxLines)) {
    WrappedLine wl = wrapLine(text, pos, width);
    lines.push_back(align(wl.line, width, alignment));
    pos = wl.next;
  }
  return lines;
}

// An empty result does not mean the text is used up: "\nabc" returns "" and leaves "abc".
std::string TXTEXTRLINE(std::string& text, int width) {
  if (text.empty()) return {};
  WrappedLine wl = wrapLine(text, 0, width);
  std::size_t next = wl.next;
  while (next < text.size() && text[next] == ' ') ++next;
  text.erase(0, next);
  std::string& line = wl.line;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string MIESIAC(int month) {
  static const std::array<std::string, 12> names = {
      "STYCZEŃ"_cp, "LUTY", "MARZEC", "KWIECIEŃ"_cp, "MAJ", "CZERWIEC", "LIPIEC", "SIERPIEŃ"_cp,
      "WRZESIEŃ"_cp, "PAŹDZIERNIK"_cp, "LISTOPAD", "GRUDZIEŃ"_cp};
  return month >= 1 && month <= 12 ? names[month - 1] : std::string();
}

// Trimmed before the length test, so " 7 " is accepted and "007" is not; "13" gets its "" from the
// other overload.
std::string MIESIAC(std::string_view month) {
  std::string t = trim(month);
  if (t.empty() || t.size() > 2) return {};
  int m = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return {};
    m = m * 10 + (c - '0');
  }
  return MIESIAC(m);
}

// An empty replacement drops the forbidden characters: "a/b" becomes "ab".
std::string CHKGENFNAME(std::string_view name, std::string_view replacement) {
  static constexpr std::string_view bad = "*?/\\:\"<>|";
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (bad.find(c) == std::string_view::npos) out.push_back(c);
    else if (!replacement.empty()) out.push_back(replacement[0]);
  }
  return out;
}

}  // namespace zux::session
