#pragma once
// Tests against the plan of accounts (`DEFPLK`, open in its work area).
#include <string>

namespace zux::session {

// Whether the account is a settlement account: the kind `TYP_K` of the shortest plan
// entry, at most `MEMSYNT` long, whose code begins the account starts with "R".
// Uses the plan open under its alias, ordered by code; false when it is not open.
bool ROZRACH(const std::string& account);

// Copies the synthetic accounts of the chart of accounts (`KSO`) into the plan of
// accounts (`DEFPLK`, open under its alias), each once; with `rebuildStructures` their
// structures are rebuilt from the dictionary definitions when the dictionaries exist,
// after the user agrees. False when a table cannot be opened or the user declines.
bool PRZEP_KSO(bool rebuildStructures);
// The short name given to the copied entries: the first five characters of a plan
// name, upper case, without blanks ("S" when none), followed by "002".
std::string copiedShortName(const std::string& planName);

}  // namespace zux::session
