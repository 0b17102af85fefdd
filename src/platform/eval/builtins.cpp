// The built-in function table of the language. The layers above add their own functions
// through registerFunction(); these are the ones index keys, filters and report
// formulas of the stored texts rely on, with results exactly as xBase gives them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/eval/format.hpp"
#include "platform/eval/internal.hpp"
#include "platform/eval/text.hpp"

namespace zux::eval::detail {

using namespace zux::literals;

namespace {

// Registers the language's built-in functions, each a lambda that reads its arguments by
// zero-based position and returns a Value. The small readers here check an argument's type and
// report a wrong one through argError() under the function's name; the code after such a call
// relies on its not returning. Positions, lengths and counts go through count(), so that no double
// is cast out of range. Functions that change an array, run a block or work out the type of a text
// are registered with FnNone, the rest with the default FnPure.
const std::string& text(Args& a, std::size_t i, const char* fn) {
  if (!a[i].isText()) argError(fn, {a[i]});
  return a[i].text();
}

double num(Args& a, std::size_t i, const char* fn) {
  if (!a[i].isNumber()) argError(fn, {a[i]});
  return a[i].number();
}

// An optional number; the default when absent (NIL).
double numOr(Args& a, std::size_t i, const char* fn, double def) {
  if (a[i].isNil()) return def;
  return num(a, i, fn);
}

// An empty date is a date too and passes, so callers such as DOW handle it themselves.
Date date(Args& a, std::size_t i, const char* fn) {
  if (!a[i].isDate()) argError(fn, {a[i]});
  return a[i].date();
}

// The pointer leads to the argument's own items, so AADD and ASIZE change the array they were
// given.
ArrayPtr array(Args& a, std::size_t i, const char* fn) {
  ArrayPtr p = a[i].array();
  if (!p) argError(fn, {a[i]});
  return p;
}

// A count from a double, clamped to [0, max] (NaN as 0).
std::size_t count(double n, std::size_t max) {
  // Written as a negated test because NaN fails every comparison. The limits come before the cast,
  // which is undefined for values out of range; fractions are cut, 2.9 giving 2.
  if (!(n > 0)) return 0;
  if (n >= static_cast<double>(max)) return max;
  return static_cast<std::size_t>(n);
}

// A negative zero becomes plain 0, so that no "-0" can show up in a text made from the result.
Value integer(double n) { return Value(n == 0 ? 0.0 : n, -1, 0); }

using zux::text::rtrim;

// Strips tabs and line ends as well as spaces; a text of nothing else becomes empty.
std::string ltrim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b);
}

// The text PADR() and its siblings pad: numbers and dates as they show.
std::string padSource(const Value& v) {
  // NIL, arrays and blocks count as an empty text, so padding them gives fill characters alone
  // instead of an error.
  switch (v.type()) {
    case Type::Text: return v.text();
    case Type::Number: return ltrim(strValue(v));
    case Type::Date: return dtoc(v.date());
    case Type::Logical: return v.logical() ? "T" : "F";
    default: return {};
  }
}

// `side` is -1 for PADL, 1 for PADR and 0 for PADC. A missing or negative length counts as 0, and
// only the first byte of the fill text is used.
Value pad(Args& a, const char* fn, int side) {
  std::string s = padSource(a[0]);
  int n = static_cast<int>(count(numOr(a, 1, fn, 0), kMaxText));
  char fill = a[2].isText() && !a[2].text().empty() ? a[2].text()[0] : ' ';
  if (side < 0) return Value(text::padLeft(s, n, fill));
  if (side > 0) return Value(text::padRight(s, n, fill));
  return Value(text::padCentre(s, n, fill));
}

// EQ, GT, GE compare after rounding by the formatting of 20 integer places.
double roundedForCompare(double n, int dec) {
  // Printing and reading back makes numbers equal when their printed forms are, whatever binary
  // remainder they carry. Negative decimals are treated as 0 here.
  if (dec <= 0) return std::strtod(strNumber(n, 20, 0).c_str(), nullptr);
  // The width covers 20 integer places, the point and the decimals: 23 for two decimals.
  std::string s = strNumber(n, 21 + dec, dec);
  return std::strtod(s.c_str(), nullptr);
}

