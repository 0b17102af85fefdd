#pragma once
// Sending files by e-mail: each user's mail settings (the named parameter
// "MAIL"; the password apart, in the user's own secret file), the password's
// scrambling of the suite's modules, the settings dialog, the send dialog
// behind Alt+S with the choice of files and recipients, and the message handed
// to libcurl's SMTP client (TLS required whenever a password is sent, the log
// of the dialogue without the login).
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::netclients {

// The positions of the settings list.
enum MailSetting : std::size_t {
  MAIL_ACTIVE = 0,
  MAIL_SERVER = 1,
  MAIL_SENDER = 2,
  MAIL_PASSWORD = 3,  // empty, or scrambled until the next save moves it to the user's secret file
  MAIL_LOG = 4,
  MAIL_PORT = 5,
  MAIL_FOLDER = 6,
  MAIL_DELETE = 7,
  MAIL_COPY = 8,
  MAIL_BODY = 9,
  MAIL_SETTINGS = 10,
};

// The settings with their defaults.
eval::Value defaultMailSettings();
bool READMAILPARAMS();
bool WRITEMAILPARAMS();
// A copy of the settings list; a list given replaces it.
eval::Value GETTAVOMAIL(const eval::Value& list = {});
std::string CODEPASSWD(const std::string& text);
std::string DBLCODEPASSWD(const std::string& text);
// The password as the settings keep it, and the plain one back (the dialog's
// own steps: a plain password beginning with a letter beyond ASCII is still
// scrambled, and only a text this program scrambled is unscrambled).
std::string scramblePassword(const std::string& plain);
std::string unscramblePassword(const std::string& stored);

// The password the mail is sent with: the one in the settings list when a module
// set it (or an older version stored it there), else the user's secret file.
std::string mailPassword();

// The setters: the previous value; the new one taken only when of the right type.
eval::Value SETMAILACTIVE(const eval::Value& v);
eval::Value SETSERVEROUT(const eval::Value& v);
eval::Value SETADRESS(const eval::Value& v);
eval::Value SETPASSWORD(const eval::Value& v);
eval::Value SETTRACE(const eval::Value& v);
eval::Value SETPORT(const eval::Value& v);
eval::Value SETOUT(const eval::Value& v);
eval::Value SETSENDTO(const eval::Value& v);
eval::Value SETSUBJECT(const eval::Value& v);

bool TAVOPARSMAIL();
bool TAVOSENDMAIL(const eval::Value& recipients = {}, const eval::Value& subject = {}, const eval::Value& files = {});
std::vector<std::string> GETFILETOSEND();
bool MOREBODY(std::string& text);
void OPENWWW(const std::string& address);
void OPENMAIL(const std::string& address);

// One message as the mail sender takes it (texts in ISO-8859-2).
struct OutgoingMail {
  std::string server;
  int port = 25;
  std::string from;
  std::vector<std::string> recipients;
  std::string subject;
  std::string body;
  std::vector<std::string> files;
  std::string password;  // plain; empty: no login
  int priority = 3;
  bool log = false;
};
// The SMTP exchange; the error text when it failed.
std::optional<std::string> sendMail(const OutgoingMail& m);
// The recipients typed, split at ";" (empty entries dropped), the sender last
// when the copy option is on and there is anyone to send to.
std::vector<std::string> recipientList(const std::string& typed, const std::string& sender, bool copy);
// The log of the dialogue, in the current folder.
extern const char* const kMailLog;

// Registers the functions by name and installs the session's mail interface.
void registerMailFunctions();

}  // namespace zux::netclients
