#pragma once
// The dynamic value of the xBase language: what fields, variables, array
// elements, arguments and expression results hold.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zux::eval {

class Value;
class Args;

// Base of everything a value holds by reference (arrays, code blocks, objects).
struct RefBase {
  virtual ~RefBase() = default;
};

// Arrays are shared by reference: copying a Value copies the handle, as in xBase.
// (Defined after Value, which it holds.)
struct Array;
using ArrayPtr = std::shared_ptr<Array>;

// A code block: something that can be evaluated with arguments.
struct Block : RefBase {
  virtual Value call(Args& args) = 0;
  // The source text when the block was compiled from text ("" otherwise).
  virtual std::string text() const { return {}; }
};
using BlockPtr = std::shared_ptr<Block>;

// Objects of the classes the layers above define (INI readers, printer objects, errors ...).
struct Object : RefBase {
  virtual std::string className() const = 0;
  // A message sent to the object from an expression (`obj:READSTRING(...)`,
  // `obj:FILENAME`), its name in upper case: true with the result when the
  // object understands it.
  virtual bool send(std::string_view message, Args& args, Value& result);
};
using ObjectPtr = std::shared_ptr<Object>;

// A date as its Julian day number; 0 is the empty date.
struct Date {
  int32_t jd = 0;
  bool empty() const { return jd == 0; }
  friend bool operator==(Date a, Date b) { return a.jd == b.jd; }
  friend auto operator<=>(Date a, Date b) { return a.jd <=> b.jd; }
};

// Conversions between calendar dates and Julian day numbers (proleptic Gregorian).
Date makeDate(int year, int month, int day);  // empty Date when invalid
void splitDate(Date d, int& year, int& month, int& day);  // zeros for the empty date

enum class Type : uint8_t { Nil, Text, Number, Date, Logical, Array, Block, Object };

// The xBase type letter: U C N D L A B O.
char typeLetter(Type t);

class Value {
 public:
  Value() = default;
  Value(std::string s) : type_(Type::Text), text_(std::move(s)) {}
  Value(std::string_view s) : type_(Type::Text), text_(s) {}
  Value(const char* s) : type_(Type::Text), text_(s) {}
  // A number; width and decimals are kept for STR() and pictures (-1 width: not known).
  Value(double n, int width = -1, int decimals = -1) : type_(Type::Number), width_(int16_t(width)), dec_(int16_t(decimals)) { u_.num = n; }
  Value(int n) : Value(static_cast<double>(n), -1, 0) {}
  Value(long n) : Value(static_cast<double>(n), -1, 0) {}
  Value(long long n) : Value(static_cast<double>(n), -1, 0) {}
  Value(Date d) : type_(Type::Date) { u_.jd = d.jd; }
  Value(bool b) : type_(Type::Logical) { u_.log = b; }
  Value(ArrayPtr a);
  Value(BlockPtr b) : type_(b ? Type::Block : Type::Nil), ref_(std::move(b)) {}
  Value(ObjectPtr o) : type_(o ? Type::Object : Type::Nil), ref_(std::move(o)) {}

  // Kept inline: a value is made and dropped for every field of every index key.
  [[gnu::always_inline]] ~Value() = default;
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;

  static Value nil() { return Value(); }
  static Value newArray(std::size_t n = 0);
  static Value array(std::vector<Value> items);

  Type type() const { return type_; }
  char typeLetter() const { return eval::typeLetter(type_); }
  bool isNil() const { return type_ == Type::Nil; }
  bool isText() const { return type_ == Type::Text; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isDate() const { return type_ == Type::Date; }
  bool isLogical() const { return type_ == Type::Logical; }
  bool isArray() const { return type_ == Type::Array; }
  bool isBlock() const { return type_ == Type::Block; }
  bool isObject() const { return type_ == Type::Object; }

  // Typed access. Asking for the wrong type gives the type's empty value
  // ("" / 0 / empty date / false / null), never undefined behaviour.
  const std::string& text() const { return type_ == Type::Text ? text_ : kNoText; }
  std::string& textRef();  // mutable text; the value must be text
  double number() const { return type_ == Type::Number ? u_.num : 0.0; }
  int width() const { return width_; }
  int decimals() const { return dec_; }
  void setFormat(int width, int decimals) { width_ = int16_t(width); dec_ = int16_t(decimals); }
  Date date() const { return Date{type_ == Type::Date ? u_.jd : 0}; }
  bool logical() const { return type_ == Type::Logical && u_.log; }
  const ArrayPtr array() const;
  const BlockPtr block() const;
  const ObjectPtr object() const;
  // The object itself, not shared (null when the value holds none): valid
  // while the value holds it. For code that reads an object several times a
  // record, where each shared copy would cost a count up and down.
  Object* objectHere() const { return type_ == Type::Object ? static_cast<Object*>(ref_.get()) : nullptr; }
  // The object as a given class, or null.
  template <class T>
  std::shared_ptr<T> as() const {
    return type_ == Type::Object ? std::dynamic_pointer_cast<T>(ref_) : nullptr;
  }

  // xBase EMPTY(): NIL, blank text, 0, empty date, .F., array of no elements.
  bool empty() const;

  // Exact equality as `==` compares (text byte for byte, arrays by identity).
  bool exactlyEquals(const Value& o) const;

 private:
  static const std::string kNoText;
  Type type_ = Type::Nil;
  int16_t width_ = -1;
  int16_t dec_ = -1;
  union {
    double num;
    int32_t jd;
    bool log;
  } u_{};
  std::string text_;
  std::shared_ptr<RefBase> ref_;
};

struct Array : RefBase {
  std::vector<Value> items;
};

inline Value::Value(ArrayPtr a) : type_(a ? Type::Array : Type::Nil), ref_(std::move(a)) {}

// Arguments of a call, by value or by reference. Missing arguments read as NIL.
class Args {
 public:
  Args() = default;
  Args(std::vector<Value> values) : values_(std::move(values)), refs_(values_.size(), nullptr) {}
  Args(std::initializer_list<Value> values) : Args(std::vector<Value>(values)) {}

  std::size_t size() const { return values_.size(); }
  const Value& operator[](std::size_t i) const;
  // True when argument i was given and is not NIL.
  bool has(std::size_t i) const { return i < values_.size() && !values_[i].isNil(); }
  // True when argument i was passed by reference (@name).
  bool byRef(std::size_t i) const { return i < refs_.size() && refs_[i] != nullptr; }
  // Writes argument i; a by-reference argument changes the caller's variable.
  void set(std::size_t i, Value v);

  // Drops the arguments, keeping the storage for the next call.
  void clear() {
    values_.clear();
    refs_.clear();
  }
  void reserve(std::size_t n) {
    values_.reserve(n);
    refs_.reserve(n);
  }
  void push(Value v) { values_.push_back(std::move(v)); refs_.push_back(nullptr); }
  // The caller's storage for a by-reference argument; it must outlive the call.
  void pushRef(Value* target) { values_.push_back(*target); refs_.push_back(target); }

 private:
  std::vector<Value> values_;
  std::vector<Value*> refs_;
};

}  // namespace zux::eval
