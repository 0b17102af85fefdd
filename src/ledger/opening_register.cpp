// "BILANS OTWARCIA" (register code "BO"): the code, the name and the opening
// balance's debit and credit. A new account's code is composed in the account
// window, which gives its name too; a change changes the name and the amounts.
// The changes are off while the opening balance may not be edited (MEMBO) or
// the year is finally closed. Ctrl+F3 sums the opening balance.
#include "ledger/opening_register.hpp"

#include <algorithm>

#include "accounts/places.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "fintools/balances.hpp"
#include "ledger/chart_form.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/columns.hpp"
#include "registers/stack.hpp"
#include "reports/register_prints.hpp"
#include "session/module.hpp"
#include "ui/frame.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using eval::Args;
using eval::Value;
using xbase::Money;

namespace {

// Upper limit only: FK_BILO takes the smaller of this and the gap before the debit column less one
// blank, so with names at 20 and debits at 50 the name gets 29.
constexpr int kNameWidth = 40;

// The width is measured by formatting a zero with the amounts' picture, so both headings end flush
// with the figures below them whatever picture is set.
void headings() {
  const int width = int(eval::transform(Value(0.0, -1, 2), amountPicture()).size());
  console::say(kTopRow - 2, codeColumn(), "Konto");
  console::say(kTopRow - 2, nameColumn(), "Nazwa");
  console::say(kTopRow - 2, amountColumn(1), text::padLeft("BO WN", std::size_t(width)));
  console::say(kTopRow - 2, amountColumn(0), text::padLeft("BO MA", std::size_t(width)));
}

std::string shown(Money m) { return eval::transform(Value(m.number(), -1, 2), amountPicture()); }

}  // namespace

bool FK_BILO() {
  // The name gives way to the amounts.
  Value columns = codeAndName(std::min(kNameWidth, amountColumn(1) - nameColumn() - 1));
  // Appended after the code and name columns. Both positions must match those in headings():
  // amountColumn(1) for the debit, amountColumn(0) for the credit to its right.
  columns.array()->items.push_back(column("BOWN", amountColumn(1), amountPicture()));
  columns.array()->items.push_back(column("BOMA", amountColumn(0), amountPicture()));
  // The right to change is worked out once, before the register starts. Without a value MEMBO
  // counts as false, and MC_NIE14 is then not called at all.
  const ChartRegister r{.code = "BO",
                        .title = "BILANS OTWARCIA",
                        .columns = columns,
                        .nameTyped = false,
                        .changes = data::globals::logical("MEMBO").value_or(false) && session::MC_NIE14(true),
                        .headings = &headings,
                        .print = [](bool preview) { return reports::DRUKBO(false, preview); },
                        .hotKeys = [] {
                          registers::HKEYADD(console::K_CTRL_F3, block([](Args&) {
                                               SPR_BO();
                                               return Value();
                                             }),
                                             Value("Suma Bilansu Otwarcia"), std::nullopt, Value(), std::nullopt);
                        }};
  return runChartRegister(r);
}

// Each balance is debit less credit: 500.00 against 300.00 gives 200.00, and the reverse gives
// -200.00. Off-balance accounts get their own balance and never enter the first one.
std::string openingSumsText(const OpeningSums& s) {
  return " Suma BOWN:=" + shown(s.wn) + "; Suma BOMA:=" + shown(s.ma) + "; Saldo    :=" + shown(s.wn - s.ma) + ";" +
         "──────────────────────────;Konta pozabilansowe;"_cp + " Suma BOWN:=" + shown(s.offWn) +
         "; Suma BOMA:=" + shown(s.offMa) + "; Saldo    :=" + shown(s.offWn - s.offMa);
}

void SPR_BO() {
  xbase::Area* kso = accounts::openTable("KSO");
  if (!kso) return;
  OpeningSums sums;
  {
    accounts::PlaceGuard place;
    // Order 0 walks the records without an index; the sums do not depend on the sequence.
    place.keep(*kso).setOrder(0);
    const std::string screen = console::saveScreen(0, 0, console::maxRow(), console::maxCol());
    // Holds the saved screen by reference, so it must be declared after it: it then runs before
    // that text is destroyed.
    os::ScopeGuard back([&screen] { console::restScreen(0, 0, console::maxRow(), console::maxCol(), screen); });
    ui::WINDOW(10, 19, 13, 60, Value(2), std::nullopt);
    console::say(11, 21, "Proszę czekać trwa naliczanie..."_cp);
    console::say(12, 21, "Klawisz Esc przerywa proces");
    const int code = kso->fieldPos("KONTO"), wn = kso->fieldPos("BOWN"), ma = kso->fieldPos("BOMA");
    xbase::Area::Scan scan(*kso);
    for (kso->goTop(); !kso->eof(); kso->skip()) {
      // The loop's skip() still runs after continue, so a deleted record is passed over without
      // stalling the walk.
      if (kso->deleted()) continue;
      const bool off = data::POZABILANS(std::string(kso->raw(code)));
      (off ? sums.offWn : sums.wn) += kso->money(wn);
      (off ? sums.offMa : sums.ma) += kso->money(ma);
      if (console::nextKey() == console::K_ESC) {
        // Takes the Esc out of the keyboard buffer, where nextKey() left it, so that it cannot
        // answer the message below.
        console::inkey();
        break;
      }
    }
  }
  // Stands outside the block so that the wait window is gone and the chart's place restored before
  // the message waits for the user. After Esc it shows the sums reached so far.
  data::alert(openingSumsText(sums));
}

}  // namespace zux::ledger
