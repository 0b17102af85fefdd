// The typed text form of values (A2S/S2A) and typed files (A2F/F2A, WRITEARRAY/READARRAY).
#include "platform/eval/internal.hpp"

namespace zux::eval::detail {

void registerTypedText() {}

}  // namespace zux::eval::detail
