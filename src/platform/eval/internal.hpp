#pragma once
// Shared inside the evaluator: name rules, the function table's entries, error helpers
// and the call-depth guard.
#include <atomic>
#include <string>
#include <string_view>

#include "platform/eval/eval.hpp"

namespace zux::eval::detail {

// Variable names are significant to their first ten characters (the classic .mem
// layout holds no more), compared without regard to case.
inline constexpr std::size_t kVarNameLen = 10;
std::string varKey(std::string_view name);
// Function and field names: upper case, whole.
std::string upperName(std::string_view name);

// Variables by normalized key.
Value* findVar(const std::string& key);
Value getVar(const std::string& key);  // EG_NOVAR when absent
std::optional<Value> copyVar(const std::string& key);  // nullopt when absent
void setVar(const std::string& key, Value v);

struct FnEntry {
  std::string name;
  std::atomic<const NativeFn*> fn{nullptr};
  std::atomic<unsigned> flags{0};
  std::atomic<const NativeFn*> first{nullptr};  // the function first registered under the name
};
// The entry of a registered function, or null.
FnEntry* findFunction(std::string_view upperName);
void ensureBuiltins();
void registerBuiltins();
void registerTypedText();
void registerBuiltin(std::string_view name, NativeFn fn, unsigned flags);
// The built-in functions that compiled expressions may write in place, and the
// function each was registered with: a program that registers its own under the
// name is called instead.
enum class Builtin { Dtos, Str };
extern const NativeFn* g_builtins[2];
// Every compiled call has looked its function up, which registered the built-ins.
inline const NativeFn* builtin(Builtin which) { return g_builtins[int(which)]; }

// Limits that keep a hostile text from exhausting the stack or the memory.
inline constexpr int kMaxParseDepth = 200;
inline constexpr std::size_t kMaxText = 16u << 20;
inline constexpr std::size_t kMaxArray = 1u << 20;
int& depthLimit();

class DepthGuard {
 public:
  DepthGuard();
  ~DepthGuard();
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

[[noreturn]] void argError(std::string_view operation, std::vector<Value> args, int subCode = 0);
[[noreturn]] void textOverflow(std::string_view operation);
// An error that the installed error handler may answer with a substitute value.
Value substituteOrRaise(ErrorPtr e);

// Text comparison under the `=` rules (exact: `==` or SET EXACT on).
int compareText(const std::string& a, const std::string& b, bool exact);
// `=` as xBase compares (NIL, text by the SET EXACT rule, numbers, dates, logicals).
bool looseEquals(const Value& a, const Value& b);


}  // namespace zux::eval::detail
