#pragma once
// Typed access to the global variables the toolkit reads and writes. They live in
// the evaluator's table (stored texts and .mem files reach them by name); each
// name is spelled here once. A variable that is missing or of another type reads
// as the fallback the screens need.
#include <optional>
#include <string>

namespace zux::ui::globals {

// Declares the screen colours with their start-up values, keeping any that
// already exist (the colour configuration, read afterwards, replaces them).
void declareColors();

// Screen colours; nullopt when the variable is not defined (or not text).
std::optional<std::string> C_S();
std::optional<std::string> C_1();
std::optional<std::string> C_I();
std::optional<std::string> C_I1();
std::optional<std::string> C_R();
std::optional<std::string> C_R1();
std::optional<std::string> C_K();
std::optional<std::string> C_H();
std::optional<std::string> C_B();

// Beeps per signal (1 when missing).
int PRNBELL();
// Seconds of the pause after an error and of timed messages (0: no pause).
double PRNPRZER();
// The top-right corner shows the free memory instead of the maker's name.
bool MEMMEMO();
// The maker's name shown in the corner.
std::string S();
// The error flag of the error signal.
void setBLAD(int value);
// The key that ended a pause.
void setZN(int key);
// Mouse options: a click on the scroll bar moves the list; a double click of the
// other button cancels it.
bool DODMOUSEBTN();
bool DODMOUSEDBLREV();

}  // namespace zux::ui::globals
