/*
 * Takes file, record and append locks on the current work area, waiting with a countdown in the
 * bottom screen row while another holder is in the way. The lock functions hand their attempt to
 * one shared retry loop, which the table engine also uses for its semaphores once registration has
 * run. During that loop a refused attempt leaves its conflict text in a per-thread string instead
 * of raising an alert, and the closing question shows it. Deleted records are blanked so that a
 * later append can find and reuse them instead of growing the table.
 */
#include "data/locks.hpp"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/lockreg.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {

using namespace zux::literals;

namespace {

constexpr double kToneHz = 200.0;
constexpr double kToneTicks = 5.1;
constexpr double kStep = 0.5;
constexpr double kDefaultBudget = 5.0;

// Written through setLockMessage by the registry's conflict look-up and read back by the retry
// loop, so both must run on the same thread.
std::string& lastConflict() {
  // Per thread: each thread waits for its own locks and reads its own conflict.
  thread_local std::string s;
  return s;
}

// Per thread: a capture covers the waits of the thread that opened it.
thread_local int tCapture = 0;

void pauseBetweenAttempts() {
  console::tone(kToneHz, kToneTicks);
  frontend().lockPause();
}

// Without a numeric global of that name the budget is 5.0, which at 0.5 a step gives ten pauses.
double budgetOf(std::string_view var) {
  auto v = globals::number(var);
  return v ? *v : kDefaultBudget;
}

// The text is padded to the full width, so a shorter one leaves no remains of the last; an empty
// text clears the row.
void showStatus(const std::string& text) {
  int r = console::maxRow();
  console::say(r, 0, zux::text::padRight(text, console::maxCol() + 1));
}

// What a wait shows and how long it lasts: the texts are made only when a first
// attempt has failed (the usual lock or append succeeds at once, many thousand
// times in a long run).
struct Wait {
  std::function<std::string()> text;
  std::string_view budgetVar;
  // Used for the question only when the last refused attempt named no holder.
  std::function<std::string()> giveUp;
};

// The shared wait: tries `attempt` until it succeeds, the budget is spent and the
// user declines to retry, or Esc is pressed.
bool timedRetry(const std::function<bool()>& attempt, const Wait& wait, bool ask) {
  // Opened before the first attempt, so that even the first refusal is stored and not shown at
  // once.
  ConflictCapture capture;
  lastConflict().clear();
  if (attempt()) return true;
  const int r = console::maxRow();
  const int c = console::maxCol();
  const std::string saved = console::saveScreen(r, 0, r, c);
  const std::string waitText = wait.text();
  const double full = budgetOf(wait.budgetVar);
  double budget = full;
  bool ok = false;
  // The first pass skips the attempt, which was just made above. With a budget of 5.0 that makes
  // one attempt before the loop and one after each of ten pauses, eleven in all. A budget of zero
  // or less ends the wait here, with neither pause nor question.
  for (bool first = true;; first = false) {
    if (!first) ok = attempt();
    if (ok || budget <= 0) break;
    if (console::inkey() == console::K_ESC) break;
    const std::string conflict = lastConflict();
    char num[32];
    std::snprintf(num, sizeof num, "%.1f", budget);
    showStatus(waitText + " (" + num + " s., ESC-rezygnacja)");
    pauseBetweenAttempts();
    // The budget falls by a fixed step per pause, however long the pause really took.
    budget -= kStep;
    if (budget <= 0 && ask) {
      showStatus("");
      int answer = alert("UWAGA!;" + (conflict.empty() ? wait.giveUp() : conflict),
                         {"Ponowić dostęp"_cp, "Rezygnacja"});
      // Any other answer leaves the budget spent; the loop still makes one more attempt before it
      // gives up.
      if (answer == 1) budget = full;
    }
  }
  console::restScreen(r, 0, r, c, saved);
  return ok;
}

xbase::Area& current() { return xbase::workspace().area(); }

// How often a wait tries again within its step.
constexpr auto kTryEvery = std::chrono::milliseconds(10);

}  // namespace

// Returns the Esc key, or 0 both when the time is up and when the attempt succeeded; `got` tells
// these two apart. Other keys do not end the pause. The time is checked before the attempt, so a
// pause of zero seconds tries nothing.
int pauseTrying(double seconds, const std::function<bool()>& attempt, bool& got) {
  using Clock = std::chrono::steady_clock;
  got = false;
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    const int key = console::inkey();
    if (key == console::K_ESC) return key;
    if (Clock::now() >= until) return 0;
    std::this_thread::sleep_for(kTryEvery);
    if (attempt()) {
      got = true;
      return 0;
    }
  }
}

