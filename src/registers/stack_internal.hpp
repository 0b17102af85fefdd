#pragma once
// The register stack's state and the dictionary's storage, shared by the
// stack's source files.
#include <utility>
#include <vector>

#include "platform/eval/value.hpp"
#include "registers/stack.hpp"

namespace zux::registers::stack {

using Entries = std::vector<std::pair<int, ActionEntry>>;
struct Dictionary {
  Entries registers, hotKeys;
  int width = 0;  // of the labels
};
Dictionary& dict();
Entries& listOf(ActionList which);
Entries::iterator find(Entries& list, int key);

// An open register and the place it was left at.
struct Place {
  int id = 0;
  int pOrder = 0;  // 0: no place saved
  double pRec = 0;
  int row = 0;
  eval::Value scope;
  int area = 0;
  int nOrder = 0;
  double nRec = 0;
  eval::Value unused;
  int area10 = 0;
  int part = 1;  // 1 P, 2 N
};
inline constexpr std::size_t kStackSize = 8;
struct StackState {
  std::vector<Place> entries;  // bottom first
  int asked = 0;               // the register asked for next
  bool keep = false;           // it keeps its entry (chosen among the active ones)
};
StackState& stackState();

// Hands the running register over to the one asked for: the form engine by
// the bar code 23 (given by reference) or at once, the callback register by
// leaving its bar.
void handOver(eval::Value* barCode);

}  // namespace zux::registers::stack
