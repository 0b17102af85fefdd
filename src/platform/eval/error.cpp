#include "platform/eval/error.hpp"

namespace zux::eval {

RuntimeError::RuntimeError(ErrorPtr e) : error_(std::move(e)) {
  message_ = error_->description;
  if (!error_->operation.empty()) message_ += " (" + error_->operation + ")";
  if (!error_->filename.empty()) message_ += ": " + error_->filename;
}

void raise(ErrorPtr e) { throw RuntimeError(std::move(e)); }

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
