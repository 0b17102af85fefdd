#pragma once
// The session environment: the identity of the running module, the one routine that
// puts a process into a known state before any screen (`SAMBA`), the global hot
// keys, the suite-wide variables, the finance module's settings with their defaults
// (`FKSTART`), the settings step of the start-up loop (`UST3_ZEST`, `MENSTART`,
// `SPRMEM`) and the diagnostic dump. (The print target belongs to the output layer.)
#include <optional>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::session {

// ---------------------------------------------------------------------------
// Identity. Each accessor returns the value it held and replaces it when given one.
std::string GCFGNS(std::optional<std::string> value = std::nullopt);
std::string GCFGNSS(std::optional<std::string> value = std::nullopt);
std::string GCFGNSSS(std::optional<std::string> value = std::nullopt);
std::string GCFGNSSSS(std::optional<std::string> value = std::nullopt);
std::string GCFGVER(std::optional<std::string> value = std::nullopt);
std::string GCFGINTERNAL(std::optional<std::string> value = std::nullopt);
std::string GCFGDATETIME(std::optional<std::string> value = std::nullopt);
std::string GCFGLIBINTERNAL();
std::string GCFGLIBDATETIME();
// The module information box, and its three lines.
void GCFGINFO();
std::vector<std::string> moduleInfoLines();
// Forgets the identity (a new process; tests).
void resetIdentity();

// The identity for the mode code `NS_R`. True.
bool UST_ZEST();

// The identity as the module's files and texts use it, the finance module's
// values standing in while none is set: the module code ("FK"), the code of its
// settings files (the generator's "PK..." keeps the finance module's "FK..."),
// the short name ("VOREVOR") and the long title ("RV - F I N A N S E"), trimmed.
std::string moduleCode();
std::string settingsCode();
std::string shortName();
std::string longTitle();

// ---------------------------------------------------------------------------
// Defaults. The values are those a fresh process starts with; `year` stands for the
// current year where a default holds it.
using NamedValues = std::vector<std::pair<std::string, eval::Value>>;
// The suite-wide variables (colours apart, which the toolkit declares).
NamedValues suiteDefaults();
// The finance module's settings as `FKSTART` declares them, with the fiscal year
// starting in `startMonth` of `year` (MEMMC, ARCHROK, CHK_MC) and the booking month.
NamedValues moduleSettingDefaults(int year, int startMonth = 1, const std::string& bookingMonth = "01");

// Declares the module settings with their defaults for the current year.
void FKSTART();

// Writes the module settings file (FKmem.mem) and its control file (FKmem2.mem) with
// the defaults into a folder given as a local path (the "00_FIN" folder of a data
// set), the fiscal year starting in `startMonth` of `year`. The process's own
// variables are left as they were. False with *error on failure.
bool writeDefaultSettings(const std::string& folder, int year, int startMonth, std::string* error = nullptr,
                          const std::string& bookingMonth = "01");

// ---------------------------------------------------------------------------
// The environment set-up. Mode letters: "P" no printer steps.
void SAMBA(const std::string& modes = "");
// The reader of the bank standards table, run by SAMBA; the payments library
// installs it at start-up (none: nothing is read).
void setBankStandardsReader(std::function<void()> reader);
bool bankStandardsReaderInstalled();
// The settings step of the start-up loop; false when the user pressed Escape.
bool UST3_ZEST();
void MENSTART();
// Restores the module settings file of the "00_FIN" folder, completes and rewrites it.
bool SPRMEM();

// How the program ends when a step cannot go on (field widths not loadable, the
// generator mode's one-off run): through the program (session/program.hpp).
[[noreturn]] void endProgram(int status);

// ---------------------------------------------------------------------------
// Diagnostics.
// The lines of the dump (without the line ends and the closing form feed).
std::vector<std::string> diagnosticLines();
// Ctrl+Q: deletes and writes the dump file ("Gdzie.TXT" in the current folder).
bool writeDiagnostic(const std::string& file = "Gdzie.TXT");
// Writes the dump to "zewn.txt", runs the program with the output file as its
// argument and returns the first 50 characters of the output file, trimmed.
std::string F_ZEWN(const std::string& program, const std::string& output);

// ---------------------------------------------------------------------------
// Registers every function of the session environment and of the launcher link
// (launcher.hpp) with the evaluator by name.
void registerSessionFunctions();

}  // namespace zux::session
