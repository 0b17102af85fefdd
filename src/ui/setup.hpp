#pragma once
// Start-up of the toolkit: registers all its functions with the evaluator
// (registerMenuFormBrowseFunctions included) and declares the screen colours;
// and the toolkit's answers to the data layer's dialogs.
#include <optional>
#include <string>
#include <vector>

#include "data/frontend.hpp"

namespace zux::ui {

void setupUi();

// The data layer's dialogs answered by the toolkit (data/frontend.hpp): the
// alert box, the pick list, the bottom-row messages, the entry field being
// read, the frame and the lock registry's check box dialog. The session layer
// completes it with the session's answers and installs it (session::install).
class DataDialogs : public data::Frontend {
 public:
  int alert(const std::string& text, const std::vector<std::string>& buttons) override;
  int choose(const std::string& title, const std::vector<std::string>& items, int highlighted) override;
  int menu(const std::string& title, const std::vector<std::string>& items) override;
  void comment(const std::string& text) override;
  void bottomRow(const std::string& text) override;
  bool activeField(data::FieldAccess& out) override;
  void frame(const std::string& title, const std::string& period) override;
  std::optional<bool> lockTracking(bool current) override;
};

}  // namespace zux::ui
