// The compiled expressions' runtime rules: the settings, the text collation and
// comparisons, the binary operators with their errors, and the small public
// pieces of the expression interface. It parses nothing and builds no node; the
// parser is compiler_parse.cpp, the nodes compiler_internal.hpp and the key
// joins compiler_keys.cpp.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

#include "platform/eval/compiler_internal.hpp"

namespace zux::eval {

using namespace zux::literals;

// One object for the whole process, built on first use and handed out by reference: a change to
// `exact` or `decimals` shows in the next comparison or division.
Settings& settings() {
  static Settings s;
  return s;
}

namespace compiled {
std::atomic<DataProvider*> g_provider{nullptr};
}  // namespace compiled

namespace {
// Null means plain byte order; otherwise a table indexed by the unsigned byte, so it needs an
// entry for each of the 256 values.
std::atomic<const uint8_t*> g_weights{nullptr};
}  // namespace

using compiled::g_provider;

// Only the pointer is kept, so the table must outlive its use here. The release store pairs with
// the acquire load in compareText(), which makes a table filled before this call visible to other
// threads.
void setCollation(const uint8_t* weights) { g_weights.store(weights, std::memory_order_release); }

// The provider is not owned. With null, bare names resolve to variables only, and alias references
// raise EG_NOALIAS.
void setDataProvider(DataProvider* p) { g_provider.store(p, std::memory_order_release); }
DataProvider* dataProvider() { return g_provider.load(std::memory_order_acquire); }

namespace detail {

// Gives -1, 0 or 1. With `exact` off the result is not symmetric: "ABC" against "AB" is 0, but
// "AB" against "ABC" is -1, and an empty right operand equals any text. Swapping the operands
// therefore changes answers.
int compareText(const std::string& a, const std::string& b, bool exact) {
  std::size_t n = std::min(a.size(), b.size());
  if (const uint8_t* w = g_weights.load(std::memory_order_acquire)) {
    for (std::size_t i = 0; i < n; ++i) {
      auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x != y) {
        if (w[x] != w[y]) return w[x] < w[y] ? -1 : 1;
        // The tie is settled at this position, before later characters are looked at, so two
        // different bytes never count as equal.
        return x < y ? -1 : 1;  // equal weights: byte order decides
      }
    }
  } else {
    // memcmp compares unsigned bytes, as the casts in the weighted branch do, so letters above 127
    // sort after ASCII.
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
  }
  // From here the first n bytes are known to be the same; only the tails differ.
  if (a.size() == b.size()) return 0;
  if (exact) {
    // Trailing blanks do not count.
    bool leftLonger = a.size() > b.size();
    const std::string& longer = leftLonger ? a : b;
    for (std::size_t i = n; i < longer.size(); ++i)
      if (longer[i] != ' ') {
        // The first non-blank in the tail is weighed against a blank by byte code, not by the
        // table. For "AB" against "AB" plus a tab, the tab is below a blank, so the longer text is
        // the smaller and the result is 1.
        bool above = static_cast<unsigned char>(longer[i]) > ' ';
        return above == leftLonger ? 1 : -1;
      }
    return 0;
  }
  // Not exact: equal once the right operand is used up.
  return b.size() < a.size() ? 0 : -1;
}

bool looseEquals(const Value& a, const Value& b) {
  // NIL is settled before the type check, so comparing it with another type answers false instead
  // of raising an error.
  if (a.isNil() || b.isNil()) return a.isNil() && b.isNil();
  if (a.type() != b.type()) argError("=", {a, b}, 1071);
  switch (a.type()) {
    case Type::Text: return compareText(a.text(), b.text(), settings().exact) == 0;
    case Type::Number: return a.number() == b.number();
    case Type::Date: return a.date() == b.date();
    case Type::Logical: return a.logical() == b.logical();
    default: return a.exactlyEquals(b);
  }
}

}  // namespace detail

namespace compiled {

const char* opName(Op op) {
  switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::Mod: return "%";
    case Op::Pow: return "**";
    case Op::Eq: return "=";
    case Op::ExactEq: return "==";
    case Op::Ne: return "<>";
    case Op::Lt: return "<";
    case Op::Le: return "<=";
    case Op::Gt: return ">";
    case Op::Ge: return ">=";
    case Op::In: return "$";
  }
  return "?";
}

namespace {

// A negative count of decimals gives way to a known one: -1 and 2 give 2.
int maxDec(const Value& a, const Value& b) { return std::max(a.decimals(), b.decimals()); }

Value number(double n, int dec) {
  // Negative zero also equals 0, so this drops its sign.
  if (n == 0) n = 0.0;
  return Value(n, -1, dec);
}

Value zeroDivide(Op op, const Value& a, const Value& b) {
  auto e = std::make_shared<ErrorObject>();
  e->genCode = EG_ZERODIV;
  e->subCode = op == Op::Mod ? 1341 : 1340;
  e->description = "Dzielenie przez zero"_cp;
  e->operation = opName(op);
  e->args = {a, b};
  // When this returns instead of raising, the substitute becomes the value of the division.
  return detail::substituteOrRaise(std::move(e));
}

int compareValues(Op op, const Value& a, const Value& b) {
  // The code follows the order of Op: Lt 1073, Le 1074, Gt 1075, Ge 1076. Reordering the enum
  // would change the reported numbers.
  if (a.type() != b.type()) argError(opName(op), {a, b}, 1073 + static_cast<int>(op) - static_cast<int>(Op::Lt));
  switch (a.type()) {
    case Type::Text: return detail::compareText(a.text(), b.text(), settings().exact);
    case Type::Number: return a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
    case Type::Date: return a.date().jd < b.date().jd ? -1 : a.date().jd > b.date().jd ? 1 : 0;
    case Type::Logical: return int(a.logical()) - int(b.logical());
    default: argError(opName(op), {a, b}, 1073);
  }
}

}  // namespace

