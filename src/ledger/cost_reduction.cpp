/*
 * Writes a negated copy of each cost record that falls in a range of accounts and a month, and
 * runs the dialog that asks for that range. KOSZTRED collects the bounds and hands them to
 * reduceCosts, whose outcome reductionMessage turns into the text shown at the end. The run goes
 * in two passes, first from the cost table into a work table, then from there back to the end of
 * the cost table. Locks, the check for a leftover intent, the mark and the intent record come in
 * that order before the first append, and the early returns rely on scope guards to clean up.
 */
#include "ledger/cost_reduction.hpp"

#include "booking/posting/posting_intent.hpp"
#include "data/account_code.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "data/workdir.hpp"
#include "fintools/forms.hpp"
#include "ledger/cost_internal.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::ledger {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using text::trim;

namespace {

constexpr const char* kWorkName = "TmpKoszt.dbf";
constexpr const char* kWorkAlias = "TMPKOSZT";
constexpr int kWorkArea = 503;  // a one-off entry of this run
constexpr const char* kOperation = "cost reduction";


// The lock, the intent record and the table mark must all use this one folder; the register looks
// for a leftover intent in the same place.
std::string ledgerFolder() { return data::SETARCH("01_BA1"); }

// The work table's entry: in this process's own work folder, no index.
data::CatalogueEntry workEntry() {
  data::CatalogueEntry e;
  e.number = kWorkArea;
  e.alias = kWorkAlias;
  e.folder = data::workTableFolder();
  e.dbf = kWorkName;
  return e;
}

// The line of a record in the box.
std::string recordLine(xbase::Area& a, int konto4, int konto5, int wartosc) {
  // The positions come from the cost table but also fit the work table, which is created from the
  // same structure.
  return std::string(a.raw(konto4)) + " " + std::string(a.raw(konto5)) + " " +
         eval::transform(Value(a.money(wartosc).number(), -1, 2), "999,999,999.99");
}

}  // namespace

std::string pendingChangeMessage(const std::string& consequence) {
  return "Przerwana operacja na zbiorach księgi nie została jeszcze cofnięta.;"_cp + consequence;
}

