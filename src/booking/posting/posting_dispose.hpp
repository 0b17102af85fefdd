#pragma once
// What becomes of a posted package's files: the headers, the indexes and the
// settings go; the lines are kept under the package's identifier (MEMRENAM) or
// deleted. A kept package never replaces an earlier one of the same name.
#include <string>

namespace zux::booking {

// A name the lines may be kept under: letters, digits, "_" and "-" only, not empty.
bool keepableName(const std::string& name);
// Renames PACZKA.DBF of the folder to name + ".DBF" without replacing anything;
// false when the name is not keepable (`checked`: a name the user gave), the
// target exists or the rename fails.
bool keepPackageAs(const std::string& folder, const std::string& name, bool checked = true);
// Keeps the lines under a generated free name ("PK" and six letters or digits).
bool keepUnderGeneratedName(const std::string& folder);
// Deletes the headers, the line indexes and PACZKA.MEM; true when all are gone.
bool removePostedExtras(const std::string& folder);
// Deletes PACZKA.DBF and its four indexes; true when gone.
bool removePackageLines(const std::string& folder);
// The disposal without questions (a posting whose ledger was done when it was
// killed): extras removed; the lines kept under the identifier when asked and
// free, else under a generated free name; without keeping, deleted. Holds the
// folder's lock while it works; false when another program holds it.
bool disposeWithoutQuestions(const std::string& folder, const std::string& id, bool keep);

}  // namespace zux::booking
