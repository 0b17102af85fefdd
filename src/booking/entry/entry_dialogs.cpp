/*
 * Puts the questions of document entry that need no form of their own and passes the answers on.
 * Form answers come back through shared slots, read only after ask returns non-zero, since 0 means
 * the dialog was cancelled. Changes to lines and headers are left to the position and document
 * functions, while package and display settings go through the evaluator's variables and are then
 * saved to their files.
 */
#include "booking/entry/entry_dialogs.hpp"

#include "booking/entry/entry_documents.hpp"
#include "booking/entry/entry_positions.hpp"
#include "booking/packages/package.hpp"
#include "booking/parameters/parameters.hpp"
#include "data/account_code.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "fintools/forms.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"

namespace zux::booking {

using eval::Value;
using namespace zux::literals;
namespace forms = data::forms;

bool PKPRZE(xbase::Area& lines, const std::string& nrdow) {
  // Start and step are both offered as 1; a start of 10 with step 5 numbers the positions 10, 15,
  // 20.
  forms::Slot from = forms::slot(Value(1.0, 6, 0));
  forms::Slot step = forms::slot(Value(1.0, 2, 0));
  if (forms::ask("Przenumerowanie paczki", {forms::entry(0, from, "nOd", "od numeru: ", "999999"),
                                            forms::entry(1, step, "nKrok", "z krokiem: ", "99")}) == 0)
    return false;
  return renumberPositions(lines, nrdow, long(from->number()), long(step->number()));
}

bool KAS_PA(xbase::Area& lines, uint32_t recno, const std::function<void(const std::vector<uint32_t>&)>& going) {
  // A position can span several records, so it is loaded whole from whichever record the caller
  // stands on. The move to its first record matters because the value, date, identifier and
  // description below are read from the current record.
  LoadedPosition p = WEZ_1POZ(lines, recno);
  lines.goTo(p.first);
  constexpr int top = 14, left = 1, bottom = 20, right = 78;
  std::string under = console::saveScreen(top, left, bottom, right);
  os::ScopeGuard back([&] { console::restScreen(top, left, bottom, right, under); });
  console::scroll(top, left, bottom, right);
  console::boxSingle(top, left, bottom, right);
  console::say(top, left + 2, p.cost ? "KASOWANIE POZYCJI KOSZTOWEJ:" : "KASOWANIE POZYCJI:");
  console::say(top + 1, left + 1, "          LP    KONTO WN            KONTO MA                 WARTOŚĆ"_cp);
  console::say(top + 2, left + 11,
               text::padRight(text::trim(eval::strNumber(double(p.nrPoz), 6, 0)), 6) + "  " +
                   text::padRight(data::AccountCode::stored(p.debit).shown(), 20) +
                   text::padRight(data::AccountCode::stored(p.credit).shown(), 20) +
                   eval::strNumber(lines.get("WARTOSC").number(), 17, 2));
  // Inside the frame whatever the kind: the date and the identifier share a
  // row, as in the position box, and the description is cut at the frame.
  int row = top + 3;
  // Only a cost position uses this row. Its details then fill rows 17 to 19, just above the
  // frame's bottom at 20; other positions end at row 18.
  if (p.cost) console::say(row++, left + 2, "Konto 4-ki: " + data::AccountCode::stored(p.konto4).shown());
  console::say(row, left + 2, "Data operacji: " + eval::dtoc(lines.get("DATA_OP").date()));
  // From column 31 the 15-character label and 32 characters of text end at column 77, one short of
  // the frame at 78.
  console::say(row++, left + 30, "Identyfikator: " + text::rtrim(lines.get("FAKTURA").text()).substr(0, 32));
  const std::string label = "Treść: "_cp;
  // Label and text share 74 columns from column 3, so they end at column 76.
  const std::size_t room = std::size_t(right - left - 3) - label.size();
  console::say(row, left + 2, label + text::rtrim(lines.get("TRESC").text()).substr(0, room));
  int a = data::alert(p.cost ? "CZY SKASOWAĆ POZYCJĘ KOSZTOWĄ ?"_cp : "CZY SKASOWAĆ POZYCJĘ ?"_cp, {"Nie", "Tak"});
  if (a != 2) return false;
  // Called before the deletion, while the records are still in place, so the caller can pick a
  // record to stand on that remains.
  if (going) going(positionRecords(p));
  return deletePosition(lines, p);
}

bool PKDEL(xbase::Area& lines, xbase::Area& headers, const std::string& nrdow) {
  int a = data::alert("Uwaga ! Zostanie usunięty dowód: "_cp + text::trim(nrdow) +
                          ";wraz ze wszystkimi zawartymi w nim dekretami."_cp,
                      {"Rezygnacja", "Kontynuacja"});
  // Leaving the question without a choice counts as a refusal too.
  if (a != 2) {
    data::alert("Rezygnacja z kasowania");
    return false;
  }
  return deleteDocument(lines, headers, nrdow);
}

bool packageParameters(const std::string& folder) {
  int pick = ui::alertChoice("Parametry paczki", {"Suma paczki", "Parametry paczki"});
  if (pick == 1) {
    // A control sum that is missing or not a number is offered as 0.
    Value sum = eval::varValue("PACZ_SUM").value_or(Value(0));
    forms::Slot value = forms::slot(Value(sum.isNumber() ? sum.number() : 0.0));
    std::string picture = data::globals::text("MEMWAR").value_or("@E 99,999,999,999.99");
    if (forms::ask("Suma kontrolna", {forms::entry(0, value, "nSuma", "Suma paczki:", picture, "FKP_SUMA")}) == 0)
      return false;
    eval::varSet("PACZ_SUM", Value(value->number()));
    savePackageSettings(folder);
    // False even after saving, because the result reports only a changed display variant and the
    // sum does not affect it.
    return false;
  }
  if (pick == 2) {
    // The dialog's own result is not used; comparing MEMTYPE before and after tells whether the
    // form must be redrawn.
    bool before = data::globals::logical("MEMTYPE").value_or(false);
    FKA_SET_PK(true);
    return data::globals::logical("MEMTYPE").value_or(false) != before;
  }
  return false;
}

void toggleDisplayVariant() {
  // The new value is worked out before the load, which can overwrite MEMTYPE with the stored one,
  // and is set again afterwards. Loading first keeps settings changed only for this session, such
  // as a MEMKSO switched off by DOFKOPEN, from being saved with it. If the load fails, the flip
  // holds in memory only.
  bool flipped = !data::globals::logical("MEMTYPE").value_or(false);
  std::string file = session::PATHMEM("00_FIN");
  if (!session::FKVARLOAD(file)) {
    eval::varSet("MEMTYPE", Value(flipped));
    data::alert("Uwaga :   Zmiany nie zostały zapisane."_cp);
    return;
  }
  eval::varSet("MEMTYPE", Value(flipped));
  session::FKVARSAVE(file, "mem*");
}

}  // namespace zux::booking
