#pragma once
// Typed access to the global variables of the evaluator's table that this layer
// reads and writes, so that each name is spelled once.
#include <optional>
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"

namespace zux::data::globals {

// The value of a text variable; nullopt when not defined or not text.
std::optional<std::string> text(std::string_view name);
// The value of a numeric variable; nullopt when not defined or not a number.
std::optional<double> number(std::string_view name);
// The value of a logical variable; nullopt when not defined or not logical.
std::optional<bool> logical(std::string_view name);
void set(std::string_view name, eval::Value v);

}  // namespace zux::data::globals
