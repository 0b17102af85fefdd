#pragma once
// "KONTA PRZECIWSTAWNE": the allowed pairs of an account and its contra account
// (KONTAP), which document entry offers and checks. A pair stands once; an
// account may have several contra accounts.
#include <string>

namespace zux::ledger {

// FKE_KPRZ: runs the register until it is left; false, without a register,
// when the pairs or the chart cannot be opened.
bool FKE_KPRZ();

// SPR_DUPP: the pair check of the register's form (mode 1 append, 2 update)
// on the pairs table (open): a pair already written is refused with "Taka para
// kont jest już wpisana !", except, on update, the record being edited (the
// current one). The table's record stays where it was.
bool SPR_DUPP(int mode, const std::string& account, const std::string& contra);

}  // namespace zux::ledger
