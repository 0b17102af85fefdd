/*
 * Thin layer between the toolkit's screens and the console, help and alert services. Colours are
 * looked up by name at each call, so a changed variable takes effect at the next drawing, and
 * every lookup goes through one table of names and defaults. The box helpers fill an alert request
 * and return the chosen position, with 0 for no choice. The help stack is the one piece of
 * changeable state kept here.
 */
#include "ui/support.hpp"

#include <algorithm>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "ui/alert.hpp"
#include "ui/colours.hpp"
#include "ui/help.hpp"

namespace zux::ui {
namespace {

// The variable of a colour and its value when the variable is not defined: the
// default roles combined as start-up combines them.
const std::pair<std::string, std::string>& var(Colour c) {
  // Built once, at the first call. The enumerator serves as the index, so the order of Colour must
  // follow the order of the list that colourVariables returns.
  static const std::vector<std::pair<std::string, std::string>> vars = colourVariables(defaultColourRoles());
  return vars[static_cast<std::size_t>(c)];
}


}  // namespace

std::string colour(Colour c) {
  const auto& [name, fallback] = var(c);
  if (eval::varExists(name)) {
    eval::Value x = eval::varGet(name);
    // A variable that exists but holds an empty text or another type counts as undefined, so the
    // caller still gets the default.
    if (x.isText() && !x.text().empty()) return x.text();
  }
  return fallback;
}

bool colourDefined(Colour c) { return eval::varExists(var(c).first); }

void putSlot(int row, int col, std::string_view text, std::string_view spec, int slot) {
  console::ColorSpec base;
  base.slot[0] = console::colorAttr(console::CLR_STANDARD);
  base.slot[1] = console::colorAttr(console::CLR_ENHANCED);
  console::ColorSpec cs = console::ColorSpec::parse(spec, base);
  // The slot is used as an index as it comes; callers must pass one that the colour text type has.
  console::dispOutAt(row, col, text, cs[slot]);
}

void put(int row, int col, std::string_view text, std::string_view spec) { putSlot(row, col, text, spec, 0); }

eval::Value helpItem(const std::string& name) { return GETHELPITEM(eval::Value(name)); }

void helpLine(const eval::Value& item) { DISPHELPLINE(item); }

bool helpText(const eval::Value& item) { return DISPHELPTEXT(item); }

void helpEdit(const std::string& name) { EDITHELP(name); }

void helpPut(const std::string& key, const std::string& text) { HLPPUT(eval::Value(key), eval::Value(text)); }

std::vector<HelpEntry>& helpStack() {
  // Per thread: each window stacks its own help.
  thread_local std::vector<HelpEntry> stack;
  return stack;
}

int alertBox(const std::string& text, const std::vector<std::string>& buttons) {
  AlertRequest q;
  q.text = text;
  // Without buttons the request keeps its own default options.
  if (!buttons.empty()) q.options = eval::Value::array(std::vector<eval::Value>(buttons.begin(), buttons.end()));
  return alertBox(q);
}

int choiceBox(const eval::Value& items, int row, int col) {
  // Nothing to choose from gives the same answer as Esc, and no box is opened.
  if (!items.isArray() || items.array()->items.empty()) return 0;
  AlertRequest q;
  q.options = items;
  q.captionLine = eval::Value("");
  // The request holds only a pointer to this local, which lives until the box returns. It starts
  // at the first item; the caller learns the choice from the return value alone.
  eval::Value selection(1);
  q.selection = &selection;
  q.row = row;
  q.col = col;
  q.titleBar = false;
  return alertBox(q);
}

int choiceBox(const std::vector<std::string>& items, int row, int col) {
  return choiceBox(eval::Value::array(std::vector<eval::Value>(items.begin(), items.end())), row, col);
}

void refuse() { console::tone(100, 1); }

bool isSelectClick(int key) { return key == console::K_LBUTTONDOWN; }
bool isContextClick(int key) { return key == console::K_RBUTTONDOWN; }
bool isSelectDouble(int key) { return key == console::K_LDBLCLK; }
bool isContextDouble(int key) { return key == console::K_RDBLCLK; }



std::string upperText(std::string_view s) {
  std::string r(s);
  // Works byte by byte, so the length stays the same. The unsigned cast keeps codes above 127 from
  // turning negative where char is signed.
  for (char& c : r) c = static_cast<char>(console::upper852(static_cast<unsigned char>(c)));
  return r;
}

std::vector<std::string> splitLines(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = s.find(sep, start);
    // Empty pieces are kept: "a;;b" gives "a", "", "b", and "a;" gives "a", "". An empty text
    // gives one empty line, so the result has at least one element.
    out.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return out;
}

}  // namespace zux::ui
