// The finance module's own tables in the catalogue. Key and condition texts are
// part of the index file format and are kept exactly as the files hold them.
#include <algorithm>
#include <string>
#include <vector>

#include "data/catalogue.hpp"
#include "data/periods.hpp"

namespace zux::data {

namespace {

// Default folder of the rows that name a folder variable; entry() gives the others ".\".
const char* const kFinanceFolder = "\\RV\\FK\\";

// One row: the number and its entry. Rows whose files are named after a global
// variable (the report or algorithm being worked on) name the variable in
// `stem`; their file names hold only the extension (".RIF"), which follows the
// variable's value read at the look-up.
struct Row {
  // The look-up key of financeEntry, repeated inside the entry so that a returned copy still
  // carries it.
  int number;
  CatalogueEntry entry;
  std::string LookupNames::*stem = nullptr;
};

// Rows without a folder variable are work files of the current folder.
Row entry(int number, const char* alias, const char* dbf, const char* var, const char* cls,
          std::vector<IndexDef> indexes = {}, FieldTemplate fields = {}) {
  // *var looks at the first character, so "" selects the current folder; var must therefore be a
  // string, never null. BLPOL, for example, passes "" and gets ".\", while KSO passes "DIR_KSO"
  // and gets the finance folder.
  return {number, {.number = number, .alias = alias, .folderVar = var, .defaultFolder = *var ? kFinanceFolder : ".\\",
                   .dbf = dbf, .folderClass = cls, .indexes = std::move(indexes), .fields = std::move(fields)}};
}

// Wraps a finished row, so the names inside it can be written as bare extensions. The pointer
// selects a member of LookupNames and holds no value itself; the value is read when a number is
// looked up.
Row namedAfter(std::string LookupNames::*stem, Row r) {
  r.stem = stem;
  return r;
}

// The width is a number or a text: KONTOP passes "KONTO" where TRESC passes 30. These short
// builders keep the type letter and decimals consistent across the templates.
TemplateField C(const std::string& name, WidthSpec w, const char* fill = "") { return {name, 'C', w, 0, fill}; }
TemplateField N(const std::string& name, int w, int d = 0, const char* fill = "") { return {name, 'N', w, d, fill}; }
// Amount column: 17 characters in all, of which the point and two decimals take 3, leaving 14 for
// the sign and whole digits.
TemplateField A(const std::string& name) { return {name, 'N', 17, 2, ""}; }
// Eight characters is the width of a DBF date, stored as yyyymmdd.
TemplateField D(const std::string& name, const char* fill = "") { return {name, 'D', 8, 0, fill}; }
TemplateField L(const std::string& name, const char* fill = "") { return {name, 'L', 1, 0, fill}; }

// Fill rules: values the upgrade gives a column added to an existing table.
const char* const kUserFill = "\" 0\"";
// Fills are expression texts, not finished values: a number stands bare, while a character
// constant carries its own quotes inside the C++ string.
const char* const kPositionFill = "1";
// Takes the value from DATA_K of the same record. Each template that uses this fill lists DATA_K
// before the column being filled; keep that order when adding columns.
const char* const kDocDateFill = "FIELD->DATA_K";
// The trailing blank pads the value to the 3 characters of DZIENNIK, which matters because that
// column is joined into index keys.
const char* const kJournalFill = "\"DZ \"";
// Derives the date from the first six characters of TRESC, so TRESC has to be a column of the same
// table. The templates using it list TRESC first.
const char* const kOperationDateFill = "WST_DATA(LEFT(FIELD->TRESC,6))";
// The last day of the month of RRMM (a month above 12 counts as 12).
const char* const kSettlementDateFill = "ROZL_DATA_K(FIELD->RRMM)";
// The logical constant in expression syntax, used for the ZERO columns.
const char* const kFalseFill = ".F.";

// Two opening amounts, 26 period amounts and seven text columns, 35 in all. Rows 131 and 145 both
// use it for KSO.DBF, so a change here reaches both.
FieldTemplate ksoTemplate() {
  FieldTemplate t = {A("BOMA"), A("BOWN")};
  // All MA columns come first and then all WN columns, unlike fkwzorTemplate, where they
  // alternate. The loops run to 13, one period more than the calendar months.
  for (int i = 1; i <= 13; ++i) t.push_back(A("MA" + periodDigits(i)));
  for (int i = 1; i <= 13; ++i) t.push_back(A("WN" + periodDigits(i)));
  t.insert(t.end(), {C("NAZWA1", 45), C("NAZWA2", 45), C("NAZWA3", 45), C("KOD_POCZ", 10), C("MIASTO", 20),
                     C("ULICA", 50), C("POZABILANS", 1)});
  return t;
}

// Three pairs of indexes, each pair ordered by account and by upper-case name: the first covers
// all records, the second those whose POZABILANS is not "T", the third those where it is. Since
// the last two conditions are opposites, a record falls into exactly one of those pairs.
std::vector<IndexDef> ksoIndexes() {
  return {{"KSO.NTX", "FIELD->KONTO"},
          {"KSON.NTX", "UPPER(FIELD->NAZWA)"},
          {"KSOB.NTX", "FIELD->KONTO", false, "FIELD->POZABILANS<>\"T\""},
          {"KSONB.NTX", "UPPER(FIELD->NAZWA)", false, "FIELD->POZABILANS<>\"T\""},
          {"KSOP.NTX", "FIELD->KONTO", false, "FIELD->POZABILANS=\"T\""},
          {"KSONP.NTX", "UPPER(FIELD->NAZWA)", false, "FIELD->POZABILANS=\"T\""}};
}

// Shared by OBRMC and OBRROCZ. It does not list the whole table: the index keys below also use
// KONTO and MM, which are absent here.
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

// DTOS turns the date into yyyymmdd text, so joined keys sort by date within an account and month:
// "20040131" comes before "20040201".
const char* const kPostingKey1 = "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_K)+FIELD->DZIENNIK+FIELD->LP";
// Numbers are padded to a fixed width before joining, so text order equals numeric order: position
// 9 becomes "     9" and sorts before "    10". The widths 6 and 4 match NR_POZ and KOL_POZ in the
// template.
const char* const kPostingKey2 = "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,4)";
// LP is already a 6-character text and is joined as it is; only the numeric KOL_POZ needs STR.
const char* const kPostingKey3 = "FIELD->MM+FIELD->DZIENNIK+FIELD->LP+STR(FIELD->KOL_POZ,4)";

// Brings together column names also found in the posting, balance, algorithm and parameter
// templates, such as DATA_K, BOMA, WAR1 and WEJ. The widths are written out again here, so a
// change in one of those templates does not carry over. No column has a fill.
FieldTemplate fkwzorTemplate() {
  FieldTemplate t = {A("WARTOSC"), A("WARTOSCMA"), A("WARTOSCWN"), A("BOMA"), A("BOWN"),
                     D("DATA_K"), C("NR_UZYTK", 2), C("TRESC", 30), C("FAKTURA", 14), C("DOSTAWA", 14),
                     D("DATA_DOW"), C("DZIENNIK", 3), D("DATA_OP"), C("KONTO4", "KONTO"), N("NR_POZ", 6),
                     N("KOL_POZ", 4), C("RODZ_POZ", 1), C("LP", 6), C("NRDOW", 10), C("NAZWAD", 20)};
  // Each period adds its WN column and then its MA column, 26 in all.
  for (int i = 1; i <= 13; ++i) {
    t.push_back(A("WN" + periodDigits(i)));
    t.push_back(A("MA" + periodDigits(i)));
  }
  t.insert(t.end(), {C("WEJ", 60), C("WEJI", 60), C("POLKMIES", 30), C("POLAMIES", 30), C("PRZYROST", 1),
                     C("WYJ", 60), C("KOM", 1)});
  // Grouped by prefix: WEJ1 to WEJ7, then IND1 to IND7, then REL1 to REL7, 21 columns.
  for (const char* p : {"WEJ", "IND", "REL"}) {
    for (int i = 1; i <= 7; ++i) t.push_back(C(p + std::to_string(i), 60));
  }
  t.insert(t.end(), {C("GR", 3), C("WAR1", 255), C("WAR2", 255), C("UWAGI", 255), C("NR", 2)});
  for (int i = 1; i <= 12; ++i) t.push_back(C("A" + std::to_string(i), 255));
  t.push_back(C("OPIS_M", 40));
  return t;
}

// Three descriptive columns and 14 pairs of amounts, 31 columns. The loop goes one period further
// than the 13 of the balance and pattern templates.
FieldTemplate journalTemplate() {
  FieldTemplate t = {C("DZIENNIK", 3), C("UZYTK", 45), C("NAZWAD", 20)};
  for (int i = 1; i <= 14; ++i) {
    t.push_back(A("MIESWN" + periodDigits(i)));
    t.push_back(A("MIESMA" + periodDigits(i)));
  }
  return t;
}

// Six leading columns, A1 to A12 and two closing ones, 20 in all. LP is the key of the table's
// index, and row 142 lists only LP and ZERO for its own file.
FieldTemplate algorithmTemplate() {
  FieldTemplate t = {C("GR", 3), C("WAR1", 255), C("WAR2", 255), C("WAR3", 255), C("UWAGI", 255), C("NR", 2)};
  for (int i = 1; i <= 12; ++i) t.push_back(C("A" + std::to_string(i), 255));
  t.push_back(C("LP", 6));
  t.push_back(L("ZERO", kFalseFill));
  return t;
}

// The numbered columns come in two blocks with different order, separated by ZERO. Merging the
// loops would change the column order.
FieldTemplate parameterTemplate() {
  FieldTemplate t = {C("NAZWA", 8),    C("WEJ", 60), C("WEJI", 60), C("POLKMIES", 30), C("POLAMIES", 30),
                     C("PRZYROST", 1), C("WYJ", 60), C("KOM", 1)};
  // The first block goes prefix by prefix: WEJ1 to WEJ4, IND1 to IND4, REL1 to REL4.
  for (const char* p : {"WEJ", "IND", "REL"}) {
    for (int i = 1; i <= 4; ++i) t.push_back(C(p + std::to_string(i), 60));
  }
  t.push_back(L("ZERO", kFalseFill));
  // The second block goes number by number: WEJ5, IND5, REL5, then WEJ6 and so on, nine columns.
  for (int i = 5; i <= 7; ++i) {
    for (const char* p : {"WEJ", "IND", "REL"}) t.push_back(C(p + std::to_string(i), 60));
  }
  t.push_back(C("OPIS_M", 40));
  t.push_back(C("DEFAULT", 1));
  return t;
}

// IDENT and SUBKONTO form the key of the first index and IDENT with OPIS1 that of the second, so
// their widths also set the key lengths.
FieldTemplate dictionaryTemplate() {
  FieldTemplate t = {C("IDENT", 10), C("SUBKONTO", 10)};
  for (int i = 1; i <= 5; ++i) t.push_back(C("OPIS" + std::to_string(i), 30));
  return t;
}

// Five fixed columns followed by five pairs, POLE1 with NAGL1 up to POLE5 with NAGL5, 15 in all.
FieldTemplate dictionaryDefTemplate() {
  FieldTemplate t = {C("IDENT", 10), C("SLOWNIK", 8), C("NAZWAS", 40), N("DLUG", 2), C("NAZSUB", 30)};
  for (int i = 1; i <= 5; ++i) {
    t.push_back(C("POLE" + std::to_string(i), 30));
    t.push_back(C("NAGL" + std::to_string(i), 15));
  }
  return t;
}

// E-statement tables have neither a folder variable nor a default folder.
Row statement(int number, const std::string& name) {
  // Built without entry(), which would set a default folder. One name yields every file name:
  // "SFJMI" gives SFJMI.DBF, SFJMI.NTX and SFJMIPR.NTX. The memo column OPIS is 10 wide because
  // the DBF record holds only a reference to the text.
  return {number,
          {.number = number, .alias = name, .dbf = name + ".DBF", .folderClass = "01_RA1",
           .indexes = {{name + ".NTX", "FIELD->NAZWA"}, {name + "PR.NTX", "FIELD->DZIAL+FIELD->NR"}},
           .fields = {C("DZIAL", 2), C("NR", 3), C("NAZWA", 40), A("KWOTAA"), A("KWOTAB"), C("DEFA", 30),
                      C("DEFB", 30), D("DATA"), L("LOG"), {"OPIS", 'M', 10, 0, ""}}}};
}

// The table is built once, on the first call, and later calls return the same object; C++ makes
// that first initialisation thread-safe. It is const, and look-ups work on copies.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      entry(117, "RDZN", "RDZIENN.DBF", "DIR_KSO", "01_BA1",
            {{"RDZIEN1.NTX", "FIELD->DZIENNIK"}, {"RDZIEN2.NTX", "FIELD->NAZWAD"}}, journalTemplate()),
      entry(118, "GROSZKSO", "GROSZKSO.DBF", "DIR_KSO", "01_BA1", {{"GROSZKSO.NTX", "FIELD->KONTO"}}),
      entry(119, "GROSZROZ", "GROSZROZ.DBF", "DIR_ROZL", "01_BA1",
            {{"GROSZROZ.NTX", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW"}}),
      entry(120, "ATRYB", "ATRYB.DBF", "DIR_KSO", "01_RA1", {}, {C("ATR", 20)}),
      entry(121, "BLPOL", "BLPOL.DBF", "", "",
            {{"BLPOL.NTX", "FIELD->PATH+FIELD->KONTO+FIELD->NRDOW"},
             {"BLPOL1.NTX", "FIELD->PATH+FIELD->NRDOW+FIELD->DZIENNIK"}}),
      entry(122, "DEFPLK", "DEFPLK.DBF", "DIR_KSO", "01_BA1",
            {{"DEFPLK1.NTX", "FIELD->KONTO"}, {"DEFPLK2.NTX", "UPPER(FIELD->NAZWA)"}},
            {C("TYP_K", 1), C("POZABILANS", 1), C("KOSZT", 1)}),
      entry(123, "DOWOD", "DOW_KBO.DBF", "DIR_PACZ", "01_DO1", {{"DOW_KBO.NTX", "FIELD->NRDOW"}},
            {D("DATA_K"), C("NR_UZYTK", 2, kUserFill)}),
      entry(124, "DOWOD", "DOW_PK.DBF", "DIR_PACZ", "", {{"DOW_PK.NTX", "FIELD->NRDOW"}},
            {D("DATA_K"), C("NR_UZYTK", 2, kUserFill), C("DZIENNIK", 3), D("DATA_DOW")}),
      entry(125, "WZOR", "FKWZOR.DBF", "DIRSYS", "00_FIN", {}, fkwzorTemplate()),
      entry(126, "FROB", "FROB.DBF", "", "", {{"FROB.NTX", "FIELD->KONTO"}}),
      entry(128, "KONTAP", "KONTAP.DBF", "DIR_KONP", "01_BA1", {{"KONTAP.NTX", "FIELD->KONTO"}}),
      entry(129, "PACZKA", "KORBO.DBF", "DIR_PACZ", "01_DO1",
            {{"KORBO.NTX", "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"}, {"KORBO1.NTX", "FIELD->KONTO"}},
            {A("WARTOSC"), D("DATA_K"), C("NR_UZYTK", 2, kUserFill), C("FAKTURA", 14), C("DOSTAWA", 14),
             C("TRESC", 30), D("DATA_DOW", kDocDateFill), C("DZIENNIK", 3), D("DATA_OP", kOperationDateFill),
             C("KONTO4", 13), N("NR_POZ", 6), N("KOL_POZ", 4), C("RODZ_POZ", 1)}),
      entry(130, "KOSZTY", "KOSZTY.DBF", "DIR_KOSZ", "01_BA1",
            {{"KOSZTY.NTX", "FIELD->KONTO4+FIELD->KONTO5+FIELD->MM"}},
            {A("WARTOSC"), C("KONTO4", 13), C("KONTO5", 13), C("DZIENNIK", 3), C("LP", 6), D("DATA_K"),
             C("NR_UZYTK", 2, kUserFill), C("FAKTURA", 14), C("DOSTAWA", 14), C("TRESC", 30), N("NR_POZ", 6),
             N("KOL_POZ", 4, 0, kPositionFill), D("DATA_DOW", kDocDateFill), C("NRDOW", 10),
             D("DATA_OP", kOperationDateFill), D("DAT_ZMIANA")}),
      entry(131, "KSO", "KSO.DBF", "DIR_KSO", "01_BA1", ksoIndexes(), ksoTemplate()),
      entry(132, "NOWEKONT", "NOWEKONT.DBF", "DIR_KSO", "01_BA1", {{"NOWEKONT.NTX", "FIELD->KONTO"}}),
      entry(133, "OBRMC", "OBRMC.DBF", "DIR_OBRM", "01_BA1",
            {{"OBRMC.NTX", kPostingKey1}, {"OBRMC1.NTX", kPostingKey2}, {"OBRMC2.NTX", kPostingKey3}},
            postingTemplate()),
      entry(134, "OBRROCZ", "OBRROCZ.DBF", "DIR_OBRR", "01_BA1",
            {{"OBRROCZ.NTX", kPostingKey1},
             {"OBRROCZ1.NTX", kPostingKey2},
             {"OBRROCZ2.NTX", kPostingKey3},
             {"OBRROCZ3.NTX", "FIELD->DZIENNIK+FIELD->MM+FIELD->LP+STR(FIELD->KOL_POZ,4)"}},
            postingTemplate()),
      entry(135, "PACZKA", "PACZKA.DBF", "DIR_PACZ", "",
            {{"PACZKA.NTX", "FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"},
             {"PACZKA1.NTX", "FIELD->KONTO"},
             {"PACZKA2.NTX", "DTOS(FIELD->DATA_DOW)+FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"},
             {"PACZKA3.NTX", "DTOS(FIELD->DATA_K)  +FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"}},
            {A("WARTOSC"), D("DATA_K"), C("NR_UZYTK", 2, kUserFill), C("TRESC", 30), D("DATA_DOW", kDocDateFill),
             C("DZIENNIK", 3), D("DATA_OP", kOperationDateFill), C("KONTO4", "KONTO"), N("NR_POZ", 6),
             N("KOL_POZ", 4), C("NRDOW", 10), C("RODZ_POZ", 1), N("KOL_POZP", 4), C("DOSTAWA", 14),
             D("DAT_ZMIANA")}),
      // The whole structure, so that the open service creates a missing catalogue.
      entry(136, "PP", "PPK.DBF", "DIR_PACZ", "01_BA1", {{"PPK.NTX", "UPPER(FIELD->TYPE)+UPPER(FIELD->NAME)"}},
            {C("TYPE", 5), C("NAME", 40), C("PATH", 40), C("MUST", 1), C("DEFAULT", 1)}),
      entry(137, "ROBMC", "ROBMC.DBF", "", "", {{"ROBMC.NTX", "FIELD->KONTO+FIELD->NRDOW"}}),
      entry(138, "ROZLICZ", "ROZLICZ.DBF", "DIR_ROZL", "01_BA1",
            {{"ROZLICZ.NTX", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW"}},
            {A("WARTOSC"), C("FAKTURA", 14), C("DOSTAWA", 14), C("RRMM", 6), D("DATA_K", kSettlementDateFill),
             C("NR_UZYTK", 2, kUserFill), C("TRESC", 30), C("DZIENNIK", 3), C("LP", 6), C("NRDOW", 10),
             D("DATA_OP", kOperationDateFill), D("DATA_DOW", kDocDateFill), D("DAT_ZMIANA")}),
      entry(139, "RRR", "RRR.DBF", "", ""),
      namedAfter(&LookupNames::nazwadbf,
                 entry(140, "GENRAP", ".RIF", "DIR_GRAP", "01_RA1",
                       {{".RX1", "LP"}, {".RX2", "MNEMONIK"}, {".RX3", "(STRONA*1000000)+(WIERSZ*1000)+KOLUMNA"}},
                       {N("LP", 4)})),
      namedAfter(&LookupNames::azb,
                 entry(141, "ALG", ".ALG", "DIRSYS", "01_RA5", {{".NTX", "FIELD->LP"}}, algorithmTemplate())),
      namedAfter(&LookupNames::azb, entry(142, "ALGWZO", "ALG.WZO", "DIRSYS", "01_RA5", {{".NTX", "FIELD->LP"}},
                                          {C("LP", 6), L("ZERO", kFalseFill)})),
      entry(143, "PAR", "PAR.WZO", "DIRSYS", "01_RA5", {}, parameterTemplate()),
      namedAfter(&LookupNames::nazwadbf, entry(144, "RAP", ".EDY", "DIR_GRAP", "01_RA1", {{".EX1", "NR"}})),
      entry(145, "NOWEKSO", "KSO.DBF", "DIR_KSO", "01_BA1", ksoIndexes(), ksoTemplate()),
      entry(146, "ROBFK", "ROBFK.DBF", "", ""),
      entry(147, "SLOWNIKI", "SLOWNIKI.DBF", "DIR_KSO", "01_BA1",
            {{"SLOWNIK1.NTX", "UPPER(FIELD->IDENT)+FIELD->SUBKONTO"},
             {"SLOWNIK2.NTX", "UPPER(FIELD->IDENT)+UPPER(FIELD->OPIS1)"}},
            dictionaryTemplate()),
      entry(148, "SLOWDEF", "SLOWDEF.DBF", "DIR_KSO", "01_BA1",
            {{"SLOWDEF1.NTX", "UPPER(FIELD->IDENT)"}, {"SLOWDEF2.NTX", "UPPER(FIELD->SLOWNIK)"}},
            dictionaryDefTemplate()),
      entry(149, "SLOWSPEC", "SLOWSPEC.DBF", "DIR_KSO", "01_BA1",
            {{"SLOWSPE1.NTX", "FIELD->SYNT+STR(FIELD->POZPOCZ,2,0)"}, {"SLOWSPE2.NTX", "UPPER(FIELD->SLOWNIK)"}},
            {C("SYNT", 4), C("SLOWNIK", 8), N("POZPOCZ", 2), N("DLUG", 2), L("JESTS"), L("KONTROLA")}),
      entry(231, "PLANB", "PLANB.DBF", "DIR_PLANB", "01_BA1", {{"PLANB.NTX", "FIELD->KONTO"}},
            {A("WARTOSC"), C("KONTO", 13), C("ZADANIE", 3)}),
      statement(256, "SFJMI"),
      statement(257, "SFJMA"),
      statement(258, "SFJIN"),
  };
  // Each number occurs once, but the sequence has gaps (126 is followed by 128), so a row is found
  // by its number and never by its position. Aliases do repeat: PACZKA stands in rows 129 and 135.
  return table;
}

// A file name of a row named after a variable: the extension follows its value.
std::string fileName(const std::string& name, const Row& row, const LookupNames& names) {
  // The variable's value is put in front only when the row has a stem and the name starts with a
  // dot. With nazwadbf "ABC", ".RIF" becomes "ABC.RIF" and ".RX1" becomes "ABC.RX1". Row 142 shows
  // the mixed case: "ALG.WZO" stays as it is, while its index ".NTX" follows azb. The null test
  // comes first because a null member pointer must not be applied.
  return row.stem && !name.empty() && name[0] == '.' ? names.*row.stem + name : name;
}

}  // namespace

// Finds the row by a linear search and returns its entry with the file names completed; an unknown
// number gives nullopt. The names come from the caller on each call, so the same number can lead
// to different files.
std::optional<CatalogueEntry> financeEntry(int number, const LookupNames& names) {
  const auto& table = rows();
  auto it = std::find_if(table.begin(), table.end(), [number](const Row& r) { return r.number == number; });
  if (it == table.end()) return std::nullopt;
  // The copy is what gets the completed names. The shared row must keep its bare extensions, or
  // the next look-up would no longer see the leading dot.
  CatalogueEntry e = it->entry;
  e.dbf = fileName(e.dbf, *it, names);
  // Index names follow the same rule as the table name, so table and indexes of a named row share
  // one stem. Keys and conditions are left untouched.
  for (auto& index : e.indexes) index.file = fileName(index.file, *it, names);
  return e;
}

}  // namespace zux::data
