#pragma once
// Tests against the plan of accounts (`DEFPLK`, open in its work area).
#include <string>

namespace zux::startup {

// Whether the account is a settlement account: the kind `TYP_K` of the shortest plan
// entry, at most `MEMSYNT` long, whose code begins the account starts with "R".
// Uses the plan open under its alias, ordered by code; false when it is not open.
bool ROZRACH(const std::string& account);

}  // namespace zux::startup
