#pragma once
// The boxes this layer shows (alerts, questions, the module's warning box) go
// through a hook that the screen layer installs at start-up, so that this
// folder needs no screen and tests can answer the questions.
#include <functional>
#include <string>
#include <vector>

namespace zux::data {

// Shows the text (";" separates lines) with the buttons; returns the 1-based
// button chosen, 0 for Esc or when nothing can be shown.
using AlertFn = std::function<int(const std::string& text, const std::vector<std::string>& buttons)>;
void setAlertHook(AlertFn fn);
int alert(const std::string& text, const std::vector<std::string>& buttons = {});

// The module's warning box.
void warning(const std::string& text);

}  // namespace zux::data
