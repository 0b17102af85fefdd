// The reports menu tree: every menu's title, entries and help keys as the
// users know them (trailing blanks kept), what each entry runs, the rights
// gating that leaves a user without access only "0 Powrót" (and the module
// information in the administration), and the menus on the screen: the top menu
// of the standalone mode with its information box and the reports menu opened
// from the main menu.
#include <gtest/gtest.h>

#include "platform/console/keys.hpp"
#include "reports/kernel.hpp"
#include "reports/menus.hpp"
#include "reports_fixture.hpp"
#include "session/reporting.hpp"
#include "session/session.hpp"
#include "ui/application.hpp"
#include "ui/menu.hpp"
#include "ui/screen_rows.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace ui = zux::ui;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The application of the menus: the user's access to the module and the
// information boxes drawn.
struct MenuApplication : ui::Application {
  // Starts true, so a test sees full menus unless it says otherwise. A test sets it to false
  // before the menu is gated or run, and the change takes effect at once because the menus reach
  // this object through a pointer.
  bool access = true;
  int infoBoxes = 0;
  // The number of the right asked for is ignored, so one flag opens or closes all the gated
  // entries together. The entries still shown with the flag off are therefore those that do not
  // depend on this answer.
  bool userRight(int) override { return access; }
  void infoBox() override { ++infoBoxes; }
};

// The state shared by the menu tests: the tables, keys and recorded calls of the base fixture, the
// module's name, an application object that answers for the user's rights, and the screen copies
// taken while a menu is open.
class Menus : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    // The name set here is the title of the menus that have no heading of their own, and it also
    // appears in the module information. It must agree with kModule, which spells the same text
    // out again for the expected titles.
    zux::session::GCFGNSSS("RV-VOREVOR");
    ui::setApplication(&app);
    snaps.install();
  }
  void TearDown() override {
    // The application object is a member of this fixture and dies with it, so the program's
    // pointer to it is cleared first. Otherwise the pointer would outlive the object and the next
    // menu would ask a dead one for its rights.
    ui::setApplication(nullptr);
    ReportsTest::TearDown();
  }
  MenuApplication app;
  // Each kSnap in a key script adds one copy of the screen to shots at the moment that key is
  // read, so its place in the script decides what the copy shows.
  ui::test::Snapshots snaps;
};

// Keeps the entries in menu order and pairs each text with its help key, so a single comparison
// catches a moved entry, a lost trailing blank or a help key given to the wrong row.
Rows rowsOf(const ui::MenuDef& d) {
  Rows out;
  for (const ui::MenuEntry& e : d.entries) out.emplace_back(e.text, e.help);
  return out;
}

const std::string kModule = "RV-VOREVOR";

// One expected menu: the name it is looked up by, its title, and its rows as text and help key.
// The first character of a row's text is also the key that picks it, which the check of the
// actions relies on.
struct MenuCase {
  const char* name;
  std::string title;
  Rows rows;
};

