#include "ui/later.hpp"

namespace zux::ui {

Later& later() {
  static Later l;
  return l;
}

void showHelpText(const std::string& name) {
  if (later().helpText) later().helpText(name);
}
void editHelp(const std::string& name) {
  if (later().helpEdit) later().helpEdit(name);
}
void showHelpLine(const std::string& name) {
  if (later().helpLine) later().helpLine(name);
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
