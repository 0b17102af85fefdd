#pragma once
// Polish texts of operating-system error codes, numbered as the suite's DOS codes
// (os::dosCodeOfErrno gives the code of an errno value).
#include <string>

namespace zux::session {

// The text of a DOS error code; "" for 0.
std::string ERRDOSDESC(int code);

}  // namespace zux::session
