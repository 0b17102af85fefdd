/*
 * Keeps the items in a vector in first-set order, with a map from key to position to find them.
 */
#include "platform/eval/hash.hpp"

namespace zux::eval {

void HashTable::set(const std::string& key, Value v) {
  auto [it, added] = index_.emplace(key, items_.size());
  if (added) items_.emplace_back(key, std::move(v));
  else items_[it->second].second = std::move(v);
}

// The pointer holds only until a new key is set, which may move the items.
const Value* HashTable::find(std::string_view key) const {
  auto it = index_.find(std::string(key));
  return it == index_.end() ? nullptr : &items_[it->second].second;
}

}  // namespace zux::eval
