#include "statutory/setup.hpp"

#include <optional>
#include <string>

#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"
#include "statutory/jpk.hpp"
#include "statutory/jpk_driver.hpp"

namespace zux::statutory {

namespace {

bool zapljpkFn(double handle, const std::string& name, const eval::Value& value, std::optional<bool> withValue,
               std::optional<bool> optional) {
  return ZAPLJPK(static_cast<int>(handle), name, value, withValue.value_or(false), optional.value_or(false));
}

constexpr eval::FnRow kFunctions[] = {
    {"JPKFK", eval::typed<&JPKFK>},
    {"ZAPLJPK", eval::typed<&zapljpkFn>},
};

}  // namespace

void registerStatutoryFunctions() { eval::registerFunctions(kFunctions); }

}  // namespace zux::statutory
