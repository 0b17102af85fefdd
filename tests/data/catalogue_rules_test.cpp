// What holds for every built-in catalogue entry and every entry of the suite's
// providers: numbers and aliases that do not collide, table and index files
// named once, fields within the DBF limits, index keys and conditions that
// compile as stored texts (restricted mode) and evaluate over the entry's
// fields, fill rules that give their field's type, and the positional form that
// gives the entry back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/functions.hpp"
#include "catalogue/providers.hpp"
#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "finance_cases.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {
namespace {

using eval::Value;

struct Known {
  int number;
  const char* source;  // "system", "finance" or the suite provider's name
  CatalogueEntry entry;
  bool suite() const { return source[0] == 'T'; }
};

// The suite's providers, each asked for every number (the invoicing and
// contracts providers as with the OPUM switch on).
struct SuiteProvider {
  const char* name;
  std::optional<CatalogueEntry> (*fn)(int, const LookupNames&);
  int least = 4;  // entries it has at least
};
const SuiteProvider kSuiteProviders[] = {
    {"TA_CENNIK", catalogue::TA_CENNIK},   {"TA_FAKTURY", catalogue::TA_FAKTURY}, {"TA_KLIENCI", catalogue::TA_KLIENCI},
    {"TA_KOREKTY", catalogue::TA_KOREKTY}, {"TA_UMOWY", catalogue::TA_UMOWY},     {"TA_ZAPLATY", catalogue::TA_ZAPLATY},
    {"TA_MAGAZYN", catalogue::TA_MAGAZYN}, {"TA_OBROTY", catalogue::TA_OBROTY},   {"TA_PRODUKCJA", catalogue::TA_PRODUKCJA},
    {"TA_KADPLA", catalogue::TA_KADPLA},   {"TA_ST", catalogue::TA_ST},           {"TA_KPR", catalogue::TA_KPR},
    {"TA_KSI", catalogue::TA_KSI, 3},      {"TA_EPP", catalogue::TA_EPP, 1},
};

std::vector<Known> builtInEntries() {
  LookupNames names;
  names.nazwadbf = "BILANS";
  names.azb = "AMORT";
  std::vector<Known> out;
  for (int n = 0; n < 1000; ++n) {
    if (auto e = systemEntry(n)) out.push_back({n, "system", *e});
    if (auto e = financeEntry(n, names)) out.push_back({n, "finance", *e});
    for (const SuiteProvider& p : kSuiteProviders)
      if (auto e = p.fn(n, names)) out.push_back({n, p.name, *e});
  }
  return out;
}

// Numbers two providers may both know: the invoicing and contracts providers
// answer only while OPUM is on, the fixed-asset provider while it is off.
bool mayShareNumber(const std::vector<const Known*>& list) {
  if (list.size() != 2) return false;
  std::set<std::string> sources = {list[0]->source, list[1]->source};
  return sources.count("TA_ST") && (sources.count("TA_FAKTURY") || sources.count("TA_UMOWY"));
}

std::string upperText(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The xBase name rule: a letter, then letters, digits and underscores, at most ten.
bool isDbfName(const std::string& s) {
  if (s.empty() || s.size() > 10 || !std::isupper(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Aliases two entries of different tables share: alternative tables of one role,
// never open together.
const std::map<std::string, std::set<int>> kSharedAliases = {
    {"DOWOD", {123, 124}},   // the opening-balance or the booking documents' headers
    // the opening-balance or the booking package's lines; the revenue book's package
    {"PACZKA", {116, 129, 135}},
    // The suite's modules: sales or purchases, one kind of document or another.
    {"FA", {36, 40}},
    {"FP", {37, 41}},
    {"FAW", {229, 249, 100}},
    {"FAWP", {230, 250, 101}},
    {"FAZ", {227, 228}},
    {"FZF", {232, 233}},
    {"OPAK", {242, 243}},
    {"OPZW", {110, 111, 112, 224}},
    {"KF", {44, 46}},
    {"KP", {45, 47}},
    {"UMOWY", {38, 42}},
    {"UMOWYP", {39, 43}},
    {"UMOWYN", {211, 212}},
    {"POL", {173, 174}},
    // A table of one module under the alias of another module's table (the
    // revenue book's chart, production costs, mileage rates and work stations,
    // machines and a month's payroll, stocktaking and imports, products and
    // compensations): never open together.
    {"KSO", {114, 131}},
    {"KOSZTY", {201, 130}},
    {"ST", {113, 221}},
    {"MA", {220, 235}},
    {"IM", {85, 217}},
    {"WYR", {234, 246}},
};

// Fields the keys of some entries use that neither the minimum field list nor a
// creation routine of this program gives, as the tables' descriptions have them
// (the widths of the suite's SCHEMAT and TYPYZB are not described: any text).
const std::map<int, std::string> kDescribedFields = {
    {5, "TYP_ZB C10|NAZWA_POLA C10"},
    {6, "SYSTEM C10|TYP_ZB C10|NAZWA_ZB C10|ZM_DIR C10"},
    {136, "TYPE C5|NAME C40"},
    {140, "MNEMONIK C8|STRONA N3|WIERSZ N3|KOLUMNA N3"},
    {144, "NR N3"},
};

// The columns the payroll's fill rules read in its summaries and monthly files.
#define PAYROLL_FIELDS                                                                                             \
  "NADGODZ N6.2|INWALIDA N1|R_INNEPRZY N13.2|P_INNEPRZY N13.2|UZDROKW N13.2|ZZDROKW N13.2|ZLEC N13.2|"            \
  "UM_KWOTA N13.2|KWOT_KUP N13.2|ZASCHORF N13.2|WCHORF N13.2|ZASCHOR N13.2|DCHOR N13.2|WCHOR N13.2|"               \
  "ZASOPIE N13.2|ZASMACIE N13.2|ZASREHAB N13.2|WREHAB N13.2|ZASWYROW N13.2|WWYROW N13.2|O_INNEPRZY N13.2|"         \
  "E_INNEPRZY N13.2|ZEMERYTUB N13.2|ZRENTAUB N13.2|ZCHORKW N13.2|KYUZPRZY N13.2|KY_UM N13.2|U3FPODSTKW N13.2|"     \
  "Z3FPODSTKW N13.2|PRZLFP N5.2|PRZLGF N5.2|WYCH N13.2|UZDROPR N5.2|ZZDROPR N5.2|URENTAPR N5.2|ZRENTAPR N5.2|"     \
  "UEMERYTPR N5.2|ZEMERYTPR N5.2"

// The same for the suite's entries: most of their templates hold only the
// columns a module added later, so their keys and fill rules name columns the
// templates lack. Each gets a type (a date under DTOS, a number under STR or
// in arithmetic, a logical where it stands as a condition, text otherwise).
const std::map<int, std::string> kSuiteFields = {
    // price list
    {170, "SWW C10|NAZWA C40|CENNIK C5|CENNIKPOZ C5"},
    {172, "GRUPA C10"},
    // customers
    {33, "KLIENT C15"},
    {63, "KLRODZAJ C1|NAZWA C30"},
    {34, "KLIENT C15|DATA D8|CZAS C8"},
    {35, "KLIENT C15|DATA D8"},
    {302, "KLIENT C15|DATA D8|AKTYWNY L1"},
    {303, "KLIENT C15|DATA D8|CZAS C8"},
    {305, "KLIENT C15|DATA D8|CZAS C8"},
    {50, "BRANZA C10"},
    {51, "KLIENT C15|SWW C10"},
    {216, "KLIENT C15|INDEKS C10"},
    {28, "KLIENT C15|INDEKS C10|CENA C1|RABAT N6.2"},
    {238, "SYMBOL C10|DATA_OD D8|DATA_DO D8"},
    {239, "SYMBOL C10|BRANZA C10|KLIENT C15|DATA_DO D8"},
    {240, "SYMBOL C10|RODZT C10|INDEKS C10"},
    {214, "KOD C5"},
    {29, "KLIENT C15|FORMAZAP C3"},
    {55, "KLIENT C15|DATA D8|FAKTURA C10|UMOWA C10"},
    {17, "KLIENT C15|NAZWISKO C30"},
    {19, "TEAM C10|NR_UZYTK C2"},
    {225, "KODKRAJU C2"},
    {244, "KOD_POCZ C6|MIASTO C25"},
    // payments and cash
    {60, "KIERUNEK C1|FAKTURA C10|DATAZAP D8|KASA C3"},
    {59, "DATAODS D8|UST_BUDZ C1"},
    {61, "KLIENT C15|KIERUNEK C1|FAKTURA C10|RODZOBR C2|DATADOK D8"},
    {65, "DOKID C5|KLIENT C15|DATA D8|WARTOSC N17.2|ROZLICZONE N17.2|IDENT C6|RAPORTLP N5|RODZAJ C2|"
         "DOKUMENT C10|DOFIFO N17.2"},
    {68, "CZYWPLATA L1|RODZOP C2|CZYBANK L1"},
    {69, "RODZDEKR C2|DATA_DOW D8|NRDOW C10|NR_POZ N6|KOL_POZ N4|FIFO N12"},
    {255, "WYPLID C5|WPLID C5"},
    // invoicing
    {36, "FAKTURA C10|DATAFAK D8|KLIENT C15|UMOWA C10|AKCW_DD C10|ODBIORCA C15|DATAFIS D8|OSTKOR C10|IDENT C10"},
    {37, "FAKTURA C10|POZYCJA C5|INDEKS C10|KLIENT C15|DATAFAK D8|UMOWA C10|W_POB N17.2|WARTOSC N17.2"},
    {103, "FAKTURA C10|DATAFAK D8|KLIENT C15|DATAFIS D8|OSTKOR C10|IDENT C10|UMOWA C10"},
    {104, "FAKTURA C10|POZYCJA C5|INDEKS C10|KLIENT C15|DATAFAK D8|UMOWA C10|W_POB N17.2|WARTOSC N17.2"},
    {40, "DOSTAWA C10|DATAZAK D8|KLIENT C15|NRFAKTURY C10|AKCW_DD C10|W_FUN N17.2|OSTKOR C10|IDENT C10|"
         "NRZAMOW C15|DATAZAM D8"},
    {41, "DOSTAWA C10|POZYCJA C5|SWW C10|KLIENT C15|DATAZAK D8|UMOWA C10|W_FUN N17.2|WARTOSC N17.2|"
         "W_POB N17.2|ODLVAT N17.2"},
    {229, "FAKTURA C10|DATAFAK D8|KLIENT C15|DATAVAT D8"},
    {249, "FAKTURA C10|DATAFAK D8|KLIENT C15|DATAVAT D8"},
    {100, "FAKTURA C10|DATAFAK D8|KLIENT C15|DATAVAT D8"},
    {230, "FAKTURA C10|DOSTAWA C10|POZYCJA C5"},
    {250, "FAKTURA C10|DOSTAWA C10|POZYCJA C5"},
    {101, "FAKTURA C10|DOSTAWA C10|POZYCJA C5"},
    {62, "KIERUNEK C1|KOD C5|TEAM C10"},
    {213, "TYP C2|KOD C5"},
    {217, "IDENT C10|DOSTAWA C10"},
    {218, "IDENT C10|DOSTAWA C10|POZYCJA C5"},
    {219, "IDENT C10|DOSTAWA C10"},
    {242, "KLIENT C15|INDEKS C10"},
    {243, "KLIENT C15|INDEKS C10"},
    {110, "KLIENT C15|DATAOP D8|FAKTURA C10|DOKROZ C10|INDEKS C10|ILOSC N12.3|ILOSCR N12.3"},
    {111, "KLIENT C15|DATAOP D8|FAKTURA C10|DOKROZ C10|INDEKS C10|ILOSC N12.3|ILOSCR N12.3"},
    {112, "KLIENT C15|DATAOP D8|DOKROZ C10|INDEKS C10|ILOSC N12.3|ILOSCR N12.3"},
    {224, "KLIENT C15|DATAOP D8|DOKROZ C10|INDEKS C10"},
    {227, "FAZALICZ C10|DATAZAL D8|KLIENT C15|UMOWA C10|DATAFIS D8"},
    {228, "FAZALICZ C10|DATAZAL D8|KLIENT C15|UMOWA C10"},
    {232, "FAZALICZ C10|DATAROZ D8|ROZLICZ C10|FAKTURA C10"},
    {233, "FAZALICZ C10|DATAROZ D8|ROZLICZ C10|FAKTURA C10"},
    // corrections
    {46, "FAKTURA C10|DATAFAK D8|KLIENT C15|DOKREL C10|WARTOSC N17.2|SWARTOSC N17.2|NWARTOSC N17.2|DATASP D8|"
         "FISKUS L1|OSTKOR C10|IDENT C10"},
    {47, "FAKTURA C10|DOKREL C10|POZYCJA C5|INDEKS C10|DATAFAK D8|CENAJ N17.2|NCENAJ N17.2|SCENAJ N17.2|"
         "RODZAJ C2|OPISPOZ C50|K_POB C2|POB N17.2|WARTOSC N17.2|SWARTOSC N17.2|NWARTOSC N17.2|JEDN C6|"
         "PRZEL_JM N10.4|W_POB N17.2|NW_POB N17.2"},
    {44, "DOSTAWA C10|DATAZAK D8|KLIENT C15|DOKREL C10|WARTOSC N17.2|SWARTOSC N17.2|NWARTOSC N17.2|OSTKOR C10|"
         "IDENT C10"},
    {45, "DOSTAWA C10|DOKREL C10|POZYCJA C5|SWW C10|DATAZAK D8|CENAJ N17.2|NCENAJ N17.2|SCENAJ N17.2|CEL C2|"
         "K_POB C2|POB N17.2|OPISPOZ C50|WARTOSC N17.2|SWARTOSC N17.2|NWARTOSC N17.2|JEDN C6|PRZEL_JM N10.4|"
         "W_POB N17.2|NW_POB N17.2"},
    {210, "FAKTURA C10|DATAFAK D8|KLIENT C15|DOKREL C10"},
    // contracts
    {38, "UMOWA C10|KLIENT C15|DATAUM D8|ZREALIZ C1"},
    {91, "UMOWA C10|KLIENT C15|DATAUM D8|ZREALIZ C1"},
    {94, "UMOWA C10|KLIENT C15|DATAUM D8|ZREALIZ C1"},
    {42, "UMOWA C10|KLIENT C15|DATAUM D8|ZREALIZ C1"},
    {39, "UMOWA C10|POZYCJA C5|INDEKS C10|WYSTWG C10|JEDN C6|NRDOK C10"},
    {92, "UMOWA C10|POZYCJA C5|INDEKS C10|WYSTWG C10|JEDN C6|NRDOK C10"},
    {95, "UMOWA C10|POZYCJA C5|INDEKS C10|WYSTWG C10|JEDN C6|NRDOK C10"},
    {43, "UMOWA C10|POZYCJA C5|INDEKS C10|WYSTWG C10|JEDN C6|NRDOK C10"},
    {14, "UMOWATYP C1|UMOWA C10|INDEKS C10|NRDOK C10|ILOSC N12.3"},
    // warehouse
    {75, "KOD C5|PROCENT N5.2"},
    {71, "SWW C10|STANAKT N15.3"},
    {18, "KRAJP C2|NR C1"},
    {72, "MAGAZYN C3|SWW C10|STANAKT N15.3"},
    {73, "WYR C3|MAGAZYN C3|SWW C10|NRKOL C10"},
    {84, "SWW C10|WYR C3|MAGAZYN C3|KLIENT C15"},
    {74, "MAGAZYN C3|SWW C10"},
    {83, "KOD C5|NAZWA C40"},
    {108, "RODZOP C2|RODZDOK C2|PRZYROZ C1"},
    {85, "NR_REMAN C6|WYR C3|MAGAZYN C3|SWW C10"},
    {86, "NR_REMAN C6|WYR C3|MAGAZYN C3|SWW C10"},
    {89, "SWW C10|DATA D8"},
    {90, "SWW C10|KODPASKOWY C20"},
    {48, "SWW C10|SUBSTYTUT C10"},
    {54, "SWW_KU C14"},
    {57, "KODCN C8"},
    {247, "RODZT C10"},
    // warehouse documents
    {80, "WYR C3|MAGAZYN C3|RODZDOK C2|PRZYROZ C1|WSK C1"},
    {78, "WYR C3|MAGAZYN C3|RODZDOK C2|PRZYROZ C1|NRDOK C10|WYR1 C3|MAG1 C3|OPIS C40"},
    {76, "WYR C3|MAGAZYN C3|RODZDOK C2|PRZYROZ C1|NRDOK C10|WYR1 C3|MAG1 C3|OPIS C40"},
    {81, "WYR C3|MAGAZYN C3|RODZDOK C2|PRZYROZ C1|NRDOK C10|WYR1 C3|MAG1 C3|OPIS C40"},
    {79, "WYR C3|MAGAZYN C3|RODZDOK C2|PRZYROZ C1|NRDOK C10|WYR1 C3|MAG1 C3|SWW C10|DATAD D8|LOKALIZ C10"},
    {77, "WYR C3|MAGAZYN C3|RODZDOK C2|PRZYROZ C1|NRDOK C10|WYR1 C3|MAG1 C3|SWW C10|DATAD D8|LOKALIZ C10"},
    {82, "WYR C3|MAGAZYN C3|RODZDOK C2|PRZYROZ C1|NRDOK C10|WYR1 C3|MAG1 C3|SWW C10|DATAD D8|LOKALIZ C10"},
    // production
    {180, "NRZP C8|KLIENT C15|STANR C1"},
    {181, "NRZP C8|NRPOZ N3|SWW C10"},
    {182, "NRZP C8|NRSER C10|KLIENT C15"},
    {27, "NRSER C10|POZYCJA N2|SYMBOLCZ C10"},
    {183, "NRSER C10|SWW C10|MAGW C3|NRZP C8|POZYCJA N3"},
    {184, "KODGW C5"},
    {185, "NRZP C8|NRSER C10|RODZDOK C2|MAGAZYN C3|SWW C10"},
    {186, "NRSER C10|NRNAP C10|KLIENT C15|DATAODB D8|SYMBKUK C10"},
    {187, "NRSER C10|NRNAP C10|NRPOZ C3"},
    {188, "RODZNAPR C2"},
    {189, "SWW C10|NRTECH C5"},
    {190, "SWW C10|NRTECH C5|SWWE C10|NRTECHE C5|POZYCJA N3"},
    {26, "SWW C10|NRTECH C5|POZYCJA N2|SYMBOLCZ C10"},
    {191, "DZIAL C5"},
    {195, "DATAP D8|NRZLEC C10|NRKAWY C10|SYMBOL C10|DATAR D8"},
    {196, "NRRAP C10|NRZLEC C10|NRKAWY C10|DATAR D8|BLOKADA C1"},
    {197, "NRRAP C10|NRPOZ C3"},
    {198, "NRRAP C10|NRPOZ C3|DATA D8"},
    {199, "NRRAP C10|SYMBOL C10|NRMAG C3|NRDOK C10|NAZWA C40"},
    {208, "NRRAP C10|SYMBOL C10"},
    {209, "NRRAP C10|SYMBOL C10"},
    {204, "NRKALK C10|DATAK D8"},
    {205, "NRKALK C10|SYMBOL C10"},
    {206, "NRKALK C10|SYMBOL C10"},
    {207, "NRKALK C10|SYMBOL C10"},
    {201, "DATA D8|TYPKOSZT C5|GRUPA C5"},
    {202, "TYPKOSZT C5"},
    {203, "GRUPA C5"},
    {192, "KOD C5|NAZWISKO C30"},
    {193, "KOD C5"},
    {194, "RODZPOZ C2"},
    {109, "NRKALK C10|SYMBOLCZ C10"},
    {220, "NREWIDM C10|NAZWA C40|NRFAB C20"},
    {221, "NRSTAN C5|NAZWA C40"},
    {222, "NRSTAN C5|LP N2|NREWIDM C10|SYMBOL C10|NREWID C6"},
    {223, "SWW C10|NRTECH C5|KOLEJNOSC N2|NRSTAN C5"},
    {234, "KOD C5"},
    {301, "NAZWA C40|SYMBKUK C10|NRSERKUK C10|KLIENT C15"},
    // payroll
    {150, "ZWOLN C1|NREWID C6|IMIE C20|DZIAL C5|AKTYWNY C1|EMERYT C1|INWALIDA N1|URLOP N4|LATAN N2|D_ST D8|D_ZW D8"},
    {166, "KOLEJN C3"},
    {215, "KOLEJN C3"},
    {164, "TYPKO N2|KOD C5|DODAT C5|AKTYWNY C1|LP C3"},
    {236, "NRES C3"},
    {237, "NRES C3|NREWID C6|DATA1ES D8"},
    {241, "FORMULARZ C10|PLIKF C12|NAZWAF C40|KADRY L1|PLACE L1"},
    {167, "KODUS C4|MIASTO C25"},
    {171, "GRUPA C3"},
    {165, "DZIEN D8"},
    {156, "NREWID C6"},
    {158, "NREWID C6|DATAP D8"},
    {155, "NREWID C6|DATA1 D8"},
    {179, "NREWID C6|DURLOD D8|KODU C2|RECZNIE C1"},
    {157, "NREWID C6|D_WYNZAS D8"},
    {52, "NREWID C6|DINVOD D8"},
    {226, "NREWID C6|DPOZOD D8"},
    {151, "NREWID C6|ROK N4"},
    {163, "NREWID C6|STU C1|RRMM C4|SLP C2|RMWYPL C4|" PAYROLL_FIELDS},
    {160, "WSK C1|RODZAJ C1|TYP C3|P_I C1|STAWKA N10.2"},
    {162, "NREWID C6|NAZWISKO C30|IMIE C20|DZIAL C5|PODSTWYM N13.2|PROC_POD N5.2|PROC_ZLE N5.2|PROC_UM N5.2|"
          PAYROLL_FIELDS},
    {159, "NREWID C6|WSK C1|RODZAJ C1|TYP C3|DATA D8|P_I C1"},
    {235, "NREWID C6|DATA1 D8|DATAAB D8"},
    {152, "STU C1|RRMM C4|SLP C2|STAN C1"},
    {246, "NREWID C6|STU C1|RRMM C4|SLP C2|PSTU C1|PRRMM C4|PSLP C2|STUW C1|RMWYPL C4|PTYPZAS C2"},
    {161, "NRRAP C10|NREWID C6|DATAW D8|PRACA C10|NRZLECN C10|NRLISTY C10|NRNAP C10|NRKAWY C10"},
    {175, "SYMBOL C10"},
    {153, "NREWID C6|TYPRACH C1|DATARACH D8|NRUMRACH C10|STU C1|RRMM C4|SLP C2"},
    {154, "RODZUM C1|NREWID C6|DATAZAK D8|NRUMOWY C10"},
    {304, "NREWID C6|TYP C2|DATAOD D8"},
    // revenue book
    {114, "KONTO C5|NAZWA C40"},
    {116, "NRDOW C10|NR_POZ N6|KOL_POZ N4|KONTO C5|DATA_K D8|TRESC C30"},
    {115, "KONTO C5|MM C2|DATA_K D8|LP C6|NRDOW C10|NR_POZ N6|DATA_OP D8|NAZWA C40"},
    {168, "KONTO C5|NAZWA C40"},
    {169, "TYPE C5|NAME C40"},
    {31, "ROK C4|KWOTA_OD N17.2"},
    {32, "ODDZIAL C3|ZESTAW C3|DO_KO_OD C3|PRZY_PO C3"},
    // equipment
    {176, "NRINW C11|GRUPA C5|NAZWA C40|DZIAL C5|OSOBA C6|NRDOKZAK C10|DATADOKZAK D8"},
    {177, "DATADOK D8|NRDOK C10|RODZAJOBR C2|NRINW C11|DNRDOK C10|NRDOKZAK C10"},
    {178, "NRSLOW C2|KOD C5|OPIS C40"},
    // vehicle mileage
    {113, "DATAOD D8"},
};

// The fixed-asset tables, whose numbers the invoicing and contracts modules
// also use.
const std::map<int, std::string> kFixedAssetFields = {
    {104, "GRUPA C5"},
    {98, "DZIAL C5"},
    {97, "NREWID C6|NAZWISKO C30"},
    {102, "FUNDUSZ C5"},
    {99, "TYPDOK C3|RODZAJ C1|KLASA C1"},
    {103, "ARCHIWUM C1|GRUPA C5|NAZWA C40|DZIAL C5|OSOBA C6|DATAP D8|DATAL D8"},
    {96, "ROK C4|GRUPA C5"},
    {91, "DATADOK D8|TYPDOK C3|NRDOK C10|KLASA C1|RRRRMM C6"},
    {92, "RRRRMM C6|GRUPA C5"},
    {93, "DATAOD D8|TERMIN D8|DATADO D8"},
    {94, "NRDOW C10|UZ_EXPORT C2"},
    {95, "NRDOW C10|NR_POZ N6|KOL_POZ N2|KONTO C13|RRRRMM C6"},
    {100, "STID N10"},
    {101, "STID N10|DATAPLAN D8|TYPDOK C3|NRDOK C10"},
    {105, "DATAINW D8"},
    {106, "DATAINW D8|DZIAL C5|NAZWISKO C30|GRUPA C5|NAZWA C40"},
};

// The functions of parts not in this program that suite fill rules call: such a
// fill may fail, and then only for want of its function.
const char* const kPendingFillFunctions[] = {"SEEKACCOUNT", "KONWERTID", "KURS_KURS", "SETRKKURS",
                                             // the payroll module's
                                             "LICZURLNAL", "ZASMEM", "PODMEM", "STUROK", "F_PODSTZUS",
                                             "F_PDPODST", "PLA_MEM", "ZASOPMEM"};

struct Field {
  char type;
  int width;
  int decimals;
};

// "NAME C10|NR N3.1"
void addDescribed(std::map<std::string, Field>& fields, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('|', at);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(at, end - at);
    std::size_t sp = item.find(' ');
    Field f{item[sp + 1], std::atoi(item.c_str() + sp + 2), 0};
    if (auto dot = item.find('.'); dot != std::string::npos) f.decimals = std::atoi(item.c_str() + dot + 1);
    fields.emplace(item.substr(0, sp), f);
    at = end + 1;
  }
}

// The entry's fields: its minimum field list, the structure its creation routine
// makes, and what the table's description adds.
std::map<std::string, Field> fieldsOf(const Known& k) {
  std::map<std::string, Field> fields;
  for (const auto& f : k.entry.fields) {
    int width = f.width.named() ? 10 : f.width.value;
    fields.emplace(upperText(f.name), Field{f.type, width, f.decimals.named() ? 0 : f.decimals.value});
  }
  if (std::string(k.source) == "finance") {
    for (const auto& c : test::cases()) {
      if (c.number != k.number || !c.build) continue;
      for (const auto& f : c.build(test::sampleWidths())) fields.emplace(f.name, Field{f.type, f.width, f.decimals});
    }
  }
  const auto& described = !k.suite()                         ? kDescribedFields
                          : k.source == std::string("TA_ST") ? kFixedAssetFields
                                                             : kSuiteFields;
  if (auto d = described.find(k.number); d != described.end()) addDescribed(fields, d->second);
  return fields;
}

Value blank(const Field& f) {
  switch (f.type) {
    case 'N':
      return Value(0.0, f.width, f.decimals);
    case 'D':
      return Value(eval::Date{});
    case 'L':
      return Value(false);
    case 'M':
      return Value(std::string());
    default:
      return Value(std::string(static_cast<std::size_t>(std::max(f.width, 1)), ' '));
  }
}

// One blank record of the entry's fields in area 1, answered to expressions.
class BlankRecord : public eval::DataProvider {
 public:
  // The fields, under the entry's alias (fill rules name the table by it).
  void load(const std::map<std::string, Field>& fields, const std::string& alias = {}) {
    alias_ = upperText(alias);
    names_.clear();
    values_.clear();
    for (const auto& [name, f] : fields) {
      names_.push_back(name);
      values_.push_back(blank(f));
    }
    ++stamp_;
  }
  int currentArea() override { return 1; }
  void selectArea(int) override {}
  int areaOf(std::string_view alias) override {
    return !alias_.empty() && upperText(std::string(alias)) == alias_ ? 1 : 0;
  }
  int fieldPos(int area, std::string_view name) override {
    if (area != 1) return 0;
    auto it = std::find(names_.begin(), names_.end(), upperText(std::string(name)));
    return it == names_.end() ? 0 : static_cast<int>(it - names_.begin()) + 1;
  }
  Value fieldGet(int, int pos) override { return values_[static_cast<std::size_t>(pos - 1)]; }
  void fieldPut(int, int pos, const Value& v) override { values_[static_cast<std::size_t>(pos - 1)] = v; }
  uint64_t layoutStamp(int) override { return stamp_; }

 private:
  std::string alias_;
  std::vector<std::string> names_;
  std::vector<Value> values_;
  uint64_t stamp_ = 1;
};

class CatalogueRules : public ::testing::Test {
 protected:
  void SetUp() override {
    registerDataFunctions();  // SSS and the fill rules' functions
    catalogue::registerCatalogueFunctions();
    xbase::bindEvaluator();  // the table functions (FIELDPOS) fill rules call
    previous_ = eval::dataProvider();
    eval::setDataProvider(&record_);
  }
  void TearDown() override { eval::setDataProvider(previous_); }

  // The value of a text over the blank record, or the error's description.
  std::optional<Value> evaluate(const std::string& text, eval::Mode mode, std::string* error) {
    eval::CompileOptions opt;
    opt.mode = mode;
    try {
      return eval::compile(text, opt)->eval();
    } catch (const eval::RuntimeError& e) {
      *error = e.what();
      return std::nullopt;
    }
  }

  BlankRecord record_;
  eval::DataProvider* previous_ = nullptr;
  std::vector<Known> entries_ = builtInEntries();
};

TEST_F(CatalogueRules, BothSourcesAreSeen) {
  // A guard against a look-up that silently answers nothing.
  for (const char* source : {"system", "finance"}) {
    auto n = std::count_if(entries_.begin(), entries_.end(), [&](const Known& k) { return k.source == std::string(source); });
    EXPECT_GT(n, 20) << source;
  }
}

TEST_F(CatalogueRules, EverySuiteProviderIsSeen) {
  for (const SuiteProvider& p : kSuiteProviders) {
    auto n = std::count_if(entries_.begin(), entries_.end(), [&](const Known& k) { return k.source == std::string(p.name); });
    EXPECT_GE(n, p.least) << p.name;
  }
}

TEST_F(CatalogueRules, NumbersAndAliases) {
  std::map<int, std::vector<const Known*>> byNumber;
  std::map<std::string, std::vector<const Known*>> byAlias;
  for (const auto& k : entries_) {
    byNumber[k.number].push_back(&k);
    byAlias[k.entry.alias].push_back(&k);
  }
  for (const auto& k : entries_) {
    SCOPED_TRACE(std::string(k.source) + " entry " + std::to_string(k.number));
    // The first source that knows a number wins: a number in both is a dead entry.
    if (!mayShareNumber(byNumber[k.number])) {
      EXPECT_EQ(byNumber[k.number].size(), 1u);
    }
    EXPECT_TRUE(isDbfName(k.entry.alias)) << k.entry.alias;
    // An entry opened in another number's area is that number's table.
    if (k.entry.number != k.number) {
      ASSERT_EQ(byNumber.count(k.entry.number), 1u) << "work area " << k.entry.number;
      const CatalogueEntry& owner = byNumber[k.entry.number].front()->entry;
      EXPECT_EQ(owner.dbf, k.entry.dbf);
      EXPECT_EQ(owner.alias, k.entry.alias);
    }
  }
  for (const auto& [alias, list] : byAlias) {
    std::set<std::string> tables;
    std::set<int> numbers;
    for (const Known* k : list) {
      tables.insert(upperText(k->entry.dbf));
      numbers.insert(k->number);
    }
    if (tables.size() == 1) continue;
    auto shared = kSharedAliases.find(alias);
    EXPECT_TRUE(shared != kSharedAliases.end() && shared->second == numbers)
        << "alias " << alias << " names " << tables.size() << " different tables";
  }
}

TEST_F(CatalogueRules, FilesAndFields) {
  for (const auto& k : entries_) {
    SCOPED_TRACE(std::string(k.source) + " entry " + std::to_string(k.number));
    const CatalogueEntry& e = k.entry;
    EXPECT_FALSE(e.dbf.empty());
    std::set<std::string> files;
    for (const auto& ix : e.indexes) {
      EXPECT_FALSE(ix.file.empty());
      EXPECT_TRUE(files.insert(upperText(ix.file)).second) << "index file twice: " << ix.file;
      EXPECT_NE(upperText(ix.file), upperText(e.dbf));
    }
    std::set<std::string> names;
    for (const auto& f : e.fields) {
      SCOPED_TRACE(f.name);
      EXPECT_TRUE(isDbfName(f.name));
      EXPECT_TRUE(names.insert(f.name).second) << "field twice";
      if (f.width.named()) {
        // A text field takes another field's width, a number its width and
        // decimals together; never its own.
        EXPECT_TRUE(f.type == 'C' || (f.type == 'N' && f.decimals == f.width)) << f.type;
        EXPECT_NE(f.width.field, f.name);
        continue;
      }
      int w = f.width.value, d = f.decimals.named() ? 0 : f.decimals.value;
      switch (f.type) {
        case 'C':
          // 0: any width the existing table has.
          EXPECT_TRUE(w >= 0 && w <= 255 && d == 0) << w;
          break;
        case 'N':
          EXPECT_TRUE(w >= 1 && w <= 19 && d >= 0 && d <= 15 && (d == 0 || d <= w - 2)) << w << "." << d;
          break;
        case 'D':
          EXPECT_EQ(w, 8);
          break;
        case 'L':
          EXPECT_EQ(w, 1);
          break;
        case 'M':
          EXPECT_EQ(w, 10);
          break;
        default:
          ADD_FAILURE() << "type " << f.type;
      }
    }
  }
}

TEST_F(CatalogueRules, KeysAndConditionsCompileAsStoredTextsOverTheFields) {
  for (const auto& k : entries_) {
    SCOPED_TRACE(std::string(k.source) + " entry " + std::to_string(k.number));
    record_.load(fieldsOf(k));
    for (const auto& ix : k.entry.indexes) {
      SCOPED_TRACE(ix.file);
      std::string error;
      auto key = evaluate(ix.key, eval::Mode::Restricted, &error);
      if (!key) {
        ADD_FAILURE() << ix.key << ": " << error;
        continue;
      }
      EXPECT_TRUE(key->isText() || key->isNumber() || key->isDate()) << ix.key << " gives " << key->typeLetter();
      if (key->isText()) {
        EXPECT_TRUE(!key->text().empty() && key->text().size() <= 250) << ix.key;
      }
      if (ix.condition.empty()) continue;
      auto cond = evaluate(ix.condition, eval::Mode::Restricted, &error);
      EXPECT_TRUE(cond && cond->isLogical()) << ix.condition << ": " << error;
    }
  }
}

TEST_F(CatalogueRules, FillRulesGiveTheirFieldsType) {
  int fills = 0;
  for (const auto& k : entries_) {
    SCOPED_TRACE(std::string(k.source) + " entry " + std::to_string(k.number));
    record_.load(fieldsOf(k), k.entry.alias);
    for (const auto& f : k.entry.fields) {
      if (f.fill.empty()) continue;
      ++fills;
      std::string error;
      auto v = evaluate(f.fill, eval::Mode::Full, &error);
      char type = f.type == 'M' ? 'C' : f.type;
      if (!v && k.suite()) {
        // Only for want of a function of a part not in this program.
        bool pending = false;
        for (const char* fn : kPendingFillFunctions)
          pending = pending ||
                    (upperText(f.fill).find(fn) != std::string::npos && upperText(error).find(fn) != std::string::npos);
        EXPECT_TRUE(pending && error.find("Nieznana funkcja") != std::string::npos)
            << f.name << " " << f.fill << ": " << error;
        continue;
      }
      // A suite fill may leave its column empty (NIL).
      EXPECT_TRUE(v && (v->typeLetter() == type || (k.suite() && v->isNil())))
          << f.name << " " << f.fill << ": " << error;
    }
  }
  EXPECT_GT(fills, 0);
}

TEST_F(CatalogueRules, ThePositionalFormGivesEachEntryBack) {
  for (const auto& k : entries_) {
    SCOPED_TRACE(std::string(k.source) + " entry " + std::to_string(k.number));
    auto back = entryFromValue(entryToValue(k.entry));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->number, k.entry.number);
    EXPECT_EQ(back->alias, k.entry.alias);
    EXPECT_EQ(back->folderVar, k.entry.folderVar);
    EXPECT_EQ(back->defaultFolder, k.entry.defaultFolder);
    EXPECT_EQ(back->dbf, k.entry.dbf);
    EXPECT_EQ(back->dbt, k.entry.dbt);
    EXPECT_EQ(back->folderClass, k.entry.folderClass);
    EXPECT_EQ(back->indexes, k.entry.indexes);
    EXPECT_EQ(back->fields, k.entry.fields);
  }
}

}  // namespace
}  // namespace zux::data