ReductionOutcome reduceCosts(xbase::Area& costs, const ReductionRange& range,
                             const std::function<void(const std::string&)>& shown) {
  xbase::Workspace& ws = xbase::workspace();
  const int selected = ws.current();
  os::ScopeGuard reselect([&ws, selected] { ws.select(selected); });
  const int k4 = costs.fieldPos("KONTO4"), k5 = costs.fieldPos("KONTO5"), mm = costs.fieldPos("MM"),
            wartosc = costs.fieldPos("WARTOSC");
  // Field positions count from 1, the structure vector from 0.
  const int w4 = costs.structure()[std::size_t(k4 - 1)].width, w5 = costs.structure()[std::size_t(k5 - 1)].width;
  using data::AccountCode;
  // With a field 6 wide, "401" to "402" becomes "401000" to "402999", so that plain text
  // comparison covers the subaccounts too.
  const std::string from4 = AccountCode::given(range.from4).lowerBound(w4),
                    to4 = AccountCode::given(range.to4).upperBound(w4);
  const std::string from5 = AccountCode::given(range.from5).lowerBound(w5),
                    to5 = AccountCode::given(range.to5).upperBound(w5);
  const std::string month = trim(range.month);

  // No other change of the ledger meanwhile (its intent record would be this one's).
  booking::LedgerLock ledger(ledgerFolder());
  if (!ledger.take()) return {ReductionEnd::LockRefused};
  // The whole table first: nothing may slip in between the copy and the appends.
  ws.select(costs.number());
  // LOCKFILE names no table and works on the selected area, so the select above has to come first.
  if (!data::LOCKFILE()) return {ReductionEnd::LockRefused};
  os::ScopeGuard unlock([&costs] { costs.unlock(); });
  booking::Intent leftover;
  // Any state but None stops the run, before this run's own intent could take the place of the one
  // found.
  if (booking::readIntent(ledgerFolder(), leftover) != booking::IntentState::None) return {ReductionEnd::PendingChange};

  costs.setOrder(1);
  // A soft seek: without an exact match it stops on the next higher key, and end of file means
  // that no account reaches the lower bound.
  costs.seek(Value(from4), true);
  if (costs.eof()) return {ReductionEnd::NoRecords};

  // The range, copied into the work table.
  const std::string work = data::workFile(kWorkName);
  // Set up before the file is made, so each later return closes the table first and then deletes
  // its file.
  os::ScopeGuard dropWork([&ws, work] {
    if (xbase::Area* w = ws.find(kWorkAlias)) ws.close(w->number());
    data::deleteDataFile(work);
  });
  data::deleteDataFile(work);
  if (!data::createDataTable(work, costs.structure()) || !data::dataFileExists(work)) return {ReductionEnd::WorkNotMade};
  data::CatalogueEntry entry = workEntry();
  if (!data::DBFOPEN(&entry, "XES") || !ws.find(kWorkAlias)) return {ReductionEnd::WorkNotOpened};
  xbase::Area& copy = *ws.find(kWorkAlias);
  const int fields = costs.fieldCount();
  {
    xbase::Area::Scan scan(costs);
    // ADDREC appends to the selected area, so the work table is selected while the cost table is
    // walked through its own reference.
    ws.select(copy.number());
    for (; !costs.eof(); costs.skip()) {
      // Order 1 runs by KONTO4, so the first account above the bound ends the walk.
      if (costs.raw(k4) > std::string_view(to4)) break;
      // Compares only as many characters as were given: "03" takes the records whose MM begins
      // with "03", and a blank month compares two empty strings and takes every record.
      if (costs.raw(mm).substr(0, month.size()) != month) continue;
      const std::string_view c5 = costs.raw(k5);
      // Skips instead of stopping, because a later group-4 account can again have cost accounts
      // inside the bounds.
      if (c5 < std::string_view(from5) || c5 > std::string_view(to5)) continue;
      if (!data::ADDREC(false)) return {ReductionEnd::WorkNotOpened};
      for (int f = 1; f <= fields; ++f) copy.copyField(f, costs, f);
    }
    copy.commit();
  }
  // The seek may have found a record and the filters still dropped them all; leaving here keeps an
  // empty run from writing an intent.
  if (copy.recCount() == 0) return {ReductionEnd::NoRecords};

  // The mark of the table as it is, on the disk before the first append.
  const booking::TableMark mark = booking::markTable(costs, costs::kCostTable, ledgerFolder());
  booking::Intent intent;
  intent.operation = kOperation;
  intent.tables = {mark};
  if (!booking::writeIntent(ledgerFolder(), intent)) return {ReductionEnd::IntentNotWritten};
  os::crashPoint("cost_reduction.after_intent");

  ReductionOutcome out;
  const long total = long(copy.recCount());
  ws.select(costs.number());
  {
    // Reads the copy, not the cost table: the new records carry the same accounts and month, so a
    // walk over the cost table could meet them and reverse them again.
    xbase::Area::Scan scan(copy);
    for (copy.goTop(); !copy.eof(); copy.skip()) {
      if (shown) shown(recordLine(copy, k4, k5, wartosc));
      // At the end of the table, never in a deleted record: the cut of a
      // killed run finds every reversing record after the mark.
      if (!data::ADDREC(false, true)) {
        // The cut comes before the intent is removed, so a run killed between the two still leaves
        // its mark behind.
        costs.truncate(mark.count);
        booking::removeOwnIntent(ledgerFolder());
        return {ReductionEnd::AppendFailed};
      }
      for (int f = 1; f <= fields; ++f) costs.copyField(f, copy, f);
      // Must follow the field copy, which would otherwise put the original amount back: 125.50
      // becomes -125.50, and -40.00 becomes 40.00.
      costs.put(wartosc, Value((-copy.money(wartosc)).number(), -1, 2));
      ++out.count;
      if (out.count == 1) os::crashPoint("cost_reduction.first_append");
      // Integer division: with 5 records this is hit after the second, with a single record not at
      // all.
      if (out.count == total / 2) os::crashPoint("cost_reduction.half");
    }
  }
  os::crashPoint("cost_reduction.appended");
  // The appends must be on the disk before the intent goes, else a crash could leave part of them
  // with nothing to take them back by.
  costs.sync();
  booking::removeOwnIntent(ledgerFolder());
  return out;
}

