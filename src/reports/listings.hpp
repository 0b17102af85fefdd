#pragma once
// The document listings: the posted lines of the open months (codes ending in
// "M") or of the year (ending in "R"), by document date ("DA"), by operation
// date ("DO") or by document number ("NR"), with subtotals per month, day or
// document kind and document, and the opening-balance corrections (KBO) summed
// apart.
#include <string>
#include <vector>

#include "platform/eval/value.hpp"
#include "reports/pickers.hpp"

namespace zux::reports {

// The answers of the listing's form: texts as wide as their fields.
struct ListingChoice {
  std::string fromDocument, toDocument, group, users;
  eval::Date fromDate, toDate;
  int level = 0;  // the document-kind prefix length of the by-number listing
};

// ZAKRESDOD: the form "Podaj zakres wydruku:" of a listing by document date,
// by operation date or (neither) by number, over the chosen months; true when
// accepted.
bool ZAKRESDOD(bool byDocumentDate, bool byOperationDate, ListingChoice& choice, const UserList& users,
               const std::vector<std::string>& months);

// DRUKDOW (report code, trial flag, preview flag): the body of the six codes;
// the count of lines printed ("Brak danych do wydruku" when none, no month or
// the form left).
double DRUKDOW(const std::string& code, bool trial, bool preview);

void registerListingFunctions();

}  // namespace zux::reports
