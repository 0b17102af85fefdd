#pragma once
// The finance tables are opened through these openers, not by bare catalogue
// numbers: each picks the year's folder (the current year's data folder or, while
// a closed year is viewed, that year's archive folder, SETARCH), optionally deletes
// the table's index files so that the open service rebuilds them (reindex), adds
// its own mode letters, and back-fills columns that older files left empty.
// All return true when the table is open in its work area.
#include <optional>
#include <string>
#include <vector>

#include "data/catalogue.hpp"
#include "platform/xbase/structure.hpp"

namespace zux::data {

bool OPENKSO(bool reindex = false, std::optional<std::string> alias = std::nullopt, const std::string& mode = {},
             bool trial = false);
bool OPENDEFP(bool reindex = false, const std::string& mode = {});
bool OPENSLOW(bool reindex = false, const std::string& mode = {});
bool OPENSDEF(bool reindex = false, const std::string& mode = {});
bool OPENSSPE(bool reindex = false, const std::string& mode = {});
bool OPENKOSZ(bool reindex = false, const std::string& mode = {});
bool OPENPLANB(bool reindex = false, const std::string& mode = {});
bool OPENKONTAP(bool reindex = false, const std::string& mode = {});
bool OPENNOWEKONT(bool reindex = false, std::optional<std::string> folder = std::nullopt);
bool OPENRDZN(const std::string& mode = {}, std::optional<std::string> folder = std::nullopt);
// With `second` the settlement table is opened a second time, as NOWEROZL in area 502.
bool OPENROZL(bool reindex = false, bool second = false, const std::string& mode = {});
bool OPENOM(std::optional<std::string> alias = std::nullopt, const std::string& mode = {},
            std::optional<std::string> folder = std::nullopt);
bool OPENOR(std::optional<std::string> alias = std::nullopt, const std::string& mode = {});
bool OPENKORBO(bool reindex = false);
bool OPENDOW_KB(bool reindex = false);
// A missing package is created in the folder first.
bool OPENPACZ(bool reindex = false, std::optional<std::string> alias = std::nullopt, const std::string& mode = {},
              std::optional<std::string> folder = std::nullopt);
bool OPENDOW_PK(bool reindex = false, const std::string& mode = {}, std::optional<std::string> folder = std::nullopt);
bool OPENBLPOL(bool reindex = false, std::optional<std::string> folder = std::nullopt,
               std::optional<std::string> name = std::nullopt);
bool OPENRMC();
bool OPENFROB(bool reindex = false);
bool OPENRRR();
bool OPENROBFK();
bool OPENORR(const std::string& mode = {});
bool OPENGKSO();
bool OPENGROZ();
// TAVOOPEN with the folder defaulting to the year's "01_BA1" folder.
bool ARCHOPEN(int number, const std::string& alias = {}, const std::string& mode = {},
              const PrepareFiles* files = nullptr, std::optional<std::string> path = std::nullopt);
bool ARCHOPENALL(const std::vector<int>& numbers, const std::string& mode = {});
// OTWZB: a table built directly from a name and a structure (created silently when
// missing with mode E), in the year's "01_BA1" folder (archive-aware when asked).
bool OTWZB(const std::string& name, const std::string& alias, std::optional<int> number, const std::string& mode,
           const std::string& key, const xbase::Structure& structure, bool archive);

// Registers the openers with the evaluator by name (part of registerDataFunctions).
void registerOpenerFunctions();

}  // namespace zux::data
