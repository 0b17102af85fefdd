#pragma once
// The lock registry: the shared table LOCKS.DBF (catalogue 500, work area 500)
// holds one row per lock a process holds, so that a lock conflict can name the
// holder. The table driver "LOGRDD" inherits the standard driver and fills the
// registry on every lock, unlock, exclusive open and close.
//
// A process keeps a shared lock on one byte of LOCKS.DBF, chosen by its process
// id, for as long as its registry is open. The operating system drops that lock
// when the process ends, however it ends, so rows whose process holds no such
// byte belong to a dead process: they are forgotten when the registry opens and
// whenever a conflict look-up meets them.
//
// One registry serves the whole process: its table lives in a workspace of its
// own, used under the registry's lock, so the locks of every thread's work areas
// are registered and any thread's conflict names the holder. A conflict's text is
// shown after that lock is let go.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zux::data {

// Starts the registry (mode letters of the open service); false when it was
// already open or the table could not be opened.
bool OPENLOCKS(std::string_view mode = {});
// Deletes this process's rows, closes the table and restores the previous
// default table driver.
void CLOSELOCKS();
// Maintenance: empties the table first (when asked), then reorganises it.
void CLEARLOCKS(bool emptyFirst);
// Bookkeeping switch of the calling thread; returns the previous state.
bool SETONLOCK(std::optional<bool> on = std::nullopt);
bool ISOPENLOCKS();
// True when locks of the work area are registered (the area is not excluded).
bool TOLOCKS(int area);
// Creates LOCKS.DBF when it is missing; false (after the alert) when it cannot.
bool INITLOCKSDBF();
// The settings dialog "Śledzenie blokad".
void TAVOPARSFL();

// Registration. A success writes a row; a conflict looks for the holder's row
// and builds the conflict text: stored in *text (and as the last conflict text)
// when text is given, otherwise shown at once. Returns true when a row was
// written or a holder was found.
bool BSETLOCKS(bool failed, int area, const std::string& table, std::optional<uint32_t> record,
               std::string* text = nullptr);
// Removes this process's rows of the table (default: the table of the current
// work area) and record (default: the whole-table row).
void BUNSETLOCKS(int area, const std::string& table = {}, std::optional<uint32_t> record = std::nullopt);

// Row functions of the registry table (current work area).
bool BDBAPPE(bool releaseOthers = false);
bool BDBDELE();
void QRDBENDREC();

// FLAGLOCKS, the registry wanted: read and set the global, and set it from the
// named parameter "LOGLOCKS" (true for "T" or "t"), which the session answers
// through the frontend (data/frontend.hpp).
bool flagLocks();
void setFlagLocks(bool on);
void initFlagLocks();

// The holder of this process's rows: the current user's login identifier (the
// frontend's; the operating system's user name before the login), and the
// process id. Tests may name the user.
std::string lockUserId();
void setLockUserOverride(std::optional<std::string> ident);

// The full path under which a table is registered.
std::string registryPath(const std::string& path);

// Registers the functions above with the evaluator and the "LOGRDD" driver with
// the table engine (part of registerDataFunctions).
void registerLockRegistryFunctions();

}  // namespace zux::data
