/*
 * Turns JSON text into evaluator values and back, and reshapes JSON text without decoding it.
 * Reading goes through Decoder, whose methods call each other down the nesting and hand back the
 * position of the last character they used, so that each caller goes on right after it; the first
 * failure ends the whole read. Writing goes through encode, which calls itself for lists and hash
 * tables. Both directions stop at the same nesting limit. The table at the end offers the
 * functions to the evaluator by name, with defaults for missing arguments.
 */
#include "netclients/json.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/hash.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"

namespace zux::netclients {

using eval::Args;
using eval::Value;

namespace {

// Deeper nesting than any service sends is refused rather than run off the stack.
constexpr int kMaxDepth = 512;
// The decimal digits a number holds exactly.
constexpr long kExactDigits = 15;

bool numberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }
// Characters refused here are passed over by value() and array(), so blanks and commas between
// values need no handling of their own. Both cases of t, f and n are let in because literal()
// ignores case.
bool beginsValue(char c) {
  return c == '"' || numberChar(c) || c == '[' || c == '{' || c == 't' || c == 'T' || c == 'f' || c == 'F' ||
         c == 'n' || c == 'N';
}
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Holds only a view, so the text must outlive the decoder. On failure `out` and `last` have no
// meaning and the caller must give up as well.
class Decoder {
 public:
  explicit Decoder(std::string_view t) : t_(t) {}

  // The value that begins at or after `from`; `last` is the position of its last character.
  bool value(std::size_t from, Value& out, std::size_t& last, int depth) {
    // Depth grows by one for each list or object entered, so this one check bounds the recursion
    // of array() and object() alike.
    if (depth > kMaxDepth) return false;
    std::size_t p = from;
    while (p < t_.size() && !beginsValue(t_[p])) ++p;
    if (p >= t_.size()) return false;
    char c = t_[p];
    if (c == '"') return string(p, out, last);
    if (numberChar(c)) return number(p, out, last);
    if (c == '[') return array(p, out, last, depth);
    if (c == '{') return object(p, out, last, depth);
    return literal(p, out, last);
  }

 private:
  bool string(std::size_t p, Value& out, std::size_t& last) {
    std::string s;
    for (std::size_t i = p + 1; i < t_.size(); ++i) {
      char c = t_[i];
      if (c == '"') {
        out = Value(std::move(s));
        last = i;
        return true;
      }
      if (c != '\\') {
        s += c;
        continue;
      }
      // An escape needs a character after the backslash; a text that ends here is an unclosed
      // string and fails like one.
      if (++i >= t_.size()) return false;
      switch (char e = t_[i]) {
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'n': s += '\n'; break;
        case 'r': s += '\r'; break;
        case 't': s += '\t'; break;
        case 'u': {
          if (i + 4 >= t_.size()) return false;
          int code = 0;
          for (int k = 1; k <= 4; ++k) {
            int d = hexDigit(t_[i + std::size_t(k)]);
            if (d < 0) return false;
            code = code * 16 + d;
          }
          s += code <= 255 ? static_cast<char>(code) : '?';
          i += 4;
          break;
        }
        // Covers the escaped quote, backslash and slash, and keeps the character of an unknown
        // escape without its backslash.
        default: s += e;
      }
    }
    return false;
  }

