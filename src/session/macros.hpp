#pragma once
// The user's function-key macros: a text for each of F2..F12 typed into the
// keyboard queue when the key is pressed in a screen that does not take the key
// itself. A text written as a code block ("{|| ...}") is evaluated and what it
// returns is typed; the block may use pure functions only, since the texts come
// from a file of the current folder. The definitions live per module in the
// module's file (PATHDEF: FKDEF.MEM) as DEFMEM2 .. DEFMEM12.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::session {

// Reads the definitions (a missing or damaged file gives empty macros) and
// compiles every key.
void READTKLAW(std::optional<std::string> file = std::nullopt);
// Saves the current texts; false when the file could not be written.
bool SAVETKLAW(std::optional<std::string> file = std::nullopt);
// Compiles the text of key n (2..12).
void CMPTKLAW(int n);
// Binds F2..F12 to the macros, or takes the bindings away.
void CZYT_DEF_KLAW();
void ZER_DEF_KLAW();
// For a screen that binds F2..F12 for itself (the register engine): the keys
// bound to their macros are taken off while it lives and bound again after;
// a key its caller bound for itself is left as it is.
class MacroKeysAside {
 public:
  MacroKeysAside();
  ~MacroKeysAside();
  MacroKeysAside(const MacroKeysAside&) = delete;
  MacroKeysAside& operator=(const MacroKeysAside&) = delete;

 private:
  std::vector<std::pair<int, eval::Value>> taken_;
};
// The definition form: confirmed, the texts are taken, compiled and saved;
// Esc leaves the macros as they were.
void DEFF();

// The bindings of the keys (TKLAWEVAL): each types what its key's block gives.
eval::Value macroBindings();

void registerMacroFunctions();

}  // namespace zux::session