// The order of the table matters. Its names are compared in sequence with reportMenuNames(), and
// the first element must stay MENUWY because standaloneTop() builds its menu from it. The
// WY_ROZOBR title holds 2025/03, which is right only after the test has set the matching fiscal
// start and month.
const std::vector<MenuCase>& tree() {
  // Built once, at the first call, and handed out by constant reference. A test that wants to add
  // the standalone menu copies the vector first, so the shared table stays the same for the
  // others.
  static const std::vector<MenuCase> cases = {
    {"MENUWY", kModule, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Wydruki ze zbiorów miesięcznych"_cp, "WY_ZB_MIES"},
        {"2 Wydruki ze zbiorów rocznych"_cp, "WY_ZB_ROCZ"},
        {"3 Wydruki ze zb.rocznych i miesięcznych"_cp, "WY_ZB_ROMI"},
        {"4 Wydruki z kartoteki sald i obrotów"_cp, "WY_KSO"},
        {"5 Wydruki z rozrachunków"_cp, "WY_ROZRACH"},
        {"6 Wydruki kosztów"_cp, "WY_KOSZTY"},
        {"7 Wydruk słowników"_cp, "WY_SLOW"},
        {"8 Plan wydatków budżetu"_cp, "WY_PB"},
        {"J Jednolity Plik Kontrolny", "WY_PB"},
        {"E E-Sprawozdania", "FK_SFJPK"},
    }},
    {"WY_ZBMIES", "WYDRUKI ZE ZBIORÓW MIESIĘCZNYCH"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Wydruki dowodów"_cp, "WY_DOWOD"},
        {"2 Wydruki z dzienników"_cp, "WY_DZIENM"},
        {"3 Obroty dla wybranego konta", "WY_OB_KONT"},
        {"4 Obroty i salda dla grup kont", "WY_OB_GR_K"},
        {"5 Zbiorcze obroty i salda dla grup kont", "WY_ZBIOR"},
        {"6 Rozliczenie obrotów"_cp, "WY_ROZL_KO"},
    }},
    {"MWY_DOWODY", "WYDRUKI DOWODÓW MIESIĘCZNE"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Rejestr dowodów"_cp, "WY_DOWOD_2"},
        {"2 Dowody wg daty dowodu", "WY_DZ_DAT"},
        {"3 Dowody wg daty operacji", "WY_DZ_DOP"},
        {"4 Dowody wg numerów dowodów"_cp, "WY_DZ_NRD"},
    }},
    {"WY_REJDM", "WYDRUK REJESTRU DOWODÓW MIESIĘCZNY"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Całościowy"_cp, "WY_DOWOD_C2"},
        {"2 Sumaryczny", "WY_DOWOD_S2"},
    }},
    {"MWY_DZIEN", "WYDRUKI DZIENNIKÓW MIESIĘCZNE"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Dziennik za miesiąc "_cp, "WY_DZ_NRD"},
        {"2 Zestawienie obrotów dzienników"_cp, "WY_OBDZIE"},
    }},
    {"WY_ROZOBR", "ROZLICZENIE OBROTÓW ZA MIESIĄC 2025/03"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Obroty poprzednie", "WY_DZ_NRD"},
        {"2 Bilans Otwarcia", "WY_ROBR_BO"},
        {"3 Obroty bieżące"_cp, "WY_ROBR_NRDB"},
        {"4 Bilans Otwarcia - bieżący"_cp, "WY_ROBR_BOB"},
    }},
    {"WY_ZBROK", "WYDRUKI ZE ZBIORÓW ROCZNYCH"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Wydruki dowodów"_cp, "WY_DOWOD_R"},
        {"2 Wydruki z dzienników"_cp, "WY_DZIENR"},
        {"3 Obroty dla wybranego konta", "WY_R_KONTA"},
        {"4 Obroty i salda ", "WY_R_ODMIE"},
        {"5 Zbiorcze obroty i salda ", "WY_ZBI_ODM"},
    }},
    {"WY_DOWODY", "WYDRUKI DOWODÓW ROCZNE"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Rejestr dowodów"_cp, "WY_DOWOD_1"},
        {"2 Dowody wg daty dowodu", "WY_DZ_DAT"},
        {"3 Dowody wg daty operacji", "WY_DZ_DOP"},
        {"4 Dowody wg numerów dowodów"_cp, "WY_DZ_NRD"},
    }},
    {"WY_REJDR", "WYDRUK REJESTRU DOWODÓW ROCZNY"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Całościowy"_cp, "WY_DOWOD_C1"},
        {"2 Sumaryczny", "WY_DOWOD_S1"},
    }},
    {"WY_DZIEN", "WYDRUKI DZIENNIKÓW"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Dziennik za miesiąc "_cp, "WY_DZ_NRD"},
        {"2 Zestawienie obrotów dzienników"_cp, "WY_OBDZIE"},
        {"3 Sumy miesięczne dzienników"_cp, "WY_SUMDZ"},
    }},
    {"WY_ZBROMIE", "WYDRUKI ZE ZBIORÓW ROCZNYCH I MIESIĘCZNYCH"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Obroty dla wybranego konta", "WY_R_KONTA"},
    }},
    {"WY_KSO", "WYDRUKI Z KARTOTEKI SALD I OBROTÓW"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Wydruk kont analitycznych", "WY_KO_ANAL"},
        {"2 Bilans otwarcia", "WY_BO"},
        {"3 Salda na kontach analitycznych", "WY_SAL_KA"},
        {"4 Podsumowanie dla grupy kont", "WY_PODS_GR"},
        {"5 Zestawienie obrotów i sald dla kont synt."_cp, "WY_ZE_SYNT"},
        {"6 Zestawienie obrotów i sald dla kont anal."_cp, "WY_ZE_ANAL"},
        {"7 Bilans zamknięcia dla kont syntetycznych"_cp, "BZ_K_SYNT"},
        {"8 Szczegółowy plan kont                   "_cp, "WY_PLK"},
        {"9 Syntetyczny plan kont                   ", "WY_SPLK"},
    }},
    {"WY_SYNT", "ZESTAWIENIE OBROTÓW I SALD DLA KONT SYNT."_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Skrócone -obroty miesięczne,narastaj.,saldo"_cp, "WY_ZE_S_S"},
        {"2 Pełne -BO,obroty miesięczne,narastaj.,saldo"_cp, "WY_ZE_S_P"},
    }},
    {"WY_ROZR", "WYDRUKI Z ROZRACHUNKÓW"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Zestawienie rozrachunków nierozliczonych"_cp, "WY_RA_NIER"},
        {"2 Rozrachunki nierozliczone powyżej nn m-cy"_cp, "WY_NIE_NN"},
        {"3 Zbiorczy wydruk wieku należności/zobowiązań"_cp, "WY_WIEK_NZ"},
        {"4 Wydruk sald do potwierdzenia", "WY_S_POTW"},
        {"5 Wydruk zbioru rozrachunków"_cp, "WY_ZB_ROZR"},
    }},
    {"WY_KOSZT", "WYDRUKI KOSZTÓW"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Arkusz kosztów ogólny - narastająco"_cp, "WY_AKOG_NA"},
        {"2 Arkusz kosztów ogólny za miesiąc nn"_cp, "WY_AKOMC"},
        {"3 Arkusz kosztów szczegółowy narastająco"_cp, "WY_AKSZ_NA"},
        {"4 Arkusz kosztów szczegółowy za miesiąc nn"_cp, "WY_AKSZMC"},
        {"5 Wydruk zbioru kosztów"_cp, "WY_ZBKOSZT"},
    }},
    {"E_SPRFK", kModule, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Mikro", ""},
        {"2 Mała"_cp, ""},
        {"3 Inna", ""},
    }},
    {"E_SPRFKFMI", kModule, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Edycja", ""},
        {"2 Definicje", ""},
        {"3 Generowanie XML", ""},
        {"4 Wydruk", ""},
    }},
    {"E_SPRFKFMA", kModule, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Edycja", ""},
        {"2 Definicje", ""},
        {"3 Generowanie XML", ""},
        {"4 Wydruk", ""},
    }},
    {"E_SPRFKF", kModule, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Edycja", ""},
        {"2 Definicje", ""},
        {"3 Generowanie XML", ""},
        {"4 Wydruk", ""},
    }},
    {"ADMIN_M", kModule, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Parametry drukarki", "_A_DRUKAR"},
        {"2 Ustawianie kolorów"_cp, "_A_KOLORY"},
        {"3 Ustawianie hasła"_cp, "AD_ZMHAS"},
        {"I Informacja o module", "__INFO"},
    }},
    // Menus that no menu of the tree opens.
    {"WY_DZIENM", "WYDRUKI Z DZIENNIKÓW MIESIĘCZNYCH"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Zwykłe"_cp, "WY_DZ_NRD"},
        {"2 \"Dzielone\" ", "WY_DZ_NRD"},
    }},
    {"WY_DZIENR", "WYDRUKI Z DZIENNIKÓW ROCZNYCH"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Zwykłe"_cp, "WY_DZ_NRD"},
        {"2 \"Dzielone\" ", "WY_DZ_NRD"},
    }},
    {"XWY_DZIENM", "WYDRUKI Z DZIENNIKÓW MIESIĘCZNYCH"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Wg daty dowodu", "WY_DZ_DAT"},
        {"2 Wg numerów dowodów"_cp, "WY_DZ_NRD"},
    }},
    {"XWY_DZIENR", "WYDRUKI Z DZIENNIKÓW ROCZNYCH"_cp, {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Wg daty dowodu", "WY_DZ_DAT"},
        {"2 Wg numerów dowodów"_cp, "WY_DZ_NRD"},
    }},
    {"ROZ_OBRPOP", "OBROTY POPRZEDNIE", {
        {"0 Powrót"_cp, "__POWRÓT"_cp},
        {"1 Zwykłe"_cp, ""},
        {"2 \"Dzielone\" ", ""},
    }},
  };
  return cases;
}

