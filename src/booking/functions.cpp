/*
 * Makes the booking functions callable by name from the evaluator. Most table rows go through a
 * generic typed adapter, while two lambdas convert an argument or a result by hand. One entry
 * point registers this table, then runs the other groups' registrations, and last lends two
 * functions to the finance tools as pointers.
 */
#include "booking/functions.hpp"

#include "booking/entry/entry.hpp"
#include "booking/entry/entry_functions.hpp"
#include "booking/packages/choose.hpp"
#include "booking/packages/deletion.hpp"
#include "booking/packages/register.hpp"
#include "booking/parameters/old_codes.hpp"
#include "booking/parameters/parameters.hpp"
#include "fintools/packages.hpp"
#include "platform/eval/typed.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;

namespace {

// Each number becomes a double, which holds a 32-bit value exactly; an empty list gives an empty
// array.
Value recordNumbers(const std::vector<unsigned>& numbers) {
  std::vector<Value> out;
  for (unsigned n : numbers) out.emplace_back(double(n));
  return Value::array(std::move(out));
}

// CHOSEPPK takes a missing or non-text argument as empty text, so a call with 5 acts like one with
// "".
constexpr eval::FnRow kBookingFunctions[] = {
    {"FKPACZ", eval::typed<&FKPACZ>},
    {"DOFKOPEN", eval::typed<&DOFKOPEN>},
    {"OTW_DOW", eval::typed<&OTW_DOW>},
    {"LICZ_DOW", eval::typed<&LICZ_DOW>},
    {"KONIEC", eval::typed<&KONIEC>},
    {"ZMIEN_PACZ", eval::typed<&ZMIEN_PACZ>},
    {"IND_ZZB", eval::typed<&IND_ZZB>},
    {"CHOSEPPK", [](Args& a) { return CHOSEPPK(a.size() > 0 && a[0].isText() ? a[0].text() : std::string()); }},
    {"ZMPC_CHECK", eval::typed<&ZMPC_CHECK>},
    {"CONTROLPPK", eval::typed<&CONTROLPPK>},
    {"CHOSEMPPK", [](Args&) { return recordNumbers(CHOSEMPPK()); }},
    {"MODIPPK", eval::typed<&MODIPPK>},
    {"FKPR_KAS", eval::typed<&FKPR_KAS>},
};

}  // namespace

void registerBookingFunctions() {
  eval::registerFunctions(kBookingFunctions);
  registerEntryFunctions();
  registerCheckFunctions();
  registerPostingFunctions();
  registerCloseFunctions();
  registerParameterFunctions();
  registerOldCodeFunctions();
  // The finance tools' folder choice runs this package's choice list and test.
  data::setPackageChooser({&CHOSEPPK, &ZMPC_CHECK});
}

}  // namespace zux::booking
