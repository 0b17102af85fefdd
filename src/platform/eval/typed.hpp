#pragma once
// Registering C++ functions with real parameter types: one adapter turns the
// evaluator's dynamic arguments into them.
//
//   bool LOCKREC(int area, std::optional<double> wait);
//   registerTyped("LOCKREC", &LOCKREC);        // or, as a row: {"LOCKREC", typed<&LOCKREC>}
//
// Parameters may be Value, std::string, std::string_view, double, int, long, bool, Date,
// ArrayPtr, BlockPtr, ObjectPtr or std::optional of one of them (absent or NIL: nullopt),
// by value or const reference. A non-const reference (std::string&, Value& ...) is a
// by-reference parameter: the caller's variable gets the new value when it was passed
// with @. An `Args&` parameter receives the arguments as they are. A missing argument
// reads as the type's empty value; an argument of another type is a runtime error
// (EG_ARG) naming the function. The call is shown on the procedure stack.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/eval/eval.hpp"

namespace zux::eval {

namespace typed_detail {

[[noreturn]] void badArgument(const char* fn, std::size_t i, const Value& v);

template <class T>
struct Conv;

template <>
struct Conv<Value> {
  static Value get(const Value& v, const char*, std::size_t) { return v; }
  static Value put(const Value& v) { return v; }
};
template <>
struct Conv<std::string> {
  static std::string get(const Value& v, const char* fn, std::size_t i) {
    if (!v.isText() && !v.isNil()) badArgument(fn, i, v);
    return v.text();
  }
  static Value put(const std::string& s) { return Value(s); }
};
template <>
struct Conv<std::string_view> {
  static std::string_view get(const Value& v, const char* fn, std::size_t i) {
    if (!v.isText() && !v.isNil()) badArgument(fn, i, v);
    return v.text();
  }
  static Value put(std::string_view s) { return Value(s); }
};
template <>
struct Conv<double> {
  static double get(const Value& v, const char* fn, std::size_t i) {
    if (!v.isNumber() && !v.isNil()) badArgument(fn, i, v);
    return v.number();
  }
  static Value put(double d) { return Value(d); }
};
template <class I>
struct IntConv {
  static I get(const Value& v, const char* fn, std::size_t i) {
    if (!v.isNumber() && !v.isNil()) badArgument(fn, i, v);
    double d = v.number();
    if (!(d > -9.2e18 && d < 9.2e18)) return 0;
    return static_cast<I>(d);
  }
  static Value put(I n) { return Value(static_cast<double>(n), -1, 0); }
};
template <>
struct Conv<int> : IntConv<int> {};
template <>
struct Conv<long> : IntConv<long> {};
template <>
struct Conv<long long> : IntConv<long long> {};
template <>
struct Conv<bool> {
  static bool get(const Value& v, const char* fn, std::size_t i) {
    if (!v.isLogical() && !v.isNil()) badArgument(fn, i, v);
    return v.logical();
  }
  static Value put(bool b) { return Value(b); }
};
template <>
struct Conv<Date> {
  static Date get(const Value& v, const char* fn, std::size_t i) {
    if (!v.isDate() && !v.isNil()) badArgument(fn, i, v);
    return v.date();
  }
  static Value put(Date d) { return Value(d); }
};
template <>
struct Conv<ArrayPtr> {
  static ArrayPtr get(const Value& v, const char* fn, std::size_t i) {
    if (!v.isArray() && !v.isNil()) badArgument(fn, i, v);
    return v.array();
  }
  static Value put(const ArrayPtr& a) { return Value(a); }
};
template <>
struct Conv<BlockPtr> {
  static BlockPtr get(const Value& v, const char* fn, std::size_t i) {
    if (!v.isBlock() && !v.isNil()) badArgument(fn, i, v);
    return v.block();
  }
  static Value put(const BlockPtr& b) { return Value(b); }
};
template <>
struct Conv<ObjectPtr> {
  static ObjectPtr get(const Value& v, const char* fn, std::size_t i) {
    if (!v.isObject() && !v.isNil()) badArgument(fn, i, v);
    return v.object();
  }
  static Value put(const ObjectPtr& o) { return Value(o); }
};
template <class T>
struct Conv<std::optional<T>> {
  static std::optional<T> get(const Value& v, const char* fn, std::size_t i) {
    if (v.isNil()) return std::nullopt;
    return Conv<T>::get(v, fn, i);
  }
  static Value put(const std::optional<T>& o) { return o ? Conv<T>::put(*o) : Value(); }
};

template <class A>
struct Holder {
  using T = std::remove_cv_t<std::remove_reference_t<A>>;
  static constexpr bool kOut = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;
  T value;
  Holder(Args& a, std::size_t i, const char* fn) : value(Conv<T>::get(a[i], fn, i)) {}
  decltype(auto) get() {
    if constexpr (std::is_lvalue_reference_v<A>) return (value);
    else return std::move(value);
  }
  void back(Args& a, std::size_t i) {
    if constexpr (kOut)
      if (a.byRef(i)) a.set(i, Conv<T>::put(value));
  }
};
template <>
struct Holder<Args&> {
  Args& args;
  Holder(Args& a, std::size_t, const char*) : args(a) {}
  Args& get() { return args; }
  void back(Args&, std::size_t) {}
};

template <class R, class... A, std::size_t... I>
Value invoke(R (*fn)(A...), Args& args, [[maybe_unused]] const char* name, std::index_sequence<I...>) {
  std::tuple<Holder<A>...> h{Holder<A>(args, I, name)...};
  if constexpr (std::is_void_v<R>) {
    fn(std::get<I>(h).get()...);
    (std::get<I>(h).back(args, I), ...);
    return Value();
  } else {
    Value r = Conv<std::remove_cv_t<std::remove_reference_t<R>>>::put(fn(std::get<I>(h).get()...));
    (std::get<I>(h).back(args, I), ...);
    return r;
  }
}

template <class R, class... A>
Value call(R (*fn)(A...), Args& args, const char* name) {
  ProcFrame frame(name);
  return invoke(fn, args, name, std::index_sequence_for<A...>{});
}

}  // namespace typed_detail

// The typed adapter of a function as a row of a registration table:
//   {"LOCKREC", typed<&LOCKREC>}
template <auto F>
Value typed(Args& args, const char* name) {
  return typed_detail::call(F, args, name);
}

template <class R, class... A>
void registerTyped(std::string_view name, R (*fn)(A...), unsigned flags = FnNone) {
  auto stored = std::make_shared<const std::string>(name);
  registerFunction(
      name,
      [fn, stored](Args& args) { return typed_detail::call(fn, args, stored->c_str()); },
      flags);
}

}  // namespace zux::eval
