#pragma once
// The repairs of the chart of accounts of the viewed year: its turnovers rebuilt
// from the postings in a new chart that takes the old one's place, the check and
// repair of duplicate accounts, and the off-balance flags refreshed from the plan.
#include <string>
#include <vector>

namespace zux::booking {

// NALKSO: the rebuild; true. The new chart NOWEKSO.DBF takes the name KSO.DBF
// in one rename (over the old file), after the old indexes are deleted: a kill
// leaves the old chart or the new one, never none. When an account could not be
// copied the old chart stays and the report says so.
bool NALKSO();
// The rebuild without its questions; the report lines.
std::vector<std::string> rebuildChart(bool& ok);

// DUPKSO: the duplicate check ("Kontrola") or repair ("Naprawa").
void DUPKSO();
// The walk without its questions; the report lines. A repair names the
// opening balance a deleted duplicate held.
std::vector<std::string> duplicateAccounts(bool repair);

// REPOZABILANS: POZABILANS of every chart record from the plan.
void REPOZABILANS();

}  // namespace zux::booking
