#pragma once
// What the data layer needs from the layers above it: the screen layer's
// dialogs, the session's user, named parameters and data-set folders, and the
// pause between two attempts at a lock. The session layer installs the program's
// implementation at start-up (session::install). Until one is installed every
// dialog shows nothing and answers as if Escape had been pressed, the session
// knows no user, parameter or folder, so that logic runs without a screen;
// tests install their own.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

class Frontend {
 public:
  virtual ~Frontend() = default;

  // --- Dialogs of the screen layer.
  // The alert box: the text (";" separates lines) with the buttons; the 1-based
  // button chosen, 0 for Escape.
  virtual int alert(const std::string& text, const std::vector<std::string>& buttons);
  // A single choice from a list under a title, `highlighted` (1-based)
  // preselected; 0 for Escape.
  virtual int choose(const std::string& title, const std::vector<std::string>& items, int highlighted);
  // A pop-up menu under a title: an entry's first character chooses it at
  // once; the 1-based entry chosen, 0 for Escape. Without a screen of its own
  // it is the single choice above.
  virtual int menu(const std::string& title, const std::vector<std::string>& items);
  // A message left on the bottom row with a tone (`KOMENT`).
  virtual void comment(const std::string& text);
  // The bottom row written centred without a tone (`CMT`); an empty text clears it.
  virtual void bottomRow(const std::string& text);
  // The entry field being validated (`GETACTIVE`); false outside a read.
  virtual bool activeField(FieldAccess& out);
  // The module's warning box (by default the alert box).
  virtual void warning(const std::string& text);
  // The screen frame with its title and the booking period's text (`RAMA`).
  virtual void frame(const std::string& title, const std::string& period);
  // The check box dialog "Śledzenie blokad" of the lock registry: given the
  // current state, the new one, or nothing when cancelled.
  virtual std::optional<bool> lockTracking(bool current);

  // --- The session.
  // The logged-in user's identifier; empty before the login.
  virtual std::string userIdent();
  // A named parameter's value (`GETPARVAL`); nothing when it has none.
  virtual std::optional<std::string> parameter(const std::string& name);
  // Stores a user's value of a named parameter (`UPDATEVALPRM`).
  virtual void storeParameter(const std::string& name, const std::string& user, const std::string& value);
  // The chosen data set's folder of a file class; nothing when the set has no
  // folder of that class or no set is chosen.
  virtual std::optional<std::string> classFolder(std::string_view cls);

  // --- Waits.
  // The pause after the tone between two attempts at a lock (about 0.28 s;
  // tests do without it).
  virtual void lockPause();
};

// The installed frontend, or the one without screen and session.
Frontend& frontend();
// Installs one (null: none); the caller keeps it alive while it is installed.
void setFrontend(Frontend* f);
bool frontendInstalled();

// The calls of the data layer and of the layers above it, through the frontend.
int alert(const std::string& text, const std::vector<std::string>& buttons = {});
void warning(const std::string& text);
int uiChoose(const std::string& title, const std::vector<std::string>& items, int highlighted = 1);
int uiMenu(const std::string& title, const std::vector<std::string>& items);
void uiComment(const std::string& text);
void uiCmt(const std::string& text);
bool uiActiveField(FieldAccess& out);

}  // namespace zux::data
