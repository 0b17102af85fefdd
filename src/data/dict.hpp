#pragma once
// The key-value list: an array of pairs {key, value}, keys compared exactly.
// Every function hands out copies of pairs and values, never the stored ones, so a
// caller cannot change the list behind its back.
#include <functional>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::data {

using eval::Array;
using eval::Value;

// Position (1-based) of the pair with the key; 0 when absent.
int DICTFIND(const Array& list, const Value& key);
// Position of the first pair whose value passes the test; 0 when none.
int DICTFINDINDEX(const Array& list, const std::function<bool(const Value&)>& test);

Value DICTNEW();
Value DICTKEY(const Value& pair);
Value DICTVALUE(const Value& pair);
// Adds a copy of the pair at the end, or replaces the pair with its key in place;
// returns a copy of the replaced pair, or NIL.
Value DICTPUTPAIR(Array& list, const Value& pair);
Value DICTPUT(Array& list, const Value& key, const Value& value);
Value DICTSCAN(const Array& list, const Value& key);
Value DICTSCANKEY(const Array& list, const std::function<bool(const Value&)>& test);
Value DICTCHANGE(Array& list, const Value& key, const Value& newKey, const Value& newValue);
Value DICTREMOVE(Array& list, const Value& key);
void DICTEVAL(const Array& list, const std::function<void(const Value& value, const Value& key)>& fn);

// Reads a list saved as typed text; true only when an array was read (then `list`
// holds it).
bool DICTREAD(const std::string& file, Value& list);
// Saves the list as typed text.
bool DICTWRITE(const std::string& file, const Value& list);

// A deep copy: arrays are copied element by element, other values as they are.
Value deepCopy(const Value& v);

}  // namespace zux::data
