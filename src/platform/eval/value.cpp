/*
 * Converts dates between calendar form and day numbers, and carries out the operations of a
 * dynamic value and of a call's argument list. The type tag of a value decides everything:
 * accessors, the emptiness test and equality look at it before touching the number, text or
 * reference behind it. Arrays, blocks and objects share one reference field, which is cast back
 * according to the tag. Argument lists read past their end as NIL and pass writes on to the
 * caller's variable where one is attached.
 */
#include "platform/eval/value.hpp"

namespace zux::eval {

const std::string Value::kNoText;

namespace {
const Value kNil;
}  // namespace

Date makeDate(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return Date{};
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int last = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  // Without this test the formula below would carry 30 February over into March.
  if (d > last) return Date{};
  // Julian day number of a Gregorian calendar date.
  int a = (14 - m) / 12;
  // January and February count as months 10 and 11 of the year before, which puts the leap day
  // last. For 1 March 2000: a = 0, yy = 6800, mm = 0, result 2451605.
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return Date{d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045};
}

void splitDate(Date dt, int& y, int& m, int& d) {
  if (dt.empty()) {
    y = m = d = 0;
    return;
  }
  // Days since 1 March of year 0 through multiplications and shifts (Neri and
  // Schneider's Euclidean affine form): an index build splits a date per record.
  // Valid well past year 9999; the general form below serves the rest.
  if (dt.jd >= 1721120 && dt.jd < 1721120 + 40000000) {
    const auto n = static_cast<uint32_t>(dt.jd - 1721120);
    const uint32_t n1 = 4 * n + 3;
    const uint32_t century = n1 / 146097;
    const uint32_t n2 = (n1 % 146097) | 3;
    const uint64_t p2 = uint64_t{2939745} * n2;
    const auto z = static_cast<uint32_t>(p2 >> 32);
    const uint32_t dayOfYear = static_cast<uint32_t>(p2) / 11758980;
    const uint32_t n3 = 2141 * dayOfYear + 197913;
    const uint32_t month = n3 >> 16;
    // The day counts from 1 March as 0, so 306 is 1 January; the month then comes out as 13 or 14
    // and the year is one short.
    const bool janFeb = dayOfYear >= 306;
    y = static_cast<int>(100 * century + z + (janFeb ? 1 : 0));
    m = static_cast<int>(janFeb ? month - 12 : month);
    d = static_cast<int>((n3 & 0xFFFF) / 2141 + 1);
    return;
  }
  int a = dt.jd + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int dd = (4 * c + 3) / 1461;
  int e = c - 1461 * dd / 4;
  int mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
}

char typeLetter(Type t) {
  switch (t) {
    case Type::Nil: return 'U';
    case Type::Text: return 'C';
    case Type::Number: return 'N';
    case Type::Date: return 'D';
    case Type::Logical: return 'L';
    case Type::Array: return 'A';
    case Type::Block: return 'B';
    case Type::Object: return 'O';
  }
  return 'U';
}

Value Value::newArray(std::size_t n) {
  auto a = std::make_shared<Array>();
  a->items.resize(n);
  return Value(std::move(a));
}

Value Value::array(std::vector<Value> items) {
  auto a = std::make_shared<Array>();
  a->items = std::move(items);
  return Value(std::move(a));
}

// A value of another type turns into empty text first and lets go of its reference.
std::string& Value::textRef() {
  if (type_ != Type::Text) {
    type_ = Type::Text;
    text_.clear();
    ref_.reset();
  }
  return text_;
}

const ArrayPtr Value::array() const {
  return type_ == Type::Array ? std::static_pointer_cast<Array>(ref_) : nullptr;
}
const BlockPtr Value::block() const {
  return type_ == Type::Block ? std::static_pointer_cast<Block>(ref_) : nullptr;
}
const ObjectPtr Value::object() const {
  return type_ == Type::Object ? std::static_pointer_cast<Object>(ref_) : nullptr;
}

bool Value::empty() const {
  switch (type_) {
    case Type::Nil: return true;
    case Type::Text:
      for (char c : text_)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
      return true;
    case Type::Number: return u_.num == 0.0;
    case Type::Date: return u_.jd == 0;
    case Type::Logical: return !u_.log;
    case Type::Array: return array()->items.empty();
    case Type::Block:
    case Type::Object: return false;
  }
  return true;
}

bool Value::exactlyEquals(const Value& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Nil: return true;
    case Type::Text: return text_ == o.text_;
    case Type::Number: return u_.num == o.u_.num;
    case Type::Date: return u_.jd == o.u_.jd;
    case Type::Logical: return u_.log == o.u_.log;
    // Blocks and objects, like arrays, are equal only when both values share the same one.
    default: return ref_ == o.ref_;
  }
}

const Value& Args::operator[](std::size_t i) const { return i < values_.size() ? values_[i] : kNil; }

void Args::set(std::size_t i, Value v) {
  // Writing past the end fills the gap with NIL arguments that have no caller's variable behind
  // them.
  if (i >= values_.size()) {
    values_.resize(i + 1);
    refs_.resize(i + 1, nullptr);
  }
  if (refs_[i]) *refs_[i] = v;
  values_[i] = std::move(v);
}

bool Object::send(std::string_view, Args&, Value&) { return false; }

}  // namespace zux::eval
