/*
 * Evaluates a text as an expression and reports the type letter of the result, with "U" for input
 * that is no text, is empty or fails.
 */
#include "session/utils.hpp"

#include "data/frontend.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"

namespace zux::session {

using namespace zux::literals;

std::string XTYPE(const Value& expression, bool showErrors) {
  if (!expression.isText()) {
    if (showErrors) data::alert("Błąd typu wyrażenia !"_cp);
    return "U";
  }
  if (expression.empty()) {
    if (showErrors) data::alert("Wyrażenie puste !"_cp);
    return "U";
  }
  bool failed = false;
  Value result = eval::guarded([&] { return eval::evaluate(expression.text()); }, &failed);
  if (failed) {
    if (showErrors) {
      // After a failure the guarded result is read as the error object; without one the alert is
      // empty.
      auto err = result.as<eval::ErrorObject>();
      data::alert(err ? err->description : std::string());
    }
    return "U";
  }
  return std::string(1, result.typeLetter());
}

}  // namespace zux::session
