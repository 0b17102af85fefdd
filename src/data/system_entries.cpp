// The suite's system tables, built into the catalogue. Key and condition texts
// are kept exactly as existing index files hold them.
#include "data/catalogue.hpp"

namespace zux::data {

namespace {

const char* const kInstall = "\\RV\\INSTAL\\";

CatalogueEntry inst(int number, const char* alias, const char* dbf) {
  CatalogueEntry e;
  e.number = number;
  e.alias = alias;
  e.folderVar = "DIRINST";
  e.defaultFolder = kInstall;
  e.dbf = dbf;
  return e;
}

TemplateField C(const char* name, int w, const char* fill = "") { return {name, 'C', w, 0, fill}; }
TemplateField N(const char* name, int w, int d = 0, const char* fill = "") { return {name, 'N', w, d, fill}; }
TemplateField D(const char* name) { return {name, 'D', 8, 0, ""}; }
TemplateField L(const char* name) { return {name, 'L', 1, 0, ""}; }
TemplateField M(const char* name) { return {name, 'M', 10, 0, ""}; }

FieldTemplate helpFields() { return {C("POLE", 10), N("SYSTEM", 2), C("LINIA", 80), M("TEKST")}; }

FieldTemplate formFields() {
  // The line field's width is the form's width: any existing width is accepted.
  return {C("LINIA", 0), N("NRLINII", 4), C("ZNAKI", 42)};
}

}  // namespace

std::optional<CatalogueEntry> systemEntry(int number) {
  CatalogueEntry e;
  switch (number) {
    case 1:
      e = inst(1, "TAVOHELP", "TAVOHELP.DBF");
      e.indexes = {{"TAVOHELP.NTX", "FIELD->POLE+STR(FIELD->SYSTEM,2,0)"}};
      e.fields = helpFields();
      return e;
    case 2:
      // The four orders of the help table, opened in the help table's own area.
      e = inst(1, "TAVOHELP", "TAVOHELP.DBF");
      e.indexes = {{"TAVOHELP.NTX", "FIELD->POLE+STR(FIELD->SYSTEM,2,0)"},
                   {"TAVOHEL2.NTX", "STR(FIELD->SYSTEM,2,0)+FIELD->POLE"},
                   {"TAVOHEL3.NTX", "UPPER(SUBSTR(FIELD->LINIA,1,11))+POLE+STR(FIELD->SYSTEM,2,0)"},
                   {"TAVOHEL4.NTX", "UPPER(SUBSTR(FIELD->TEKST,1,11))+POLE+STR(FIELD->SYSTEM,2,0)"}};
      e.fields = helpFields();
      return e;
    case 3:
      e = inst(3, "UZ", "UZYTK.DBF");
      e.indexes = {{"UZYTKA.NTX", "FIELD->NR_UZYTK", false, "FIELD->AKTYWNY"},
                   {"UZYTKID.NTX", "FIELD->IDENT"},
                   {"UZYTKALL.NTX", "FIELD->NR_UZYTK"}};
      e.fields = {C("NR_UZYTK", 2), C("IDENT", 8),     C("NAZWISKO", 20), C("KATALOG", 40),
                  N("HASLO", 9),    C("UPR", 20),      C("SETS", 100),    C("GROUPS", 100),
                  C("KASAZAPLA", 3), C("DR_FISK", 30), C("WYDRUK", 26),   L("AKTYWNY"),
                  N("NRMOD", 2)};
      return e;
    case 4:
      e = inst(4, "UZP", "UZYTKP.DBF");
      e.indexes = {{"UZYTKP.NTX", "FIELD->NR_UZYTK+FIELD->KATEX"}};
      e.fields = {C("NR_UZYTK", 2), C("KATEX", 15), C("UWAGI", 40)};
      return e;
    case 5:
      e = inst(5, "SCH", "SCHEMAT.DBF");
      e.indexes = {{"SCHEMAT.NTX", "FIELD->TYP_ZB+FIELD->NAZWA_POLA"}};
      return e;
    case 6:
      e = inst(6, "TZB", "TYPYZB.DBF");
      e.indexes = {{"TYPYZB1.NTX", "FIELD->SYSTEM+FIELD->TYP_ZB+FIELD->NAZWA_ZB+FIELD->ZM_DIR"},
                   {"TYPYZB2.NTX", "FIELD->SYSTEM+FIELD->ZM_DIR+FIELD->TYP_ZB+FIELD->NAZWA_ZB"}};
      return e;
    case 7:
      return inst(7, "MOD", "MODULY.DBF");
    case 9:
      e = inst(9, "UZPSSWD", "UZPSSWD.DBF");
      e.indexes = {{"UZPSSWDD.NTX", "FIELD->NR_UZYTK+DToS(FIELD->DATA)"},
                   {"UZPSSWDP.NTX", "FIELD->NR_UZYTK+Str(FIELD->PASSWD, 9)+Descend(DToS(FIELD->DATA))"}};
      e.fields = {C("NR_UZYTK", 2), N("PASSWD", 9), D("DATA")};
      return e;
    case 10:
    case 11:
    case 12:
      // Three form tables may be open at once: the entry keeps the number asked for.
      e.number = number;
      e.alias = "FORM";
      e.dbf = "FORM.DBF";
      e.indexes = {{"FORM.NTX", "str(FIELD->NRLINII,4,0)"}};
      e.fields = formFields();
      return e;
    case 13:
      e.number = 13;
      e.alias = "ERR";
      e.defaultFolder = kInstall;
      e.dbf = "ERRORLOG.DBF";
      e.fields = {C("NS", 3),        D("DATE"),          C("TIME", 8), C("ERROR", 20),
                  C("LOCATION", 20), C("OPERATION", 40), M("MEMO")};
      return e;
    case 15:
      e.number = 15;
      e.alias = "WKD";
      e.dbf = "WALUTY.DBF";
      e.folderClass = "05_WAL";
      e.indexes = {{"WALUTY.NTX", "FIELD->WALUTA"}};
      e.fields = {C("WALUTA", 3),  C("NAZWA", 20), C("SKROT", 10),
                  C("KRAJ", 20),   N("KURS", 11, 4), D("DATA"),
                  N("P_EURO", 16, 8),
                  C("TYP_WAL", 1, "IIF(FIELD->WALUTA==\"ZLS\".OR.FIELD->WALUTA==\"ZLN\",\"S\",\"P\")"),
                  N("JEDNOSTKA", 5, 0, "1")};
      return e;
    case 16:
      e.number = 16;
      e.alias = "WKR";
      e.dbf = "KURSY.DBF";
      e.folderClass = "05_WAL";
      e.indexes = {{"KURS_KOD.NTX", "FIELD->WALUTA+descend(dtos(FIELD->data))"},
                   {"KURS_DAT.NTX", "descend(dtos(FIELD->DATA))+FIELD->WALUTA"}};
      e.fields = {C("WALUTA", 3),          D("DATA"),
                  C("TABELA_KUR", 5),      N("KURS_ZAKUP", 11, 4),
                  N("KURS_SPRZE", 11, 4),  N("KURS_SRED", 11, 4),
                  N("JEDNOSTKA", 5, 0, "1")};
      return e;
    case 20:
      e = inst(20, "HEAD", "SETHEADS.DBF");
      e.indexes = {{"SETHNAME.NTX", "UPPER(FIELD->SETGROUP+FIELD->SYMBOL+FIELD->NAME)"},
                   {"SETHSET.NTX", "SSS(FIELD->SET)"}};
      e.fields = {N("SET", 6), C("NAME", 40), C("SYSTEMS", 40), C("SYMBOL", 4), C("SETGROUP", 15)};
      return e;
    case 21:
      e = inst(21, "ITEM", "SETITEMS.DBF");
      e.indexes = {{"SETISET.NTX", "SSS(FIELD->SET)+FIELD->TYPE"}, {"SETICLAS.NTX", "SSS(FIELD->CLASS)"}};
      e.fields = {N("SET", 6), N("CLASS", 6), C("TYPE", 6)};
      return e;
    case 22:
      e = inst(22, "CLASS", "SETCLASS.DBF");
      e.indexes = {{"SETCCLAS.NTX", "SSS(FIELD->CLASS)"},
                   {"SETCTYPE.NTX", "FIELD->TYPE+UPPER(FIELD->NAME)"},
                   {"SETCTPAT.NTX", "FIELD->TYPE+FIELD->PATH"},
                   {"SETCTDZI.NTX", "FIELD->TYPE+UPPER(FIELD->NAME)", false,
                    "FIELD->TYPE$\"03_BA1|03_BA2|03_BA5\""}};
      e.fields = {N("CLASS", 6), C("NAME", 40), C("TYPE", 6), C("PATH", 40)};
      return e;
    case 23:
      e = inst(23, "GROUP", "SETGROUP.DBF");
      e.indexes = {{"SETGGROU.NTX", "FIELD->SETGROUP+FIELD->NAME"}, {"SETGNUM.NTX", "SSS(FIELD->GROUP)"}};
      e.fields = {C("SETGROUP", 15), C("NAME", 20),    C("PREFIX", 4),   C("ACCOUNT", 4),
                  N("GROUP", 6),     C("PATH", 30),    C("NAZWA1", 35),  C("NAZWA2", 35),
                  C("NAZWA3", 35),   C("KOD_POCZ", 10), C("MIASTO", 20), C("ULICA", 50),
                  C("TELEFON", 20),  C("FAX", 20),     C("NIP", 14),     C("NAZWAF1", 60),
                  C("NAZWAF2", 60),  C("NAZWAF3", 60), C("NAZWAF4", 60), C("NAZWAF5", 60),
                  C("NAZWAF6", 60),  C("NAZWAF7", 60), C("WALUTA", 3),   C("REGON", 14),
                  C("WOJ", 20),      C("POWIAT", 20),  C("GMINA", 20),   C("ULICA1", 50),
                  C("NRDOMU", 10),   C("NRLOKALU", 10), C("POCZTA", 20), C("KODUS", 4),
                  C("PATHJPK", 50),  C("MAIL", 50),    C("KRS", 14)};
      return e;
    case 24:
      e = inst(24, "DEPTS", "SETDEPTS.DBF");
      e.indexes = {{"SETDDEPT.NTX", "UPPER(FIELD->DEPT)+FIELD->TYPE"}, {"SETDCLAS.NTX", "SSS(FIELD->CLASS)"}};
      e.fields = {C("TYPE", 1), C("DEPT", 6), C("NAME", 20), N("CLASS", 6), C("BACCOUNT", 5), C("STATE", 1)};
      return e;
    case 56:
      e = inst(56, "AKASA", "AUTOKASA.DBF");
      e.indexes = {{"AUTOKASA.NTX", "SSS(FIELD->SET,6)+FIELD->NR_UZYTK+KODF"}};
      e.fields = {N("SET", 6), C("NR_UZYTK", 2), C("KODF", 1), C("KASAZAPLA", 3), L("CZYBANK")};
      return e;
    case 248:
      e.number = 248;
      e.alias = "FORM_G";
      e.dbf = "FORM_G.DBF";
      e.indexes = {{"FORM_G.NTX", "FIELD->FLAGS+str(FIELD->TOP,5,0)+str(FIELD->LEFT,5,0)"}};
      e.fields = {C("FLAGS", 1),    C("PATHF", 80), N("LEFT", 5),   N("TOP", 5), N("WIDTH_CH", 5),
                  N("HEIGHT_CH", 5), N("WIDTH", 5), N("HEIGHT", 5), L("UNDER_TXT")};
      return e;
    case 500:
      e = inst(500, "LOCKS", "LOCKS.DBF");
      e.indexes = {
          {"LOCKTBL.NTX", "FIELD->TABLE+STR(FIELD->RECORD,12,0)+FIELD->USER_ID"},
          {"LOCKPRTB.NTX", "STR(FIELD->PROC_ID,12,0)+FIELD->TABLE+STR(FIELD->RECORD,12,0)+FIELD->USER_ID"},
          {"LOCKUS.NTX", "FIELD->USER_ID+STR(FIELD->PROC_ID,12,0)+FIELD->TABLE+STR(FIELD->RECORD,12,0)"}};
      e.fields = {N("PROC_ID", 12), C("TABLE", 128), N("RECORD", 12), C("USER_ID", 8), D("DATE_L"), C("TIME_L", 8)};
      return e;
    default:
      return std::nullopt;
  }
}

}  // namespace zux::data
