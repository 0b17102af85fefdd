#pragma once
// The register of package folders: the catalogue PPK.DBF on the form engine.
#include <string>

namespace zux::booking {

// The register ("USTAWIANIE KATALOGÓW DLA PACZEK PK").
void MODIPPK();
// A folder typed into the register: accessible, or confirmed by the user.
bool folderAccepted(const std::string& folder);
// A package folder the user works in, entered in the catalogue when it is not
// there yet (kind "PACZ ", the folder as its name, to be posted before the month
// is closed), so that the closes see a package left in it. Removable media are
// not entered. False when it could not be written.
bool registerPackageFolder(const std::string& folder);

}  // namespace zux::booking
