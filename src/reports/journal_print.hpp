#pragma once
// The journal printout: the lines of one journal for one month in journal
// line-number order, with the totals of every page, brought forward and
// carried forward at each page foot, and at the end the journal's month,
// previous and cumulative totals from the journals table. Also the turnover of
// the other postings table (the year's for the open months and the reverse),
// which the group turnover statements show too.
#include <optional>
#include <string>

#include "platform/xbase/money.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::reports {

// FKW_DSZ (trial flag, table 133 or 134): the folder, the plan of accounts, the
// postings as "OBROTY" and the month (XMC), then the output dispatcher; the
// postings, the journals table and the plan are closed afterwards. False when
// the trial folder, a table or the month is not there.
bool FKW_DSZ(bool trial, int table);
// FKW_DSZ_D: the body over the postings open as "OBROTY" for the month in XMC.
// The count of lines with TRANS not "0" ("Brak danych do wydruku" when there is
// none); 0 quietly when no journal was chosen or the working/final question was
// left with Esc.
double FKW_DSZ_D(bool trial, int table, bool preview);

// A journal's totals for a month from the journals table.
struct JournalTotals {
  xbase::Money monthWn, monthMa;
  xbase::Money previousWn, previousMa;  // the months before it
  xbase::Money cumulativeWn, cumulativeMa;
};
// PODS_D (trial flag, the line's journal code, the month "01".."13"): the totals
// from the journals table of the data folder; nothing when the journal is not
// there ("UWAGA. W zbiorze obrotów brak rodzaju dziennika !" for a line without
// a journal code, else "Uwaga! Brak dziennika "..." !;Należy dopisać dziennik w
// Administracji - rodzaje dzienników.").
std::optional<JournalTotals> PODS_D(bool trial, const std::string& journal, const std::string& month);

// The Wn and Ma of some postings, added in grosze.
struct Turnover {
  xbase::Money wn, ma;
  bool any() const { return !wn.zero() || !ma.zero(); }
};
// The other postings table of a run (134 for 133 and the reverse, from the
// year's folder), opened at its first use and closed when the object goes if
// it was not open before; its order and record stay as they were.
class OtherPostings {
 public:
  explicit OtherPostings(int table) : table_(table) {}
  ~OtherPostings();
  // The turnover of the account in the month ("01".."13"); an empty account:
  // of the whole month. Nothing when the table cannot be opened.
  Turnover of(const std::string& account, const std::string& month);
  OtherPostings(const OtherPostings&) = delete;
  OtherPostings& operator=(const OtherPostings&) = delete;

 private:
  xbase::Area* area();
  int table_;
  bool tried_ = false;
  bool opened_ = false;
  xbase::Area* area_ = nullptr;
};
// DRUGIEOBR (table, account, month): the other table's turnover.
Turnover DRUGIEOBR(int table, const std::string& account, const std::string& month);

void registerJournalPrintFunctions();

}  // namespace zux::reports
