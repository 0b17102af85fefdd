#include "registers/pending.hpp"

#include "data/by_name.hpp"
#include "ui/alert.hpp"

namespace zux::registers::pending {

using eval::Args;
using eval::Value;
using data::callByName;
using data::canCallByName;

void setKeys() { callByName("SET_T"); }
void unsetKeys() { callByName("UNSET_T"); }
void macrosOff() { callByName("ZER_DEF_KLAW"); }
void macrosOn() { callByName("CZYT_DEF_KLAW"); }

void actionMenu() {
  if (!callByName("EWGRMACTIONS")) ui::notAvailable();
}

bool savePlace() {
  std::optional<Value> saved = callByName("ENDEWID", Args{Value(9), Value(true)});
  return !saved || saved->logical();
}

void restorePlaceP(Value& startMode) {
  Args a;
  a.pushRef(&startMode);
  callByName("F_PGETIMAGE", std::move(a));
}

void restorePlaceN() { callByName("F_NGETIMAGE"); }

void registerPrint() {
  if (!callByName("PFWYDRUK")) ui::notAvailable();
}

double pageSumReport(const Value& layout, const Value& report) {
  std::optional<Value> r = callByName("SPRINTSUM", Args{layout, report});
  if (!r) {
    ui::notAvailable();
    return 0;
  }
  return r->isNumber() ? r->number() : 0;
}

bool windowedFormThere() { return canCallByName("MTNFORM"); }
Value windowedForm(Args& args) { return callByName("MTNFORM", args).value_or(Value()); }

std::string helpText(const std::string& key) {
  std::optional<Value> v = callByName("HLPGET", Args{Value(key)});
  return v && v->isText() ? v->text() : std::string();
}

}  // namespace zux::registers::pending
