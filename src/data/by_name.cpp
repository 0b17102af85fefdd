/*
 * Thin gateway to the evaluator's functions: the optional forms test that a name exists before
 * calling it, while callRequiredByText leaves an unknown name to the evaluator.
 */
#include "data/by_name.hpp"

namespace zux::data {

std::span<const PendingFunction> pendingFunctions() { return kPendingFunctions; }

bool canCallByName(PendingName name) { return eval::functionExists(name.text()); }

std::optional<eval::Value> callByName(PendingName name, eval::Args args) { return callByText(name.text(), std::move(args)); }

bool canCallByText(std::string_view name) { return eval::functionExists(name); }

std::optional<eval::Value> callByText(std::string_view name, eval::Args args) {
  // An empty result means only an unknown name, not a failed call.
  if (!eval::functionExists(name)) return std::nullopt;
  return eval::callFunction(name, args);
}

eval::Value callRequiredByText(std::string_view name, eval::Args args) { return eval::callFunction(name, args); }

}  // namespace zux::data
