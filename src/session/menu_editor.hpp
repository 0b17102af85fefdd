#pragma once
// The personal menu editor: a user's own list of up to 14 program entries of the
// launcher's menu, inserted, edited and deleted in a list, written back as his
// personal menu script.
#include <string>
#include <vector>

namespace zux::session {

struct MenuEntry;

// The most entries of a personal menu, and the list's elements with the closing one.
inline constexpr int kPersonalEntries = 14;

// The editor over the personal list (its last element, the editor's own entry,
// closes it and is neither shown nor written); writes the file when the user agrees.
void DEF_MENU(std::vector<MenuEntry>& entries, const std::string& file);
// The operation chosen for the position (1-based; the new-entry item is the
// position after the last entry).
bool DEF_ELEM(std::vector<MenuEntry>& entries, const std::string& item, int pos);
// The entry's form; true when confirmed.
bool ED_MENU(MenuEntry& entry, int pos);
// Writes every entry but the last as the script's statements; whether written.
bool ZAPISZ(const std::vector<MenuEntry>& entries, const std::string& file);
// The script text ZAPISZ writes.
std::string personalScriptText(const std::vector<MenuEntry>& entries);


}  // namespace zux::session
