/*
 * Builds the menu tree of the ledger reports and runs its menus. Each menu is a function that
 * returns a fresh MenuDef, whose entries open a sub-menu, hand a report code to FKW_KER or call a
 * routine directly. The template loop turns such a builder into a function the toolkit can run,
 * and row ties builder, loop and evaluator call to one name in kMenus. Lookup by name, the list of
 * names and the registration with the evaluator all read that table, so a menu without a row there
 * can be opened only from its parent.
 */
#include "reports/menus.hpp"

#include <array>

#include "data/by_name.hpp"
#include "data/periods.hpp"
#include "output/prnsetup.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "reports/account_prints.hpp"
#include "reports/cost_sheets.hpp"
#include "reports/confirmations.hpp"
#include "reports/document_lines.hpp"
#include "reports/documents.hpp"
#include "reports/group_turnovers.hpp"
#include "reports/journal_print.hpp"
#include "reports/journals.hpp"
#include "reports/kernel.hpp"
#include "reports/register_prints.hpp"
#include "reports/trial_balances.hpp"
#include "reports/reconciliation.hpp"
#include "reports/register_prints.hpp"
#include "reports/turnovers.hpp"
#include "reports/unsettled.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "statutory/jpk.hpp"
#include "statutory/statement_entry.hpp"
#include "statutory/statement_print.hpp"
#include "statutory/statement_xml.hpp"
#include "ui/alert.hpp"
#include "ui/colours.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Value;
using ui::byName;
using ui::entry;
using ui::MenuAction;
using ui::MenuDef;
using ui::MenuEntry;
using ui::withBack;

