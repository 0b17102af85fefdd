// "PLAN KONT" (register code "KO"): the code shown through its account mask and
// the name; a new account's code is composed in the account window and its name
// typed after it, a change changes the name only. Printed by the chart printout.
#include "ledger/chart_register.hpp"

#include "data/widths.hpp"
#include "ledger/chart_form.hpp"
#include "platform/console/console.hpp"
#include "reports/register_prints.hpp"
#include "session/module.hpp"

namespace zux::ledger {

namespace {

void headings() {
  console::say(kTopRow - 2, codeColumn(), "Konto");
  console::say(kTopRow - 2, nameColumn(), "Nazwa");
}

}  // namespace

bool FK_KONTA() {
  // A year finally closed is not changed.
  const ChartRegister r{.code = "KO",
                        .title = "PLAN KONT",
                        .columns = codeAndName(data::dlN()),
                        .nameTyped = true,
                        .changes = session::MC_NIE14(true),
                        .headings = &headings,
                        .print = [](bool preview) { return reports::DRUKKO(preview); }};
  return runChartRegister(r);
}

}  // namespace zux::ledger
