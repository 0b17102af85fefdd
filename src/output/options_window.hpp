#pragma once
// The report options window a table listing opens before it prints: the saved
// standards, the condition editor of the record filter, the order, the report
// type, saving the choices, the printer parameters or the summary, the print
// currency; "Wykonaj" applies the choices to the current table (output/options).
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zux::output {

// The print currency the window shows and lets the user choose ("Waluta"),
// from the currency dictionary the payments library keeps; it installs the
// service at start-up. Without it the entry does nothing.
struct PrintCurrencyService {
  // The currencies as listed (code, a blank and the name) and their codes; the
  // current one is listed even when the dictionary lacks it.
  std::function<std::pair<std::vector<std::string>, std::vector<std::string>>(const std::string& current)> list;
  // The print currency; a new one set when given.
  std::function<std::string(const std::optional<std::string>& newCurrency)> printCurrency;
};
void setPrintCurrencyService(PrintCurrencyService service);
bool printCurrencyServiceInstalled();

// The window over the listing's variables (T, TNAZ, TNAE, TPIK, TTYP, TOPTYP,
// TINF, ZBS, TSORT). `prefix` names its standard files ("<prefix><name>.DEW"),
// `masterFilter` always applies. Sets NZ and KONIEC (.T. when the user left
// without running).
void OBWYDR(const std::string& prefix, const std::string& masterFilter);

}  // namespace zux::output
