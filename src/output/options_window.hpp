#pragma once
// The report options window a table listing opens before it prints: the saved
// standards, the condition editor of the record filter, the order, the report
// type, saving the choices, the printer parameters or the summary, the print
// currency; "Wykonaj" applies the choices to the current table (output/options).
#include <string>

namespace zux::output {

// The window over the listing's variables (T, TNAZ, TNAE, TPIK, TTYP, TOPTYP,
// TINF, ZBS, TSORT). `prefix` names its standard files ("<prefix><name>.DEW"),
// `masterFilter` always applies. Sets NZ and KONIEC (.T. when the user left
// without running).
void OBWYDR(const std::string& prefix, const std::string& masterFilter);

}  // namespace zux::output
