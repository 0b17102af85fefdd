// The suite's system tables, built into the catalogue. Key and condition texts
// are kept exactly as existing index files hold them.
#include <algorithm>
#include <vector>

#include "data/catalogue.hpp"

namespace zux::data {

namespace {

const char* const kInstall = "\\RV\\INSTAL\\";

// One row: the number asked for and the entry it gives.
struct Row {
  // The number searched for, which may differ from entry.number: row 2 carries entry number 1,
  // because both help rows use one work area.
  int number;
  CatalogueEntry entry;
};

// A table of the install folder.
Row inst(int number, const char* alias, const char* dbf, std::vector<IndexDef> indexes = {},
         FieldTemplate fields = {}) {
  // The place is given twice, as the variable DIRINST and as a default folder text; no folder
  // class is set. Rows 5, 6 and 7 pass no field template, so their entries keep an empty one.
  return {number, {.number = number, .alias = alias, .folderVar = "DIRINST", .defaultFolder = kInstall, .dbf = dbf,
                   .indexes = std::move(indexes), .fields = std::move(fields)}};
}

// A table found through its folder class, or in the current folder without one.
Row classed(int number, const char* alias, const char* dbf, const char* cls, std::vector<IndexDef> indexes,
            FieldTemplate fields) {
  // Neither a folder variable nor a default folder is filled in here, so the class is all that the
  // entry says about the place.
  return {number, {.number = number, .alias = alias, .dbf = dbf, .folderClass = cls, .indexes = std::move(indexes),
                   .fields = std::move(fields)}};
}

// The entry opened in the work area of another number.
Row inArea(int area, Row r) {
  // Only the entry's number changes. The row keeps the number it is searched by, so the same area
  // can be reached through either number.
  r.entry.number = area;
  return r;
}

// The fill is the text of an expression, not a plain value: TYP_WAL of table 15 carries an IIF
// that gives "S" for ZLS and ZLN and "P" for other currencies.
TemplateField C(const char* name, int w, const char* fill = "") { return {name, 'C', w, 0, fill}; }
// The width counts the whole number with its point and decimals: KURS with 11 and 4 leaves 6
// digits before the point.
TemplateField N(const char* name, int w, int d = 0, const char* fill = "") { return {name, 'N', w, d, fill}; }
// A DBF file stores a date as 8 characters in the form YYYYMMDD, so the width is fixed here.
TemplateField D(const char* name) { return {name, 'D', 8, 0, ""}; }
TemplateField L(const char* name) { return {name, 'L', 1, 0, ""}; }
// The 10 characters in the record hold the memo's block number; the text itself lies in a separate
// memo file.
TemplateField M(const char* name) { return {name, 'M', 10, 0, ""}; }

// Shared by rows 1 and 2, so that the first order of the help table is the same whichever number
// opens it. STR pads SYSTEM to two characters: POLE "ABC" and SYSTEM 5 give "ABC", seven spaces
// and " 5", a key of 12 characters.
const IndexDef kHelpIndex{"TAVOHELP.NTX", "FIELD->POLE+STR(FIELD->SYSTEM,2,0)"};

// One template for both help rows, since they describe the same file.
FieldTemplate helpFields() { return {C("POLE", 10), N("SYSTEM", 2), C("LINIA", 80), M("TEKST")}; }

// Three form tables may be open at once: each number keeps its own area. The
// line field's width is the form's width: any existing width is accepted.
Row form(int number) {
  return classed(number, "FORM", "FORM.DBF", "", {{"FORM.NTX", "str(FIELD->NRLINII,4,0)"}},
                 {C("LINIA", 0), N("NRLINII", 4), C("ZNAKI", 42)});
}

// Key parts have fixed widths, so joined texts sort field by field. Descend over DToS turns the
// date part round: in KURS_KOD.NTX the newest rate of a currency comes first. The last value of an
// index, where given, is its condition: UZYTKA.NTX takes in only records with AKTYWNY set, while
// UZYTKALL.NTX has the same key over all of them. A number must have one row only, because the
// search stops at the first match.
const std::vector<Row>& rows() {
  // Built on the first call and shared afterwards. The language makes that first construction safe
  // between threads, and since the table is const, later reads need no lock.
  static const std::vector<Row> table = {
      inst(1, "TAVOHELP", "TAVOHELP.DBF", {kHelpIndex}, helpFields()),
      // The four orders of the help table, opened in the help table's own area.
      inArea(1, inst(2, "TAVOHELP", "TAVOHELP.DBF",
                     {kHelpIndex,
                      {"TAVOHEL2.NTX", "STR(FIELD->SYSTEM,2,0)+FIELD->POLE"},
                      {"TAVOHEL3.NTX", "UPPER(SUBSTR(FIELD->LINIA,1,11))+POLE+STR(FIELD->SYSTEM,2,0)"},
                      {"TAVOHEL4.NTX", "UPPER(SUBSTR(FIELD->TEKST,1,11))+POLE+STR(FIELD->SYSTEM,2,0)"}},
                     helpFields())),
      inst(3, "UZ", "UZYTK.DBF",
           {{"UZYTKA.NTX", "FIELD->NR_UZYTK", false, "FIELD->AKTYWNY"},
            {"UZYTKID.NTX", "FIELD->IDENT"},
            {"UZYTKALL.NTX", "FIELD->NR_UZYTK"}},
           {C("NR_UZYTK", 2), C("IDENT", 8), C("NAZWISKO", 20), C("KATALOG", 40), N("HASLO", 9), C("UPR", 20),
            C("SETS", 100), C("GROUPS", 100), C("KASAZAPLA", 3), C("DR_FISK", 30), C("WYDRUK", 26), L("AKTYWNY"),
            N("NRMOD", 2)}),
      inst(4, "UZP", "UZYTKP.DBF", {{"UZYTKP.NTX", "FIELD->NR_UZYTK+FIELD->KATEX"}},
           {C("NR_UZYTK", 2), C("KATEX", 15), C("UWAGI", 40)}),
      inst(5, "SCH", "SCHEMAT.DBF", {{"SCHEMAT.NTX", "FIELD->TYP_ZB+FIELD->NAZWA_POLA"}}),
      inst(6, "TZB", "TYPYZB.DBF",
           {{"TYPYZB1.NTX", "FIELD->SYSTEM+FIELD->TYP_ZB+FIELD->NAZWA_ZB+FIELD->ZM_DIR"},
            {"TYPYZB2.NTX", "FIELD->SYSTEM+FIELD->ZM_DIR+FIELD->TYP_ZB+FIELD->NAZWA_ZB"}}),
      inst(7, "MOD", "MODULY.DBF"),
      inst(9, "UZPSSWD", "UZPSSWD.DBF",
           {{"UZPSSWDD.NTX", "FIELD->NR_UZYTK+DToS(FIELD->DATA)"},
            {"UZPSSWDP.NTX", "FIELD->NR_UZYTK+Str(FIELD->PASSWD, 9)+Descend(DToS(FIELD->DATA))"}},
           {C("NR_UZYTK", 2), N("PASSWD", 9), D("DATA")}),
      form(10),
      form(11),
      form(12),
      {13, {.number = 13, .alias = "ERR", .defaultFolder = kInstall, .dbf = "ERRORLOG.DBF",
            .fields = {C("NS", 3), D("DATE"), C("TIME", 8), C("ERROR", 20), C("LOCATION", 20), C("OPERATION", 40),
                       M("MEMO")}}},
      classed(15, "WKD", "WALUTY.DBF", "05_WAL", {{"WALUTY.NTX", "FIELD->WALUTA"}},
              {C("WALUTA", 3), C("NAZWA", 20), C("SKROT", 10), C("KRAJ", 20), N("KURS", 11, 4), D("DATA"),
               N("P_EURO", 16, 8),
               C("TYP_WAL", 1, "IIF(FIELD->WALUTA==\"ZLS\".OR.FIELD->WALUTA==\"ZLN\",\"S\",\"P\")"),
               N("JEDNOSTKA", 5, 0, "1")}),
      classed(16, "WKR", "KURSY.DBF", "05_WAL",
              {{"KURS_KOD.NTX", "FIELD->WALUTA+descend(dtos(FIELD->data))"},
               {"KURS_DAT.NTX", "descend(dtos(FIELD->DATA))+FIELD->WALUTA"}},
              {C("WALUTA", 3), D("DATA"), C("TABELA_KUR", 5), N("KURS_ZAKUP", 11, 4), N("KURS_SPRZE", 11, 4),
               N("KURS_SRED", 11, 4), N("JEDNOSTKA", 5, 0, "1")}),
      inst(20, "HEAD", "SETHEADS.DBF",
           {{"SETHNAME.NTX", "UPPER(FIELD->SETGROUP+FIELD->SYMBOL+FIELD->NAME)"}, {"SETHSET.NTX", "SSS(FIELD->SET)"}},
           {N("SET", 6), C("NAME", 40), C("SYSTEMS", 40), C("SYMBOL", 4), C("SETGROUP", 15)}),
      inst(21, "ITEM", "SETITEMS.DBF",
           {{"SETISET.NTX", "SSS(FIELD->SET)+FIELD->TYPE"}, {"SETICLAS.NTX", "SSS(FIELD->CLASS)"}},
           {N("SET", 6), N("CLASS", 6), C("TYPE", 6)}),
      inst(22, "CLASS", "SETCLASS.DBF",
           {{"SETCCLAS.NTX", "SSS(FIELD->CLASS)"},
            {"SETCTYPE.NTX", "FIELD->TYPE+UPPER(FIELD->NAME)"},
            {"SETCTPAT.NTX", "FIELD->TYPE+FIELD->PATH"},
            {"SETCTDZI.NTX", "FIELD->TYPE+UPPER(FIELD->NAME)", false, "FIELD->TYPE$\"03_BA1|03_BA2|03_BA5\""}},
           {N("CLASS", 6), C("NAME", 40), C("TYPE", 6), C("PATH", 40)}),
      inst(23, "GROUP", "SETGROUP.DBF",
           {{"SETGGROU.NTX", "FIELD->SETGROUP+FIELD->NAME"}, {"SETGNUM.NTX", "SSS(FIELD->GROUP)"}},
           {C("SETGROUP", 15), C("NAME", 20),     C("PREFIX", 4),    C("ACCOUNT", 4),   N("GROUP", 6),
            C("PATH", 30),     C("NAZWA1", 35),   C("NAZWA2", 35),   C("NAZWA3", 35),   C("KOD_POCZ", 10),
            C("MIASTO", 20),   C("ULICA", 50),    C("TELEFON", 20),  C("FAX", 20),      C("NIP", 14),
            C("NAZWAF1", 60),  C("NAZWAF2", 60),  C("NAZWAF3", 60),  C("NAZWAF4", 60),  C("NAZWAF5", 60),
            C("NAZWAF6", 60),  C("NAZWAF7", 60),  C("WALUTA", 3),    C("REGON", 14),    C("WOJ", 20),
            C("POWIAT", 20),   C("GMINA", 20),    C("ULICA1", 50),   C("NRDOMU", 10),   C("NRLOKALU", 10),
            C("POCZTA", 20),   C("KODUS", 4),     C("PATHJPK", 50),  C("MAIL", 50),     C("KRS", 14)}),
      inst(24, "DEPTS", "SETDEPTS.DBF",
           {{"SETDDEPT.NTX", "UPPER(FIELD->DEPT)+FIELD->TYPE"}, {"SETDCLAS.NTX", "SSS(FIELD->CLASS)"}},
           {C("TYPE", 1), C("DEPT", 6), C("NAME", 20), N("CLASS", 6), C("BACCOUNT", 5), C("STATE", 1)}),
      inst(56, "AKASA", "AUTOKASA.DBF", {{"AUTOKASA.NTX", "SSS(FIELD->SET,6)+FIELD->NR_UZYTK+KODF"}},
           {N("SET", 6), C("NR_UZYTK", 2), C("KODF", 1), C("KASAZAPLA", 3), L("CZYBANK")}),
      classed(248, "FORM_G", "FORM_G.DBF", "",
              {{"FORM_G.NTX", "FIELD->FLAGS+str(FIELD->TOP,5,0)+str(FIELD->LEFT,5,0)"}},
              {C("FLAGS", 1), C("PATHF", 80), N("LEFT", 5), N("TOP", 5), N("WIDTH_CH", 5), N("HEIGHT_CH", 5),
               N("WIDTH", 5), N("HEIGHT", 5), L("UNDER_TXT")}),
      inst(500, "LOCKS", "LOCKS.DBF",
           {{"LOCKTBL.NTX", "FIELD->TABLE+STR(FIELD->RECORD,12,0)+FIELD->USER_ID"},
            {"LOCKPRTB.NTX", "STR(FIELD->PROC_ID,12,0)+FIELD->TABLE+STR(FIELD->RECORD,12,0)+FIELD->USER_ID"},
            {"LOCKUS.NTX", "FIELD->USER_ID+STR(FIELD->PROC_ID,12,0)+FIELD->TABLE+STR(FIELD->RECORD,12,0)"}},
           {N("PROC_ID", 12), C("TABLE", 128), N("RECORD", 12), C("USER_ID", 8), D("DATE_L"), C("TIME_L", 8)}),
  };
  return table;
}

}  // namespace

// Goes by the row's number, not by the entry's: 2 gives the help table with its four orders and
// entry number 1. The numbers have gaps, so 8 gives nothing.
std::optional<CatalogueEntry> systemEntry(int number) {
  const auto& table = rows();
  auto it = std::find_if(table.begin(), table.end(), [number](const Row& r) { return r.number == number; });
  // An unknown number is an ordinary answer and not an error; the caller has to test the result
  // before using the entry.
  if (it == table.end()) return std::nullopt;
  // A copy goes out, so a caller that changes its entry does not alter the shared table.
  return it->entry;
}

}  // namespace zux::data