namespace {

// The menus run by the toolkit's loop; a sub-menu opens below its parent's entry.
template <MenuDef (*Build)()>
int loop(bool showInfo, int level, int row, int col) {
  // Build is a template argument, so each menu gets a plain function of its own that captures
  // nothing. That is what allows its address to be kept in the constant table and passed to
  // ui::sub.
  return ui::runMenu(showInfo, level, row, col, Build);
}
template <MenuDef (*Build)()>
MenuAction sub() {
  // Passes on only the address of the loop, so building a parent menu does not build its
  // sub-menus.
  return ui::sub(&loop<Build>);
}

// A report of the dispatcher by its code, on the year's own data.
MenuAction coded(std::string code) {
  // The action runs long after this call has returned, so the closure owns its copy of the code.
  // FKW_KER's result is dropped: coded("DAM") just runs FKW_KER(false, "DAM") when the entry is
  // chosen.
  return ui::run([code = std::move(code)] { FKW_KER(false, code); });
}

// A function and not a constant, so the title is asked for again each time a menu is built.
std::string moduleTitle() { return session::GCFGNSSS(); }

// Declared ahead because parents stand before their children here, and sub<&wyZbmies> needs the
// name to be known.
MenuDef wyZbmies();
MenuDef mwyDowody();
MenuDef wyRejdm();
MenuDef mwyDzien();
MenuDef wyRozobr();
MenuDef wyZbrok();
MenuDef wyDowody();
MenuDef wyRejdr();
MenuDef wyDzien();
MenuDef wyZbromie();
MenuDef wyKso();
MenuDef wySynt();
MenuDef wyRozr();
MenuDef wyKoszt();
MenuDef eSprfk();
MenuDef adminM();
MenuDef xwyDzienm();
MenuDef xwyDzienr();

// The top menu; the standalone mode adds the administration.
MenuDef top(bool withAdministration) {
  // Entry 8 goes through the dispatcher by its code, while 7 and J call their routines directly.
  // The other entries open menus defined further down.
  MenuDef d = withBack(moduleTitle(),
                       {
                           entry("1 Wydruki ze zbiorów miesięcznych"_cp, "WY_ZB_MIES", sub<&wyZbmies>()),
                           entry("2 Wydruki ze zbiorów rocznych"_cp, "WY_ZB_ROCZ", sub<&wyZbrok>()),
                           entry("3 Wydruki ze zb.rocznych i miesięcznych"_cp, "WY_ZB_ROMI", sub<&wyZbromie>()),
                           entry("4 Wydruki z kartoteki sald i obrotów"_cp, "WY_KSO", sub<&wyKso>()),
                           entry("5 Wydruki z rozrachunków"_cp, "WY_ROZRACH", sub<&wyRozr>()),
                           entry("6 Wydruki kosztów"_cp, "WY_KOSZTY", sub<&wyKoszt>()),
                           entry("7 Wydruk słowników"_cp, "WY_SLOW", ui::run([] { FKW_SLOW(); })),
                           entry("8 Plan wydatków budżetu"_cp, "WY_PB", coded("PB0")),
                           entry("J Jednolity Plik Kontrolny", "WY_PB", ui::run([] { statutory::JPKFK(); })),
                           entry("E E-Sprawozdania", "FK_SFJPK", sub<&eSprfk>()),
                       });
  // Appended after the common entries, so both top menus share one list and differ in this entry
  // alone.
  if (withAdministration) d.entries.push_back(entry("A Administracja", "__ADMINIST", sub<&adminM>()));
  return d;
}
// Two builders without parameters fix the flag, because loop, sub and row accept only a function
// that takes no arguments.
MenuDef menuwy() { return top(false); }
MenuDef xmwyM() { return top(true); }

// Menu of the monthly data; wyZbrok is its yearly counterpart. DRUKOBR is given the postings
// constant, ANALOBR and SYNTOBR the lines constant, and the yearly menu keeps the same split.
MenuDef wyZbmies() {
  return withBack("WYDRUKI ZE ZBIORÓW MIESIĘCZNYCH"_cp,
                  {
                      entry("1 Wydruki dowodów"_cp, "WY_DOWOD", sub<&mwyDowody>()),
                      entry("2 Wydruki z dzienników"_cp, "WY_DZIENM", sub<&mwyDzien>()),
                      entry("3 Obroty dla wybranego konta", "WY_OB_KONT", ui::run([] { DRUKOBR(false, kMonthPostings); })),
                      entry("4 Obroty i salda dla grup kont", "WY_OB_GR_K", ui::run([] { ANALOBR(false, kMonthLines); })),
                      entry("5 Zbiorcze obroty i salda dla grup kont", "WY_ZBIOR", ui::run([] { SYNTOBR(false, kMonthLines); })),
                      entry("6 Rozliczenie obrotów"_cp, "WY_ROZL_KO", sub<&wyRozobr>()),
                  });
}

// The codes ending in "M" make DRUKDOW read OBRMC; the first two letters choose document date,
// operation date or number. Entry 1 opens the register menu instead.
MenuDef mwyDowody() {
  return withBack("WYDRUKI DOWODÓW MIESIĘCZNE"_cp, {
                                                      entry("1 Rejestr dowodów"_cp, "WY_DOWOD_2", sub<&wyRejdm>()),
                                                      entry("2 Dowody wg daty dowodu", "WY_DZ_DAT", coded("DAM")),
                                                      entry("3 Dowody wg daty operacji", "WY_DZ_DOP", coded("DOM")),
                                                      entry("4 Dowody wg numerów dowodów"_cp, "WY_DZ_NRD", coded("NRM")),
                                                  });
}

// Both entries read the same monthly lines; the full and the summary register are separate
// routines, not one routine with a flag.
MenuDef wyRejdm() {
  return withBack("WYDRUK REJESTRU DOWODÓW MIESIĘCZNY"_cp,
                  {
                      entry("1 Całościowy"_cp, "WY_DOWOD_C2", ui::run([] { WYDR_DOW(false, kMonthLines); })),
                      entry("2 Sumaryczny", "WY_DOWOD_S2", ui::run([] { DOWODY_WYD(false, kMonthLines); })),
                  });
}

// FKW_WOD gets false as its second argument here and true in the yearly menu wyDzien, which is the
// only difference between the two calls.
MenuDef mwyDzien() {
  return withBack("WYDRUKI DZIENNIKÓW MIESIĘCZNE"_cp,
                  {
                      entry("1 Dziennik za miesiąc "_cp, "WY_DZ_NRD", ui::run([] { FKW_DSZ(false, kMonthLines); })),
                      entry("2 Zestawienie obrotów dzienników"_cp, "WY_OBDZIE", ui::run([] { FKW_WOD(false, false); })),
                  });
}

// The title contains the booking month, read at every build, so a menu built after the month has
// changed shows the new one. The four entries call one routine and differ only in the text passed:
// "nar", "bo", "narb" or "bob".
MenuDef wyRozobr() {
  return withBack("ROZLICZENIE OBROTÓW ZA MIESIĄC "_cp + data::MCNUMPRAWD(Value(data::memmm())),
                  {
                      entry("1 Obroty poprzednie", "WY_DZ_NRD", ui::run([] { FKW_OBSZ(false, "nar"); })),
                      entry("2 Bilans Otwarcia", "WY_ROBR_BO", ui::run([] { FKW_OBSZ(false, "bo"); })),
                      entry("3 Obroty bieżące"_cp, "WY_ROBR_NRDB", ui::run([] { FKW_OBSZ(false, "narb"); })),
                      entry("4 Bilans Otwarcia - bieżący"_cp, "WY_ROBR_BOB", ui::run([] { FKW_OBSZ(false, "bob"); })),
                  });
}

// Repeats entries 1 to 5 of wyZbmies with the yearly constants and sub-menus; the settlement of
// turnovers exists only in the monthly menu.
MenuDef wyZbrok() {
  return withBack("WYDRUKI ZE ZBIORÓW ROCZNYCH"_cp,
                  {
                      entry("1 Wydruki dowodów"_cp, "WY_DOWOD_R", sub<&wyDowody>()),
                      entry("2 Wydruki z dzienników"_cp, "WY_DZIENR", sub<&wyDzien>()),
                      entry("3 Obroty dla wybranego konta", "WY_R_KONTA", ui::run([] { DRUKOBR(false, kYearPostings); })),
                      entry("4 Obroty i salda ", "WY_R_ODMIE", ui::run([] { ANALOBR(false, kYearLines); })),
                      entry("5 Zbiorcze obroty i salda ", "WY_ZBI_ODM", ui::run([] { SYNTOBR(false, kYearLines); })),
                  });
}

// The same three listings as in mwyDowody, with codes ending in "R", which make DRUKDOW read
// OBRROCZ.
MenuDef wyDowody() {
  return withBack("WYDRUKI DOWODÓW ROCZNE"_cp, {
                                                  entry("1 Rejestr dowodów"_cp, "WY_DOWOD_1", sub<&wyRejdr>()),
                                                  entry("2 Dowody wg daty dowodu", "WY_DZ_DAT", coded("DAR")),
                                                  entry("3 Dowody wg daty operacji", "WY_DZ_DOP", coded("DOR")),
                                                  entry("4 Dowody wg numerów dowodów"_cp, "WY_DZ_NRD", coded("NRR")),
                                              });
}

// Yearly twin of wyRejdm: the same two routines with kYearLines.
MenuDef wyRejdr() {
  return withBack("WYDRUK REJESTRU DOWODÓW ROCZNY"_cp,
                  {
                      entry("1 Całościowy"_cp, "WY_DOWOD_C1", ui::run([] { WYDR_DOW(false, kYearLines); })),
                      entry("2 Sumaryczny", "WY_DOWOD_S1", ui::run([] { DOWODY_WYD(false, kYearLines); })),
                  });
}

// Has one entry more than mwyDzien: the monthly sums of the journals are offered for the yearly
// data only.
MenuDef wyDzien() {
  return withBack("WYDRUKI DZIENNIKÓW"_cp,
                  {
                      entry("1 Dziennik za miesiąc "_cp, "WY_DZ_NRD", ui::run([] { FKW_DSZ(false, kYearLines); })),
                      entry("2 Zestawienie obrotów dzienników"_cp, "WY_OBDZIE", ui::run([] { FKW_WOD(false, true); })),
                      entry("3 Sumy miesięczne dzienników"_cp, "WY_SUMDZ", ui::run([] { FKW_SDZ(false); })),
                  });
}

MenuDef wyZbromie() {
  return withBack("WYDRUKI ZE ZBIORÓW ROCZNYCH I MIESIĘCZNYCH"_cp,
                  {
                      // Without a table: the year's postings and the open months' together.
                      entry("1 Obroty dla wybranego konta", "WY_R_KONTA", ui::run([] { DRUKOBR(false); })),
                  });
}

// The digits of the KSO codes do not follow the entry numbers: entry 1 runs KSO1, entry 2 KSO0 and
// entry 3 KSO2. Coded entries get their tables opened by the dispatcher, whereas the others call
// their routines without it.
MenuDef wyKso() {
  return withBack("WYDRUKI Z KARTOTEKI SALD I OBROTÓW"_cp,
                  {
                      entry("1 Wydruk kont analitycznych", "WY_KO_ANAL", coded("KSO1")),
                      entry("2 Bilans otwarcia", "WY_BO", coded("KSO0")),
                      entry("3 Salda na kontach analitycznych", "WY_SAL_KA", coded("KSO2")),
                      entry("4 Podsumowanie dla grupy kont", "WY_PODS_GR", coded("PGK")),
                      entry("5 Zestawienie obrotów i sald dla kont synt."_cp, "WY_ZE_SYNT", sub<&wySynt>()),
                      entry("6 Zestawienie obrotów i sald dla kont anal."_cp, "WY_ZE_ANAL", ui::run([] { DRUKANAL(false); })),
                      entry("7 Bilans zamknięcia dla kont syntetycznych"_cp, "BZ_K_SYNT",
                            ui::run([] { DRUKSYNT(false, "Z"); })),
                      entry("8 Szczegółowy plan kont                   "_cp, "WY_PLK", ui::run([] { FKW_WYDPLK(false); })),
                      entry("9 Syntetyczny plan kont                   ", "WY_SPLK", ui::run([] { DRUK_WYDSPL(); })),
                  });
}

// Both entries call DRUKSYNT and only the letter differs, "S" for the short and "O" for the full
// statement; wyKso passes "Z" for the closing balance.
MenuDef wySynt() {
  return withBack("ZESTAWIENIE OBROTÓW I SALD DLA KONT SYNT."_cp,
                  {
                      entry("1 Skrócone -obroty miesięczne,narastaj.,saldo"_cp, "WY_ZE_S_S",
                            ui::run([] { DRUKSYNT(false, "S"); })),
                      entry("2 Pełne -BO,obroty miesięczne,narastaj.,saldo"_cp, "WY_ZE_S_P",
                            ui::run([] { DRUKSYNT(false, "O"); })),
                  });
}

// Entries 1 and 2 share FKW_WNRO, where "R" asks for all unsettled items and "N" for those older
// than a number of months. Only entry 5 goes through the dispatcher.
MenuDef wyRozr() {
  return withBack("WYDRUKI Z ROZRACHUNKÓW"_cp,
                  {
                      entry("1 Zestawienie rozrachunków nierozliczonych"_cp, "WY_RA_NIER",
                            ui::run([] { FKW_WNRO("R"); })),
                      entry("2 Rozrachunki nierozliczone powyżej nn m-cy"_cp, "WY_NIE_NN",
                            ui::run([] { FKW_WNRO("N"); })),
                      entry("3 Zbiorczy wydruk wieku należności/zobowiązań"_cp, "WY_WIEK_NZ", ui::run([] { FKW_WIEK(); })),
                      entry("4 Wydruk sald do potwierdzenia", "WY_S_POTW", ui::run([] { FKW_POTR(); })),
                      entry("5 Wydruk zbioru rozrachunków"_cp, "WY_ZB_ROZR", coded("ROZL")),
                  });
}

// One routine prints all four sheets. "2" is the general sheet and "S" the detailed one, both
// cumulative; an "M" in front, as in "M2" or "MS", asks for a single month.
MenuDef wyKoszt() {
  return withBack("WYDRUKI KOSZTÓW"_cp,
                  {
                      entry("1 Arkusz kosztów ogólny - narastająco"_cp, "WY_AKOG_NA", ui::run([] { FKW_KOST(false, "2"); })),
                      entry("2 Arkusz kosztów ogólny za miesiąc nn"_cp, "WY_AKOMC", ui::run([] { FKW_KOST(false, "M2"); })),
                      entry("3 Arkusz kosztów szczegółowy narastająco"_cp, "WY_AKSZ_NA",
                            ui::run([] { FKW_KOST(false, "S"); })),
                      entry("4 Arkusz kosztów szczegółowy za miesiąc nn"_cp, "WY_AKSZMC",
                            ui::run([] { FKW_KOST(false, "MS"); })),
                      entry("5 Wydruk zbioru kosztów"_cp, "WY_ZBKOSZT", coded("KOSZTY")),
                  });
}

// The e-financial statements: one menu per kind of unit, over its statement table.
template <int Table>
MenuDef statement() {
  // The table number is a template argument, so each kind of unit has a builder with its own
  // address that sub and row can take. The lambdas use the number without capturing it.
  return withBack(moduleTitle(), {
                                     entry("1 Edycja", "", ui::run([] { statutory::FKE_SPR(Table); })),
                                     entry("2 Definicje", "", ui::run([] { ui::alert("Jeszcze brak."); })),
                                     entry("3 Generowanie XML", "", ui::run([] { statutory::SFJPK(Table); })),
                                     entry("4 Wydruk", "", ui::run([] { statutory::PRINTESPR(Table); })),
                                 });
}
// They must be compile-time constants, since they serve as template arguments. eSprfk and the rows
// of kMenus use the same three, so a menu opened from the tree and one opened by name work on the
// same table.
constexpr int kMicro = 256, kSmall = 257, kOther = 258;

MenuDef eSprfk() {
  return withBack(moduleTitle(), {
                                     entry("1 Mikro", "", sub<&statement<kMicro>>()),
                                     entry("2 Mała"_cp, "", sub<&statement<kSmall>>()),
                                     entry("3 Inna", "", sub<&statement<kOther>>()),
                                 });
}

MenuDef adminM() {
  // Reached through the top menu with administration, through ADMIN_M or by its name; MENUWY does
  // not offer it.
  MenuDef d = withBack(moduleTitle(),
                       {
                           entry("1 Parametry drukarki", "_A_DRUKAR", ui::run([] { output::SETUP(); })),
                           entry("2 Ustawianie kolorów"_cp, "_A_KOLORY", ui::run(&ui::KOLOR)),
                           entry("3 Ustawianie hasła"_cp, "AD_ZMHAS", ui::run(&session::ZMIEN_HASLO)),
                       });
  // Added separately from the list above, with an explicit false as the last argument that the
  // other entries leave at its default.
  d.entries.push_back(entry("I Informacja o module"_cp, "__INFO", ui::run([] { session::GCFGINFO(); }), false));
  return d;
}

// Menus that no menu of the tree opens; other parts reach them by name.
MenuDef xwyDzienm() {
  return withBack("WYDRUKI Z DZIENNIKÓW MIESIĘCZNYCH"_cp, {
                                                             entry("1 Wg daty dowodu", "WY_DZ_DAT", coded("DAM")),
                                                             entry("2 Wg numerów dowodów"_cp, "WY_DZ_NRD", coded("NRM")),
                                                         });
}
MenuDef xwyDzienr() {
  return withBack("WYDRUKI Z DZIENNIKÓW ROCZNYCH"_cp, {
                                                         entry("1 Wg daty dowodu", "WY_DZ_DAT", coded("DAR")),
                                                         entry("2 Wg numerów dowodów"_cp, "WY_DZ_NRD", coded("NRR")),
                                                     });
}
// Offers the plain listings, by code through xwyDzienm, next to the journal routine that mwyDzien
// also calls.
MenuDef wyDzienm() {
  return withBack("WYDRUKI Z DZIENNIKÓW MIESIĘCZNYCH"_cp,
                  {
                      entry("1 Zwykłe"_cp, "WY_DZ_NRD", sub<&xwyDzienm>()),
                      entry("2 \"Dzielone\" ", "WY_DZ_NRD", ui::run([] { FKW_DSZ(false, kMonthLines); })),
                  });
}
// Yearly twin of wyDzienm, with the "R" codes behind entry 1 and kYearLines behind entry 2.
MenuDef wyDzienr() {
  return withBack("WYDRUKI Z DZIENNIKÓW ROCZNYCH"_cp,
                  {
                      entry("1 Zwykłe"_cp, "WY_DZ_NRD", sub<&xwyDzienr>()),
                      entry("2 \"Dzielone\" ", "WY_DZ_NRD", ui::run([] { FKW_DSZ(false, kYearLines); })),
                  });
}
// Entry 2 makes the same call as entry 1 of wyRozobr.
MenuDef rozObrpop() {
  return withBack("OBROTY POPRZEDNIE",
                  {
                      // The plain printout of previous turnovers is not a report of this
                      // module: the entry says so instead of calling a routine it lacks.
                      entry("1 Zwykłe"_cp, "", ui::run(&BRAKWYDR)),
                      entry("2 \"Dzielone\" ", "", ui::run([] { FKW_OBSZ(false, "nar"); })),
                  });
}

// A menu function of the tree: its name, the entries it builds and the loop that
// runs them, and the same loop as the evaluator calls it.
struct MenuRow {
  // Compared exactly by find and also used as the function name in the evaluator, so it has to be
  // unique and keep its spelling.
  const char* name;
  // Lets reportMenu return the entries without running the menu.
  MenuDef (*build)();
  ui::MenuFn run;
  eval::FnRow::Named call;
};

template <MenuDef (*Build)()>
constexpr MenuRow row(const char* name) {
  // All three pointers come from the one Build, so the entries a caller inspects and the menu that
  // runs under a name cannot drift apart.
  return MenuRow{name, Build, &loop<Build>, &eval::typed<&ui::menuCall<&loop<Build>>>};
}

// The array's size follows from its rows, so a new menu needs only a line here to be found, listed
// and registered. The three statement menus are instances of one template and differ in their
// table number.
constexpr std::array kMenus = {
    row<&menuwy>("MENUWY"),
    row<&xmwyM>("XMWY_M"),
    row<&wyZbmies>("WY_ZBMIES"),
    row<&mwyDowody>("MWY_DOWODY"),
    row<&wyRejdm>("WY_REJDM"),
    row<&mwyDzien>("MWY_DZIEN"),
    row<&wyRozobr>("WY_ROZOBR"),
    row<&wyZbrok>("WY_ZBROK"),
    row<&wyDowody>("WY_DOWODY"),
    row<&wyRejdr>("WY_REJDR"),
    row<&wyDzien>("WY_DZIEN"),
    row<&wyZbromie>("WY_ZBROMIE"),
    row<&wyKso>("WY_KSO"),
    row<&wySynt>("WY_SYNT"),
    row<&wyRozr>("WY_ROZR"),
    row<&wyKoszt>("WY_KOSZT"),
    row<&eSprfk>("E_SPRFK"),
    row<&statement<kMicro>>("E_SPRFKFMI"),
    row<&statement<kSmall>>("E_SPRFKFMA"),
    row<&statement<kOther>>("E_SPRFKF"),
    row<&adminM>("ADMIN_M"),
    row<&wyDzienm>("WY_DZIENM"),
    row<&wyDzienr>("WY_DZIENR"),
    row<&xwyDzienm>("XWY_DZIENM"),
    row<&xwyDzienr>("XWY_DZIENR"),
    row<&rozObrpop>("ROZ_OBRPOP"),
};

// Compares the text, case included: "MENUWY" is found, "menuwy" is not. The pointer stays valid
// because it points into the constant table.
const MenuRow* find(std::string_view name) {
  for (const MenuRow& r : kMenus)
    if (r.name == name) return &r;
  // Callers have to test for null; reportMenu turns it into an empty optional and runReportMenu
  // into 0.
  return nullptr;
}

}  // namespace

