/*
 * Defines the finance module's menu tree, from the main menu down to the single printouts, and the
 * functions that open it. Each menu is a pair: a builder returns a MenuDef with its labels and
 * actions, and an upper-case function hands that builder to runMenu. An entry either runs an
 * action in another layer or goes through sub to the next menu function, which is how control
 * descends the tree. The builders hold no state of their own; they read the user's right, the
 * archive state and the booking month from the session and data layers, so a menu depends on when
 * it is built. A table at the end makes the menu functions callable by name, once
 * registerMainMenuFunctions has run.
 */
#include "startup/menus.hpp"

#include <algorithm>

#include "booking/entry/entry.hpp"
#include "booking/entry/entry_copy.hpp"
#include "booking/packages/deletion.hpp"
#include "booking/packages/register.hpp"
#include "booking/parameters/parameters.hpp"
#include "booking/posting/posting_menus.hpp"
#include "booking/posting/posting_run.hpp"
#include "booking/posting/posting_trial.hpp"
#include "data/by_name.hpp"
#include "data/creation.hpp"
#include "data/periods.hpp"
#include "fintools/maintenance.hpp"
#include "fintools/searches.hpp"
#include "generator/generator.hpp"
#include "ledger/groups.hpp"
#include "ledger/menu.hpp"
#include "ledger/rebooking.hpp"
#include "netclients/mail.hpp"
#include "output/dodpar.hpp"
#include "output/exporters.hpp"
#include "output/prnsetup.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"
#include "repgen/menu.hpp"
#include "reports/account_prints.hpp"
#include "reports/cost_sheets.hpp"
#include "reports/document_lines.hpp"
#include "reports/documents.hpp"
#include "reports/group_turnovers.hpp"
#include "reports/journal_print.hpp"
#include "reports/journals.hpp"
#include "reports/kernel.hpp"
#include "reports/mode.hpp"
#include "reports/reconciliation.hpp"
#include "reports/trial_balances.hpp"
#include "reports/turnovers.hpp"
#include "session/datasets_year.hpp"
#include "session/login.hpp"
#include "session/macros.hpp"
#include "session/screen.hpp"
#include "session/session.hpp"
#include "session/utils.hpp"
#include "startup/entry.hpp"
#include "ui/alert.hpp"
#include "ui/colours.hpp"
#include "ui/frame.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::startup {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using ui::byName;
using ui::entry;
using ui::menuByName;
using ui::onlyIf;
using ui::run;
using ui::runMenu;
using ui::sub;
using ui::withBack;

namespace {

using session::longTitle;

// "Parametry dodatkowe": the output layer's dialog.
MenuAction additionalParameters() {
  // The exit flag is left unnamed and untouched, so the dialog's outcome cannot end the calling
  // menu through it.
  return [](bool&, std::string&, int) { output::SETUPN(); };
}

// The operations on the current package handed to the runs over packages: the
// posting and the trial posting (the fault list kept), each giving its result
// code, and the deletion.
int postingOperation() { return booking::FKPR_DOP("pk"); }
// These wrappers take no arguments because JAKAPACZKA and KSPACZDIR receive the operation as a
// plain function pointer; whatever is fixed for the run has to be bound here. The trial posting
// goes to both of them, the real posting only to KSPACZDIR, the deletion only to JAKAPACZKA.
int trialOperation() { return booking::PROBNE_KS(std::nullopt, false); }
int packageDeletion() { return booking::FKPR_KAS("pk"); }

// The periodic-operations menu (mode 0) and the posting of several packages (mode 1).
MenuAction periodic(int mode) {
  // The mode is captured when the menu is built, while the position and the menu's place are taken
  // when the entry is chosen. The same FKPRZE thus serves the main menu with mode 0 and the
  // documents menu with mode 1.
  return [mode](bool&, std::string&, int pos) {
    ui::MenuPlace at = ui::menuPlace();
    booking::FKPRZE(mode, false, pos, at.row, at.col);
  };
}

// The table maintenance of the finance tools: "I" indexing, "R" reorganising.
MenuAction maintenance(const char* operation) {
  // Only the pointer is captured, not the text, so the argument must outlive the menu definition.
  // The string literals passed by adOperzbMenu do.
  return [operation](bool&, std::string&, int) { data::OBSL_ZB(operation); };
}

// A coded report of the report dispatcher, with the trial flag.
MenuAction coded(std::string code, bool trial = true) {
  // The code is moved into the closure, which owns it for as long as the action exists. Note the
  // swapped order: the code comes first here, but FKW_KER takes the trial flag first. The flag
  // defaults to true, so a caller that wants it off must say so.
  return ui::run([code = std::move(code), trial] { reports::FKW_KER(trial, code); });
}

// The financial report generator, on the ledger or on the trial posting's copies.
MenuAction generator(bool trial) {
  // The trial flag travels as the last argument of FKGRA. The main menu passes false and the trial
  // posting menu true, and that is the only difference between their two report entries.
  return [trial](bool&, std::string&, int pos) {
    ui::MenuPlace at = ui::menuPlace();
    repgen::FKGRA(false, pos, at.row, at.col, trial);
  };
}

// Gives the name of the current booking month for a menu title, or an empty string when that month
// belongs to no valid period. The month value is first turned into a period number and then back
// into a calendar month, counted from the fiscal start.
std::string bookingMonthName() {
  int period = data::periodOf(Value(data::memmm()));
  // Periods count from 1, so a smaller number means there is no month to name; periodMonth is not
  // called with it.
  if (period < 1) return {};
  // periodMonth returns both parts through references. Only the month is used, but the year needs
  // a variable all the same.
  int year = 0, month = 0;
  data::periodMonth(period, data::fiscalStart(), year, month);
  return session::MIESIAC(month);
}

}  // namespace

