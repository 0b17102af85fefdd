#pragma once
// What the finance tools take from the session services below them.
#include <string>

namespace zux::data::links {

// The current user's number as stored (" 0").
std::string userNumber();
// The suite's DOS error code of a Linux errno value.
int dosCode(int err);
// "Funkcja niedostępna w tej wersji programu."
void notAvailable();

}  // namespace zux::data::links

namespace zux::data::links {
// Ends the program after a fault that leaves no way on (status 1).
[[noreturn]] void endProgram();
}  // namespace zux::data::links
