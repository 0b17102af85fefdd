#pragma once
// Named crash points: places in a long change where a test kills the program to
// prove that what it leaves behind can be recovered. A point does nothing unless
// the environment variable ZUX_CRASH_POINT names it; then the process sends
// itself SIGKILL there, so nothing of its own clean-up runs, as in a real crash.
#include <string_view>

namespace zux::os {

// The environment variable naming the point to die at.
inline constexpr const char* kCrashPointVariable = "ZUX_CRASH_POINT";

// SIGKILL to this process when ZUX_CRASH_POINT equals `name`.
void crashPoint(std::string_view name);

}  // namespace zux::os