// The top menu of the standalone mode: the reports menu and the administration.
MenuCase standaloneTop() {
  // Works on a copy of the reports menu, so a change to the MENUWY rows reaches both expected
  // menus. The administration goes in last, after eleven rows, which makes it index 11 of the
  // standalone menu.
  MenuCase c = tree().front();
  c.name = "XMWY_M";
  c.rows.emplace_back("A Administracja", "__ADMINIST");
  return c;
}

TEST_F(Menus, EveryMenuWithItsTitleEntriesAndHelpKeys) {
  // The fiscal year starts in 2025/01 and the chosen month is the third, which gives 2025/03 in
  // the title of WY_ROZOBR. Both variables must be set before reportMenu() is called, since the
  // title is worked out from them.
  zux::eval::varSet("MEMMC", Value("202501"));
  zux::eval::varSet("MEMMM", Value("03"));
  std::vector<MenuCase> cases = tree();
  // The standalone menu comes second in the program's list of names, straight after MENUWY, so it
  // is inserted there and not appended. At the end of the vector it would fail the comparison of
  // the names.
  cases.insert(cases.begin() + 1, standaloneTop());
  std::vector<std::string_view> names;
  for (const MenuCase& c : cases) {
    names.push_back(c.name);
    std::optional<ui::MenuDef> d = reports::reportMenu(c.name);
    // An assertion that stops the test, because the lines after it dereference the optional; an
    // unknown name would otherwise be read as a menu.
    ASSERT_TRUE(d) << c.name;
    EXPECT_EQ(d->title, c.title) << c.name;
    EXPECT_EQ(rowsOf(*d), c.rows) << c.name;
  }
  EXPECT_EQ(reports::reportMenuNames(), names);
  // The month of the reconciliation menu follows the fiscal year's start.
  zux::eval::varSet("MEMMC", Value("202507"));
  // The third month counted from 2025/07 is 2025/09: the chosen month is a position in the fiscal
  // year, not the calendar month. The menu is asked for again because the title in the earlier
  // definition was already made.
  EXPECT_EQ(reports::reportMenu("WY_ROZOBR")->title, "ROZLICZENIE OBROTÓW ZA MIESIĄC 2025/09"_cp);
}

