#pragma once
// The segment editor "STRUKTURA KONTA - SŁOWNIKI" of the synthetic account under
// the plan register's cursor, on the callback register as "SS".
namespace zux::accounts {

// Runs the editor until its layout is accepted against the chart; the refusal
// for a code that is not a synthetic account of MEMSYNT characters.
void SPEC_SLOW();
// Registers its callbacks with the evaluator (part of registerAccountFunctions).
void registerSegmentEditorCallbacks();

}  // namespace zux::accounts
