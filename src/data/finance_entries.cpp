// The finance module's own tables in the catalogue. Key and condition texts are
// part of the index file format and are kept exactly as the files hold them.
#include <string>

#include "data/catalogue.hpp"

namespace zux::data {

namespace {

const char* const kFinanceFolder = "\\RV\\FK\\";

CatalogueEntry entry(int number, const char* alias, std::string dbf, const char* var, const char* cls) {
  CatalogueEntry e;
  e.number = number;
  e.alias = alias;
  e.dbf = std::move(dbf);
  e.folderVar = var;
  // Rows without a folder variable are work files of the current folder.
  e.defaultFolder = *var ? kFinanceFolder : ".\\";
  e.folderClass = cls;
  return e;
}

// E-statement tables have neither a folder variable nor a default folder.
CatalogueEntry statement(int number, const std::string& name) {
  CatalogueEntry e;
  e.number = number;
  e.alias = name;
  e.dbf = name + ".DBF";
  e.folderClass = "01_RA1";
  e.indexes = {{name + ".NTX", "FIELD->NAZWA"}, {name + "PR.NTX", "FIELD->DZIAL+FIELD->NR"}};
  e.fields = {{"DZIAL", 'C', 2, 0, ""},  {"NR", 'C', 3, 0, ""},      {"NAZWA", 'C', 40, 0, ""},
              {"KWOTAA", 'N', 17, 2, ""}, {"KWOTAB", 'N', 17, 2, ""}, {"DEFA", 'C', 30, 0, ""},
              {"DEFB", 'C', 30, 0, ""},  {"DATA", 'D', 8, 0, ""},    {"LOG", 'L', 1, 0, ""},
              {"OPIS", 'M', 10, 0, ""}};
  return e;
}

TemplateField C(const std::string& name, WidthSpec w, const char* fill = "") { return {name, 'C', w, 0, fill}; }
TemplateField N(const std::string& name, int w, int d = 0, const char* fill = "") { return {name, 'N', w, d, fill}; }
TemplateField A(const std::string& name) { return {name, 'N', 17, 2, ""}; }
TemplateField D(const std::string& name, const char* fill = "") { return {name, 'D', 8, 0, fill}; }
TemplateField L(const std::string& name, const char* fill = "") { return {name, 'L', 1, 0, fill}; }

std::string two(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

// Fill rules: values the upgrade gives a column added to an existing table.
const char* const kUserFill = "\" 0\"";
const char* const kPositionFill = "1";
const char* const kDocDateFill = "FIELD->DATA_K";
const char* const kJournalFill = "\"DZ \"";
const char* const kOperationDateFill = "WST_DATA(LEFT(FIELD->TRESC,6))";
// The last day of the month of RRMM (a month above 12 counts as 12).
const char* const kSettlementDateFill = "ROZL_DATA_K(FIELD->RRMM)";
const char* const kFalseFill = ".F.";

FieldTemplate ksoTemplate() {
  FieldTemplate t = {A("BOMA"), A("BOWN")};
  for (int i = 1; i <= 13; ++i) t.push_back(A("MA" + two(i)));
  for (int i = 1; i <= 13; ++i) t.push_back(A("WN" + two(i)));
  t.insert(t.end(), {C("NAZWA1", 45), C("NAZWA2", 45), C("NAZWA3", 45), C("KOD_POCZ", 10), C("MIASTO", 20),
                     C("ULICA", 50), C("POZABILANS", 1)});
  return t;
}

std::vector<IndexDef> ksoIndexes() {
  return {{"KSO.NTX", "FIELD->KONTO"},
          {"KSON.NTX", "UPPER(FIELD->NAZWA)"},
          {"KSOB.NTX", "FIELD->KONTO", false, "FIELD->POZABILANS<>\"T\""},
          {"KSONB.NTX", "UPPER(FIELD->NAZWA)", false, "FIELD->POZABILANS<>\"T\""},
          {"KSOP.NTX", "FIELD->KONTO", false, "FIELD->POZABILANS=\"T\""},
          {"KSONP.NTX", "UPPER(FIELD->NAZWA)", false, "FIELD->POZABILANS=\"T\""}};
}

FieldTemplate postingTemplate() {
  return {A("WARTOSC"),
          D("DATA_K"),
          C("NR_UZYTK", 2, kUserFill),
          C("FAKTURA", 14),
          C("DOSTAWA", 14),
          C("TRESC", 30),
          N("NR_POZ", 6),
          N("KOL_POZ", 4, 0, kPositionFill),
          D("DATA_DOW", kDocDateFill),
          C("DZIENNIK", 3, kJournalFill),
          C("LP", 6),
          C("NRDOW", 10),
          D("DATA_OP", kOperationDateFill),
          C("KONTOP", "KONTO"),
          D("DAT_ZMIANA")};
}

const char* const kPostingKey1 = "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_K)+FIELD->DZIENNIK+FIELD->LP";
const char* const kPostingKey2 = "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,4)";
const char* const kPostingKey3 = "FIELD->MM+FIELD->DZIENNIK+FIELD->LP+STR(FIELD->KOL_POZ,4)";

FieldTemplate fkwzorTemplate() {
  FieldTemplate t = {A("WARTOSC"), A("WARTOSCMA"), A("WARTOSCWN"), A("BOMA"), A("BOWN"),
                     D("DATA_K"), C("NR_UZYTK", 2), C("TRESC", 30), C("FAKTURA", 14), C("DOSTAWA", 14),
                     D("DATA_DOW"), C("DZIENNIK", 3), D("DATA_OP"), C("KONTO4", "KONTO"), N("NR_POZ", 6),
                     N("KOL_POZ", 4), C("RODZ_POZ", 1), C("LP", 6), C("NRDOW", 10), C("NAZWAD", 20)};
  for (int i = 1; i <= 13; ++i) {
    t.push_back(A("WN" + two(i)));
    t.push_back(A("MA" + two(i)));
  }
  t.insert(t.end(), {C("WEJ", 60), C("WEJI", 60), C("POLKMIES", 30), C("POLAMIES", 30), C("PRZYROST", 1),
                     C("WYJ", 60), C("KOM", 1)});
  for (const char* p : {"WEJ", "IND", "REL"}) {
    for (int i = 1; i <= 7; ++i) t.push_back(C(p + std::to_string(i), 60));
  }
  t.insert(t.end(), {C("GR", 3), C("WAR1", 255), C("WAR2", 255), C("UWAGI", 255), C("NR", 2)});
  for (int i = 1; i <= 12; ++i) t.push_back(C("A" + std::to_string(i), 255));
  t.push_back(C("OPIS_M", 40));
  return t;
}

}  // namespace

std::optional<CatalogueEntry> financeEntry(int number, const LookupNames& names) {
  CatalogueEntry e;
  switch (number) {
    case 117: {
      e = entry(117, "RDZN", "RDZIENN.DBF", "DIR_KSO", "01_BA1");
      e.indexes = {{"RDZIEN1.NTX", "FIELD->DZIENNIK"}, {"RDZIEN2.NTX", "FIELD->NAZWAD"}};
      e.fields = {C("DZIENNIK", 3), C("UZYTK", 45), C("NAZWAD", 20)};
      for (int i = 1; i <= 14; ++i) {
        e.fields.push_back(A("MIESWN" + two(i)));
        e.fields.push_back(A("MIESMA" + two(i)));
      }
      return e;
    }
    case 118:
      e = entry(118, "GROSZKSO", "GROSZKSO.DBF", "DIR_KSO", "01_BA1");
      e.indexes = {{"GROSZKSO.NTX", "FIELD->KONTO"}};
      return e;
    case 119:
      e = entry(119, "GROSZROZ", "GROSZROZ.DBF", "DIR_ROZL", "01_BA1");
      e.indexes = {{"GROSZROZ.NTX", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW"}};
      return e;
    case 120:
      e = entry(120, "ATRYB", "ATRYB.DBF", "DIR_KSO", "01_RA1");
      e.fields = {C("ATR", 20)};
      return e;
    case 121:
      e = entry(121, "BLPOL", "BLPOL.DBF", "", "");
      e.indexes = {{"BLPOL.NTX", "FIELD->PATH+FIELD->KONTO+FIELD->NRDOW"},
                   {"BLPOL1.NTX", "FIELD->PATH+FIELD->NRDOW+FIELD->DZIENNIK"}};
      return e;
    case 122:
      e = entry(122, "DEFPLK", "DEFPLK.DBF", "DIR_KSO", "01_BA1");
      e.indexes = {{"DEFPLK1.NTX", "FIELD->KONTO"}, {"DEFPLK2.NTX", "UPPER(FIELD->NAZWA)"}};
      e.fields = {C("TYP_K", 1), C("POZABILANS", 1), C("KOSZT", 1)};
      return e;
    case 123:
      e = entry(123, "DOWOD", "DOW_KBO.DBF", "DIR_PACZ", "01_DO1");
      e.indexes = {{"DOW_KBO.NTX", "FIELD->NRDOW"}};
      e.fields = {D("DATA_K"), C("NR_UZYTK", 2, kUserFill)};
      return e;
    case 124:
      e = entry(124, "DOWOD", "DOW_PK.DBF", "DIR_PACZ", "");
      e.indexes = {{"DOW_PK.NTX", "FIELD->NRDOW"}};
      e.fields = {D("DATA_K"), C("NR_UZYTK", 2, kUserFill), C("DZIENNIK", 3), D("DATA_DOW")};
      return e;
    case 125:
      e = entry(125, "WZOR", "FKWZOR.DBF", "DIRSYS", "00_FIN");
      e.fields = fkwzorTemplate();
      return e;
    case 126:
      e = entry(126, "FROB", "FROB.DBF", "", "");
      e.indexes = {{"FROB.NTX", "FIELD->KONTO"}};
      return e;
    case 128:
      e = entry(128, "KONTAP", "KONTAP.DBF", "DIR_KONP", "01_BA1");
      e.indexes = {{"KONTAP.NTX", "FIELD->KONTO"}};
      return e;
    case 129:
      e = entry(129, "PACZKA", "KORBO.DBF", "DIR_PACZ", "01_DO1");
      e.indexes = {{"KORBO.NTX", "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"},
                   {"KORBO1.NTX", "FIELD->KONTO"}};
      e.fields = {A("WARTOSC"),        D("DATA_K"),     C("NR_UZYTK", 2, kUserFill),
                  C("FAKTURA", 14),    C("DOSTAWA", 14), C("TRESC", 30),
                  D("DATA_DOW", kDocDateFill), C("DZIENNIK", 3), D("DATA_OP", kOperationDateFill),
                  C("KONTO4", 13),     N("NR_POZ", 6),  N("KOL_POZ", 4),
                  C("RODZ_POZ", 1)};
      return e;
    case 130:
      e = entry(130, "KOSZTY", "KOSZTY.DBF", "DIR_KOSZ", "01_BA1");
      e.indexes = {{"KOSZTY.NTX", "FIELD->KONTO4+FIELD->KONTO5+FIELD->MM"}};
      e.fields = {A("WARTOSC"),     C("KONTO4", 13),  C("KONTO5", 13), C("DZIENNIK", 3),
                  C("LP", 6),       D("DATA_K"),      C("NR_UZYTK", 2, kUserFill),
                  C("FAKTURA", 14), C("DOSTAWA", 14), C("TRESC", 30),  N("NR_POZ", 6),
                  N("KOL_POZ", 4, 0, kPositionFill),  D("DATA_DOW", kDocDateFill),
                  C("NRDOW", 10),   D("DATA_OP", kOperationDateFill),  D("DAT_ZMIANA")};
      return e;
    case 131:
      e = entry(131, "KSO", "KSO.DBF", "DIR_KSO", "01_BA1");
      e.indexes = ksoIndexes();
      e.fields = ksoTemplate();
      return e;
    case 132:
      e = entry(132, "NOWEKONT", "NOWEKONT.DBF", "DIR_KSO", "01_BA1");
      e.indexes = {{"NOWEKONT.NTX", "FIELD->KONTO"}};
      return e;
    case 133:
      e = entry(133, "OBRMC", "OBRMC.DBF", "DIR_OBRM", "01_BA1");
      e.indexes = {{"OBRMC.NTX", kPostingKey1}, {"OBRMC1.NTX", kPostingKey2}, {"OBRMC2.NTX", kPostingKey3}};
      e.fields = postingTemplate();
      return e;
    case 134:
      e = entry(134, "OBRROCZ", "OBRROCZ.DBF", "DIR_OBRR", "01_BA1");
      e.indexes = {{"OBRROCZ.NTX", kPostingKey1},
                   {"OBRROCZ1.NTX", kPostingKey2},
                   {"OBRROCZ2.NTX", kPostingKey3},
                   {"OBRROCZ3.NTX", "FIELD->DZIENNIK+FIELD->MM+FIELD->LP+STR(FIELD->KOL_POZ,4)"}};
      e.fields = postingTemplate();
      return e;
    case 135:
      e = entry(135, "PACZKA", "PACZKA.DBF", "DIR_PACZ", "");
      e.indexes = {
          {"PACZKA.NTX", "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"},
          {"PACZKA1.NTX", "FIELD->KONTO"},
          {"PACZKA2.NTX", "DTOS(FIELD->DATA_DOW)+FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"},
          {"PACZKA3.NTX", "DTOS(FIELD->DATA_K)  +FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"}};
      e.fields = {A("WARTOSC"),   D("DATA_K"),   C("NR_UZYTK", 2, kUserFill), C("TRESC", 30),
                  D("DATA_DOW", kDocDateFill),   C("DZIENNIK", 3), D("DATA_OP", kOperationDateFill),
                  C("KONTO4", "KONTO"), N("NR_POZ", 6), N("KOL_POZ", 4), C("NRDOW", 10),
                  C("RODZ_POZ", 1), N("KOL_POZP", 4), C("DOSTAWA", 14), D("DAT_ZMIANA")};
      return e;
    case 136:
      e = entry(136, "PP", "PPK.DBF", "DIR_PACZ", "01_BA1");
      e.indexes = {{"PPK.NTX", "UPPER(FIELD->TYPE)+UPPER(FIELD->NAME)"}};
      e.fields = {C("DEFAULT", 1)};
      return e;
    case 137:
      e = entry(137, "ROBMC", "ROBMC.DBF", "", "");
      e.indexes = {{"ROBMC.NTX", "FIELD->KONTO+FIELD->NRDOW"}};
      return e;
    case 138:
      e = entry(138, "ROZLICZ", "ROZLICZ.DBF", "DIR_ROZL", "01_BA1");
      e.indexes = {{"ROZLICZ.NTX", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW"}};
      e.fields = {A("WARTOSC"),     C("FAKTURA", 14), C("DOSTAWA", 14), C("RRMM", 6),
                  D("DATA_K", kSettlementDateFill),   C("NR_UZYTK", 2, kUserFill),
                  C("TRESC", 30),   C("DZIENNIK", 3), C("LP", 6),       C("NRDOW", 10),
                  D("DATA_OP", kOperationDateFill),   D("DATA_DOW", kDocDateFill), D("DAT_ZMIANA")};
      return e;
    case 139:
      return entry(139, "RRR", "RRR.DBF", "", "");
    case 140:
      e = entry(140, "GENRAP", names.nazwadbf + ".RIF", "DIR_GRAP", "01_RA1");
      e.indexes = {{names.nazwadbf + ".RX1", "LP"},
                   {names.nazwadbf + ".RX2", "MNEMONIK"},
                   {names.nazwadbf + ".RX3", "(STRONA*1000000)+(WIERSZ*1000)+KOLUMNA"}};
      e.fields = {N("LP", 4)};
      return e;
    case 141:
      e = entry(141, "ALG", names.azb + ".ALG", "DIRSYS", "01_RA5");
      e.indexes = {{names.azb + ".NTX", "FIELD->LP"}};
      e.fields = {C("GR", 3), C("WAR1", 255), C("WAR2", 255), C("WAR3", 255), C("UWAGI", 255), C("NR", 2)};
      for (int i = 1; i <= 12; ++i) e.fields.push_back(C("A" + std::to_string(i), 255));
      e.fields.push_back(C("LP", 6));
      e.fields.push_back(L("ZERO", kFalseFill));
      return e;
    case 142:
      e = entry(142, "ALGWZO", "ALG.WZO", "DIRSYS", "01_RA5");
      e.indexes = {{names.azb + ".NTX", "FIELD->LP"}};
      e.fields = {C("LP", 6), L("ZERO", kFalseFill)};
      return e;
    case 143:
      e = entry(143, "PAR", "PAR.WZO", "DIRSYS", "01_RA5");
      e.fields = {C("NAZWA", 8),     C("WEJ", 60), C("WEJI", 60), C("POLKMIES", 30), C("POLAMIES", 30),
                  C("PRZYROST", 1),  C("WYJ", 60), C("KOM", 1)};
      for (const char* p : {"WEJ", "IND", "REL"}) {
        for (int i = 1; i <= 4; ++i) e.fields.push_back(C(p + std::to_string(i), 60));
      }
      e.fields.push_back(L("ZERO", kFalseFill));
      for (int i = 5; i <= 7; ++i) {
        for (const char* p : {"WEJ", "IND", "REL"}) e.fields.push_back(C(p + std::to_string(i), 60));
      }
      e.fields.push_back(C("OPIS_M", 40));
      e.fields.push_back(C("DEFAULT", 1));
      return e;
    case 144:
      e = entry(144, "RAP", names.nazwadbf + ".EDY", "DIR_GRAP", "01_RA1");
      e.indexes = {{names.nazwadbf + ".EX1", "NR"}};
      return e;
    case 145:
      e = entry(145, "NOWEKSO", "KSO.DBF", "DIR_KSO", "01_BA1");
      e.indexes = ksoIndexes();
      e.fields = ksoTemplate();
      return e;
    case 146:
      return entry(146, "ROBFK", "ROBFK.DBF", "", "");
    case 147:
      e = entry(147, "SLOWNIKI", "SLOWNIKI.DBF", "DIR_KSO", "01_BA1");
      e.indexes = {{"SLOWNIK1.NTX", "UPPER(FIELD->IDENT)+FIELD->SUBKONTO"},
                   {"SLOWNIK2.NTX", "UPPER(FIELD->IDENT)+UPPER(FIELD->OPIS1)"}};
      e.fields = {C("IDENT", 10), C("SUBKONTO", 10)};
      for (int i = 1; i <= 5; ++i) e.fields.push_back(C("OPIS" + std::to_string(i), 30));
      return e;
    case 148:
      e = entry(148, "SLOWDEF", "SLOWDEF.DBF", "DIR_KSO", "01_BA1");
      e.indexes = {{"SLOWDEF1.NTX", "UPPER(FIELD->IDENT)"}, {"SLOWDEF2.NTX", "UPPER(FIELD->SLOWNIK)"}};
      e.fields = {C("IDENT", 10), C("SLOWNIK", 8), C("NAZWAS", 40), N("DLUG", 2), C("NAZSUB", 30)};
      for (int i = 1; i <= 5; ++i) {
        e.fields.push_back(C("POLE" + std::to_string(i), 30));
        e.fields.push_back(C("NAGL" + std::to_string(i), 15));
      }
      return e;
    case 149:
      e = entry(149, "SLOWSPEC", "SLOWSPEC.DBF", "DIR_KSO", "01_BA1");
      e.indexes = {{"SLOWSPE1.NTX", "FIELD->SYNT+STR(FIELD->POZPOCZ,2,0)"},
                   {"SLOWSPE2.NTX", "UPPER(FIELD->SLOWNIK)"}};
      e.fields = {C("SYNT", 4), C("SLOWNIK", 8), N("POZPOCZ", 2), N("DLUG", 2), L("JESTS"), L("KONTROLA")};
      return e;
    case 231:
      e = entry(231, "PLANB", "PLANB.DBF", "DIR_PLANB", "01_BA1");
      e.indexes = {{"PLANB.NTX", "FIELD->KONTO"}};
      e.fields = {A("WARTOSC"), C("KONTO", 13), C("ZADANIE", 3)};
      return e;
    case 256:
      return statement(256, "SFJMI");
    case 257:
      return statement(257, "SFJMA");
    case 258:
      return statement(258, "SFJIN");
    default:
      return std::nullopt;
  }
}

}  // namespace zux::data