TEST_F(Menus, AUserWithoutAccessSeesOnlyTheReturnAndTheModuleInformation) {
  app.access = false;
  for (std::string_view name : reports::reportMenuNames()) {
    // A copy of the definition, since gating changes what it is given. Each menu is thus gated
    // from its full state.
    ui::MenuDef d = *reports::reportMenu(name);
    // Taken before gating, to show afterwards that hidden entries stay in the list. shownRows()
    // leaves them out, while d.entries keeps its full length and so the index of each entry.
    std::size_t count = d.entries.size();
    ui::applyGating(d);
    std::vector<std::string> expected{"0 Powrót"_cp};
    if (name == "ADMIN_M") expected.push_back("I Informacja o module"_cp);
    EXPECT_EQ(ui::shownRows(d), expected) << name;
    EXPECT_EQ(d.entries.size(), count) << name;  // the entries keep their numbers
  }
}

// What an entry runs: ">NAME" opens that menu, "=CODE" the report of that code
// (shown on the screen), "!text" shows the text, otherwise the call of a part
// not yet in the program, by its name, with its arguments.
struct ActionCase {
  const char* menu;
  // The first character of the entry's text, such as "4" or "J". It is typed as the first key of
  // the script and is also how a menu row is matched to its line in this table.
  const char* key;
  // A leading "~" marks a report that runs itself. The rest must be either a text seen on the
  // screen, as in "~WYDRUK SUM. DOWODÓW", or a recorded call written out with its arguments, as in
  // the row for WEZ_RDZ.
  std::string runs;
};

