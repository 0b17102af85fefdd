#pragma once
// The year close: on its first run for a year the year's files are copied into
// the year's archive folder, the chart becomes the next year's (opening balances
// from the closing balances, turnovers cleared), the cost, postings and budget
// tables are emptied, the journals' totals cleared and the year start moved on;
// while the archived year is viewed it can be closed again (the current year's
// opening balances recomputed); the final close closes a previous year for good;
// "Nowy rok finansowy" opens a new period through the same close.
//
// A first close keeps its progress in a phase file of the archive folder
// (ZAMROK.ZUX: copying, copied, chart, cleared, settings). Every file is copied
// under a temporary name, synced and renamed; the archived settings file gets
// book month 13 in the archive only; the marker fkarch.mem is written last, so
// an archive without it is never taken for a finished one. A first close that
// was killed is resumed from its phase at the next start (or the next posting
// or close), never turned into a repeat close. The close holds a lock file of
// the year's folder throughout, so that only a close that no longer runs is
// taken up.
#include <string>
#include <vector>

#include "booking/posting/posting_intent.hpp"

namespace zux::booking {

// The phase file of an interrupted first close, in the archive folder.
inline constexpr const char* kPhaseFile = "ZAMROK.ZUX";

// FKPR_ZAR: the year close (first or repeat); true when it ran to the end.
bool FKPR_ZAR();
// A first close of the current year killed after its copy, found by its phase
// file, finished (the user told first) unless its close still runs elsewhere:
// Finished, Busy (said unless quiet), Damaged (said), Failed (a step failed,
// said), or None (no such close; one killed while copying left the year's
// tables as they were, and the next close copies again).
Recovery recoverYearClose(bool quiet = false);
// FKPR_OSTZAR: the final close (its confirmation, the year close, UST_MC14).
void FKPR_OSTZAR();
// Z_R: the menu entry of the final close.
void Z_R();
// UST_MC14: the final-close mark of the viewed year.
void UST_MC14();
// NOWYROKF: a new fiscal period; true when the close ran.
bool NOWYROKF();

// The steps, public for the tests and by name.
bool KOPKATAL();
bool ZAM1RAZ();
bool ZAM2RAZ();
// The folders the first close copies from: the year's data folder, then the
// settings folder when it is another one.
std::vector<std::string> TWORZTAB();
// The archive's package catalogue: the first entry's name marked with the
// year and its folder the archive; the must-post marks removed.
void ZWIEKSZPPK(const std::string& archive);
bool AKT_KART();
void CLEARKSO();
bool CZYSC();
void CZYSC_DZ();
void ZEST_BOZAMK();
void ZEST_BO();
bool POTWZR();

// The file list of the archive copy, in order (settings files last).
const std::vector<std::string>& archivedFiles();
const std::vector<std::string>& archivedSettingsFiles();

}  // namespace zux::booking