int decimalsArg(Args& a, std::size_t i, const char* fn, double def) {
  double d = numOr(a, i, fn, def);
  // Rounded before it is truncated, so a computed 1.9999999 counts as 2 decimals and not 1.
  d = xround(d, 2);
  // NaN and infinity are refused because the cast to int below has no defined result for them.
  if (!std::isfinite(d)) argError(fn, {a[i]});
  return static_cast<int>(std::max(-30.0, std::min(30.0, std::trunc(d))));
}

// Both sides are rounded alike, to two decimals unless told otherwise: for 1.004 and 1, EQ and GE
// are true and GT is false.
Value compareRounded(Args& a, const char* fn, int which) {
  double x = num(a, 0, fn), y = num(a, 1, fn);
  int dec = decimalsArg(a, 2, fn, 2);
  double rx = roundedForCompare(x, dec), ry = roundedForCompare(y, dec);
  return Value(which == 0 ? rx == ry : which == 1 ? rx > ry : rx >= ry);
}

// Builds one dimension and recurses for the next, so each element gets an array of its own.
// `budget` is shared by all levels and limits the total: ARRAY(3, 4) uses 3 + 3 * 4 = 15 of it.
Value makeArray(Args& a, std::size_t dim, std::size_t& budget) {
  // Clamped to one more than the limit, so that an oversized request still exceeds the budget
  // instead of being cut to fit. The test comes before the allocation.
  std::size_t n = count(num(a, dim, "ARRAY"), kMaxArray + 1);
  if (n > budget) raise(EG_LIMIT, "Zbyt duża tablica"_cp, "ARRAY", {a[dim]});
  budget -= n;
  Value v = Value::newArray(n);
  if (dim + 1 < a.size() && !a[dim + 1].isNil())
    for (auto& item : v.array()->items) item = makeArray(a, dim + 1, budget);
  return v;
}

// Copies nested arrays too and returns other values as they are. An array reached by two paths is
// copied twice.
Value cloneArray(const Value& v, int depth) {
  ArrayPtr src = v.array();
  if (!src) return v;
  // An array can be added to itself, and without this limit the recursion would never end.
  if (depth > 200) raise(EG_LIMIT, "Zbyt głęboko zagnieżdżona tablica"_cp, "ACLONE");
  std::vector<Value> items;
  items.reserve(src->items.size());
  for (const Value& x : src->items) items.push_back(cloneArray(x, depth + 1));
  return Value::array(std::move(items));
}

// Range of AEVAL/ASCAN: start (1-based) and count, clipped to the array.
void range(Args& a, std::size_t size, const char* fn, std::size_t& from, std::size_t& to) {
  // The result is zero-based with `to` exclusive: start 3 and count 2 on ten items give 2 and 4. A
  // start past the end gives an empty range.
  double start = numOr(a, 2, fn, 1);
  from = start < 1 ? 0 : count(start - 1, size);
  std::size_t n = a[3].isNil() ? size : count(num(a, 3, fn), size);
  to = std::min(size, from + n);
}

}  // namespace

