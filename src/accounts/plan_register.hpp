#pragma once
// The register "DEFINICJA PLANU KONT" over the plan of accounts, on the form
// engine, with the rules of its edit form.
#include <string>

#include "accounts/spec_slow.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::accounts {

// Runs the register until it is left; false when its tables cannot be opened.
bool DEFSUBSYNT();

// The rules of the code field on append (the other codes of the plan decide):
// an empty code or a text that is no code (an inner blank, "+", ".", separators
// that do not fit the structure) is refused without a word; a code longer than
// its synthetic account allows, or one already in the plan, is refused with its
// message. The code accepted goes to `stored` as the plan stores it.
bool planCodeAccepted(const std::string& code, bool append, std::string* stored = nullptr);

// The current plan record's code shown with dots up to its structure's
// length, through the structure.
std::string planCodeShown(xbase::Area& plan);

// The longest code of the plan beginning with the synthetic account (0: none).
int longestPlanCode(const std::string& synthetic);

// Whether the month or year postings hold any posting whose account begins
// with the code.
bool hasPostings(const std::string& code);


}  // namespace zux::accounts
