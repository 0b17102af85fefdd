#include "data/ui_hooks.hpp"

#include "data/ui.hpp"

namespace zux::data {

UiHooks& uiHooks() {
  static UiHooks hooks;
  return hooks;
}

int uiAlert(const std::string& text, const std::vector<std::string>& buttons) { return alert(text, buttons); }

int uiChoose(const std::string& title, const std::vector<std::string>& items, int highlighted) {
  auto& h = uiHooks();
  return h.choose ? h.choose(title, items, highlighted) : 0;
}

void uiComment(const std::string& text) {
  if (auto& h = uiHooks(); h.comment) h.comment(text);
}

void uiCmt(const std::string& text) {
  if (auto& h = uiHooks(); h.cmt) h.cmt(text);
}

bool uiActiveField(FieldAccess& out) {
  auto& h = uiHooks();
  return h.activeField ? h.activeField(out) : false;
}

}  // namespace zux::data
