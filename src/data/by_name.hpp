#pragma once
// Calls by evaluator name. C++ calls C++ directly; a function is called by its
// name only while the part of the system that brings it is not in this program,
// or when its name comes from text (a menu script's positions, the module code,
// stored data). Such calls go through the functions below, and a name the code
// spells must be on the list of functions whose part is not in this program: the
// compiler refuses any other. Once a part comes in, its functions leave the list
// and their callers call them directly (a test over the program's set-up finds
// a listed function that is registered).
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "platform/eval/eval.hpp"

namespace zux::data {

// A function of a part that is not in this program, with the name of that part.
struct PendingFunction {
  std::string_view name;
  std::string_view part;
};

// The functions the code calls by name, by the part of the system that brings
// them (none now: every part the code calls is in the program).
inline constexpr std::array<PendingFunction, 0> kPendingFunctions{};

constexpr bool isPendingFunction(std::string_view name) {
  for (const PendingFunction& f : kPendingFunctions)
    if (f.name == name) return true;
  return false;
}

std::span<const PendingFunction> pendingFunctions();

// The name of a listed function, checked when the program is compiled.
class PendingName {
 public:
  consteval PendingName(const char* name) : name_(name) {
    if (!isPendingFunction(name_)) throw "not a function of a part that is not built: call it directly";
  }
  constexpr std::string_view text() const { return name_; }

 private:
  std::string_view name_;
};

// True when the evaluator has the function.
bool canCallByName(PendingName name);
// Calls the function with the arguments (references included); nothing when the
// evaluator does not have it.
std::optional<eval::Value> callByName(PendingName name, eval::Args args = {});

// The same for a name that comes from text.
bool canCallByText(std::string_view name);
std::optional<eval::Value> callByText(std::string_view name, eval::Args args = {});
// A name from text that must be there: an unknown one raises the evaluator's
// error (EG_NOFUNC).
eval::Value callRequiredByText(std::string_view name, eval::Args args = {});

}  // namespace zux::data
