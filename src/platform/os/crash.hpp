#pragma once
// Named crash points: places in a long change where a test kills the program to
// prove that what it leaves behind can be recovered. A point does nothing unless
// the environment variable ZUX_CRASH_POINT names it; then the process sends
// itself SIGKILL there, so nothing of its own clean-up runs, as in a real crash.
// A point named by ZUX_HOLD_POINT instead holds the process there, with
// whatever it holds, while the file named by ZUX_HOLD_FILE exists: the process
// makes the file and waits until the test removes it (once per run), so that
// the test sees what other stations meet in the middle of the change.
#include <string_view>

namespace zux::os {

// The environment variable naming the point to die at.
inline constexpr const char* kCrashPointVariable = "ZUX_CRASH_POINT";
// The environment variables naming the point to hold at and the file of the hold.
inline constexpr const char* kHoldPointVariable = "ZUX_HOLD_POINT";
inline constexpr const char* kHoldFileVariable = "ZUX_HOLD_FILE";

// SIGKILL to this process when ZUX_CRASH_POINT equals `name`; the hold when
// ZUX_HOLD_POINT does.
void crashPoint(std::string_view name);

}  // namespace zux::os
