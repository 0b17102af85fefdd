/*
 * Forwards each request to a function looked up by name; a help text counts only if the call
 * returned text, otherwise it is empty.
 */
#include "registers/pending.hpp"

#include "data/by_name.hpp"

namespace zux::registers::pending {

using eval::Args;
using eval::Value;
using data::callByName;

void macrosOff() { callByName("ZER_DEF_KLAW"); }
void macrosOn() { callByName("CZYT_DEF_KLAW"); }

std::string helpText(const std::string& key) {
  std::optional<Value> v = callByName("HLPGET", Args{Value(key)});
  return v && v->isText() ? v->text() : std::string();
}

}  // namespace zux::registers::pending
