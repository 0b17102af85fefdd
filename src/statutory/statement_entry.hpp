#pragma once
// The data entry of the e-financial statements (`FKE_SPR`): the menu of the
// kind's sections; the company data fetched from the firm's record of the
// data set (and the other units' PKD codes typed); the introduction's form;
// the amount sections browsed from their row templates, each position's two
// amounts edited with Ins and the section saved with Enter.
#include <optional>
#include <vector>

#include "statutory/statement_data.hpp"
#include "statutory/statement_templates.hpp"

namespace zux::statutory {

// FKE_SPR (catalogue number): the data entry of that kind. False for a number
// outside 256 to 258 ("Błędny typ sprawozdania.") or a table that cannot be opened.
bool FKE_SPR(int table);

// The rows of an amount section as the browse opens them: the template's
// rows with the amounts of the entries; nothing when the template file is
// missing.
std::optional<std::vector<SectionRow>> openSection(const StatementKind& kind, int section, const Entries& entries);

}  // namespace zux::statutory
