#include "registers/pending.hpp"

#include "platform/eval/eval.hpp"
#include "ui/alert.hpp"

namespace zux::registers::pending {

using eval::Args;
using eval::Value;

namespace {
bool there(const char* name) { return eval::functionExists(name); }
Value callIfThere(const char* name, Args args = {}) {
  return there(name) ? eval::callFunction(name, args) : Value();
}
}  // namespace

void macrosOff() { callIfThere("ZER_DEF_KLAW"); }
void macrosOn() { callIfThere("CZYT_DEF_KLAW"); }

double pageSumReport(const Value& layout, const Value& report) {
  if (!there("SPRINTSUM")) {
    ui::notAvailable();
    return 0;
  }
  Value r = callIfThere("SPRINTSUM", Args{layout, report});
  return r.isNumber() ? r.number() : 0;
}


std::string helpText(const std::string& key) {
  Value v = callIfThere("HLPGET", Args{Value(key)});
  return v.isText() ? v.text() : std::string();
}

}  // namespace zux::registers::pending
