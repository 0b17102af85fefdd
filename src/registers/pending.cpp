#include "registers/pending.hpp"

#include "data/by_name.hpp"
#include "ui/alert.hpp"

namespace zux::registers::pending {

using eval::Args;
using eval::Value;
using data::callByName;

void macrosOff() { callByName("ZER_DEF_KLAW"); }
void macrosOn() { callByName("CZYT_DEF_KLAW"); }

double pageSumReport(const Value& layout, const Value& report) {
  std::optional<Value> r = callByName("SPRINTSUM", Args{layout, report});
  if (!r) {
    ui::notAvailable();
    return 0;
  }
  return r->isNumber() ? r->number() : 0;
}

std::string helpText(const std::string& key) {
  std::optional<Value> v = callByName("HLPGET", Args{Value(key)});
  return v && v->isText() ? v->text() : std::string();
}

}  // namespace zux::registers::pending
