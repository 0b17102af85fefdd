#pragma once
// The compiled expression's nodes, shared by the pieces of the compiler: the tree
// a text is parsed into, the evaluation context, the field cache and the room a
// key is joined in. It holds no parsing and no public entry point; the operators'
// rules live in compiler.cpp and the key joins in compiler_keys.cpp.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/format.hpp"
#include "platform/eval/internal.hpp"
#include "platform/eval/record_plan.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"

namespace zux::eval::compiled {

using namespace zux::literals;
using detail::argError;

// The data provider set by setDataProvider().
extern std::atomic<DataProvider*> g_provider;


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
inline Value joined(KeyText& out, std::size_t) { return out.value(); }
inline Value joined(TextBuffer& out, std::size_t base) { return Value(out.view().substr(base)); }

// A value put on the end of `out` when it is text, else given in `other`.
inline bool putText(Value&& v, TextBuffer& out, Value& other) {
  if (!v.isText()) {
    other = std::move(v);
    return false;
  }
  put(out, v.text());
  return true;
}

// The same of a field as the provider shows it.
inline bool putText(const FieldView& f, TextBuffer& out, Value& other) {
  if (f.type != Type::Text) {
    other = f.value();
    return false;
  }
  put(out, f.text);
  return true;
}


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

[[noreturn]] inline void noField(const std::string& name) { raise(EG_NOVAR, "Pole nie istnieje"_cp, name); }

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
// The operator's text in error messages.
const char* opName(Op op);
// A binary operator applied with its rules and errors.
Value binary(Op op, Value a, const Value& b);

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
// A text's key written straight from the bytes of the record at hand, where the
// provider keeps records so and the text is of a form worked out from bytes: the
// plan made for the first record of each table layout, the evaluator asked for
// anything else.
class RecordKeys {
 public:
  // `possible`: false for a text whose names may mean something else than fields
  // (values bound ahead of them).
  explicit RecordKeys(bool possible = true) : possible_(possible) {}
  // True with the key written into `out` (in place of what it held); false when
  // the evaluator must say.
  bool write(const std::string& text, TextBuffer& out) const;

 private:
  struct Planned {
    int area = 0;
    uint64_t stamp = 0;
    std::optional<RecordExpr> plan;
    int width = 0;
  };
  const Planned* replan(const std::string& text, const RecordAtHand& r) const;
  bool possible_;
  mutable std::atomic<const Planned*> at_{nullptr};
  // Every plan made stays till the text goes: a thread still writing with an
  // older one reads it safely.
  mutable std::mutex made_;
  mutable std::vector<std::unique_ptr<const Planned>> kept_;
};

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
  // Operand i shown as a field not of text: false with the rest of the sum in `other`.
  template <class Out>
  [[gnu::noinline]] bool viewStop(Ctx& c, Out& out, std::size_t base, std::size_t i, const FieldView& f,
                                  Value& other) const;
  // Operand i's value put on the end while it is text; else false with the rest
  // of the sum in `other`.
  template <class Out>
  bool putOrStop(Ctx& c, Out& out, std::size_t base, std::size_t i, Value&& v, Value& other) const;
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
inline void pushArguments(const std::vector<Arg>& args, Ctx& c, Args& a, std::vector<ArrayPtr>& keep, std::size_t from = 0) {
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

}  // namespace zux::eval::compiled
