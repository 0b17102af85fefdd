#pragma once

namespace zux::data {

// Registers the small library functions of this folder with the evaluator by name.
void registerUtilityFunctions();

}  // namespace zux::data