// Unlike timedRetry, this tries about every 10 ms within each half-second step and opens no
// conflict capture; its question always shows the caller's own text. A budget of zero or less
// skips the countdown and goes straight to the last attempt, while Esc skips that attempt too.
bool waitTrying(const std::function<bool()>& attempt, const std::string& waitText, const std::string& giveUpText,
                std::string_view budgetVar, bool ask) {
  if (attempt()) return true;
  const int r = console::maxRow();
  const int c = console::maxCol();
  const std::string saved = console::saveScreen(r, 0, r, c);
  const double full = budgetOf(budgetVar);
  double budget = full;
  bool got = false, esc = false;
  while (budget > 0) {
    char num[32];
    std::snprintf(num, sizeof num, "%.1f", budget);
    showStatus(waitText + " (" + num + " s., ESC-rezygnacja)");
    esc = pauseTrying(kStep, attempt, got) == console::K_ESC;
    if (esc || got) break;
    budget -= kStep;
    if (budget <= 0 && ask) {
      showStatus("");
      if (alert("UWAGA!;" + giveUpText, {"Ponowić dostęp"_cp, "Rezygnacja"}) == 1) budget = full;
    }
  }
  // Given up after the question or without one: a last attempt.
  if (!got && !esc) got = attempt();
  console::restScreen(r, 0, r, c, saved);
  return got;
}

std::string GETLOCKMESSAGE() { return lastConflict(); }
void CLEARLOCKMESSAGE() { lastConflict().clear(); }
void setLockMessage(const std::string& text) { lastConflict() = text; }

// A counter and not a flag, so that the end of a nested capture does not bring the alerts back
// while an outer one is still open.
ConflictCapture::ConflictCapture() { ++tCapture; }
ConflictCapture::~ConflictCapture() { --tCapture; }
bool conflictCaptured() { return tCapture > 0; }

bool LOCKFILE(bool ask) {
  ZUX_PROCEDURE("LOCKFILE");
  xbase::Area& a = current();
  return timedRetry([&] { return a.lockFile(); },
                    {[] { return "Proszę czekać na dostęp do zbioru"_cp; }, "PRNTF",
                     [] { return "Zbiór chwilowo niedostępny"_cp; }},
                    ask);
}

bool LOCKREC(bool ask, bool failIfDeleted, bool keepOthers) {
  ZUX_PROCEDURE("LOCKREC");
  xbase::Area& a = current();
  if (failIfDeleted && a.deleted()) {
    if (ask) alert("UWAGA !;Rekord skasowany.");
    return false;
  }
  // Fixed before the wait, so that each retry asks for the same record.
  const uint32_t recno = a.recno();
  return timedRetry([&] { return a.lockRecord(recno, keepOthers); },
                    {[&] { return "Proszę czekać na dostęp do rekordu z "_cp + a.alias(); }, "PRNTR",
                     [] { return "Rekord chwilowo niedostępny"_cp; }},
                    ask);
}

bool ADDREC(bool ask, bool keepOthers) {
  ZUX_PROCEDURE("ADDREC");
  xbase::Area& a = current();
  const uint32_t was = a.recno();
  // The engine's append takes the opposite sense, whether to release the other locks, hence the
  // negation.
  bool ok = timedRetry([&] { return a.append(!keepOthers); },
                       {[] { return "Proszę czekać na dostęp do rekordu"_cp; }, "PRNTR",
                        [] { return "Zapisanie danych chwilowo niemożliwe"_cp; }},
                       ask);
  if (!ok) a.goTo(was);
  return ok;
}

// Looks only at the deleted records that come first in the current order and stops at the first
// live one: with deleted, deleted, live, deleted, the fourth is never reached. It therefore relies
// on blanked rows sorting first. On success the record is current, locked and still deleted; the
// caller recalls and blanks it.
bool takeDeletedRecord(xbase::Workspace& ws, xbase::Area& a, bool keepOthers) {
  xbase::ShowDeleted show(ws);
  a.goTop();
  while (!a.eof() && a.deleted()) {
    const uint32_t r = a.recno();
    if (a.lockRecord(r, keepOthers)) {
      // Another process may have taken it between the look and the lock.
      a.goTo(r);
      if (a.deleted()) return true;
      a.unlock(r);
    }
    a.skip();
  }
  return false;
}