// Direct entry for C++ callers, running the same loop as the "MENUWY" row. The arguments are
// passed on in order: info flag, level, row and column.
int MENUWY(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("MENUWY");
  return loop<&menuwy>(i, p, r, c);
}
// Same as MENUWY, but over the top menu that includes the administration.
int XMWY_M(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("XMWY_M");
  return loop<&xmwyM>(i, p, r, c);
}
// Runs the administration menu by itself, without the top menu above it.
int ADMIN_M(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("ADMIN_M");
  return loop<&adminM>(i, p, r, c);
}

// Builds the menu at the moment of the call, so its titles reflect the present state; nothing is
// shown and no action runs.
std::optional<MenuDef> reportMenu(std::string_view name) {
  if (const MenuRow* r = find(name)) return r->build();
  return std::nullopt;
}

// The views point at the string literals of the table, so they remain valid after the vector is
// gone. They come in table order.
std::vector<std::string_view> reportMenuNames() {
  std::vector<std::string_view> names;
  for (const MenuRow& r : kMenus) names.push_back(r.name);
  return names;
}

// An unknown name gives 0 without any message, so a caller who must tell the two apart can ask
// reportMenu first.
int runReportMenu(std::string_view name, bool showInfo, int level, int row, int col) {
  const MenuRow* r = find(name);
  return r ? r->run(showInfo, level, row, col) : 0;
}

// Every row of kMenus becomes callable by name from evaluated text through its `call` pointer, so
// a new row needs no change here.
void registerMenuFunctions() {
  std::vector<eval::FnRow> rows;
  for (const MenuRow& r : kMenus) rows.emplace_back(r.name, r.call);
  eval::registerFunctions(rows);
}

}  // namespace zux::reports