// A new menu entry needs a row here, or the test reports it as not listed. The rows are
// independent of one another, as the recorded calls and the noted screens are emptied before each
// one.
const std::vector<ActionCase>& actions() {
  static const std::vector<ActionCase> cases = {
      {"MENUWY", "1", ">WY_ZBMIES"},
      {"MENUWY", "2", ">WY_ZBROK"},
      {"MENUWY", "3", ">WY_ZBROMIE"},
      {"MENUWY", "4", ">WY_KSO"},
      {"MENUWY", "5", ">WY_ROZR"},
      {"MENUWY", "6", ">WY_KOSZT"},
      {"MENUWY", "7", "~Zakres słowników: od "_cp},
      {"MENUWY", "8", "~ Procent wykonania: "},
      {"MENUWY", "J", "~Od miesiąca: "_cp},
      {"MENUWY", "E", ">E_SPRFK"},
      {"XMWY_M", "A", ">ADMIN_M"},
      {"WY_ZBMIES", "1", ">MWY_DOWODY"},
      {"WY_ZBMIES", "2", ">MWY_DZIEN"},
      {"WY_ZBMIES", "3", "~Określ zakres wydruku."_cp},
      {"WY_ZBMIES", "4", "~Podaj zakres wydruku"},
      {"WY_ZBMIES", "5", "~Określ zakres wydruku."_cp},
      {"WY_ZBMIES", "6", ">WY_ROZOBR"},
      {"MWY_DOWODY", "1", ">WY_REJDM"},
      {"MWY_DOWODY", "2", "~Podaj zakres wydruku:"},
      {"MWY_DOWODY", "3", "~data operacji od: "},
      {"MWY_DOWODY", "4", "~poziom sumowania: "},
      {"WY_REJDM", "1", "~WYDRUK DOWODÓW"_cp},
      {"WY_REJDM", "2", "~WYDRUK SUM. DOWODÓW"_cp},
      {"MWY_DZIEN", "1", "~Brak zbioru: \\RV\\INSTAL\\UZYTK.DBF"},
      {"MWY_DZIEN", "2", "~Zestawienie obrotów dzienników"_cp},
      {"WY_ROZOBR", "1", "~Określ zakres wydruku."_cp},
      {"WY_ROZOBR", "2", "~Określ zakres wydruku."_cp},
      {"WY_ROZOBR", "3", "~Określ zakres wydruku."_cp},
      {"WY_ROZOBR", "4", "~Określ zakres wydruku."_cp},
      {"WY_ZBROK", "1", ">WY_DOWODY"},
      {"WY_ZBROK", "2", ">WY_DZIEN"},
      {"WY_ZBROK", "3", "~Od rok/miesiąc: "_cp},
      {"WY_ZBROK", "4", "~Podaj zakres wydruku"},
      {"WY_ZBROK", "5", "~Określ zakres wydruku."_cp},
      {"WY_DOWODY", "1", ">WY_REJDR"},
      {"WY_DOWODY", "2", "~Wybierz miesiąc:"_cp},
      {"WY_DOWODY", "3", "~Wybierz miesiąc:"_cp},
      {"WY_DOWODY", "4", "~Wybierz miesiąc:"_cp},
      {"WY_REJDR", "1", "~WYDRUK DOWODÓW"_cp},
      {"WY_REJDR", "2", "~WYDRUK SUM. DOWODÓW"_cp},
      {"WY_DZIEN", "1", "~Ekran  Drukarka  Zbiór"_cp},
      {"WY_DZIEN", "2", "~Zestawienie obrotów dzienników"_cp},
      {"WY_DZIEN", "3", "~WEZ_RDZ(\"\", .T.)"},
      {"WY_ZBROMIE", "1", "~Od rok/miesiąc: "_cp},
      {"WY_KSO", "1", "~ Drukować konta pozabilansowe"_cp},
      {"WY_KSO", "2", "~ Drukować konta pozabilansowe"_cp},
      {"WY_KSO", "3", "~Wybierz miesiąc:"_cp},
      {"WY_KSO", "4", "~PODSUMOWANIE OBROTÓW I SALD DLA GRUPY KONT"_cp},
      {"WY_KSO", "5", ">WY_SYNT"},
      {"WY_KSO", "6", "~Wybierz miesiąc:"_cp},
      {"WY_KSO", "7", "~Wybierz miesiąc:"_cp},
      {"WY_KSO", "8", "~SZCZEGÓŁOWY PLAN KONT"_cp},
      {"WY_KSO", "9", "~Określ zakres wydruku."_cp},
      {"WY_SYNT", "1", "~Wybierz miesiąc:"_cp},
      {"WY_SYNT", "2", "~Wybierz miesiąc:"_cp},
      {"WY_ROZR", "1", "~Pomijanie kont z zerowym saldem w rozrachunkach"},
      {"WY_ROZR", "2", "~Podaj liczbę miesięcy "_cp},
      {"WY_ROZR", "3", "~Podaj datę, na którą liczyć wiek należności/zobowiązań:"_cp},
      {"WY_ROZR", "4", "~Podaj datę, z jaką drukować salda do potwierdzeń:"_cp},
      {"WY_ROZR", "5", "~ Pomijanie kont z zerowym saldem w rozrachunkach"},
      {"WY_KOSZT", "1", "~ARKUSZ KOSZTÓW  OGÓLNY"_cp},
      {"WY_KOSZT", "2", "~ARKUSZ KOSZTÓW  OGÓLNY ZA MIESIĄC NN"_cp},
      {"WY_KOSZT", "3", "~ARKUSZ KOSZTÓW  SZCZEGÓŁOWY"_cp},
      {"WY_KOSZT", "4", "~ARKUSZ KOSZTÓW  SZCZEGÓŁOWY ZA MIESIĄC NN"_cp},
      {"WY_KOSZT", "5", "~Konto zespołu 4:"_cp},
      {"E_SPRFK", "1", ">E_SPRFKFMI"},
      {"E_SPRFK", "2", ">E_SPRFKFMA"},
      {"E_SPRFK", "3", ">E_SPRFKF"},
      {"E_SPRFKFMI", "1", "~Dane firmy zapisane w E-sprawozdaniu"},
      {"E_SPRFKFMI", "2", "!Jeszcze brak."},
      {"E_SPRFKFMI", "3", "!Brak pozycji OkresOd (Wprowadzenie)."},
      {"E_SPRFKFMI", "4", "~Zbiór CSV"_cp},
      {"E_SPRFKFMA", "1", "~Sprawozdanie Finansowe Jedn. Małej"_cp},
      {"E_SPRFKFMA", "3", "!Brak pozycji OkresOd (Wprowadzenie)."},
      {"E_SPRFKFMA", "4", "~Zbiór CSV"_cp},
      {"E_SPRFKF", "1", "~Sprawozdanie Finansowe Jedn. Innej"},
      {"E_SPRFKF", "3", "!Brak pozycji OkresOd (Wprowadzenie)."},
      {"E_SPRFKF", "4", "~Zbiór CSV"_cp},
      {"ADMIN_M", "1", "!Brak zdefiniowanych drukarek."},
      {"ADMIN_M", "2", "~USTAWIANIE KOLORÓW"_cp},
      {"ADMIN_M", "3", "~Nie jesteś uprawniony do zmiany hasła."_cp},
      {"ADMIN_M", "I", "!Moduł: RV-VOREVOR"_cp},
      {"WY_DZIENM", "1", ">XWY_DZIENM"},
      {"WY_DZIENM", "2", "~Brak zbioru: \\RV\\INSTAL\\UZYTK.DBF"},
      {"WY_DZIENR", "1", ">XWY_DZIENR"},
      {"WY_DZIENR", "2", "~Ekran  Drukarka  Zbiór"_cp},
      {"XWY_DZIENM", "1", "~Podaj zakres wydruku:"},
      {"XWY_DZIENM", "2", "~poziom sumowania: "},
      {"XWY_DZIENR", "1", "~Wybierz miesiąc:"_cp},
      {"XWY_DZIENR", "2", "~Wybierz miesiąc:"_cp},
      // The plain printout of previous turnovers is not one of this module's.
      {"ROZ_OBRPOP", "1", "!Wydruk jeszcze nie gotowy"},
      {"ROZ_OBRPOP", "2", "~Określ zakres wydruku."_cp},
  };
  return cases;
}

