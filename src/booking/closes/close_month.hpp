#pragma once
// The month close: the book month's postings moved from the month's postings to
// the year's, the chart's turnovers of that month checked against them, the
// settled items removed from the settlements, the new-accounts list discarded,
// the new book month chosen, the settings saved and the new month's journals
// renumbered.
//
// From the first append on the close runs under the ledger's intent record
// (ZMIANA.ZUX): killed before the year's postings and the chart are on the disk,
// it is taken back (the year's postings cut back to their count, the chart's
// month columns given back) and can be run again; killed after it, the record
// stays, naming the last of the later steps done, until the journals of the new
// month are renumbered, and the next start (or the next posting or close)
// finishes every step left, so a posting is never in both tables and the book
// month never stays on a month whose postings have moved.
#include <string>

namespace zux::booking {

struct Intent;

// FKPR_ZAM: the month close.
void FKPR_ZAM();
// KAS_R_ROZ: removes the settled items of the settlements table (open as
// ROZLICZ, with the work table RRR open), from its current record. True.
bool KAS_R_ROZ();
// SPR_DISKSPACE is the posting's (posting_trial.hpp).
// CZYTMM: the choice of the new book month (MEMMM); Esc keeps it.
void CZYTMM();
// OTW_ZBM: the month close's tables opened (exclusively while the default open
// mode is exclusive); "t", or "n" on any failure.
std::string OTW_ZBM();
// OTW_ROZR: the settlement work set: RRR.DBF of the current folder made anew
// and opened, the settlements table opened; "t" or "n".
std::string OTW_ROZR();

// Finishes a month close killed after its postings reached the year's table:
// every step after the one the record names (the user is told first). False
// when a table cannot be had or a step fails; the record then stays.
bool finishMonthClose(const Intent& in);


}  // namespace zux::booking
