// The warehouse module's master tables: item cards, stock per warehouse, item
// names in other languages, price changes, stocktaking, sales codes and the
// module's width template.
#include "catalogue/functions.hpp"
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

// Describes the warehouse's master tables to the catalogue, each by number, file, folder, index
// keys and the columns it may need added. itemCards() and stockQuantities() give the long column
// lists, and the two conditions below restrict some indexes to items with stock or with free
// stock. rows() gathers it all in one table, built at the first call, and TA_MAGAZYN answers from
// it. One width cannot be fixed at that moment, that of the item code in KCNAZWY.DBF, so its row
// also hands over itemCodeWidth.
const char* const kWarehouse = "\\RV\\GM\\";
// The items that have stock, or are no goods.
const char* const kInStock = "FIELD->TOWAR==\"N\".OR.FIELD->STANAKT>0";
// The stock not reserved by any document.
const char* const kFreeStock =
    "(FIELD->STANAKT-FIELD->REZFA-FIELD->REZUM-FIELD->REZWZ-FIELD->REZIN+FIELD->REZPZ+FIELD->REZFD)>0";

// The item cards as this program reads them (the width of the item code).
data::FieldTemplate itemCards() {
  // Most columns give only a name and a size; two also say what they are filled with. ZMCEN grows
  // to ten characters by keeping its first five and adding five zeros, so "10110" becomes
  // "1011000000". P_TONA starts at 1. OPAK has no width of its own but takes that of SWW, since it
  // must hold an item code. An amount 17 wide with 2 decimals leaves 14 places before the point,
  // the sign included.
  return {C("RODZT", 10),
          C("KONTOMAT", 3),
          C("NAZWA", 40),
          C("NAZWA1", 40),
          D("DATAPOCZ"),
          D("DATAROZ"),
          D("DATAPRZY"),
          N("CENAZA", 17, 2),
          N("CENAHB", 17, 2),
          N("CENAH", 17, 2),
          N("CENAD", 17, 2),
          N("CENAAKT", 17, 2),
          N("CENA_ZL", 17, 2),
          C("K_POB", 2),
          C("K_VAT", 2),
          C("UWAGI", 30),
          N("CENA_WAL", 13, 2),
          C("WALUTA", 3),
          C("TOWAR", 1),
          C("SWW_KU", 14),
          C("K_MAD", 2),
          C("K_MAH", 2),
          C("SIGP", 25),
          C("DOSTAWCA", 15),
          C("JEDNMIARY", 6),
          C("JEDNMIARY2", 6),
          C("JEDNMIARY3", 6),
          N("PRZEL_JM2", 10, 4),
          N("PRZEL_JM3", 10, 4),
          L("WSK_MIG"),
          N("CENAM", 17, 2),
          D("DATZMCEN"),
          C("ZMCEN", 10, "(LEFT(ZMCEN, 5) + \"00000\")"),
          C("K_MAM", 2),
          L("WSK_OP"),
          C("OPAK", "SWW"),
          N("IL_OPAK", 4),
          N("WAGA", 12, 3),
          N("KUBATURA", 12, 3),
          L("AKTYWNY"),
          C("KODCN", 8),
          C("KRAJPOCH", 2),
          C("JMUE", 1),
          C("KCKONTO4", 13),
          C("DOD", 5),
          N("BEZRAB", 6, 2),
          C("K_FUN", 2),
          N("P_AKCW", 9, 4),
          N("P_TONA", 9, 4, "1"),
          L("VATOO"),
          L("KONCES"),
          L("TOWARUE"),
          C("LASTUZ", 2),
          D("DATZMIA"),
          L("VATOOLIM"),
          N("CENAJP", 17, 2),
          N("ILOSCJP", 13, 3),
          C("SKROTJP", 6),
          C("UWAGI_SK", 53),
          N("WAGAT", 9, 4),
          N("WAGAA", 9, 4),
          N("WAGAP", 9, 4),
          L("WSK_MPP"),
          C("GTU", 2)};
}

