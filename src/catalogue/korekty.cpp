// The correction module's tables: correction invoices of sales and purchases
// with their lines, and the correction notes.
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

// Describes five tables to the catalogue: the headers and lines of sales corrections (46, 47),
// those of purchase corrections (44, 45) and the correction notes (210). Small functions each give
// one group of columns, and four larger ones join the groups with + into the templates of the
// correction tables. rows() sets these beside the index keys and folders in a table built once,
// and TA_KOREKTY looks a number up there.
const char* const kInvoicing = "\\RV\\SOT\\";

// A correction holds the values before (S...) and after (N...) it; the columns
// a copy fills are as wide as the column copied.
data::FieldTemplate currencies() {
  // NWALUTA and SWALUTA both start from WALUTA, so the currency before and after a correction
  // begins equal. The last text of a column is an expression, which is why a constant carries its
  // own quotes: "W" in quotes is a letter, a bare W would name a column.
  return {oldZlotyCurrency(),         C("NWALUTA", 3, "WALUTA"),  C("SWALUTA", 3, "WALUTA"),
          oldZlotyRate(),             oldZlotyRate("NKURS"),      oldZlotyRate("SKURS"),
          N("PRECYZJA", 1, 0, "0"),   N("SPRECYZJA", 1, 0, "0"), N("NPRECYZJA", 1, 0, "0"),
          C("WSK_RAB", 1, "\"W\"")};
}

data::FieldTemplate values() {
  return {N("WARTOSC0", "WARTOSC", "WARTOSC"), N("SWARTOSC0", "SWARTOSC", "SWARTOSC"),
          N("NWARTOSC0", "NWARTOSC", "NWARTOSC")};
}

data::FieldTemplate relation() {
  return {L("MULTI", ".F."), C("OSTKORID", "IDENT", kLastCorrection), C("IDENTREL", "IDENT", "IDENT")};
}

data::FieldTemplate salesCorrection() {
  // DATAFIS takes DATASP only where FISKUS is true and is NIL otherwise, while DATAVAT takes
  // DATASP in both cases.
  return currencies() + values() +
         data::FieldTemplate{D("DATAVAT", "DATASP"), D("DATAFIS", "IIF(FISKUS, DATASP, NIL)")} + relation();
}

data::FieldTemplate purchaseCorrection() {
  return currencies() + data::FieldTemplate{N("ZAOKCN", 2, 0, "2")} + values() +
         data::FieldTemplate{D("DATAVAT", "DATAZAK"), D("DATAKL", "DATAZAK")} + relation();
}

data::FieldTemplate lineValues() {
  return {C("NOPISPOZ", "OPISPOZ", "OPISPOZ"), C("SOPISPOZ", "OPISPOZ", "OPISPOZ")};
}

data::FieldTemplate taxes() {
  return {C("NK_POB", "K_POB", "K_POB"), C("SK_POB", "K_POB", "K_POB"), N("NPOB", "POB", "POB"),
          N("SPOB", "POB", "POB")};
}

data::FieldTemplate units() {
  // JEDNW is filled from JEDN in this same list and is in turn the source and the width of SJEDNW
  // and NJEDNW, so it is named ahead of them.
  return {C("SJEDN", "JEDN", "JEDN"),     C("NJEDN", "JEDN", "JEDN"),
          C("JEDNW", "JEDN", "JEDN"),     C("SJEDNW", "JEDNW", "JEDNW"),
          C("NJEDNW", "JEDNW", "JEDNW"),  N("SPRZEL_JM", "PRZEL_JM", "PRZEL_JM"),
          N("NPRZEL_JM", "PRZEL_JM", "PRZEL_JM")};
}

data::FieldTemplate netValues() {
  return {N("W_POBPLN", "W_POB", "W_POB"), N("NETTOPLN", "WARTOSC", "WARTOSC"), N("NW_POBPLN", "NW_POB", "NW_POB"),
          N("NNETTOPLN", "NWARTOSC", "NWARTOSC")};
}

data::FieldTemplate prices() {
  return {N("CENA0", "CENAJ", "CENAJ"), N("NCENA0", "NCENAJ", "NCENAJ"), N("SCENA0", "SCENAJ", "SCENAJ")};
}