// `a` is taken by value so that a moved-in text can be extended in place. Cases have no break:
// each ends in a return or in argError(), which must not come back.
Value binary(Op op, Value a, const Value& b) {
  switch (op) {
    case Op::Add:
      if (a.isText() && b.isText()) {
        if (a.text().size() + b.text().size() > detail::kMaxText) detail::textOverflow("+");
        a.textRef() += b.text();
        return a;
      }
      if (a.isNumber() && b.isNumber()) return number(a.number() + b.number(), maxDec(a, b));
      // The fraction of a day is cut off, not rounded: adding 1.9 moves the date by one day.
      if (a.isDate() && b.isNumber()) return Value(Date{static_cast<int32_t>(a.date().jd + static_cast<long long>(b.number()))});
      if (a.isNumber() && b.isDate()) return Value(Date{static_cast<int32_t>(b.date().jd + static_cast<long long>(a.number()))});
      argError("+", {a, b}, 1081);
    case Op::Sub:
      if (a.isText() && b.isText()) {
        // Trailing blanks of the left text move to the end of the result.
        std::string s = a.text();
        // "AB  " minus "CD" keeps 2 characters, counts 2 blanks and gives "ABCD  ". An all-blank
        // left text finds nothing and keeps 0.
        std::size_t keep = s.find_last_not_of(' ');
        keep = keep == std::string::npos ? 0 : keep + 1;
        std::size_t blanks = s.size() - keep;
        if (s.size() + b.text().size() > detail::kMaxText) detail::textOverflow("-");
        s.resize(keep);
        s += b.text();
        s.append(blanks, ' ');
        return Value(std::move(s));
      }
      if (a.isNumber() && b.isNumber()) return number(a.number() - b.number(), maxDec(a, b));
      if (a.isDate() && b.isNumber()) return Value(Date{static_cast<int32_t>(a.date().jd - static_cast<long long>(b.number()))});
      if (a.isDate() && b.isDate()) return Value(static_cast<double>(a.date().jd - b.date().jd), -1, 0);
      argError("-", {a, b}, 1082);
    case Op::Mul:
      // Decimals add up, to at most 16: 2 and 3 give 5. If either is negative, the result has -1.
      if (a.isNumber() && b.isNumber())
        return number(a.number() * b.number(), a.decimals() < 0 || b.decimals() < 0 ? -1 : std::min(a.decimals() + b.decimals(), 16));
      argError("*", {a, b}, 1083);
    case Op::Div:
      if (a.isNumber() && b.isNumber()) {
        if (b.number() == 0) return zeroDivide(op, a, b);
        return number(a.number() / b.number(), settings().decimals);
      }
      argError("/", {a, b}, 1084);
    case Op::Mod:
      if (a.isNumber() && b.isNumber()) {
        if (b.number() == 0) return zeroDivide(op, a, b);
        // The remainder takes the sign of the dividend: -7 % 3 is -1.
        return number(std::fmod(a.number(), b.number()), maxDec(a, b));
      }
      argError("%", {a, b}, 1085);
    case Op::Pow:
      if (a.isNumber() && b.isNumber()) return number(std::pow(a.number(), b.number()), settings().decimals);
      argError("**", {a, b}, 1088);
    case Op::Eq: return Value(detail::looseEquals(a, b));
    case Op::Ne: return Value(!detail::looseEquals(a, b));
    case Op::ExactEq:
      if (a.isNil() || b.isNil()) return Value(a.isNil() && b.isNil());
      if (a.type() != b.type()) argError("==", {a, b}, 1070);
      return Value(a.exactlyEquals(b));
    // The four orderings inherit the rule for `exact` off: "ABC" <= "AB" is true and "ABC" > "AB"
    // is false.
    case Op::Lt: return Value(compareValues(op, a, b) < 0);
    case Op::Le: return Value(compareValues(op, a, b) <= 0);
    case Op::Gt: return Value(compareValues(op, a, b) > 0);
    case Op::Ge: return Value(compareValues(op, a, b) >= 0);
    case Op::In:
      // find() would locate an empty text at 0, hence the separate test. The search matches bytes,
      // ignoring collation and `exact`.
      if (a.isText() && b.isText()) return Value(!a.text().empty() && b.text().find(a.text()) != std::string::npos);
      argError("$", {a, b}, 1109);
  }
  return Value();
}

}  // namespace compiled

using compiled::put;

bool Expr::evalText(TextBuffer& out, Value& other) const {
  // Evaluated before the clear, so an error raised here leaves `out` as it was.
  Value v = eval();
  out.clear();
  if (!v.isText()) {
    other = std::move(v);
    return false;
  }
  put(out, v.text());
  return true;
}

char* TextBuffer::grow(std::size_t n) {
  // At least doubling keeps repeated appends cheap: with 250 used of 256, asking for 10 gives 512.
  // The resize may move the storage, so pointers obtained earlier are no longer valid.
  store_.resize(std::max({size_ + n, 2 * store_.size(), std::size_t(256)}));
  char* p = store_.data() + size_;
  size_ += n;
  return p;
}

Value FieldView::value() const {
  switch (type) {
    case Type::Text: return Value(text);
    case Type::Number: return Value(number, width, decimals);
    case Type::Date: return Value(date);
    case Type::Logical: return Value(logical);
    default: return Value();
  }
}

}  // namespace zux::eval
