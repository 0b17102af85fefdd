/*
 * Reads the toolkit's settings from the evaluator's variable table by name and writes a few back.
 * The small helpers at the top do the reading and put a fallback in place of a missing variable,
 * so callers need no check of their own. Nothing is cached: each call goes to the table again, so
 * a change made there shows at the next read.
 */
#include "ui/globals.hpp"

#include "platform/eval/eval.hpp"

namespace zux::ui::globals {

namespace {

std::optional<std::string> text(const char* name) {
  if (!eval::varExists(name)) return std::nullopt;
  eval::Value v = eval::varGet(name);
  if (!v.isText()) return std::nullopt;
  return v.text();
}

// A variable of another type gives the fallback too, without conversion: PRNBELL holding the text
// "3" reads as 1.
double number(const char* name, double fallback) {
  if (!eval::varExists(name)) return fallback;
  eval::Value v = eval::varGet(name);
  return v.isNumber() ? v.number() : fallback;
}

bool logical(const char* name) {
  if (!eval::varExists(name)) return false;
  return eval::varGet(name).logical();
}

}  // namespace

void declareColors() {
  // Built from the base colours: white on black, black on white, bright white for
  // the highlighted set; the others copy them until the colour roles are loaded.
  const std::string s = "7/0,0/7,0", one = "7+/0,0/7,0", i = "0/7,7/0,0";
  // The rows refer to the three strings above instead of copying them, so those must live until
  // the loop has ended.
  const struct {
    const char* name;
    const std::string& value;
  } vars[] = {{"C_S", s}, {"C_1", one}, {"C_I", i},   {"C_I1", i}, {"C_R", s},
              {"C_R1", one}, {"C_K", one}, {"C_H", one}, {"C_B", i}};
  for (const auto& v : vars) eval::publicVar(v.name, eval::Value(v.value));
}

std::optional<std::string> C_S() { return text("C_S"); }
std::optional<std::string> C_1() { return text("C_1"); }
std::optional<std::string> C_I() { return text("C_I"); }
std::optional<std::string> C_I1() { return text("C_I1"); }
std::optional<std::string> C_R() { return text("C_R"); }
std::optional<std::string> C_R1() { return text("C_R1"); }
std::optional<std::string> C_K() { return text("C_K"); }
std::optional<std::string> C_H() { return text("C_H"); }
std::optional<std::string> C_B() { return text("C_B"); }

// The cast drops a fraction: 2.7 becomes 2.
int PRNBELL() { return static_cast<int>(number("PRNBELL", 1)); }
double PRNPRZER() { return number("PRNPRZER", 0); }
bool MEMMEMO() { return logical("MEMMEMO"); }
std::string S() { return text("S").value_or(""); }
void setBLAD(int value) { eval::varSet("BLAD", eval::Value(value)); }
void setZN(int key) { eval::varSet("ZN", eval::Value(key)); }
bool DODMOUSEBTN() { return logical("DODMOUSEBTN"); }
bool DODMOUSEDBLREV() { return logical("DODMOUSEDBLREV"); }

}  // namespace zux::ui::globals
