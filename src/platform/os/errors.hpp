#pragma once
// Operating-system error codes as the suite numbers them: its DOS codes.

namespace zux::os {

// The DOS code that stands for a Linux errno value (0 for 0; 31, a general
// failure, for anything without a closer code).
int dosCodeOfErrno(int err);

}  // namespace zux::os
