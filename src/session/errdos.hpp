#pragma once
// Polish texts of operating-system error codes, numbered as the suite's DOS codes.
#include <string>

namespace zux::session {

// The text of a DOS error code; "" for 0.
std::string ERRDOSDESC(int code);
// The DOS code that stands for a Linux errno value.
int dosCodeOfErrno(int err);

}  // namespace zux::session
