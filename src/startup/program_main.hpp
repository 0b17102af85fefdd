#pragma once
// The start every program of the project shares.
#include <functional>

#include "platform/eval/value.hpp"

namespace zux {

// The program's work on its first two command words; it ends the program itself
// (session::finishProgram) or returns for the end of work.
using ProgramBody = std::function<void(const eval::Value& first, const eval::Value& second)>;
// Opens the console, sets the system up and runs the body; `name` starts the
// messages written on the standard error.
int runProgram(int argc, char** argv, const char* name, const ProgramBody& body);

}  // namespace zux
