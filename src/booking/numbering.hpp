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
