// The revenue and expense book's tables: its chart, its package of documents,
// the year's postings, its plan, paths, tax scale and cost groups.
#include "catalogue/functions.hpp"
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"
#include "platform/eval/text.hpp"

namespace zux::catalogue {

namespace {

const char* const kBook = "\\RV\\KPR\\";
const char* const kDocumentLine = "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,2)";

// The book's columns whose postings the book's report lists: since the book
// had its column 14 (MEMCHNGBK declared and empty), the columns to 14 and 16;
// from the month its columns changed (MEMCHNGKBR) 15 and 16; before that 15.
std::string bookColumns() {
  const RevenueBookSettings s = revenueBookSettings();
  if (s.changeBk && text::trim(*s.changeBk).empty()) return "00;07;08;10;11;12;13;14;16";
  if (s.changeKbr && s.yearStart && s.month) {
    // Compared as the book compares texts: up to the length of the setting.
    const std::string period = s.yearStart->substr(0, 4) + *s.month;
    if (period.compare(0, s.changeKbr->size(), *s.changeKbr) >= 0) return "00;07;08;10;11;12;13;15;16";
  }
  return "00;07;08;10;11;12;13;15";
}

void bookColumnsCondition(data::CatalogueEntry& e, const data::LookupNames&) {
  for (data::IndexDef& ix : e.indexes)
    if (ix.file == "KPRROCZ3.NTX") ix.condition = "left(FIELD->KONTO,2) $ \"" + bookColumns() + "\"";
}

// The structure picture of a plan account: five positions, its own marks
// first. As wide as the book's five-character accounts and four marks more,
// as the ledger's plan keeps its pictures.
const char* const kFivePositions = "(STRUKT := (ALLTRIM(STRUKT) + REPLICATE(\"#\", (5 - NUMAT(\"#\", STRUKT)))))";

const RowTable& rows() {
  static const RowTable r(Rows{
      {114, "KSO", "KPRKSO.DBF", {"DIR_KSO", kBook}, "15_KPR",
       {{"KPRKSO.NTX", "FIELD->KONTO"}, {"KPRKSON.NTX", "UPPER(FIELD->NAZWA)"}}},
      // The lines carry the user, the document date and the operation date the
      // description began with; widths as the ledger's package lines.
      {116, "PACZKA", "PACZKA.DBF", {"DIR_PACZ", kBook}, "15_KPR",
       {{"PACZKA.NTX", kDocumentLine},
        {"PACZKA1.NTX", "FIELD->KONTO"},
        {"PACZKA2.NTX", std::string("DTOS(FIELD->DATA_DOW)+") + kDocumentLine},
        {"PACZKA3.NTX", std::string("DTOS(FIELD->DATA_K)  +") + kDocumentLine},
        {"PACZKA4.NTX", "FIELD->NRDOW+DTOS(FIELD->DATA_OP)"}},
       {C("NR_UZYTK", 2, "\" 0\""), D("DATA_DOW", "DATA_K"), D("DATA_OP", "WST_DATA(LEFT(TRESC, 6))")}},
      {115, "OR", "KPRROCZ.DBF", {"DIR_OBRR", kBook}, "15_KPR",
       {{"KPRROCZ.NTX", "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_K)+FIELD->DZIENNIK+FIELD->LP"},
        {"KPRROCZ1.NTX", "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,2)"},
        {"KPRROCZ2.NTX", "FIELD->MM+DTOS(FIELD->DATA_OP)+FIELD->LP"},
        {"KPRROCZ3.NTX", "FIELD->MM+DTOS(FIELD->DATA_OP)+FIELD->LP"},
        {"KPRDATA.NTX", "FIELD->DATA_OP"},
        {"KPRDAOP.NTX", "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_OP)+FIELD->DZIENNIK+FIELD->LP"},
        {"KPRORKL.NTX", "FIELD->NAZWA+FIELD->MM+DTOS(FIELD->DATA_OP)"}},
       {N("KOL_POZ", 4, 0, "1"), C("DZIENNIK", 3, "\"DZ \"")},
       bookColumnsCondition},
      {168, "DEFPLK", "DEFPLK.DBF", {"DIR_KSO", kBook}, "15_KPR",
       {{"DEFPLK1.NTX", "FIELD->KONTO"}, {"DEFPLK2.NTX", "UPPER(FIELD->NAZWA)"}},
       {C("STRUKT", 9, kFivePositions)}},
      {169, "PATHDEF", "PATHDEF.DBF", {"DIR_KSO", kBook}, "15_KPR",
       {{"PATHDEF.NTX", "upper(FIELD->TYPE)+upper(FIELD->NAME)"}}},
      {31, "SP", "KPRSP.DBF", {"DIR_KSO", kBook}, "15_KPR",
       {{"KPRSP.NTX", "FIELD->ROK+STR(FIELD->KWOTA_OD,17,2)"},
        {"KPRSPDES.NTX", "FIELD->ROK+DESCEND(STR(FIELD->KWOTA_OD,17,2))"}}},
      {32, "PKO", "KPRPKO.DBF", {"DIR_KSO", kBook}, "15_KPR",
       {{"KPRPKO.NTX", "FIELD->ODDZIAL+FIELD->ZESTAW+FIELD->DO_KO_OD+FIELD->PRZY_PO"}}},
  });
  return r;
}

}  // namespace

std::optional<data::CatalogueEntry> TA_KPR(int number, const data::LookupNames& names) {
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
