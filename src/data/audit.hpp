#pragma once
// The change audit trail: while the installation keeps the table
// "\rv\instal\REJZMIA.dbf", changes, additions and deletions of watched tables and
// every saved settings file are written to it, one record per changed field. The
// program never creates the table; the lists of watched tables are the text files
// "listaZbA.txt" (changes), "listaZbD.txt" (additions) and "listaZbK.txt"
// (deletions) beside it, read once at start-up.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/xbase/structure.hpp"

namespace zux::data {

// The folder and table of the trail.
inline constexpr const char* kAuditFolder = "\\rv\\instal\\";
inline constexpr const char* kAuditTable = "REJZMIA.dbf";

// The structure of REJZMIA.dbf, for tests and the demo-installation tool.
xbase::Structure auditTableStructure();

// One change: the field (or "DOPISANO", "SKASOWANO", "NOWY", "OPIS-memo",
// "TRESC-memo", "Zapisano parametry"), the value before and after.
struct AuditChange {
  std::string field;
  eval::Value before;
  eval::Value after;
};
using AuditSnapshot = std::vector<eval::Value>;

// ZMIAINI: the trail is active when the table exists; then the three lists are read.
void ZMIAINI();
bool auditActive();
// The list text of a kind ('A', 'D', 'K'); empty watches every table.
std::string auditList(char kind);
// Forgets the state of ZMIAINI (tests; a new process).
void resetAudit();

// Whether a table (file name without extension, any case) is watched for the kind.
bool auditWatched(const std::string& table, char kind);

// A value as the trail writes it: texts as they are, numbers in 15 places with 4
// decimals, dates in the session's format, logicals "T" or "N".
std::string auditText(const eval::Value& v);

// REJZMIA_START: before a change of the current record; when the trail is active,
// the current work area is a catalogue area (at most 501) and its table is watched
// for the kind, the snapshot becomes the record's field values. True.
bool REJZMIA_START(std::optional<AuditSnapshot>& snapshot, char kind);
// REJZMIA_END: appends a change for every field that differs from the snapshot.
void REJZMIA_END(const std::optional<AuditSnapshot>& snapshot, std::vector<AuditChange>& changes);
// REJZMIA_ZAP: writes the trail of the current record for the kind.
void REJZMIA_ZAP(std::vector<AuditChange> changes, char kind);
// REJZMIA_NOWY: the "NOWY" "REKORD" entry of the areas 37 and 73.
void REJZMIA_NOWY();
// REJMEMO: a memo edit in the areas 33, 34, 35 and 89.
void REJMEMO(int area, const std::string& newText);

// How a record is identified in the trail (WSTAWRZ), from the current work area.
struct AuditIdentity {
  std::string symbol;
  std::string kind2;     // MAG
  std::string position;  // POZYCJA
  std::string extra;     // the value written with "DOPISANO" / "SKASOWANO"
  std::string info;
};
AuditIdentity WSTAWRZ();

// Whether the audit table is there (now, not as at start-up).
bool auditTableExists();
// Opens the audit table through a one-off catalogue entry (alias RZ) in the first
// free work area from 5, silently; the area, or 0 when it cannot be opened. The
// caller's error flag BLAD is left as it was; the caller closes the area.
int openAuditTable();

// ZAPRZ: appends one record per change (nothing without changes); the audit
// table is opened and closed around it, the caller's work area is current again
// afterwards. An audit table that cannot be opened leaves the change unrecorded
// without a word. True when every change was written.
bool ZAPRZ(const std::vector<AuditChange>& changes, const std::string& table, const std::string& symbol,
           const std::string& kind2, const std::string& position, const std::string& info, double record);

// What the trail needs from the login layer above: the current user's number.
// Installed at start-up; without it the user number is left empty.
using AuditUserFn = std::function<std::string()>;
void setAuditUser(AuditUserFn fn);

// The changes as the evaluator hands them: {{field, before, after}, ...}.
std::vector<AuditChange> auditChangesFrom(const eval::Value& v);
eval::Value auditChangesValue(const std::vector<AuditChange>& changes);

// Registers ZMIAINI, REJZMIA_START ... ZAPRZ, REJZMIA and REJKAS (part of
// registerDataFunctions).
void registerAuditFunctions();

}  // namespace zux::data
