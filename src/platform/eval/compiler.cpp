// The expression compiler: a text is parsed once into a tree of nodes that evaluate
// themselves; field look-ups and function entries are resolved once and cached.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

#include "platform/eval/format.hpp"
#include "platform/eval/internal.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"

namespace zux::eval {

using namespace zux::literals;

Settings& settings() {
  static Settings s;
  return s;
}

namespace {
std::atomic<DataProvider*> g_provider{nullptr};
std::atomic<const uint8_t*> g_weights{nullptr};
}  // namespace

void setCollation(const uint8_t* weights) { g_weights.store(weights, std::memory_order_release); }

void setDataProvider(DataProvider* p) { g_provider.store(p, std::memory_order_release); }
DataProvider* dataProvider() { return g_provider.load(std::memory_order_acquire); }

namespace detail {

int compareText(const std::string& a, const std::string& b, bool exact) {
  std::size_t n = std::min(a.size(), b.size());
  if (const uint8_t* w = g_weights.load(std::memory_order_acquire)) {
    for (std::size_t i = 0; i < n; ++i) {
      auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x != y) {
        if (w[x] != w[y]) return w[x] < w[y] ? -1 : 1;
        return x < y ? -1 : 1;  // equal weights: byte order decides
      }
    }
  } else {
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  if (exact) {
    // Trailing blanks do not count.
    bool leftLonger = a.size() > b.size();
    const std::string& longer = leftLonger ? a : b;
    for (std::size_t i = n; i < longer.size(); ++i)
      if (longer[i] != ' ') {
        bool above = static_cast<unsigned char>(longer[i]) > ' ';
        return above == leftLonger ? 1 : -1;
      }
    return 0;
  }
  // Not exact: equal once the right operand is used up.
  return b.size() < a.size() ? 0 : -1;
}

bool looseEquals(const Value& a, const Value& b) {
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

namespace {

using detail::argError;

// ---------------------------------------------------------------------------
// Evaluation context: the parameters of the code blocks being run.

struct Env {
  std::shared_ptr<Env> parent;
  std::vector<Value> slots;
};

struct Ctx {
  std::shared_ptr<Env> env;
};

struct Node {
  std::size_t pos = 0;
  virtual ~Node() = default;
  virtual Value eval(Ctx& c) const = 0;
  virtual bool assignable() const { return false; }
  virtual void assign(Ctx&, Value) const {}
  // The storage behind the node for a by-reference argument, or null; `keep` holds
  // what must stay alive while the storage is used (the array of an element).
  virtual Value* ref(Ctx&, std::vector<ArrayPtr>& keep) const { return nullptr; }
  // The value eval() gives, a text written on the end of `out` (true), any other
  // value put in `other` (false): for keys written into room their caller keeps.
  virtual bool text(Ctx& c, TextBuffer& out, Value& other) const;
};
using NodeP = std::shared_ptr<Node>;

// A text being joined (an index key): written into room on the stack and made
// a value once, at its final length; a longer one goes on in a string.
class KeyText {
 public:
  KeyText() = default;
  KeyText(const KeyText&) = delete;
  KeyText& operator=(const KeyText&) = delete;
  // Room for n more characters, which the caller writes.
  char* room(std::size_t n) {
    if (n <= kSmall - size_) {
      char* p = small_ + size_;
      size_ += n;
      return p;
    }
    return grow(n);
  }
  std::size_t size() const { return spilled_ ? big_.size() : size_; }
  Value value() { return spilled_ ? Value(std::move(big_)) : Value(std::string_view(small_, size_)); }

 private:
  [[gnu::noinline]] char* grow(std::size_t n) {
    if (!spilled_) {
      big_.assign(small_, size_);
      spilled_ = true;
      size_ = kSmall;  // from now on every piece goes to the string
    }
    std::size_t at = big_.size();
    big_.resize(at + n);
    return big_.data() + at;
  }
  static constexpr std::size_t kSmall = 192;
  std::size_t size_ = 0;
  bool spilled_ = false;
  char small_[kSmall];
  std::string big_;
};

// A piece put on the end of a text being joined, on the stack or in kept room.
template <class Out>
[[gnu::always_inline]] inline void put(Out& out, std::string_view s) {
  copyShort(out.room(s.size()), s.data(), s.size());
}

// What was joined from `base` on, as a value.
Value joined(KeyText& out, std::size_t) { return out.value(); }
Value joined(TextBuffer& out, std::size_t base) { return Value(out.view().substr(base)); }

// A value put on the end of `out` when it is text, else given in `other`.
bool putText(Value&& v, TextBuffer& out, Value& other) {
  if (!v.isText()) {
    other = std::move(v);
    return false;
  }
  put(out, v.text());
  return true;
}

// The same of a field as the provider shows it.
bool putText(const FieldView& f, TextBuffer& out, Value& other) {
  if (f.type != Type::Text) {
    other = f.value();
    return false;
  }
  put(out, f.text);
  return true;
}

bool Node::text(Ctx& c, TextBuffer& out, Value& other) const { return putText(eval(c), out, other); }

// ---------------------------------------------------------------------------
// Field look-up cached per node by (area, layout stamp).

class FieldCache {
 public:
  // Field position in the area; 0 when the area has no such field. Asked for
  // every field of every key evaluated: kept in the caller.
  [[gnu::always_inline]] int lookup(DataProvider* dp, int area, const std::string& name) const {
    uint32_t stamp = static_cast<uint32_t>(dp->layoutStamp(area));
    return lookup(dp, area, stamp, tag(area, stamp), name);
  }
  // What a kept position of this area and layout is kept with; never matched
  // for an area the cache cannot hold.
  static uint64_t tag(int area, uint32_t stamp) {
    if (area <= 0 || area >= 0x8000) return 0;
    return (static_cast<uint64_t>(stamp) << 32) | kValid | (static_cast<uint64_t>(area) << 16);
  }
  // The same with the area's layout stamp already asked and its tag worked out.
  [[gnu::always_inline]] int lookup(DataProvider* dp, int area, uint32_t stamp, uint64_t want,
                                    const std::string& name) const {
    uint64_t c = cache_.load(std::memory_order_relaxed);
    if ((c & ~uint64_t{0xFFFF}) == want) {
      int pos = static_cast<int>(c & 0xFFFF);
      return pos == 0xFFFF ? 0 : pos;
    }
    return miss(dp, area, name, stamp);
  }

 private:
  [[gnu::noinline]] int miss(DataProvider* dp, int area, const std::string& name, uint32_t stamp) const {
    int pos = dp->fieldPos(area, name);
    if (area > 0 && area < 0x8000 && pos >= 0 && pos < 0xFFFF) {
      uint64_t p = pos > 0 ? static_cast<uint64_t>(pos) : 0xFFFF;
      cache_.store((static_cast<uint64_t>(stamp) << 32) | kValid | (static_cast<uint64_t>(area) << 16) | p,
                   std::memory_order_relaxed);
    }
    return pos > 0 ? pos : 0;
  }
  static constexpr uint64_t kValid = 1u << 31;
  mutable std::atomic<uint64_t> cache_{0};
};

[[noreturn]] void noField(const std::string& name) { raise(EG_NOVAR, "Pole nie istnieje"_cp, name); }

// ---------------------------------------------------------------------------
// Nodes

struct Literal final : Node {
  Value v;
  explicit Literal(Value x) : v(std::move(x)) {}
  Value eval(Ctx&) const override { return v; }
};

// The provider, its current area and that area's layout, asked once for the
// bare names of one key: reading fields and variables selects no other area and
// opens no other table, so they hold until something else runs in between.
struct AreaNow {
  DataProvider* dp = nullptr;
  int area = 0;
  uint32_t stamp = 0;
  uint64_t tag = 0;  // the field cache's for the area and layout
  bool known = false;
  void learn() {
    dp = g_provider.load(std::memory_order_acquire);
    area = dp ? dp->currentArea() : 0;
    if (area > 0) {
      stamp = static_cast<uint32_t>(dp->layoutStamp(area));
      tag = FieldCache::tag(area, stamp);
    }
    known = true;
  }
};

// A bare name: a field of the current area wins over a variable.
struct NameRef final : Node {
  std::string field, var;
  FieldCache cache;
  [[gnu::always_inline]] Value read(AreaNow& now) const {
    if (!now.known) now.learn();
    if (now.area > 0)
      if (int pos = cache.lookup(now.dp, now.area, now.stamp, now.tag, field)) return now.dp->fieldGet(now.area, pos);
    return detail::getVar(var);
  }
  // The field as the provider shows it; false when the name is no field or the
  // provider does not show it so (read() gives it then).
  [[gnu::always_inline]] bool view(AreaNow& now, FieldView& f) const {
    if (!now.known) now.learn();
    if (now.area > 0)
      if (int pos = cache.lookup(now.dp, now.area, now.stamp, now.tag, field)) return now.dp->fieldView(now.area, pos, f);
    return false;
  }
  Value eval(Ctx&) const override {
    AreaNow now;
    return read(now);
  }
  bool text(Ctx& c, TextBuffer& out, Value& other) const override;
  bool assignable() const override { return true; }
  void assign(Ctx&, Value v) const override {
    if (DataProvider* dp = g_provider.load(std::memory_order_acquire)) {
      int area = dp->currentArea();
      if (area > 0)
        if (int pos = cache.lookup(dp, area, field)) return dp->fieldPut(area, pos, v);
    }
    detail::setVar(var, std::move(v));
  }
  Value* ref(Ctx&, std::vector<ArrayPtr>&) const override {
    Value* p = detail::findVar(var);
    if (!p) {
      detail::setVar(var, Value());
      p = detail::findVar(var);
    }
    return p;
  }
};

// FIELD->X (alias empty) or ALIAS->X.
struct FieldRef final : Node {
  std::string alias, field;
  FieldCache cache;
  int area(DataProvider*& dp) const {
    dp = g_provider.load(std::memory_order_acquire);
    if (!dp) raise(EG_NOALIAS, "Brak otwartego obszaru"_cp, alias.empty() ? field : alias);
    int a = alias.empty() ? dp->currentArea() : dp->areaOf(alias);
    if (a <= 0) raise(EG_NOALIAS, alias.empty() ? "Brak otwartego obszaru"_cp : "Nieznany alias"_cp, alias.empty() ? field : alias);
    return a;
  }
  Value eval(Ctx&) const override {
    DataProvider* dp;
    int a = area(dp);
    int pos = cache.lookup(dp, a, field);
    if (!pos) noField(field);
    return dp->fieldGet(a, pos);
  }
  // The field as the provider shows it; false when it does not (eval() gives it then).
  bool view(FieldView& f) const {
    DataProvider* dp;
    int a = area(dp);
    int pos = cache.lookup(dp, a, field);
    if (!pos) noField(field);
    return dp->fieldView(a, pos, f);
  }
  bool text(Ctx& c, TextBuffer& out, Value& other) const override;
  bool assignable() const override { return true; }
  void assign(Ctx&, Value v) const override {
    DataProvider* dp;
    int a = area(dp);
    int pos = cache.lookup(dp, a, field);
    if (!pos) noField(field);
    dp->fieldPut(a, pos, v);
  }
};

// M->X, MEMVAR->X: a variable only.
struct VarRef : Node {
  std::string var;
  Value eval(Ctx&) const override { return detail::getVar(var); }
  bool assignable() const override { return true; }
  void assign(Ctx&, Value v) const override { detail::setVar(var, std::move(v)); }
  Value* ref(Ctx&, std::vector<ArrayPtr>&) const override {
    Value* p = detail::findVar(var);
    if (!p) {
      detail::setVar(var, Value());
      p = detail::findVar(var);
    }
    return p;
  }
};

// ALIAS->(expression): the expression runs with the alias's area selected.
struct AliasExpr : Node {
  std::string alias;
  NodeP inner;
  Value eval(Ctx& c) const override {
    DataProvider* dp = g_provider.load(std::memory_order_acquire);
    if (!dp) raise(EG_NOALIAS, "Nieznany alias"_cp, alias);
    int a = dp->areaOf(alias);
    if (a <= 0) raise(EG_NOALIAS, "Nieznany alias"_cp, alias);
    int old = dp->currentArea();
    dp->selectArea(a);
    os::ScopeGuard restore([dp, old] { dp->selectArea(old); });
    return inner->eval(c);
  }
};

// A parameter of an enclosing code block.
struct LocalRef : Node {
  int level = 0, index = 0;
  Value& slot(Ctx& c) const {
    Env* e = c.env.get();
    for (int i = 0; i < level; ++i) e = e->parent.get();
    return e->slots[static_cast<std::size_t>(index)];
  }
  Value eval(Ctx& c) const override { return slot(c); }
  bool assignable() const override { return true; }
  void assign(Ctx& c, Value v) const override { slot(c) = std::move(v); }
  Value* ref(Ctx& c, std::vector<ArrayPtr>&) const override { return &slot(c); }
};

struct Assign : Node {
  NodeP target, value;
  Value eval(Ctx& c) const override {
    Value v = value->eval(c);
    target->assign(c, v);
    return v;
  }
};

enum class Op { Add, Sub, Mul, Div, Mod, Pow, Eq, ExactEq, Ne, Lt, Le, Gt, Ge, In };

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

int maxDec(const Value& a, const Value& b) { return std::max(a.decimals(), b.decimals()); }

Value number(double n, int dec) {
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
  return detail::substituteOrRaise(std::move(e));
}

int compareValues(Op op, const Value& a, const Value& b) {
  if (a.type() != b.type()) argError(opName(op), {a, b}, 1073 + static_cast<int>(op) - static_cast<int>(Op::Lt));
  switch (a.type()) {
    case Type::Text: return detail::compareText(a.text(), b.text(), settings().exact);
    case Type::Number: return a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
    case Type::Date: return a.date().jd < b.date().jd ? -1 : a.date().jd > b.date().jd ? 1 : 0;
    case Type::Logical: return int(a.logical()) - int(b.logical());
    default: argError(opName(op), {a, b}, 1073);
  }
}

Value binary(Op op, Value a, const Value& b) {
  switch (op) {
    case Op::Add:
      if (a.isText() && b.isText()) {
        if (a.text().size() + b.text().size() > detail::kMaxText) detail::textOverflow("+");
        a.textRef() += b.text();
        return a;
      }
      if (a.isNumber() && b.isNumber()) return number(a.number() + b.number(), maxDec(a, b));
      if (a.isDate() && b.isNumber()) return Value(Date{static_cast<int32_t>(a.date().jd + static_cast<long long>(b.number()))});
      if (a.isNumber() && b.isDate()) return Value(Date{static_cast<int32_t>(b.date().jd + static_cast<long long>(a.number()))});
      argError("+", {a, b}, 1081);
    case Op::Sub:
      if (a.isText() && b.isText()) {
        // Trailing blanks of the left text move to the end of the result.
        std::string s = a.text();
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
    case Op::Lt: return Value(compareValues(op, a, b) < 0);
    case Op::Le: return Value(compareValues(op, a, b) <= 0);
    case Op::Gt: return Value(compareValues(op, a, b) > 0);
    case Op::Ge: return Value(compareValues(op, a, b) >= 0);
    case Op::In:
      if (a.isText() && b.isText()) return Value(!a.text().empty() && b.text().find(a.text()) != std::string::npos);
      argError("$", {a, b}, 1109);
  }
  return Value();
}

struct Binary : Node {
  Op op;
  NodeP l, r;
  Value eval(Ctx& c) const override {
    Value a = l->eval(c);
    return binary(op, std::move(a), r->eval(c));
  }
};

// a + b + c ...: left to right as the binary additions would go, but while the
// sum is text each operand is written onto its end in place, the whole made a
// value once. An operand that is not text (or a first one that is not) goes on
// through the binary addition with its rules and errors; every operand is
// evaluated once, in order.
struct Concat final : Node {
  // What an operand is, so that the usual ones are taken without a virtual call.
  enum class Kind : uint8_t { Text, Name, Field, Call, Other };
  struct Part {
    Kind kind;
    const Node* node;  // one of `parts`
  };
  std::vector<NodeP> parts;
  std::vector<Part> items;
  void add(NodeP n);
  Value eval(Ctx& c) const override;
  bool text(Ctx& c, TextBuffer& out, Value& other) const override;
  // The sum joined on the end of `out`: true while it is text, else false with
  // the sum in `other` (which may then be text after all).
  template <class Out>
  [[gnu::always_inline]] bool join(Ctx& c, Out& out, Value& other) const;
  // The rest of the sum once operand i gave `v`, which is not text, the text
  // joined so far being what `out` holds from `base` on.
  template <class Out>
  [[gnu::noinline]] Value rest(Ctx& c, Out& out, std::size_t base, std::size_t i, Value v) const;
  // Operand i, a call not written from a field in place, joined the whole way.
  template <class Out>
  [[gnu::noinline]] bool call(Ctx& c, Out& out, std::size_t base, std::size_t i, AreaNow& now, Value& other) const;
};

// x += y and the like.
struct CompoundAssign : Node {
  Op op;
  NodeP target, value;
  Value eval(Ctx& c) const override {
    Value v = binary(op, target->eval(c), value->eval(c));
    target->assign(c, v);
    return v;
  }
};

// ++x, x++, --x, x--.
struct Increment : Node {
  NodeP target;
  double delta = 1;
  bool prefix = true;
  Value eval(Ctx& c) const override {
    Value old = target->eval(c);
    Value v = binary(Op::Add, old, Value(delta, -1, 0));
    target->assign(c, v);
    return prefix ? v : old;
  }
};

struct Negate : Node {
  NodeP x;
  Value eval(Ctx& c) const override {
    Value v = x->eval(c);
    if (!v.isNumber()) argError("-", {v}, 1080);
    return Value(v.number() == 0 ? 0.0 : -v.number(), v.width(), v.decimals());
  }
};

struct Plus : Node {
  NodeP x;
  Value eval(Ctx& c) const override {
    Value v = x->eval(c);
    if (!v.isNumber()) argError("+", {v}, 1081);
    return v;
  }
};

struct Not : Node {
  NodeP x;
  Value eval(Ctx& c) const override {
    Value v = x->eval(c);
    if (!v.isLogical()) argError(".NOT.", {v}, 1077);
    return Value(!v.logical());
  }
};

struct Logic : Node {
  bool isAnd;
  NodeP l, r;
  Value eval(Ctx& c) const override {
    Value a = l->eval(c);
    if (!a.isLogical()) argError(isAnd ? ".AND." : ".OR.", {a}, isAnd ? 1078 : 1079);
    if (a.logical() != isAnd) return a;
    Value b = r->eval(c);
    if (!b.isLogical()) argError(isAnd ? ".AND." : ".OR.", {a, b}, isAnd ? 1078 : 1079);
    return b;
  }
};

struct Iif : Node {
  NodeP cond, yes, no;
  Value eval(Ctx& c) const override {
    Value v = cond->eval(c);
    if (!v.isLogical()) argError("IIF", {v}, 1066);
    if (v.logical()) return yes ? yes->eval(c) : Value();
    return no ? no->eval(c) : Value();
  }
};

struct Sequence : Node {
  std::vector<NodeP> items;
  Value eval(Ctx& c) const override {
    for (std::size_t i = 0; i + 1 < items.size(); ++i) items[i]->eval(c);
    return items.back()->eval(c);
  }
  bool assignable() const override { return items.size() == 1 && items[0]->assignable(); }
  void assign(Ctx& c, Value v) const override { items[0]->assign(c, std::move(v)); }
  Value* ref(Ctx& c, std::vector<ArrayPtr>& keep) const override { return items.size() == 1 ? items[0]->ref(c, keep) : nullptr; }
};

struct ArrayLit : Node {
  std::vector<NodeP> items;  // null: an empty element
  Value eval(Ctx& c) const override {
    std::vector<Value> v;
    v.reserve(items.size());
    for (auto& n : items) v.push_back(n ? n->eval(c) : Value());
    return Value::array(std::move(v));
  }
};

struct Subscript : Node {
  NodeP base, index;
  Value& element(Ctx& c, ArrayPtr& hold) const {
    Value b = base->eval(c);
    Value i = index->eval(c);
    hold = b.array();
    if (!hold || !i.isNumber()) argError("[]", {b, i}, 1068);
    double n = i.number();
    if (!(n >= 1 && n <= static_cast<double>(hold->items.size())))
      raise(EG_BOUND, "Indeks poza zakresem tablicy"_cp, "[]", {b, i}, 1132);
    return hold->items[static_cast<std::size_t>(n) - 1];
  }
  Value eval(Ctx& c) const override {
    ArrayPtr hold;
    return element(c, hold);
  }
  bool assignable() const override { return true; }
  void assign(Ctx& c, Value v) const override {
    ArrayPtr hold;
    element(c, hold) = std::move(v);
  }
  Value* ref(Ctx& c, std::vector<ArrayPtr>& keep) const override {
    ArrayPtr hold;
    Value* p = &element(c, hold);
    keep.push_back(std::move(hold));
    return p;
  }
};

struct Arg {
  NodeP node;  // null: an empty argument
  bool byRef = false;
};

// The arguments of a call or a message from the `from`th evaluated into `a`: an
// empty one as NIL, one given by reference as a reference (its array kept alive
// in `keep`).
void pushArguments(const std::vector<Arg>& args, Ctx& c, Args& a, std::vector<ArrayPtr>& keep, std::size_t from = 0) {
  for (std::size_t i = from; i < args.size(); ++i) {
    const Arg& arg = args[i];
    if (!arg.node) {
      a.push(Value());
    } else if (arg.byRef) {
      Value* p = arg.node->ref(c, keep);
      if (p) a.pushRef(p);
      else a.push(arg.node->eval(c));
    } else {
      a.push(arg.node->eval(c));
    }
  }
}

// DTOS() and STR() of an index key written in place while the built-in ones
// stand under their names: STR's width and decimals are then literals read
// once, and an argument of another type goes through the function itself.
enum class Inline : uint8_t { None, Dtos, Str, StrSized };

struct Call : Node {
  std::string name;
  mutable std::atomic<detail::FnEntry*> entry{nullptr};
  std::vector<Arg> args;
  Inline inlined = Inline::None;
  int width = 0, decimals = 0;  // STR's literal width and decimals
  const NameRef* argName = nullptr;  // the argument written in place, when a bare name
  const FieldRef* argField = nullptr;  // or when FIELD->X or ALIAS->X
  bool byField = false;  // written in place, the argument one of the two

  detail::FnEntry* resolve() const {
    detail::FnEntry* e = entry.load(std::memory_order_acquire);
    if (!e) {
      e = detail::findFunction(name);
      if (!e) raise(EG_NOFUNC, "Nieznana funkcja"_cp, name);
      entry.store(e, std::memory_order_release);
    }
    return e;
  }
  // The call with its arguments; `first`, when given, is the first one already evaluated.
  Value invoke(Ctx& c, detail::FnEntry* e, Value* first) const {
    // Argument lists are reused per call depth, so that a call allocates nothing.
    thread_local std::vector<std::unique_ptr<Args>> pool;
    thread_local std::size_t level = 0;
    if (pool.size() <= level) pool.push_back(std::make_unique<Args>());
    Args& a = *pool[level];
    os::ScopeGuard release([&a] {
      a.clear();
      --level;
    });
    ++level;
    std::vector<ArrayPtr> keep;  // arrays whose elements are passed by reference
    if (first) a.push(std::move(*first));
    pushArguments(args, c, a, keep, first ? 1 : 0);
    return (*e->fn.load(std::memory_order_acquire))(a);
  }
  // True when the call is written in place: the built-in function still stands
  // under the name.
  bool inPlace(detail::FnEntry* e) const {
    if (inlined == Inline::None) return false;
    const NativeFn* fn = e->fn.load(std::memory_order_acquire);
    return fn == detail::builtin(inlined == Inline::Dtos ? detail::Builtin::Dtos : detail::Builtin::Str);
  }
  // The in-place text of a date or a number (with its own width and decimals);
  // false for another type.
  template <class Out>
  [[gnu::always_inline]] bool write(Type type, Date date, double n, int ownWidth, int ownDecimals, Out& out) const {
    switch (inlined) {
      case Inline::Dtos:
        if (type != Type::Date) return false;
        writeDtos(out.room(8), date);
        return true;
      case Inline::Str:
      case Inline::StrSized: {
        if (type != Type::Number) return false;
        int w = width, d = decimals;
        if (inlined == Inline::Str) numberFormat(n, ownWidth, ownDecimals, w, d);
        writeStrNumber(out.room(strWidth(w)), n, w, d);
        return true;
      }
      case Inline::None: break;
    }
    return false;
  }
  template <class Out>
  bool write(const Value& v, Out& out) const {
    return write(v.type(), v.date(), v.number(), v.width(), v.decimals(), out);
  }
  // The in-place text of a field argument as the provider shows it, while the
  // built-in function stands under the name: false when that does not apply
  // (writeCall() then takes the call the whole way).
  template <class Out>
  [[gnu::always_inline]] bool writeField(AreaNow& now, Out& out) const {
    if (!byField) return false;
    detail::FnEntry* e = entry.load(std::memory_order_acquire);
    if (!e || !inPlace(e)) return false;
    FieldView f;
    if (argName ? !argName->view(now, f) : !argField->view(f)) return false;
    // Only the members of the shown type are set.
    if (f.type == Type::Date) return write(Type::Date, f.date, 0, 0, 0, out);
    if (f.type == Type::Number) return write(Type::Number, Date{}, f.number, f.width, f.decimals, out);
    return false;
  }
  // The argument is evaluated straight into its value (no value moved over
  // another): for a key of many records that is a good part of the call.
  Value argument(Ctx& c, AreaNow& now) const {
    if (argName) return argName->read(now);
    if (!argField) now.known = false;  // a field read selects no other area
    return args[0].node->eval(c);
  }
  Value eval(Ctx& c) const override {
    detail::FnEntry* e = resolve();
    if (!inPlace(e)) return invoke(c, e, nullptr);
    AreaNow now;
    Value v = argument(c, now);
    KeyText text;
    if (write(v, text)) return text.value();
    return invoke(c, e, &v);
  }
  bool text(Ctx& c, TextBuffer& out, Value& other) const override {
    AreaNow now;
    std::optional<Value> result;
    if (writeTo(c, out, result, now)) return true;
    other = std::move(*result);
    return false;
  }
  // The call's text put on the end of `out`: false with the result, not text, in
  // `result` (left empty while the text is written in place, the usual case).
  template <class Out>
  bool writeTo(Ctx& c, Out& out, std::optional<Value>& result, AreaNow& now) const {
    return writeField(now, out) || writeCall(c, out, result, now);
  }
  // The same once writeField() has not written it.
  template <class Out>
  bool writeCall(Ctx& c, Out& out, std::optional<Value>& result, AreaNow& now) const {
    detail::FnEntry* e = resolve();
    if (inPlace(e)) {
      Value v = argument(c, now);
      if (write(v, out)) return true;
      result.emplace(invoke(c, e, &v));
    } else {
      result.emplace(invoke(c, e, nullptr));
    }
    now.known = false;  // the function may have selected another area
    if (!result->isText()) return false;
    put(out, result->text());
    return true;
  }
};

bool NameRef::text(Ctx&, TextBuffer& out, Value& other) const {
  AreaNow now;
  FieldView f;
  if (view(now, f)) return putText(f, out, other);
  return putText(read(now), out, other);
}

bool FieldRef::text(Ctx& c, TextBuffer& out, Value& other) const {
  FieldView f;
  if (!view(f)) return Node::text(c, out, other);
  return putText(f, out, other);
}

void Concat::add(NodeP n) {
  Kind k = Kind::Other;
  if (auto* l = dynamic_cast<const Literal*>(n.get()); l && l->v.isText()) k = Kind::Text;
  else if (dynamic_cast<const NameRef*>(n.get())) k = Kind::Name;
  else if (dynamic_cast<const FieldRef*>(n.get())) k = Kind::Field;
  else if (auto* f = dynamic_cast<const Call*>(n.get()); f && f->inlined != Inline::None) k = Kind::Call;
  items.push_back({k, n.get()});
  parts.push_back(std::move(n));
}

template <class Out>
inline bool Concat::join(Ctx& c, Out& out, Value& other) const {
  // A key written into kept room reads the fields as the provider shows them;
  // eval() reads them as values, as everything else does.
  constexpr bool kViews = std::is_same_v<Out, TextBuffer>;
  const std::size_t base = out.size();
  AreaNow now;
  const Part* part = items.data();
  const std::size_t count = items.size();
  std::size_t i = 0;
  // An operand's text put on the end; one that is not text ends the join with
  // the rest of the sum taken by the addition's rules.
  auto take = [&](Value&& v) [[gnu::always_inline]] {
    if (!v.isText()) {
      other = rest(c, out, base, i, std::move(v));
      return false;
    }
    put(out, v.text());
    return true;
  };
  auto shown = [&](const FieldView& f) [[gnu::always_inline]] {
    if (f.type != Type::Text) {
      other = rest(c, out, base, i, f.value());
      return false;
    }
    put(out, f.text);
    return true;
  };
  for (; i < count; ++i) {
    const Node* n = part[i].node;
    switch (part[i].kind) {
      case Kind::Text: put(out, static_cast<const Literal*>(n)->v.text()); break;
      case Kind::Name: {
        const NameRef* r = static_cast<const NameRef*>(n);
        if constexpr (kViews) {
          FieldView f;
          if (r->view(now, f)) {
            if (!shown(f)) return false;
            break;
          }
        }
        if (!take(r->read(now))) return false;
        break;
      }
      case Kind::Field: {
        const FieldRef* r = static_cast<const FieldRef*>(n);
        if constexpr (kViews) {
          FieldView f;
          if (r->view(f)) {
            if (!shown(f)) return false;
            break;
          }
        }
        if (!take(r->eval(c))) return false;
        break;
      }
      case Kind::Call:
        if constexpr (kViews)
          if (static_cast<const Call*>(n)->writeField(now, out)) break;
        if (!call(c, out, base, i, now, other)) return false;
        break;
      case Kind::Other: {
        Value v = n->eval(c);
        now.known = false;
        if (!take(std::move(v))) return false;
        break;
      }
    }
    // The first operand alone is whatever it is; the sum may not outgrow a text.
    if (i > 0 && out.size() - base > detail::kMaxText) detail::textOverflow("+");
  }
  return true;
}

Value Concat::eval(Ctx& c) const {
  KeyText out;
  Value other;
  if (join(c, out, other)) return out.value();
  return other;
}

bool Concat::text(Ctx& c, TextBuffer& out, Value& other) const {
  const std::size_t base = out.size();
  if (join(c, out, other)) return true;
  if (!other.isText()) return false;
  out.truncate(base);
  put(out, other.text());
  other = Value();
  return true;
}

template <class Out>
bool Concat::call(Ctx& c, Out& out, std::size_t base, std::size_t i, AreaNow& now, Value& other) const {
  std::optional<Value> v;
  if (static_cast<const Call*>(items[i].node)->writeCall(c, out, v, now)) return true;
  other = rest(c, out, base, i, std::move(*v));
  return false;
}

template <class Out>
Value Concat::rest(Ctx& c, Out& out, std::size_t base, std::size_t i, Value v) const {
  Value sum = i == 0 ? std::move(v) : binary(Op::Add, joined(out, base), v);
  for (++i; i < parts.size(); ++i) sum = binary(Op::Add, std::move(sum), parts[i]->eval(c));
  return sum;
}

// A message sent to an object: obj:NAME or obj:NAME(arguments).
struct Send : Node {
  NodeP target;
  std::string message;
  std::vector<Arg> args;
  Value eval(Ctx& c) const override {
    Value obj = target->eval(c);
    if (!obj.isObject()) raise(EG_NOMETHOD, "Wiadomość do wartości, która nie jest obiektem"_cp, message);
    Args a;
    std::vector<ArrayPtr> keep;
    pushArguments(args, c, a, keep);
    Value result;
    if (!obj.object()->send(message, a, result))
      raise(EG_NOMETHOD, "Nieznana metoda"_cp, obj.object()->className() + ":" + message);
    return result;
  }
};

// A code block compiled from text.
struct CompiledBlock : Block {
  std::shared_ptr<const Node> body;
  int nparams = 0;
  std::shared_ptr<Env> captured;
  std::shared_ptr<const std::string> source;
  std::size_t from = 0, len = 0;
  Value call(Args& args) override {
    detail::DepthGuard g;
    Ctx c;
    if (nparams == 0) {
      c.env = captured;
      return body->eval(c);
    }
    c.env = std::make_shared<Env>();
    c.env->parent = captured;
    c.env->slots.resize(static_cast<std::size_t>(nparams));
    for (int i = 0; i < nparams; ++i) c.env->slots[static_cast<std::size_t>(i)] = args[static_cast<std::size_t>(i)];
    Value r = body->eval(c);
    for (int i = 0; i < nparams; ++i)
      if (args.byRef(static_cast<std::size_t>(i))) args.set(static_cast<std::size_t>(i), c.env->slots[static_cast<std::size_t>(i)]);
    return r;
  }
  std::string text() const override { return source ? source->substr(from, len) : std::string(); }
};

struct BlockLit : Node {
  std::shared_ptr<const Node> body;
  int nparams = 0;
  std::shared_ptr<const std::string> source;
  std::size_t from = 0, len = 0;
  Value eval(Ctx& c) const override {
    auto b = std::make_shared<CompiledBlock>();
    b->body = body;
    b->nparams = nparams;
    b->captured = c.env;
    b->source = source;
    b->from = from;
    b->len = len;
    return Value(BlockPtr(b));
  }
};

// ---------------------------------------------------------------------------
// Lexer

enum class T { End, Number, String, Name, True, False, And, Or, Not, Punct };

struct Token {
  T kind = T::End;
  std::string text;  // name (upper case), string contents or operator
  double num = 0;
  int dec = 0;
  std::size_t pos = 0;
};

class Parser {
 public:
  Parser(std::shared_ptr<const std::string> src, const CompileOptions& opt) : src_(std::move(src)), s_(*src_), opt_(opt) {
    for (auto& [n, v] : opt.params) params_.emplace_back(detail::upperName(n), v);
    next();
  }

  NodeP parseAll() {
    NodeP n = list(T::End, "");
    if (tok_.kind != T::End) fail(tok_.pos, "nieoczekiwany znak '"_cp + tok_.text + "'");
    return n;
  }

 private:
  std::shared_ptr<const std::string> src_;
  const std::string& s_;
  const CompileOptions& opt_;
  std::vector<std::pair<std::string, Value>> params_;
  std::size_t p_ = 0;
  Token tok_;
  bool prevOperand_ = false;
  int depth_ = 0;
  // Parameters of the enclosing code blocks, innermost last.
  std::vector<std::vector<std::string>> scopes_;

  bool restricted() const { return opt_.mode == Mode::Restricted; }

  [[noreturn]] void fail(std::size_t pos, const std::string& what) const {
    auto e = std::make_shared<ErrorObject>();
    e->genCode = EG_SYNTAX;
    e->description = "Błąd składni w pozycji "_cp + std::to_string(pos + 1) + ": " + what;
    e->operation = s_;
    e->args = {Value(s_), Value(static_cast<int>(pos + 1))};
    raise(std::move(e));
  }

  struct DepthUp {
    Parser& p;
    explicit DepthUp(Parser& x) : p(x) {
      if (++p.depth_ > detail::kMaxParseDepth) {
        auto e = std::make_shared<ErrorObject>();
        e->genCode = EG_SYNTAX;
        e->description = "Wyrażenie zbyt złożone w pozycji "_cp + std::to_string(p.tok_.pos + 1);
        e->operation = p.s_;
        e->args = {Value(p.s_), Value(static_cast<int>(p.tok_.pos + 1))};
        raise(std::move(e));
      }
    }
    ~DepthUp() { --p.depth_; }
  };

  static bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  bool dotWord(const char* w, std::size_t len) {
    // s_[p_] is '.', compare case-insensitively the word and the closing '.'
    if (p_ + len + 2 > s_.size()) return false;
    for (std::size_t i = 0; i < len; ++i)
      if (text::asciiUpper(s_[p_ + 1 + i]) != w[i]) return false;
    return s_[p_ + 1 + len] == '.';
  }

  void next() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n')) ++p_;
    tok_ = Token{};
    tok_.pos = p_;
    if (p_ >= s_.size()) {
      tok_.kind = T::End;
      return;
    }
    char c = s_[p_];
    bool wasOperand = prevOperand_;
    prevOperand_ = false;
    if (isDigit(c) || (c == '.' && p_ + 1 < s_.size() && isDigit(s_[p_ + 1]))) {
      std::size_t start = p_;
      while (p_ < s_.size() && isDigit(s_[p_])) ++p_;
      int dec = 0;
      if (p_ + 1 < s_.size() && s_[p_] == '.' && isDigit(s_[p_ + 1])) {
        ++p_;
        while (p_ < s_.size() && isDigit(s_[p_])) {
          ++p_;
          ++dec;
        }
      }
      tok_.kind = T::Number;
      tok_.num = std::strtod(s_.substr(start, p_ - start).c_str(), nullptr);
      tok_.dec = dec;
      prevOperand_ = true;
      return;
    }
    if (c == '"' || c == '\'' || (c == '[' && !wasOperand)) {
      char close = c == '[' ? ']' : c;
      std::size_t end = s_.find(close, p_ + 1);
      if (end == std::string::npos) fail(p_, "niezamknięty tekst"_cp);
      tok_.kind = T::String;
      tok_.text = s_.substr(p_ + 1, end - p_ - 1);
      p_ = end + 1;
      prevOperand_ = true;
      return;
    }
    if (isIdentStart(c)) {
      std::size_t start = p_;
      while (p_ < s_.size() && (isIdentStart(s_[p_]) || isDigit(s_[p_]))) ++p_;
      tok_.kind = T::Name;
      tok_.text = detail::upperName(s_.substr(start, p_ - start));
      prevOperand_ = true;
      return;
    }
    if (c == '.') {
      struct W {
        const char* w;
        std::size_t len;
        T kind;
      };
      static const W words[] = {{"T", 1, T::True}, {"F", 1, T::False}, {"Y", 1, T::True}, {"N", 1, T::False},
                                {"AND", 3, T::And}, {"OR", 2, T::Or}, {"NOT", 3, T::Not}};
      for (const W& w : words)
        if (dotWord(w.w, w.len)) {
          tok_.kind = w.kind;
          tok_.text = std::string(".") + w.w + ".";
          p_ += w.len + 2;
          prevOperand_ = w.kind == T::True || w.kind == T::False;
          return;
        }
      fail(p_, "nieoczekiwany znak '.'"_cp);
    }
    static const char* two[] = {":=", "+=", "-=", "*=", "/=", "%=", "^=", "**", "==", "!=",
                                "<>", "<=", ">=", "->", "++", "--"};
    for (const char* t : two)
      if (p_ + 1 < s_.size() && s_[p_] == t[0] && s_[p_ + 1] == t[1]) {
        tok_.kind = T::Punct;
        tok_.text = t;
        p_ += 2;
        prevOperand_ = tok_.text == "++" || tok_.text == "--";
        return;
      }
    if (std::strchr("+-*/%^=<>#$!()[]{},|@:", c) && c != '\0') {
      tok_.kind = c == '!' ? T::Not : T::Punct;
      tok_.text = std::string(1, c);
      ++p_;
      prevOperand_ = c == ')' || c == ']' || c == '}';
      return;
    }
    std::string shown = static_cast<unsigned char>(c) < 32 ? "\\x" + std::to_string(static_cast<unsigned char>(c)) : std::string(1, c);
    fail(p_, "nieoczekiwany znak '"_cp + shown + "'");
  }

  bool isPunct(const char* t) const { return tok_.kind == T::Punct && tok_.text == t; }
  void expect(const char* t) {
    if (!isPunct(t)) {
      if (tok_.kind == T::End) fail(tok_.pos, "oczekiwano '"_cp + t + "', a wyrażenie się skończyło"_cp);
      fail(tok_.pos, "oczekiwano '"_cp + t + "'");
    }
    next();
  }

  template <class N>
  std::shared_ptr<N> make(std::size_t pos) {
    auto n = std::make_shared<N>();
    n->pos = pos;
    return n;
  }

  // expression (',' expression)* up to the closing token
  NodeP list(T endKind, const char* close) {
    DepthUp d(*this);
    auto seq = make<Sequence>(tok_.pos);
    for (;;) {
      seq->items.push_back(assignment());
      if (!isPunct(",")) break;
      next();
    }
    (void)endKind;
    (void)close;
    if (seq->items.size() == 1) return seq->items[0];
    return seq;
  }

  NodeP assignment() {
    DepthUp d(*this);
    NodeP left = orExpr();
    if (tok_.kind == T::Punct) {
      static const std::pair<const char*, int> ops[] = {{":=", -1}, {"+=", int(Op::Add)}, {"-=", int(Op::Sub)},
                                                        {"*=", int(Op::Mul)}, {"/=", int(Op::Div)},
                                                        {"%=", int(Op::Mod)}, {"^=", int(Op::Pow)}};
      for (auto& [t, op] : ops)
        if (tok_.text == t) {
          std::size_t pos = tok_.pos;
          if (restricted()) fail(pos, "przypisanie jest tu niedozwolone"_cp);
          if (!left->assignable()) fail(pos, "tej wartości nie można przypisać"_cp);
          next();
          NodeP right = assignment();
          if (op < 0) {
            auto a = make<Assign>(pos);
            a->target = left;
            a->value = right;
            return a;
          }
          auto a = make<CompoundAssign>(pos);
          a->op = static_cast<Op>(op);
          a->target = left;
          a->value = right;
          return a;
        }
    }
    return left;
  }

  NodeP orExpr() {
    DepthUp d(*this);
    NodeP l = andExpr();
    while (tok_.kind == T::Or) {
      auto n = make<Logic>(tok_.pos);
      next();
      n->isAnd = false;
      n->l = l;
      n->r = andExpr();
      l = n;
    }
    return l;
  }

  NodeP andExpr() {
    DepthUp d(*this);
    NodeP l = notExpr();
    while (tok_.kind == T::And) {
      auto n = make<Logic>(tok_.pos);
      next();
      n->isAnd = true;
      n->l = l;
      n->r = notExpr();
      l = n;
    }
    return l;
  }

  NodeP notExpr() {
    DepthUp d(*this);
    if (tok_.kind == T::Not) {
      auto n = make<Not>(tok_.pos);
      next();
      n->x = notExpr();
      return n;
    }
    return relation();
  }

  bool relOp(Op& op) const {
    if (tok_.kind != T::Punct) return false;
    const std::string& t = tok_.text;
    if (t == "=") op = Op::Eq;
    else if (t == "==") op = Op::ExactEq;
    else if (t == "<>" || t == "!=" || t == "#") op = Op::Ne;
    else if (t == "<") op = Op::Lt;
    else if (t == "<=") op = Op::Le;
    else if (t == ">") op = Op::Gt;
    else if (t == ">=") op = Op::Ge;
    else if (t == "$") op = Op::In;
    else return false;
    return true;
  }

  NodeP binaryNode(Op op, std::size_t pos, NodeP l, NodeP r) {
    auto n = make<Binary>(pos);
    n->op = op;
    n->l = std::move(l);
    n->r = std::move(r);
    return n;
  }

  NodeP relation() {
    DepthUp d(*this);
    NodeP l = additive();
    Op op;
    while (relOp(op)) {
      std::size_t pos = tok_.pos;
      next();
      l = binaryNode(op, pos, l, additive());
    }
    return l;
  }

  NodeP additive() {
    DepthUp d(*this);
    NodeP l = multiplicative();
    std::shared_ptr<Concat> sum;  // the run of additions being joined
    while (isPunct("+") || isPunct("-")) {
      Op op = tok_.text == "+" ? Op::Add : Op::Sub;
      std::size_t pos = tok_.pos;
      next();
      NodeP r = multiplicative();
      if (op == Op::Sub) {
        l = binaryNode(op, pos, l, r);
        sum = nullptr;
      } else if (sum) {
        sum->add(std::move(r));
      } else {
        sum = make<Concat>(pos);
        sum->add(l);
        sum->add(std::move(r));
        l = sum;
      }
    }
    return l;
  }

  NodeP multiplicative() {
    DepthUp d(*this);
    NodeP l = power();
    while (isPunct("*") || isPunct("/") || isPunct("%")) {
      Op op = tok_.text == "*" ? Op::Mul : tok_.text == "/" ? Op::Div : Op::Mod;
      std::size_t pos = tok_.pos;
      next();
      l = binaryNode(op, pos, l, power());
    }
    return l;
  }

  NodeP power() {
    DepthUp d(*this);
    NodeP l = unary();
    while (isPunct("**") || isPunct("^")) {
      std::size_t pos = tok_.pos;
      next();
      l = binaryNode(Op::Pow, pos, l, unary());
    }
    return l;
  }

  NodeP unary() {
    DepthUp d(*this);
    std::size_t pos = tok_.pos;
    if (isPunct("-")) {
      next();
      NodeP x = unary();
      // A negative literal stays a literal, keeping its decimals.
      if (auto lit = std::dynamic_pointer_cast<Literal>(x); lit && lit->v.isNumber()) {
        const Value& v = lit->v;
        return std::make_shared<Literal>(Value(v.number() == 0 ? 0.0 : -v.number(), v.width(), v.decimals()));
      }
      auto n = make<Negate>(pos);
      n->x = x;
      return n;
    }
    if (isPunct("+")) {
      next();
      auto n = make<Plus>(pos);
      n->x = unary();
      return n;
    }
    if (tok_.kind == T::Not) {
      next();
      auto n = make<Not>(pos);
      n->x = unary();
      return n;
    }
    if (isPunct("++") || isPunct("--")) {
      double delta = tok_.text == "++" ? 1 : -1;
      if (restricted()) fail(pos, "przypisanie jest tu niedozwolone"_cp);
      next();
      NodeP t = unary();
      if (!t->assignable()) fail(pos, "tej wartości nie można przypisać"_cp);
      auto n = make<Increment>(pos);
      n->target = t;
      n->delta = delta;
      n->prefix = true;
      return n;
    }
    return postfix();
  }

  NodeP postfix() {
    DepthUp d(*this);
    NodeP x = primary();
    for (;;) {
      if (isPunct("[")) {
        next();
        for (;;) {
          auto s = make<Subscript>(tok_.pos);
          s->base = x;
          s->index = assignment();
          x = s;
          if (!isPunct(",")) break;
          next();
        }
        expect("]");
      } else if (isPunct(":")) {
        std::size_t at = tok_.pos;
        if (restricted()) fail(at, "wysłanie wiadomości do obiektu jest tu niedozwolone"_cp);
        next();
        if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy wiadomości"_cp);
        auto n = make<Send>(at);
        n->target = x;
        n->message = tok_.text;
        next();
        if (isPunct("(")) n->args = arguments();
        x = n;
      } else if (isPunct("++") || isPunct("--")) {
        if (restricted()) fail(tok_.pos, "przypisanie jest tu niedozwolone"_cp);
        if (!x->assignable()) fail(tok_.pos, "tej wartości nie można przypisać"_cp);
        auto n = make<Increment>(tok_.pos);
        n->delta = tok_.text == "++" ? 1 : -1;
        n->prefix = false;
        n->target = x;
        next();
        x = n;
      } else {
        return x;
      }
    }
  }

  NodeP primary() {
    DepthUp d(*this);
    std::size_t pos = tok_.pos;
    switch (tok_.kind) {
      case T::Number: {
        auto n = std::make_shared<Literal>(Value(tok_.num, -1, tok_.dec));
        n->pos = pos;
        next();
        return n;
      }
      case T::String: {
        auto n = std::make_shared<Literal>(Value(tok_.text));
        n->pos = pos;
        next();
        return n;
      }
      case T::True:
      case T::False: {
        auto n = std::make_shared<Literal>(Value(tok_.kind == T::True));
        n->pos = pos;
        next();
        return n;
      }
      case T::Name: return nameExpr();
      case T::Punct:
        if (tok_.text == "(") {
          next();
          NodeP n = list(T::Punct, ")");
          expect(")");
          return n;
        }
        if (tok_.text == "{") return braces();
        break;
      case T::End: fail(pos, "wyrażenie jest niepełne"_cp);
      default: break;
    }
    fail(pos, "nieoczekiwany znak '"_cp + tok_.text + "'");
  }

  NodeP braces() {
    std::size_t pos = tok_.pos;
    next();  // '{'
    if (isPunct("|")) {
      next();
      std::vector<std::string> names;
      if (!isPunct("|")) {
        for (;;) {
          if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy parametru"_cp);
          names.push_back(tok_.text);
          next();
          if (!isPunct(",")) break;
          next();
        }
      }
      expect("|");
      bool scoped = !names.empty();
      if (scoped) scopes_.push_back(names);
      NodeP body = list(T::Punct, "}");
      if (scoped) scopes_.pop_back();
      std::size_t endPos = tok_.pos;
      expect("}");
      auto b = make<BlockLit>(pos);
      b->body = body;
      b->nparams = static_cast<int>(names.size());
      b->source = src_;
      b->from = pos;
      b->len = endPos + 1 - pos;
      return b;
    }
    auto a = make<ArrayLit>(pos);
    if (isPunct("}")) {
      next();
      return a;
    }
    for (;;) {
      if (isPunct(",") || isPunct("}")) a->items.push_back(nullptr);
      else a->items.push_back(assignment());
      if (isPunct("}")) break;
      expect(",");
    }
    next();
    return a;
  }

  NodeP nameExpr() {
    std::size_t pos = tok_.pos;
    std::string name = tok_.text;
    next();
    if (isPunct("(")) return call(name, pos);
    if (isPunct("->")) {
      next();
      if (name == "FIELD" || name == "_FIELD") {
        if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy pola"_cp);
        std::string second = tok_.text;
        std::size_t p2 = tok_.pos;
        next();
        if (isPunct("->")) {  // FIELD->ALIAS->X
          next();
          if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy pola"_cp);
          auto f = make<FieldRef>(p2);
          f->alias = second;
          f->field = tok_.text;
          next();
          return f;
        }
        auto f = make<FieldRef>(pos);
        f->field = second;
        return f;
      }
      if (name == "M" || name == "MEMVAR") {
        if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy zmiennej"_cp);
        auto v = make<VarRef>(pos);
        v->var = detail::varKey(tok_.text);
        next();
        return v;
      }
      if (isPunct("(")) {
        next();
        auto a = make<AliasExpr>(pos);
        a->alias = name;
        a->inner = list(T::Punct, ")");
        expect(")");
        return a;
      }
      if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy pola"_cp);
      auto f = make<FieldRef>(pos);
      f->alias = name;
      f->field = tok_.text;
      next();
      return f;
    }
    if (name == "NIL") return std::make_shared<Literal>(Value());
    // Parameters of enclosing blocks, innermost first.
    for (int level = 0; level < static_cast<int>(scopes_.size()); ++level) {
      const auto& sc = scopes_[scopes_.size() - 1 - static_cast<std::size_t>(level)];
      for (std::size_t i = 0; i < sc.size(); ++i)
        if (sc[i] == name) {
          auto l = make<LocalRef>(pos);
          l->level = level;
          l->index = static_cast<int>(i);
          return l;
        }
    }
    for (auto& [n, v] : params_)
      if (n == name) {
        auto l = std::make_shared<Literal>(v);
        l->pos = pos;
        return l;
      }
    auto r = make<NameRef>(pos);
    r->field = name;
    r->var = detail::varKey(name);
    return r;
  }

  NodeP call(const std::string& name, std::size_t pos) {
    std::vector<Arg> args = arguments();
    if (name == "IIF" || name == "IF") {
      if (args.size() != 3 || !args[0].node) fail(pos, "IIF wymaga trzech argumentów"_cp);
      auto n = make<Iif>(pos);
      n->cond = args[0].node;
      n->yes = args[1].node;
      n->no = args[2].node;
      return n;
    }
    auto c = make<Call>(pos);
    c->name = name;
    detail::FnEntry* e = detail::findFunction(name);
    if (restricted()) {
      if (!e || !(e->flags.load(std::memory_order_relaxed) & FnPure))
        fail(pos, "funkcja "_cp + name + " jest tu niedozwolona");
    }
    c->entry.store(e, std::memory_order_relaxed);
    c->args = std::move(args);
    inlineCall(*c);
    return c;
  }

  // Marks DTOS(x) and STR(x [, width [, decimals]]) with literal width and
  // decimals that the built-in function accepts to be written in place.
  static void inlineCall(Call& c) {
    auto given = [&](std::size_t i) { return i < c.args.size() && c.args[i].node && !c.args[i].byRef; };
    auto literal = [&](std::size_t i) -> const Value* {
      if (!given(i)) return nullptr;
      auto* l = dynamic_cast<const Literal*>(c.args[i].node.get());
      return l && l->v.isNumber() ? &l->v : nullptr;
    };
    if (!given(0)) return;
    c.argName = dynamic_cast<const NameRef*>(c.args[0].node.get());
    c.argField = dynamic_cast<const FieldRef*>(c.args[0].node.get());
    if (c.name == "DTOS" && c.args.size() == 1) {
      c.inlined = Inline::Dtos;
    } else if (c.name == "STR" && c.args.size() == 1) {
      c.inlined = Inline::Str;
    } else if (c.name == "STR" && c.args.size() <= 3) {
      const Value* w = literal(1);
      const Value* d = c.args.size() == 3 ? literal(2) : nullptr;
      if (!w || !(w->number() >= 1 && w->number() <= 1024) || (c.args.size() == 3 && !d)) return;
      c.inlined = Inline::StrSized;
      c.width = static_cast<int>(w->number());
      c.decimals = d ? static_cast<int>(std::max(0.0, std::min(30.0, d->number()))) : 0;
    }
    c.byField = c.inlined != Inline::None && (c.argName || c.argField);
  }

  // The arguments of a call or a message, from its "(" to its ")".
  std::vector<Arg> arguments() {
    next();  // '('
    std::vector<Arg> args;
    if (!isPunct(")")) {
      for (;;) {
        Arg a;
        if (isPunct(",") || isPunct(")")) {
          // empty argument
        } else if (isPunct("@")) {
          std::size_t at = tok_.pos;
          if (restricted()) fail(at, "przekazanie przez referencję jest tu niedozwolone"_cp);
          next();
          a.node = postfix();
          a.byRef = true;
          if (!a.node->assignable()) fail(at, "przez referencję można przekazać tylko zmienną"_cp);
        } else {
          a.node = assignment();
        }
        args.push_back(std::move(a));
        if (isPunct(")")) break;
        expect(",");
      }
    }
    expect(")");
    return args;
  }
};

struct CompiledExpr : Expr {
  std::shared_ptr<const std::string> src;
  NodeP root;
  Value eval() const override {
    Ctx c;
    return root->eval(c);
  }
  bool evalText(TextBuffer& out, Value& other) const override {
    Ctx c;
    out.clear();
    return root->text(c, out, other);
  }
  const std::string& text() const override { return *src; }
};

std::shared_ptr<CompiledExpr> compileImpl(std::string_view text, const CompileOptions& opt) {
  auto e = std::make_shared<CompiledExpr>();
  e->src = std::make_shared<const std::string>(text);
  Parser p(e->src, opt);
  e->root = p.parseAll();
  return e;
}

}  // namespace

ExprPtr compile(std::string_view text, const CompileOptions& opt) { return compileImpl(text, opt); }

bool Expr::evalText(TextBuffer& out, Value& other) const {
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

Value evaluate(std::string_view text, const CompileOptions& opt) { return compileImpl(text, opt)->eval(); }

BlockPtr compileBlock(std::string_view text, const CompileOptions& opt) {
  auto e = compileImpl(text, opt);
  if (std::dynamic_pointer_cast<BlockLit>(e->root)) {
    Ctx c;
    return e->root->eval(c).block();
  }
  auto b = std::make_shared<CompiledBlock>();
  b->body = e->root;
  b->source = e->src;
  b->from = 0;
  b->len = e->src->size();
  return b;
}

std::string typeOf(std::string_view text) {
  std::shared_ptr<CompiledExpr> e;
  try {
    e = compileImpl(text, {});
  } catch (const RuntimeError&) {
    return "UE";
  }
  bool failed = false;
  Value v = guarded([&] { return e->eval(); }, &failed);
  if (failed) return "U";
  return std::string(1, v.typeLetter());
}

}  // namespace zux::eval
