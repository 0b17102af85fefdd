// The production module's tables: orders, serial numbers and their elements,
// guarantees, production reports and their kinds, technologies, departments,
// plans, costing, machines and work stations.
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

// Describes the production module's tables to the catalogue, from orders, repairs and technologies
// to plans, reports, costing and work stations. Nearly everything is data: a row gives the number,
// the short name, the file, the folder and the index keys, and only a few rows add columns. rows()
// builds the table once and TA_PRODUKCJA looks a number up in it. The tables are tied together by
// their keys, as a detail table's key begins with the number of the order, report or costing it
// belongs to.
const char* const kProduction = "\\RV\\SPP\\";

// The cost account as wide as the account it is a contra account of.
data::FieldTemplate costAccount() { return {C("KONTO4", "KONTOPRZEC")}; }

// The table is a local static: it is built at the first call, and later calls get the same object
// without building it again. So whatever stands in a row must hold for the whole run of the
// program; a value that can change meanwhile, such as a setting, would stay as it was at the first
// call. The rows are grouped by subject and not sorted by number (182 is followed by 27, and 190
// by 26), so look through the whole list before giving a new row a number: each number here is
// used once.
const RowTable& rows() {
  // Keys are texts joined with +, so dates and numbers are turned into text that sorts in their
  // own order. DTOS writes the year first: 2 March 2024 becomes "20240302". STR aligns to the
  // right: with width 3, 9 becomes "  9" and sorts before " 10". The width also sets the range, so
  // POZYCJA in TECHNCZ.NTX has room up to 99 and in TECHNP2.NTX up to 999. NRPOZ goes through str
  // in ZPP1.NTX but is joined as it is in SNAPR1.NTX and RAPB.NTX, where it is already text.
  static const RowTable r(Rows{
      {180, "ZP", "ZP.DBF", {"DIRZP", kProduction}, "13_BA1",
       {{"ZP1.NTX", "FIELD->NRZP"},
        {"ZP2.NTX", "FIELD->KLIENT+FIELD->NRZP"},
        {"ZP3.NTX", "FIELD->NRZP", false, "FIELD->STANR=='A'.or.FIELD->STANR=='C'"}}},
      {181, "ZPP", "ZPP.DBF", {"DIRZP", kProduction}, "13_BA1",
       {{"ZPP1.NTX", "FIELD->NRZP+str(FIELD->NRPOZ,3)"}, {"ZPP2.NTX", "FIELD->SWW+FIELD->NRZP"}}},
      {182, "KW", "KWYR.DBF", {"DIRKW", kProduction}, "13_BA1",
       {{"KWYR1.NTX", "FIELD->NRZP+FIELD->NRSER"},
        {"KWYR2.NTX", "FIELD->KLIENT+FIELD->NRSER"},
        {"KWYR3.NTX", "FIELD->NRSER"}}},
      {27, "KWYRCZ", "KWYRCZ.DBF", {"DIRKW", kProduction}, "13_BA1",
       {{"KWYRCZ.NTX", "FIELD->NRSER+str(FIELD->POZYCJA,2)+FIELD->SYMBOLCZ"}}},
      {183, "EL", "EL.DBF", {"DIREL", kProduction}, "13_BA1",
       {{"EL1.NTX", "FIELD->NRSER+FIELD->SWW+FIELD->MAGW"},
        {"EL2.NTX", "FIELD->NRZP+FIELD->NRSER+FIELD->SWW+FIELD->MAGW"},
        {"EL3.NTX", "FIELD->NRZP+FIELD->NRSER+STR(FIELD->POZYCJA,3,0)"}}},
      {184, "GW", "GWAR.DBF", {"DIRGW", kProduction}, "13_BA1", {{"GWAR1.NTX", "FIELD->KODGW"}}},
      {185, "RP", "RPW.DBF", {"DIRRP", kProduction}, "13_BA1",
       {{"RPW1.NTX", "FIELD->NRZP+FIELD->NRSER+FIELD->RODZDOK+FIELD->MAGAZYN+FIELD->SWW"},
        {"RPW2.NTX", "FIELD->NRSER+FIELD->RODZDOK+FIELD->NRZP+FIELD->MAGAZYN+FIELD->SWW"},
        {"RPW3.NTX", "FIELD->NRZP+FIELD->RODZDOK+FIELD->MAGAZYN+FIELD->SWW+FIELD->NRSER"},
        {"RPW4.NTX", "FIELD->RODZDOK"}}},
      {186, "NA", "NAPR.DBF", {"DIRNA", kProduction}, "13_BA4",
       {{"NAPR1.NTX", "FIELD->NRSER+FIELD->NRNAP"},
        {"NAPR2.NTX", "FIELD->KLIENT+FIELD->NRSER+FIELD->NRNAP"},
        {"NAPR3.NTX", "FIELD->NRNAP"},
        {"NAPR4.NTX", "FIELD->NRSER+FIELD->NRNAP", false, "empty(FIELD->DATAODB)"},
        {"NAPR5.NTX", "FIELD->SYMBKUK"}}},
      {187, "SNA", "SNAPR.DBF", {"DIRNA", kProduction}, "13_BA4",
       {{"SNAPR1.NTX", "FIELD->NRSER+FIELD->NRNAP+FIELD->NRPOZ"}, {"SNAPR2.NTX", "FIELD->NRNAP+FIELD->NRPOZ"}}},
      {188, "RNA", "RODZNAPR.DBF", {"DIRRNA", kProduction}, "13_BA4", {{"RODZNAPR.NTX", "FIELD->RODZNAPR"}},
       costAccount()},
      // The cost coefficient of a technology: 1 unless the module set another.
      {189, "TE", "TECHN.DBF", {"DIRTE", kProduction}, "13_BA1", {{"TECHN1.NTX", "FIELD->SWW+FIELD->NRTECH"}},
       {N("WKP", 6, 2, "1")}},
      {190, "TEP", "TECHNP.DBF", {"DIRTEP", kProduction}, "13_BA1",
       {{"TECHNP1.NTX", "FIELD->SWW+FIELD->NRTECH+FIELD->SWWE+FIELD->NRTECHE"},
        {"TECHNP2.NTX", "FIELD->SWW+FIELD->NRTECH+STR(FIELD->POZYCJA,3,0)+FIELD->SWWE+FIELD->NRTECHE"}}},
      {26, "TECZ", "TECHNCZ.DBF", {"DIRTEP", kProduction}, "13_BA1",
       {{"TECHNCZ.NTX", "FIELD->SWW+FIELD->NRTECH+STR(FIELD->POZYCJA,2)+FIELD->SYMBOLCZ"},
        {"TECHCCZ1.NTX", "FIELD->SYMBOLCZ+FIELD->SWW+FIELD->NRTECH"}}},
      {191, "DZ", "DZIAL.DBF", {"DIRDZ", kProduction}, "13_BA1", {{"DZIAL.NTX", "FIELD->DZIAL"}}},
      {195, "PLAN", "PLAN.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"PLAND.NTX", "DTOS(FIELD->DATAP)+FIELD->NRZLEC+FIELD->NRKAWY+FIELD->SYMBOL"},
        {"PLANZ.NTX", "FIELD->NRZLEC+FIELD->NRKAWY+FIELD->SYMBOL"},
        {"PLANS.NTX", "FIELD->SYMBOL+FIELD->NRZLEC+FIELD->NRKAWY"},
        {"PLANK.NTX", "FIELD->NRKAWY"},
        {"PLANR.NTX", "DTOS(FIELD->DATAR)"}}},
      {196, "PRORAP", "RAPN.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"RAPN.NTX", "FIELD->NRRAP"},
        {"RAPNR.NTX", "FIELD->NRZLEC+FIELD->NRKAWY+FIELD->NRRAP"},
        {"RAPND.NTX", "DTOS(FIELD->DATAR)+FIELD->NRZLEC+FIELD->NRRAP"},
        {"RAPNS.NTX", "FIELD->NRKAWY+FIELD->NRRAP"},
        {"RAPNNZ.NTX", "FIELD->NRRAP", false, "FIELD->BLOKADA#'T'"},
        {"RAPNRO.NTX", "FIELD->NRZLEC+FIELD->NRKAWY+FIELD->NRRAP", false, "FIELD->BLOKADA#'T'"}}},
      {197, "PRORAPB", "RAPB.DBF", {"DIRPLAN", kProduction}, "13_BA1", {{"RAPB.NTX", "FIELD->NRRAP+FIELD->NRPOZ"}}},
      {198, "PRORAPM", "RAPM.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"RAPM.NTX", "FIELD->NRRAP+FIELD->NRPOZ"}, {"RAPMD.NTX", "DTOS(FIELD->DATA)"}}},
      // A material of a report was issued by an RW document.
      {199, "PRORAPS", "RAPP.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"RAPP.NTX", "FIELD->NRRAP+FIELD->SYMBOL+FIELD->NRMAG+FIELD->NRDOK"},
        {"RAPPN.NTX", "FIELD->NRRAP+FIELD->NAZWA+FIELD->NRMAG+FIELD->NRDOK"}},
       {C("TYPDOK", 2, "\"RW\"")}},
      {208, "PRORAPO", "RAPO.DBF", {"DIRPLAN", kProduction}, "13_BA1", {{"RAPO.NTX", "FIELD->NRRAP+FIELD->SYMBOL"}}},
      {209, "PRORAPE", "RAPE.DBF", {"DIRPLAN", kProduction}, "13_BA1", {{"RAPE.NTX", "FIELD->NRRAP+FIELD->SYMBOL"}}},
      {204, "WKALK", "WKALK.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"WKALKN.NTX", "FIELD->NRKALK+DTOS(FIELD->DATAK)"}, {"WKALKD.NTX", "DTOS(FIELD->DATAK)+FIELD->NRKALK"}}},
      {205, "WKALKW", "WKALKPW.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"WKALKPW.NTX", "FIELD->NRKALK+FIELD->SYMBOL"}}},
      {206, "WKALKS", "WKALKPS.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"WKALKPS.NTX", "FIELD->NRKALK+FIELD->SYMBOL"}}},
      {207, "WKALKZ", "WKALKPZ.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"WKALKPZ.NTX", "FIELD->NRKALK+FIELD->SYMBOL"}}},
      {201, "KOSZTY", "KOSZTYP.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"KOSZTYD.NTX", "DTOS(FIELD->DATA)+FIELD->TYPKOSZT+FIELD->GRUPA"},
        {"KOSZTYT.NTX", "FIELD->TYPKOSZT+FIELD->GRUPA+DTOS(FIELD->DATA)"}}},
      {202, "TYPYKO", "TYPYKOSZ.DBF", {"DIRPLAN", kProduction}, "13_BA1", {{"TYPYKOSZ.NTX", "FIELD->TYPKOSZT"}}},
      {203, "GRUPYSU", "GRUPYSUR.DBF", {"DIRPLAN", kProduction}, "13_BA1", {{"GRUPYSUR.NTX", "FIELD->GRUPA"}}},
      {192, "KOM", "KOM.DBF", {"DIRNA", kProduction}, "13_BA4",
       {{"KOMK.NTX", "FIELD->KOD+FIELD->NAZWISKO"}, {"KOMN.NTX", "FIELD->NAZWISKO+FIELD->KOD"}}},
      {193, "STN", "STAN.DBF", {"DIRSTN", kProduction}, "13_BA4", {{"STAN.NTX", "FIELD->KOD"}}},
      {194, "RPL", "RODZPEL.DBF", {"DIRRPL", kProduction}, "13_BA4", {{"RODZPEL.NTX", "FIELD->RODZPOZ"}},
       costAccount()},
      {109, "WKALKCZ", "WKALKCZ.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"WKALKCZ.NTX", "FIELD->NRKALK+FIELD->SYMBOLCZ"}}},
      {220, "MA", "MASZYNY.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"MASZYNYR.NTX", "FIELD->NREWIDM"}, {"MASZYNYA.NTX", "FIELD->NAZWA"}, {"MASZYNYF.NTX", "FIELD->NRFAB"}}},
      {221, "ST", "STANOW.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"STANOWR.NTX", "FIELD->NRSTAN"}, {"STANOWN.NTX", "FIELD->NAZWA"}}},
      {222, "STP", "STANOWP.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"STANOWPR.NTX", "FIELD->NRSTAN+STR(FIELD->LP,2)+NREWIDM"},
        {"STANOWPS.NTX", "FIELD->SYMBOL"},
        {"STANOWPM.NTX", "FIELD->NREWIDM+FIELD->NRSTAN"},
        {"STANOWPP.NTX", "FIELD->NREWID+FIELD->NRSTAN"}}},
      {223, "TESP", "TECHNSP.DBF", {"DIRPLAN", kProduction}, "13_BA1",
       {{"TECHNSP.NTX", "FIELD->SWW+FIELD->NRTECH+STR(FIELD->KOLEJNOSC,2)"},
        {"TECHNSX.NTX", "FIELD->SWW+FIELD->NRTECH+FIELD->NRSTAN"}}},
      {234, "WYR", "WYR.DBF", {"DIRWYR", kProduction}, "13_BA1", {{"WYR.NTX", "FIELD->KOD"}}},
      {301, "KUK", "KUK.DBF", {"DIRKUK", kProduction}, "13_BA1",
       {{"KUKN.NTX", "FIELD->NAZWA+FIELD->SYMBKUK"},
        {"KUKR.NTX", "FIELD->NRSERKUK"},
        {"KUKK.NTX", "FIELD->KLIENT+FIELD->NAZWA+FIELD->NRSERKUK"},
        {"KUKS.NTX", "FIELD->SYMBKUK"}}},
  });
  // A reference may be returned because the static table lives on after the call. Four indexes
  // above carry a condition, and each repeats the key of a full index: ZP3.NTX that of ZP1.NTX,
  // NAPR4.NTX that of NAPR1.NTX, RAPNNZ.NTX that of RAPN.NTX and RAPNRO.NTX that of RAPNR.NTX. The
  // sign # in the last two means "not equal", so only reports with BLOKADA 'T' are left out, and a
  // blank BLOKADA stays in.
  return r;
}

}  // namespace

// Numbers of one subject can lie far apart: the costing is 204 to 207 and also 109, the work
// stations are 221 and 222, while 193 is the separate file STAN.DBF. The caller must therefore
// name the exact number and cannot reckon it from a neighbour's.
std::optional<data::CatalogueEntry> TA_PRODUKCJA(int number, const data::LookupNames& names) {
  // The names are only passed on to the table's entry(), and its optional result is returned as it
  // comes, so a caller has to test it before use.
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
