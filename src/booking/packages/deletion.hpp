#pragma once
// Deleting a package from the posting menus, and the identifier prompt used
// when a package has no settings file.
#include <optional>
#include <string>

namespace zux::booking {

// FKPR_KAS("pk"): deletes the current package after the password is retyped;
// 15 when refused, else 14.
int FKPR_KAS(const std::string& kind);
// Asks on the bottom row for an identifier of 8 characters, not empty, after
// the reason ("Brak zbioru z identyfikatorem paczki. "); nullopt on Esc.
std::optional<std::string> askPackageId(const std::string& reason);

}  // namespace zux::booking
