#include "ui/later.hpp"

#include <cmath>
#include <cstdlib>

#include "platform/console/console.hpp"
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
  // Per process: installed at start-up (tests: in their set-up) before any other
  // thread runs; only read afterwards.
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
  if (eval::functionExists("MW_LINIA")) {
    eval::Value prev = callIfThere("MW_LINIA", eval::Args{eval::Value(row)});
    return prev.isNumber() ? static_cast<int>(prev.number()) : 0;
  }
  // Without the register engine the row lives here. Per thread: each window has
  // its own bar row.
  thread_local int current = 2;
  int prev = current;
  current = row;
  return prev;
}

namespace {
double numberVar(const char* name, double fallback) {
  if (!eval::varExists(name)) return fallback;
  eval::Value v = eval::varGet(name);
  return v.isNumber() ? v.number() : fallback;
}
void moveRegister(const char* fn, int times) {
  for (int i = 0; i < times && eval::functionExists(fn); ++i) {
    eval::Args none;
    eval::callFunction(fn, none);
  }
}
}  // namespace

bool registerListClick(const int area[4], int row, int col) {
  if (later().registerListClick) return later().registerListClick(area, row, col);
  // The register keeps its list in the variables PR (the current record's row
  // in the page) and X_LIN (screen rows per record) and moves by LDOWN and LUP.
  int top = area[0], left = area[1], bottom = area[2], right = area[3];
  if (col == right + 1 && row == bottom) {
    moveRegister("LDOWN", 1);
    return true;
  }
  if (col == right + 1 && row == top) {
    moveRegister("LUP", 1);
    return true;
  }
  if (row < top || row > bottom || col < left || col > right) return false;
  int lines = std::max(1, static_cast<int>(numberVar("X_LIN", 1)));
  int pr = static_cast<int>(numberVar("PR", 0));
  int inBox = row - top + 1;
  int distance = static_cast<int>(std::floor(static_cast<double>(inBox - lines * pr - 1) / lines));
  if (distance > 0) moveRegister("LDOWN", distance);
  else if (distance < 0) moveRegister("LUP", -distance);
  return true;
}

int menuKeyWait() {
  if (later().menuKeyWait) return later().menuKeyWait();
  if (eval::varExists("IAMSHELL") && eval::varGet("IAMSHELL").logical() && eval::functionExists("SHELLINKEY")) {
    eval::Args none;
    return static_cast<int>(eval::callFunction("SHELLINKEY", none).number());
  }
  return console::inkeyWait(0, console::INKEY_ALL);
}

std::vector<HelpEntry>& helpStack() {
  // Per thread: each window stacks its own help.
  thread_local std::vector<HelpEntry> stack;
  return stack;
}

}  // namespace zux::ui