// ---------------------------------------------------------------------------
// The menus.

MenuDef mainMenu() {
  // The right is read once per build and drives both the hidden entry and the numbering. At level
  // 3 userRight(4) is true, and the user sees periodic operations as 5 and the data set choice as
  // 6; at level 5 the former is withheld and the latter becomes 5. The digits are typed by hand in
  // the labels, so adding or moving an entry means renumbering both variants.
  bool r4 = userRight(4);
  MenuDef d;
  d.title = longTitle();
  // The first entry is the only action in these menus that writes the exit flag: it stores the
  // answer of KONIECPRACY, so a refused end keeps the menu open. The result of WYB_ZEST is
  // dropped, and the menu goes on whether or not the data set was changed.
  d.entries = {
      entry("0 Zakończenie pracy modułu"_cp, "__KONIEC", [](bool& exit, std::string&, int) { exit = KONIECPRACY(); },
            false),
      entry("1 Dowody księgowe"_cp, "FK_DOWODY", sub(&DOWODY)),
      entry("2 Księgi rachunkowe"_cp, "FK_KSIEGI", sub(&ledger::FKEWID)),
      entry("3 Wydruki", "FK_WYDRUK",
            [](bool&, std::string&, int pos) {
              // The place is asked for inside the action, not while the entries are built, and is
              // passed on with the entry's position. FKWYDR takes evaluator values, hence the
              // wrapping; the empty Value() arguments are parameters this call leaves unset.
              ui::MenuPlace at = ui::menuPlace();
              reports::FKWYDR(Value(), Value(), Value(pos), Value(at.row), Value(at.col), Value());
            }),
      entry("4 Raporty finansowe", "FK_RAPORT", generator(false)),
      onlyIf(r4, entry("5 Operacje okresowe", "FK_PRZETW", periodic(0))),
      entry(r4 ? "6 Wybór oddziału/zestawu danych"_cp : "5 Wybór oddziału/zestawu danych"_cp, "AD_WYB_ZDA",
            [](bool&, std::string&, int) { WYB_ZEST(); }),
      entry("A Administracja", "__ADMINIST", sub(&ADMIN)),
  };
  return d;
}

namespace {
// A member of a register group, opened in the register window service after its
// group is loaded (the group describes its members).
MenuAction groupRegister(void (*loadGroup)(), int code) {
  // Loading the group on each use matters because other entries load other groups: document entry
  // uses UST_EWP, the administration registers UST_EWD. A code is meaningful only together with
  // its loader, so the two are captured as a pair, and the load has to precede MTEWGRDO.
  return [loadGroup, code](bool&, std::string&, int) {
    loadGroup();
    registers::MTEWGRDO(code);
  };
}
// A register of the administration group.
MenuAction adminRegister(int code) { return groupRegister(&ledger::UST_EWD, code); }
}  // namespace

