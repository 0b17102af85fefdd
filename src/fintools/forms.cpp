/*
 * Turns descriptions of fields into the gets and check buttons of an alert box form and runs it. A
 * caller makes slots, wraps them with entry or checkBox and passes the fields to ask, which builds
 * the form through fieldGets. The form's blocks read and write the slots themselves, so the edits
 * are found there afterwards.
 */
#include "fintools/forms.hpp"

#include <algorithm>

#include "platform/eval/eval.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::data::forms {

using eval::Value;

Slot slot(Value initial) { return std::make_shared<Value>(std::move(initial)); }

Field entry(int row, Slot value, std::string name, std::string prompt, std::string picture, std::string help,
            eval::BlockPtr lookup) {
  Field f;
  f.row = row;
  f.value = std::move(value);
  f.name = std::move(name);
  f.prompt = std::move(prompt);
  f.picture = std::move(picture);
  f.help = std::move(help);
  f.lookup = std::move(lookup);
  return f;
}

Field checkBox(int row, Slot value, std::string name, std::string label) {
  Field f = entry(row, std::move(value), std::move(name), std::move(label));
  f.check = true;
  return f;
}

Value fieldGets(const std::vector<Field>& fields) {
  std::vector<Value> gets;
  for (const Field& f : fields) {
    Slot v = f.value;
    if (f.check) {
      ui::ButtonSpec b;
      std::string label = f.prompt;
      // The caption is a block so that it follows the slot: a label "All" reads "[X] All" while
      // the value is true and "[ ] All" after the toggle.
      b.caption = Value(eval::makeBlock([v, label](eval::Args&) { return Value((v->logical() ? "[X] " : "[ ] ") + label); }));
      b.action = eval::makeBlock([v](eval::Args&) {
        *v = Value(!v->logical());
        return Value();
      });
      b.kind = ui::BT_CHECK;
      b.row = f.row;
      b.helpName = f.help;
      gets.push_back(Value(std::static_pointer_cast<eval::Object>(ui::BUTTONNEW(b))));
      continue;
    }
    // With an argument the block stores it first; either way it returns the slot's value. Its own
    // shared pointer keeps the slot alive.
    auto block = eval::makeBlock([v](eval::Args& a) {
      if (a.size() > 0) *v = a[0];
      return *v;
    });
    auto g = ui::GETNEW(f.row, f.col, block, f.name, f.picture);
    ui::GETCARGOPREPARE(g, f.help, f.prompt, {}, nullptr, f.lookup);
    if (f.valid) g->postBlock = f.valid;
    if (f.when) g->preBlock = f.when;
    gets.push_back(Value(std::static_pointer_cast<eval::Object>(g)));
  }
  return Value::array(std::move(gets));
}

int ask(const std::string& text, const std::vector<Field>& fields, bool okCancel) {
  Value form = fieldGets(fields);
  std::vector<Value>& gets = form.array()->items;
  // Starting from 0 puts the buttons of an empty list on row 2; fields on rows 1 and 4 put them on
  // row 6.
  int last = 0;
  for (const Field& f : fields) last = std::max(last, f.row);
  if (okCancel) {
    gets.push_back(ui::BUTTONOK(nullptr, {}, last + 2, 0)->self());
    gets.push_back(ui::BUTTONCANCEL(nullptr, {}, last + 2, 6)->self());
  }
  ui::AlertRequest q;
  q.text = text;
  q.options = form;
  return ui::alertBox(q);
}

}  // namespace zux::data::forms
