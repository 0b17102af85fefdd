// The payments and cash module's tables: payments, cash desks and bank
// accounts, interest, settlements, document turnover with its identifiers and
// links, cash reports, operations, postings and their kinds.
#include <string>

#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"
#include "payments/turnover.hpp"

namespace zux::catalogue {

namespace {

// The $ operator looks for the kind anywhere inside the text, so the dots matter: without them
// KPKW would also match a kind PK, made of the end of one code and the start of the next.
const char* const kCashKinds = "FIELD->RODZAJ$\"KP.KW.PP.PO.IP.IW.PW.PM.SP.SO.VP.VO\"";
// The exact opposite of the condition above, with the list written out again. Change both
// together, or a document could fall into both DOKORKAS and DOKODOK, or into neither.
const char* const kNotCashKinds = ".not.FIELD->RODZAJ$\"KP.KW.PP.PO.IP.IW.PW.PM.SP.SO.VP.VO\"";
// DTOS gives year, month and day as text, so that within a customer the text order is the date
// order.
const char* const kByCustomer = "FIELD->KLIENT+DTOS(FIELD->DATA)";
// Used alone as the condition of DOKOKLIN and also joined by .and. to the kinds of DOKOMAN and
// DOKOWNN. It must therefore stay one expression that can follow .and. without brackets.
const char* const kUnsettled = "!EQ(FIELD->WARTOSC,FIELD->ROZLICZONE)";
// Keeps links of other kinds out of the two date indexes and the KOMPRAP index, while DOKOIDOD and
// DOKOIDDO hold links of every kind.
const char* const kSettlementLink = "RODZAJ=\"K\"";
// The numeric form of an identifier, 13 digits, and that of the empty one.
const int kIdDigits = 13;
// Taken through the same KONWERTID as the filled identifiers, so an empty text column and its
// numeric twin agree.
const char* const kEmptyIdNumber = "KONWERTID(REPLICATE(CHR(0),5))";

// The document kinds of the credit and the debit side; the user's own kinds of
// each side (the document turnover's lists) follow when the entry is built.
const char* const kCreditKinds = "FIELD->RODZAJ$\"FA.KF.KW.IW.PP.NW.AW.BW.FW.RD.PF.PM.SP.VP";
// Both lists stop short of their closing quote so that more kinds can be added inside the text.
// Neither is a complete condition until sideConditions has closed it.
const char* const kDebitKinds = "FIELD->RODZAJ$\"FU.FO.DO.KD.KP.IP.PO.NO.AM.BM.FP.RF.PD.PW.SO.VO";

// Runs on a fresh copy at each look-up of the document turnover, so the user's kinds are read anew
// every time. They are pasted straight after the last built-in kind with no separator added: a
// list of .XA makes the condition of DOKOMA end in SP.VP.XA and the closing quote, and an empty
// list leaves the built-in kinds alone.
void sideConditions(data::CatalogueEntry& e, const data::LookupNames&) {
  const std::string credit = payments::GETDRDMALIST();
  const std::string debit = payments::GETDRDWNLIST();
  // Starts with the quote that closes the list of kinds; the condition on the unsettled amount
  // then follows outside the text.
  const std::string open = std::string("\".and.") + kUnsettled;
  // The indexes are found by file name. Renaming one of these four in its row without renaming it
  // here would leave its condition with an open quote.
  for (data::IndexDef& ix : e.indexes) {
    if (ix.file == "DOKOMA.NTX") ix.condition += credit + "\"";
    if (ix.file == "DOKOMAN.NTX") ix.condition += credit + open;
    if (ix.file == "DOKOWN.NTX") ix.condition += debit + "\"";
    if (ix.file == "DOKOWNN.NTX") ix.condition += debit + open;
  }
}

// The currency is ZLN here, not the ZLS of the shared currency column, so that helper cannot stand
// in for it. The fill rule of CZYBANK also decides the KASABANK key: a desk 001 that gains the
// column with .F. is filed as K001, and a bank account as B001.
data::FieldTemplate cashDesks() {
  return {C("WALUTA", 3, "\"ZLN\""), L("CZYBANK", ".F."), C("KONTO", 13), C("NRRACHB", 40),
          C("NAZWA", 40),            C("KASA", 3),         L("DOMYSLNE"),  N("AUTORAPORT", 1, 0, "0"),
          L("KREDYTOWY", ".F."),     L("AKTYWNY", ".T."), C("RS_VAT", 3),  L("VAT", ".F.")};
}

// Several rules read other columns of the same record through the alias DZAP, which must stay the
// alias of row 66: the numeric identifiers come from their text columns, and KURS_ROZOD and
// KURS_ROZDO from KURSOD and KURSDO. DOKIDZAPL starts empty, so its numeric twin takes the empty
// identifier's number directly.
data::FieldTemplate documentLinks() {
  return {C("DOKIDOD", 5),
          C("DOKIDDO", 5),
          D("DATA"),
          N("WARTOSC", 17, 2),
          N("WARTOSCDO", 17, 2, "KURS_KURS(DZAP->WARTOSC, DZAP->KURSOD, DZAP->KURSDO)"),
          N("KURSOD", 15, 8, kRateOne),
          N("KURSDO", 15, 8, kRateOne),
          C("DOKIDNOTY", 5, kEmptyId),
          C("NRDOW", 6),
          C("NR_POZ", 6),
          C("RODZAJ", 1),
          C("UZ_ZMIANA", 2),
          C("RODZOP", 2),
          N("ROZNICAKUR", 17, 2, "0"),
          N("NDOKIDOD", kIdDigits, 0, "KONWERTID(DZAP->DOKIDOD)"),
          N("NDOKIDDO", kIdDigits, 0, "KONWERTID(DZAP->DOKIDDO)"),
          N("NDOKIDNOTY", kIdDigits, 0, "KONWERTID(DZAP->DOKIDNOTY)"),
          N("KURS_ROZOD", 15, 8, "DZAP->KURSOD"),
          N("KURS_ROZDO", 15, 8, "DZAP->KURSDO"),
          C("KOMPRAP", 6),
          N("KOMPRAPLP", 5),
          C("DOKIDZAPL", 5, kEmptyId),
          N("NDOKIDZAPL", kIdDigits, 0, kEmptyIdNumber),
          D("DAT_ZMIANA")};
}

// ORYG_NR takes IDENT without its first three characters: with the six characters 001007, LEN less
// 3 is 3 and the result is 007. The rule names the alias RKASOWY, which row 67 must keep.
data::FieldTemplate cashReports() {
  return {C("IDENT", 6),
          D("ODDATY"),
          D("DODATY"),
          N("BILANS", 17, 2),
          N("WINIEN", 17, 2),
          N("MA", 17, 2),
          N("BILANSS", 17, 2),
          N("WINIENS", 17, 2),
          N("MAS", 17, 2),
          C("UZ_ZAMYK", 2),
          C("UZ_KSIE", 2),
          D("DATA_K"),
          C("DZIENNIK", 3),
          N("KURS_WYPL", 16, 8, "SETRKKURS()"),
          C("UZ_ZMIANA", 2),
          D("DAT_ZMIANA"),
          C("ORYG_NR", 10, "RIGHT(RKASOWY->IDENT, (LEN(RKASOWY->IDENT) - 3))")};
}

// No column has a fill rule. RODZAJ and STRONA together make the three-character key of DERODR.
data::FieldTemplate cashKinds() {
  return {C("RODZAJ", 2), C("NAZWA", 40), C("STRONA", 1), C("TRESC", 40), C("KASA_BANK", 1), C("OPERACJA", 2)};
}

// The identifiers the document turnover gained, empty, and their numeric forms.
data::FieldTemplate turnoverIdentifiers() {
  // NDOKID is converted from the record's own DOKID, while the other two numeric columns belong to
  // identifiers that start empty and so take one fixed value.
  return {oldZlotyCurrency(),
          oldZlotyRate(),
          C("DOKIDZAL", 5, kEmptyId),
          N("NDOKID", kIdDigits, 0, "KONWERTID(DOBR->DOKID)"),
          N("NDOKIDZAL", kIdDigits, 0, kEmptyIdNumber),
          C("DOKIDMPP", 5, kEmptyId),
          N("NDOKIDMPP", kIdDigits, 0, kEmptyIdNumber)};
}

// The user's document kinds are not read when this table is built, only when number 65 is looked
// up; what is kept here is row 65 with its four side conditions still open.
const RowTable& rows() {
  static const RowTable r(Rows{
      {60, "ZA", "FAKTURYZ.DBF", kClassFolder, "06_BA6",
       {{"FAKTURZF.NTX", "FIELD->KIERUNEK+FIELD->FAKTURA+DTOS(FIELD->DATAZAP)"},
        {"FAKTURZD.NTX", "FIELD->KASA+DTOS(FIELD->DATAZAP)+FIELD->KIERUNEK+FIELD->FAKTURA"}},
       {oldZlotyCurrency(), oldZlotyRate()}},
      {58, "KA", "KASY.DBF", kClassFolder, "06_KAS", {{"KASABANK.NTX", "if(FIELD->CZYBANK,\"B\",\"K\")+FIELD->KASA"}},
       cashDesks()},
      {59, "OD", "ODSETKI.DBF", kClassFolder, "06_BA6",
       {{"ODSETKI.NTX", "DTOS(FIELD->DATAODS)+FIELD->UST_BUDZ"},
        {"ODSETKIE.NTX", "DTOS(FIELD->DATAODS)", false, "Empty(FIELD->Ust_Budz)"},
        {"ODSETKIU.NTX", "DTOS(FIELD->DATAODS)", false, "(FIELD->Ust_Budz = \"U\")"}}},
      {61, "RZ", "ROZLICZX.DBF", kClassFolder, "06_BA6",
       {{"ROZLICZX.NTX", "FIELD->KLIENT+FIELD->KIERUNEK+FIELD->FAKTURA+FIELD->RODZOBR+DTOS(FIELD->DATADOK)"}},
       {oldZlotyCurrency(), oldZlotyRate()}},
      {65, "DOBR", "DOKOBROT.DBF", kClassFolder, "06_BA6",
       {{"DOKOID.NTX", "FIELD->DOKID"},
        {"DOKOKLI.NTX", kByCustomer},
        {"DOKOKLIN.NTX", kByCustomer, false, kUnsettled},
        {"DOKORKAS.NTX", "LEFT(DTOS(FIELD->DATA),4)+FIELD->IDENT+STR(FIELD->RAPORTLP,5)", false, kCashKinds},
        {"DOKODOK.NTX", "LEFT(DTOS(FIELD->DATA),4)+FIELD->IDENT+FIELD->RODZAJ+FIELD->DOKUMENT", false, kNotCashKinds},
        {"DOKORKAD.NTX", "RK1DOBR(FIELD->DATA,FIELD->IDENT,FIELD->RODZAJ)+FIELD->DOKUMENT", false, kCashKinds},
        {"DOKOKASA.NTX", "LEFT(FIELD->IDENT,3)+LEFT(DTOS(FIELD->DATA),4)+RIGHT(FIELD->IDENT,3)+STR(FIELD->RAPORTLP,5)",
         false, kCashKinds},
        {"DOKOKDAT.NTX", "LEFT(FIELD->IDENT,3)+LEFT(DTOS(FIELD->DATA),4)+RIGHT(FIELD->IDENT,3)+DTOS(FIELD->DATA)",
         false, kCashKinds},
        {"DOKRODZ.NTX", "FIELD->KLIENT+FIELD->RODZAJ"},
        {"DOKDRD.NTX", "FIELD->RODZAJ+FIELD->DOKUMENT", false, kNotCashKinds},
        {"DOKOMA.NTX", kByCustomer, false, kCreditKinds},
        {"DOKOMAN.NTX", kByCustomer, false, kCreditKinds},
        {"DOKOWN.NTX", kByCustomer, false, kDebitKinds},
        {"DOKOWNN.NTX", kByCustomer, false, kDebitKinds},
        {"DOKODA.NTX", "LEFT(FIELD->IDENT,3)+DTOS(FIELD->DATA)", false,
         "FIELD->RODZAJ$\"KP.PO.IP.SO.VO\".and.!EQ(FIELD->WARTOSC,FIELD->DOFIFO)"}},
       turnoverIdentifiers(), sideConditions},
      {64, "IDOBR", "IDOBROT.DBF", kClassFolder, "06_BA6", {{"ID.NTX", "FIELD->DOKID"}}, {C("DOKID", 5)}},
      {66, "DZAP", "DOKZAPLA.DBF", kClassFolder, "06_BA6",
       {{"DOKOIDOD.NTX", "FIELD->DOKIDOD"},
        {"DOKOIDDO.NTX", "FIELD->DOKIDDO"},
        {"DOKOIDNO.NTX", "FIELD->DOKIDNOTY", false, "!EMPTY(FIELD->DOKIDNOTY)"},
        {"DOKIDODK.NTX", "DTOS(FIELD->DATA)+FIELD->DOKIDOD", false, kSettlementLink},
        {"DOKIDDOK.NTX", "DTOS(FIELD->DATA)+FIELD->DOKIDDO", false, kSettlementLink},
        {"DOKMPRAP.NTX", "FIELD->KOMPRAP+str(FIELD->KOMPRAPLP,5)", false, kSettlementLink}},
       documentLinks()},
      {67, "RKASOWY", "RKASOWY.DBF", kClassFolder, "06_BA6",
       {{"RKASRAPO.NTX", "LEFT(DTOS(FIELD->ODDATY),4)+FIELD->IDENT"},
        {"RKASDATA.NTX", "LEFT(DTOS(FIELD->ODDATY),4)+LEFT(FIELD->IDENT,3)+DTOS(FIELD->ODDATY)"},
        {"RKASDATN.NTX", "LEFT(DTOS(FIELD->ODDATY),4)+LEFT(FIELD->IDENT,3)+DTOS(FIELD->ODDATY)", false,
         "EMPTY(FIELD->UZ_ZAMYK)"},
        {"RKASKASA.NTX", "LEFT(FIELD->IDENT,3)+LEFT(DTOS(FIELD->ODDATY),4)+RIGHT(FIELD->IDENT,3)"},
        {"RKASORY.NTX", "LEFT(DTOS(FIELD->ODDATY),4)+FIELD->ORYG_NR"},
        {"RKASKAS1.NTX", "LEFT(FIELD->IDENT,3)+DTOS(FIELD->ODDATY)+RIGHT(FIELD->IDENT,3)"}},
       cashReports()},
      {68, "OPK", "OPERKAS.DBF", kClassFolder, "06_BA6",
       {{"OPERKAS.NTX", "FIELD->RODZAJ+if(FIELD->CZYWPLATA,'+','-')+FIELD->RODZOP"}},
       {C("RODZAJ", 1, "IIF(CZYBANK, \"B\", \"K\")")}},
      {69, "DEKR", "DEKRETY.DBF", kClassFolder, "06_BA6",
       {{"DEKRETY.NTX",
         "FIELD->RODZDEKR+left(dtos(FIELD->DATA_DOW),4)+FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,4)"},
        {"DEKRFIFO.NTX", "STR(FIELD->FIFO,12)"}}},
      {245, "DEROD", "DEROD.DBF", kClassFolder, "06_BA6", {{"DERODR.NTX", "FIELD->RODZAJ+FIELD->STRONA"}},
       cashKinds()},
      {255, "FIFO", "FIFO.DBF", kClassFolder, "06_BA6",
       {{"FIFOWYPL.NTX", "FIELD->WYPLID"}, {"FIFOWPL.NTX", "FIELD->WPLID"}}},
  });
  return r;
}

}  // namespace

// A number without a row gives nothing. The names are passed on for a row's completing function,
// and the only one in this table, that of row 65, does not use them.
std::optional<data::CatalogueEntry> TA_ZAPLATY(int number, const data::LookupNames& names) {
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
