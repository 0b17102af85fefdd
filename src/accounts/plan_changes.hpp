#pragma once
// Changes of the plan of accounts that reach beyond one record: flags written to
// every code beginning with an edited one, segments shifted when one is deleted,
// structures rebuilt from segments, and the check of a segment layout against
// the chart of accounts. Each bulk change takes all its locks before it changes
// anything, so that a refused lock leaves the tables as they were.
#include <cstdint>
#include <string>
#include <vector>

#include "accounts/structure.hpp"
#include "platform/xbase/area.hpp"

namespace zux::accounts {

// The plan (or chart) locked as a whole file for a scope, unless it is already;
// the record lock the area held is taken again when the scope ends.
class TableFileLock {
 public:
  explicit TableFileLock(xbase::Area& a, bool ask = true);
  ~TableFileLock();
  TableFileLock(const TableFileLock&) = delete;
  TableFileLock& operator=(const TableFileLock&) = delete;
  bool held() const { return held_; }

 private:
  xbase::Area& area_;
  bool took_ = false;
  bool held_ = false;
  uint32_t relock_ = 0;
};

// Writes the value into the field of every record whose code (KONTO, in code
// order) begins with `prefix`; the area's order and record are kept.
void setOnCodesBeginning(xbase::Area& a, const std::string& prefix, const char* fieldName, const std::string& value);

// The flags of a plan record as the register edits them ("R"/blank, "T"/blank).
struct PlanFlags {
  std::string kind;        // TYP_K
  std::string offBalance;  // POZABILANS
  std::string cost;        // KOSZT
};
// Carries changed flags of the edited plan code to every plan code (and, for the
// off-balance flag, every chart account) beginning with it. The plan and, when
// the off-balance flag changed, the chart are locked first; when a lock is
// refused nothing is changed, the message of the first changed flag is shown and
// the answer is false.
bool propagateFlags(const std::string& code, const PlanFlags& before, const PlanFlags& after);

// Deletes the segment row at `recno` of the segment table and moves every later
// segment of its synthetic account back by its length. Every row concerned is
// locked first (a row held elsewhere asks whether to try again); "Nie" leaves
// them all as they were and answers false.
bool deleteSegment(uint32_t recno);
// The same shift alone, for a register that deletes the row itself: the later
// rows locked first (with the question), then moved back by the row's length.
bool shiftSegmentsAfter(uint32_t recno);

// Writes the picture built from the synthetic account's segments to every plan
// record of that account, under the plan's file lock.
bool rebuildStructure(const std::string& synthetic);
// Writes a picture to every plan record of the synthetic account, under the
// plan's file lock.
bool writeStructure(const std::string& synthetic, const std::string& picture);

// Checks a segment layout against the chart when the segment editor is left:
// true when the layout may stand (no longer chart accounts, or the user lets it).
bool checkAgainstChart(const std::string& synthetic, const std::vector<Segment>& segments);

// A number as two digits ("03").
std::string twoDigits(int n);

}  // namespace zux::accounts
