/*
 * Connects the toolkit to the evaluator at start-up and to the data layer while the program runs.
 * Each dialog request is turned into a call of the toolkit's own box, menu, message row or frame,
 * and the user's answer goes back as a plain value. The class holds no data of its own: what must
 * outlive a statement is captured by the closures handed to the field access or to the check box.
 */
#include "ui/setup.hpp"

#include <algorithm>
#include <memory>

#include "platform/console/console.hpp"

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "ui/alert.hpp"
#include "ui/colours.hpp"
#include "ui/editor.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/globals.hpp"
#include "ui/help.hpp"
#include "ui/menu.hpp"
#include "ui/register.hpp"

namespace zux::ui {

using namespace zux::literals;
using eval::Value;

void setupUi() {
  globals::declareColors();
  registerAlertFunctions();
  registerColourFunctions();
  registerEditorFunctions();
  registerFrameFunctions();
  registerHelpFunctions();
  registerMenuFormBrowseFunctions();
}

int DataDialogs::alert(const std::string& text, const std::vector<std::string>& buttons) {
  // The qualifier matters: the bare name would find this member first and call itself without end.
  return ui::alert(text, buttons);
}

int DataDialogs::choose(const std::string& title, const std::vector<std::string>& items, int highlighted) {
  return alertChoice(title, items, highlighted);
}

// A pop-up menu centred on the screen, the screen under it put back.
int DataDialogs::menu(const std::string& title, const std::vector<std::string>& items) {
  std::size_t width = title.size() + 2;
  for (const std::string& e : items) width = std::max(width, e.size());
  // The cast to int keeps the difference signed, so a list taller than the screen gives a negative
  // number that becomes row 0. With 25 rows and 5 entries the top is (25 - 5 - 2) / 2 = 9.
  const int top = std::max(0, (console::maxRow() + 1 - static_cast<int>(items.size()) - 2) / 2);
  const int left = std::max(0, (console::maxCol() + 1 - static_cast<int>(width) - 4) / 2);
  std::vector<Value> entries(items.begin(), items.end());
  const std::string under = console::saveScreen(0, 0, console::maxRow(), console::maxCol());
  const int chosen = VACHOICE(top, left, Value::array(std::move(entries)), 1, title);
  console::restScreen(0, 0, console::maxRow(), console::maxCol(), under);
  return chosen;
}

void DataDialogs::comment(const std::string& text) { KOMENT(text, std::nullopt, true); }

void DataDialogs::bottomRow(const std::string& text) { CMT(text); }

bool DataDialogs::activeField(data::FieldAccess& out) {
  console::GetPtr g = GETACTIVE();
  if (!g) return false;
  out.get = [g] { return g->varGet(); };
  out.set = [g](const Value& v) { g->varPut(v); };
  Value v = g->varGet();
  // Only a text has a width here, its length in bytes; a number, date or logical value reports 0.
  // Without an active field the function has already returned and `out` is untouched.
  out.width = v.isText() ? static_cast<int>(v.text().size()) : 0;
  out.display = [g] { g->display(); };
  return true;
}

void DataDialogs::frame(const std::string& title, const std::string& period) {
  // No period: the name part the frame keeps (the fourth name line).
  RAMA(Value(title), period.empty() ? Value() : Value(period));
}

std::optional<bool> DataDialogs::lockTracking(bool current) {
  // Shared by the caption, the action and the return below, so all three see the same tick.
  auto state = std::make_shared<bool>(current);
  const std::string label = "            Śledzenie blokowań tabel i rekordów "_cp;
  ButtonSpec box;
  // A block, not a fixed text, so that each evaluation shows the state as it is then.
  box.caption = Value(eval::makeBlock([state, label](eval::Args&) { return Value(label + (*state ? "[X]" : "[ ]")); }));
  box.action = eval::makeBlock([state](eval::Args&) {
    *state = !*state;
    return Value(true);
  });
  box.kind = BT_CHECK;
  Value boxes = Value::array({BUTTONNEW(box)->self()});
  Value none;
  int r = MYALERT(Value("Śledzenie blokad"_cp), boxes, {}, {}, none, {}, {}, {}, {}, {}, {}, {}, {});
  // Leaving with 0 drops a changed tick; another button returns the state, changed or not.
  if (r == 0) return std::nullopt;
  return *state;
}

}  // namespace zux::ui
