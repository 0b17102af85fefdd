#pragma once
// Journal line numbers: the number a posted line takes in its journal, and the
// runs that renumber the journals of the posting tables.
#include <string>
#include <vector>

namespace zux::booking {

// What WEZ_LP remembers through one posting run: per journal met, the document
// and position that took its last number, and that number.
struct LpRow {
  std::string journal;  // DZIENNIK, three characters
  std::string nrdow;
  int nrPoz = 0;
  int lp = 0;
};
using LpCache = std::vector<LpRow>;

// The line a number is asked for.
struct LpLine {
  std::string journal;
  std::string nrdow;
  int nrPoz = 0;
};

// The LP text (six characters, right-aligned) of the line in journal order of
// the period `mm` (two digits), given what this run has numbered so far; the
// month's postings (OBRMC) and the year's postings (OBRROCZ) are read in their
// standard orders when open. Their orders and records are kept.
std::string WEZ_LP(LpCache& cache, const LpLine& line, const std::string& mm, bool yearly);
// The same for the current line of the selected work area (DZIENNIK, NRDOW, NR_POZ).
std::string WEZ_LP(LpCache& cache, const std::string& mm, bool yearly);

// The journal's last line number before the period: its last number within
// `mm` when the year's postings hold lines of it there; otherwise, with
// `yearly`, its last number in the latest earlier period holding any, else 0.
int POB_OSTP(const std::string& journal, const std::string& mm, bool yearly);

// LP as the posting tables store it: six characters, the number right-aligned.
std::string lpText(int n);
// The number an LP text holds (0 for an empty or unreadable one).
int lpNumber(const std::string& text);

}  // namespace zux::booking

namespace zux::booking {

// A row of the journals check (mode 5): the printed line, the key (journal +
// period + "WN" or "_MA") and the difference (17 characters, two decimals).
struct TdzRow {
  std::string line, key, difference;
};

// The journal runs over the posting tables of a finance folder (empty: the
// year's): 0 yearly renumbering of line numbers, 1 renumbering of document
// positions, 2 monthly renumbering of line numbers, 3 the conversion that
// introduces journals, 4 the recount of the journals' month totals, 5 their
// check (rows into `tdz`). False when the run does not start.
bool PRZEN_DZ(const std::string& folder = {}, bool automatic = false, int mode = 0,
              std::vector<TdzRow>* tdz = nullptr);
// The conversion of the current year's finance folder.
bool PRZ_INST();
// Renumbering of the book month's journals; the question unless `ask` is false.
bool PRZ_DZ_MIES(bool ask = true);
// The numbering-mode dialog; true when yearly numbering is set.
bool UST_NUM();

// The work orders of the runs over the month's and the year's postings (the
// table under its alias): built in this process's work folder, the table left
// at its first record.
bool IND_OBRMC(bool automatic, int mode);
bool IND_OBRROCZ(bool automatic, int mode);

}  // namespace zux::booking
