/*
 * Binds the statutory functions to the names under which the evaluator calls them, with small
 * adapters where an argument may be left out.
 */
#include "statutory/setup.hpp"

#include <optional>
#include <string>

#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"
#include "statutory/jpk.hpp"
#include "statutory/jpk_driver.hpp"
#include "statutory/statement_entry.hpp"
#include "statutory/statement_print.hpp"
#include "statutory/statement_xml.hpp"

namespace zux::statutory {

namespace {

// The handle arrives as a double and is cut to an int; an omitted flag counts as false.
bool zapljpkFn(double handle, const std::string& name, const eval::Value& value, std::optional<bool> withValue,
               std::optional<bool> optional) {
  return ZAPLJPK(static_cast<int>(handle), name, value, withValue.value_or(false), optional.value_or(false));
}

bool sfjpkFn(std::optional<int> table) { return SFJPK(table.value_or(kOtherTable)); }

// The last three rows have no typed wrapper, so those functions must themselves have the signature
// that a row stores.
constexpr eval::FnRow kFunctions[] = {
    {"JPKFK", eval::typed<&JPKFK>},
    {"ZAPLJPK", eval::typed<&zapljpkFn>},
    {"FKE_SPR", eval::typed<&FKE_SPR>},
    {"SFJPK", eval::typed<&sfjpkFn>},
    {"ESPRGENXML", eval::typed<&ESPRGENXML>},
    {"PRINTESPR", eval::typed<&PRINTESPR>},
    {"WGLOFJIN", &WGLOFJIN},
    {"WNAGFJIN", &WNAGFJIN},
    {"WLINFJIN", &WLINFJIN},
};

}  // namespace

void registerStatutoryFunctions() { eval::registerFunctions(kFunctions); }

}  // namespace zux::statutory