// Document menu. With right 4 the entries run from 1 to 8; without it 4, 5, 6 and 8 are withheld,
// and the trial posting, normally 7, is labelled 4 so that the numbers stay unbroken. Entry 8
// needs no second label because nothing follows it.
MenuDef dowodyMenu() {
  bool r4 = userRight(4);
  return withBack("DOWODY KSIĘGOWE"_cp,
                  {
                      entry("1 Wprowadzanie dowodów"_cp, "FK_DOWODY", groupRegister(&ledger::UST_EWP, -11)),
                      entry("2 Generator dowodów z modułów"_cp, "FK_KSIEGI",
                            [](bool&, std::string&, int pos) {
                              // PK takes evaluator values as FKWYDR does, so the position and
                              // place are wrapped one by one; their order, position, row, column,
                              // must be kept.
                              ui::MenuPlace at = ui::menuPlace();
                              generator::PK(Value(false), Value(pos), Value(at.row), Value(at.col), Value());
                            }),
                      entry("3 Generator PK z zaksięgowanych dowodów"_cp, "FK_GENKS", run(&booking::GENFKS)),
                      onlyIf(r4, entry("4 Przeksięgowania"_cp, "PC_PRZEKS", sub(&MPRZEKS))),
                      onlyIf(r4, entry("5 Księgowanie dowodów"_cp, "PC_ZAMK_PK", periodic(1))),
                      onlyIf(r4, entry("6 Księgowanie dowodu z katalogu"_cp, "PC_ZAMK_PK",
                                       run([] { booking::KSPACZDIR(&postingOperation); }))),
                      entry(r4 ? "7 Próbne księgowanie"_cp : "4 Próbne księgowanie"_cp, "PC_PROB_KS", sub(&PROBKSIE)),
                      onlyIf(r4, entry("8 Kasowanie dowodów PK"_cp, "PC_KASOW",
                                       run([] { booking::JAKAPACZKA(&packageDeletion, true); }))),
                  });
}

// The three entries share OPENPRZEKS and differ by its letter: M for monthly turnovers, R for
// yearly ones, F for unsettled accounts. Only the monthly run needs a variable set up beforehand.
MenuDef mprzeksMenu() {
  return withBack("PRZEKSIĘGOWANIA"_cp,
                  {
                      // The book month in XMC for this run only: left behind, it would
                      // take the month buttons off every later printout's form.
                      entry("1 Obroty miesięczne"_cp, "FK_PRZEKM", run([] {
                              // The scope must be a named local declared before the call: it has
                              // to live until OPENPRZEKS returns, and its end at the closing brace
                              // is what takes XMC away again.
                              eval::PrivateScope vars;
                              // The month is read when the entry is chosen, so a change of booking
                              // month made after the menu was built still reaches the run.
                              vars.declare("XMC", Value(data::memmm()));
                              ledger::OPENPRZEKS("M");
                            })),
                      entry("2 Obroty roczne", "FK_PRZEKR", run([] { ledger::OPENPRZEKS("R"); })),
                      entry("3 Nierozliczone rozrachunki", "PC_PRZEKF", run([] { ledger::OPENPRZEKS("F"); })),
                  });
}

// Chooses between two complete lists instead of hiding single entries. Only the reports and the
// printouts remain for lower rights, and they change from 5 and 6 to 1 and 2.
MenuDef probksieMenu() {
  // The trial posting of the current package (the fault list kept), and the
  // report generator on the trial data.
  auto reports = [] { return generator(true); };
  // The full list follows the order of work: start the trial, post into it by package or from a
  // catalogue, then erase its files or report on them. Both posting entries use trialOperation and
  // differ only in how the package is found.
  if (userRight(4))
    return withBack("PRÓBNE KSIĘGOWANIE"_cp,
                    {
                        entry("1 Rozpoczęcie próbnego księgowania"_cp, "FK_ROZPRKS", run([] { booking::POCZ_PR_KS(); })),
                        entry("2 Próbne księgowanie dowodów"_cp, "FK_PRKSIEG",
                              run([] { booking::JAKAPACZKA(&trialOperation, false); })),
                        entry("3 Próbne księgowanie dowodu z katalogu"_cp, "FK_PRKSIEG", run([] { booking::KSPACZDIR(&trialOperation); })),
                        entry("4 Kasowanie zbiorów próbnego księgowania"_cp, "PC_KASPRKS", run(&booking::KAS_PR_KS)),
                        entry("5 Raporty finansowe", "FK_RAPORT", reports()),
                        entry("6 Wydruki", "PC_PRKSWYD", sub(&PRWY)),
                    });
  // Without right 4 the user can read the trial results but is offered no entry that starts a
  // trial, posts into it or erases it.
  return withBack("PRÓBNE KSIĘGOWANIE"_cp, {
                                              entry("1 Raporty finansowe", "FK_RAPORT", reports()),
                                              entry("2 Wydruki", "PC_PRKSWYD", sub(&PRWY)),
                                          });
}

