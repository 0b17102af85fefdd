#include "data/trace.hpp"

#include <map>
#include <mutex>
#include <vector>

#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"

namespace zux::data {

using eval::Value;

namespace {

std::vector<Value> gTrace(50);
// Register windows are threads: each remembers its place here when it ends.
std::mutex gTr35Mu;
std::map<std::string, Value> gTr35;

}  // namespace

void TRACESET(std::optional<int> slot, const Value& value) {
  if (!slot) {
    gTrace.push_back(value);
    return;
  }
  if (*slot < 1) return;
  if (std::size_t(*slot) > gTrace.size()) gTrace.resize(std::size_t(*slot));
  gTrace[std::size_t(*slot - 1)] = value;
}
Value TRACEGET(int slot) { return slot >= 1 && std::size_t(slot) <= gTrace.size() ? gTrace[std::size_t(slot - 1)] : Value(); }
bool TRACEEXIST(int slot) { return !TRACEGET(slot).isNil(); }
bool TRACEWRITE() { return eval::WRITEARRAY("LAST_TRC.CFG", Value::array(gTrace)); }
void TR35SET(const std::string& key, const Value& value) {
  std::lock_guard lock(gTr35Mu);
  gTr35[key] = value;
}
Value TR35GET(const std::string& key) {
  std::lock_guard lock(gTr35Mu);
  auto it = gTr35.find(key);
  return it == gTr35.end() ? Value() : it->second;
}
bool TR35EXIST(const std::string& key) {
  std::lock_guard lock(gTr35Mu);
  return gTr35.count(key) > 0;
}
void TR35CLEAR(const std::string& key) {
  std::lock_guard lock(gTr35Mu);
  gTr35.erase(key);
}

void registerTraceFunctions() {
  using eval::registerTyped;
  eval::registerFunction("TRACESET", [](eval::Args& a) {
    TRACESET(a[0].isNumber() ? std::optional<int>(int(a[0].number())) : std::nullopt, a[1]);
    return Value();
  });
  registerTyped("TRACEGET", &TRACEGET);
  registerTyped("TRACEEXIST", &TRACEEXIST);
  registerTyped("TR35SET", &TR35SET);
  registerTyped("TR35GET", &TR35GET);
  registerTyped("TR35EXIST", &TR35EXIST);
  registerTyped("TR35CLEAR", &TR35CLEAR);
}

}  // namespace zux::data
