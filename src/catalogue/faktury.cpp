// The invoicing module's tables: sales invoices and their lines, purchase
// deliveries, internal and import invoices, packaging, advance invoices, code
// tables and the module's width template.
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

// The folder given for the three rows that name their own: 36, 40 and 49. The other rows use
// kClassFolder.
const char* const kInvoicing = "\\RV\\SOT\\";

// Each entry names a field, then its width, either as a number or through another field, and last
// the expression for its value. DATAKL and DATAWPD both come from DATAZAK, while DATAUM comes from
// DATAZAM. The names in the expressions are fields of the delivery itself, so renaming one of
// those means changing it here too.
data::FieldTemplate deliveries() {
  // The number of the internal invoice as wide as the finance module's
  // settlement numbers.
  return {D("DATAKL", "DATAZAK"),
          C("FAKWNT0", 14, "\"\""),
          N("W_FUN0", "W_FUN", "W_FUN"),
          C("OSTKORID", "IDENT", kLastCorrection),
          C("UMOWA", "NRZAMOW", "NRZAMOW"),
          D("DATAUM", "DATAZAM"),
          D("DATAWPD", "DATAZAK")};
}

// The base is WARTOSC plus W_POB less ODLVAT; KOSZT percent of it, rounded to two places, is
// WKOSZT, and NIEKOSZT is the rest. With 1000, 50 and 30 the base is 1020: a KOSZT of 100 gives
// 1020 and 0, a KOSZT of 75 gives 765 and 255. Taking the rest by subtraction makes the two parts
// add up to the base whatever the rounding does. WKOSZT uses KOSZT and NIEKOSZT uses WKOSZT, and
// they are listed in that order. UMOWATYP is "Z" when UMOWA is filled and empty otherwise.
data::FieldTemplate deliveryLines() {
  // The cost share is a percentage; its amounts are amounts.
  return {N("W_FUN0", "W_FUN", "W_FUN"),
          C("UMOWATYP", 1, "IIF(!(EMPTY(UMOWA)), \"Z\", \"\")"),
          N("KOSZT", 6, 2, "100"),
          N("WKOSZT", 17, 2, "XROUND(((KOSZT / 100) * ((WARTOSC + W_POB) - ODLVAT)), 2)"),
          N("NIEKOSZT", 17, 2, "(((WARTOSC + W_POB) - ODLVAT) - WKOSZT)"),
          N("W_POBPLN", "W_POB", "W_POB"),
          N("NETTOPLN", "WARTOSC", "WARTOSC")};
}

// One field of a single character, shared by the two code tables, 62 and 213; a change here
// reaches both.
data::FieldTemplate packagingCodes() { return {C("WSK", 1, kNo)}; }

