#pragma once
// The list of report definitions with its title caches, creating, copying and
// deleting a definition, and the list of print files.
#include <optional>
#include <string>

namespace zux::repgen {

// A definition's title cache (`<name>.ORA`): the header row's text, page,
// line and column.
struct TitleCache {
  std::string title;
  int page = 0, line = 0, column = 0;
};
// MAKE_ORA_FILE: written from the definition's header row; false when the
// definition cannot be read or the file written.
bool MAKE_ORA_FILE(const std::string& name);
// READ_ORA_FILE: nothing when the file is missing or unreadable.
std::optional<TitleCache> READ_ORA_FILE(const std::string& name);
// The title cache deleted (after the title changed).
void deleteTitleCache(const std::string& name);

// CHOICELIST: the definitions by title, chosen with Enter; Del deletes one;
// with `offerCreate` (and right 4) the create entry comes first. The name
// chosen or made, or "" (Esc).
std::string CHOICELIST(bool offerCreate, const std::string& title);

// SPR_NAZ: a new definition's name is acceptable (message when not).
bool SPR_NAZ(const std::string& name);
// NOWY_RIF: asks for a name and creates (or copies) a definition; "" when the
// user gave up or it could not be made.
std::string NOWY_RIF();
// KOP_DEF: copies a definition chosen from the list onto `target`.
bool KOP_DEF(const std::string& target);

// Whether another session's page editor holds the definition; the user is
// told so when `tell`.
bool definitionBusy(const std::string& name, bool tell = true);
// Deletes a definition's seven files (not its backups).
bool deleteDefinition(const std::string& name);

// WYBLIST: the print files of the current folder; the one chosen without its
// extension, or "".
std::string WYBLIST();

}  // namespace zux::repgen
