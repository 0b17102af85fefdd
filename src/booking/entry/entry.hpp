#pragma once
// The document entry run over a package: opening its tables, the document
// headers rebuilt from the lines, switching the package, rebuilding the line
// indexes and closing the run. Each function takes the package folder (default:
// the current package folder).
#include <optional>
#include <string>

namespace zux::booking {

// A document entry run ("WPROWADZANIE DOKUMENTÓW").
void FKPACZ();

// Opens the tables of an entry run; false (everything it opened closed again)
// when one fails.
bool DOFKOPEN(std::optional<std::string> folder = std::nullopt);
// Opens the headers exclusively, rebuilding them from the lines when missing.
bool OTW_DOW(std::optional<std::string> folder = std::nullopt);
// Rebuilds DOW_PK.DBF from the lines (open, or opened for the rebuild), one
// header per document from its first line; lines whose document date differs
// are corrected after a question. The headers are written under a temporary
// name and take the real name only when complete, so a run killed half-way
// leaves no header table behind. False on "Rezygnacja" or a failure.
bool LICZ_DOW(std::optional<std::string> folder = std::nullopt);
// Ends an entry run: with `cleanUp` an empty package leaves no file behind;
// every table of the run is closed; the headers are deleted unless MEMDOWOD.
void KONIEC(bool cleanUp, std::optional<std::string> folder = std::nullopt);
// Switches the entry run to another package; true when it did.
bool ZMIEN_PACZ();
// Rebuilds the four line indexes, keeping the record position.
bool IND_ZZB(std::optional<std::string> folder = std::nullopt);

// The work areas of an entry run's tables, closed together.
void closeRunTables();

// The session dictionary key remembering the folder of the last entry run.
inline constexpr const char* kRememberedFolderKey = "255";

}  // namespace zux::booking
