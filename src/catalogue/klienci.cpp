// The customer module's tables: customers and their contacts, discounts,
// promotions, countries and postcodes, and the customers' bank accounts.
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

// The customers table as this program opens it (the settlement register, the
// counterparty copy, the mail sender and the cash documents).
data::FieldTemplate customers() {
  // Several fills depend on other data. NRRACHBANK is looked up from the record's KONTO, DNDLUGK
  // starts as a copy of DNDLUG, and WALUTA comes from WALKL(), which reads the settings file once
  // per rewrite and gives an empty text when no currency is set there. DOROZRACH starts as true,
  // so filled records enter KLIROZR.NTX, whose condition is that column. CENAM here is a two-digit
  // number filled with 0, not the price column of the same name in discounts().
  return {C("PESEL", 11),
          C("REGON", 9),
          C("NIP", 14),
          C("ROZRACH", 1),
          C("UWAGI", 30),
          C("NUMER_K", 13),
          N("KREDYTNA", 17, 2),
          N("KREDYTZO", 17, 2),
          L("DOSTAWCA"),
          L("ODBIORCA"),
          C("KLRODZAJ", 1),
          C("TELEFON", 40),
          C("NRRACHBANK", 80, "SEEKACCOUNT(KONTO)[1]"),
          C("KONTO", 80),
          C("KOD_RAB", 2),
          C("BEZFAK", 1),
          C("GMINA", 20),
          C("POWIAT", 30),
          C("TELEX", 50),
          C("WWW", 40),
          L("OSWODB"),
          D("OSWDATA"),
          D("OSWDATADO"),
          L("PFRON"),
          D("PFRDATA"),
          D("PFRDATADO"),
          L("PCHRON"),
          C("FORMAZAP", 3),
          L("DOROZRACH", ".T."),
          C("CENTRALA", 15),
          C("TEAM", 10),
          C("MIASTO", 25),
          C("AW_KODPOCZ", 10),
          C("AW_MIASTO", 25),
          C("AW_ULICA", 50),
          C("KRAJ", 20, "\"POLSKA\""),
          C("WALUTA", 3, "WALKL()"),
          C("UWAGI_SK", 53),
          N("DNDLUG", 3),
          C("UE_KRAJ", 2),
          N("DNDLUGK", 3, 0, "DNDLUG"),
          D("DATAPOCZ"),
          L("ZGODA"),
          C("NR_UZYTK1", 2),
          L("CENANAWZ", ".T."),
          C("RODZCENY", 1),
          C("BANKFA", 3),
          C("FORMFA", 12),
          N("NKOPIE", 2),
          D("KONC1OD"),
          D("KONC1DO"),
          D("KONC2OD"),
          D("KONC2DO"),
          D("KONC3OD"),
          D("KONC3DO"),
          D("KONC4OD"),
          D("KONC4DO"),
          C("ILN", 13),
          C("SPRZAM", 1),
          C("DOD", 1),
          C("OPKWP", 2),
          C("OPKWY", 2),
          C("OPBWP", 2),
          C("OPBWY", 2),
          C("RODZFA", 2),
          C("RODZDO", 2),
          C("CENAPOD", 1, "\"T\""),
          C("EXPORT", 1, kNo),
          N("CENAM", 2, 0, "0"),
          D("FAKELOD"),
          D("FAKELDO"),
          L("DOAKCW"),
          C("ZWAKCW", 1),
          C("NAZWA1", 45),
          C("NAZWA2", 45),
          C("NAZWA3", 45),
          C("KONC1", 10),
          C("KONC2", 10),
          C("KONC3", 10),
          C("KONC4", 10),
          C("SRTRAN", 3),
          L("MKASOWA"),
          D("DATZGO"),
          C("NRDOWOS", 10),
          C("OSWUWAGI", 14),
          L("JPK_TP")};
}

// A discount per price kind: the record's discount in the column of its own
// price kind (kind 4 also takes kind 5), 0 in the others. The columns are as
// wide as the item cards' prices.
data::FieldTemplate discounts() {
  // Number 5 has no row because RABKL(4) already accepts its letter. With the default letters, a
  // record with CENA "U" and RABAT 10 gets 10 in CENAD, since "U" is the letter of kind 5, and 0
  // in the other four columns. A CENA that matches no letter leaves all five at 0. Adding a row
  // for 5 would store the same discount twice.
  static const struct {
    const char* field;
    const char* fill;
  } kinds[] = {{"CENAZA", "IIF(RABKL(1), RABAT, 0)"},
               {"CENAHB", "IIF(RABKL(2), RABAT, 0)"},
               {"CENAH", "IIF(RABKL(3), RABAT, 0)"},
               {"CENAD", "IIF(RABKL(4), RABAT, 0)"},
               {"CENAM", "IIF(RABKL(6), RABAT, 0)"}};
  // Starts empty and takes the columns in the order of the list above, so that list also sets the
  // order of the template.
  data::FieldTemplate t;
  // Width 17 includes the point and two decimals, which leaves fourteen digits before it. The
  // pointers in k refer to string literals, so they outlive both the loop and the template built
  // here.
  for (const auto& k : kinds) t.push_back(N(k.field, 17, 2, k.fill));
  // Returned by value: the caller gets its own list, and nothing in it refers to the local
  // variable.
  return t;
}