// Administration menu, made from one of two numbered lists and a common tail. The lists are kept
// apart because lower rights lose entries at the start, in the middle and at the end, which shifts
// almost every number.
MenuDef adminMenu() {
  bool r4 = userRight(4);
  // False while an archival year is open. It withholds the clearing of settlement accounts and the
  // transfer of contractors' data, which are offered only on the current year and only with right
  // 4.
  bool current = !data::fkarchiwum();
  MenuDef d;
  if (r4) {
    // The assignment replaces the whole definition, title and entries, so nothing may be added to
    // d before this branch.
    d = withBack("FK - ADMINISTRACJA",
                 {
                     entry("1 Parametry systemu ", "_A_SYSTEM", sub(&ADM_PS)),
                     entry("2 Parametry drukarki", "_A_DRUKAR", run([] { output::SETUP(); })),
                     entry("3 Ustawianie kolorów"_cp, "_A_KOLORY", run(&ui::KOLOR)),
                     entry("4 Definiowanie klawiszy", "_A_KLAWISZ", run(&session::DEFF)),
                     entry("5 Ustawianie hasła"_cp, "AD_ZMHAS", run(&session::ZMIEN_HASLO)),
                     entry("6 Parametry dodatkowe", "_A_DOSTĘP"_cp, additionalParameters()),
                     entry("7 Wybór roku-bieżący/archiwalny"_cp, "PC_WYB_ROK", run(&session::WYBROK)),
                     entry("8 Operacje na zbiorach", "AD_OP_NAZB", sub(&AD_OPERZB)),
                     entry("9 Obsługa kodów"_cp, "AD_OBS_KOD", sub(&AD_OBSKOD)),
                     onlyIf(current, entry("0 Czyszczenie kont rozrachunkowych", "_A_DELK", run([] { booking::DELKR(); }))),
                     onlyIf(current, entry("P Przeniesienie danych kontrahentów"_cp, "_A_KTR", run(&data::ADDKTR))),
                 });
  } else {
    // Seven entries remain here: the system parameters, the operations on files and the two
    // entries bound to the current year are left out. An entry meant for all users has to be added
    // to both lists, each with its own number.
    d = withBack("FK - ADMINISTRACJA",
                 {
                     entry("1 Parametry drukarki", "_A_DRUKAR", run([] { output::SETUP(); })),
                     entry("2 Ustawianie kolorów"_cp, "_A_KOLORY", run(&ui::KOLOR)),
                     entry("3 Definiowanie klawiszy", "_A_KLAWISZ", run(&session::DEFF)),
                     entry("4 Ustawianie hasła"_cp, "AD_ZMHAS", run(&session::ZMIEN_HASLO)),
                     entry("5 Parametry dodatkowe", "_A_DOSTĘP"_cp, additionalParameters()),
                     entry("6 Wybór roku-bieżący/archiwalny"_cp, "PC_WYB_ROK", run(&session::WYBROK)),
                     entry("7 Obsługa kodów"_cp, "AD_OBS_KOD", sub(&AD_OBSKOD)),
                 });
  }
  // The tail is marked by letters, not digits, so it reads the same after either list and needs no
  // renumbering. It must be appended after the branch, which would otherwise overwrite it.
  d.entries.push_back(entry("S Obsługa poczty"_cp, "", run([] { netclients::TAVOPARSMAIL(); }), false));
  d.entries.push_back(entry("E Współpraca z Excelem"_cp, "", run([] { output::TAVOPARSEXC(); }), false));
  d.entries.push_back(entry("I Informacja o module"_cp, "__INFO", run(&session::GCFGINFO), false));
  return d;
}

// Opened from the full administration list. The three parameter dialogs are wrapped in lambdas
// that call them with no arguments, while FKA_DR_PAR is passed directly as a function pointer.
MenuDef admPsMenu() {
  return withBack("PARAMETRY SYSTEMU", {
                                           entry("1 Parametry globalne modułu FK"_cp, "AD_PG", run([] { booking::FKA_SET_INNE(); })),
                                           entry("2 Parametry dowodów PK"_cp, "AD_PD", run([] { booking::FKA_SET_PK(); })),
                                           entry("3 Parametry wydruków"_cp, "AD_PWYD", run([] { booking::FKASETDR(); })),
                                           entry("4 Wydruk parametrów"_cp, "AD_WYDP", run(&booking::FKA_DR_PAR)),
                                       });
}

// All five entries open registers of the UST_EWD group through adminRegister. The codes do not
// follow the menu order: entry 2 opens -5 and entry 3 opens -4, so a code must not be worked out
// from the entry's number.
MenuDef adObskodMenu() {
  return withBack("OBSŁUGA KODÓW"_cp, {
                                         entry("1 Definicja planu kont", "EW_DEFPLK", adminRegister(-2)),
                                         entry("2 Słowniki-ewidencja "_cp, "SL_EWID", adminRegister(-5)),
                                         entry("3 Definicje słowników"_cp, "SL_DEFIN", adminRegister(-4)),
                                         entry("4 Rodzaje dzienników"_cp, "AD_R_DZIEN", adminRegister(-6)),
                                         entry("5 Ustaw katalogi dla paczek PK", "AD_KATPACZ", adminRegister(-7)),
                                     });
}

