#pragma once
// Record and file locks of the program: every lock is taken through these, which
// retry for the configured time with a countdown on the bottom row, let the user
// give up with Esc and ask whether to try again. Deleted records are blanked so
// that later appends can reuse them.
#include <functional>
#include <string>
#include <string_view>

namespace zux::xbase {
class Area;
class Workspace;
}

namespace zux::data {

// All work on the current work area; `ask` lets the user retry after the countdown.
// Locks the whole table (budget PRNTF seconds).
bool LOCKFILE(bool ask = true);
// Locks the current record (budget PRNTR), releasing the table's other record
// locks unless keepOthers. With failIfDeleted a deleted record fails at once.
bool LOCKREC(bool ask = true, bool failIfDeleted = false, bool keepOthers = false);
// Appends a blank locked record (budget PRNTR); on failure the record that was
// current is current again.
bool ADDREC(bool ask = true, bool keepOthers = false);
// Locks the first free record of the run of deleted records at the top of the
// order of an area of the workspace and stays on it; false (and nothing locked)
// when there is none.
bool takeDeletedRecord(xbase::Workspace& ws, xbase::Area& a, bool keepOthers);
// Reuses a locked, blanked, undeleted record from the run of deleted records at
// the top of the current order, else appends with ADDREC.
bool ADDRECALL(bool ask = true, bool keepOthers = false);
// Locks the record, blanks it and deletes it; it stays locked.
bool REMOVEREC(bool ask = true, bool failIfDeleted = false, bool keepOthers = false);
// Blanks every field of the current record.
void CZYSCREK();
// Blanks every field of the area's current record.
void blankRecord(xbase::Area& a);

// One step of a wait for something another station holds: up to `seconds` of
// real time (also on a device that never blocks for a key), trying `attempt`
// every few milliseconds, so that what the other station lets go of is taken
// at once. Returns Esc when the user pressed it (any other key is dropped),
// else 0; `got` tells whether an attempt succeeded.
int pauseTrying(double seconds, const std::function<bool()>& attempt, bool& got);
// A wait as the lock functions': the countdown of the budget named `budgetVar`
// (seconds, 5 when unset) shown as `waitText` + " (4.5 s., ESC-rezygnacja)" on
// the bottom row, Esc gives up, and at its end, with `ask`, the question
// "UWAGA!;" + `giveUpText` with "Ponowić dostęp" (the budget again) and
// "Rezygnacja". Tries `attempt` as pauseTrying does; true once it succeeded.
bool waitTrying(const std::function<bool()>& attempt, const std::string& waitText, const std::string& giveUpText,
                std::string_view budgetVar, bool ask);

// The last conflict text the lock registry reported (empty when none).
std::string GETLOCKMESSAGE();
void CLEARLOCKMESSAGE();
void setLockMessage(const std::string& text);

// While a ConflictCapture lives in a thread, the lock registry hands the text of
// a refused lock back through GETLOCKMESSAGE instead of showing it at once: the
// timed retry shows it in its question, and the search for a reusable record
// passes over records others hold without a word.
class ConflictCapture {
 public:
  ConflictCapture();
  ~ConflictCapture();
  ConflictCapture(const ConflictCapture&) = delete;
  ConflictCapture& operator=(const ConflictCapture&) = delete;
};
bool conflictCaptured();

// Registers these and the lock registry's functions with the evaluator (part of
// registerDataFunctions).
void registerLockFunctions();

}  // namespace zux::data
