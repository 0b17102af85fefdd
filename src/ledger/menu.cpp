/*
 * Runs the menu that opens the ledger registers. FKEWID sets up the variables the registers share
 * and the module's name and title, then calls MENUEW, which gives ledgerMenu to the menu loop.
 * Choosing an entry loads the ledger group and opens one member by its number.
 */
#include "ledger/menu.hpp"

#include "ledger/groups.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "registers/windows.hpp"
#include "session/session.hpp"

namespace zux::ledger {

using namespace zux::literals;
using eval::Value;

namespace {

// An entry opening member `id` of the ledger group.
ui::MenuEntry member(std::string text, std::string help, int id) {
  // The group is loaded on every choice, since the number is looked up in whichever group is
  // loaded: with the documents loaded, -11 would open FKPACZ instead of FK_ROZWYS.
  return ui::entry(std::move(text), std::move(help), [id](bool&, std::string&, int) {
    UST_EWK();
    registers::MTEWGRDO(id);
  });
}

}  // namespace

ui::MenuDef ledgerMenu() {
  ui::MenuDef d;
  // The title is the module's title (FKEWID sets it).
  d.title = session::GCFGNSSS();
  // These numbers must match those of Group::Ledger in groupMembers.
  d.entries = {
      ui::backEntry(),
      member("1 Rozrachunki          ", "EW_ROZRACH", -11),
      member("2 Bilans otwarcia      ", "EW_BO", -2),
      member("3 Plan kont            ", "EW_PLANKON", -3),
      member("4 Koszty               ", "EW_KOSZTY", -4),
      member("5 Podsumowanie konta   ", "EW_PODSKON", -6),
      member("6 Obroty miesięczne    "_cp, "EW_OBRMIES", -7),
      member("7 Obroty roczne        ", "EW_OBRROCZ", -8),
      member("8 Plan wydatków budżetu"_cp, "EW_PLANB", -12),
  };
  return d;
}

int MENUEW(bool info, int mode, int row, int col) {
  ZUX_PROCEDURE("MENUEW");
  // The place: the main menu's with mode -1, else below the parent's entry.
  return ui::runMenu(info, mode == -1 ? -1 : 0, row, col, &ledgerMenu);
}

int FKEWID(bool info, int mode, int row, int col) {
  ZUX_PROCEDURE("FKEWID");
  eval::PrivateScope shared;
  for (const char* name : {"S_NAZPOL", "S_POCZ", "S_GRUP", "S_ZAK_OD", "S_ZAK_DO", "AKT_KONTO"})
    shared.declare(name, Value(""));
  shared.declare("S_WARUN", Value(".T."));
  shared.declare("WSK_KON", Value(true));
  shared.declare("NS_R", Value("E"));
  // What the registers set in these stays here.
  for (const char* name : {"MEN_0", "MEN_0A", "MEN_0P", "MEN_0A1"}) shared.declare(name, Value(0));
  shared.declare("INSTALUJ", Value(false));
  for (const char* name : {"NS", "NSS", "NSSS", "NSSSS"}) shared.declare(name, Value(""));
  for (const char* name : {"FORMWAR", "FWAR", "AWZOR", "RDL_W", "WERSJA_TB", "UWAGI1_TB", "UWAGI2_TB", "UWAGI3_TB"})
    shared.declare(name);
  const std::string name = session::GCFGNSS("VOREVOR"), title = session::GCFGNSSS("RV-VOREVOR");
  // Declared after both strings it refers to, so it runs before they are destroyed, also when an
  // exception leaves the menu.
  os::ScopeGuard identity([&name, &title] {
    session::GCFGNSS(name);
    session::GCFGNSSS(title);
  });
  return MENUEW(info, mode, row, col);
}

}  // namespace zux::ledger
