#pragma once
// The open items of the settlements register (ROZLICZ): the totals of an
// account's items, the edit form of one item with its field checks, and the
// write that makes of the form's values a debit item, a credit item, or both.
#include <string>

#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/money.hpp"

namespace zux::ledger {

// The width of a field of the table, `fallback` when it has no such field.
int widthOf(xbase::Area& a, const char* field, int fallback);

// The totals of an account's items: debit (STR "W"), credit ("M") and their
// difference.
struct ItemTotals {
  xbase::Money debit, credit;
  xbase::Money balance() const { return debit - credit; }
};
// One buffered pass over the items whose account is `account` (the settlement
// table in its code order); the table's order and record are kept, nothing is
// remembered (another station's items count at the next call).
ItemTotals itemTotals(xbase::Area& items, const std::string& account);

// MC_KONTR: a booking year and month "RRRRMM" whose month part is above 13 or
// whose year part is below 1900 is refused with "Data ma być w formacie:
// RRRR.MM" (month "00" and month 13 stand).
bool MC_KONTR(const std::string& rrmm);
// OK_DOWOD: an empty document number is refused with "Numer dowodu musi być
// wypełniony.".
bool OK_DOWOD(const std::string& nrdow);

// An item as the edit form shows it: the amount as a debit or a credit value.
struct ItemValues {
  std::string faktura, dostawa, rrmm, nrdow, tresc;
  eval::Date dataK, dataDow, dataOp;
  double debit = 0, credit = 0;
};
// A new item's start values: the booking year and month of the book month
// (MEMMM), its last day as the three dates, the rest blank.
ItemValues newItem();

// RO_GET: the edit form of an item of `account` over the settlement table's
// field widths. Refused without a chart account ("Brak konta rozrachunkowego")
// and for a user above right level 2 ("Nie masz uprawnień do wykonywania
// zmian."); asked again while a check refuses the values. False on Esc or a
// refusal; `v` holds the values typed.
bool RO_GET(xbase::Area& items, const std::string& account, bool adding, ItemValues& v);

// RO_AREPLACE: the record the form has written (current in `items`, locked)
// gets the header account and the current user, and becomes a debit item of
// the debit value when that is not 0; when the credit value is not 0 too, a
// second, credit item of the same identifier, delivery, month, document,
// description, dates and user is added (a deleted record reused when one can
// be locked) and the written record is current again. With a debit of 0 the
// record is a credit item of the credit value (0 and 0 give a credit item of
// 0). False, said ("Nie dopisano pozycji Ma ..."), when the credit item could
// not be added: the debit item stays.
bool RO_AREPLACE(xbase::Area& items, const std::string& account, double debit, double credit);

}  // namespace zux::ledger
