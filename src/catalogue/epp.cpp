// The vehicle-mileage register: of its tables only the mileage rates are
// opened through the catalogue.
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

const RowTable& rows() {
  static const RowTable r(Rows{
      {113, "ST", "EPPST.DBF", {"DIR_KSO", "\\RV\\EPP\\"}, "16_EPP", {{"EPPSTOD.NTX", "dtos(FIELD->DATAOD)"}}},
  });
  return r;
}

}  // namespace

std::optional<data::CatalogueEntry> TA_EPP(int number, const data::LookupNames& names) {
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