// Both entries end in the same OBSL_ZB call, told apart by the operation letter captured in
// maintenance.
MenuDef adOperzbMenu() {
  return withBack("OPERACJE NA ZBIORACH", {
                                              entry("1 Indeksowanie zbiorów"_cp, "AD_INDE_ZB", maintenance("I")),
                                              entry("2 Reorganizacja zbiorów"_cp, "AD_UPAK_ZB", maintenance("R")),
                                          });
}

// Printouts of the trial posting, titled with the session's long title instead of a caption of its
// own. Four entries lead to further menus by data source, monthly files, yearly files, the balance
// file and costs; the budget plan is a coded report run at once.
MenuDef prwyMenu() {
  MenuDef d = withBack(longTitle(), {
                                        entry("1 Wydruki ze zbiorów miesięcznych"_cp, "WY_ZB_MIES", sub(&PR_ZBMIES)),
                                        entry("2 Wydruki ze zbiorów rocznych"_cp, "WY_ZB_ROCZ", sub(&PR_ZBROK)),
                                        entry("3 Wydruki z kartoteki sald i obrotów"_cp, "WY_KSO", sub(&PR_KSO)),
                                        entry("4 Wydruki kosztów"_cp, "WY_KOSZTY", sub(&PR_KOSZT)),
                                        entry("5 Plan wydatków budżetu"_cp, "WY_PB", coded("PB0")),
                                    });
  return d;
}

// Reports on the monthly files. The constant passed to a report selects its source: DRUKOBR reads
// kMonthPostings, whereas ANALOBR and SYNTOBR read kMonthLines, so the constants are not
// interchangeable between entries.
MenuDef prZbmiesMenu() {
  return withBack("WYDRUKI ZE ZBIORÓW MIESIĘCZNYCH"_cp,
                  {
                      entry("1 Wydruki dowodów"_cp, "WY_DOWOD", sub(&PR_DOWODY)),
                      entry("2 Wydruki z dzienników"_cp, "WY_DZIENM", sub(&PR_DZIEN)),
                      entry("3 Obroty dla wybranego konta", "WY_OB_KONT", ui::run([] { reports::DRUKOBR(true, reports::kMonthPostings); })),
                      entry("4 Obroty i salda dla grup kont", "WY_OB_GR_K", run([] { reports::ANALOBR(true, reports::kMonthLines); })),
                      entry("5 Zbiorcze obroty i salda dla grup kont", "WY_ZBIOR", run([] { reports::SYNTOBR(true, reports::kMonthLines); })),
                      entry("6 Rozliczenie obrotów"_cp, "WY_ROZL_KO", sub(&PR_ROZOBR)),
                  });
}

// Yearly counterpart of prZbmiesMenu: the same three report functions are called with the kYear
// constants. The settlement of turnovers exists only on the monthly side.
MenuDef prZbrokMenu() {
  return withBack("WYDRUKI ZE ZBIORÓW ROCZNYCH"_cp,
                  {
                      entry("1 Wydruki dowodów"_cp, "WY_DOWOD_R", sub(&PRR_DOWODY)),
                      entry("2 Wydruki z dzienników"_cp, "WY_DZIENR", sub(&PRR_DZIEN)),
                      entry("3 Obroty dla wybranego konta", "WY_R_KONTA", ui::run([] { reports::DRUKOBR(true, reports::kYearPostings); })),
                      entry("4 Obroty i salda ", "WY_R_ODMIE", run([] { reports::ANALOBR(true, reports::kYearLines); })),
                      entry("5 Zbiorcze obroty i salda ", "WY_ZBI_ODM", run([] { reports::SYNTOBR(true, reports::kYearLines); })),
                  });
}