std::string reductionMessage(const ReductionOutcome& o) {
  switch (o.end) {
    case ReductionEnd::Done: return "Liczba dopisanych rekordów redukujących: "_cp + std::to_string(o.count);
    case ReductionEnd::NoRecords: return "Brak rekordów spełniających warunki."_cp;
    case ReductionEnd::LockRefused: return "Błąd blokowania tabeli kosztów."_cp;
    case ReductionEnd::PendingChange: return pendingChangeMessage("Redukcja kosztów jest niemożliwa."_cp);
    case ReductionEnd::WorkNotMade: return "Brak zbioru roboczego.";
    case ReductionEnd::WorkNotOpened: return "Błąd otwarcia zbioru roboczego."_cp;
    case ReductionEnd::IntentNotWritten:
      return "Nie można zapisać zbioru "_cp + booking::intentFile(ledgerFolder()) + ".;Redukcja kosztów niemożliwa."_cp;
    case ReductionEnd::AppendFailed:
      return "Nie udało się dopisać rekordu redukującego.;Tabela kosztów pozostała bez zmian."_cp;
  }
  // Reached only by a value outside the enumeration; the switch has no default.
  return {};
}

void KOSZTRED() {
  xbase::Area* costs = costs::costTable();
  if (!costs) return;
  using data::forms::Field;
  using data::forms::Slot;
  const std::size_t width = std::size_t(data::dlK());
  Slot whole = data::forms::slot(Value(true));
  Slot bounds[4];
  for (Slot& b : bounds) b = data::forms::slot(Value(std::string(width, ' ')));
  Slot month = data::forms::slot(Value(data::memmm()));
  // The range and the month only while "Całość" is not marked; marking it
  // keeps what they hold.
  const eval::BlockPtr partOnly = eval::makeBlock([whole](Args&) { return Value(!whole->logical()); });
  std::vector<Field> fields{data::forms::checkBox(0, whole, "CALOSC", "   Całość: "_cp)};
  // The order of the prompts, the slots and the members of ReductionRange is the same, and the
  // range below is filled by position.
  const char* prompts[] = {"Od konta 4: ", "Do konta 4: ", "Od konta 5: ", "Do konta 5: "};
  for (int i = 0; i < 4; ++i)
    fields.push_back(data::forms::entry(i + 1, bounds[i], "ZAKRES" + std::to_string(i + 1), prompts[i],
                                        std::string(width, '!')));
  fields.push_back(data::forms::entry(5, month, "MIESIAC", "   Miesiąc: "_cp, "99"));
  // Starts at 1 to leave out the check box: it begins marked, and under its own condition it could
  // not be unmarked.
  for (std::size_t i = 1; i < fields.size(); ++i) fields[i].when = partOnly;
  if (data::forms::ask("Funkcja wygeneruje zapisy stornujące dla każdej pozycji z podanego zakresu.;"_cp
                       "Operacja dotyczy tylko tabeli kosztów i jest nieodwracalna.;Zakres operacji"_cp,
                       fields) == 0)
    return;
  // Answers count from 1, so only "Tak" goes on and any other result leaves without a change.
  if (data::alert("Przeprowadzić operację ?"_cp, {"Nie", "Tak"}) != 2) return;
  auto text = [](const Slot& s) { return s->isText() ? s->text() : std::string(); };
  const ReductionRange range{text(bounds[0]), text(bounds[1]), text(bounds[2]), text(bounds[3]), text(month)};
  // Declared outside the block so that the screen is restored before the message appears.
  ReductionOutcome outcome;
  {
    const std::string screen = console::saveScreen(0, 0, console::maxRow(), console::maxCol());
    os::ScopeGuard back([&screen] { console::restScreen(0, 0, console::maxRow(), console::maxCol(), screen); });
    // Two accounts, two spaces and the 14 characters of the amount, with 2 columns on either side:
    // accounts 10 wide give a box of 40.
    const int boxWidth = 2 * data::dlK4() + 20;
    const int left = std::max(0, (console::maxCol() + 1 - boxWidth) / 2);
    bool boxed = false;
    outcome = reduceCosts(*costs, range, [&](const std::string& line) {
      // The box is drawn with the first line, so a run refused before any append shows only its
      // message.
      if (!boxed) {
        ui::WINDOW(10, left, 12, left + boxWidth - 1, Value(2), std::nullopt);
        boxed = true;
      }
      console::say(11, left + 2, line);
    });
  }
  data::alert(reductionMessage(outcome));
}

void KS_REDUK() {
  KOSZTRED();
  // Runs after an abandoned or refused dialog as well, and puts the list back on the first record
  // of its account.
  costs::showScope();
}

}  // namespace zux::ledger
