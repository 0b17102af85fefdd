#pragma once
// The edit form of the cost register: the group-4 account (on append) and the
// cost account typed as their synthetic parts and completed in the account
// window, the amount, the month and the journal from the user's journals.
#include <string>

namespace zux::ledger {

// F_ZERK: the test the account window runs on an account of the cost form. An
// empty account says "Pole musi być wypełnione" and is refused; any other is
// completed with "0" to the width of its field (the group-4 account's with the
// flag, else the cost account's) and accepted.
bool F_ZERK(std::string& account, bool group4);

// VALCMC: whether a month "RRRR/MM" may take a cost record: not empty, a month
// 01 to 12, not before the first month of the fiscal year and not after the
// last open month (the month after the book month while two months are open,
// else the book month; the closing period counts as the year's last month).
// Refused with "Błędna wartość miesiąca lub roku".
bool VALCMC(const std::string& month);

}  // namespace zux::ledger
