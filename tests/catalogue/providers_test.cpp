// The suite's providers as the program's set-up installs them: each number
// resolves to its module's entry in the catalogue's order, the invoicing and
// contract entries only while OPUM is on, the full field lists exactly as the
// modules define them, and index texts as other programs store them.
#include "catalogue/providers.hpp"

#include <algorithm>

#include "data/by_name.hpp"
#include "payments/turnover.hpp"
#include "suite_fixture.hpp"

namespace zux::catalogue::test {
namespace {

using namespace zux::literals;

using Providers = Suite;

// An empty string stands for "no entry", so a number that resolves to nothing shows up as a plain
// mismatch in EXPECT_EQ instead of a dereference of an empty result.
std::string dbfOf(int number) {
  auto e = data::TAVOFILE(number);
  return e ? e->dbf : std::string();
}

// Registration is checked by module name first, then a sample of numbers is resolved through the
// catalogue. A number answered by the wrong module shows as the wrong DBF name.
TEST_F(Providers, TheSetUpInstallsTheFourteenProviders) {
  for (const char* name : {"TA_CENNIK", "TA_FAKTURY", "TA_KLIENCI", "TA_KOREKTY", "TA_UMOWY", "TA_ZAPLATY",
                           "TA_MAGAZYN", "TA_OBROTY", "TA_PRODUKCJA", "TA_KADPLA", "TA_ST", "TA_KPR", "TA_KSI",
                           "TA_EPP"})
    EXPECT_TRUE(data::providerRegistered(name)) << name;
  // The list below needs the switch on: number 36, for one, resolves to nothing while it is off.
  data::OPUM(true);
  struct Case {
    int number;
    const char* dbf;
  } cases[] = {{170, "CE.DBF"},     {174, "WYBPOLKC.DBF"}, {33, "KLIENCI.DBF"},  {259, "IMPKL.DBF"},
               {58, "KASY.DBF"},    {255, "FIFO.DBF"},     {46, "FAKOR.DBF"},    {210, "NOTYKOR.DBF"},
               {36, "FAKTURY.DBF"}, {49, "SEFWZOR.DBF"},   {38, "UMOWY.DBF"},    {14, "OPAKZLE.DBF"},
               {71, "KC.DBF"},      {247, "RTOW.DBF"},     {80, "DOKNR.DBF"},    {82, "OBRP.DBF"},
               {180, "ZP.DBF"},     {301, "KUK.DBF"},      {150, "PERSONEL.DBF"}, {304, "KAPAR.DBF"},
               {105, "INWM.DBF"},   {107, "PACZFK.DBF"},   {115, "KPRROCZ.DBF"}, {32, "KPRPKO.DBF"},
               {176, "KSIEWID.DBF"}, {178, "KSIKODY.DBF"}, {113, "EPPST.DBF"}};
  // The number is streamed into the message, since the two DBF names alone would not tell which
  // row failed.
  for (const Case& c : cases) EXPECT_EQ(dbfOf(c.number), c.dbf) << c.number;
  // The finance tables and the system tables keep their numbers.
  EXPECT_EQ(dbfOf(131), "KSO.DBF");
  EXPECT_EQ(dbfOf(122), "DEFPLK.DBF");
  EXPECT_EQ(dbfOf(3), "UZYTK.DBF");
  // The mileage register answers its rates alone.
  for (int n = 1; n < 502; ++n) EXPECT_EQ(TA_EPP(n, {}).has_value(), n == 113) << n;
}

// Numbers such as 91 belong to two tables, DOKRUCH.DBF with the switch off and OFERTY.DBF with it
// on, while 36 and 42 exist only with it on. The rows for 46 and 33 are the counter-check: the
// switch must not change them.
TEST_F(Providers, TheInvoicingAndContractsOnlyWhileTheSwitchIsOn) {
  struct Case {
    int number;
    const char* off;  // "": nothing
    const char* on;
  } cases[] = {{91, "DOKRUCH.DBF", "OFERTY.DBF"},  {92, "AMORT.DBF", "OFERTYP.DBF"}, {93, "UBEZP.DBF", "OFERTYN.DBF"},
               {94, "STDOW.DBF", "PROFOR.DBF"},    {95, "STDEKR.DBF", "PROFORP.DBF"}, {96, "ROCZ.DBF", "PROFORN.DBF"},
               {100, "PLAM.DBF", "FAKWIM.DBF"},    {101, "PLAP.DBF", "FAKWIMP.DBF"},  {103, "KST.DBF", "FADOPAR.DBF"},
               {104, "KRST.DBF", "FADOPARP.DBF"}, {36, "", "FAKTURY.DBF"},        {42, "", "ZAMOW.DBF"},
               {46, "FAKOR.DBF", "FAKOR.DBF"},     {33, "KLIENCI.DBF", "KLIENCI.DBF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // Each pass sets both states itself, because the pass before ended with the switch on. Looking
    // the number up again after each change also shows that the answer follows the switch as it
    // stands at the call.
    data::OPUM(false);
    EXPECT_EQ(dbfOf(c.number), c.off);
    data::OPUM(true);
    EXPECT_EQ(dbfOf(c.number), c.on);
  }
  // Off, an open of such a number is an open of an unknown table.
  data::OPUM(false);
  // The loop left the switch on, so it had to be turned off again before this open. The refusal is
  // expected as a false result and one message, with blad() still 0.
  EXPECT_FALSE(data::TAVOOPEN(36, "", "AP"));
  // Fatal on purpose: the next line reads alerts[0], which must exist.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Próba otwarcia nieznanego zbioru !"_cp);
  EXPECT_EQ(blad(), 0);
}

// Three checks work together on each table: the number of fields, the first fields as rendered,
// and every fill in field order. Tables 33, 71 and 150 are also compared in full further down, so
// adding a field to one of them means changing both its count here and its full list.
TEST_F(Providers, TheFullFieldLists) {
  struct Case {
    int number;
    std::size_t count;
    // Rendered form is name, type letter and width, with decimals after a dot, joined by "|":
    // KREDYTNA N17.2 is a number of width 17 with 2 decimals. A width borrowed from another field
    // is shown by name, as in OPAK C=SWW.
    std::string start;  // the first fields, rendered
    // Fields without a fill are left out, so an empty text demands that no field of the table has
    // one.
    std::string fills;  // name=fill of every field with a fill, in order
  } cases[] = {
      {33, 86, "PESEL C11|REGON C9|NIP C14|ROZRACH C1|UWAGI C30|NUMER_K C13|KREDYTNA N17.2|KREDYTZO N17.2|DOSTAWCA L1",
       "NRRACHBANK=SEEKACCOUNT(KONTO)[1];DOROZRACH=.T.;KRAJ=\"POLSKA\";WALUTA=WALKL();DNDLUGK=DNDLUG;CENANAWZ=.T.;"
       "CENAPOD=\"T\";EXPORT=\"N\";CENAM=0"},
      {259, 4, "KLIENT C15|RACHUNEK C80|OPER_WPL C2|OPER_WYPL C2", ""},
      {58, 12, "WALUTA C3|CZYBANK L1|KONTO C13|NRRACHB C40|NAZWA C40|KASA C3|DOMYSLNE L1|AUTORAPORT N1|KREDYTOWY L1",
       "WALUTA=\"ZLN\";CZYBANK=.F.;AUTORAPORT=0;KREDYTOWY=.F.;AKTYWNY=.T.;VAT=.F."},
      {64, 1, "DOKID C5", ""},
      {66, 24, "DOKIDOD C5|DOKIDDO C5|DATA D8|WARTOSC N17.2|WARTOSCDO N17.2|KURSOD N15.8|KURSDO N15.8|DOKIDNOTY C5",
       "WARTOSCDO=KURS_KURS(DZAP->WARTOSC, DZAP->KURSOD, DZAP->KURSDO);KURSOD=0.0001;KURSDO=0.0001;"
       "DOKIDNOTY=REPLICATE(CHR(0),5);ROZNICAKUR=0;NDOKIDOD=KONWERTID(DZAP->DOKIDOD);"
       "NDOKIDDO=KONWERTID(DZAP->DOKIDDO);NDOKIDNOTY=KONWERTID(DZAP->DOKIDNOTY);KURS_ROZOD=DZAP->KURSOD;"
       "KURS_ROZDO=DZAP->KURSDO;DOKIDZAPL=REPLICATE(CHR(0),5);NDOKIDZAPL=KONWERTID(REPLICATE(CHR(0),5))"},
      {67, 17, "IDENT C6|ODDATY D8|DODATY D8|BILANS N17.2|WINIEN N17.2|MA N17.2|BILANSS N17.2|WINIENS N17.2",
       "KURS_WYPL=SETRKKURS();ORYG_NR=RIGHT(RKASOWY->IDENT, (LEN(RKASOWY->IDENT) - 3))"},
      {245, 6, "RODZAJ C2|NAZWA C40|STRONA C1|TRESC C40|KASA_BANK C1|OPERACJA C2", ""},
      {71, 64, "RODZT C10|KONTOMAT C3|NAZWA C40", "ZMCEN=(LEFT(ZMCEN, 5) + \"00000\");P_TONA=1"},
      {150, 80, "NRRACH C40|BANK C40|URLDOD N2|POZOSTAJE N4",
       "POZOSTAJE=FIELD->URLOP-LiczUrlNal(FIELD->latan,FIELD->d_st,if(FIELD->ZWOLN=='T',FIELD->d_zw,date()),"
       "FIELD->urldod);PPE=\"N\";TYTUB=((LEFT(TYTUB, 4) + IIF((EMERYT == \"T\"), \"1\", \"0\")) + "
       "STR(IIF((INWALIDA == 0), 0, (4 - INWALIDA)), 1));KALEN=\"S\";PROPURL=.F."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto e = data::TAVOFILE(c.number);
    // Stops the whole test, not just this case, because the lines below dereference the entry.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->fields.size(), c.count);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the list begins with the expected text; anything else gives npos. The message prints
    // the whole list to show where it departs.
    EXPECT_EQ(rendered(e->fields).rfind(c.start, 0), 0u) << rendered(e->fields);
    std::string fills;
    // The separator goes in only before the second and later fills, so table 67 gives
    // KURS_WYPL=...;ORYG_NR=... with no semicolon at either end.
    for (const auto& f : e->fields)
      if (!f.fill.empty()) fills += (fills.empty() ? "" : ";") + f.name + "=" + f.fill;
    EXPECT_EQ(fills, c.fills);
  }
  // The customers' list in full: its widths are those of the customer module.
  EXPECT_EQ(rendered(data::TAVOFILE(33)->fields),
            "PESEL C11|REGON C9|NIP C14|ROZRACH C1|UWAGI C30|NUMER_K C13|KREDYTNA N17.2|KREDYTZO N17.2|DOSTAWCA L1|"
            "ODBIORCA L1|KLRODZAJ C1|TELEFON C40|NRRACHBANK C80|KONTO C80|KOD_RAB C2|BEZFAK C1|GMINA C20|"
            "POWIAT C30|TELEX C50|WWW C40|OSWODB L1|OSWDATA D8|OSWDATADO D8|PFRON L1|PFRDATA D8|PFRDATADO D8|"
            "PCHRON L1|FORMAZAP C3|DOROZRACH L1|CENTRALA C15|TEAM C10|MIASTO C25|AW_KODPOCZ C10|AW_MIASTO C25|"
            "AW_ULICA C50|KRAJ C20|WALUTA C3|UWAGI_SK C53|DNDLUG N3|UE_KRAJ C2|DNDLUGK N3|DATAPOCZ D8|ZGODA L1|"
            "NR_UZYTK1 C2|CENANAWZ L1|RODZCENY C1|BANKFA C3|FORMFA C12|NKOPIE N2|KONC1OD D8|KONC1DO D8|KONC2OD D8|"
            "KONC2DO D8|KONC3OD D8|KONC3DO D8|KONC4OD D8|KONC4DO D8|ILN C13|SPRZAM C1|DOD C1|OPKWP C2|OPKWY C2|"
            "OPBWP C2|OPBWY C2|RODZFA C2|RODZDO C2|CENAPOD C1|EXPORT C1|CENAM N2|FAKELOD D8|FAKELDO D8|DOAKCW L1|"
            "ZWAKCW C1|NAZWA1 C45|NAZWA2 C45|NAZWA3 C45|KONC1 C10|KONC2 C10|KONC3 C10|KONC4 C10|SRTRAN C3|"
            "MKASOWA L1|DATZGO D8|NRDOWOS C10|OSWUWAGI C14|JPK_TP L1");
  // The item cards' and the employees' lists in full, as the warehouse and
  // payroll modules define them; the insurance title once, as widened.
  EXPECT_EQ(rendered(data::TAVOFILE(71)->fields),
            "RODZT C10|KONTOMAT C3|NAZWA C40|NAZWA1 C40|DATAPOCZ D8|DATAROZ D8|DATAPRZY D8|CENAZA N17.2|"
            "CENAHB N17.2|CENAH N17.2|CENAD N17.2|CENAAKT N17.2|CENA_ZL N17.2|K_POB C2|K_VAT C2|UWAGI C30|"
            "CENA_WAL N13.2|WALUTA C3|TOWAR C1|SWW_KU C14|K_MAD C2|K_MAH C2|SIGP C25|DOSTAWCA C15|JEDNMIARY C6|"
            "JEDNMIARY2 C6|JEDNMIARY3 C6|PRZEL_JM2 N10.4|PRZEL_JM3 N10.4|WSK_MIG L1|CENAM N17.2|DATZMCEN D8|"
            "ZMCEN C10|K_MAM C2|WSK_OP L1|OPAK C=SWW|IL_OPAK N4|WAGA N12.3|KUBATURA N12.3|AKTYWNY L1|KODCN C8|"
            "KRAJPOCH C2|JMUE C1|KCKONTO4 C13|DOD C5|BEZRAB N6.2|K_FUN C2|P_AKCW N9.4|P_TONA N9.4|VATOO L1|"
            "KONCES L1|TOWARUE L1|LASTUZ C2|DATZMIA D8|VATOOLIM L1|CENAJP N17.2|ILOSCJP N13.3|SKROTJP C6|"
            "UWAGI_SK C53|WAGAT N9.4|WAGAA N9.4|WAGAP N9.4|WSK_MPP L1|GTU C2");
  EXPECT_EQ(rendered(data::TAVOFILE(150)->fields),
            "NRRACH C40|BANK C40|URLDOD N2|POZOSTAJE N4|PROC3FILAR N5.2|KWOT3FILAR N13.2|PPE C1|ROCZPODST C1|"
            "TYTUB C6|WOJEWOD C20|POWIAT C20|KALEN C3|PROPURL L1|KASACH C3|NAZWISKO C31|NRDOM C7|NRMIE C4|"
            "URLOPZ N2|FP N5.2|FO N5.2|UBEZ N13.2|URLDOT N2|POZOSTRBG N7.2|URLOPZRBG N6.2|PWPISOWE N13.2|PWLP C6|"
            "PSKLADKA N13.2|PSLP C6|PWKLAD N13.2|DO_DWYD D8|DO_WA D8|KKOD C5|KMIASTO C20|KULICA C25|KNRDOM C7|"
            "KNRMIE C4|NR_UZYTK C2|DATAPOCZ D8|ZGODA L1|URLDODRBG N7.2|NRDOK3 C15|NRDOK4 C15|ZKOD C5|ZGMINA C25|"
            "ZMIASTO C20|ZULICA C25|ZNRDOM C7|ZNRMIE C4|WSPDOCH C1|EMEPRPL N5.2|EMEPRUB N5.2|RENPRPL N5.2|"
            "RENPRUB N5.2|WYPPR N5.2|CHORPR N5.2|ZDROPPR N5.2|ZDROPR N5.2|FPMIN C1|FPZWOD C6|FPZWDO C6|"
            "FPZWILMC N3|FPZWZLEC C1|FEP C1|FEPPR N5.2|CZYNIP C1|EMAIL C50|FPZWOD2 C6|FPZWDO2 C6|FPZWOD3 C6|"
            "FPZWDO3 C6|FPZWOD4 C6|FPZWDO4 C6|FPZWOD5 C6|FPZWDO5 C6|REZYDENT C1|PASPWZUS C1|AKRAJ C15|KKRAJ C15|"
            "ZKRAJ C15|CZYUM C1");
  EXPECT_EQ(data::TAVOFILE(150)->dbt, "PERSONEL.DBT");
  // The contract lists the Parts name by field.
  data::OPUM(true);
  // The switch must already be on here, as 91 and 95 would otherwise give the fixed assets'
  // tables, DOKRUCH.DBF and STDEKR.DBF.
  EXPECT_EQ(rendered(data::TAVOFILE(212)->fields), "DOKUMENT C14|POZYCJA C5|NR C1|OPISPOZ C50");
  // A copy of the list, so that both iterators in the next line come from one vector that outlives
  // the lookup.
  auto header = data::TAVOFILE(91)->fields;
  EXPECT_EQ(rendered({header.end() - 4, header.end()}), "NRZAMOW C15|DATAZAM D8|ODBIORCA C25|DANODB C50");
  EXPECT_EQ(rendered({data::TAVOFILE(95)->fields.back()}), "NRZLECPROD C8");
}

// A field may take its width from another field of the table by naming it instead of giving a
// number. These rows pin the name that is stored, not the width it leads to.
TEST_F(Providers, WidthsNamedByAnotherField) {
  struct Case {
    int number;
    const char* field;
    char type;
    const char* sameAs;  // width, and for a number its decimals too
  } cases[] = {
      {71, "OPAK", 'C', "SWW"},         {72, "REZFA", 'N', "STANAKT"},   {72, "REZUM", 'N', "STANAKT"},
      {72, "REZWZ", 'N', "STANAKT"},    {72, "REZIN", 'N', "STANAKT"},   {72, "REZPZ", 'N', "STANAKT"},
      {72, "REZFD", 'N', "STANAKT"},    {108, "KONTO4", 'C', "KONTOPRZEC"}, {77, "KONTO4", 'C', "KONTOPRZEC"},
      {79, "KONTO4", 'C', "KONTOPRZEC"}, {82, "KONTO4", 'C', "KONTOPRZEC"}, {188, "KONTO4", 'C', "KONTOPRZEC"},
      {194, "KONTO4", 'C', "KONTOPRZEC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " " + c.field);
    auto e = data::TAVOFILE(c.number);
    ASSERT_TRUE(e);
    auto f = std::find_if(e->fields.begin(), e->fields.end(), [&](const auto& t) { return t.name == c.field; });
    // The iterator is dereferenced next, so a field missing from the list has to end the test
    // here.
    ASSERT_NE(f, e->fields.end());
    EXPECT_EQ(f->type, c.type);
    EXPECT_EQ(f->width.field, c.sameAs);
    // Only numbers borrow decimals: REZFA names STANAKT for both width and decimals, while the
    // character field OPAK names SWW for its width and must leave this empty.
    EXPECT_EQ(f->decimals.field, c.type == 'N' ? c.sameAs : "");
  }
}

TEST_F(Providers, FoldersOfTheSecondModules) {
  struct Case {
    int number;
    const char* variable;
    const char* byDefault;
    const char* folder;  // prepared for the data set
  } cases[] = {
      // A folder text in the variable slot: no variable, the default folder.
      {176, "\\RV\\KSI\\", "\\RV\\KSI\\", "\\DANE\\17_KSI\\"},
      {178, "\\RV\\KSI\\", "\\RV\\KSI\\", "\\DANE\\17_KSI\\"},
      {177, "", "\\RV\\KSI\\", "\\DANE\\17_KSI\\"},
      {153, "", "\\RV\\KADPLA\\", "\\DANE\\00_ZA2\\"},
      {154, "", "\\RV\\KADPLA\\", "\\DANE\\00_ZA2\\"},
      {304, "", "\\RV\\KADPLA\\", "\\DANE\\00_ZA2\\"},
      {166, "DIRSYS", "\\RV\\INSTAL\\", "\\DANE\\00_ZA3\\"},
      // One file name, the current documents' folder and the archive's.
      {76, "DIROB", "\\RV\\GM\\", "\\DANE\\05_DO1\\"},
      {81, "DIRAR", "\\RV\\GM\\", "\\DANE\\09_MAG\\"},
      // No class: the variable, else the default folder.
      {74, "DIRKS", "\\RV\\GM\\", "\\RV\\GM\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto e = data::TAVOPREPARE(data::TAVOFILE(c.number));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->folderVar, c.variable);
    EXPECT_EQ(e->defaultFolder, c.byDefault);
    // "?" matches none of the expected folders, so an entry prepared without a folder fails the
    // comparison and is not dereferenced.
    EXPECT_EQ(e->folder.value_or("?"), c.folder);
  }
  EXPECT_EQ(data::TAVOFILE(76)->dbf, data::TAVOFILE(81)->dbf);
  eval::varSet("DIRKS", Value("\\MAG\\"));
  EXPECT_EQ(data::TAVOPREPARE(data::TAVOFILE(74))->folder.value_or("?"), "\\MAG\\");
}

// Texts are compared character for character, so the uneven blanks, mixed case and differing
// quotes in the rows are part of what is expected. Tidying a key such as "FIELD->UMOWA+
// FIELD->POZYCJA" would make its row fail.
TEST_F(Providers, IndexTextsAsOtherProgramsStoreThem) {
  data::OPUM(true);
  struct Case {
    int number;
    // The position matters as well as the text, since orders are selected by number: setOrder(4)
    // in the revenue book's tests is the index at position 3 here.
    std::size_t at;  // 0-based
    const char* file;
    const char* key;
    const char* condition;
    // Rows that leave this out run with the switch on. Table 94 needs both states: position 6 with
    // it on is PROFROKD.NTX, position 2 with it off is STDOWE.NTX.
    bool contracts = true;  // the OPUM switch: off for the fixed assets' numbers
  } cases[] = {
      {36, 3, "FAKTURYU.NTX", "FIELD->UMOWATYP+FIELD->UMOWA +FIELD->FAKTURA", ""},
      {39, 0, "UMOWYPU.NTX", "FIELD->UMOWA+ FIELD->POZYCJA", ""},
      {94, 6, "PROFROKD.NTX", "FIELD->KLIENT+descend(dtos(FIELD->DATAUM))", ""},
      {95, 2, "PREFORPZ.NTX", "FIELD->WYSTWGTYP+FIELD->WYSTWG", ""},
      {40, 5, "DOSTAWYU.NTX", "FIELD->UMOWA +FIELD->DOSTAWA", ""},
      {58, 0, "KASABANK.NTX", "if(FIELD->CZYBANK,\"B\",\"K\")+FIELD->KASA", ""},
      {59, 2, "ODSETKIU.NTX", "DTOS(FIELD->DATAODS)", "(FIELD->Ust_Budz = \"U\")"},
      {240, 1, "PROM_KCI.NTX", "FIELD->SYMBOL+FIELD->INDEKS", "empty(FIELD->RODZT )"},
      {37, 2, "FAKTURPK.NTX", "FIELD->KLIENT+FIELD->INDEKS+DTOS(FIELD->DATAFAK)", "!EMPTY( FIELD->INDEKS)"},
      {68, 0, "OPERKAS.NTX", "FIELD->RODZAJ+if(FIELD->CZYWPLATA,'+','-')+FIELD->RODZOP", ""},
      {33, 9, "KLOPIEKUN.NTX", "FIELD->TEAM+FIELD->KLIENT", ""},
      {33, 10, "KLNRRB1.NTX", "cyfry(FIELD->NRRACHBANK)", ""},
      {65, 5, "DOKORKAD.NTX", "RK1DOBR(FIELD->DATA,FIELD->IDENT,FIELD->RODZAJ)+FIELD->DOKUMENT",
       "FIELD->RODZAJ$\"KP.KW.PP.PO.IP.IW.PW.PM.SP.SO.VP.VO\""},
      {65, 14, "DOKODA.NTX", "LEFT(FIELD->IDENT,3)+DTOS(FIELD->DATA)",
       "FIELD->RODZAJ$\"KP.PO.IP.SO.VO\".and.!EQ(FIELD->WARTOSC,FIELD->DOFIFO)"},
      {66, 3, "DOKIDODK.NTX", "DTOS(FIELD->DATA)+FIELD->DOKIDOD", "RODZAJ=\"K\""},
      {210, 3, "NOTYFAK.NTX", "FIELD->FAKTURA", "FIELD->KIERUNEK<>\"Z\""},
      {38, 3, "UMOWYR.NTX", "FIELD->UMOWA", "FIELD->ZREALIZ<>\"Z\".and.FIELD->ZREALIZ<>\"R\""},
      {18, 0, "KCNAZWY.NTX", "FIELD->SWW+KRAJP+NR", "FIELD->NR==\"\x01\""},
      {72, 2, "KM3.NTX", "FIELD->MAGAZYN+FIELD->SWW",
       "(FIELD->STANAKT-FIELD->REZFA-FIELD->REZUM-FIELD->REZWZ-FIELD->REZIN+FIELD->REZPZ+FIELD->REZFD)>0"},
      {71, 4, "KC5.NTX", "FIELD->SWW", "FIELD->TOWAR==\"N\".OR.FIELD->STANAKT>0"},
      {78, 1, "DOKNK.NTX",
       "SUBSTR(FIELD->OPIS,1,15)+FIELD->WYR+FIELD->MAGAZYN+FIELD->RODZDOK+FIELD->PRZYROZ+FIELD->NRDOK+FIELD->WYR1+"
       "FIELD->MAG1",
       ""},
      {196, 4, "RAPNNZ.NTX", "FIELD->NRRAP", "FIELD->BLOKADA#'T'"},
      {222, 0, "STANOWPR.NTX", "FIELD->NRSTAN+STR(FIELD->LP,2)+NREWIDM", ""},
      {164, 3, "KODYLP.NTX", "STR(FIELD->TYPKO,2)+FIELD->LP+FIELD->KOD", "FIELD->AKTYWNY=\" \""},
      {154, 1, "ZLEC2.NTX", "_FIELD->NREWID+_FIELD->RodzUm+DToS(DataZak)+_FIELD->NrUmowy", ""},
      {237, 0, "EWIDEFKO.NTX", "FIELD->NRES+FIELD->NREWID+STR(DESCEND(DATA1ES))", ""},
      {94, 2, "STDOWE.NTX", "FIELD->NRDOW", ".NOT. EMPTY(FIELD->UZ_EXPORT)", false},
      {116, 3, "PACZKA3.NTX", "DTOS(FIELD->DATA_K)  +FIELD->NRDOW+STR(FIELD->NR_POZ,6)+STR(FIELD->KOL_POZ,2)", ""},
      {31, 1, "KPRSPDES.NTX", "FIELD->ROK+DESCEND(STR(FIELD->KWOTA_OD,17,2))", ""},
      {113, 0, "EPPSTOD.NTX", "dtos(FIELD->DATAOD)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Must come before the lookup, which answers for the switch as it stands, and must be set in
    // every pass so that a row with it off does not affect the next.
    data::OPUM(c.contracts);
    auto e = data::TAVOFILE(c.number);
    ASSERT_TRUE(e);
    // Guards the subscript below: position 14 of table 65, for example, needs at least fifteen
    // indexes.
    ASSERT_GT(e->indexes.size(), c.at);
    const data::IndexDef& ix = e->indexes[c.at];
    EXPECT_EQ(ix.file, c.file);
    EXPECT_EQ(ix.key, c.key);
    EXPECT_EQ(ix.condition, c.condition);
    EXPECT_FALSE(ix.unique);
  }
}

// Takes the conditions of table 65 twice, before and after the data set gets booking kinds of its
// own, and expects the new kinds inside the quoted list of their side.
TEST_F(Providers, TheUsersOwnDocumentKindsCloseTheSideConditions) {
  // Left without its closing quote, so that further kinds can be added before it. They follow the
  // last base kind directly, giving SP.VPXA.XB. with the kinds below; $ tests for a substring, so
  // XA is still found.
  const std::string credit = "FIELD->RODZAJ$\"FA.KF.KW.IW.PP.NW.AW.BW.FW.RD.PF.PM.SP.VP";
  const std::string debit = "FIELD->RODZAJ$\"FU.FO.DO.KD.KP.IP.PO.NO.AM.BM.FP.RF.PD.PW.SO.VO";
  // Starts with the quote that closes the list of kinds, then limits the index to documents whose
  // value and settled amount differ.
  const std::string open = "\".and.!EQ(FIELD->WARTOSC,FIELD->ROZLICZONE)";
  // Looks the table up anew on each call, so the second call can show a changed condition. Keying
  // by file name keeps the checks independent of index positions, and a missing index reads as an
  // empty text and fails its comparison.
  auto conditions = [] {
    std::map<std::string, std::string> out;
    auto e = data::TAVOFILE(65);
    for (const auto& ix : e->indexes) out[ix.file] = ix.condition;
    return out;
  };
  // A data set without booking kinds of its own: the base kinds alone.
  auto c = conditions();
  EXPECT_EQ(c["DOKOMA.NTX"], credit + "\"");
  EXPECT_EQ(c["DOKOMAN.NTX"], credit + open);
  EXPECT_EQ(c["DOKOWN.NTX"], debit + "\"");
  EXPECT_EQ(c["DOKOWNN.NTX"], debit + open);
  // With them, each side's kinds (read again for the data set).
  ASSERT_TRUE(data::TAVOOPEN(245, "", "PA"));
  xbase::Area& kinds = xbase::workspace().area(245);
  // Side W belongs to the credit list and N to the debit list, so XA and XB should join the first
  // and YA the second. The two W kinds are entered with YA between them to show that they are
  // still gathered together, in the order entered.
  for (const auto& [kind, side] : {std::pair{"XA", "W"}, {"YA", "N"}, {"XB", "W"}}) {
    ASSERT_TRUE(kinds.append());
    kinds.put("RODZAJ", Value(kind));
    kinds.put("STRONA", Value(side));
  }
  // The rows are written out and the table closed before the list of kinds is read again below.
  kinds.commit();
  data::TAVOCLOSE(245);
  payments::INITDRDLIST();
  c = conditions();
  // The conditions are already held as plain strings in c, so emptying the list here does not
  // affect the comparisons that follow.
  payments::EMPTYDRDLIST();
  EXPECT_EQ(c["DOKOMA.NTX"], credit + "XA.XB.\"");
  EXPECT_EQ(c["DOKOMAN.NTX"], credit + "XA.XB." + open);
  EXPECT_EQ(c["DOKOWN.NTX"], debit + "YA.\"");
  EXPECT_EQ(c["DOKOWNN.NTX"], debit + "YA." + open);
}

// An unknown number gives no entry, and opening it is refused with the same message as number 36
// gets while the switch is off.
TEST_F(Providers, AnUnknownNumber) {
  EXPECT_FALSE(data::TAVOFILE(499));
  EXPECT_FALSE(data::TAVOOPEN(499, "", "AP"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Próba otwarcia nieznanego zbioru !"_cp);
}

}  // namespace
}  // namespace zux::catalogue::test
