#pragma once
// The hash table of the language: keys (texts) to values, kept in the order they
// were first set; setting a key again replaces its value where it stands.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::eval {

class HashTable : public Object {
 public:
  std::string className() const override { return "HASH"; }
  void set(const std::string& key, Value v);
  // The value of a key; nullptr when there is none.
  const Value* find(std::string_view key) const;
  const std::vector<std::pair<std::string, Value>>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<std::pair<std::string, Value>> items_;
  std::unordered_map<std::string, std::size_t> index_;
};
using HashPtr = std::shared_ptr<HashTable>;

inline Value makeHash() { return Value(std::static_pointer_cast<Object>(std::make_shared<HashTable>())); }

}  // namespace zux::eval
