// The warehouse documents: the document numbers, current documents with their
// lines, and the archived documents with theirs.
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

const char* const kWarehouse = "\\RV\\GM\\";
const char* const kDocument = "FIELD->WYR+FIELD->MAGAZYN+FIELD->RODZDOK+FIELD->PRZYROZ+FIELD->NRDOK+FIELD->WYR1+FIELD->MAG1";

// A document header's indexes: by document, by its description and by its receiver.
std::vector<data::IndexDef> headerIndexes(const char* byDocument, const char* byDescription, const char* byReceiver) {
  const std::string doc = kDocument;
  return {{byDocument, doc},
          {byDescription, "SUBSTR(FIELD->OPIS,1,15)+" + doc},
          {byReceiver, "SUBSTR(FIELD->ODBIORCA,1,15)+" + doc}};
}

// A document line's indexes: by document and line, by item (two orders) and by location.
std::vector<data::IndexDef> lineIndexes(const char* byLine, const char* byPlace, const char* byItem,
                                        const char* byLocation) {
  const std::string doc = kDocument;
  return {{byLine, doc + "+FIELD->POZYCJA"},
          {byPlace, "FIELD->WYR+FIELD->MAGAZYN+FIELD->SWW+DTOS(FIELD->DATAD)+FIELD->PRZYROZ+FIELD->RODZDOK+FIELD->NRDOK"},
          {byItem, "FIELD->SWW+FIELD->WYR+FIELD->MAGAZYN+DTOS(FIELD->DATAD)+FIELD->PRZYROZ+FIELD->RODZDOK+FIELD->NRDOK"},
          {byLocation, doc + "+FIELD->LOKALIZ"}};
}

// The receiver, taken from the description it was kept in before.
data::FieldTemplate headers(const char* receiver) { return {C("ODBIORCA", "OPIS", receiver)}; }

// The line number right-aligned in its wider column; the cost account as wide
// as the account it is a contra account of. The line number as wide as the
// other modules' line numbers.
data::FieldTemplate lines() { return {C("POZYCJA", 5, "(\" \" + POZYCJA)"), C("KONTO4", "KONTOPRZEC")}; }

const RowTable& rows() {
  static const RowTable r(Rows{
      {80, "NR", "DOKNR.DBF", {"DIRGM", kWarehouse}, "05_DO1",
       {{"DOKNR.NTX", "FIELD->WYR+FIELD->MAGAZYN+FIELD->RODZDOK+FIELD->PRZYROZ+FIELD->WSK"}}},
      {78, "DO", "DOKN.DBF", {"DIRRO", kWarehouse}, "05_DO1", headerIndexes("DOKN.NTX", "DOKNK.NTX", "DOKNO.NTX"),
       headers("IIF((RODZDOK == \"WZ\"), OPIS, \"\")")},
      {79, "DOP", "DOKP.DBF", {"DIRRO", kWarehouse}, "05_DO1",
       lineIndexes("DOKP.NTX", "DOKP1.NTX", "DOKP2.NTX", "DOKPL.NTX"), lines()},
      // The current documents and the archive are one file name in two folders.
      {76, "OB", "OBRN.DBF", {"DIROB", kWarehouse}, "05_DO1", headerIndexes("OBRN.NTX", "OBRNK.NTX", "OBRNO.NTX"),
       headers("OPIS")},
      {77, "OBP", "OBRP.DBF", {"DIROB", kWarehouse}, "05_DO1",
       lineIndexes("OBRP.NTX", "OBRP1.NTX", "OBRP2.NTX", "OBRPL.NTX"), lines()},
      {81, "AR", "OBRN.DBF", {"DIRAR", kWarehouse}, "09_MAG", headerIndexes("OBRN.NTX", "OBRNK.NTX", "OBRNO.NTX"),
       headers("(\" \" + OPIS)")},
      {82, "ARP", "OBRP.DBF", {"DIRAR", kWarehouse}, "09_MAG",
       lineIndexes("OBRP.NTX", "OBRP1.NTX", "OBRP2.NTX", "OBRPL.NTX"), lines()},
  });
  return r;
}

}  // namespace

std::optional<data::CatalogueEntry> TA_OBROTY(int number, const data::LookupNames& names) {
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