  // A number is held as a double shown with its decimals: one whose digits it
  // cannot hold exactly (more than 15 in all, or more than 15 decimals), or a run
  // that is no number ("1-2", "1.2.3", "-"), fails rather than come back
  // changed.
  bool number(std::size_t p, Value& out, std::size_t& last) {
    std::size_t e = p;
    while (e < t_.size() && numberChar(t_[e])) ++e;
    std::string_view run = t_.substr(p, e - p);
    const bool negative = run.front() == '-';
    if (negative) run.remove_prefix(1);
    // The digits are gathered without the point, whose place is kept as the count of digits before
    // it. For 12.50e1 that is "1250" with point 2; the exponent moves it to 3, one decimal remains
    // written, and the value is 125 shown with one decimal.
    std::string digits;
    long point = -1;
    for (char c : run) {
      if (c == '.') {
        if (point >= 0) return false;
        point = long(digits.size());
      } else if (c == '-') {
        return false;
      } else {
        digits += c;
      }
    }
    if (digits.empty()) return false;
    if (point < 0) point = long(digits.size());
    if (e < t_.size() && (t_[e] == 'e' || t_[e] == 'E')) {
      std::size_t x = e + 1;
      bool down = false;
      if (x < t_.size() && (t_[x] == '+' || t_[x] == '-')) down = t_[x++] == '-';
      // Capped at 400 so that a long row of exponent digits cannot overflow; that is already
      // beyond the range of a double.
      long exponent = 0;
      std::size_t first = x;
      while (x < t_.size() && t_[x] >= '0' && t_[x] <= '9') exponent = std::min(exponent * 10 + (t_[x++] - '0'), 400L);
      // An e without digits after it is not part of the number, and `e` stays before it.
      if (x > first) {
        point += down ? -exponent : exponent;
        e = x;
      }
    }
    // A number is known to have ended only by what follows it.
    if (e >= t_.size()) return false;
    // The decimals as written; the digits that matter without the zeros at either end.
    const long written = std::max(long(digits.size()) - point, 0L);
    std::size_t from = digits.find_first_not_of('0');
    if (from == std::string::npos) {
      digits.clear();
      point = 0;  // zero: no whole digits
    } else {
      // Each leading zero removed moves the point left as well, even below 0: 0.05 gives digits
      // "005" with point 1, then "5" with point -1, which counts as two decimals and is read as
      // 5e-2.
      point -= long(from);
      digits.erase(0, from);
      digits.erase(digits.find_last_not_of('0') + 1);
    }
    const long whole = std::max(point, 0L), decimals = std::max(long(digits.size()) - point, 0L);
    if (whole + decimals > kExactDigits) return false;
    const std::string exact =
        (negative ? "-" : "") + (digits.empty() ? std::string("0") : digits) + "e" + std::to_string(point - long(digits.size()));
    // Shown with its decimals as written, as far as the digits a double holds
    // reach (zeros written beyond them are dropped).
    out = Value(std::strtod(exact.c_str(), nullptr), -1, int(std::min(written, kExactDigits - whole)));
    last = e - 1;
    return true;
  }

  bool literal(std::size_t p, Value& out, std::size_t& last) {
    // Only the input is lowered, so the words compared must be given in small letters. On a match
    // `last` is already set for the caller.
    auto is = [&](const char* word) {
      std::size_t n = std::strlen(word);
      if (p + n > t_.size()) return false;
      for (std::size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(t_[p + k])) != word[k]) return false;
      last = p + n - 1;
      return true;
    };
    if (is("false")) out = Value(false);
    else if (is("true")) out = Value(true);
    else if (is("null")) out = Value();
    else return false;
    return true;
  }

  bool array(std::size_t p, Value& out, std::size_t& last, int depth) {
    std::vector<Value> items;
    for (std::size_t i = p + 1; i < t_.size(); ++i) {
      char c = t_[i];
      if (c == ']') {
        out = Value::array(std::move(items));
        last = i;
        return true;
      }
      // Commas are skipped like any other character that begins no value, so "[1,,2]" and "[1 2]"
      // both give two items.
      if (!beginsValue(c)) continue;
      Value v;
      std::size_t end = 0;
      if (!value(i, v, end, depth + 1)) return false;
      items.push_back(std::move(v));
      i = end;
    }
    return false;
  }

