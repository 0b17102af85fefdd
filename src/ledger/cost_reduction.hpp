#pragma once
// The cost reduction (KOSZTRED, F5 in the cost register): for every cost record
// of a range of group-4 and cost accounts and a month, a reversing record with
// the same fields and the amount negated, appended at the end of the cost
// table. The table's file lock is taken first and held to the end; the range
// is copied into a work table of this process's own work folder, which goes on
// every way out. Before the first append an intent record (the table's record
// count) is written beside the ledger, and removed once the appends are on the
// disk: a run killed half way is taken back at the next start of the program or
// of the cost register, never left half done.
#include <functional>
#include <string>

#include "platform/xbase/area.hpp"

namespace zux::ledger {

// The range as the dialog gives it. Bounds are trimmed and completed to their
// field's width, the lower ones with "0", the upper ones with "9" (a blank
// bound covers everything); the month is the beginning of MM (blank: every
// month).
struct ReductionRange {
  std::string from4, to4, from5, to5;
  std::string month;
};

// How a run ended.
enum class ReductionEnd {
  Done,             // the reversing records are written
  NoRecords,        // nothing in the range: "Brak rekordów spełniających warunki."
  LockRefused,      // "Błąd blokowania tabeli kosztów."
  PendingChange,    // another change's intent record is there
  WorkNotMade,      // "Brak zbioru roboczego."
  WorkNotOpened,    // "Błąd otwarcia zbioru roboczego."
  IntentNotWritten, // the intent record could not be written
  AppendFailed,     // an append was refused: the table was cut back
};
struct ReductionOutcome {
  ReductionEnd end = ReductionEnd::Done;
  long count = 0;  // the reversing records written
};

// The run over the cost table open in `costs` (shared): nothing is written
// unless it ends Done. `shown` gets each record's line for the box.
ReductionOutcome reduceCosts(xbase::Area& costs, const ReductionRange& range,
                             const std::function<void(const std::string&)>& shown = {});

// The message of an outcome, as the user reads it.
std::string reductionMessage(const ReductionOutcome& outcome);
// What is said while an interrupted change's intent record waits to be taken
// back: its first line, then the consequence.
std::string pendingChangeMessage(const std::string& consequence);

// KOSZTRED: the dialog ("Całość" or the ranges and the month), the
// confirmation, the run with a box per record, and its message.
void KOSZTRED();
// KS_REDUK: the hot key of the cost register: KOSZTRED, then the register on
// the group-4 account it showed, drawn again.
void KS_REDUK();

}  // namespace zux::ledger
