#include "ui/setup.hpp"

#include "data/ui.hpp"
#include "ui/alert.hpp"
#include "ui/globals.hpp"

namespace zux::ui {

void setupUi() {
  globals::declareColors();
  registerAlertFunctions();
  data::setAlertHook([](const std::string& text, const std::vector<std::string>& buttons) {
    return alert(text, buttons);
  });
}

}  // namespace zux::ui
