#pragma once
// The module's side of the link to the suite's launcher and of the services the
// launcher and the registry give: whether a launcher runs and which instance started
// this module (a handshake on standard input), the per-user registry values under
// "HKCU\Software\WINTAVO\", the saved window geometry, the architecture test, the
// process list and a few console stubs.
//
// On Linux a launcher counts as present while it holds its lock file in the user's
// runtime folder (platform/os/process.hpp); the registry is the per-user key-value
// store (platform/os/registry.hpp); a terminal has no window to move or font to set,
// so the geometry is kept as a record and changes nothing the terminal cannot.
#include <optional>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::session {

// ---------------------------------------------------------------------------
// Launcher presence and the handshake.
inline constexpr const char* kWintavoKey = "HKCU\\Software\\WINTAVO\\";
inline constexpr const char* kHandshakeMark = "WIN_TAVO_IF";
inline constexpr int kHandshakeSize = 27;
// After the handshake the launcher names the user its module works for: "ZUX_USER"
// and the identifier, blank-padded to 8 characters. A module takes its user from
// here, never from a record in the user's key-value store, which any program of
// that user can write.
inline constexpr const char* kUserMark = "ZUX_USER";
inline constexpr int kUserBlockSize = 16;

// True while a launcher runs for this user.
bool IS_SHELL();
// True between SETSHELL and CLEARSHELL in this process.
bool IAMSHELL();
// The launcher's own start: takes the launcher lock, makes a new instance flag and
// writes "SHELL" = 1 under its key. False when another launcher runs or the value
// cannot be written.
bool SETSHELL();
// Deletes the launcher key with everything below it and releases the lock.
bool CLEARSHELL();
// "HKCU\Software\WINTAVO\SHELL" + instance flag + "\".
std::string KEYWINTAVO();
std::string GETINSTANCEFLAG();
// Sets the flag (the handshake does; tests).
void setInstanceFlag(const std::string& flag);
// A new flag: the date as yyyymmdd and the time as hh:mm:ss of the given moment.
std::string makeInstanceFlag(int year, int month, int day, int hour, int minute, int second);

// True when the parent process is a launcher (it holds the launcher lock); code 0
// then, else -2 (own process unknown), -3 (no parent), -4 (the parent is no launcher).
bool PARENTCALL(int& code);
// Reads the handshake from standard input when the parent is a launcher. Result:
// the PARENTCALL code when it is not, else the read's error (0 none).
int READMSGFROMPRNT();
// The handshake read from a descriptor, waiting at most `timeoutMs` for all of it:
// 27 bytes that begin "WIN_TAVO_IF" give this process the flag in their last 16.
// The launcher's user block after them names the launcher's user, taken only when
// the descriptor is a pipe this process's parent holds.
// Result: 0, or the error of the read (ETIMEDOUT when the bytes do not come).
int readHandshake(int fd, int timeoutMs = 5000);
// Writes "WIN_TAVO_IF", the instance flag and, while a user is logged in, the
// user block to a child's standard input, in one write; the error.
int WRITEMSGTOCHLD(int fd);
// The identifier the launcher named through the handshake ("" when none did).
std::string launcherUser();

// Process-wide values.
void SETIDENTPROG(const eval::Value& v);
eval::Value GETIDENTPROG();
void SETRUNTIME(const std::string& time);
std::string GETRUNTIME();
void SETLOGGEDTIME(const std::string& time);
std::string GETLOGGEDTIME();

// ---------------------------------------------------------------------------
// Registry operations on paths "HKCU\Software\WINTAVO\KEY\VALUE" (the part after the
// last backslash names the value; a final backslash the key's unnamed value).
bool WIN_REGDELETEKEY(const std::string& path);
bool WIN_REGCLEARKEY(const std::string& path);
bool WIN_REGDELVALUE(const std::string& path);
bool WIN_REGKEYEMPTY(const std::string& path);
bool WIN_REGKEYEXIST(const std::string& path);
int WIN_REGCOUNTKEYS(const std::string& path);
int WIN_REGCOUNTVALUES(const std::string& path);
// 0 and the name at the index (from 0); 259 (no more items) past the end; nothing
// when the key does not exist.
eval::Value WIN_REGENUMKEY(const std::string& path, int index, std::string& name);
eval::Value WIN_REGENUMVALUE(const std::string& path, int index, std::string& name);
// The unnamed value of "HKCU\Software\WINTAVO\" + key.
bool REGADDKEY(const std::string& key, const eval::Value& value);
std::string REGREADKEY(const std::string& key);
bool REGCLEARKEY(const std::string& key);
// The value at a path ("" when absent) and its write.
std::string regRead(const std::string& path);
bool regWrite(const std::string& path, const std::string& value);
// Shows the registry failure message when not ok.
void CHKREGRESULT(bool ok);
// The registry failure message.
std::string registryMessage();
int SETENVIR(std::optional<int> kind);

// ---------------------------------------------------------------------------
// Window geometry: {left, top, font name, font height, font width, font weight,
// font quality} kept under "HKCU\Software\WINTAVO\WINDOWS\" + the window name.
struct GeometryCheck {
  bool record = false;    // a record was read
  bool font = false;      // its font part can be applied
  bool position = false;  // its position lies on the desktop
};
GeometryCheck checkGeometry(const eval::Value& record, int desktopWidth, int desktopHeight);
// The record of the terminal as it is now.
eval::Value currentGeometry();
// Saves the geometry under the window name (default the short module name); no message.
bool SETWINPROPERTY(const std::string& window = "");
// Restores it: the record read, or nothing when none was saved.
eval::Value GETWINPROPERTY(const std::string& window = "");
// The desktop size in pixels as the terminal tells it (or cells of 8 by 16).
void desktopPixels(int& width, int& height);

// ---------------------------------------------------------------------------
// System.
void CHECKREG();
// 1 64-bit, 2 32-bit, 0 not tested.
int GETARCHOS();
void KBDSLEEP(const eval::Value& seconds);
int GETKEYSTATE(int virtualKey);
void INITPLSET();
// {{pid, program}, ...}
eval::Value GETPROCESSESNT();
int GETPID(const std::string& program);
eval::Value GETPIDS(const std::string& program);
std::string GETEXENAMEBYPID(int pid);
int GETPARENTPID(int pid);

// Registers the functions of this header with the evaluator by name.
void registerLauncherFunctions();

}  // namespace zux::session