// Shares its name with the function of the payroll tables without a clash, since both stand in
// unnamed namespaces. A row added here is therefore found through TA_KLIENCI and not through the
// other module's lookup.
const RowTable& rows() {
  // Keys and conditions are texts for the evaluator. KLNIP.NTX uses cyfry(), which moves the
  // digits to the front and pads with blanks to the old length, so "123-456-78-90" in the
  // 14-character NIP gives "1234567890" and four blanks: the key keeps its width and punctuation
  // does not affect a search. PROM_KLB.NTX takes the records without a customer and PROM_KLK.NTX
  // those without a BRANZA, while PROM_KL.NTX has no condition. In rows 29 and 55 the filled
  // KIERUNEK leads the keys, so its default decides where older records sort.
  static const RowTable r(Rows{
      {33, "KL", "KLIENCI.DBF", kClassFolder, "04_BA0",
       {{"KLIENCIK.NTX", "FIELD->KLIENT"},
        {"KLIENCIM.NTX", "FIELD->MIASTO+FIELD->KLIENT"},
        {"KLDOSTAW.NTX", "FIELD->KLIENT", false, "FIELD->DOSTAWCA"},
        {"KLODBIOR.NTX", "FIELD->KLIENT", false, "FIELD->ODBIORCA"},
        {"KLRODZAJ.NTX", "FIELD->KLRODZAJ+FIELD->KLIENT", false, "!EMPTY(FIELD->KLRODZAJ)"},
        {"KLNIP.NTX", "cyfry(FIELD->NIP)"},
        {"KLNRKONT.NTX", "FIELD->NUMER_K"},
        {"KLIROZR.NTX", "FIELD->KLIENT", false, "FIELD->DOROZRACH"},
        {"KLFILIE.NTX", "FIELD->CENTRALA+FIELD->TEAM+FIELD->KLIENT", false, "!EMPTY(FIELD->CENTRALA)"},
        {"KLOPIEKUN.NTX", "FIELD->TEAM+FIELD->KLIENT"},
        {"KLNRRB1.NTX", "cyfry(FIELD->NRRACHBANK)"}},
       customers()},
      {63, "KLR", "KLRODZAJ.DBF", kClassFolder, "04_BA0",
       {{"KLRRODZA.NTX", "FIELD->KLRODZAJ"}, {"KLRNAZWA.NTX", "FIELD->NAZWA"}}},
      {34, "RO", "ROZMOW1.DBF", kClassFolder, "04_BA1",
       {{"ROZMOW1.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA)+FIELD->CZAS)"}}},
      {35, "HI", "HISTOR1.DBF", kClassFolder, "04_BA1", {{"HISTOR1.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA))"}}},
      {302, "PROJ", "PROJEKTY.DBF", kClassFolder, "04_BA1",
       {{"PROJEKTY.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA))", false, "FIELD->AKTYWNY"},
        {"PROJEKTW.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA))"}}},
      {303, "SNIP", "SNIP.DBF", kClassFolder, "04_BA1",
       {{"SNIP.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA))+DESCEND(FIELD->CZAS)"}},
       {L("BAZA", ".T.")}},
      {305, "SBL", "SBL.DBF", kClassFolder, "04_BA1",
       {{"SBL.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATA))+DESCEND(FIELD->CZAS)"}}},
      {50, "BRANZE", "BRANZE.DBF", kClassFolder, "08_KBR", {{"BRANZE.NTX", "FIELD->BRANZA"}}},
      {51, "KC_KLI", "KC_KLI.DBF", kClassFolder, "06_DO1",
       {{"KC_KLIK.NTX", "FIELD->KLIENT+FIELD->SWW"}, {"KC_KLII.NTX", "FIELD->SWW+FIELD->KLIENT"}},
       {oldZlotyCurrency(), oldZlotyRate()}},
      {216, "KL_CEN", "KL_CEN.DBF", kClassFolder, "06_DO1",
       {{"KL_CENK.NTX", "FIELD->KLIENT+FIELD->INDEKS"}, {"KL_CENI.NTX", "FIELD->INDEKS+FIELD->KLIENT"}}},
      {28, "KL_RAB", "KL_RAB.DBF", kClassFolder, "06_DO1", {{"KL_RABK.NTX", "FIELD->KLIENT+FIELD->INDEKS"}},
       discounts()},
      {238, "PROM", "PROMOCJE.DBF", kClassFolder, "06_DO1",
       {{"PROM.NTX", "FIELD->SYMBOL"},
        {"PROMD1.NTX", "DTOS(FIELD->DATA_OD)"},
        {"PROMD2.NTX", "DTOS(FIELD->DATA_DO)"}}},
      {239, "PROMK", "PROM_KL.DBF", kClassFolder, "06_DO1",
       {{"PROM_KLB.NTX", "FIELD->SYMBOL+FIELD->BRANZA", false, "empty(FIELD->KLIENT)"},
        {"PROM_KLK.NTX", "FIELD->SYMBOL+FIELD->KLIENT", false, "empty(FIELD->BRANZA)"},
        {"PROM_KL.NTX", "FIELD->KLIENT+FIELD->BRANZA+DTOS(FIELD->DATA_DO)"}}},
      {240, "PROMP", "PROM_KC.DBF", kClassFolder, "06_DO1",
       {{"PROM_KCR.NTX", "FIELD->SYMBOL+FIELD->RODZT", false, "empty(FIELD->INDEKS)"},
        {"PROM_KCI.NTX", "FIELD->SYMBOL+FIELD->INDEKS", false, "empty(FIELD->RODZT )"},
        {"PROM_KC.NTX", "FIELD->INDEKS+FIELD->RODZT"}}},
      {214, "KRABATK", "KRABATK.DBF", kClassFolder, "04_BA0", {{"KRABATK.NTX", "FIELD->KOD"}}, {C("WSK", 1, kNo)}},
      {29, "KLIMIT", "KLIMIT.DBF", kClassFolder, "06_DO1",
       {{"KLIMIT.NTX", "FIELD->KIERUNEK+FIELD->KLIENT+FIELD->FORMAZAP"}},
       {C("KIERUNEK", 1, kNo)}},
      {55, "REKLAM", "REKLAM.DBF", kClassFolder, "04_BA1",
       {{"REKLAMD.NTX", "FIELD->KIERUNEK+FIELD->KLIENT+DTOS(FIELD->DATA)"},
        {"REKLAMF.NTX", "FIELD->KIERUNEK+FIELD->KLIENT+FIELD->FAKTURA+DTOS(FIELD->DATA)"},
        {"REKLAMU.NTX", "FIELD->KIERUNEK+FIELD->KLIENT+FIELD->UMOWA+DTOS(FIELD->DATA)"}},
       {C("KIERUNEK", 1, kNo)}},
      {17, "KLOS", "KLOSOBY.DBF", kClassFolder, "04_BA0", {{"KLOSOBY.NTX", "FIELD->KLIENT+upper(FIELD->NAZWISKO)"}}},
      {19, "TEAM", "KLTEAM.DBF", kClassFolder, "04_BA0",
       {{"KLTEAM.NTX", "FIELD->TEAM+FIELD->NR_UZYTK"}, {"KLTEAMU.NTX", "FIELD->NR_UZYTK+FIELD->TEAM"}}},
      {225, "KRAJP", "KRAJP.DBF", kClassFolder, "04_BA0", {{"KRAJP.NTX", "FIELD->KODKRAJU"}},
       {L("UE", "TOUE(KODKRAJU)")}},
      {244, "KODP", "KODP.DBF", kClassFolder, "04_BA0", {{"KODP.NTX", "FIELD->KOD_POCZ+FIELD->MIASTO"}}},
      // The variable slot holds a folder, which names no variable: always the default.
      {259, "IMPKL", "IMPKL.DBF", {"\\RV\\INSTAL\\", "\\RV\\INSTAL\\"}, "",
       {{"IMPKLR.NTX", "FIELD->RACHUNEK+FIELD->KLIENT"}, {"IMPKL.NTX", "FIELD->KLIENT+FIELD->RACHUNEK"}},
       {C("KLIENT", 15), C("RACHUNEK", 80), C("OPER_WPL", 2), C("OPER_WYPL", 2)}},
  });
  // A reference to the one static table, built when rows() is first called, so no call copies the
  // rows.
  return r;
}

}  // namespace

// The way into the customer module's tables, with the same signature as TA_KADPLA. The number is
// the one that opens a row, such as 33 for the customers, and the rows stand in no numeric order.
std::optional<data::CatalogueEntry> TA_KLIENCI(int number, const data::LookupNames& names) {
  // Passes both arguments on and returns the answer unchanged, so an empty result reaches the
  // caller, who has to test for it.
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
