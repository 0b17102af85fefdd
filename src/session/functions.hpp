#pragma once

namespace zux::session {

// Registers the utilities and month routines of this folder, and the small library
// functions of the data layer, with the evaluator by name.
void registerUtilityFunctions();

}  // namespace zux::session
