#pragma once
// A booking package: a folder holding a batch of booking documents between their
// entry and their posting. Its files, its settings file PACZKA.MEM, and the
// catalogue of package folders PPK.DBF that the choice lists read.
//
// A document is all lines with one NRDOW (its header in DOW_PK.DBF carries
// NRDOW, DATA_K, NR_UZYTK, DZIENNIK, DATA_DOW, and every line of it the same four
// values); a position the lines of a document with one NR_POZ (1..999999); a
// sub-position KOL_POZ (1..9999) orders the one to four lines of a position. A
// debit line (STR "W") and a credit line ("M") of a position are a pair: each
// one's KOL_POZP holds the other's KOL_POZ (0: no partner). A cost position's
// lines carry RODZ_POZ "K".
#include <optional>
#include <string>
#include <vector>

namespace zux::booking {

// The package's files.
inline constexpr const char* kLines = "PACZKA.DBF";
inline constexpr const char* kLineIndexes[] = {"PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"};
inline constexpr const char* kHeaders = "DOW_PK.DBF";
inline constexpr const char* kHeaderIndex = "DOW_PK.NTX";
// The headers being rebuilt, renamed to DOW_PK.DBF once complete.
inline constexpr const char* kHeadersBeingBuilt = "DOW_PK.TMP";
inline constexpr const char* kSettings = "PACZKA.MEM";

// A folder text with exactly one trailing separator: trimmed, "\" appended
// unless it ends with one or with a drive's colon; no folder (the current
// one) stays empty.
std::string folderText(const std::string& folder);
// Whether the folder holds the file (found without regard to case).
bool folderHas(const std::string& folder, const std::string& file);
// Deletes a file of the folder through the engine's in-use test; true when it is
// gone afterwards (also when it was not there).
bool removePackageFile(const std::string& folder, const std::string& file);
// A folder beginning "A:" or "B:": removable media, never looked into.
bool removableMedia(const std::string& folder);
// Whether a run (of another station, or another of this one) enters documents
// into the package now: it holds the headers exclusively, or builds them.
bool headersHeld(const std::string& folder);

// ---------------------------------------------------------------------------
// PACZKA.MEM: PACZ_NR (identifier, 8 characters, upper case), PACZ_MCKS (the
// fiscal month "01".."13" the package is posted into) and PACZ_SUM (control sum).
enum class SettingsRead { Restored, Missing, Damaged };
// Restores the file additively over the current values of the three variables;
// where the file or a variable is missing the defaults hold: an identifier of 8
// blanks, the booking month MEMMM, a sum of 0. A damaged file restores nothing
// and says so naming the file.
SettingsRead restorePackageSettings(const std::string& folder);
// Writes the three variables (mask pacz_*) into the folder's file.
bool savePackageSettings(const std::string& folder);
// The identifier as restored: upper case, 8 characters.
std::string packageId();
// Declares the three variables private to the caller's scope (not yet restored:
// identifier 8 blanks, month undefined, sum 0).
void declarePackageVariables();

// ---------------------------------------------------------------------------
// The catalogue of package folders.
struct FolderEntry {
  std::string name;  // trimmed
  std::string path;  // trimmed, as stored
  bool must = false;
  unsigned recno = 0;
};
// Creates PPK.DBF (empty, from its catalogue entry) when it is missing; false when it cannot.
bool ensureCatalogue();
// The entries of kind "PACZ " sorted by name, read with the table shared and
// read-only; empty when the catalogue is missing or cannot be opened (the open
// service has said why).
std::vector<FolderEntry> catalogueFolders();

}  // namespace zux::booking