// Reports on the balance and turnover file. The digit in a KSO code is not the entry's number:
// entry 1 runs KSO1, entry 2 KSO0 and entry 3 KSO2.
MenuDef prKsoMenu() {
  std::string plan = "8 Szczegółowy plan kont"_cp;
  // Pads the label with blanks to 42 chars. It has 23 letters and spaces, so at one byte per
  // letter 19 blanks are added. The resize also cuts, so a text longer than 42 would lose its end.
  plan.resize(42, ' ');
  return withBack("WYDRUKI Z KARTOTEKI SALD I OBROTÓW"_cp,
                  {
                      entry("1 Wydruk kont analitycznych", "WY_KO_ANAL", coded("KSO1")),
                      entry("2 Bilans otwarcia", "WY_BO", coded("KSO0")),
                      entry("3 Salda na kontach analitycznych", "WY_SAL_KA", coded("KSO2")),
                      entry("4 Podsumowanie dla grupy kont", "WY_PODS_GR", coded("PGK")),
                      entry("5 Zestawienie obrotów i sald dla kont synt."_cp, "WY_ZE_SYNT", sub(&PR_SYNT)),
                      entry("6 Zestawienie obrotów i sald dla kont anal."_cp, "WY_ZE_ANAL",
                            run([] { reports::DRUKANAL(true); })),
                      entry("7 Bilans zamknięcia dla kont syntetycznych"_cp, "BZ_K_SYNT",
                            run([] { reports::DRUKSYNT(true, "Z"); })),
                      entry(plan, "WY_PLK", run([] { reports::FKW_WYDPLK(true); })),
                  });
}

// The last letter of a report code names the span: DAM, DOM and NRM are the monthly forms of DAR,
// DOR and NRR in prrDowodyMenu. These three rely on the default of coded and run with the trial
// flag on.
MenuDef prDowodyMenu() {
  return withBack("WYDRUKI DOWODÓW MIESIĘCZNE"_cp, {
                                                      entry("1 Rejestr dowodów"_cp, "WY_DOWOD_2", sub(&PR_REJDP)),
                                                      entry("2 Dowody wg daty dowodu", "WY_DZ_DAT", coded("DAM")),
                                                      entry("3 Dowody wg daty operacji", "WY_DZ_DOP", coded("DOM")),
                                                      entry("4 Dowody wg numerów dowodów"_cp, "WY_DZ_NRD", coded("NRM")),
                                                  });
}

// The monthly journal totals come from FKW_WOD with its second flag false; prrDzienMenu passes
// true to the same function for the year.
MenuDef prDzienMenu() {
  return withBack("WYDRUKI DZIENNIKÓW MIESIĘCZNE"_cp,
                  {
                      entry("1 Dziennik za miesiąc "_cp, "WY_DZ_NRD", run([] { reports::FKW_DSZ(true, reports::kMonthLines); })),
                      entry("2 Zestawienie obrotów dzienników"_cp, "WY_OBDZIE", ui::run([] { reports::FKW_WOD(true, false); })),
                  });
}

// Yearly counterpart of prDowodyMenu. The coded reports are given the trial flag false explicitly,
// since leaving the argument out would turn it on.
MenuDef prrDowodyMenu() {
  return withBack("WYDRUKI DOWODÓW ROCZNE"_cp, {
                                                  entry("1 Rejestr dowodów"_cp, "WY_DOWOD_1", sub(&PR_REJDR)),
                                                  entry("2 Dowody wg daty dowodu", "WY_DZ_DAT", coded("DAR", false)),
                                                  entry("3 Dowody wg daty operacji", "WY_DZ_DOP", coded("DOR", false)),
                                                  entry("4 Dowody wg numerów dowodów"_cp, "WY_DZ_NRD", coded("NRR", false)),
                                              });
}

// Has one entry more than prDzienMenu: the monthly sums of journals, which set the months of a
// year side by side and so have no place among the printouts of one month.
MenuDef prrDzienMenu() {
  return withBack("WYDRUKI DZIENNIKÓW"_cp,
                  {
                      entry("1 Dziennik za miesiąc "_cp, "WY_DZ_NRD", run([] { reports::FKW_DSZ(false, reports::kYearLines); })),
                      entry("2 Zestawienie obrotów dzienników"_cp, "WY_OBDZIE", ui::run([] { reports::FKW_WOD(true, true); })),
                      entry("3 Sumy miesięczne dzienników"_cp, "WY_SUMDZ", ui::run([] { reports::FKW_SDZ(true); })),
                  });
}

// The title is put together at build time from the current booking month. When bookingMonthName
// returns an empty string, the title simply ends after the word for month. The texts "nar" and
// "bo" choose which turnovers FKW_OBSZ settles.
MenuDef prRozobrMenu() {
  return withBack("ROZLICZENIE OBROTÓW ZA MIESIĄC "_cp + bookingMonthName(),
                  {
                      entry("1 Obroty poprzednie", "WY_DZ_NRD", ui::run([] { reports::FKW_OBSZ(true, "nar"); })),
                      entry("2 Bilans Otwarcia", "WY_ROBR_BO", ui::run([] { reports::FKW_OBSZ(true, "bo"); })),
                  });
}