// The quantities reserved by each kind of document are stock quantities: as
// wide, and with as many decimals, as the stock itself.
data::FieldTemplate stockQuantities() {
  // These are the six columns kFreeStock reckons with, so a name changed here must change there
  // too. The first four lower the free stock and the last two raise it: with STANAKT 10 and REZFA
  // 4, REZUM 3, REZWZ 2, REZIN 1 the result is 0 and the record stays out of KM3.NTX and KM4.NTX;
  // with REZPZ 5 besides, it is 5 and the record is in.
  data::FieldTemplate t;
  for (const char* name : {"REZFA", "REZUM", "REZWZ", "REZIN", "REZPZ", "REZFD"}) t.push_back(N(name, "STANAKT", ""));
  return t;
}

// The item code of the names in other languages is that of the item cards.
void itemCodeWidth(data::CatalogueEntry& e, const data::LookupNames&) {
  // DLIND() is asked when this runs, not when the static table is built, so the 5 written in the
  // row of KCNAZWY.DBF is only a placeholder. Fields with other names keep their width, and an
  // entry without SWW is left as it was.
  for (data::TemplateField& f : e.fields)
    if (f.name == "SWW") f.width = DLIND();
}

const RowTable& rows() {
  // A restricted index repeats the key of an unrestricted one of its table, as KC6.NTX does that
  // of KCN.NTX, so changing between them changes which records are seen but not their order.
  // JORGS.NTX and JORGO.NTX have a column itself as condition; SPRZEDAZ and ZWROTOPAK start as
  // true, since starting as false would leave both indexes empty. The escape \x01 takes in every
  // hexadecimal digit after it, so the quote must follow it directly.
  static const RowTable r(Rows{
      {75, "KODYPR", "KODYPR.DBF", {"DIRKP", kWarehouse}, "08_KPR", {{"KODYPR.NTX", "FIELD->KOD"}},
       {L("DOMYSLNY", "IIF(EQ(PROCENT, 23), .T., .F.)")}},
      {71, "KC", "KC.DBF", kClassFolder, "05_BA1",
       {{"KC.NTX", "FIELD->SWW"},
        {"KCN.NTX", "UPPER(FIELD->NAZWA)"},
        {"KCS.NTX", "FIELD->SIGP"},
        {"KCO.NTX", "FIELD->SWW", false, "!EMPTY(FIELD->WSK_OP)"},
        {"KC5.NTX", "FIELD->SWW", false, kInStock},
        {"KC6.NTX", "UPPER(FIELD->NAZWA)", false, kInStock}},
       itemCards()},
      // The names of one language stand under the code 1 character.
      {18, "KCNAZWY", "KCNAZWY.DBF", kClassFolder, "05_BA2",
       {{"KCNAZWY.NTX", "FIELD->SWW+KRAJP+NR", false, "FIELD->NR==\"\x01\""},
        {"KCNAZW2.NTX", "FIELD->SWW+KRAJP+NR"}},
       {C("SWW", 5)},
       itemCodeWidth},
      {72, "KM", "KM.DBF", kClassFolder, "05_BA2",
       {{"KM.NTX", "FIELD->MAGAZYN+FIELD->SWW"},
        {"KMI.NTX", "FIELD->SWW+FIELD->MAGAZYN"},
        {"KM3.NTX", "FIELD->MAGAZYN+FIELD->SWW", false, kFreeStock},
        {"KM4.NTX", "FIELD->SWW+FIELD->MAGAZYN", false, kFreeStock}},
       stockQuantities()},
      {73, "KMP", "KMP.DBF", {"DIRKM", kWarehouse}, "05_BA2",
       {{"KMP.NTX", "FIELD->WYR+FIELD->MAGAZYN+FIELD->SWW+FIELD->NRKOL"}}},
      {84, "KMR", "KMR.DBF", {"DIRKM", kWarehouse}, "05_BA2",
       {{"KMRI.NTX", "FIELD->SWW+FIELD->WYR+FIELD->MAGAZYN+FIELD->KLIENT"},
        {"KMRK.NTX", "FIELD->KLIENT+FIELD->SWW+FIELD->WYR+FIELD->MAGAZYN"},
        {"KMRM.NTX", "FIELD->WYR+FIELD->MAGAZYN+FIELD->SWW+FIELD->KLIENT"}}},
      {74, "KS", "KS.DBF", {"DIRKS", kWarehouse}, "",
       {{"KS.NTX", "FIELD->MAGAZYN+FIELD->SWW"}, {"KSI.NTX", "FIELD->SWW+FIELD->MAGAZYN"}}},
      {83, "JORG", "JORG.DBF", {"DIRJO", kWarehouse}, "08_KJO",
       {{"JORG.NTX", "FIELD->KOD"},
        {"JORGN.NTX", "FIELD->NAZWA"},
        {"JORGS.NTX", "FIELD->KOD", false, "FIELD->SPRZEDAZ"},
        {"JORGO.NTX", "FIELD->KOD", false, "FIELD->ZWROTOPAK"}},
       {L("SPRZEDAZ", ".T."), L("ZWROTOPAK", ".T.")}},
      {70, "GMWZOR", "GMWZOR.DBF", {"DIRSYS", kWarehouse}, "00_MAG", {}},
      // The cost account as wide as the account it is a contra account of.
      {108, "OP", "RODZOP.DBF", {"DIROP", kWarehouse}, "08_KOP",
       {{"RODZOP.NTX", "FIELD->RODZOP"}, {"RODZOPD.NTX", "FIELD->RODZDOK+FIELD->PRZYROZ+FIELD->RODZOP"}},
       {C("KONTO4", "KONTOPRZEC")}},
      {87, "LISTIW", "LISTIW.DBF", {"DIRKM", kWarehouse}, "05_BA2", {}},
      {85, "IM", "INWENT.DBF", {"DIRKM", kWarehouse}, "05_BA2",
       {{"INWENT.NTX", "FIELD->NR_REMAN+FIELD->WYR+FIELD->MAGAZYN+FIELD->SWW"}}},
      {88, "LISTPRZE", "LISTPRZE.DBF", {"DIRKM", kWarehouse}, "05_BA2", {}},
      {86, "PM", "PRZECENY.DBF", {"DIRKM", kWarehouse}, "05_BA2",
       {{"PRZECENY.NTX", "FIELD->NR_REMAN+FIELD->WYR+FIELD->MAGAZYN+FIELD->SWW"}}},
      {89, "HP", "HIPRO.DBF", {"DIRKM", kWarehouse}, "05_BA2", {{"HIPRO.NTX", "FIELD->SWW+DTOS(FIELD->DATA)"}}},
      {90, "KKRES", "KODYKRES.DBF", {"DIRKM", kWarehouse}, "05_BA2",
       {{"KKRES.NTX", "FIELD->SWW+FIELD->KODPASKOWY"}, {"KKRES1.NTX", "FIELD->KODPASKOWY+FIELD->SWW"}}},
      {48, "SUBI", "SUBSTYT.DBF", {"DIRKM", kWarehouse}, "05_BA2",
       {{"SUBSTYT.NTX", "FIELD->SWW+FIELD->SUBSTYTUT"}, {"SUBSTY1.NTX", "FIELD->SUBSTYTUT+FIELD->SWW"}}},
      {54, "SWWKU", "SWWKU.DBF", {"DIRKM", kWarehouse}, "05_BA2", {{"SWWKU.NTX", "FIELD->SWW_KU"}}},
      {57, "KODYUE", "KODYUE.DBF", {"DIRKM", kWarehouse}, "05_BA2", {{"KODYUE.NTX", "FIELD->KODCN"}}},
      {247, "RTOW", "RTOW.DBF", {"DIRKM", kWarehouse}, "05_BA2", {{"RTOW.NTX", "FIELD->RODZT"}}},
  });
  return r;
}

}  // namespace

// The number selects the row, and the optional result of the table goes back to the caller
// unchanged.
std::optional<data::CatalogueEntry> TA_MAGAZYN(int number, const data::LookupNames& names) {
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
