#pragma once
// Choosing a package folder: the choice list over the catalogue with its fixed
// entries, the test of a chosen folder, the must-post packages still waiting, and
// the multiple choice of catalogue entries.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::booking {

// One entry of the choice list: its label and its folder ("" for the entry
// that asks for a folder).
struct ChoiceEntry {
  std::string label;
  std::string folder;
};
// The catalogue's folders, the removable-media entries configured for this
// machine (named parameters PACZKA_A and PACZKA_B) and "Paczka z katalogu ...";
// each labelled with its name and " >" when its folder holds a package.
std::vector<ChoiceEntry> choiceEntries();
// A typed folder: with its separator when it is short enough and reachable;
// nullopt after the folder error box otherwise.
std::optional<std::string> typedFolder(const std::string& typed);

// The choice list; the chosen folder (also in the global IN) or NIL on Esc.
eval::Value CHOSEPPK(const std::string& current);
// True when the chosen folder may be used.
bool ZMPC_CHECK(const std::string& folder);
// True when no must-post package waits; otherwise the waiting ones are listed.
bool CONTROLPPK();
// The names of the must-post packages waiting.
std::vector<std::string> waitingPackages();
// The record numbers of the catalogue entries marked in the list.
std::vector<unsigned> CHOSEMPPK();

}  // namespace zux::booking
