#pragma once
// The module settings of the chosen data set and year: the settings file and its
// control copy after a data-set choice, and the choice between the current and an
// archived fiscal year.
#include <string>

#include "platform/eval/eval.hpp"
#include <vector>

namespace zux::session {

// The settings file ("FKmem.mem") and the control file ("FKmem2.mem") of the module
// in a folder; a module code beginning "PK" counts as "FK".
std::string settingsFileIn(const std::string& folder);
std::string controlFileIn(const std::string& folder);

// WYB_MEM: after a data-set choice (its settings file restored by the choice): the
// year variables, the control file, and the fiscal-year guard. False refuses.
bool WYB_MEM();
// WEZ_MEM: restores the control file of the chosen year's "00_FIN" folder, creating
// it with the control copies when missing. False when it cannot be created.
bool WEZ_MEM();
// WYBROK: the choice of the current or an archived year; false on Escape or when the
// chosen year cannot be taken (the current year stays).
bool WYBROK();
// The years WYBROK offers: the current year start first, then the writable archive
// folders, newest first.
std::vector<std::string> yearsOffered(const std::string& current, const std::string& archiveRoot);
// SPR_ROKF: the fiscal-year guard. The year's start (its first six characters)
// and the booking month against their control copies; when either differs, a user
// without right level 4 is refused, one with it types the right values twice and
// they are stored (the control copies, then the settings; only these entries of
// the files change). True to go on.
bool SPR_ROKF(const std::string& memmc, const std::string& chkMc, const std::string& memmm, const std::string& chkMm);
// Writes the entries into a settings (.mem) file, its other entries kept, under
// the lock file beside it (FKMEM.LCK) so that two stations' read-modify-write
// steps never cross; false when the file is missing or cannot be written.
bool writeMemEntries(const std::string& file, const std::vector<eval::MemEntry>& values);
// SPR_ROKF over the present settings and control copies.
bool yearGuard();

void registerYearFunctions();

}  // namespace zux::session
