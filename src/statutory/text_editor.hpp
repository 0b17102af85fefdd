#pragma once
// The texts of the e-financial statement's introduction (the accounting
// policy, the notes, the simplifications) are edited in a plain multi-line
// field in a dialog window: the keys type and move as in an entry field, Enter
// breaks the line, Ctrl+W keeps the text and Esc leaves it as it was. It
// stands in for the full-screen memo editor until the program has one.
#include <optional>
#include <string>

namespace zux::statutory {

// The text edited (lines joined by CR LF, code page 852), or nothing on Esc.
std::optional<std::string> editText(const std::string& title, const std::string& text);

}  // namespace zux::statutory
