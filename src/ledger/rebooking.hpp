#pragma once
// "PRZEKSIĘGOWANIA": the posted amounts of one account moved to another by a
// booking package: per source record a pair of lines, the amount reversed on
// the source account and booked on the target account, on the same side. The
// source is the month postings (kind "M"), the year postings ("R") or the
// settlement items ("F").
#include <string>

#include "booking/entry/entry_documents.hpp"
#include "platform/xbase/area.hpp"

namespace zux::ledger {

// OPENPRZEKS: the source table opened and the dialog run until Esc; false
// when the table cannot be opened.
bool OPENPRZEKS(const std::string& kind);
// PRZEKS: the dialog, from the source account and (kind "M") the month given.
bool PRZEKS(const std::string& kind, const std::string& account = {}, const std::string& month = {});
// EXISTK: whether the source table (open) has records of the account.
bool EXISTK(const std::string& kind, const std::string& account);
// XSPR_KR: whether the account is a settlement account; else "Nie jest to
// konto rozrachunkowe !".
bool XSPR_KR(const std::string& account);
// KTR_K: the target check: different from the source, through the chart
// check (under MEMKSO), and for kind "F" a settlement account. The target
// comes back completed with "0".
bool KTR_K(const std::string& kind, const std::string& source, std::string& target);

// TWORZPACZ: the pairs of every source record of the account (of the month
// when one is given; postings only) appended to the package's lines under
// document `h`, with the positions after the document's last one. The source
// table is held by its file lock throughout, the lines by theirs from the
// last number's reading to the last append. When the records would pass
// position 999999 nothing is written and the limit is shown once. True when
// pairs were written.
bool TWORZPACZ(xbase::Area& source, xbase::Area& lines, const std::string& account, const std::string& target,
               const std::string& month, const booking::DocumentHeader& h);

}  // namespace zux::ledger
