#pragma once
// The table open service: a catalogue entry is opened in its work area under its
// alias with its indexes, creating a missing table, upgrading an outdated
// structure in place, rebuilding missing or outdated indexes and waiting for
// tables another workstation holds; and the index functions for temporary
// indexes of the current work area.
//
// Mode letters (any order, any case):
//   A create a missing table from the field template (asks first unless P or E)
//   P no questions: create and upgrade without asking
//   E silent: no box at all, no questions; an unknown entry or a locked folder fails at once
//   O reuse the table when its area holds the alias and it was checked under the same name
//   L skip the folder-lock test          S skip the structure check
//   T exact structure (widths and decimals in both directions; checked again)
//   R rewrite the table and rebuild every index (implies X)
//   I rebuild every index (implies X)    X exclusive    H shared (X wins)
//   N no indexes                         C close again after the checks
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "platform/xbase/structure.hpp"

namespace zux::xbase {
class Workspace;
}

namespace zux::data {

// Opens an entry (null: an unknown number). In the dynamic work-area mode the
// entry's number becomes the area given to it; nothing else of it changes.
bool DBFOPEN(CatalogueEntry* entry, std::string_view mode = {});
// Opens an entry in the area of its number of the given workspace, which need not
// be the calling thread's (the lock registry keeps its table in a workspace of
// its own); no dynamic work-area mode.
bool openEntryIn(xbase::Workspace& ws, const CatalogueEntry& entry, std::string_view mode = {});
// Opens the entries in order; stops at the first failure.
bool DBFOPENALL(std::vector<CatalogueEntry>& entries, std::string_view mode = {});

// Looks the number up, completes the entry for the data set and opens it.
bool TAVOOPEN(int number, std::string_view alias = {}, std::string_view mode = {},
              const PrepareFiles* files = nullptr, std::optional<std::string> path = std::nullopt);
// Opens several tables as one step (reusing those open and checked), every one
// in `path` when given (ARCHOPENALL: the year's folder); when the file handles
// they need are not free, first closes the work areas 4 to 501 not in the list;
// asks whether to try again when one fails.
bool TAVOOPENALL(const std::vector<int>& numbers, std::string_view mode = {},
                 const std::optional<std::string>& path = std::nullopt);
// TAVOCLOSE, TAVOCLOSEALL and FIRSTWORKAREA: data/areas.hpp.

// The memory of checked tables, kept by each workspace: per work area, the table
// file name last structure-checked there during this run. Both read and clear the
// memory of the calling thread's workspace.
std::string ERRRETFILE(int area);
void ERASECHECKED();

// The folder lock "PATHLOCK.$$$" of the suite's other programs.
struct PathLock {
  int handle = -1;
  std::string file;
};
// Creates and holds the folder's lock file; true when created.
bool LOCKPATH(std::string_view folder, PathLock& lock);
// Lets go of a lock LOCKPATH took (the file stays until someone finds it free).
void closePathLock(PathLock& lock);
// True when the folder's lock file is absent or could be deleted (a stale one is).
bool ISPATHFREE(std::string_view folder);
// Free bytes of the drive holding the path.
double DISKFREE(std::string_view path);

// Files named as the data set names them ("\RV\FK\KSO.DBF"; a name without a
// folder is in the current folder).
// The real path; empty when the text names nothing under the root.
std::string dataFilePath(std::string_view file);
bool dataFileExists(std::string_view file);
// True when the file is gone afterwards (also when it was not there): a table or
// index that is in use stays.
bool deleteDataFile(std::string_view file);
// Creates the table (a file of that name is overwritten); false when it cannot.
bool createDataTable(std::string_view file, const xbase::Structure& s);

// Names used everywhere: folder + file, trimmed and upper-cased; the memo file
// is the table file with "DBT" as the last three characters.
std::string DBFNAME(std::string_view folder, std::string_view file);
std::string DBTNAME(std::string_view dbfName);
std::string NTXNAME(std::string_view folder, std::string_view file);

// The structure check: the present structure against the template. `exact` is
// the T mode. When something must change, `changed` is set and `structure` is the
// new structure with `fills` (position in it, 0-based, and the fill text).
struct StructureCheck {
  bool ok = true;
  std::string error;  // the description when !ok
  bool changed = false;
  xbase::Structure structure;
  std::vector<std::pair<std::size_t, std::string>> fills;
};
StructureCheck COMPARESTRU(const xbase::Structure& present, const FieldTemplate& tpl, bool exact);

// The rewrite of a table (a structure upgrade or R) this thread is running, as a
// number no other rewrite of the run has; nothing outside a rewrite. Fill
// functions that read a settings file read it once per rewrite.
std::optional<unsigned long> currentRewrite();

// Index functions of the current work area.
bool CRTINDEX(std::string_view file, std::string_view key, std::string_view whileText = {},
              std::string_view forText = {}, long next = 0, bool rest = false, bool descending = false,
              bool unique = false);
bool ADDINDEX(std::string_view file, std::string_view key, std::string_view whileText = {},
              std::string_view forText = {}, long next = 0, bool rest = false, bool descending = false,
              bool unique = false);
std::vector<std::string> INFOIND();
bool RESTIND(const std::vector<std::string>& files);
bool DELINDEX(std::string_view name);
int LASTINDEX();

// Temporary files: reserves a base name "$" + seconds since midnight in a folder
// (ending in "/") by creating base + ext exclusively, so that two processes
// never share one; *err is errno when the folder is not writable. The other
// deletes every file of the folder named base + "." + anything.
// The reservation makes the owner file base + ".ZUX" first and keeps it open
// (its process's sign of life) until removeTempFiles, which removes it last.
std::optional<std::string> reserveTemp(const std::string& dir, const std::string& ext, int* err);
void removeTempFiles(const std::string& base);
// Removes what killed processes left in a host folder (ending in "/"): the
// temporaries of whole-file writes and index builds, and the files of a base
// whose owner file nobody holds. The open service does so at the first open
// of a table in a folder in each process.
void removeAbandonedWork(const std::string& dir);

// How the waits for a table read a key: up to `seconds`, 0 when none came.
// The console's by default; tests install their own.
using KeyWaitFn = std::function<int(double seconds)>;
void setKeyWait(KeyWaitFn fn);
// While one lives in a thread, an open that has waited its whole budget for a
// table another station holds asks "UWAGA!;Zbiór chwilowo niedostępny;" + the
// table with "Ponowić dostęp" (the budget again) and "Rezygnacja" instead of
// failing at once (not in mode E): the changes of the ledger wait for the
// stations that read it.
class RetryAsked {
 public:
  RetryAsked();
  ~RetryAsked();
  RetryAsked(const RetryAsked&) = delete;
  RetryAsked& operator=(const RetryAsked&) = delete;
};
// Told of the progress of rewriting and indexing ("Reorganizacja zbioru.",
// "Indeksowanie zbioru: ..."), besides the status line.
using ProgressFn = std::function<void(const std::string& what, long done, long total)>;
void setProgressHook(ProgressFn fn);

// The reason of a failed file operation in words, for a system error code (errno).
std::string osText(int code);

// Registers the service's functions with the evaluator and binds the table
// engine. Call once at start-up.
void installOpenService();
// Shows in a box what the table engine reports of its own accord (a table header
// it mended), except during a silent (E) open; installOpenService hands it to the
// engine.
void engineNotice(const std::string& text);

}  // namespace zux::data
