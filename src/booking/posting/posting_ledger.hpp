#pragma once
// The ledger side of posting: the tables opened for it, the update of the chart,
// costs, open items, journal totals and month's postings from the work table,
// the new-accounts list, the work files removed, and what becomes of the
// package afterwards.
#include <optional>
#include <string>

namespace zux::booking {

// The work tables of the process's work folder.
inline constexpr const char* kWorkLines = "ROBMC.DBF";
inline constexpr const char* kWorkAccounts = "FROB.DBF";

// OTWRZ_ZB: the work tables made afresh, the plan of accounts (shared), the
// settlements (real posting; NOWEROZL too while the previous year is viewed),
// the costs, chart, month's postings and journals of the year's folder or of
// the trial folder, the package's fault list and the new-accounts list. The
// caller has made exclusive opening the default. `withNames`: the package's
// lines carry account names. False when anything failed (said why).
bool OTWRZ_ZB(bool withNames, const std::optional<std::string>& trialFolder = std::nullopt);

// AKT_OBROTY: the ledger updated from the work table (open in its order by
// account), `mm` the posting month. Real posting writes the intent record
// first and marks it done once the postings and the new accounts are on the
// disk; a kill in between is taken back at the next start.
bool AKT_OBROTY(bool withNames, const std::string& bookMonth, bool trial, const std::string& mm);
// DOPNOWEKONTA: the accounts of FROB that NOWEKONT lacks appended there.
void DOPNOWEKONTA();
// ZAMIKAS_ROB: the work tables closed and deleted.
void ZAMIKAS_ROB();
// KAS_PACZ: after a real posting the package's extra files are deleted, the
// lines kept under the identifier (MEMRENAM; asked when the name is taken or
// not allowed) or deleted; MEMMM becomes the booking month. Trial posting
// leaves the package as it was.
void KAS_PACZ(const std::optional<std::string>& trialFolder, const std::string& bookMonth);

}  // namespace zux::booking
