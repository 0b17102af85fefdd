#pragma once
// The register of package folders: the catalogue PPK.DBF on the form engine.
#include <string>

namespace zux::booking {

// The register ("USTAWIANIE KATALOGÓW DLA PACZEK PK").
void MODIPPK();
// A folder typed into the register: accessible, or confirmed by the user.
bool folderAccepted(const std::string& folder);

}  // namespace zux::booking
