#pragma once
// Dialogs of the UI toolkit as the lower layers reach them. The toolkit sits above
// this layer and fills these in when it starts; until then a dialog does nothing and
// answers as if Escape had been pressed, so that logic runs without a screen.
#include <functional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::data {

// An entry field as a validation sees it: its value and width, and a redisplay.
struct FieldAccess {
  std::function<eval::Value()> get;
  std::function<void(const eval::Value&)> set;
  int width = 0;
  std::function<void()> display;
};

// The alert box itself goes through the alert hook of data/ui.hpp.
struct UiHooks {
  // Single choice from a list under a title, `highlighted` (1-based) preselected; 0 for Escape.
  std::function<int(const std::string& title, const std::vector<std::string>& items, int highlighted)> choose;
  // A message left on the bottom row with a tone (`KOMENT`).
  std::function<void(const std::string& text)> comment;
  // The bottom row written centred without a tone (`CMT`); an empty text clears it.
  std::function<void(const std::string& text)> cmt;
  // The entry field being validated (`GETACTIVE`), or nothing outside a read.
  std::function<bool(FieldAccess& out)> activeField;
};

UiHooks& uiHooks();

// The calls through the hooks, with the answers of an absent toolkit.
int uiAlert(const std::string& text, const std::vector<std::string>& buttons = {});
int uiChoose(const std::string& title, const std::vector<std::string>& items, int highlighted = 1);
void uiComment(const std::string& text);
void uiCmt(const std::string& text);
bool uiActiveField(FieldAccess& out);

}  // namespace zux::data
