/*
 * Keeps a key-value list inside an ordinary array and searches it from the front, so a lookup
 * takes time in proportion to its length. DICTFIND and DICTFINDINDEX supply 1-based positions, and
 * the other lookups and changes build on them. Values are deep-copied on the way in and out, which
 * keeps nested arrays from being shared with the caller. Elements that are not pairs are passed
 * over.
 */
#include "data/dict.hpp"

namespace zux::data {

namespace {

// Longer arrays count as pairs too; makePair keeps just their first two elements.
bool isPair(const Value& v) { return v.isArray() && v.array()->items.size() >= 2; }

const Value& keyOf(const Value& pair) { return pair.array()->items[0]; }
const Value& valueOf(const Value& pair) { return pair.array()->items[1]; }

Value makePair(const Value& key, const Value& value) { return Value::array({deepCopy(key), deepCopy(value)}); }

}  // namespace

// Recursion ends at values that are not arrays, so an array that contains itself must not be
// passed.
Value deepCopy(const Value& v) {
  if (!v.isArray()) return v;
  auto out = std::make_shared<Array>();
  out->items.reserve(v.array()->items.size());
  for (const auto& item : v.array()->items) out->items.push_back(deepCopy(item));
  return Value(out);
}

// Returning index + 1 leaves 0 free for "absent", which lets callers test the position as a
// condition. They subtract 1 before indexing.
int DICTFIND(const Array& list, const Value& key) {
  for (std::size_t i = 0; i < list.items.size(); ++i)
    if (isPair(list.items[i]) && keyOf(list.items[i]).exactlyEquals(key)) return int(i) + 1;
  return 0;
}

// The test gets a copy of each value, so it cannot alter the list through its argument. An empty
// function finds nothing.
int DICTFINDINDEX(const Array& list, const std::function<bool(const Value&)>& test) {
  if (!test) return 0;
  for (std::size_t i = 0; i < list.items.size(); ++i)
    if (isPair(list.items[i]) && test(deepCopy(valueOf(list.items[i])))) return int(i) + 1;
  return 0;
}

Value DICTNEW() { return Value::newArray(0); }

Value DICTKEY(const Value& pair) { return isPair(pair) ? deepCopy(keyOf(pair)) : Value(); }
Value DICTVALUE(const Value& pair) { return isPair(pair) ? deepCopy(valueOf(pair)) : Value(); }

Value DICTPUTPAIR(Array& list, const Value& pair) {
  if (!isPair(pair)) return Value();
  Value fresh = makePair(keyOf(pair), valueOf(pair));
  if (int pos = DICTFIND(list, keyOf(pair))) {
    Value old = list.items[pos - 1];
    list.items[pos - 1] = fresh;
    return old;  // no longer stored: the caller owns it
  }
  list.items.push_back(fresh);
  return Value();
}

Value DICTPUT(Array& list, const Value& key, const Value& value) {
  // This temporary pair may share arrays with the caller; DICTPUTPAIR copies it before storing.
  return DICTPUTPAIR(list, Value::array({key, value}));
}

Value DICTSCAN(const Array& list, const Value& key) {
  int pos = DICTFIND(list, key);
  return pos ? deepCopy(valueOf(list.items[pos - 1])) : Value();
}

Value DICTSCANKEY(const Array& list, const std::function<bool(const Value&)>& test) {
  int pos = DICTFINDINDEX(list, test);
  return pos ? deepCopy(keyOf(list.items[pos - 1])) : Value();
}

// newKey is not looked up among the other pairs, so keeping keys unique is up to the caller; with
// duplicates DICTFIND reaches the first.
Value DICTCHANGE(Array& list, const Value& key, const Value& newKey, const Value& newValue) {
  int pos = DICTFIND(list, key);
  if (!pos) return Value();
  Value old = list.items[pos - 1];
  list.items[pos - 1] = makePair(newKey, newValue);
  return old;
}

Value DICTREMOVE(Array& list, const Value& key) {
  int pos = DICTFIND(list, key);
  if (!pos) return Value();
  // Taken before the erase, which would otherwise drop the pair to be returned.
  Value old = list.items[pos - 1];
  list.items.erase(list.items.begin() + (pos - 1));
  return old;
}

void DICTEVAL(const Array& list, const std::function<void(const Value& value, const Value& key)>& fn) {
  // The callback may change the list: walk a snapshot of the pairs.
  std::vector<Value> pairs = list.items;
  for (const auto& p : pairs)
    if (isPair(p)) fn(deepCopy(valueOf(p)), deepCopy(keyOf(p)));
}

}  // namespace zux::data
