/*
 * Gives each frontend hook a harmless default and routes the layer's free functions to whichever
 * frontend is in force. The free functions ask frontend() again at every call, so an installation
 * takes effect from the next call on. Two defaults lean on other hooks: menu goes through choose
 * and warning through alert, so an implementation that overrides choose and alert also serves
 * menus and warnings.
 */
#include "data/frontend.hpp"

#include <chrono>
#include <thread>

#include "data/installed.hpp"

namespace zux::data {

int Frontend::alert(const std::string&, const std::vector<std::string>&) { return 0; }
int Frontend::choose(const std::string&, const std::vector<std::string>&, int) { return 0; }
// The virtual call reaches an overriding choose, with the first entry preselected.
int Frontend::menu(const std::string& title, const std::vector<std::string>& items) {
  return choose(title, items, 1);
}
void Frontend::comment(const std::string&) {}
void Frontend::bottomRow(const std::string&) {}
bool Frontend::activeField(FieldAccess&) { return false; }
// Passes no buttons and drops the answer, so the caller cannot tell how the box was closed.
void Frontend::warning(const std::string& text) { alert(text, {}); }
void Frontend::frame(const std::string&, const std::string&) {}
std::optional<bool> Frontend::lockTracking(bool) { return std::nullopt; }
std::string Frontend::userIdent() { return {}; }
std::optional<std::string> Frontend::parameter(const std::string&) { return std::nullopt; }
void Frontend::storeParameter(const std::string&, const std::string&, const std::string&) {}
std::optional<std::string> Frontend::classFolder(std::string_view) { return std::nullopt; }

// Blocks the calling thread for the whole pause.
void Frontend::lockPause() {
  // The tone before it does not wait on every device: the pause is kept here.
  std::this_thread::sleep_for(std::chrono::milliseconds(280));
}

Frontend& frontend() { return slotOf<Frontend>().get(); }
void setFrontend(Frontend* f) { slotOf<Frontend>().install(f); }
bool frontendInstalled() { return slotOf<Frontend>().installed(); }

int alert(const std::string& text, const std::vector<std::string>& buttons) { return frontend().alert(text, buttons); }
void warning(const std::string& text) { frontend().warning(text); }
int uiChoose(const std::string& title, const std::vector<std::string>& items, int highlighted) {
  return frontend().choose(title, items, highlighted);
}
int uiMenu(const std::string& title, const std::vector<std::string>& items) { return frontend().menu(title, items); }
void uiComment(const std::string& text) { frontend().comment(text); }
void uiCmt(const std::string& text) { frontend().bottomRow(text); }
bool uiActiveField(FieldAccess& out) { return frontend().activeField(out); }

}  // namespace zux::data
