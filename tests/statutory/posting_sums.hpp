#pragma once
// The postings of a range of fiscal months in a year's folder as an
// independent reader (Debian's python3-dbf) sees them: the year's and the open
// months' tables together, and the chart's turnovers of those months; every
// amount in grosze.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/run_command.hpp"

namespace zux::statutory::test {

// An amount of a file in grosze.
inline long long grosze(const std::string& amount) {
  const bool minus = !amount.empty() && amount[0] == '-';
  std::string digits;
  for (char c : amount)
    if (c >= '0' && c <= '9') digits += c;
  const long long g = digits.empty() ? 0 : std::stoll(digits);
  return minus ? -g : g;
}

struct PostingSums {
  long long n = 0, wn = 0, ma = 0;  // the postings: count, debit and credit sums
  long long chartWn = 0, chartMa = 0;  // the chart's turnovers
};

inline const char* const kPostingSums = R"PY(
import dbf, os, sys
folder, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def table(name):
    for f in os.listdir(folder):
        if f.upper() == name:
            t = dbf.Table(os.path.join(folder, f), codepage='cp852')
            t.open(dbf.READ_ONLY)
            return [r for r in t if not dbf.is_deleted(r)]
    return []
n = wn = ma = 0
for r in table('OBRROCZ.DBF') + table('OBRMC.DBF'):
    if first <= int(r.mm) <= last:
        g = int(round(r.wartosc * 100))
        n += 1
        if r.str.strip() == 'W':
            wn += g
        else:
            ma += g
kwn = kma = 0
for r in table('KSO.DBF'):
    for m in range(first, last + 1):
        kwn += int(round((r['wn%02d' % m] or 0) * 100))
        kma += int(round((r['ma%02d' % m] or 0) * 100))
print(n, wn, ma, kwn, kma)
)PY";

// The sums of the months first to last of the folder; the script is written
// into `scratch`.
inline PostingSums postingSums(const std::string& scratch, const std::string& folder, int first, int last) {
  const std::string script = scratch + "/posting_sums.py";
  std::ofstream(script) << kPostingSums;
  int rc = 0;
  const std::string out = zux::testing::runCommand("/usr/bin/python3 '" + script + "' '" + folder + "' " +
                                                       std::to_string(first) + " " + std::to_string(last) + " 2>&1",
                                                   &rc);
  PostingSums s;
  if (rc != 0 || std::sscanf(out.c_str(), "%lld %lld %lld %lld %lld", &s.n, &s.wn, &s.ma, &s.chartWn, &s.chartMa) != 5)
    ADD_FAILURE() << out;
  return s;
}

}  // namespace zux::statutory::test
