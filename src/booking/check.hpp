#pragma once
// The package check: whether the documents of a package may be posted. Faults
// go to the package's fault list BLPOL.DBF, one record per fault.
#include <string>

#include "platform/xbase/money.hpp"

namespace zux::booking {

using xbase::Money;

// Totals kept by the form check: debit and credit of lines on balance
// accounts, and of lines on off-balance accounts.
struct CheckTotals {
  Money wn, ma;
  Money offWn, offMa;
};

// The full check. `kind` is empty from document entry and "pk" from posting;
// `result` takes the verdict. Returns the verdict.
bool FKKONTR(const std::string& kind, bool& result, const std::string& folder, bool deleteList = true,
             bool interactive = true);
// The form check of the lines open under PACZKA: true when it ran to its end,
// `passed` then holding the verdict. `month` is the calendar month (two digits)
// the document dates must lie in.
bool FKSPRPK(bool& passed, const std::string& folder, bool recreate, Money& packageSum, CheckTotals& totals,
             const std::string& month, bool deleteList = true, bool interactive = true);
// The cost-balance question over the whole package; true to go on.
bool KTRKOSZ();
// Refuses documents already posted in the month: the lines of the posting work
// table (ROBMC) found in the month's postings of period `mm` give one fault "6"
// per document and position; true when none.
bool KONTR_NRDOW(const std::string& mm, bool interactive = false);
// The entry hot key: the full check, then the new-account check.
bool KONTR_PA();

// The texts of the fault kinds, as the printout shows them.
std::string faultText(const std::string& pozos, const std::string& dataDd, const std::string& dziennik);

}  // namespace zux::booking

#include <vector>

namespace zux::booking {

// A record of the fault list as its printout reads it.
struct FaultRow {
  std::string path, id, nrdow, konto, dziennik, dataDd, pozos;
  int nrPoz = 0;
  Money wn, ma;
};
// The fault list of the package folder (open, or opened for the call) in the
// order of folder, document and journal.
std::vector<FaultRow> faultRows(const std::string& folder);
// The printout's lines: the headings (title, month and, for one package, its
// identifier; the column heads under a dashed rule), a line per fault, the
// folder groups of a multi-package list, the closing rule; "Brak danych do
// wydruku" for an empty list.
std::vector<std::string> faultListLines(const std::vector<FaultRow>& rows, bool multi, const std::string& month,
                                        const std::string& id);

}  // namespace zux::booking