  bool object(std::size_t p, Value& out, std::size_t& last, int depth) {
    auto hash = std::make_shared<eval::HashTable>();
    // The steps of one member in order: its name, the colon, the value, then the comma or brace
    // that closes it. Characters that do not fit the current step are skipped, and a closing brace
    // is accepted in Key too, which covers an empty object and a comma after the last member.
    enum { Key, Colon, Member, Next } state = Key;
    std::string key;
    Value member;
    for (std::size_t i = p + 1; i < t_.size(); ++i) {
      char c = t_[i];
      switch (state) {
        case Key:
          if (c == '}') {
            out = Value(std::static_pointer_cast<eval::Object>(hash));
            last = i;
            return true;
          }
          if (c == '"') {
            Value k;
            // The loop index is passed as `last`, so it lands on the closing quote and the loop's
            // step moves past it. The same is done for the member's value below.
            if (!string(i, k, i)) return false;
            key = k.text();
            state = Colon;
          }
          break;
        case Colon:
          if (c == ':') state = Member;
          break;
        case Member:
          if (beginsValue(c)) {
            if (!value(i, member, i, depth + 1)) return false;
            state = Next;
          }
          break;
        case Next:
          if (c == ',' || c == '}') {
            // A member enters the table only once its comma or brace is seen; the moved-from value
            // is then reset for the next one.
            hash->set(key, std::move(member));
            member = Value();
            if (c == '}') {
              out = Value(std::static_pointer_cast<eval::Object>(hash));
              last = i;
              return true;
            }
            state = Key;
          }
          break;
      }
    }
    return false;
  }

  std::string_view t_;
};

std::string numberText(const Value& v) {
  double n = v.number();
  // JSON has no infinities.
  if (!std::isfinite(n)) return "null";
  int dec = v.decimals();
  char buf[64];
  // Without set decimals a whole number below 1e15 is written without a fraction, as 25 and not
  // 25.0; others get up to 15 significant digits.
  if (dec < 0) {
    if (n == std::floor(n) && std::fabs(n) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", n);
    else std::snprintf(buf, sizeof buf, "%.15g", n);
  } else {
    std::snprintf(buf, sizeof buf, "%.*f", std::min(dec, 15), n);
  }
  return buf;
}

void encode(const Value& v, std::string& out, int depth) {
  // Writes null in place of anything nested deeper than the limit, which also ends the descent
  // into a list that contains itself.
  if (depth > kMaxDepth) {
    out += "null";
    return;
  }
  switch (v.type()) {
    case eval::Type::Text:
      out += '"';
      out += U_ESCPJSONSTR(v.text());
      out += '"';
      return;
    case eval::Type::Number: out += numberText(v); return;
    case eval::Type::Logical: out += v.logical() ? "true" : "false"; return;
    case eval::Type::Date: out += "\"" + eval::dtos(v.date()) + "\""; return;
    case eval::Type::Nil: out += "null"; return;
    case eval::Type::Array: {
      out += '[';
      bool first = true;
      for (const Value& e : v.array()->items) {
        if (!first) out += ", ";
        first = false;
        encode(e, out, depth + 1);
      }
      out += ']';
      return;
    }
    // Blocks and objects other than hash tables have no JSON form. They go out as plain texts, so
    // they come back from the decoder as texts.
    case eval::Type::Block: out += "\"Type Block\""; return;
    case eval::Type::Object:
      if (auto h = v.as<eval::HashTable>()) {
        out += '{';
        bool first = true;
        for (const auto& [k, e] : h->items()) {
          if (!first) out += ", ";
          first = false;
          out += '"' + U_ESCPJSONSTR(k) + "\": ";
          encode(e, out, depth + 1);
        }
        out += '}';
        return;
      }
      out += "\"Type Object\"";
      return;
  }
  out += std::string("\"Unknown Data Type (") + v.typeLetter() + ")\"";
}

}  // namespace

