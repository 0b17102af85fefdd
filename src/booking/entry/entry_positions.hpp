#pragma once
// The positions of a document in the package lines: loading a position from any
// of its records, saving an entered position as its one, two or four records and
// deleting it. A position's records (k = its first KOL_POZ):
//   debit only   k "W" debit
//   credit only  k "M" credit
//   pair         k "W" debit (KOL_POZP k+1), k+1 "M" credit (KOL_POZP k)
//   cost         k "W" debit with KONTO4 (KOL_POZP k+3), k+1 "W" KONTO4,
//                k+2 "M" "490" padded with "0", k+3 "M" credit (KOL_POZP k);
//                all "K"; without a credit only the first three.
// Every change of a position is written under one lock of the whole lines
// table taken before its first write; without the lock nothing is written.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::booking {

// A position as entered.
struct PositionValues {
  std::string nrdow;
  long nrPoz = 0;
  std::string debit, credit, konto4;  // checked and padded accounts; empty: none
  double amount = 0;
  std::string faktura, dostawa, tresc;
  eval::Date dataOp, dataK, dataDow, changed;
  std::string journal, user;
  bool cost = false;  // RODZ_POZ "K"
};

// A position loaded from one of its records (WEZ_1POZ).
struct LoadedPosition {
  uint32_t first = 0;               // the record standing for the position (the debit of a pair)
  uint32_t partner = 0;             // its partner in a pair
  std::vector<uint32_t> members;    // a cost position's records after the first
  int lrec = 0;                     // LREC: members beyond the first record
  bool cost = false;
  bool sound = true;                // false after a "człon" message
  std::string nrdow;
  long nrPoz = 0;
  int kolPoz = 0;
  std::string debit, credit, konto4;
};

// The cost automat's account "490" as the ledger stores it.
std::string account490();

// Loads the position of the record `recno` of the lines (area in order 1).
// A cost position whose records break the layout is reported with the "człon"
// messages (sound false); nothing is repaired.
LoadedPosition WEZ_1POZ(xbase::Area& lines, uint32_t recno);

struct SaveResult {
  bool saved = false;
  uint32_t stand = 0;  // the record the browse stands on afterwards
};
// Saves a position (PACZ_BREPLACE). `changing` is the loaded position when an
// existing one is changed, none when one is added; `blank` a blank record the
// form engine appended for the new position (0: appended here). Refused with a
// message and nothing written: an amount above 10^14, a first KOL_POZ beyond
// 9995, the table lock not had, the note not written. Whole or nothing: the old
// contents of the records it touches are noted beside the lines before the
// first write and the note removed after the last; a program killed in between
// leaves the note and the next opening of the package rolls the save back.
SaveResult PACZ_BREPLACE(xbase::Area& lines, const PositionValues& v, const std::optional<LoadedPosition>& changing,
                         uint32_t blank = 0);

// Before the form engine appends the blank record of a new position: the whole
// lines table locked and the note of the save written, so that a program
// killed between the append and the save leaves a note by which the next
// opening takes the blank record out again (records other stations appended
// meanwhile stay). The lock is kept for the save, which releases it. False,
// nothing locked, when the lock or the note cannot be had.
bool prepareAppend(xbase::Area& lines, const PositionValues& v);
// Gives up a prepared append that did not come to a save: the blank record
// `blank` (0: none was appended) removed while it is still blank, then the note
// removed and the lock released.
void abandonAppend(xbase::Area& lines, uint32_t blank);

// The records of the loaded position: its members, its partner, its first.
std::vector<uint32_t> positionRecords(const LoadedPosition& p);

// Deletes every record of the loaded position under the table lock (KAS_PA's
// writing): false with "Pozycja już została skasowana z innego stanowiska."
// when its first record no longer belongs to the document and position. The
// records are noted in a file beside the lines before the first goes, and the
// note removed after the last: a program killed in between leaves the note and
// the next opening of the package finishes the deletion.
bool deletePosition(xbase::Area& lines, const LoadedPosition& p);

// Settles a position change a killed program left half done (the note beside
// the lines): a deletion is finished, a save rolled back to the position as it
// was (old record contents back, its appended records deleted). False only
// when the table lock could not be had.
bool finishPositionChange(xbase::Area& lines);

// The document's highest NR_POZ (0 when it has no lines).
long lastPositionNumber(xbase::Area& lines, const std::string& nrdow);

// Renumbers the document's positions from `from` with `step` (PKPRZE's work);
// false with the message when the last number would pass 999999, or without the
// table lock, nothing written then.
bool renumberPositions(xbase::Area& lines, const std::string& nrdow, long from, long step);

}  // namespace zux::booking
