/*
 * Builds form fields over values the caller holds in shared pointers. The blocks of a field
 * capture the pointer, so drawing, toggling and editing work on the caller's own value and nothing
 * has to be copied back when the form closes. Both builders fill a button spec, make the button
 * from it, then add its prompt and name.
 */
#include "session/dialog_fields.hpp"

#include "platform/eval/eval.hpp"
#include "ui/form.hpp"

namespace zux::session {

using eval::Args;
using eval::Value;

Value formField(const console::GetPtr& g) { return Value(std::static_pointer_cast<eval::Object>(g)); }

console::GetPtr checkBoxField(int row, int col, std::shared_ptr<bool> flag, const std::string& label,
                              const std::string& name) {
  ui::ButtonSpec b;
  b.caption = Value(eval::makeBlock([flag](Args&) { return Value(*flag ? "[X]" : "[ ]"); }));
  b.kind = ui::BT_CHECK;
  b.row = row;
  b.col = col;
  b.value = Value(*flag);
  // Flips the shared flag first, then copies the new state into the field handed in as first
  // argument, so that the field and the flag agree.
  b.action = eval::makeBlock([flag](Args& a) {
    *flag = !*flag;
    if (a.size() > 0)
      if (auto g = a[0].as<console::Get>()) ui::setExt(*g, ui::EXT_CURRENT, Value(*flag));
    return Value(true);
  });
  ui::BGetPtr g = ui::BUTTONNEW(b);
  ui::setExt(*g, ui::EXT_PROMPT, Value(label));
  g->name = name;
  return g;
}

console::GetPtr dropDownField(int row, int col, std::shared_ptr<int> value,
                              const std::vector<std::pair<std::string, int>>& choices, const std::string& prompt,
                              const std::string& name) {
  Value dd = ui::DDARNEW();
  for (const auto& [label, v] : choices) ui::DDARADD(dd, Value(label), Value(v));
  // Getter and setter in one: called with a number it stores it, cut to int (2.7 gives 2); called
  // without one it only returns the present value.
  auto var = eval::makeBlock([value](Args& a) {
    if (a.size() > 0 && a[0].isNumber()) *value = int(a[0].number());
    return Value(*value);
  });
  ui::ButtonSpec s;
  s.caption = Value(eval::makeBlock([dd, var](Args&) { return Value(ui::DDARDISPLAY(dd, var)); }));
  s.kind = ui::BT_DROPDOWN;
  s.row = row;
  s.col = col;
  s.action = eval::makeBlock([dd, var](Args& a) {
    if (auto g = a[0].as<console::Get>()) return Value(ui::DDAREDIT(*g, dd, var));
    return Value(false);
  });
  ui::BGetPtr g = ui::BUTTONNEW(s);
  ui::setExt(*g, ui::EXT_PROMPT, Value(prompt));
  g->name = name;
  return g;
}

}  // namespace zux::session