// Both entries call DRUKSYNT, with "S" for the short layout and "O" for the full one. A third
// form, "Z", is the closing balance and is called straight from prKsoMenu.
MenuDef prSyntMenu() {
  return withBack("ZESTAWIENIE OBROTÓW I SALD DLA KONT SYNT."_cp,
                  {
                      entry("1 Skrócone -obroty miesięczne,narastaj.,saldo"_cp, "WY_ZE_S_S",
                            run([] { reports::DRUKSYNT(true, "S"); })),
                      entry("2 Pełne -BO,obroty miesięczne,narastaj.,saldo"_cp, "WY_ZE_S_P",
                            run([] { reports::DRUKSYNT(true, "O"); })),
                  });
}

// WYDR_DOW prints the register in full and DOWODY_WYD its summary. prRejdrMenu makes the same two
// calls with kYearLines, so a change to one menu usually belongs in the other too.
MenuDef prRejdpMenu() {
  return withBack("WYDRUK REJESTRU DOWODÓW MIESIĘCZNY"_cp,
                  {
                      entry("1 Całościowy"_cp, "WY_DOWOD_C2", ui::run([] { reports::WYDR_DOW(true, reports::kMonthLines); })),
                      entry("2 Sumaryczny", "WY_DOWOD_S2", ui::run([] { reports::DOWODY_WYD(true, reports::kMonthLines); })),
                  });
}

// The entry names differ from the monthly ones only by the final digit, 1 here and 2 in
// prRejdpMenu; the labels are identical, so the title alone tells the user which span is open.
MenuDef prRejdrMenu() {
  return withBack("WYDRUK REJESTRU DOWODÓW ROCZNY"_cp,
                  {
                      entry("1 Całościowy"_cp, "WY_DOWOD_C1", ui::run([] { reports::WYDR_DOW(true, reports::kYearLines); })),
                      entry("2 Sumaryczny", "WY_DOWOD_S1", ui::run([] { reports::DOWODY_WYD(true, reports::kYearLines); })),
                  });
}

// The FKW_KOST argument is put together from two parts: "2" is the general sheet and "S" the
// detailed one, and a leading "M" limits it to one month. Thus "S" is the detailed sheet to date
// and "MS" the detailed sheet for the month.
MenuDef prKosztMenu() {
  return withBack("WYDRUKI KOSZTÓW"_cp,
                  {
                      entry("1 Arkusz kosztów ogólny - narastająco"_cp, "WY_AKOG_NA", ui::run([] { reports::FKW_KOST(true, "2"); })),
                      entry("2 Arkusz kosztów ogólny za miesiąc nn"_cp, "WY_AKOMC", ui::run([] { reports::FKW_KOST(true, "M2"); })),
                      entry("3 Arkusz kosztów szczegółowy narastająco"_cp, "WY_AKSZ_NA",
                            ui::run([] { reports::FKW_KOST(true, "S"); })),
                      entry("4 Arkusz kosztów szczegółowy za miesiąc nn"_cp, "WY_AKSZMC",
                            ui::run([] { reports::FKW_KOST(true, "MS"); })),
                      entry("5 Wydruk zbioru kosztów"_cp, "WY_ZBKOSZT", coded("KOSZTY")),
                  });
}

// ---------------------------------------------------------------------------
// The menu functions.

int MENUAD(bool i, int p, int r, int c) {
  // The pattern of the menu functions below: ZUX_PROCEDURE names the running procedure, then the
  // four arguments go to runMenu unchanged and its result is returned. Passing the builder rather
  // than a finished MenuDef puts off reading the rights, the year and the month until the menu is
  // opened.
  ZUX_PROCEDURE("MENUAD");
  return runMenu(i, p, r, c, &mainMenu);
}
int DOWODY(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("DOWODY");
  return runMenu(i, p, r, c, &dowodyMenu);
}
int MPRZEKS(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("MPRZEKS");
  return runMenu(i, p, r, c, &mprzeksMenu);
}
// The caller does not see which of the two lists was opened; the choice is made inside
// probksieMenu.
int PROBKSIE(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PROBKSIE");
  return runMenu(i, p, r, c, &probksieMenu);
}
int ADMIN(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("ADMIN");
  return runMenu(i, p, r, c, &adminMenu);
}
int AD_OBSKOD(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("AD_OBSKOD");
  return runMenu(i, p, r, c, &adObskodMenu);
}
int AD_OPERZB(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("AD_OPERZB");
  return runMenu(i, p, r, c, &adOperzbMenu);
}
int ADM_PS(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("ADM_PS");
  return runMenu(i, p, r, c, &admPsMenu);
}
int PR_ZBMIES(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PR_ZBMIES");
  return runMenu(i, p, r, c, &prZbmiesMenu);
}
int PR_ZBROK(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PR_ZBROK");
  return runMenu(i, p, r, c, &prZbrokMenu);
}
int PR_KSO(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PR_KSO");
  return runMenu(i, p, r, c, &prKsoMenu);
}
int PR_DOWODY(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PR_DOWODY");
  return runMenu(i, p, r, c, &prDowodyMenu);
}
int PR_DZIEN(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PR_DZIEN");
  return runMenu(i, p, r, c, &prDzienMenu);
}
// The PRR_ functions open the yearly menus of documents and journals, while PR_DOWODY and PR_DZIEN
// open the monthly ones. One letter separates the names, and since the signatures are equal the
// compiler will not notice a mix-up.
int PRR_DOWODY(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PRR_DOWODY");
  return runMenu(i, p, r, c, &prrDowodyMenu);
}
int PRR_DZIEN(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PRR_DZIEN");
  return runMenu(i, p, r, c, &prrDzienMenu);
}
// Since the builder runs only when the menu is opened, the month in the title is the booking month
// of that moment.
int PR_ROZOBR(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PR_ROZOBR");
  return runMenu(i, p, r, c, &prRozobrMenu);
}
int PR_SYNT(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PR_SYNT");
  return runMenu(i, p, r, c, &prSyntMenu);
}
int PR_REJDP(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PR_REJDP");
  return runMenu(i, p, r, c, &prRejdpMenu);
}
int PR_REJDR(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PR_REJDR");
  return runMenu(i, p, r, c, &prRejdrMenu);
}
int PR_KOSZT(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PR_KOSZT");
  return runMenu(i, p, r, c, &prKosztMenu);
}