data::FieldTemplate salesCorrectionLines() {
  return prices() +
         data::FieldTemplate{C("SRODZAJ", "RODZAJ", "RODZAJ"), C("NRODZAJ", "RODZAJ", "RODZAJ")} + lineValues() +
         taxes() + values() + units() + netValues();
}

// The purchase lines name CENA0, SCENA0 and NCENA0 twice, the second time from
// CENAJ alone: a column is added once, and with the rule it is first named with.
data::FieldTemplate purchaseCorrectionLines() {
  // KOSZT is exactly wide enough for its start value: 100.00 takes six characters with the point
  // and two decimals.
  return prices() + data::FieldTemplate{C("SCEL", "CEL", "CEL"), C("NCEL", "CEL", "CEL")} + taxes() +
         lineValues() + values() + units() + data::FieldTemplate{N("KOSZT", 6, 2, "100")} + netValues();
}

const RowTable& rows() {
  // The number tells the rows apart, not the short name: KF is FAKOR.DBF under 46 and DOKOR.DBF
  // under 44. FAKORP.NTX and DOKORP.NTX are indexes of the headers, although the line tables are
  // FAKORP.DBF and DOKORP.DBF. The last two indexes of the notes divide them by KIERUNEK: a note
  // with "Z" stands in NOTYDOS.NTX, one with another value in NOTYFAK.NTX.
  static const RowTable r(Rows{
      {46, "KF", "FAKOR.DBF", {"DIRKF", kInvoicing}, "03_BA1",
       {{"FAKORF.NTX", "FIELD->FAKTURA"},
        {"FAKORD.NTX", "DTOS(FIELD->DATAFAK)+FIELD->FAKTURA"},
        {"FAKORP.NTX", "FIELD->KLIENT+FIELD->FAKTURA"},
        {"FAKORR.NTX", "FIELD->DOKREL+DTOS(FIELD->DATAFAK)"}},
       salesCorrection()},
      {47, "KP", "FAKORP.DBF", {"DIRKF", kInvoicing}, "03_BA1",
       {{"FAKORPF.NTX", "FIELD->FAKTURA+FIELD->DOKREL+FIELD->POZYCJA"},
        {"FAKORPI.NTX", "FIELD->INDEKS+FIELD->FAKTURA+FIELD->DOKREL"},
        {"FAKORPR.NTX", "FIELD->DOKREL+DTOS(FIELD->DATAFAK)"}},
       salesCorrectionLines()},
      {44, "KF", "DOKOR.DBF", {"DIRKD", kInvoicing}, "03_BA2",
       {{"DOKORF.NTX", "FIELD->DOSTAWA"},
        {"DOKORD.NTX", "DTOS(FIELD->DATAZAK)+FIELD->DOSTAWA"},
        {"DOKORP.NTX", "FIELD->KLIENT+FIELD->DOSTAWA"},
        {"DOKORR.NTX", "FIELD->DOKREL+DTOS(FIELD->DATAZAK)"}},
       purchaseCorrection()},
      {45, "KP", "DOKORP.DBF", {"DIRKD", kInvoicing}, "03_BA2",
       {{"DOKORPF.NTX", "FIELD->DOSTAWA+FIELD->DOKREL+FIELD->POZYCJA"},
        {"DOKORPI.NTX", "FIELD->SWW+FIELD->DOSTAWA+FIELD->DOKREL"},
        {"DOKORPR.NTX", "FIELD->DOKREL+DTOS(FIELD->DATAZAK)"}},
       purchaseCorrectionLines()},
      {210, "NK", "NOTYKOR.DBF", kClassFolder, "03_BA5",
       {{"NOTYKOR.NTX", "FIELD->KIERUNEK+FIELD->FAKTURA"},
        {"NOTYKORD.NTX", "FIELD->KIERUNEK+DTOS(FIELD->DATAFAK)"},
        {"NOTYKORP.NTX", "FIELD->KIERUNEK+FIELD->KLIENT+FIELD->DOKREL"},
        {"NOTYFAK.NTX", "FIELD->FAKTURA", false, "FIELD->KIERUNEK<>\"Z\""},
        {"NOTYDOS.NTX", "FIELD->FAKTURA", false, "FIELD->KIERUNEK=\"Z\""}},
       {C("KIERUNEK", 1, kNo), C("TYPNOTY", 1, "\"F\"")}},
  });
  return r;
}

}  // namespace

std::optional<data::CatalogueEntry> TA_KOREKTY(int number, const data::LookupNames& names) {
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
