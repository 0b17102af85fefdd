#pragma once
// What the session services need of the mail service above them: the send
// dialog behind Alt+S, the user's mail settings read after the login, and the
// password scrambling that older settings pass through when they are taken
// over. The payments library installs it at start-up; until then Alt+S does
// nothing, nothing is read and a text passes unscrambled.
#include <functional>
#include <string>

namespace zux::session {

struct Mail {
  // TAVOSENDMAIL with its defaults: the send dialog.
  std::function<bool()> send;
  // READMAILPARAMS: the current user's mail settings.
  std::function<void()> readSettings;
  // CODEPASSWD: a plain text scrambled, a scrambled one made plain.
  std::function<std::string(const std::string&)> codePassword;
  // TAVOPARSMAIL: the mail settings dialog (the launcher's "Obsługa poczty").
  std::function<bool()> parameters;
};
Mail& mail();

// Every hot key of the process taken off for the life of the object and put
// back afterwards (a dialog that must not be entered again, nor left for a
// register, while it is open).
class HotKeysSuspended {
 public:
  HotKeysSuspended();
  ~HotKeysSuspended();
  HotKeysSuspended(const HotKeysSuspended&) = delete;
  HotKeysSuspended& operator=(const HotKeysSuspended&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

}  // namespace zux::session
