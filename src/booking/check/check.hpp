#pragma once
// The package check: whether the documents of a package may be posted. Faults
// go to the package's fault list BLPOL.DBF, one record per fault.
#include <map>
#include <string>
#include <unordered_map>

#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"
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

// Whether an account is off-balance: the chart's flag when the open chart (KSO)
// knows the account, else the plan of accounts'. Answers are kept while the
// object lives.
class OffBalance {
 public:
  bool operator()(const std::string& konto);

 private:
  std::unordered_map<std::string, bool> known_;
};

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
// The same of a fault list open in `list` (a package's or the joint one of a
// multi-package run), its order and record given back.
std::vector<FaultRow> faultRows(xbase::Area& list);
// The printout's lines: the headings (title, month and, for one package, its
// identifier; the column heads under a dashed rule), a line per fault, the
// folder groups of a multi-package list, the closing rule; "Brak danych do
// wydruku" for an empty list.
std::vector<std::string> faultListLines(const std::vector<FaultRow>& rows, bool multi, const std::string& month,
                                        const std::string& id);
// The fault list of the package folder printed, or shown when
// `preview`; `multi` groups it by folder. The number of faults printed;
// "Brak danych do wydruku" when there are none.
double DRUKBD(bool preview = false, bool multi = false);
// The same for the fault list of the given package folder.
double printFaultList(const std::string& folder, bool preview, bool multi);
// The same for rows already read.
double printFaultRows(const std::vector<FaultRow>& rows, bool preview, bool multi);

}  // namespace zux::booking

namespace zux::booking {

// The cash-report document check, offered to the suite's cash program: the
// document of the package's current line (PACZKA) tested for a number already
// posted, an unknown journal, lines without what posting needs and an
// unbalanced document or cost circle. Faults go to the fault table BLDEK in
// this process's own folder (created afresh when `interactive`; otherwise the
// caller has it open). True when the document is right.
bool POPRD(bool show, bool interactive, bool trial = false);
// Debit ("W") and credit ("M") sums of the cash program's booking lines (DEKR)
// of the kind, of the year of the cash report's (RKASOWY) last day and with the
// report's identifier as document number; the record position is kept.
void SUM_DOW(const std::string& kind, Money& wn, Money& ma);
// The amount in the picture "999999,999,999.99".
std::string K2ST(double amount);

// A record of the fault table as its printout reads it.
struct CashFault {
  std::string nrdow, dziennik, journalName;
  int nrPoz = 0, kolPoz = 0, code = 0;
  eval::Date dataDow;
  Money wn, ma, s4, s490, s56;
};
// The text of a fault code ("" for an unknown one).
std::string cashFaultText(int code);
// The printout's lines: the title, the column heads, then per document a rule
// and its heading, and the lines of each fault.
std::vector<std::string> cashFaultLines(const std::vector<CashFault>& rows);

}  // namespace zux::booking
