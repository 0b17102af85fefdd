/*
 * Holds the expected values that the catalogue and creation tests compare against, written as
 * compact text. Each row of cases() pairs a catalogue number with what its entry must hold and,
 * where a builder is given, with the structure it must make from sampleWidths(). Those structures
 * already contain the sample widths, so changing a width means changing the strings too. Columns
 * are separated by "|" and indexes by ";", as the render functions write them, and whole texts are
 * compared, so order and spacing count.
 */
#pragma once
// The finance tables as their descriptions give them, typed by hand: catalogue
// row, structure as created (with the widths below), minimum field list, index
// files and the creation routine.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/catalogue.hpp"
#include "data/structures.hpp"
#include "data/widths.hpp"

namespace zux::data::test {

// Distinct widths, so that a field taking the wrong variable shows.
inline Widths sampleWidths() {
  // The values also differ from the fixed widths in the field lists: FAKTURA is 15 here against 14
  // there, DOSTAWA 16 against 14, TRESC 31 against 30, NRDOW 11 against 10. A builder that took a
  // width from the field list would therefore fail its comparison.
  Widths w;
  w[Width::D] = 11;
  w[Width::F] = 15;
  // Every structure with a DOSTAWA column depends on this one; finance_tables_test sets it to 0
  // and expects those structures to come back empty.
  w[Width::DOST] = 16;
  w[Width::K] = 12;
  w[Width::K4] = 9;
  w[Width::K5] = 8;
  // STRUC_KODY needs this width, which shows up there as NRKODU C5; with 0 it returns an empty
  // structure.
  w[Width::KD] = 5;
  w[Width::N] = 41;
  w[Width::T] = 31;
  w[Width::WBO] = 18;
  w[Width::DA] = 50;
  w[Width::W] = 18;
  w[Width::GR] = 3;
  w[Width::NR] = 7;
  w[Width::ST] = 1;
  w[Width::RM] = 6;
  w[Width::MM] = 2;
  w[Width::TS] = 1;
  w[Width::ZB] = 8;
  w[Width::RO] = 1;
  return w;
}

// "|P01 T|Q01 T|P02 T..." for i = from..to: the pattern with %02d or %d replaced.
inline std::string seq(const char* pattern, int from, int to) {
  // Each pass appends one expansion, so a pattern brings its own leading "|" and can follow a
  // column list directly. "|WN%02d N17.2|MA%02d N17.2" from 1 to 13 gives WN01, MA01, WN02, MA02
  // and so on up to MA13. When to is below from, the result is empty.
  std::string out;
  for (int i = from; i <= to; ++i) {
    // One expansion must stay within 255 characters, because snprintf cuts off the rest. The limit
    // holds for each pass, not for the whole result.
    char buf[256];
    // The number is passed three times to serve patterns with up to three conversions, such as
    // "|WEJ%d C60|IND%d C60|REL%d C60". Arguments left over are ignored, but a fourth conversion
    // would read one that was never passed.
    std::snprintf(buf, sizeof buf, pattern, i, i, i);
    out += buf;
  }
  return out;
}

// Shared by OBRMC and OBRROCZ. "C(KONTO)" takes the width of the table's own KONTO field instead
// of a number. DAT_ZMIANA stands here but not in the structures those two are created with, so the
// creation test adds it to its copy before building the indexes.
inline const std::string kPostTemplate =
    "WARTOSC N17.2|DATA_K D8|NR_UZYTK C2|FAKTURA C14|DOSTAWA C14|TRESC C30|NR_POZ N6|KOL_POZ N4|"
    "DATA_DOW D8|DZIENNIK C3|LP C6|NRDOW C10|DATA_OP D8|KONTOP C(KONTO)|DAT_ZMIANA D8";
// Three pairs of indexes, each by KONTO and then by upper-case NAZWA: over all records, over those
// whose POZABILANS is not "T", and over those where it is. What follows " FOR " is the condition,
// which the first pair lacks.
inline const std::string kKsoIndexes =
    "KSO.NTX=FIELD->KONTO;KSON.NTX=UPPER(FIELD->NAZWA);"
    "KSOB.NTX=FIELD->KONTO FOR FIELD->POZABILANS<>\"T\";"
    "KSONB.NTX=UPPER(FIELD->NAZWA) FOR FIELD->POZABILANS<>\"T\";"
    "KSOP.NTX=FIELD->KONTO FOR FIELD->POZABILANS=\"T\";"
    "KSONP.NTX=UPPER(FIELD->NAZWA) FOR FIELD->POZABILANS=\"T\"";
// Here all the MA columns come before the WN columns, while the created structure alternates them.
// The widths differ as well, NAZWA1 being C45 here and C35 there. Both texts are checked
// separately, so they must not be brought into line with each other.
inline const std::string kKsoTemplate = "BOMA N17.2|BOWN N17.2" + seq("|MA%02d N17.2", 1, 13) + seq("|WN%02d N17.2", 1, 13) +
                                 "|NAZWA1 C45|NAZWA2 C45|NAZWA3 C45|KOD_POCZ C10|MIASTO C20|ULICA C50|POZABILANS C1";
// KONTO C12, NAZWA C41 and the N18.3 amounts carry sample widths. BOWN comes before BOMA, the
// reverse of the field list above.
inline const std::string kKsoStructure = "KONTO C12|NAZWA C41|BOWN N18.3|BOMA N18.3" + seq("|WN%02d N18.3|MA%02d N18.3", 1, 13) +
                                  "|NAZWA1 C35|NAZWA2 C35|NAZWA3 C35|KOD_POCZ C10|MIASTO C20|ULICA C50|POZABILANS C1";
// Used by entries 256 to 258, which have no builder and differ only in number, alias and file
// names.
inline const std::string kStatementTemplate =
    "DZIAL C2|NR C3|NAZWA C40|KWOTAA N17.2|KWOTAB N17.2|DEFA C30|DEFB C30|DATA D8|LOG L1|OPIS M10";
// DTOS writes a date as year, month and day, so the records of one KONTO and MM sort by time.
// These keys are plain char pointers, which is why the rows that join them start from a
// std::string.
inline const char* const kPostKey1 = "FIELD->KONTO+FIELD->MM+DTOS(FIELD->DATA_K)+FIELD->DZIENNIK+FIELD->LP";
// The lower-case str is part of the expected text and has to stay. STR pads with leading blanks to
// a fixed length, so number 9 sorts before 10 inside a character key.
inline const char* const kPostKey2 = "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,4)";
inline const char* const kPostKey3 = "FIELD->MM+FIELD->DZIENNIK+FIELD->LP+STR(FIELD->KOL_POZ,4)";

// The rows fill this struct by position, so inserting or reordering members means changing every
// row. The last two members have defaults, which lets a row without a creation routine end at its
// indexes.
struct Case {
  // The number is what identifies a row. Aliases and file names repeat: DOWOD and PACZKA each
  // stand in two rows, and so does KSO.DBF.
  int number;
  const char* alias;
  const char* dbf;
  const char* folderVar;
  const char* defaultFolder;
  const char* cls;
  std::function<Structure(const Widths&)> build;  // null: the table has no structure builder
  // Compared with the builder's result and, for rows with a creation call, with the file written
  // to disk. It stays empty and unread when build is null.
  std::string structure;
  // Always compared, so an empty text states that the entry has no minimum fields.
  std::string fields;
  std::string indexes;
  // The creation routine as called from evaluated code ("" when the table has
  // none) and the folder it creates the table in: "BA1\\", "DO1\\" (the year's
  // folders of those classes), "PACZ\\" (the package folder given), "WORK" (this
  // process's own folder) or "" (current).
  std::string create = "";
  // Read only when create is set. The creation test turns the backslashes into slashes and looks
  // below its temporary folder, so "BA1\\" with DEFPLK.DBF means BA1/DEFPLK.DBF there.
  std::string createdIn = "";
};

// Each call builds a new vector. A new row also needs its number in the list that
// OnlyTheFinanceNumbersAreFinanceEntries expects, and a row with a creation call raises the count
// of 20 that the creation test checks.
inline std::vector<Case> cases() {
  // The two tables share these opening columns but not the next two: OBRMC has TRANS before TRESC,
  // OBRROCZ has TRESC before TRANS. The trailing "|" is needed because those pieces start without
  // one.
  const std::string om = "FAKTURA C15|DOSTAWA C16|KONTO C12|MM C2|NRDOW C11|STR C1|";
  const std::string omTail =
      "WARTOSC N18.3|DATA_K D8|NR_UZYTK C2|NR_POZ N6|KOL_POZ N4|DATA_DOW D8|DZIENNIK C3|LP C6|DATA_OP D8|KONTOP C12";
  // Rows 140 and 144 expect the name BILANS in their files, 141 and 142 expect AMORT, so they
  // match only when the lookup is given those names. None of them has a creation call, which lets
  // the creation test look its entries up with empty names. Rows 131 and 145 describe the same
  // KSO.DBF, and only 131 carries the call that creates it.
  return {
      {117, "RDZN", "RDZIENN.DBF", "DIR_KSO", "\\RV\\FK\\", "01_BA1", nullptr, "",
       "DZIENNIK C3|UZYTK C45|NAZWAD C20" + seq("|MIESWN%02d N17.2|MIESMA%02d N17.2", 1, 14),
       "RDZIEN1.NTX=FIELD->DZIENNIK;RDZIEN2.NTX=FIELD->NAZWAD"},
      {118, "GROSZKSO", "GROSZKSO.DBF", "DIR_KSO", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_GKSO(w); },
       "KONTO C12|NAZWA C41|STBOWN N18.2|STBOMA N18.2|BOWN N18.2|BOMA N18.2", "", "GROSZKSO.NTX=FIELD->KONTO"},
      {119, "GROSZROZ", "GROSZROZ.DBF", "DIR_ROZL", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_GROZ(w); },
       "FAKTURA C15|KONTO C12|NRDOW C11|RRMM C6|STR C1|TRESC C31|STWARTOSC N18.2|WARTOSC N18.2", "",
       "GROSZROZ.NTX=FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW"},
      {120, "ATRYB", "ATRYB.DBF", "DIR_KSO", "\\RV\\FK\\", "01_RA1", nullptr, "", "ATR C20", ""},
      {121, "BLPOL", "BLPOL.DBF", "", ".\\", "", [](auto& w) { return STRUC_BLPOL(w); },
       "NRDOW C11|WARTOSCWN N18.3|WARTOSCMA N18.3|KONTO C12|DZIENNIK C3|NR_POZ N6|DATA_DD C1|POZOS C1|PATH C40|"
       "ID_PACZ C12",
       "", "BLPOL.NTX=FIELD->PATH+FIELD->KONTO+FIELD->NRDOW;BLPOL1.NTX=FIELD->PATH+FIELD->NRDOW+FIELD->DZIENNIK",
       "CREATE_BLPOL(\"PACZ\\\")", "PACZ\\"},
      {122, "DEFPLK", "DEFPLK.DBF", "DIR_KSO", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_DEFP(w); },
       "KONTO C12|NAZWA C41|SKROT C8|STRUKT C16", "TYP_K C1|POZABILANS C1|KOSZT C1",
       "DEFPLK1.NTX=FIELD->KONTO;DEFPLK2.NTX=UPPER(FIELD->NAZWA)",
       "CREATE_DEFP()", "BA1\\"},
      {123, "DOWOD", "DOW_KBO.DBF", "DIR_PACZ", "\\RV\\FK\\", "01_DO1", [](auto& w) { return STRUC_KBODOW(w); },
       "NRDOW C11|DATA_K D8|NR_UZYTK C2", "DATA_K D8|NR_UZYTK C2", "DOW_KBO.NTX=FIELD->NRDOW",
       "CREATE_KBODOW()", "DO1\\"},
      {124, "DOWOD", "DOW_PK.DBF", "DIR_PACZ", "\\RV\\FK\\", "", [](auto& w) { return STRUC_PKDOW(w); },
       "NRDOW C11|DATA_K D8|NR_UZYTK C2|DZIENNIK C3|DATA_DOW D8", "DATA_K D8|NR_UZYTK C2|DZIENNIK C3|DATA_DOW D8",
       "DOW_PK.NTX=FIELD->NRDOW",
       "CREATE_PKDOW(\"PACZ\\\")", "PACZ\\"},
      {125, "WZOR", "FKWZOR.DBF", "DIRSYS", "\\RV\\FK\\", "00_FIN", nullptr, "",
       "WARTOSC N17.2|WARTOSCMA N17.2|WARTOSCWN N17.2|BOMA N17.2|BOWN N17.2|DATA_K D8|NR_UZYTK C2|TRESC C30|"
       "FAKTURA C14|DOSTAWA C14|DATA_DOW D8|DZIENNIK C3|DATA_OP D8|KONTO4 C(KONTO)|NR_POZ N6|KOL_POZ N4|RODZ_POZ C1|"
       "LP C6|NRDOW C10|NAZWAD C20" +
           seq("|WN%02d N17.2|MA%02d N17.2", 1, 13) +
           "|WEJ C60|WEJI C60|POLKMIES C30|POLAMIES C30|PRZYROST C1|WYJ C60|KOM C1" + seq("|WEJ%d C60", 1, 7) +
           seq("|IND%d C60", 1, 7) + seq("|REL%d C60", 1, 7) + "|GR C3|WAR1 C255|WAR2 C255|UWAGI C255|NR C2" +
           seq("|A%d C255", 1, 12) + "|OPIS_M C40",
       ""},
      {126, "FROB", "FROB.DBF", "", ".\\", "", [](auto& w) { return STRUC_FROB(w); }, "KONTO C12|NRDOW C11", "",
       "FROB.NTX=FIELD->KONTO",
       "CREATE_FROB()", "WORK"},
      {128, "KONTAP", "KONTAP.DBF", "DIR_KONP", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_KONP(w); },
       "KONTO C12|KONTO1 C12", "", "KONTAP.NTX=FIELD->KONTO",
       "CREATE_KONP()", "BA1\\"},
      {129, "PACZKA", "KORBO.DBF", "DIR_PACZ", "\\RV\\FK\\", "01_DO1", [](auto& w) { return STRUC_KORBO(false, w); },
       "NRDOW C11|KONTO C12|STR C1|WARTOSC N18.3|FAKTURA C15|DOSTAWA C16|TRESC C31|DATA_K D8|NR_UZYTK C2",
       "WARTOSC N17.2|DATA_K D8|NR_UZYTK C2|FAKTURA C14|DOSTAWA C14|TRESC C30|DATA_DOW D8|DZIENNIK C3|DATA_OP D8|"
       "KONTO4 C13|NR_POZ N6|KOL_POZ N4|RODZ_POZ C1",
       "KORBO.NTX=FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4);KORBO1.NTX=FIELD->KONTO",
       "CREATE_KORBO()", "DO1\\"},
      {130, "KOSZTY", "KOSZTY.DBF", "DIR_KOSZ", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_KOSZ(w); },
       "KONTO4 C9|KONTO5 C8|WARTOSC N18.3|MM C2|DZIENNIK C3",
       "WARTOSC N17.2|KONTO4 C13|KONTO5 C13|DZIENNIK C3|LP C6|DATA_K D8|NR_UZYTK C2|FAKTURA C14|DOSTAWA C14|"
       "TRESC C30|NR_POZ N6|KOL_POZ N4|DATA_DOW D8|NRDOW C10|DATA_OP D8|DAT_ZMIANA D8",
       "KOSZTY.NTX=FIELD->KONTO4+FIELD->KONTO5+FIELD->MM",
       "CREATE_KOSZ()", "BA1\\"},
      {131, "KSO", "KSO.DBF", "DIR_KSO", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_KSO(w); }, kKsoStructure,
       kKsoTemplate, kKsoIndexes,
       "CREATE_KSO()", "BA1\\"},
      {132, "NOWEKONT", "NOWEKONT.DBF", "DIR_KSO", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_NOWEKONT(w); },
       "KONTO C12", "", "NOWEKONT.NTX=FIELD->KONTO",
       "CREATE_NOWEKONT()", "BA1\\"},
      {133, "OBRMC", "OBRMC.DBF", "DIR_OBRM", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_OM(w); },
       om + "TRANS C1|TRESC C31|" + omTail, kPostTemplate,
       std::string("OBRMC.NTX=") + kPostKey1 + ";OBRMC1.NTX=" + kPostKey2 + ";OBRMC2.NTX=" + kPostKey3,
       "CREATE_OM()", "BA1\\"},
      {134, "OBRROCZ", "OBRROCZ.DBF", "DIR_OBRR", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_OR(w); },
       om + "TRESC C31|TRANS C1|" + omTail, kPostTemplate,
       std::string("OBRROCZ.NTX=") + kPostKey1 + ";OBRROCZ1.NTX=" + kPostKey2 + ";OBRROCZ2.NTX=" + kPostKey3 +
           ";OBRROCZ3.NTX=FIELD->DZIENNIK+FIELD->MM+FIELD->LP+STR(FIELD->KOL_POZ,4)",
       "CREATE_OR()", "BA1\\"},
      {135, "PACZKA", "PACZKA.DBF", "DIR_PACZ", "\\RV\\FK\\", "", [](auto& w) { return STRUC_PACZ(false, w); },
       "NRDOW C11|KONTO C12|STR C1|WARTOSC N18.3|FAKTURA C15|TRESC C31|DATA_K D8|NR_UZYTK C2|DATA_DOW D8|"
       "DZIENNIK C3|DATA_OP D8|KONTO4 C12|NR_POZ N6|KOL_POZ N4|RODZ_POZ C1|KOL_POZP N4|DOSTAWA C16|DAT_ZMIANA D8",
       "WARTOSC N17.2|DATA_K D8|NR_UZYTK C2|TRESC C30|DATA_DOW D8|DZIENNIK C3|DATA_OP D8|KONTO4 C(KONTO)|NR_POZ N6|"
       "KOL_POZ N4|NRDOW C10|RODZ_POZ C1|KOL_POZP N4|DOSTAWA C14|DAT_ZMIANA D8",
       "PACZKA.NTX=FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4);PACZKA1.NTX=FIELD->KONTO;"
       "PACZKA2.NTX=DTOS(FIELD->DATA_DOW)+FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4);"
       "PACZKA3.NTX=DTOS(FIELD->DATA_K)  +FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)",
       "CREATE_PACZ(\"PACZ\\\")", "PACZ\\"},
      {136, "PP", "PPK.DBF", "DIR_PACZ", "\\RV\\FK\\", "01_BA1", nullptr, "",
       "TYPE C5|NAME C40|PATH C40|MUST C1|DEFAULT C1",
       "PPK.NTX=UPPER(FIELD->TYPE)+UPPER(FIELD->NAME)"},
      {137, "ROBMC", "ROBMC.DBF", "", ".\\", "", [](auto& w) { return STRUC_RMC(false, w); },
       "FAKTURA C15|DOSTAWA C16|KONTO C12|KONTO4 C9|MM C2|NRDOW C11|STR C1|TRANS C1|TRESC C31|WARTOSC N17.2|"
       "DATA_K D8|NR_UZYTK C2|NR_POZ N6|KOL_POZ N4|DATA_DOW D8|DZIENNIK C3|LP C6|DATA_OP D8|RODZ_POZ C1|"
       "KOL_POZP N4|KONTOP C12|DAT_ZMIANA D8",
       "", "ROBMC.NTX=FIELD->KONTO+FIELD->NRDOW",
       "CREATE_RMC(.F.)", "WORK"},
      {138, "ROZLICZ", "ROZLICZ.DBF", "DIR_ROZL", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_ROZL(w); },
       "FAKTURA C15|DOSTAWA C16|KONTO C12|NRDOW C11|RRMM C6|STR C1|TRESC C31|WARTOSC N18.3|DATA_K D8|NR_UZYTK C2|"
       "DZIENNIK C3|LP C6|DATA_OP D8|DATA_DOW D8",
       "WARTOSC N17.2|FAKTURA C14|DOSTAWA C14|RRMM C6|DATA_K D8|NR_UZYTK C2|TRESC C30|DZIENNIK C3|LP C6|NRDOW C10|"
       "DATA_OP D8|DATA_DOW D8|DAT_ZMIANA D8",
       "ROZLICZ.NTX=FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW",
       "CREATE_ROZL()", "BA1\\"},
      {139, "RRR", "RRR.DBF", "", ".\\", "", [](auto& w) { return STRUC_RRR(w); }, "KONTO C12|FAKTURA C15", "", "",
       "CREATE_RRR()", "WORK"},
      {140, "GENRAP", "BILANS.RIF", "DIR_GRAP", "\\RV\\FK\\", "01_RA1", nullptr, "", "LP N4",
       "BILANS.RX1=LP;BILANS.RX2=MNEMONIK;BILANS.RX3=(STRONA*1000000)+(WIERSZ*1000)+KOLUMNA"},
      {141, "ALG", "AMORT.ALG", "DIRSYS", "\\RV\\FK\\", "01_RA5", nullptr, "",
       "GR C3|WAR1 C255|WAR2 C255|WAR3 C255|UWAGI C255|NR C2" + seq("|A%d C255", 1, 12) + "|LP C6|ZERO L1",
       "AMORT.NTX=FIELD->LP"},
      {142, "ALGWZO", "ALG.WZO", "DIRSYS", "\\RV\\FK\\", "01_RA5", nullptr, "", "LP C6|ZERO L1",
       "AMORT.NTX=FIELD->LP"},
      {143, "PAR", "PAR.WZO", "DIRSYS", "\\RV\\FK\\", "01_RA5", nullptr, "",
       "NAZWA C8|WEJ C60|WEJI C60|POLKMIES C30|POLAMIES C30|PRZYROST C1|WYJ C60|KOM C1" + seq("|WEJ%d C60", 1, 4) +
           seq("|IND%d C60", 1, 4) + seq("|REL%d C60", 1, 4) + "|ZERO L1" +
           seq("|WEJ%d C60|IND%d C60|REL%d C60", 5, 7) + "|OPIS_M C40|DEFAULT C1",
       ""},
      {144, "RAP", "BILANS.EDY", "DIR_GRAP", "\\RV\\FK\\", "01_RA1", nullptr, "", "", "BILANS.EX1=NR"},
      {145, "NOWEKSO", "KSO.DBF", "DIR_KSO", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_KSO(w); },
       kKsoStructure, kKsoTemplate, kKsoIndexes},
      {146, "ROBFK", "ROBFK.DBF", "", ".\\", "", [](auto& w) { return STRUC_ROBFK(w); },
       "KONTO C12|WARTOSCWN N18.3|WARTOSCMA N18.3", "", "",
       "CREATE_ROBFK()", ""},
      {147, "SLOWNIKI", "SLOWNIKI.DBF", "DIR_KSO", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_SLOW(w); },
       "IDENT C10|SUBKONTO C10" + seq("|OPIS%d C30", 1, 5), "IDENT C10|SUBKONTO C10" + seq("|OPIS%d C30", 1, 5),
       "SLOWNIK1.NTX=UPPER(FIELD->IDENT)+FIELD->SUBKONTO;SLOWNIK2.NTX=UPPER(FIELD->IDENT)+UPPER(FIELD->OPIS1)",
       "CREATE_SLOW()", "BA1\\"},
      {148, "SLOWDEF", "SLOWDEF.DBF", "DIR_KSO", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_SDEF(w); },
       "IDENT C10|SLOWNIK C8|NAZWAS C41|DLUG N2|NAZSUB C30" + seq("|POLE%d C30|NAGL%d C15", 1, 5),
       "IDENT C10|SLOWNIK C8|NAZWAS C40|DLUG N2|NAZSUB C30" + seq("|POLE%d C30|NAGL%d C15", 1, 5),
       "SLOWDEF1.NTX=UPPER(FIELD->IDENT);SLOWDEF2.NTX=UPPER(FIELD->SLOWNIK)",
       "CREATE_FS()", "BA1\\"},
      {149, "SLOWSPEC", "SLOWSPEC.DBF", "DIR_KSO", "\\RV\\FK\\", "01_BA1", [](auto& w) { return STRUC_SSPE(w); },
       "SYNT C4|SLOWNIK C8|POZPOCZ N2|DLUG N2|JESTS L1|KONTROLA L1",
       "SYNT C4|SLOWNIK C8|POZPOCZ N2|DLUG N2|JESTS L1|KONTROLA L1",
       "SLOWSPE1.NTX=FIELD->SYNT+STR(FIELD->POZPOCZ,2,0);SLOWSPE2.NTX=UPPER(FIELD->SLOWNIK)",
       "CREATE_SS()", "BA1\\"},
      {231, "PLANB", "PLANB.DBF", "DIR_PLANB", "\\RV\\FK\\", "01_BA1", nullptr, "",
       "WARTOSC N17.2|KONTO C13|ZADANIE C3", "PLANB.NTX=FIELD->KONTO"},
      {256, "SFJMI", "SFJMI.DBF", "", "", "01_RA1", nullptr, "", kStatementTemplate,
       "SFJMI.NTX=FIELD->NAZWA;SFJMIPR.NTX=FIELD->DZIAL+FIELD->NR"},
      {257, "SFJMA", "SFJMA.DBF", "", "", "01_RA1", nullptr, "", kStatementTemplate,
       "SFJMA.NTX=FIELD->NAZWA;SFJMAPR.NTX=FIELD->DZIAL+FIELD->NR"},
      {258, "SFJIN", "SFJIN.DBF", "", "", "01_RA1", nullptr, "", kStatementTemplate,
       "SFJIN.NTX=FIELD->NAZWA;SFJINPR.NTX=FIELD->DZIAL+FIELD->NR"},
  };
}

}  // namespace zux::data::test
