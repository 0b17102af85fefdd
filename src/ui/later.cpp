#include "ui/later.hpp"

#include "platform/eval/eval.hpp"

namespace zux::ui {

namespace {
// The help service answers by its function names once it is registered.
eval::Value callIfThere(const char* name, eval::Args args) {
  return eval::functionExists(name) ? eval::callFunction(name, args) : eval::Value();
}
eval::Value helpItem(const std::string& name) { return callIfThere("GETHELPITEM", eval::Args{eval::Value(name)}); }
}  // namespace

Later& later() {
  static Later l;
  return l;
}

void showHelpText(const std::string& name) {
  if (later().helpText) later().helpText(name);
  else callIfThere("DISPHELPTEXT", eval::Args{helpItem(name)});
}
void editHelp(const std::string& name) {
  if (later().helpEdit) later().helpEdit(name);
  else callIfThere("EDITHELP", eval::Args{eval::Value(name)});
}
void showHelpLine(const std::string& name) {
  if (later().helpLine) later().helpLine(name);
  else callIfThere("DISPHELPLINE", eval::Args{helpItem(name)});
}

int setBarRow(int row) {
  if (later().barRow) return later().barRow(row);
  // Until the register engine keeps it, the row lives here.
  static int current = 2;
  int prev = current;
  current = row;
  return prev;
}

std::vector<HelpEntry>& helpStack() {
  thread_local std::vector<HelpEntry> stack;
  return stack;
}

}  // namespace zux::ui
