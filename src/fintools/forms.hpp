#pragma once
// Small entry forms of the finance tools: fields over values held by the caller,
// shown in the alert box's entry form.
#include <memory>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::data::forms {

// A value the form edits; the caller reads it after the form.
using Slot = std::shared_ptr<eval::Value>;
Slot slot(eval::Value initial);

// One field of a form at a row: a prompt in front, the picture ("Y" for a check box).
struct Field {
  int row = 0;
  int col = 0;
  Slot value;
  std::string name;
  std::string prompt;
  std::string picture;
  std::string help;
  // A look-up run by the field's list key (may be empty).
  eval::BlockPtr lookup;
  // A check box over a logical value, labelled with the prompt.
  bool check = false;
  // The check as the field is left (false keeps the focus); may be empty.
  eval::BlockPtr valid;
  // Whether the field may be entered now (false passes it by); may be empty.
  eval::BlockPtr when;
};

Field entry(int row, Slot value, std::string name, std::string prompt, std::string picture = {},
            std::string help = {}, eval::BlockPtr lookup = nullptr);
Field checkBox(int row, Slot value, std::string name, std::string label);

// The entry fields and check boxes of the fields, as the alert box's form takes them.
eval::Value fieldGets(const std::vector<Field>& fields);
// Shows the form under the text; 0 on Esc, 1 when confirmed. With okCancel the
// OK and Cancel buttons follow on the row below the last field; Cancel gives 0.
int ask(const std::string& text, const std::vector<Field>& fields, bool okCancel = false);

}  // namespace zux::data::forms