const RowTable& rows() {
  // DTOS writes a date as yyyymmdd, so text order is date order: 20231231 comes before 20240101.
  // DESCEND reverses that, which puts the newest document of a client first. A condition after the
  // key keeps records out of the index: the line indexes skip rows with an empty INDEKS or SWW,
  // and the packaging ones keep only rows where ILOSC exceeds iloscR, so 10 against 4 is in and 10
  // against 10 is out. Such an index cannot be used to walk the whole table.
  static const RowTable r(Rows{
      {36, "FA", "FAKTURY.DBF", {"DIRFA", kInvoicing}, "03_BA1",
       {{"FAKTURYF.NTX", "FIELD->FAKTURA"},
        {"FAKTURYD.NTX", "DTOS(FIELD->DATAFAK)+FIELD->FAKTURA"},
        {"FAKTURYP.NTX", "FIELD->KLIENT+FIELD->FAKTURA"},
        {"FAKTURYU.NTX", "FIELD->UMOWATYP+FIELD->UMOWA +FIELD->FAKTURA"},
        {"FAKTURYW.NTX", "FIELD->AKCW_DD"},
        {"FAKTURYO.NTX", "FIELD->ODBIORCA+FIELD->FAKTURA"},
        {"FAKTURYK.NTX", "FIELD->KLIENT+descend(dtos(FIELD->DATAFAK))"}},
       POLAFA()},
      {37, "FP", "FAKTURYP.DBF", kClassFolder, "03_BA1",
       {{"FAKTURPF.NTX", "FIELD->FAKTURA+FIELD->POZYCJA"},
        {"FAKTURPI.NTX", "FIELD->INDEKS+FIELD->FAKTURA"},
        {"FAKTURPK.NTX", "FIELD->KLIENT+FIELD->INDEKS+DTOS(FIELD->DATAFAK)", false, "!EMPTY( FIELD->INDEKS)"},
        {"FAKTURPU.NTX", "FIELD->UMOWATYP+FIELD->UMOWA+FIELD->FAKTURA"},
        {"FAKTURPD.NTX", "FIELD->INDEKS+DTOS(FIELD->DATAFAK)+FIELD->FAKTURA", false, "!EMPTY( FIELD->INDEKS)"}},
       POLAFP()},
      {103, "FX", "FADOPAR.DBF", kClassFolder, "03_BA1",
       {{"FADOPAR.NTX", "FIELD->FAKTURA"},
        {"FADOPARD.NTX", "DTOS(FIELD->DATAFAK)+FIELD->FAKTURA"},
        {"FADOPARK.NTX", "FIELD->KLIENT+FIELD->FAKTURA"}},
       POLAFA()},
      {104, "FXP", "FADOPARP.DBF", kClassFolder, "03_BA1",
       {{"FADOPAPF.NTX", "FIELD->FAKTURA+FIELD->POZYCJA"},
        {"FADOPAPI.NTX", "FIELD->INDEKS+FIELD->FAKTURA"},
        {"FADOPAPK.NTX", "FIELD->KLIENT+FIELD->INDEKS+DTOS(FIELD->DATAFAK)", false, "!EMPTY( FIELD->INDEKS)"}},
       POLAFP()},
      {40, "FA", "DOSTAWY.DBF", {"DIRDO", kInvoicing}, "03_BA2",
       {{"DOSTAWY.NTX", "FIELD->DOSTAWA"},
        {"DOSTAWYD.NTX", "DTOS(FIELD->DATAZAK)+FIELD->DOSTAWA"},
        {"DOSTAWYK.NTX", "FIELD->KLIENT+FIELD->DOSTAWA"},
        {"DOSTAWYF.NTX", "upper(FIELD->NRFAKTURY)+FIELD->KLIENT"},
        {"DOSTAWYW.NTX", "FIELD->AKCW_DD"},
        {"DOSTAWYU.NTX", "FIELD->UMOWA +FIELD->DOSTAWA"},
        {"DOSTAWYL.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATAZAK))"}},
       deliveries()},
      {41, "FP", "DOSTAWYP.DBF", kClassFolder, "03_BA2",
       {{"DOSTAWPD.NTX", "FIELD->DOSTAWA+FIELD->POZYCJA"},
        {"DOSTAWPI.NTX", "FIELD->SWW+FIELD->DOSTAWA"},
        {"DOSTAWPK.NTX", "FIELD->KLIENT+FIELD->SWW+DTOS(FIELD->DATAZAK)", false, "!EMPTY( FIELD->SWW)"},
        {"DOSTAWPU.NTX", "FIELD->UMOWATYP+FIELD->UMOWA+FIELD->DOSTAWA"},
        {"DOSTAWP5.NTX", "FIELD->SWW+DTOS(FIELD->DATAZAK)+FIELD->DOSTAWA", false, "!EMPTY( FIELD->SWW)"}},
       deliveryLines()},
      {229, "FAW", "FAKWNT.DBF", kClassFolder, "03_BA2",
       {{"FAKWNTFA.NTX", "FIELD->FAKTURA"},
        {"FAKWNTKL.NTX", "DTOS(FIELD->DATAFAK)+FIELD->KLIENT"},
        {"FAKWNTK1.NTX", "FIELD->KLIENT+FIELD->FAKTURA"}},
       POLAWEW()},
      {230, "FAWP", "FAKWNTP.DBF", kClassFolder, "03_BA2",
       {{"FAKWNTP.NTX", "FIELD->FAKTURA+FIELD->DOSTAWA+FIELD->POZYCJA"}}, POLAWEWP()},
      {249, "FAW", "FAKWEW.DBF", kClassFolder, "03_BA2",
       {{"FAKWEWFA.NTX", "FIELD->FAKTURA"},
        {"FAKWEWKL.NTX", "DTOS(FIELD->DATAFAK)+FIELD->KLIENT"},
        {"FAKWEWK1.NTX", "FIELD->KLIENT+FIELD->FAKTURA"}},
       POLAWEW()},
      {250, "FAWP", "FAKWEWP.DBF", kClassFolder, "03_BA2",
       {{"FAKWEWP.NTX", "FIELD->FAKTURA+FIELD->DOSTAWA+FIELD->POZYCJA"}}, POLAWEWP()},
      {100, "FAW", "FAKWIM.DBF", kClassFolder, "03_BA2",
       {{"FAKWIMFA.NTX", "FIELD->FAKTURA"},
        {"FAKWIMKL.NTX", "DTOS(FIELD->DATAFAK)+FIELD->KLIENT"},
        {"FAKWIMK1.NTX", "FIELD->KLIENT+FIELD->FAKTURA"}},
       POLAWEW()},
      {101, "FAWP", "FAKWIMP.DBF", kClassFolder, "03_BA2",
       {{"FAKWIMP.NTX", "FIELD->FAKTURA+FIELD->DOSTAWA+FIELD->POZYCJA"}}, POLAWEWP()},
      {62, "KODYGR", "KODYGR.DBF", kClassFolder, "04_KOD",
       {{"KODYGR.NTX", "FIELD->KIERUNEK+FIELD->KOD"}, {"KODYGRT.NTX", "FIELD->KIERUNEK+FIELD->TEAM+FIELD->KOD"}},
       packagingCodes()},
      {213, "KODYXX", "KODYXX.DBF", kClassFolder, "04_KOD", {{"KODYXX.NTX", "FIELD->TYP+FIELD->KOD"}},
       packagingCodes()},
      {217, "IM", "IMPORT.DBF", kClassFolder, "03_BA2", {{"IMPORT.NTX", "FIELD->IDENT+FIELD->DOSTAWA"}}},
      {218, "IMP", "IMPORTP.DBF", kClassFolder, "03_BA2",
       {{"IMPORTP.NTX", "FIELD->IDENT+FIELD->DOSTAWA+FIELD->POZYCJA"}}},
      {219, "IMV", "IMPORTV.DBF", kClassFolder, "03_BA2", {{"IMPORTV.NTX", "FIELD->IDENT+FIELD->DOSTAWA"}}},
      {242, "OPAK", "OPAK_S.DBF", kClassFolder, "03_BA1",
       {{"OPAK_SK.NTX", "FIELD->KLIENT+FIELD->INDEKS"}, {"OPAK_SI.NTX", "FIELD->INDEKS+FIELD->KLIENT"}}},
      {110, "OPZW", "OPAKWS.DBF", kClassFolder, "03_BA1",
       {{"OPAKWS.NTX", "FIELD->KLIENT+DTOS(FIELD->DATAOP)+FIELD->FAKTURA+FIELD->DOKROZ+FIELD->INDEKS"},
        {"OPAKWSI.NTX", "FIELD->KLIENT+FIELD->INDEKS+DTOS(FIELD->DATAOP)"},
        {"OPAKWSD.NTX", "DTOS(FIELD->DATAOP)+FIELD->KLIENT+FIELD->INDEKS"},
        {"OPAKWS0.NTX", "FIELD->KLIENT+FIELD->INDEKS+DTOS(FIELD->DATAOP)", false, "FIELD->ILOSC>FIELD->iloscR"}},
       POLAOS() + data::FieldTemplate{N("WILOSC", "ILOSC", "ILOSC")}},
      {112, "OPZW", "OPAKZS.DBF", kClassFolder, "03_BA1",
       {{"OPAKZS.NTX", "FIELD->KLIENT+DTOS(FIELD->DATAOP)+FIELD->DOKROZ+FIELD->INDEKS"},
        {"OPAKZSI.NTX", "FIELD->KLIENT+FIELD->INDEKS+DTOS(FIELD->DATAOP)"},
        {"OPAKZSD.NTX", "DTOS(FIELD->DATAOP)+FIELD->KLIENT+FIELD->INDEKS"},
        {"OPAKZS0.NTX", "FIELD->KLIENT+FIELD->INDEKS+DTOS(FIELD->DATAOP)", false, "FIELD->ILOSC>FIELD->iloscR"}},
       POLAOS()},
      {243, "OPAK", "OPAK_Z.DBF", kClassFolder, "03_BA2",
       {{"OPAK_ZK.NTX", "FIELD->KLIENT+FIELD->INDEKS"}, {"OPAK_ZI.NTX", "FIELD->INDEKS+FIELD->KLIENT"}}},
      {111, "OPZW", "OPAKWZ.DBF", kClassFolder, "03_BA2",
       {{"OPAKWZ.NTX", "FIELD->KLIENT+DTOS(FIELD->DATAOP)+FIELD->FAKTURA+FIELD->DOKROZ+FIELD->INDEKS"},
        {"OPAKWZI.NTX", "FIELD->KLIENT+FIELD->INDEKS+DTOS(FIELD->DATAOP)"},
        {"OPAKWZD.NTX", "DTOS(FIELD->DATAOP)+FIELD->KLIENT+FIELD->INDEKS"},
        {"OPAKWZ0.NTX", "FIELD->KLIENT+FIELD->INDEKS+DTOS(FIELD->DATAOP)", false, "FIELD->ILOSC>FIELD->iloscR"}},
       POLAOS()},
      {224, "OPZW", "OPAKZZ.DBF", kClassFolder, "03_BA2",
       {{"OPAKP.NTX", "FIELD->KLIENT+DTOS(FIELD->DATAOP)+FIELD->DOKROZ+FIELD->INDEKS"},
        {"OPAKPI.NTX", "FIELD->KLIENT+FIELD->INDEKS+DTOS(FIELD->DATAOP)"},
        {"OPAKPD.NTX", "DTOS(FIELD->DATAOP)+FIELD->KLIENT+FIELD->INDEKS"}},
       POLAOS()},
      {227, "FAZ", "FAZALICZ.DBF", kClassFolder, "03_BA1",
       {{"FAZALICZ.NTX", "FIELD->FAZALICZ"},
        {"FAZDATAZ.NTX", "DTOS(FIELD->DATAZAL)+FIELD->FAZALICZ"},
        {"FAZKLIUM.NTX", "FIELD->KLIENT+FIELD->UMOWATYP+FIELD->UMOWA+FIELD->FAZALICZ"}},
       POLAZAL() + data::FieldTemplate{C("RODZFA", 2, "\"ZK\""), C("TIMEFIS", 5, kFiscalTime)}},
      {232, "FZF", "FAZALIFA.DBF", kClassFolder, "03_BA1",
       {{"FAZALIFA.NTX", "FIELD->FAZALICZ+DTOS(FIELD->DATAROZ)+FIELD->ROZLICZ+FIELD->FAKTURA"},
        {"FAZALIF1.NTX", "DTOS(FIELD->DATAROZ)+FIELD->ROZLICZ+FIELD->FAKTURA"}},
       POLAZALIFA()},
      {228, "FAZ", "DOZALICZ.DBF", kClassFolder, "03_BA2",
       {{"DOZALICZ.NTX", "FIELD->FAZALICZ"},
        {"DOZDATAZ.NTX", "DTOS(FIELD->DATAZAL)+FIELD->FAZALICZ"},
        {"DOZKLIUM.NTX", "FIELD->KLIENT+FIELD->UMOWATYP+FIELD->UMOWA+FIELD->FAZALICZ"}},
       POLAZAL()},
      {233, "FZF", "DOZALIFA.DBF", kClassFolder, "03_BA2",
       {{"DOZALIFA.NTX", "FIELD->FAZALICZ+DTOS(FIELD->DATAROZ)+FIELD->ROZLICZ+FIELD->FAKTURA"},
        {"DOZALIFR.NTX", "DTOS(FIELD->DATAROZ)+FIELD->ROZLICZ+FIELD->FAKTURA"}},
       POLAZALIFA()},
      {49, "SEFWZOR", "SEFWZOR.DBF", {"DIRSYS", kInvoicing}, "00_SE0", {}},
  });
  return r;
}

}  // namespace

// Only looks the number up among the rows above; `names` is passed on unchanged. A new table of
// this module needs a row there and no change here.
std::optional<data::CatalogueEntry> TA_FAKTURY(int number, const data::LookupNames& names) {
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
