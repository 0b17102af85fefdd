#pragma once
// The statutory files' functions registered with the evaluator by name.

namespace zux::statutory {

// JPKFK (the menu entry, for menu scripts) and ZAPLJPK (the line writer, for
// stored texts).
void registerStatutoryFunctions();

}  // namespace zux::statutory