bool ADDRECALL(bool ask, bool keepOthers) {
  ZUX_PROCEDURE("ADDRECALL");
  xbase::Area& a = current();
  const uint32_t was = a.recno();
  const std::string filter = a.filterText();
  bool reused = false;
  {
    // A candidate locked by someone else is just passed over, so its conflict must not reach the
    // user.
    ConflictCapture quiet;
    // A filter could hide the deleted rows from the scan; it is put back before any append.
    a.clearFilter();
    reused = takeDeletedRecord(xbase::workspace(), a, keepOthers);
  }
  if (!filter.empty()) a.setFilter(filter);
  if (reused) {
    a.recall();
    CZYSCREK();
    return true;
  }
  if (!ADDREC(ask, keepOthers)) {
    // ADDREC returns to where the scan stopped, not to the caller's record.
    a.goTo(was);
    return false;
  }
  return true;
}

bool REMOVEREC(bool ask, bool failIfDeleted, bool keepOthers) {
  bool ok = LOCKREC(ask, failIfDeleted, keepOthers);
  if (ok) {
    xbase::Area& a = current();
    // Blanked before deletion, so that in an index the row moves to the front, where
    // takeDeletedRecord looks. The record lock is still held on return.
    blankRecord(a);
    a.deleteRecord();
    a.commit();
  }
  return ok;
}

void CZYSCREK() { blankRecord(current()); }

// Takes no lock itself: the callers that reuse or delete a row lock it first. Types without a case
// of their own get an empty text.
void blankRecord(xbase::Area& a) {
  const xbase::Structure s = a.structure();
  for (std::size_t i = 0; i < s.size(); ++i) {
    eval::Value v;
    switch (s[i].type) {
      case 'N':
      case 'F':
        v = eval::Value(0);
        break;
      case 'L':
        v = eval::Value(false);
        break;
      case 'D':
        v = eval::Value(eval::Date{});
        break;
      default:
        v = eval::Value(std::string());
        break;
    }
    // Field positions count from 1, the structure from 0.
    a.put(static_cast<int>(i + 1), v);
  }
}

namespace {

using eval::Args;
using eval::Value;

// A logical argument as given; an omitted ask means asking.
bool flag(const Args& a, std::size_t i, bool dflt) { return a.has(i) && a[i].isLogical() ? a[i].logical() : dflt; }

// Called without arguments, these ask the user, ignore the deleted mark and do not keep other
// locks.
constexpr eval::FnRow kLockFunctions[] = {
    {"LOCKFILE", [](Args& a) { return Value(LOCKFILE(flag(a, 0, true))); }},
    {"LOCKREC", [](Args& a) { return Value(LOCKREC(flag(a, 0, true), flag(a, 1, false), flag(a, 2, false))); }},
    {"ADDREC", [](Args& a) { return Value(ADDREC(flag(a, 0, true), flag(a, 1, false))); }},
    {"ADDRECALL", [](Args& a) { return Value(ADDRECALL(flag(a, 0, true), flag(a, 1, false))); }},
    {"REMOVEREC", [](Args& a) { return Value(REMOVEREC(flag(a, 0, true), flag(a, 1, false), flag(a, 2, false))); }},
    {"CZYSCREK",
     [](Args&) {
       CZYSCREK();
       return Value();
     }},
    {"GETLOCKMESSAGE", [](Args&) { return Value(GETLOCKMESSAGE()); }},
    {"CLEARLOCKMESSAGE",
     [](Args&) {
       CLEARLOCKMESSAGE();
       return Value();
     }},
};

}  // namespace

void registerLockFunctions() {
  // The table engine's index, memo and append semaphores wait as record locks do.
  xbase::setLockWait([](const std::function<bool()>& attempt, const std::string& file) {
    // The countdown names the file only, so that the seconds still show.
    std::string name = file.substr(file.find_last_of('/') + 1);
    return timedRetry(attempt,
                      {[&] { return "Proszę czekać na dostęp do zbioru "_cp + name; }, "PRNTR",
                       [&] { return "Zbiór chwilowo niedostępny: "_cp + file; }},
                      true);
  });
  eval::registerFunctions(kLockFunctions);
  registerLockRegistryFunctions();
}

}  // namespace zux::data
