#pragma once
// The tax-office codes the audit files' schema accepts (its type TKodUS), as a
// table generated from the published schema by tools/tax_offices.py.
#include <cstddef>
#include <string_view>

namespace zux::statutory {

// Whether the four-digit code is a tax office of the schema's list.
bool knownTaxOffice(std::string_view code);
// How many codes the list holds.
std::size_t taxOfficeCount();

}  // namespace zux::statutory