std::optional<Value> decodeJson(std::string_view text) {
  Decoder d(text);
  Value v;
  std::size_t last = 0;
  if (!d.value(0, v, last, 0)) return std::nullopt;
  // Only blanks and line ends may follow the value: text after it would be
  // lost in silence.
  for (std::size_t i = last + 1; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return std::nullopt;
  return v;
}

// A text that is just null and a text that cannot be read give the same result here; callers that
// must tell them apart need decodeJson.
Value U_FROMJSON(std::string_view text) { return decodeJson(text).value_or(Value()); }

std::string U_TOJSON(const Value& v) {
  std::string out;
  encode(v, out, 0);
  return out;
}

// Gives the inside of a JSON string without its quotes; encode adds those for texts and for keys.
// Decoder::string turns each escape written here back into the one character it came from.
std::string U_ESCPJSONSTR(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string U_JSONPRETTIFY(std::string_view text, int indent) {
  // With an indent of 2, {"a":1} becomes the brace, a new line with two blanks and "a": 1, then a
  // new line with the closing brace.
  const std::string unit = indent > 0 ? std::string(std::size_t(indent), ' ') : std::string("\t");
  auto pad = [&](int depth) {
    std::string s = "\r\n";
    for (int i = 0; i < depth; ++i) s += unit;
    return s;
  };
  std::string out;
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      out += c;
      // Looking one character back is possible because the opening quote has already been passed.
      if (c == '"' && text[i - 1] != '\\') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; out += c; break;
      case '{':
      case '[': out += c; out += pad(++depth); break;
      // The level drops before the line is started, so a closing bracket stands under the line
      // that opened it.
      case '}':
      case ']': out += pad(--depth); out += c; break;
      case ',': out += c; out += pad(depth); break;
      case ':': out += ": "; break;
      case ' ':
      case '\n':
      case '\t': break;
      default: out += c;
    }
  }
  return out;
}

// Drops blanks, line ends and both kinds of comment outside strings. Inside a string everything is
// copied, so two slashes in a web address there are not taken for a comment.
std::string U_JSONMINIFY(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      out += c;
      if (c == '"' && text[i - 1] != '\\') inString = false;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      std::size_t e = text.find('\n', i + 2);
      // A comment that is never closed takes the rest of the text with it; here that is simply the
      // last line.
      if (e == std::string_view::npos) break;
      i = e;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      std::size_t e = text.find("*/", i + 2);
      if (e == std::string_view::npos) break;
      // Stops on the closing slash, and the loop's step then passes it.
      i = e + 1;
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
    if (c == '"') inString = true;
    out += c;
  }
  return out;
}

// A file not found, one that cannot be read and one that does not decode all give nothing.
// Compacting first is what allows comments in the file.
Value U_READJSONFILE(const std::string& file, bool compact) {
  auto path = os::resolve(file);
  if (!path) return Value();
  auto content = os::readWholeFile(*path);
  if (!content) return Value();
  return compact ? U_FROMJSON(U_JSONMINIFY(*content)) : U_FROMJSON(*content);
}

namespace {
// A missing argument or one that is no text counts as empty text.
std::string argText(const Args& a, std::size_t i) { return a.size() > i && a[i].isText() ? a[i].text() : std::string(); }
constexpr eval::FnRow kJsonFunctions[] = {
    {"U_FROMJSON", [](Args& a) { return U_FROMJSON(argText(a, 0)); }},
    {"U_TOJSON", [](Args& a) { return Value(U_TOJSON(a.size() ? a[0] : Value())); }},
    {"U_ESCPJSONSTR", [](Args& a) { return Value(U_ESCPJSONSTR(argText(a, 0))); }},
    {"U_JSONPRETTIFY",
     [](Args& a) { return Value(U_JSONPRETTIFY(argText(a, 0), a.size() > 1 ? int(a[1].number()) : 0)); }},
    {"U_JSONMINIFY", [](Args& a) { return Value(U_JSONMINIFY(argText(a, 0))); }},
    {"U_READJSONFILE",
     [](Args& a) { return U_READJSONFILE(argText(a, 0), a.size() > 1 && a[1].isLogical() ? a[1].logical() : true); }},
};
}  // namespace

void registerJsonFunctions() { eval::registerFunctions(kJsonFunctions); }

}  // namespace zux::netclients
