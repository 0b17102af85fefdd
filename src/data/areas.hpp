#pragma once
// Closing catalogue tables and saving / restoring the work-area position.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::data {

// The first work area from 5 upward that holds no table, at most 501.
int FIRSTWORKAREA();
// Closes the table of a catalogue number (in the dynamic work-area mode, the area
// recorded for it, whose record is removed first) or of an alias. Nothing happens
// when it is not open.
void TAVOCLOSE(int number);
void TAVOCLOSE(std::string_view alias);
void TAVOCLOSEALL(const std::vector<int>& numbers);
// Closes every work area 1 to 512 except the help table (1), the users (3) and
// the lock registry (500), then empties the dynamic work-area dictionary.
void DBCLOSEANY();

struct SavedArea {
  int area = 0;
  uint32_t recno = 0;
  int order = 0;
};
SavedArea SAREA();
void RAREA(const SavedArea& s);
eval::Value savedAreaValue(const SavedArea& s);
SavedArea savedAreaFrom(const eval::Value& v);

// Registers these with the evaluator (part of registerDataFunctions).
void registerAreaFunctions();

}  // namespace zux::data