void registerBuiltins() {
  // Functions are taken as pure unless the last argument says otherwise, so one with side effects
  // has to pass FnNone.
  auto reg = [](const char* name, NativeFn fn, unsigned flags = FnPure) { registerBuiltin(name, std::move(fn), flags); };

  // Dates
  reg("DTOS", [](Args& a) { return Value(dtos(date(a, 0, "DTOS"))); });
  reg("DTOC", [](Args& a) { return Value(dtoc(date(a, 0, "DTOC"))); });
  reg("CTOD", [](Args& a) { return Value(ctod(text(a, 0, "CTOD"))); });
  // The qualification matters: with a std::string argument an unqualified stod() would also bring
  // in std::stod through argument-dependent lookup.
  reg("STOD", [](Args& a) { return Value(eval::stod(a[0].isNil() ? std::string() : text(a, 0, "STOD"))); });
  // Today in local time; tm counts years from 1900 and months from 0.
  reg("DATE", [](Args&) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Value(makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
  });
  reg("YEAR", [](Args& a) {
    int y, m, d;
    splitDate(date(a, 0, "YEAR"), y, m, d);
    return integer(y);
  });
  reg("MONTH", [](Args& a) {
    int y, m, d;
    splitDate(date(a, 0, "MONTH"), y, m, d);
    return integer(m);
  });
  reg("DAY", [](Args& a) {
    int y, m, d;
    splitDate(date(a, 0, "DAY"), y, m, d);
    return integer(d);
  });
  reg("DOW", [](Args& a) {
    Date d = date(a, 0, "DOW");
    // For jd 2451545, Saturday 1 January 2000, (2451545 + 1) % 7 + 1 gives 7. An empty date gives
    // 0.
    return integer(d.empty() ? 0 : (d.jd + 1) % 7 + 1);  // 1 is Sunday
  });

  // Numbers
  reg("STR", [](Args& a) {
    const Value& v = a[0];
    if (!v.isNumber()) argError("STR", {v});
    int w, d;
    // Without a width or decimals the number's own format applies. A given width replaces both,
    // with no decimals unless they are given as well.
    numberFormat(v, w, d);
    if (!a[1].isNil()) {
      double wd = num(a, 1, "STR");
      // The negated range test rejects NaN too, before the cast to int.
      if (!(wd >= 1 && wd <= 1024)) argError("STR", {a[0], a[1]});
      w = static_cast<int>(wd);
      d = a[2].isNil() ? 0 : static_cast<int>(std::max(0.0, std::min(30.0, num(a, 2, "STR"))));
    } else if (!a[2].isNil()) {
      d = static_cast<int>(std::max(0.0, std::min(30.0, num(a, 2, "STR"))));
      // Ten places hold numbers up to 9999999999 and down to -999999999, since the minus sign
      // takes one; beyond that 20 are used. The point and decimals are added, so 1.5 with 2
      // decimals gets 10 + 3 = 13.
      w = (v.number() >= 1e10 || v.number() <= -1e9 ? 20 : 10) + (d > 0 ? d + 1 : 0);
    }
    return Value(strNumber(v.number(), w, d));
  });
  reg("VAL", [](Args& a) { return val(text(a, 0, "VAL")); });
  reg("ABS", [](Args& a) {
    double n = num(a, 0, "ABS");
    return Value(std::fabs(n), a[0].width(), a[0].decimals());
  });
  // Cuts towards zero: -1.7 gives -1.
  reg("INT", [](Args& a) { return integer(std::trunc(num(a, 0, "INT"))); });
  reg("ROUND", [](Args& a) {
    int d = decimalsArg(a, 1, "ROUND", 0);
    // A negative count of decimals goes to xround() as it is, but the result never carries fewer
    // than 0 decimals.
    return Value(xround(num(a, 0, "ROUND"), d), -1, std::max(d, 0));
  });
  reg("XROUND", [](Args& a) {
    int d = decimalsArg(a, 1, "XROUND", 0);
    return Value(xround(num(a, 0, "XROUND"), d), -1, std::max(d, 0));
  });
  reg("EQ", [](Args& a) { return compareRounded(a, "EQ", 0); });
  reg("GT", [](Args& a) { return compareRounded(a, "GT", 1); });
  reg("GE", [](Args& a) { return compareRounded(a, "GE", 2); });
  reg("MOD", [](Args& a) {
    double x = num(a, 0, "MOD"), y = num(a, 1, "MOD");
    // Division by zero does not go through argError(): substituteOrRaise() may supply a value,
    // which then becomes the result of MOD.
    if (y == 0) {
      auto e = std::make_shared<ErrorObject>();
      e->genCode = EG_ZERODIV;
      e->subCode = 1341;
      e->description = "Dzielenie przez zero"_cp;
      e->operation = "MOD";
      e->args = {a[0], a[1]};
      return substituteOrRaise(std::move(e));
    }
    // The result takes the sign of the divisor.
    double r = std::fmod(x, y);
    // fmod() follows the sign of the dividend, so the divisor is added when the signs differ: for
    // -7 and 3, -1 becomes 2; for 7 and -3, 1 becomes -2.
    if (r != 0 && ((r < 0) != (y < 0))) r += y;
    return Value(r == 0 ? 0.0 : r, -1, std::max(a[0].decimals(), a[1].decimals()));
  });
  // Makes both functions from one body. The chosen argument is returned itself, so a number keeps
  // its width and decimals.
  auto maxMin = [](bool isMax) {
    return [isMax](Args& a) {
      const char* fn = isMax ? "MAX" : "MIN";
      const Value &x = a[0], &y = a[1];
      if (x.type() != y.type() || !(x.isNumber() || x.isDate())) argError(fn, {x, y});
      bool firstBigger = x.isNumber() ? x.number() >= y.number() : x.date().jd >= y.date().jd;
      // For MIN of 2 and 5 firstBigger is false and equals isMax, so the first is taken. On a tie
      // MAX returns the first argument and MIN the second.
      return firstBigger == isMax ? x : y;
    };
  };
  reg("MAX", maxMin(true));
  reg("MIN", maxMin(false));

  // Texts
  reg("LEN", [](Args& a) {
    if (a[0].isText()) return integer(static_cast<double>(a[0].text().size()));
    if (ArrayPtr p = a[0].array()) return integer(static_cast<double>(p->items.size()));
    argError("LEN", {a[0]});
  });
  reg("SUBSTR", [](Args& a) {
    const std::string& s = text(a, 0, "SUBSTR");
    double start = num(a, 1, "SUBSTR");
    std::size_t from;
    // Positions count from 1 and negative ones from the end: -2 in "ABCDE" gives from = 5 - 2 = 3,
    // thus "DE". `from` never exceeds the size, beyond which substr() would throw.
    if (start > 0) from = count(start - 1, s.size());
    else if (start < 0) from = s.size() - count(-start, s.size());
    else from = 0;
    std::size_t n = a[2].isNil() ? s.size() : count(num(a, 2, "SUBSTR"), s.size());
    return Value(s.substr(from, n));
  });
  reg("LEFT", [](Args& a) {
    const std::string& s = text(a, 0, "LEFT");
    return Value(s.substr(0, count(num(a, 1, "LEFT"), s.size())));
  });
  reg("RIGHT", [](Args& a) {
    const std::string& s = text(a, 0, "RIGHT");
    // The clamped length keeps the subtraction below from wrapping around; a length of 0 or less
    // gives an empty text.
    std::size_t n = count(num(a, 1, "RIGHT"), s.size());
    return Value(s.substr(s.size() - n));
  });
  reg("UPPER", [](Args& a) { return Value(upper(text(a, 0, "UPPER"))); });
  reg("LOWER", [](Args& a) { return Value(lower(text(a, 0, "LOWER"))); });
  reg("TRIM", [](Args& a) { return Value(rtrim(text(a, 0, "TRIM"))); });
  reg("RTRIM", [](Args& a) { return Value(rtrim(text(a, 0, "RTRIM"))); });
  reg("LTRIM", [](Args& a) { return Value(ltrim(text(a, 0, "LTRIM"))); });
  reg("ALLTRIM", [](Args& a) { return Value(ltrim(rtrim(text(a, 0, "ALLTRIM")))); });
  reg("PADR", [](Args& a) { return pad(a, "PADR", 1); });
  reg("PADL", [](Args& a) { return pad(a, "PADL", -1); });
  reg("PADC", [](Args& a) { return pad(a, "PADC", 0); });
  reg("SPACE", [](Args& a) {
    double n = num(a, 0, "SPACE");
    // Tested before count(), which would silently shorten the text to the limit instead of
    // reporting it.
    if (n > static_cast<double>(kMaxText)) textOverflow("SPACE");
    return Value(std::string(count(n, kMaxText), ' '));
  });
  reg("REPLICATE", [](Args& a) {
    const std::string& s = text(a, 0, "REPLICATE");
    double n = num(a, 1, "REPLICATE");
    // The product is formed in doubles, where a huge count cannot wrap around as it could in
    // size_t, and before anything is allocated. An empty text passes with any count.
    if (!s.empty() && n * static_cast<double>(s.size()) > static_cast<double>(kMaxText)) textOverflow("REPLICATE");
    std::size_t k = count(n, kMaxText);
    std::string out;
    if (!s.empty()) {
      out.reserve(s.size() * k);
      for (std::size_t i = 0; i < k; ++i) out += s;
    }
    return Value(std::move(out));
  });
  reg("AT", [](Args& a) {
    const std::string &sub = text(a, 0, "AT"), &s = text(a, 1, "AT");
    // find() reports an empty text at the very start, which would come out as position 1; here it
    // counts as not found.
    if (sub.empty()) return integer(0);
    std::size_t p = s.find(sub);
    return integer(p == std::string::npos ? 0 : static_cast<double>(p + 1));
  });
  reg("RAT", [](Args& a) {
    const std::string &sub = text(a, 0, "RAT"), &s = text(a, 1, "RAT");
    // For an empty text rfind() would report the end of `s`, giving its length plus one.
    if (sub.empty()) return integer(0);
    std::size_t p = s.rfind(sub);
    return integer(p == std::string::npos ? 0 : static_cast<double>(p + 1));
  });
  // How often a text occurs in another, the search going on after each
  // occurrence; an optional count of leading characters is passed over.
  reg("NUMAT", [](Args& a) {
    const std::string &sub = text(a, 0, "NUMAT"), &s = text(a, 1, "NUMAT");
    std::size_t pos = count(numOr(a, 2, "NUMAT", 0), s.size());
    double n = 0;
    // The search resumes behind the hit, so overlaps do not count: "AA" occurs twice in "AAAA". An
    // empty text would match without advancing and loop forever.
    if (!sub.empty())
      for (std::size_t hit; (hit = s.find(sub, pos)) != std::string::npos; pos = hit + sub.size()) ++n;
    return integer(n);
  });
  // Replaces from occurrence `start` on, at most `limit` times: "aXbXc" with "X", "-" and start 2
  // gives "aXb-c".
  reg("STRTRAN", [](Args& a) {
    const std::string &s = text(a, 0, "STRTRAN"), &find = text(a, 1, "STRTRAN");
    std::string repl = a[2].isNil() ? std::string() : text(a, 2, "STRTRAN");
    double startD = numOr(a, 3, "STRTRAN", 1);
    std::size_t start = startD < 1 ? 1 : count(startD, s.size() + 1);
    // There cannot be more than s.size() occurrences, so s.size() + 1 stands for no limit.
    std::size_t limit = a[4].isNil() ? s.size() + 1 : count(num(a, 4, "STRTRAN"), s.size() + 1);
    // An empty search text would never move `pos` forward, so the loop must not start with one.
    if (find.empty()) return Value(s);
    std::string out;
    std::size_t pos = 0, seen = 0, done = 0;
    for (;;) {
      std::size_t hit = s.find(find, pos);
      if (hit == std::string::npos) break;
      ++seen;
      if (seen >= start && done < limit) {
        out.append(s, pos, hit - pos);
        out += repl;
        ++done;
        // Checked at each replacement, so an oversized result stops early instead of being built
        // in full.
        if (out.size() > kMaxText) textOverflow("STRTRAN");
      } else {
        // A skipped occurrence is copied together with the text before it.
        out.append(s, pos, hit - pos + find.size());
      }
      pos = hit + find.size();
    }
    out.append(s, pos, std::string::npos);
    return Value(std::move(out));
  });
  reg("STUFF", [](Args& a) {
    const std::string& s = text(a, 0, "STUFF");
    double st = num(a, 1, "STUFF");
    std::size_t from = st < 1 ? 0 : count(st - 1, s.size());
    // Limited to what follows `from`, so the tail's start stays inside the text: "ABCDE" with 2, 3
    // and "x" gives "AxE".
    std::size_t del = count(num(a, 2, "STUFF"), s.size() - from);
    std::string ins = a[3].isNil() ? std::string() : text(a, 3, "STUFF");
    return Value(s.substr(0, from) + ins + s.substr(from + del));
  });
  reg("CHR", [](Args& a) {
    double n = num(a, 0, "CHR");
    // Reduced modulo 256 while still a double, because a large number would not fit the cast. The
    // remainder keeps its sign: -1 ends up as 255, and 321 as 65.
    long long k = std::isfinite(n) ? static_cast<long long>(std::fmod(std::trunc(n), 256.0)) : 0;
    if (k < 0) k += 256;
    return Value(std::string(1, static_cast<char>(k)));
  });
  reg("ASC", [](Args& a) {
    const std::string& s = text(a, 0, "ASC");
    // Read as unsigned, so that bytes above 127 do not come out negative.
    return integer(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
  });
  // Turns a value into one that sorts in the opposite order, for descending keys. A date becomes a
  // negative number, so its type changes.
  reg("DESCEND", [](Args& a) {
    const Value& v = a[0];
    switch (v.type()) {
      case Type::Text: {
        std::string s = v.text();
        // Byte 1 becomes 255 and 255 becomes 1, while 0 stays 0. Applying it twice restores the
        // text.
        for (char& c : s) c = static_cast<char>((256 - static_cast<unsigned char>(c)) & 0xFF);
        return Value(std::move(s));
      }
      case Type::Number: return Value(v.number() == 0 ? 0.0 : -v.number(), v.width(), v.decimals());
      case Type::Date: return integer(-static_cast<double>(v.date().jd));
      case Type::Logical: return Value(!v.logical());
      default: return Value();
    }
  });
  reg("TRANSFORM", [](Args& a) {
    std::string pic = a[1].isNil() ? std::string() : text(a, 1, "TRANSFORM");
    return Value(transform(a[0], pic));
  });

  // Any value
  reg("EMPTY", [](Args& a) { return Value(a[0].empty()); });
  reg("VALTYPE", [](Args& a) { return Value(std::string(1, a[0].typeLetter())); });
  reg("TYPE", [](Args& a) { return Value(typeOf(text(a, 0, "TYPE"))); }, FnNone);
  // Both branches arrive as values already; the function only picks one. The condition must be
  // logical, with no conversion from other types.
  reg("IIF", [](Args& a) {
    if (!a[0].isLogical()) argError("IIF", {a[0]});
    return a[0].logical() ? a[1] : a[2];
  });

  // Arrays and blocks
  reg("ARRAY", [](Args& a) {
    // One budget for the whole call, so all dimensions together stay within kMaxArray items.
    std::size_t budget = kMaxArray;
    return makeArray(a, 0, budget);
  });
  reg("AADD", [](Args& a) {
    ArrayPtr p = array(a, 0, "AADD");
    // Checked before the push, so a refused call leaves the array unchanged. The result is the
    // added value, not the array.
    if (p->items.size() >= kMaxArray) raise(EG_LIMIT, "Zbyt duża tablica"_cp, "AADD");
    p->items.push_back(a[1]);
    return a[1];
  }, FnNone);
  reg("ASIZE", [](Args& a) {
    ArrayPtr p = array(a, 0, "ASIZE");
    double n = num(a, 1, "ASIZE");
    // Tested first, since count() would quietly clamp to the limit. A negative size empties the
    // array.
    if (n > static_cast<double>(kMaxArray)) raise(EG_LIMIT, "Zbyt duża tablica"_cp, "ASIZE");
    p->items.resize(count(n, kMaxArray));
    return a[0];
  }, FnNone);
  reg("ACLONE", [](Args& a) {
    // Anything but an array gives an empty Value instead of an error.
    if (!a[0].isArray()) return Value();
    return cloneArray(a[0], 0);
  });
  reg("AEVAL", [](Args& a) {
    ArrayPtr p = array(a, 0, "AEVAL");
    BlockPtr b = a[1].block();
    if (!b) argError("AEVAL", {a[0], a[1]});
    std::size_t from, to;
    range(a, p->items.size(), "AEVAL", from, to);
    // The block may shrink the array while the loop runs, so its size is tested again each turn.
    // Items it appends are not visited, as `to` is fixed beforehand.
    for (std::size_t i = from; i < to && i < p->items.size(); ++i) {
      Args args{p->items[i], integer(static_cast<double>(i + 1))};
      b->call(args);
    }
    return a[0];
  }, FnNone);
  reg("ASCAN", [](Args& a) {
    ArrayPtr p = array(a, 0, "ASCAN");
    std::size_t from, to;
    range(a, p->items.size(), "ASCAN", from, to);
    const Value& x = a[1];
    BlockPtr b = x.block();
    for (std::size_t i = from; i < to && i < p->items.size(); ++i) {
      // A copy, because the block may resize the array and leave a reference into it dangling.
      Value item = p->items[i];
      bool hit;
      if (b) {
        Args args{item, integer(static_cast<double>(i + 1))};
        Value r = b->call(args);
        // Only a logical true counts as a hit; a block returning some other type never matches.
        hit = r.isLogical() && r.logical();
      } else {
        // Types are compared first, so an array of mixed values can be searched with items of
        // another type simply passed over.
        hit = item.type() == x.type() && looseEquals(item, x);
      }
      if (hit) return integer(static_cast<double>(i + 1));
    }
    return integer(0);
  });
  reg("EVAL", [](Args& a) {
    BlockPtr b = a[0].block();
    if (!b) argError("EVAL", {a[0]});
    Args rest;
    rest.reserve(a.size());
    // Slot 0 stays unused, because the first argument is the block itself; this keeps the indexes
    // equal to those of `a`.
    std::vector<Value> locals(a.size());  // storage of by-reference arguments; never reallocated
    for (std::size_t i = 1; i < a.size(); ++i) {
      if (a.byRef(i)) {
        locals[i] = a[i];
        rest.pushRef(&locals[i]);
      } else {
        rest.push(a[i]);
      }
    }
    Value r = b->call(rest);
    // The block worked on the copies in `locals`, so whatever it assigned to by-reference
    // arguments is carried back to the caller here, after the call.
    for (std::size_t i = 1; i < a.size(); ++i)
      if (a.byRef(i)) a.set(i, locals[i]);
    return r;
  }, FnNone);
}

}  // namespace zux::eval::detail
