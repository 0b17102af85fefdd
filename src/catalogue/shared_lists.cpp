// The field lists the invoicing and contract modules append to several of their
// templates. Of each list this program knows the fields that get a value when
// they are added (and the fields the contract lists add by name); the others
// belong to those modules, which keep them themselves.
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

const char* const kWithContract = "IIF(!(EMPTY(UMOWA)), \"U\", \"\")";

}  // namespace

data::FieldTemplate POLAFA() {
  return {C("TIMEFIS", 5, kFiscalTime), C("OSTKORID", "IDENT", kLastCorrection),
          C("UMOWATYP", 1, kWithContract)};
}

data::FieldTemplate POLAFP() {
  return {C("UMOWATYP", 1, kWithContract), N("W_POBPLN", "W_POB", "W_POB"), N("NETTOPLN", "WARTOSC", "WARTOSC")};
}

data::FieldTemplate POLAWEW() { return {D("DATAVATOD", "DATAVAT")}; }

data::FieldTemplate POLAWEWP() { return {}; }

data::FieldTemplate POLAOS() { return {}; }

data::FieldTemplate POLAZAL() {
  // FORMAZAP as wide as the customers' payment form; the days of delay as wide
  // as the customers' days of debt.
  return {C("FORMAZAP", 3, "\"G\""), N("DNZWLOKI", 3, 0, "0"),
          C("UMOWATYP", 1, "IIF(!(EMPTY(UMOWA)), \"Z\", \"\")")};
}

data::FieldTemplate POLAZALIFA() { return {}; }

data::FieldTemplate POLAUM() {
  return {C("IDENT", 6, "\"v 5.00\""), C("CENAPOD", 1, "\"T\""), C("EXPORT", 1, kNo),
          C("WSK_RAB", 1, "\"C\""),    N("ZAOKCN", 2, 0, "-2"),   oldZlotyCurrency(),
          oldZlotyRate(),              N("PRECYZJA", 1, 0, "0")};
}

data::FieldTemplate POLAUMS() {
  return POLAUM() + data::FieldTemplate{C("NRZAMOW", 15), D("DATAZAM"), C("ODBIORCA", 25), C("DANODB", 50)};
}

data::FieldTemplate POLAUP() {
  // GRUPA and CENA0 take a field the table may lack: a width of their own (an
  // item group as wide as the item kind of the item cards, a price as the item
  // cards' prices).
  return {C("GRUPA", 10, "IIF(FIELDPOS(\"RODZAJ\") > 0, RODZAJ, \"\")"),
          C("JEDNW", "JEDN", "JEDN"),
          C("WSK_REZ", 1, kNo),
          N("CENA0", 17, 2, "IIF(FIELDPOS(\"CENAJ\") > 0, CENAJ, 0)"),
          C("TYPDOKMAG", 3, kIssueKind),
          C("WYSTWGTYP", 1, "IIF(!(EMPTY(WYSTWG)), \"Z\", \"\")")};
}

data::FieldTemplate POLAUPS() { return POLAUP() + data::FieldTemplate{C("NRZLECPROD", 8)}; }

data::FieldTemplate POLAUMN() { return {C("DOKUMENT", 14), C("POZYCJA", 5), C("NR", 1), C("OPISPOZ", 50)}; }

}  // namespace zux::catalogue
