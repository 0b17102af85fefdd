#pragma once
// The statutory files' functions registered with the evaluator by name.

namespace zux::statutory {

// JPKFK (the menu entry, for menu scripts) and ZAPLJPK (the line writer, for
// stored texts); the e-financial statements' entry FKE_SPR, writer SFJPK and
// ESPRGENXML, printout PRINTESPR and its callbacks.
void registerStatutoryFunctions();

}  // namespace zux::statutory
