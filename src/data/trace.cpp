/*
 * Keeps two stores of values for the process, numbered slots in a vector and keyed values in a
 * map, and lets the evaluator reach them by name. The functions that touch the stores take one
 * shared mutex themselves, so none of them may be called while it is held. Keys marked as kept
 * outlive TR35INIT and go only through TR35CLEAR.
 */
#include "data/trace.hpp"

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"

namespace zux::data {

using eval::Value;

namespace {

// Per process, under gTraceMutex: the stores are the session's; the registers of
// every window remember their places here, and the end of the process writes the slots.
std::mutex gTraceMutex;
std::vector<Value> gTrace(50);
std::map<std::string, Value> gTr35;
std::set<std::string> gTr35Kept;

}  // namespace

void TRACESET(std::optional<int> slot, const Value& value) {
  std::lock_guard lock(gTraceMutex);
  if (!slot) {
    gTrace.push_back(value);
    return;
  }
  if (*slot < 1) return;
  // Setting slot 60 when there are 50 makes the size 60; slots 51 to 59 are nil, so TRACEEXIST is
  // false for them.
  if (std::size_t(*slot) > gTrace.size()) gTrace.resize(std::size_t(*slot));
  gTrace[std::size_t(*slot - 1)] = value;
}
Value TRACEGET(int slot) {
  std::lock_guard lock(gTraceMutex);
  return slot >= 1 && std::size_t(slot) <= gTrace.size() ? gTrace[std::size_t(slot - 1)] : Value();
}
// A slot that holds nil counts the same as one beyond the end.
bool TRACEEXIST(int slot) { return !TRACEGET(slot).isNil(); }
bool TRACEWRITE() {
  Value slots;
  {
    // The slots are copied under the lock and written after it, so the file work does not hold up
    // other threads.
    std::lock_guard lock(gTraceMutex);
    slots = Value::array(gTrace);
  }
  return eval::WRITEARRAY("LAST_TRC.CFG", slots);
}
void TRACEINIT() {
  std::lock_guard lock(gTraceMutex);
  gTrace.assign(50, Value());
}
void TR35INIT() {
  std::lock_guard lock(gTraceMutex);
  std::erase_if(gTr35, [](const auto& entry) { return !gTr35Kept.count(entry.first); });
}
void TR35SET(const std::string& key, const Value& value) {
  std::lock_guard lock(gTraceMutex);
  gTr35[key] = value;
}
Value TR35GET(const std::string& key) {
  std::lock_guard lock(gTraceMutex);
  auto it = gTr35.find(key);
  return it == gTr35.end() ? Value() : it->second;
}
bool TR35EXIST(const std::string& key) {
  std::lock_guard lock(gTraceMutex);
  return gTr35.count(key) > 0;
}
void TR35CLEAR(const std::string& key) {
  std::lock_guard lock(gTraceMutex);
  gTr35.erase(key);
  gTr35Kept.erase(key);
}
void TR35KEEP(const std::string& key, const Value& value) {
  std::lock_guard lock(gTraceMutex);
  gTr35[key] = value;
  gTr35Kept.insert(key);
}

constexpr eval::FnRow kTraceFunctions[] = {
    {"TRACESET",
     [](eval::Args& a) {
       // A first argument that is not a number means a new slot at the end; a fraction is cut off,
       // so 3.7 sets slot 3.
       TRACESET(a[0].isNumber() ? std::optional<int>(int(a[0].number())) : std::nullopt, a[1]);
       return Value();
     }},
    {"TRACEGET", eval::typed<&TRACEGET>},
    {"TRACEEXIST", eval::typed<&TRACEEXIST>},
    {"TRACEINIT", eval::typed<&TRACEINIT>},
    {"TR35INIT", eval::typed<&TR35INIT>},
    {"TR35SET", eval::typed<&TR35SET>},
    {"TR35GET", eval::typed<&TR35GET>},
    {"TR35EXIST", eval::typed<&TR35EXIST>},
    {"TR35CLEAR", eval::typed<&TR35CLEAR>},
};

void registerTraceFunctions() {
  eval::registerFunctions(kTraceFunctions);
}

}  // namespace zux::data
