// The equipment register's tables: the equipment, its documents and its codes.
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

const char* const kEquipment = "\\RV\\KSI\\";
// The module names its folder where a variable would stand: a text no variable
// has, so the default folder holds.
const Folder kNamedFolder{kEquipment, kEquipment};
const Folder kDefaultFolder{"", kEquipment};

// The number in the purchase documents' order: the purchase document's.
data::TemplateField orderNumber() { return C("NRKOL", "NRDOKZAK", "NRDOKZAK"); }

const RowTable& rows() {
  static const RowTable r(Rows{
      {176, "KSIEWID", "KSIEWID.DBF", kNamedFolder, "17_KSI",
       {{"KSIEWID.NTX", "FIELD->NRINW"},
        {"KSIEWIDG.NTX", "FIELD->GRUPA+FIELD->NRINW"},
        {"KSIEWIDN.NTX", "FIELD->NAZWA"},
        {"KSIEWIDD.NTX", "FIELD->DZIAL+FIELD->OSOBA+FIELD->GRUPA+FIELD->NAZWA+FIELD->NRINW"},
        {"KSIEWIDZ.NTX", "FIELD->NRDOKZAK+DTOS(FIELD->DATADOKZAK)"},
        {"KSIEWIDK.NTX", "FIELD->NRKOL"}},
       {orderNumber()}},
      {177, "KSIDOK", "KSIDOK.DBF", kDefaultFolder, "17_KSI",
       {{"KSIDOKD.NTX", "DTOS(FIELD->DATADOK)+FIELD->NRDOK"},
        {"KSIDOKN.NTX", "FIELD->NRKOL+DTOS(FIELD->DATADOK)+FIELD->NRDOK"},
        {"KSIDOKR.NTX", "FIELD->RODZAJOBR+DTOS(FIELD->DATADOK)+FIELD->NRDOK"},
        {"KSIDOKZ.NTX", "FIELD->NRDOK+FIELD->NRKOL"},
        {"KSIDOKI.NTX", "FIELD->NRINW"},
        {"KSIDOKP.NTX", "FIELD->DNRDOK"}},
       {C("NRINWN", "NRINW", "NRINW"), orderNumber()}},
      {178, "KSIKODY", "KSIKODY.DBF", kNamedFolder, "17_KSI",
       {{"KSIKODY.NTX", "FIELD->NRSLOW+FIELD->KOD"}, {"KSIKODO.NTX", "FIELD->NRSLOW+FIELD->OPIS"}}},
  });
  return r;
}

}  // namespace

std::optional<data::CatalogueEntry> TA_KSI(int number, const data::LookupNames& names) {
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
