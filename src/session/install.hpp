#pragma once
// The session's answers to the data layer (data/frontend.hpp): the toolkit's
// dialogs, and the session's user, named parameters and data-set folders.
#include <optional>
#include <string>
#include <string_view>

#include "ui/setup.hpp"

namespace zux::session {

class DataFrontend : public ui::DataDialogs {
 public:
  std::string userIdent() override;
  std::optional<std::string> parameter(const std::string& name) override;
  void storeParameter(const std::string& name, const std::string& user, const std::string& value) override;
  std::optional<std::string> classFolder(std::string_view cls) override;
  // The data layer's warnings go to the module's warning box (TB_UWAGA).
  void warning(const std::string& text) override;
  // A period text stays in the header (the fourth name line) for every frame
  // drawn after it, until the next one is set.
  void frame(const std::string& title, const std::string& period) override;
};

// Installs the session's DataFrontend as the data layer's frontend. Called once
// by the program's set-up (startup::setUp).
void install();

}  // namespace zux::session
