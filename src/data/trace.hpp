#pragma once
// Two small in-memory stores every part of the system may use: numbered trace
// slots (50 at start, written to LAST_TRC.CFG at the end of the process) and a
// keyed store of values for the life of the process.
#include <optional>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::data {

// Sets a slot (no slot: a new one after the last); a slot beyond the end extends
// the slots.
void TRACESET(std::optional<int> slot, const eval::Value& value);
eval::Value TRACEGET(int slot);
bool TRACEEXIST(int slot);
// Writes the slots to LAST_TRC.CFG in the current folder (end of the process).
bool TRACEWRITE();

// Empties the slots (50 empty ones again) / the keyed store.
void TRACEINIT();
void TR35INIT();

void TR35SET(const std::string& key, const eval::Value& value);
// A value the program keeps for the rest of its run under the key: TR35INIT
// (the end of a register stack, which forgets the registers' places) leaves it;
// TR35CLEAR takes it.
void TR35KEEP(const std::string& key, const eval::Value& value);
eval::Value TR35GET(const std::string& key);
bool TR35EXIST(const std::string& key);
void TR35CLEAR(const std::string& key);

// Registers the functions above with the evaluator by name.
void registerTraceFunctions();

}  // namespace zux::data
