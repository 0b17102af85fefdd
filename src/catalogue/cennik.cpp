// The price list's tables.
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

const char* const kPriceList = "\\RV\\CENNIK\\";

// Built on the first call and then kept for the life of the program. Numbers 173 and 174 have no
// indexes.
const RowTable& rows() {
  static const RowTable r(Rows{
      {170, "CE", "CE.DBF", {"DIRCE", kPriceList}, "00_CEN",
       {{"CE.NTX", "FIELD->SWW"},
        {"CEN.NTX", "UPPER(FIELD->NAZWA)"},
        {"CEC.NTX", "FIELD->CENNIK+FIELD->CENNIKPOZ+FIELD->SWW"}}},
      {172, "GC", "GRUPYCEN.DBF", {"DIRGC", kPriceList}, "00_CEN", {{"GRUPYCEN.NTX", "FIELD->GRUPA"}}},
      {173, "POL", "WYBPOLCE.DBF", {"DIRsys", kPriceList}, "00_CEN", {}},
      {174, "POL", "WYBPOLKC.DBF", {"DIRsys", kPriceList}, "00_CEN", {}},
  });
  return r;
}

}  // namespace

// The numbers known here are 170, 172, 173 and 174.
std::optional<data::CatalogueEntry> TA_CENNIK(int number, const data::LookupNames& names) {
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
