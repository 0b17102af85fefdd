// The fixed-asset module's tables: groups, departments, persons, funds,
// document types, the asset register, yearly values, movements, depreciation,
// insurance, the booking export, plans and stocktaking. Its numbers 91 to 96,
// 100, 101, 103 and 104 are also the invoicing and contracts modules', which
// are consulted first only while the OPUM switch is on.
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

const Folder kAssets{"", "\\RV\\ST\\"};

// An inventory number right-aligned in eleven characters, completed with zeros
// when it starts with one.
const char* const kInventoryNumber = "PADL(ALLTRIM(NRINW), 11, IIF((LEFT(ALLTRIM(NRINW), 1) == \"0\"), \"0\", \" \"))";
data::TemplateField inventoryNumber() { return C("NRINW", 11, kInventoryNumber); }

// The month of a plan's change: its year and month.
const char* const kPlanMonth = "(STR(YEAR(DATAPLAN), 4) + PADL(ALLTRIM(STR(MONTH(DATAPLAN))), 2, \"0\"))";

const RowTable& rows() {
  static const RowTable r(Rows{
      {104, "KRST", "KRST.DBF", kAssets, "ST_DAT", {{"KRST.NTX", "FIELD->GRUPA"}}},
      {98, "DZIAL", "DZIALY.DBF", kAssets, "ST_DAT", {{"DZIALY.NTX", "FIELD->DZIAL"}}},
      {97, "OSOBY", "OSOBY.DBF", kAssets, "ST_DAT", {{"OSOBY.NTX", "FIELD->NREWID"}, {"OSOBYN.NTX", "FIELD->NAZWISKO"}}},
      {102, "FUNDUSZ", "FUNDUSZ.DBF", kAssets, "ST_DAT", {{"FUNDUSZ.NTX", "FIELD->FUNDUSZ"}}},
      {99, "TYPYDOK", "TYPYDOK.DBF", kAssets, "ST_DAT",
       {{"TYPYDOK.NTX", "FIELD->TYPDOK+FIELD->RODZAJ"}, {"TYPYKLA.NTX", "FIELD->KLASA+FIELD->TYPDOK+FIELD->RODZAJ"}}},
      {103, "KST", "KST.DBF", kAssets, "ST_DAT",
       {{"KST.NTX", "FIELD->ARCHIWUM+FIELD->NRINW"},
        {"KSTGI.NTX", "FIELD->ARCHIWUM+FIELD->GRUPA+FIELD->NRINW"},
        {"KSTGN.NTX", "FIELD->ARCHIWUM+FIELD->NAZWA"},
        {"KSTOGI.NTX", "FIELD->ARCHIWUM+FIELD->DZIAL+FIELD->OSOBA+FIELD->GRUPA+FIELD->NAZWA+FIELD->NRINW"},
        {"KSTPI.NTX", "FIELD->ARCHIWUM+DTOS(FIELD->DATAP)+FIELD->NRINW"},
        {"KSTI.NTX", "FIELD->NRINW"},
        {"KSTL.NTX", "DTOS(FIELD->DATAL)+FIELD->GRUPA+FIELD->NRINW"}},
       {inventoryNumber()}},
      {96, "ROCZ", "ROCZ.DBF", kAssets, "ST_DAT",
       {{"ROCZ1.NTX", "FIELD->NRINW+FIELD->ROK"}, {"ROCZ2.NTX", "FIELD->ROK+FIELD->GRUPA+FIELD->NRINW"}},
       {inventoryNumber()}},
      {91, "DOKRUCH", "DOKRUCH.DBF", kAssets, "ST_DAT",
       {{"DOKRUCH1.NTX", "DTOS(FIELD->DATADOK)"},
        {"DOKRUCH2.NTX", "FIELD->NRINW+DTOS(FIELD->DATADOK)"},
        {"DOKRUCH3.NTX", "FIELD->TYPDOK+FIELD->NRDOK"},
        {"DOKRUCH4.NTX", "FIELD->KLASA+DTOS(FIELD->DATADOK)"},
        {"DOKRUCH5.NTX", "FIELD->NRINW+FIELD->RRRRMM"}},
       {inventoryNumber(),
        C("NRINWP", 11, "PADL(ALLTRIM(NRINWP), 11, IIF((LEFT(ALLTRIM(NRINWP), 1) == \"0\"), \"0\", \" \"))")}},
      {92, "AMORT", "AMORT.DBF", kAssets, "ST_DAT",
       {{"AMORTN.NTX", "FIELD->NRINW+FIELD->RRRRMM"}, {"AMORTR.NTX", "FIELD->RRRRMM+FIELD->GRUPA+FIELD->NRINW"}},
       {inventoryNumber()}},
      {93, "UBEZP", "UBEZP.DBF", kAssets, "ST_DAT",
       {{"UBEZP1.NTX", "FIELD->NRINW+DTOS(FIELD->DATAOD)"},
        {"UBEZP2.NTX", "DTOS(FIELD->TERMIN)+FIELD->NRINW"},
        {"UBEZP3.NTX", "DTOS(FIELD->DATADO)+FIELD->NRINW"}},
       {inventoryNumber()}},
      {94, "STDOW", "STDOW.DBF", kAssets, "ST_DAT",
       {{"STDOW.NTX", "FIELD->NRDOW"},
        {"STDOWNE.NTX", "FIELD->NRDOW", false, "EMPTY(FIELD->UZ_EXPORT)"},
        {"STDOWE.NTX", "FIELD->NRDOW", false, ".NOT. EMPTY(FIELD->UZ_EXPORT)"}}},
      {95, "STDEKR", "STDEKR.DBF", kAssets, "ST_DAT",
       {{"STPACZ.NTX", "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,2)"},
        {"STPKONT.NTX", "FIELD->KONTO"},
        {"STDERRMM.NTX", "FIELD->RRRRMM"}}},
      {100, "PLAM", "PLAM.DBF", kAssets, "ST_DAT",
       {{"PLMRRRR.NTX", "str(FIELD->STID)+FIELD->NRINW"}, {"PLNRRRR.NTX", "FIELD->NRINW+str(FIELD->STID)"}},
       {inventoryNumber()}},
      // The months of a plan's change are named twice by the module, first the
      // month alone, then the year before it: one column each, filled with both.
      {101, "PLAP", "PLAP.DBF", kAssets, "ST_DAT",
       {{"PLDKRRRR.NTX", "str(FIELD->STID)+dtos(FIELD->DATAPLAN)"}, {"PLNDRRRR.NTX", "FIELD->TYPDOK+FIELD->NRDOK"}},
       {C("MCZMIAK", 6, kPlanMonth), C("MCZMIAP", 6, kPlanMonth)}},
      {105, "INWM", "INWM.DBF", kAssets, "ST_DAT", {{"INWMDATA.NTX", "FIELD->symbol+dtos(FIELD->DATAINW)"}},
       {C("SYMBOL", 2, "\"01\"")}},
      {106, "INWP", "INWP.DBF", kAssets, "ST_DAT",
       {{"INWPGR0.NTX",
         "FIELD->symbol+dtos(FIELD->DATAINW)+FIELD->DZIAL+FIELD->NAZWISKO+FIELD->GRUPA+FIELD->NAZWA"},
        {"INWPGR1.NTX",
         "FIELD->symbol+dtos(FIELD->DATAINW)+FIELD->NAZWISKO+FIELD->DZIAL+FIELD->GRUPA+FIELD->NAZWA"},
        {"INWPGR2.NTX", "FIELD->symbol+dtos(FIELD->DATAINW)+FIELD->NRINW"},
        {"INWPGR3.NTX", "FIELD->symbol+dtos(FIELD->DATAINW)+FIELD->GRUPA+FIELD->NRINW"}},
       {C("SYMBOL", 2, "\"01\""), inventoryNumber()}},
      {107, "PACZFK", "PACZFK.DBF", kAssets, "ST_DAT", {}},
  });
  return r;
}

}  // namespace

std::optional<data::CatalogueEntry> TA_ST(int number, const data::LookupNames& names) {
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
