#pragma once
// The one end of the program. Every way the program ends (the end of work, a
// failed start-up step, the lock screen's change of user, the error handler)
// goes through finishProgram: the tables of the calling thread are committed and
// closed, the files kept for the end are removed, the terminal is given back and
// the process ends with the status. The process is never ended while a register
// thread runs: such a thread only closes its own tables and leaves the end to
// the main thread.
#include <functional>
#include <optional>
#include <string>

namespace zux::session {

// The exit statuses of the program: 0 only for the end of work.
enum ExitStatus : int {
  kExitEndOfWork = 0,     // the end of work (also a headless key script that ran out)
  kExitStartFailed = 1,   // the start-up could not go on or was left before the work began
  kExitBadParameter = 2,  // an unknown command word
  kExitRuntimeError = 3,  // a runtime error (also when the handler itself failed)
  kExitIntruder = 4,      // the sixth failed login
};
// Status of an end after a runtime error (also when the handler itself failed).
inline constexpr int kRuntimeErrorStatus = kExitRuntimeError;

// Ends the program: the trace slots written (LAST_TRC.CFG) after an accepted
// start (markStarted), the tables closed, the screen cleared, the terminal given
// back. `message` (code page 852), when given, is written on the standard error
// after the terminal is given back.
[[noreturn]] void finishProgram(int status, const std::string& message = {});

// The start was accepted (the user logged in): only then does the end write the
// trace slots; a start refused or left before the login leaves nothing behind.
void markStarted();

// A message that must stay readable after the end (the warning of the sixth
// failed login): the end then leaves the screen as it is and writes the message
// on the standard error once the terminal is given back.
void leaveMessage(const std::string& cp852);
bool messageLeft();

// Tests replace how the process ends (the hook must not return); it is called
// after the tables are closed and before the console is, with the status and the
// message for the standard error. Null restores the default.
using FinishHook = std::function<void(int status, const std::string& message)>;
void setFinishHook(FinishHook hook);

// A file removed by finishProgram if it is still there (temporary indexes of
// this process); forgetOnFinish when its owner removed it itself.
void removeOnFinish(const std::string& path);
void forgetOnFinish(const std::string& path);

// The main thread is the one that called markMainThread (ERRORSYS does, at
// start-up); before that any thread counts as the main one.
void markMainThread();
bool isMainThread();

// A register thread's body with the error handler as its catch: a runtime error
// the body does not handle is reported by the handler, and the thread ends after
// closing its tables; the program's end is then asked of the main thread
// (endRequested). The later register threads call this around their body.
void runThreadBody(const std::function<void()>& body);
// The status a register thread's end asked for, if any.
std::optional<int> endRequested();

}  // namespace zux::session