TEST_F(Menus, EveryEntryRunsItsReportOrMenu) {
  // The reports open their tables before they ask for anything, and a table that does not open
  // ends the report early. Without the year's tables the expected questions would not come up.
  createYearTables();
  // The journal choice of the booking package, above the reports, comes through
  // its seam: recorded as the call it stands for.
  zux::session::journalChoice().chooseMany = [this](const std::string& selection) -> std::optional<std::string> {
    // The selection is what the report passed in, while the second argument is a constant added
    // here to complete the recorded call. With an empty selection it reads WEZ_RDZ("", .T.), the
    // text expected for key 3 of WY_DZIEN. The empty result that follows hands no choice back to
    // the report.
    calls.push_back(Call{"WEZ_RDZ", {Value(selection), Value(true)}, "", openTables()});
    return std::nullopt;
  };
  struct Unset {
    // Clearing the seam in a destructor covers the early returns of the ASSERT lines as well. The
    // handler captures this fixture, so left in place it would point to a destroyed object in
    // later tests.
    ~Unset() { zux::session::journalChoice().chooseMany = nullptr; }
  } unset;
  // Every entry but "0 Powrót" is in the table (the standalone top menu's other
  // entries are the reports menu's, the statements' "2 Definicje" are alike).
  std::vector<MenuCase> cases = tree();
  cases.push_back(standaloneTop());
  // Counts from 1 because index 0 is "0 Powrót" in each menu of the tree.
  for (const MenuCase& m : cases)
    for (std::size_t i = 1; i < m.rows.size(); ++i) {
      std::string key = m.rows[i].first.substr(0, 1), name = m.name;
      // The standalone menu repeats the rows of MENUWY, so its keys are looked up there; key "4"
      // of XMWY_M is covered by the row for MENUWY. Only "A" has a row under the menu's own name.
      if (name == "XMWY_M" && key != "A") name = "MENUWY";
      // For these two menus the row of E_SPRFKFMI with the same key stands in. An entry 2 that
      // came to do something different in one of them would need its own row and the removal of
      // this exception.
      if ((name == "E_SPRFKFMA" || name == "E_SPRFKF") && key == "2") continue;
      bool listed = false;
      // Goes through the whole table and keeps any match. A missing row is reported with its menu
      // and key without stopping, so one run names all the gaps.
      for (const ActionCase& c : actions()) listed |= c.menu == name && c.key == key;
      EXPECT_TRUE(listed) << m.name << " " << key;
    }
  // A column set of the general cost sheet, so that its entry reaches the output.
  zux::eval::varSet("MEMKNAG1", Value("501"));
  for (const ActionCase& c : actions()) {
    std::string where = std::string(c.menu) + " " + c.key + " " + c.runs;
    // Both records are emptied for each row. A title left over from the row before could satisfy
    // saw(), and an old call would upset the checks that nothing was called.
    calls.clear();
    seen.clear();
    bool coded = c.runs[0] == '=';
    // A report of this module runs itself: it shows its title on the screen or
    // calls the dialogs of other parts.
    bool own = c.runs[0] == '~';
    // A coded report is shown on the screen ("Ekran"); every later wait is Esc.
    keys(std::string(c.key) + (coded || own ? "{Enter}" : ""));
    // Once the script is used up, each further wait gets Esc. This backs out of the report's
    // questions and then of the menus, so the call below returns instead of waiting for a key.
    answerWith(zux::console::K_ESC);
    // The result is 1 whatever the entry did, because the menu is finally left with Esc, which
    // counts as choosing the first entry.
    EXPECT_EQ(reports::runReportMenu(c.menu, false, -1, 0, 0), 1) << where;
    if (c.runs[0] == '>') {
      ui::MenuDef sub = *reports::reportMenu(c.runs.substr(1));
      EXPECT_TRUE(saw(sub.title)) << where;
      // Entry 1 is looked for because entry 0, the return, is the same in each menu and would
      // prove nothing. The title alone is not enough either: several menus share the module's name
      // as their title. The index is valid since each menu has at least two entries.
      EXPECT_TRUE(saw(sub.entries[1].text)) << where;
      EXPECT_TRUE(calls.empty()) << where;
    } else if (coded) {
      ASSERT_EQ(calls.size(), 1u) << where;
      EXPECT_EQ(calls[0].nt, c.runs.substr(1)) << where;
      // On the screen, and on the year's own data (the trial flag off).
      std::string args = argsText(calls[0].args);
      EXPECT_EQ(args.substr(args.size() - 3), ".T.") << where;
      EXPECT_EQ(args.find(".T.,"), std::string::npos) << where;
    } else if (own) {
      bool made = false;
      // Writes each recorded call as name and arguments and compares it with the expected text.
      // Any of the calls may match, as a report can make others before or after; failing that, the
      // text must have been on the screen.
      for (const Call& call : calls) made |= call.name + "(" + argsText(call.args) + ")" == c.runs.substr(1);
      EXPECT_TRUE(made || saw(c.runs.substr(1))) << where;
    } else if (c.runs[0] == '!') {
      EXPECT_TRUE(saw(c.runs.substr(1))) << where;
      // A plain message must come without a call to another part, so an entry that shows its text
      // and then carries on with such a call fails here.
      EXPECT_TRUE(calls.empty()) << where;
    } else {
      ASSERT_EQ(calls.size(), 1u) << where;
      EXPECT_EQ(calls[0].name + "(" + argsText(calls[0].args) + ")", c.runs) << where;
    }
  }
}

