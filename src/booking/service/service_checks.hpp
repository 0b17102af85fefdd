#pragma once
// The service operations over the ledger tables of the viewed year: the
// physical re-sort of a table, the sum checks of the chart, the month's postings
// and the year's postings by month, the chart's turnovers against the year's
// postings, the journals' month totals against the postings, the starters of the
// journal runs and the duplicate check.
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/money.hpp"

namespace zux::booking {

// SORT_ZB: "OBRMC", "OBRROCZ", "KSO" or "ROZLICZ" rewritten in its fixed order.
// The sorted copy is synced and renamed over the table (its indexes deleted
// first and built again): a kill leaves the old table or the sorted one.
bool SORT_ZB(const std::string& table);

// The texts of the three sum checks; empty when Esc stopped the walk.
std::string chartSumsMessage();
std::string monthSumsMessage();
// The year's postings by month; `complete` false when a posting with a bad
// period cut the walk short (the verdict then says the check is incomplete).
struct YearSums {
  xbase::Money wn[14], ma[14];
  bool complete = true;
  bool escaped = false;
  std::string verdict;
};
YearSums yearSums();

void K_STR1();
void K_STR2();
void K_STR3();

// One row of the chart against the year's postings.
struct Disagreement {
  std::string konto, nazwa;
  xbase::Money bown, boma, narwn, narma, mieswn, miesma, obrwn, obrma;
};
inline const char* const kNoPostingsAccount = "Brak konta w OBRROCZ";
inline const char* const kNoChartAccount = "Brak konta w zb. KSO";
// The rows (RORKSO.DBF is filled and removed by K_SP2); false when the tables
// do not open.
bool chartAgainstPostings(std::vector<Disagreement>& rows);
bool K_SP2();
bool K_SP3();

bool PRZ_POZ();
bool PRZ_DZ();
bool PRZ_OBR();

// The duplicate check: the lines it lists for the tables chosen (" KSO",
// " OBRMC", " OBRROCZ", " ROZLICZ", " KOSZTY" in this order), read only.
std::vector<std::string> duplicateLines(const std::vector<bool>& chosen);
// The dialog of the duplicate check: the five check boxes with OK and Cancel;
// the tables ticked, or nothing when it is cancelled.
std::optional<std::vector<bool>> duplicateChoice();
// The dialog, then the read-only list of what the tables ticked hold twice.
void SPR_DUPL();

}  // namespace zux::booking
