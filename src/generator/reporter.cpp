/*
 * These are the generator's shared pieces for forms, messages and progress. The form pieces keep
 * no value of their own: blocks read and write a named interpreter variable each time they run.
 * Reporter turns a message into an alert or, in a batch run, into a stored error text or a preset
 * answer. The progress box saves the screen under it when built, repaints single lines while work
 * goes on and restores the screen when destroyed. With no console open it merely stores its lines.
 */
#include <algorithm>

#include "data/frontend.hpp"
#include "generator/internal.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "ui/form.hpp"
#include "ui/globals.hpp"

namespace zux::generator::detail {

namespace con = zux::console;

// A missing variable and one that holds no text both read as empty text.
std::string textVar(const std::string& name) {
  std::optional<eval::Value> v = eval::varValue(name);
  return v && v->isText() ? v->text() : std::string();
}

// One block serves for reading and writing: an argument is stored first, then the variable is read
// again, so the caller gets what it now holds.
eval::BlockPtr variableBlock(const std::string& name) {
  return eval::makeBlock([name](eval::Args& a) {
    if (a.size() > 0) eval::varSet(name, a[0]);
    return eval::varValue(name).value_or(eval::Value(""));
  });
}

console::GetPtr checkBoxOver(int row, int col, const std::string& name, const std::string& label, bool enterable) {
  auto on = [name] {
    std::optional<eval::Value> v = eval::varValue(name);
    return v && v->isLogical() && v->logical();
  };
  ui::ButtonSpec b;
  // The caption is a block, so the mark follows the variable at each evaluation. A missing or
  // non-logical variable counts as off, and the first press then stores true.
  b.caption = eval::Value(eval::makeBlock([on, label](eval::Args&) {
    return eval::Value(std::string(on() ? "[X]" : "[ ]") + label);
  }));
  b.action = eval::makeBlock([on, name](eval::Args&) {
    eval::varSet(name, eval::Value(!on()));
    return eval::Value();
  });
  b.kind = ui::BT_CHECK;
  b.row = row;
  b.col = col;
  if (!enterable) b.when = eval::makeBlock([](eval::Args&) { return eval::Value(false); });
  return ui::BUTTONNEW(b);
}

namespace {

// An alert's text on one line, for a batch run's report: its line breaks (";")
// become blanks.
std::string oneLine(const std::string& alertText) {
  std::string out;
  for (char c : alertText) {
    if (c == ';') c = ' ';
    // Blanks at the start or after another blank are dropped, so "A; B;" gives "A B" once the loop
    // below has removed the last one.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

// The first failure's text is kept; later ones leave it alone, though they still raise an alert
// outside a batch run.
void Reporter::fail(const std::string& interactive, const std::string& batchText) {
  // A text given for both modes was written for the alert.
  if (!failed_) error_ = batch_ ? (batchText == interactive ? oneLine(batchText) : batchText) : interactive;
  failed_ = true;
  if (!batch_) data::alert(interactive);
}

void Reporter::notice(const std::string& text) const {
  if (!batch_) data::alert(text);
}

int Reporter::ask(const std::string& text, const std::vector<std::string>& buttons, int batchAnswer, int) const {
  if (batch_) return batchAnswer;
  return data::alert(text, buttons);
}

// ---------------------------------------------------------------------------

ProgressBox::ProgressBox(std::vector<std::string> lines) : lines_(std::move(lines)) {
  if (!con::isOpen()) return;
  int width = 50;
  for (const std::string& l : lines_) width = std::max(width, int(l.size()) + 4);
  width = std::min(width, con::maxCol() + 1);
  int height = int(lines_.size()) + 2;
  // With 25 screen rows and 3 lines the height is 5, so the box covers rows 10 to 14 and its text
  // rows 11 to 13.
  top_ = std::max(0, (con::maxRow() + 1 - height) / 2);
  left_ = std::max(0, (con::maxCol() + 1 - width) / 2);
  bottom_ = std::min(con::maxRow(), top_ + height - 1);
  right_ = std::min(con::maxCol(), left_ + width - 1);
  under_ = con::saveScreen(top_, left_, bottom_, right_);
  shown_ = true;
  draw();
}

ProgressBox::~ProgressBox() {
  if (shown_ && con::isOpen()) con::restScreen(top_, left_, bottom_, right_, under_);
}

void ProgressBox::set(std::size_t line, const std::string& text) {
  // A line past the end enlarges the list but not the box, so it is stored and, falling on or
  // below the bottom border, not painted.
  if (line >= lines_.size()) lines_.resize(line + 1);
  lines_[line] = text;
  if (!shown_ || !con::isOpen()) return;
  int row = top_ + 1 + int(line);
  if (row >= bottom_) return;
  int inner = right_ - left_ - 1;
  con::say(row, left_ + 1, text::padRight(" " + text, inner),
           ui::globals::C_S().value_or("W/N"));
}

void ProgressBox::draw() const {
  std::string colour = ui::globals::C_S().value_or("W/N");
  con::box(top_, left_, bottom_, right_, std::string(con::B_SINGLE) + " ", colour);
  int inner = right_ - left_ - 1;
  for (std::size_t i = 0; i < lines_.size() && top_ + 1 + int(i) < bottom_; ++i)
    con::say(top_ + 1 + int(i), left_ + 1,
             text::padRight(" " + lines_[i], inner),
             colour);
}

bool escPressed() {
  // The key is first only looked at: anything but Esc stays in the buffer for the next reader.
  if (!con::isOpen() || con::nextKey() != con::K_ESC) return false;
  con::inkey();
  return true;
}

}  // namespace zux::generator::detail
