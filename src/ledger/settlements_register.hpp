#pragma once
// "ROZRACHUNKI": the open settlement items. A header box over the chart of
// accounts limited to the settlement accounts, and under it the list of the
// header account's items (ROZLICZ) with their totals; items added and
// corrected by hand, settled items purged, the account's items re-booked, and
// the counterparty's address of the account entered.
namespace zux::ledger {

// FK_ROZWYS: runs the register until it is left; false, without a register,
// when the settlement table, the plan and the chart cannot be opened together
// or the chart holds no settlement account ("Brak kont rozrachunkowych.").
bool FK_ROZWYS();

// SALDO_RO: the totals of the header account's items and the header balance,
// read afresh and shown (the running register's; nothing without one).
void SALDO_RO();

// KAS_ROZL: the purge of the settled items (hot key Alt+F3): asked, the
// password and right level 2, then the settlement table held exclusively for
// the purge and opened shared again on every way out; a refused password or
// right, or a table that cannot be opened again, leaves the register.
void KAS_ROZL();

// KLIENT: the counterparty's name and address of the header account (hot key
// Ctrl+F3), written under the account record's lock (nothing without it).
void KLIENT();

}  // namespace zux::ledger