// Unlike the other menu functions, this one may return without opening anything: 0 comes back when
// the trial folder is not ready. The check stands here, not in the builder, because both lists of
// probksieMenu lead to this function and a MenuDef has no way to refuse.
int PRWY(bool i, int p, int r, int c) {
  ZUX_PROCEDURE("PRWY");
  // The printouts of trial posting need the trial folder: without it the user
  // is told so ("Brak katalogu ..."), as every trial report tells it.
  if (!reports::trialFolderReady(true)) return 0;
  return ui::runMenu(i, p, r, c, &prwyMenu);
}

// Each row ties the name the evaluator knows to a C++ menu function. The function is a template
// argument, so menuCall and typed yield a separate adapter for each menu at compile time. Calls
// through sub do not use this table; a new menu works from its parent without a row, but cannot be
// called by name until it has one.
constexpr eval::FnRow kMainMenuFunctions[] = {
    {"MENUAD", eval::typed<&ui::menuCall<&MENUAD>>},
    {"DOWODY", eval::typed<&ui::menuCall<&DOWODY>>},
    {"MPRZEKS", eval::typed<&ui::menuCall<&MPRZEKS>>},
    {"PROBKSIE", eval::typed<&ui::menuCall<&PROBKSIE>>},
    {"ADMIN", eval::typed<&ui::menuCall<&ADMIN>>},
    {"AD_OBSKOD", eval::typed<&ui::menuCall<&AD_OBSKOD>>},
    {"AD_OPERZB", eval::typed<&ui::menuCall<&AD_OPERZB>>},
    {"ADM_PS", eval::typed<&ui::menuCall<&ADM_PS>>},
    {"PRWY", eval::typed<&ui::menuCall<&PRWY>>},
    {"PR_ZBMIES", eval::typed<&ui::menuCall<&PR_ZBMIES>>},
    {"PR_ZBROK", eval::typed<&ui::menuCall<&PR_ZBROK>>},
    {"PR_KSO", eval::typed<&ui::menuCall<&PR_KSO>>},
    {"PR_DOWODY", eval::typed<&ui::menuCall<&PR_DOWODY>>},
    {"PR_DZIEN", eval::typed<&ui::menuCall<&PR_DZIEN>>},
    {"PRR_DOWODY", eval::typed<&ui::menuCall<&PRR_DOWODY>>},
    {"PRR_DZIEN", eval::typed<&ui::menuCall<&PRR_DZIEN>>},
    {"PR_ROZOBR", eval::typed<&ui::menuCall<&PR_ROZOBR>>},
    {"PR_SYNT", eval::typed<&ui::menuCall<&PR_SYNT>>},
    {"PR_REJDP", eval::typed<&ui::menuCall<&PR_REJDP>>},
    {"PR_REJDR", eval::typed<&ui::menuCall<&PR_REJDR>>},
    {"PR_KOSZT", eval::typed<&ui::menuCall<&PR_KOSZT>>},
};

// Must run before the evaluator is asked for any of these names. The table has static storage, so
// its rows stay valid for the whole run of the program.
void registerMainMenuFunctions() { eval::registerFunctions(kMainMenuFunctions); }

}  // namespace zux::startup
