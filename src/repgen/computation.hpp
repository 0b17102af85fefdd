#pragma once
// Loading a report definition (its formula rows parsed, checked and compiled
// once) and computing it against the chart of accounts, writing each row's
// result into KWOTA under one file lock of the definition; and the formula
// check of a row being stored.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"
#include "repgen/formula.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::repgen {

// One row of a loaded definition (DMMAIN): rows with LP above 0, in LP order.
struct LoadedRow {
  int lp = 0;
  std::string symbol;  // trimmed
  std::string text;    // the formula field, trimmed
  char kind = ' ';
  std::string picture;
  int decimals = 0;
  uint32_t recno = 0;
  eval::Value parsed;  // the parsed list; an empty list for other rows and faulty formulas
  Formula formula;     // compiled from `parsed`
  eval::Value result;  // "" until computed
};
using Loaded = std::vector<LoadedRow>;

// LOADDM over the open definition (its name for the messages): false when it
// is faulty or the user pressed Esc. With `convert` every formula row is parsed
// again from its text and stored.
bool LOADDM(const std::string& name, Loaded& rows, bool convert = false);

// The posting period of a computation: the last two digits of MEMMM, one more
// with "następny".
int bookingPeriod();

// The definition's file lock for a whole computation: taken (with the lock
// functions' wait) unless this process holds it already, and released by the
// one that took it. When refused the user is told that nothing is computed.
class DefinitionLock {
 public:
  DefinitionLock();
  ~DefinitionLock();
  DefinitionLock(const DefinitionLock&) = delete;
  DefinitionLock& operator=(const DefinitionLock&) = delete;
  bool held() const { return held_; }

 private:
  bool held_ = false;
  bool took_ = false;
};

// GR_NALICZ: computes every row of the loaded definition against the chart of
// accounts open as KSO for the posting period, writing KWOTA (and reverting the
// faulty rows) under one file lock of the definition taken first; when that
// lock is refused nothing is computed. False when the chart is not open, the
// lock was refused or the user pressed Esc.
bool GR_NALICZ(Loaded& rows, int period);

// KONTR for a formula being stored in a row.
struct FormulaEntry {
  int lp = 0;
  char kind = 'W';
  std::string typed;     // the formula as typed
  std::string previous;  // the row's formula before (kept with "REZYGNACJA Z WYRAŻENIA")
  bool previousParsed = false;
  bool upwards = false;  // the field is left upwards
  // Out: the value to store and whether it is the parsed form.
  std::string stored;
  bool parsed = false;
};
// True when the form may be left (the value to store is then in the entry);
// the formula field of the open definition grows when the user agrees.
bool KONTR(FormulaEntry& e);

// DMMAIN as the evaluator sees it: {LP, symbol, text, parsed, result} per row.
eval::Value loadedValue(const Loaded& rows);

}  // namespace zux::repgen
