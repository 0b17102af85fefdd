#pragma once
// The PKD codes the e-financial statements' schemas accept (their type
// PodklasyPKD_Type, for example 6920Z), as a table generated from the published
// schema by tools/estatements.py (pkd_codes.cpp, committed).
#include <string_view>

namespace zux::statutory {

bool knownPkdCode(std::string_view code);

}  // namespace zux::statutory
