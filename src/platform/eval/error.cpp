/*
 * Throws error objects as RuntimeError; outside a guarded evaluation it first records the
 * procedure stack and the handler's scene on the object, while the failing calls are still active.
 */
#include "platform/eval/error.hpp"

#include "platform/eval/eval.hpp"

namespace zux::eval {

RuntimeError::RuntimeError(ErrorPtr e) : error_(std::move(e)) {
  message_ = error_->description;
  // Description "Division by zero" with operation "/" gives "Division by zero (/)"; an empty part
  // adds nothing.
  if (!error_->operation.empty()) message_ += " (" + error_->operation + ")";
  if (!error_->filename.empty()) message_ += ": " + error_->filename;
}

namespace {
SceneTaker& sceneTaker() {
  static SceneTaker t;
  return t;
}
thread_local bool t_takingScene = false;
}  // namespace

void setSceneTaker(SceneTaker taker) { sceneTaker() = std::move(taker); }

void raise(ErrorPtr e) {
  // An object raised a second time keeps the stack and scene of its first capture, because
  // captured stays set.
  if (e && !e->captured && !inGuarded() && !t_takingScene) {
    e->captured = true;
    e->stack = procStack();
    if (sceneTaker()) {
      // An error while the scene is taken leaves the scene out; it never recurses.
      t_takingScene = true;
      try {
        e->scene = sceneTaker()(*e);
      } catch (...) {
      }
      t_takingScene = false;
    }
  }
  throw RuntimeError(std::move(e));
}

void raise(int genCode, std::string description, std::string operation, std::vector<Value> args,
           int subCode) {
  auto e = std::make_shared<ErrorObject>();
  e->genCode = genCode;
  e->subCode = subCode;
  e->description = std::move(description);
  e->operation = std::move(operation);
  e->args = std::move(args);
  raise(std::move(e));
}

}  // namespace zux::eval
