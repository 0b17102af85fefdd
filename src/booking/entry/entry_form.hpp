#pragma once
// The document entry form: the header box of the package's documents over the
// lines of the current document, on the form engine, with its position box,
// footer sums and hot keys.
#include <optional>
#include <string>

#include "booking/entry/entry_documents.hpp"
#include "booking/entry/entry_positions.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::booking {

// The entry form over the current package (the entry run has chosen it); the
// run's clean-up when it ends.
void FKPC_DM();

// The position box (the get slot): a position added (`adding`) or the one of
// the current line changed; the values accepted into `out`, none on Esc.
// `header` gives a new position its journal, dates and user.
std::optional<PositionValues> PACZ_GET(xbase::Area& lines, const DocumentHeader& header, bool adding,
                                       std::optional<LoadedPosition>& loaded);

// F_KONTO: the account check of a field; the typed text as the ledger stores
// it into `account`. False (the cursor stays) for a text that is no code or an
// account the chart check refuses.
bool F_KONTO(std::string& account);

// The settlement items look-up of an account ("Podpowiedź z rozrachunków dla
// konta ..."): the identifiers of its open items; the chosen one, or none.
std::optional<std::string> settlementLookup(const std::string& debit, const std::string& credit);

// The footer of the form (contra account, name, delivery, description or date
// and identifier, the class-4 account, the document's sums).
void showFooter(xbase::Area& lines, const std::string& nrdow);

}  // namespace zux::booking
