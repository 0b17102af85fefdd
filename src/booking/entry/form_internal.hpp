#pragma once
// What the entry forms share: a value a field edits with the block reading and
// writing it, and a field's VALID or WHEN rule.
#include <functional>
#include <memory>

#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"

namespace zux::booking::entry {

// A value an entry field edits, and the field's block reading and writing it.
using Cell = std::shared_ptr<eval::Value>;
inline eval::BlockPtr variable(const Cell& c) {
  return eval::makeBlock([c](eval::Args& a) {
    if (a.size() > 0) *c = a[0];
    return *c;
  });
}

// A VALID or WHEN block over the field it is called with.
inline eval::BlockPtr fieldRule(std::function<bool(console::Get&)> fn) {
  return eval::makeBlock([fn = std::move(fn)](eval::Args& a) {
    auto g = a[0].as<console::Get>();
    return eval::Value(g ? fn(*g) : true);
  });
}

}  // namespace zux::booking::entry