TEST_F(Menus, TheTopMenuOfTheStandaloneModeAndItsHiddenEntries) {
  // At row 3, column 2, under the module title, with the information box.
  keys(std::string(ui::test::kSnap) + "{Esc}");
  // The row and column given are those of the frame: the title stands on row 3 and the first entry
  // on row 4, with the left edge in column 2. The rows and columns checked below follow from these
  // two numbers.
  EXPECT_EQ(reports::XMWY_M(true, -1, 3, 2), 1);
  ASSERT_EQ(snaps.shots.size(), 1u);
  const std::vector<std::string>& shot = snaps.shots[0];
  EXPECT_NE(shot[3].find("RV-VOREVOR"), std::string::npos) << shot[3];
  EXPECT_EQ(shot[4].substr(2, 10), "\xba 0 Powr\xa2t");  // the double frame of the open menu at column 2
  // Row 15 is the first entry's row 4 plus index 11, the place of the administration after the
  // eleven rows taken from MENUWY. An entry added to the reports menu moves it one row down.
  EXPECT_EQ(shot[15].substr(2, 17), "\xba A Administracja");
  // At least one drawing is asked for, not an exact number, so a repaint while the menu is open
  // does not break the test.
  EXPECT_GE(app.infoBoxes, 1);

  // Without access: "0 Powrót" only; the key of a hidden entry does nothing and
  // Esc leaves with the first entry.
  app.access = false;
  // The copy taken with access is dropped, so that the next one is again element 0 and the count
  // of one holds.
  snaps.shots.clear();
  // The hidden entry's key comes before the snapshot. Had "A" opened the administration, its
  // entries would be in the copy, and the search for "Parametry drukarki" below would find them.
  keys(std::string("A") + ui::test::kSnap + "{Esc}");
  EXPECT_EQ(reports::XMWY_M(true, -1, 3, 2), 1);
  ASSERT_EQ(snaps.shots.size(), 1u);
  // The right edge stands one blank after the text, so the frame has shrunk to the width of the
  // one entry left and is not kept as wide as the full menu.
  EXPECT_EQ(snaps.shots[0][4].substr(2, 12), "\xba 0 Powr\xa2t \xba");
  EXPECT_EQ(snaps.shots[0][5].substr(2, 1), "\xc8");  // the frame closes under the one entry
  for (const std::string& row : snaps.shots[0]) EXPECT_EQ(row.find("Parametry drukarki"), std::string::npos);
}

