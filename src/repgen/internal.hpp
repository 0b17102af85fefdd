#pragma once
// What the generator's files share and nobody else needs.
#include <string>
#include <string_view>

namespace zux::repgen {

// Esc typed meanwhile (taken off the keyboard); false without a console.
bool escPressed();

// A symbol as definitions compare it: its first 8 characters, trailing blanks off.
std::string symbolKey(std::string_view symbol);

}  // namespace zux::repgen
