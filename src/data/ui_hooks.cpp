#include "data/ui_hooks.hpp"

#include "data/ui.hpp"
#include "platform/eval/eval.hpp"

namespace zux::data {

UiHooks& uiHooks() {
  // Per process: installed at start-up (tests: in their set-up) before any other
  // thread runs; only read afterwards.
  static UiHooks hooks;
  return hooks;
}

int uiAlert(const std::string& text, const std::vector<std::string>& buttons) { return alert(text, buttons); }

int uiChoose(const std::string& title, const std::vector<std::string>& items, int highlighted) {
  auto& h = uiHooks();
  return h.choose ? h.choose(title, items, highlighted) : 0;
}

namespace {

// Without an installed hook, the toolkit's function of that name when it is there.
void callByName(const char* name, std::vector<eval::Value> values) {
  if (!eval::functionExists(name)) return;
  eval::Args args(std::move(values));
  eval::callFunction(name, args);
}

}  // namespace

void uiComment(const std::string& text) {
  if (auto& h = uiHooks(); h.comment) h.comment(text);
  else callByName("KOMENT", {eval::Value(text), eval::Value(), eval::Value(true)});
}

void uiCmt(const std::string& text) {
  if (auto& h = uiHooks(); h.cmt) h.cmt(text);
  else callByName("CMT", {eval::Value(text)});
}

bool uiActiveField(FieldAccess& out) {
  auto& h = uiHooks();
  return h.activeField ? h.activeField(out) : false;
}

}  // namespace zux::data
