#pragma once
// The printout of an e-financial statement's data (`PRINTESPR`, report code
// "FJIN"): the entries of the kind's table in section and row order, printed
// by the output dispatcher's record loop through the report's callbacks
// WGLOFJIN (the descriptions of the rows and the first page's header),
// WNAGFJIN (the page header) and WLINFJIN (one entry).
#include "platform/eval/value.hpp"

namespace zux::statutory {

// PRINTESPR (catalogue number): false for a number outside 256 to 258
// ("Błędny typ raportu.") or a table that cannot be opened. The screen is not
// offered as a destination.
bool PRINTESPR(int table);

// The report's callbacks, as the record loop calls them by name.
eval::Value WGLOFJIN(eval::Args& args);
eval::Value WNAGFJIN(eval::Args& args);
eval::Value WLINFJIN(eval::Args& args);

}  // namespace zux::statutory
