#pragma once
// The launcher's side of the link: the modules it started (started without a
// shell, handed the instance handshake, reaped when they end), its key wait that
// reaps them and reads the user's messages, the messages between users as empty
// files of the message folder, the registry cleaning and the version strings of
// the project's programs.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::session {

struct MenuEntry;

// One started child.
struct ChildEntry {
  int module = 0;
  std::string ident;
  int pid = -1;
  int stdinFd = -1;
};

// 1 already listed, 2 cannot be started, 0 started (and the handshake sent).
// `folder` (a local path, "" the current folder) is where the program is looked
// for first and where it runs.
int CTRLRUNPRG(int system, const std::string& ident, const std::string& command, const std::string& arguments,
               const std::string& folder = {});
// Starts an "ACTION" entry and, on a terminal, lends it the terminal until it ends.
void SETPROGRAM(const MenuEntry& entry);
// The folder field of an entry without its drive; a drive other than one
// letter (the data drive) is told ("Nieudana zmiana dysku") and gives nothing.
std::optional<std::string> folderOnDataDrive(const std::string& field);
// Takes every ended child off the list.
void reapChildren();
std::vector<ChildEntry> childList();
int SHELLINKEY();
bool WININTERVAL();
std::string ISACTIVEWINDOW();
void DISPMOD();
// The process of the first child whose identifier begins with the text; 0 none.
int GETPROCHANDLER(const std::string& ident);
eval::Value GETACTIVEMODS(const eval::Value& descriptions);

// Messages.
// The local path of the message folder ("" when there is none).
std::string messageFolder();
// True; with no text given, the dialog asks for one.
bool SENDMSGTOUSERS(const eval::Value& text);
// Sends to the given recipients (not to the sender): the count delivered.
int sendMessage(const std::string& text, const std::vector<std::string>& recipients, const std::string& sender);
void READMSGSFROMUSERS();
void CLEARMSGSTOME();

// Registry cleaning.
void REGCLEAR();
int WIN_REGCLEARTAVOKEY(const std::string& root, const std::string& ownFlag, const std::string& prefix);

// The version strings of a program file (the names asked, in order); an empty list
// for a file without them.
eval::Value FILEVERSINFO(const eval::Value& names, const eval::Value& module, const eval::Value& file);

// The log file of the children's output and errors ("" when there is no runtime folder).
std::string childLogPath();
// Forgets every child (tests): their processes are not touched.
void forgetChildren();

void registerChildrenFunctions();

}  // namespace zux::session
