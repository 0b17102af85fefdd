// The generator's entry (standalone and from the documents menu), its state and
// its menu.
#include "data/by_name.hpp"
#include "generator/bulk.hpp"
#include "generator/compensation.hpp"
#include "generator/editor.hpp"
#include "generator/fileops.hpp"
#include "generator/generator.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/finish.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "ui/menu_loop.hpp"

namespace zux::generator {

using namespace zux::literals;
using eval::Value;

namespace {

// A value that is not a number counts as 0, and a fraction is cut off, so 3.7 gives 3.
int number(const Value& v) { return v.isNumber() ? int(v.number()) : 0; }

// The generator's identity: the register letter, the module code, the title and
// the rights string of its menus.
void generatorIdentity() {
  // Each variable is assigned right after its public declaration, so the value holds even if the
  // variable existed before. PK saves both beforehand and puts them back.
  eval::publicVar("NS_R", Value("PK"));
  eval::varSet("NS_R", Value("PK"));
  session::GCFGNS("PK");
  session::GCFGNSSS("GENERATOR POLECEŃ KSIĘGOWANIA"_cp);
  eval::publicVar("MEN_UPR", Value("55555"));
  eval::varSet("MEN_UPR", Value("55555"));
}

}  // namespace

// Resets the generator's named variables to their starting values, so nothing chosen in an earlier
// visit carries over. The variable names are built or listed as text; a misspelt one would not be
// noticed by the compiler.
void PKSTART(bool withSettings) {
  ZUX_PROCEDURE("PKSTART");
  for (const char* n : {"AZB", "ZB1", "ZB1I", "ZB2", "ALGO", "APOLKMIES", "APOLAMIES", "APRZYROST"})
    eval::varSet(n, Value(""));
  // Builds 21 names, AWEJ1, AIND1, AREL1 up to AREL7, one set for each of the seven related
  // tables.
  for (int i = 1; i <= 7; ++i)
    for (const char* p : {"AWEJ", "AIND", "AREL"}) eval::varSet(p + std::to_string(i), Value(""));
  eval::varSet("KOMP", Value("N"));
  eval::varSet("MM1", Value(1));
  eval::varSet("MM2", Value(1));
  eval::varSet("A_ZB", Value::array({}));
  for (const char* n : {"R_OPIS_M", "R_WEJ", "R_WEJI", "R_WYJ", "R_KOM", "R_POLKMIES", "R_POLAMIES", "R_PRZYROST"})
    eval::varSet(n, Value(""));
  for (int i = 1; i <= 7; ++i)
    for (const char* p : {"R_WEJ", "R_IND", "R_REL"}) eval::varSet(p + std::to_string(i), Value(""));
  eval::varSet("R_DEF", Value(false));
  // Going on with settings already loaded would replace them with blanks and change the module
  // code to FK.
  if (withSettings) return;
  // Called without the module's settings: the few the generator reads.
  eval::publicVar("MEMMM", Value("    "));
  eval::publicVar("ARCHROK", Value(""));
  eval::publicVar("RMEM", Value(""));
  eval::publicVar("ARCHIWUM", Value(false));
  eval::publicVar("FKARCHIWUM", Value(false));
  eval::publicVar("USE", Value(""));
  session::GCFGNS("FK");
  session::GCFGNSS("VOREVOR");
}

// Runs the menu at the given place and hands back its result. The entries are built inside the
// callback, so the title and the rights are read when the menu asks for its entries and not when
// this function is entered.
int MENUPK(bool info, int pos, int row, int col) {
  ZUX_PROCEDURE("MENUPK");
  return ui::runMenu(info, pos, row, col, [] {
    // Right 4 governs entries 2 to 6; the algorithms in entry 1 are offered without it.
    const bool r4 = session::USER_RIGHT(4);
    return ui::withBack(
        session::longTitle(),
        {
            ui::entry("1 Algorytmy Poleceń Księgowania"_cp, "", ui::run([] { PKALG(); })),
            ui::onlyIf(r4, ui::entry("2 Tworzenie paczki PK", "", ui::run([] {
                                       std::string error;
                                       PKTWORZ("", false, error);
                                     }))),
            ui::onlyIf(r4, ui::entry("3 Kompensacja paczki", "", ui::run([] { PK_STERKOMP("", ""); }))),
            ui::onlyIf(r4, ui::entry("4 Zbiorcze generowanie/księgowanie paczek"_cp, "", ui::run([] { ZBGK(); }))),
            ui::onlyIf(r4, ui::entry("5 Kopiowanie zbiorów"_cp, "", ui::run([] { PKKOP("", ""); }))),
            ui::onlyIf(r4, ui::entry("6 Kasowanie zbiorów"_cp, "", ui::run([] { PKDEL(); }))),
        });
  });
}

// The standalone program: private variables, settings, identity, then login and menu in a loop.
// The scope must be opened first, since the settings calls run under its variables and they last
// until this function ends.
void generatorMode(const std::string& keys) {
  eval::PrivateScope scope;
  for (const char* n : {"NS", "NSS", "NSSS", "NSSSS", "WERS"}) scope.declare(n, Value(""));
  scope.declare("WSK_KON", Value(true));
  scope.declare("INSTALUJ", Value(false));
  // The module's settings with their defaults, then the generator's identity.
  session::FKSTART();
  // PKSTART(true) may come after this, because it returns before the part that would change the
  // module code.
  generatorIdentity();
  xbase::setExclusiveDefault(false);
  session::UST_ZEST();
  session::GCFGNSSS("GENERATOR POLECEŃ KSIĘGOWANIA"_cp);
  PKSTART(true);
  // Stays at "start failed" until the menu has returned once, so a refused first login and a
  // normal end give different exit codes.
  int status = session::kExitStartFailed;
  for (;;) {
    // The login happens on the first pass only; coming back here ends the program.
    if (!session::STARTER(4, "", keys)) break;
    // A refusal here goes back to STARTER, while a refusal of UST3_ZEST ends the loop.
    if (!session::SETDRVRGET("00_FIN", true)) continue;
    if (!session::UST3_ZEST()) break;
    session::SPRMEM();
    MENUPK(true, -1, 0, 0);
    status = session::kExitEndOfWork;
  }
  session::finishProgram(status);
}

// Entry for both ways of starting. It saves the caller's identity, sets the generator's own, runs
// the menu and returns the menu's result.
int PK(const Value& standalone, const Value& pos, const Value& row, const Value& col, const Value& keys) {
  ZUX_PROCEDURE("PK");
  // Nil and logical false mean a call from the documents menu; another value, such as logical true
  // or a text, starts the standalone program. Keys that are not text become an empty string.
  if (!standalone.isNil() && !(standalone.isLogical() && !standalone.logical()))
    generatorMode(keys.isText() ? text::asciiUpper(keys.text()) : std::string());
  // From the documents menu: the caller's identity comes back on every way out.
  const std::string code = session::GCFGNS(), name = session::GCFGNSS(), title = session::GCFGNSSS();
  // These must be read before generatorIdentity overwrites them. An empty optional records that
  // the variable did not exist, and the guard then leaves it alone.
  const std::optional<Value> mode = eval::varValue("NS_R"), rights = eval::varValue("MEN_UPR");
  // A guard and not plain code at the end, so that an exception from the menu restores the
  // identity too.
  os::ScopeGuard back([&] {
    session::GCFGNS(code);
    session::GCFGNSS(name);
    session::GCFGNSSS(title);
    if (mode) eval::varSet("NS_R", *mode);
    if (rights) eval::varSet("MEN_UPR", *rights);
  });
  PKSTART(true);
  generatorIdentity();
  return MENUPK(false, number(pos), number(row), number(col));
}

}  // namespace zux::generator
