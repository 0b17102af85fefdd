#pragma once
// The module's three register groups and its empty hooks. A register group is
// the set of registers one menu opens: within a register of the group the key
// of another member (its number: -2 F3 ... -8 F9, -11 Shift+F2, -12 Shift+F3,
// -22 Ctrl+F3) switches to that member.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/by_name.hpp"
#include "platform/eval/value.hpp"

namespace zux::ledger {

// A member of a group.
struct GroupMember {
  int id;                // its number within the group, the key that opens it
  std::string title;     // what the register stack shows for it
  std::string_view function;  // the name of the function that opens it
  std::function<void()> open;  // that function, when it is in the program
  std::optional<data::PendingName> pending;  // else its name, called by it
  std::vector<eval::Value> args;             // and the arguments of that call
};
enum class Group { Ledger, Documents, Administration };
std::vector<GroupMember> groupMembers(Group g);

// Each empties the action dictionary's registers and adds the members of its
// group: UST_EWK the ledger registers, UST_EWP the documents, UST_EWD the
// administration's.
void UST_EWK();
void UST_EWP();
void UST_EWD();

// The hooks a module may supply (PREVDODATY ... K_RAPDEK): registered doing
// nothing, unless a function of that name is there already.
void registerHooks();

}  // namespace zux::ledger
