#pragma once
// The program's set-up, in one place for the program and its tests: every part
// registers its functions with the evaluator.
namespace zux::startup {

// Registers every part of the system. Call once, after the console is open and
// before the entry.
void setUp();

}  // namespace zux::startup
