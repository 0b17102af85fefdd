#pragma once
// "EWIDENCJA RODZAJÓW DZIENNIKÓW": the journal kinds (RDZIENN, alias RDZN):
// the code, the name and the numbers of the users allowed to book into each.
#include <string>

#include "platform/xbase/area.hpp"
#include "reports/pickers.hpp"

namespace zux::ledger {

// R_DZIEN: runs the register until it is left; false, without a register,
// when the journals cannot be opened.
bool R_DZIEN();

// SPR_ZER: whether the journal's 28 monthly totals are all zero.
bool SPR_ZER(xbase::Area& journals);
// SPR_DUP: whether the code may be the journal's: not empty and held by no
// other journal (mode 1, a new journal: by no journal at all); a code held
// says "Rodzaj dziennika musi być unikalny !". The journals' order and record
// stay.
bool SPR_DUP(const std::string& code, int mode);
// SPR_OBR: whether the code may be entered: always for a new journal (mode
// 1); for a journal with turnover (noTurnover false) not, with its message
// unless `quiet`.
bool SPR_OBR(bool noTurnover, int mode, bool quiet = false);
// XSPR_ZN: the users text checked against the users of the list: empty is
// accepted as it is; otherwise every part between single blanks must be a
// user's number (else "Błędny numer użytkownika " + the part, false), and the
// text becomes the numbers ascending, each once, joined by one blank and padded
// to 45.
bool XSPR_ZN(std::string& users, const reports::UserList& list);
// XWYB_NRUZYT: the multiple choice of users starting from the text; the new
// text (the text as it was on Esc).
std::string XWYB_NRUZYT(const std::string& users, const reports::UserList& list);

}  // namespace zux::ledger
