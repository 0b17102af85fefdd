#pragma once
// Runtime errors. An error is an object value (so the error handler and a guarded
// evaluation can hand it on as a value) carried by one C++ exception type.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::eval {

// Generic error codes, numbered as the classic xBase error codes are.
enum GenCode : int {
  EG_ARG = 1,
  EG_BOUND = 2,
  EG_STROVERFLOW = 3,
  EG_NUMOVERFLOW = 4,
  EG_ZERODIV = 5,
  EG_NUMERR = 6,
  EG_SYNTAX = 7,
  EG_COMPLEXITY = 8,
  EG_MEM = 11,
  EG_NOFUNC = 12,
  EG_NOMETHOD = 13,
  EG_NOVAR = 14,
  EG_NOALIAS = 15,
  EG_NOVARMETHOD = 16,
  EG_BADALIAS = 17,
  EG_DUPALIAS = 18,
  EG_CREATE = 20,
  EG_OPEN = 21,
  EG_CLOSE = 22,
  EG_READ = 23,
  EG_WRITE = 24,
  EG_PRINT = 25,
  EG_UNSUPPORTED = 30,
  EG_LIMIT = 31,
  EG_CORRUPTION = 32,
  EG_DATATYPE = 33,
  EG_DATAWIDTH = 34,
  EG_NOTABLE = 35,
  EG_NOORDER = 36,
  EG_SHARED = 37,
  EG_UNLOCKED = 38,
  EG_READONLY = 39,
  EG_APPENDLOCK = 40,
  EG_LOCK = 41,
};

// Operating-system code of a sharing violation: a file another program holds.
inline constexpr int kOsSharingViolation = 32;

// One level of the procedure stack: a system function being run and its line.
struct ProcEntry {
  std::string name;
  int line = 0;
};

// What the program's error handler keeps of the moment an error was raised (the
// screen, the work areas): taken by the scene hook below, read back by the handler.
struct ErrorScene {
  virtual ~ErrorScene() = default;
};

struct ErrorObject : Object {
  std::string description;  // what went wrong, e.g. "Division by zero"
  std::string operation;    // the operator, function or file operation, e.g. "/" or "DBUSEAREA"
  std::string subsystem = "BASE";
  std::string filename;
  int genCode = 0;
  int subCode = 0;
  int osCode = 0;
  int severity = 2;  // 2 error, 1 warning
  int tries = 0;
  bool canRetry = false;
  bool canDefault = false;
  bool canSubstitute = false;
  std::vector<Value> args;
  // Taken when the error is raised outside a guarded evaluation, before anything
  // unwinds: the procedure stack (innermost first) and the handler's scene.
  bool captured = false;
  std::vector<ProcEntry> stack;
  std::shared_ptr<const ErrorScene> scene;
  std::string className() const override { return "ERROR"; }
};
using ErrorPtr = std::shared_ptr<ErrorObject>;

class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(ErrorPtr e);
  const char* what() const noexcept override { return message_.c_str(); }
  const ErrorPtr& error() const { return error_; }

 private:
  ErrorPtr error_;
  std::string message_;
};

// Throws a runtime error. Outside a guarded evaluation the error first takes the
// procedure stack and the scene.
[[noreturn]] void raise(ErrorPtr e);
[[noreturn]] void raise(int genCode, std::string description, std::string operation = {},
                        std::vector<Value> args = {}, int subCode = 0);

// The scene hook: installed once by the program's error handler.
using SceneTaker = std::function<std::shared_ptr<const ErrorScene>(const ErrorObject&)>;
void setSceneTaker(SceneTaker taker);

}  // namespace zux::eval
