#include "ui/setup.hpp"

#include "data/ui.hpp"
#include "data/ui_hooks.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"
#include "ui/globals.hpp"
#include "ui/register.hpp"

namespace zux::ui {

void setupUi() {
  globals::declareColors();
  registerAlertFunctions();
  registerFrameFunctions();
  registerMenuFormBrowseFunctions();
  data::setAlertHook([](const std::string& text, const std::vector<std::string>& buttons) {
    return alert(text, buttons);
  });
  auto& hooks = data::uiHooks();
  hooks.choose = [](const std::string& title, const std::vector<std::string>& items, int highlighted) {
    return alertChoice(title, items, highlighted);
  };
  hooks.comment = [](const std::string& text) { KOMENT(text, std::nullopt, true); };
}

}  // namespace zux::ui
