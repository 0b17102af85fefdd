#pragma once
// What the form engine uses of parts of the system that are not in this version
// yet, in one place. Each is reached by its function name (data/by_name.hpp lists
// them with their parts) and does nothing (or says "Funkcja niedostępna w tej
// wersji programu.") until a function of that name is registered:
//   ZER_DEF_KLAW, CZYT_DEF_KLAW  the user's function-key macros off and on
//   HLPGET                     a text of the help dictionary
#include <string>

#include "platform/eval/value.hpp"

namespace zux::registers::pending {

void macrosOff();
void macrosOn();
// The help dictionary's text of a key ("" when none).
std::string helpText(const std::string& key);

}  // namespace zux::registers::pending