TEST_F(Menus, TheStandaloneModesVariablesAreSeenByEverythingItCalls) {
  // What a report called from the menu reads (the printer setup, reached
  // through "A Administracja").
  std::map<std::string, std::string> read;
  // These variables must exist and hold an empty string, which is not the same as NIL: the first
  // is written as two quotes and the second as NIL, so a mix-up between the two lists shows in the
  // comparison.
  const std::vector<std::string> empty = {"NS",     "NSS",      "NSSS",   "NSSSS",     "S_NAZPOL", "S_POCZ",
                                          "S_GRUP", "S_ZAK_OD", "S_ZAK_DO", "WERS",    "GPTRESC"};
  const std::vector<std::string> nil = {"WERSJA_TB", "UWAGI1_TB", "UWAGI2_TB", "UWAGI3_TB", "RDL_W",   "FORMWAR",
                                        "IL_KR",     "ILL",       "KKONTO",    "ROBKON",    "SUMMA",   "SUMW",
                                        "SUMWN",     "TEXT1",     "TEXT2",     "TEXT3",     "WARTOSCMA",
                                        "WARTOSCWN", "SPTRESC",   "KSUMWN",    "KSUMMA"};
  // The values are in the form argsText() writes. S_WARUN is therefore a string holding the
  // characters .T., with quotes around it, while WSK_KON is a logical value without them.
  std::map<std::string, std::string> expected = {{"S_WARUN", "\".T.\""}, {"INSTALUJ", ".F."}, {"SEARCHING", ".F."},
                                                 {"NZ", "\"wydrmain\""}, {"WSK_KON", ".T."},  {"AWZOR", "{}"}};
  for (const std::string& n : empty) expected[n] = "\"\"";
  for (const std::string& n : nil) expected[n] = "NIL";
  // Read at the first key the printer setup waits for, inside the mode.
  auto readAll = [&] {
    // Walks the names in expected, so both maps have the same keys and a difference can only be in
    // a value. A variable added to the mode is not noticed until it is listed above.
    for (const auto& [name, value] : expected) {
      Value v = zux::eval::varGet(name);
      // Arrays are told apart here only as empty or not. One with any element reads "{...}" and so
      // differs from the "{}" expected for AWZOR.
      read[name] = v.isArray() ? (v.array()->items.empty() ? "{}" : "{...}") : argsText({v});
    }
  };
  {
    // The scope owns the variables and ends with this block, after the menu has returned. That is
    // why the values are gathered inside and compared outside, and why the names must be gone by
    // the last check.
    zux::eval::PrivateScope scope;
    reports::declareModeVariables(scope);
    // "A Administracja", "1 Parametry drukarki"; then Esc out of everything.
    keys("A1");
    zux::console::setInputEndedHandler([&]() -> int {
      // Reads once, at the first wait after "A1", when the printer setup is open. The later waits
      // belong to the way out through the menus and must not overwrite what was read.
      if (read.empty()) readAll();
      return zux::console::K_ESC;
    });
    EXPECT_EQ(reports::XMWY_M(true, -1, 3, 2), 1);
  }
  EXPECT_EQ(read, expected);
  // Private to the mode: gone when it ends.
  for (const char* name : {"S_WARUN", "NZ", "AWZOR"}) EXPECT_FALSE(zux::eval::varExists(name)) << name;
}

TEST_F(Menus, FromTheMainMenuTheReportsMenuOpensBelowItsEntryWithoutAdministration) {
  keys(std::string(ui::test::kSnap) + "0");
  // From row 7 and column 2 the menu is placed at row 8 and column 12. The title takes row 8, so
  // the first entry is on row 9, which is the row checked below.
  EXPECT_EQ(reports::FKWYDR(Value(), Value(), Value(4), Value(7), Value(2), Value()), 1);
  ASSERT_EQ(snaps.shots.size(), 1u);
  const std::vector<std::string>& shot = snaps.shots[0];
  EXPECT_EQ(shot[9].substr(12, 10), "\xba 0 Powr\xa2t");  // one row lower, ten columns right
  for (const std::string& row : shot) EXPECT_EQ(row.find("A Administracja"), std::string::npos);
  // The information box belongs to the standalone mode; opened from the main menu, the reports
  // menu draws none.
  EXPECT_EQ(app.infoBoxes, 0);
}

TEST_F(Menus, EveryMenuIsReachedByItsName) {
  for (std::string_view name : reports::reportMenuNames()) {
    keys(std::string(ui::test::kSnap) + "{Esc}");
    snaps.shots.clear();
    // Goes through the evaluator, so the name itself must be callable with the four arguments and
    // not merely be known to reportMenu(). The result 1 is again the first entry, chosen by Esc.
    EXPECT_EQ(zux::eval::evaluate(std::string(name) + "(.F., -1, 0, 0)").number(), 1) << name;
    ASSERT_EQ(snaps.shots.size(), 1u) << name;
    // With 0 given for both row and column the first entry still stands on row 4 behind a frame in
    // column 2, the same place as for the standalone menu called with 3 and 2.
    EXPECT_EQ(snaps.shots[0][4].substr(2, 10), "\xba 0 Powr\xa2t") << name;
  }
}

}  // namespace
