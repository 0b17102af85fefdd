#pragma once
// The intent record of a ledger change that must not be left half done (the
// posting of a package, the month and year closes): written and synced in the
// ledger's folder before the first table changes, it holds the record counts of
// the tables the change appends to and the values of the columns it rewrites.
// Marked "ledger done" once the postings are on the disk, removed when the
// change has ended. A program killed in between leaves it, and the next start
// (or the next posting or close) puts the ledger back as it was before the
// change, or finishes what was left after the ledger was done.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zux::xbase {
class Area;
}

namespace zux::booking {

// The record's file in the ledger folder.
inline constexpr const char* kIntentFile = "ZMIANA.ZUX";
// The file of the ledger folder whose first byte a change of the ledger holds.
inline constexpr const char* kLedgerLockFile = "ZMIANA.LCK";

// One change of a ledger folder's tables at a time: a posting and the closes
// hold this lock from before they look for a change killed half way until
// their own intent record is gone, so that stations posting at once post one
// after the other, and a record found under the lock belongs to no running
// change. A write lock on the first byte of kLedgerLockFile (made when
// missing), taken on an open file description of its own: two threads of one
// process exclude each other as two stations do.
class LedgerLock {
 public:
  explicit LedgerLock(std::string ledgerFolder);
  ~LedgerLock();
  LedgerLock(const LedgerLock&) = delete;
  LedgerLock& operator=(const LedgerLock&) = delete;

  // Takes the lock. With `wait` as the lock functions wait ("Proszę czekać na
  // dostęp do zbiorów księgi" with the countdown of PRNTF on the bottom row,
  // Esc gives up, then "Ponowić dostęp"); without, only when it is free now.
  // A lock this thread already holds counts as taken. False when not taken.
  bool take(bool wait = true);
  bool held() const { return fd_ >= 0 || borrowed_; }
  void release();

 private:
  std::string folder_, path_;
  int fd_ = -1;
  bool borrowed_ = false;
};
// Whether the calling thread holds the ledger folder's lock.
bool ledgerLockHeld(const std::string& ledgerFolder);

// One table as it was before the change: opened again through the catalogue by
// its number under its alias in its folder, cut back to `count` records, and the
// columns `fields` of records 1..count given back their `values`.
struct TableMark {
  int number = 0;
  std::string alias;
  std::string folder;
  uint32_t count = 0;
  std::vector<std::string> fields;
  std::vector<std::vector<double>> values;  // per record, per field
  // A table the change holds shared (the plan of accounts): instead of a cut,
  // the records after `count` whose KONTO is one of these are deleted, so that
  // other workstations' additions stay.
  std::vector<std::string> added;
};

struct Intent {
  std::string operation;  // "posting", "month close", "year close", "cost reduction"
  std::string packageFolder, packageId;
  std::string month;        // the posting or closed month, two digits
  bool renamePackage = false;  // the package is kept under its identifier (MEMRENAM)
  bool ledgerDone = false;
  // How far a change that goes on after "ledger done" has come (the month
  // close's later steps), and the value it chose there (the new book month).
  std::string stage, chosen;
  std::vector<TableMark> tables;
};

// The record as text (a checksum line last) and back; nullopt for a damaged one.
std::string intentText(const Intent& intent);
std::optional<Intent> parseIntent(const std::string& text);

// The record's file of a ledger folder (a folder text of the data root).
std::string intentFile(const std::string& ledgerFolder);
// Writes the record whole and synced; false when it could not be written.
bool writeIntent(const std::string& ledgerFolder, const Intent& intent);
bool removeIntent(const std::string& ledgerFolder);
// Removes the record only while it is the one this station last wrote there:
// another station may meanwhile have finished this change and begun its own.
bool removeOwnIntent(const std::string& ledgerFolder);

enum class IntentState { None, Present, Damaged };
IntentState readIntent(const std::string& ledgerFolder, Intent& out, std::string* bytes = nullptr);

// The mark of a table open in the area: its count and the columns' values.
TableMark markTable(xbase::Area& area, int number, const std::string& folder, std::vector<std::string> fields = {});

// What a leftover record came to.
enum class Recovery {
  None,       // no record
  RolledBack, // the ledger is as before the change; the package can be posted again
  Finished,   // the ledger was done; what was left of the change is finished
  Busy,       // its tables or the package folder are held: a change is running
  Damaged,    // the record cannot be read: changes refuse until it is dealt with
  Failed,     // a table could not be put back (said why); the record stays
};
// Deals with a leftover record of the ledger folder, only while no station
// changes the ledger (the folder's LedgerLock held by the caller, or free now;
// else Busy, said unless `quiet`): before "ledger done" each
// marked table is opened exclusively, cut back to its count, its columns given
// back and its indexes built again; after it, `finish` ends the change (the
// package's disposal). The record is removed when done. `quiet`: no message
// for Busy (a start-up that finds another workstation posting).
Recovery recoverIntent(const std::string& ledgerFolder, const std::function<bool(const Intent&)>& finish,
                       bool quiet = false);
// The leftover record of the year's ledger folder (the viewed year's) dealt
// with, a posting's finished by the package's disposal without questions, a
// month close's by its remaining steps.
Recovery recoverLedgerChange(bool quiet = false);
// That, then a first year close killed after its copy finished (close_year.hpp):
// at the module's start after the data-set choice and before a posting or a
// close. The first result that is not None (a refusal first).
Recovery recoverLedger(bool quiet = false);
// The text shown for a damaged record.
std::string damagedIntentMessage(const std::string& ledgerFolder);

}  // namespace zux::booking
