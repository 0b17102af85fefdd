#pragma once
// The launcher's small dialogs build their check boxes and drop-down lists the
// same way: fields over values the caller keeps alive, for the alert box's form.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/get.hpp"
#include "platform/eval/value.hpp"

namespace zux::session {

// A field as the alert box's form takes it.
eval::Value formField(const console::GetPtr& g);
// A check box over the flag, the label shown with it.
console::GetPtr checkBoxField(int row, int col, std::shared_ptr<bool> flag, const std::string& label,
                              const std::string& name);
// A drop-down list of {label, value} over the number.
console::GetPtr dropDownField(int row, int col, std::shared_ptr<int> value,
                              const std::vector<std::pair<std::string, int>>& choices, const std::string& prompt,
                              const std::string& name);

}  // namespace zux::session
