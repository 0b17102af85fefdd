#pragma once
// The program's set-up, in one place for the program and its tests: every part
// registers its functions with the evaluator, and each library's seam to the
// parts above it is installed.
namespace zux::startup {

// Registers every part of the system and installs the seams (session::install,
// install). Call once, after the console is open and before the entry.
void setUp();

// Installs the program's answers to the toolkit (ui::Application: the session's
// rights, names and data set, the end of work) and to the session
// (session::Program: the end of work).
void install();

}  // namespace zux::startup
