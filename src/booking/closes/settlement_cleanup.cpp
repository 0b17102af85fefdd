// The clean-up of idle settlement accounts: the settled items are purged from
// the settlements first, then every settlement account of the chart with a zero
// opening balance, no posting in the year's or the month's postings and no item
// left in the settlements is removed from the chart. Each question is one index
// seek; each removal is one record of the chart, so a run cut short leaves the
// chart whole with the accounts removed so far.
#include "booking/closes/close_internal.hpp"
#include "booking/closes/close_month.hpp"
#include "booking/parameters/parameters.hpp"
#include "booking/posting/posting_steps.hpp"
#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/format.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/login.hpp"
#include "session/plan.hpp"
#include "ui/support.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;
using namespace closes;
namespace con = zux::console;

namespace {

const char* const kTables[] = {"DEFPLK", "KSO", "OBRMC", "OBRROCZ", "ROZLICZ", "RRR"};

// Whether a posting table or the settlements hold a line of the account (their
// first order begins with the account).
bool holds(xbase::Area& a, const std::string& account) { return a.seek(Value(account)); }

}  // namespace

bool DELKR() {
  ZUX_PROCEDURE("DELKR");
  if (data::alert("Uwaga.;Funkcja usunie z KSO i ROZLICZ konta rozrachunkowe;dla których bilans otwarcia jest "_cp
                  "równy zero, brak obrotów;i saldo rozrachunków jest równe zero.;Pierwszym etapem będzie usunięcie "_cp
                  "rozrachunków rozliczonych.;Na czas wykonania tej funkcji wymagane jest zablokowanie;dostępu do "_cp
                  "tabeli ROZLICZ."_cp,
                  {"Kontynuacja", "Rezygnacja"}) != 1)
    return false;
  const std::string notDone = "Czyszczenie nieaktywnych kont rozrachunkowych nie zostało wykonane."_cp;
  data::SavedArea caller = data::SAREA();
  const bool exclusive = xbase::exclusiveDefault();
  os::ScopeGuard back([&] {
    xbase::setExclusiveDefault(exclusive);
    for (const char* alias : kTables) data::TAVOCLOSE(std::string_view(alias));
    data::RAREA(caller);
  });
  if (!data::OPENDEFP() || !data::OPENKSO() || !data::OPENOM() || !data::OPENOR()) {
    data::alert("Błąd otwarcia tabel"_cp);
    return false;
  }
  if (!session::SPRHASLO() || !MA_UPRAWN("2")) {
    data::alert(notDone);
    return false;
  }
  // The settlements are held alone while the settled items go and the rest is read.
  xbase::setExclusiveDefault(true);
  const bool settlements = OTW_ROZR() == "t";
  xbase::setExclusiveDefault(exclusive);
  xbase::Area* roz = areaOf("ROZLICZ");
  if (!settlements || !roz) {
    data::alert("Błąd otwarcia tabel."_cp);
    data::alert(notDone);
    return false;
  }
  select(*roz);
  roz->goTop();
  KAS_R_ROZ();

  xbase::Area& chart = *areaOf("KSO");
  xbase::Area& plan = *areaOf("DEFPLK");
  xbase::Area& year = *areaOf("OBRROCZ");
  xbase::Area& month = *areaOf("OBRMC");
  plan.setOrder(1);
  for (xbase::Area* a : {&year, &month, roz}) a->setOrder(1);
  const std::string colour = ui::C_S();
  const std::string under = con::saveScreen(9, 5, 14, 75);
  os::ScopeGuard box([&under] { con::restScreen(9, 5, 14, 75, under); });
  con::scroll(9, 5, 14, 75);
  con::boxDouble(9, 5, 14, 75, colour);
  ui::put(11, 7, "   Kontrola: ", colour);
  ui::put(12, 7, "Czyszczenie: ", colour);
  const int konto = chart.fieldPos("KONTO"), nazwa = chart.fieldPos("NAZWA");
  long removed = 0;
  chart.setOrder(0);
  for (chart.goTop(); !chart.eof(); chart.skip()) {
    if (chart.deleted()) continue;
    const std::string account(chart.raw(konto));
    ui::put(11, 20, text::padRight(account, 54), colour);
    if (!session::ROZRACH(account)) continue;
    if (chart.money("BOWN") != xbase::Money() || chart.money("BOMA") != xbase::Money()) continue;
    // An account still holding items in the settlements stays, whatever they sum to.
    if (holds(year, account) || holds(month, account) || holds(*roz, account)) continue;
    const std::string name(chart.raw(nazwa));
    select(chart);
    if (!data::REMOVEREC()) continue;
    chart.commit();
    chart.unlock();
    ++removed;
    ui::put(12, 20, text::padRight(text::rtrim(account) + " " + name.substr(0, std::min<std::size_t>(name.size(), 35)), 54),
            colour);
  }
  data::alert("Czyszczenie nieaktywnych kont rozrachunkowych zakończyło się sukcesem.;Usunięto "_cp +
              std::to_string(removed) + " kont.");
  return true;
}

}  // namespace zux::booking
