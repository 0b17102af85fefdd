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

// Status of an end after a runtime error (also when the handler itself failed).
inline constexpr int kRuntimeErrorStatus = 3;

// Ends the program. `message` (code page 852), when given, is written on the
// standard error after the terminal is given back.
[[noreturn]] void finishProgram(int status, const std::string& message = {});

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
