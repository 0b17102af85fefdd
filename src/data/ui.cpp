#include "data/ui.hpp"

#include "platform/eval/eval.hpp"

namespace zux::data {

namespace {
AlertFn& hook() {
  // Per process: installed at start-up (tests: in their set-up) before any other
  // thread runs; only read afterwards.
  static AlertFn fn;
  return fn;
}
}  // namespace

void setAlertHook(AlertFn fn) { hook() = std::move(fn); }

int alert(const std::string& text, const std::vector<std::string>& buttons) {
  if (hook()) return hook()(text, buttons);
  // Without an installed hook, the screen layer's ALERT when it is there.
  if (!eval::functionExists("ALERT")) return 0;
  std::vector<eval::Value> b(buttons.begin(), buttons.end());
  eval::Args args{eval::Value(text), eval::Value::array(std::move(b))};
  eval::Value r = eval::callFunction("ALERT", args);
  return static_cast<int>(r.number());
}

void warning(const std::string& text) {
  // The module's warning box is TB_UWAGA of the module's screen routines.
  if (!hook() && eval::functionExists("TB_UWAGA")) {
    eval::Args args{eval::Value(text)};
    eval::callFunction("TB_UWAGA", args);
    return;
  }
  alert(text);
}

}  // namespace zux::data
