#pragma once
// Older versions of the module kept the settlement accounts and the cost-sheet
// headings in a table of codes, KODY.DBF, in the year's folder. A year folder
// that still holds it is converted once: the headings go into the module
// settings, the settlement accounts into the plan of accounts (TYP_K "R"), the
// cost matrix gets its full account codes, the journals are brought in, and the
// old table is deleted. Every step can run again: a conversion that stopped
// keeps the old table and gives the same result when it runs next.
#include <optional>
#include <string>
#include <vector>

#include "data/catalogue.hpp"

namespace zux::booking {

// FK_KONW: converts the folder (the year's "01_BA1" folder when none is
// given); true when done or when there is nothing to convert.
bool FK_KONW(const std::optional<std::string>& folder = std::nullopt);
// The steps: the headings into the settings file of the folder, the settlement
// accounts into its plan, the cost matrix's accounts completed.
bool FK_KOSZTKOD(const std::string& folder);
bool FK_ROZKOD(const std::string& folder);
bool FK_KONWKOSZT(const std::string& folder);

// The one-off catalogue entry of the old table in a folder (number 127, alias
// KODY, index KODY.NTX on NRKODU).
data::CatalogueEntry oldCodesEntry(const std::string& folder);

// INIC_NK: nine three-character cells of cost-sheet heading n (1 to 8) of the
// year's settings; false (with the message) when the settings file is missing.
bool INIC_NK(std::vector<std::string>& cells, int n);
// WEZ_STRU: the structure picture of a new plan account of the width, from the
// division ends MEMK1 to MEMK5.
std::string WEZ_STRU(int width);

// Registers these with the evaluator.
void registerOldCodeFunctions();

}  // namespace zux::booking
