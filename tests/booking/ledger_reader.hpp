#pragma once
// An independent reader of a year's ledger (Debian's python3-dbf): the chart's
// month turnovers equal the postings of OBRMC and OBRROCZ, the journals' month
// totals equal the postings per journal, no posting key twice, and the record
// counts of the tables posting appends to.
#include <string>
#include <vector>

#include "support/run_command.hpp"
#include "support/temp_dir.hpp"

namespace zux::booking::test {

inline const char* kLedgerReader = R"PY(
import dbf, os, sys
from collections import defaultdict
folder = sys.argv[1]
def table(name):
    for f in os.listdir(folder):
        if f.upper() == name:
            t = dbf.Table(os.path.join(folder, f), codepage='cp852')
            t.open(dbf.READ_ONLY)
            return t
    return None
def live(t):
    return [r for r in t if not dbf.is_deleted(r)] if t is not None else []
def cents(v):
    return int(round(float(v or 0) * 100))
problems = []
turn = defaultdict(int)
jour = defaultdict(int)
keys = set()
for name in ('OBRMC.DBF', 'OBRROCZ.DBF'):
    for r in live(table(name)):
        side = 'WN' if r.str.strip().upper() == 'W' else 'MA'
        turn[(r.konto.rstrip(), side, r.mm)] += cents(r.wartosc)
        jour[(r.dziennik.rstrip(), side, r.mm)] += cents(r.wartosc)
        k = (r.mm, r.nrdow.rstrip(), int(r.nr_poz), int(r.kol_poz))
        if k in keys:
            problems.append('duplicate %s' % (k,))
        keys.add(k)
chart = set()
for r in live(table('KSO.DBF')):
    chart.add(r.konto.rstrip())
    for m in range(1, 14):
        mm = '%02d' % m
        for side in ('WN', 'MA'):
            have = cents(r[side.lower() + mm])
            want = turn.get((r.konto.rstrip(), side, mm), 0)
            if have != want:
                problems.append('KSO %s %s%s %d != %d' % (r.konto.rstrip(), side, mm, have, want))
for (konto, side, mm) in turn:
    if konto not in chart:
        problems.append('no chart account %s' % konto)
journals = set()
for r in live(table('RDZIENN.DBF')):
    journals.add(r.dziennik.rstrip())
    for m in range(1, 15):
        mm = '%02d' % m
        for side in ('WN', 'MA'):
            have = cents(r['mies' + side.lower() + mm])
            want = jour.get((r.dziennik.rstrip(), side, mm), 0)
            if have != want:
                problems.append('RDZIENN %s %s%s %d != %d' % (r.dziennik.rstrip(), side, mm, have, want))
for p in problems:
    print(p)
print('counts', ' '.join('%s=%d' % (n, len(live(table(n + '.DBF')))) for n in ('OBRMC', 'KOSZTY', 'ROZLICZ', 'NOWEKONT', 'DEFPLK', 'KSO')))
)PY";

// What the reader says of the folder (a host path): the problems, one a line, then the counts.
// Empty when python3 with the dbf module is not there.
inline std::string readLedger(const zux::testing::TempDir& scratch, const std::string& hostFolder) {
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) return {};
  std::string script = scratch.write("ledger_reader.py", kLedgerReader);
  std::string out = zux::testing::runCommand("/usr/bin/python3 " + script + " '" + hostFolder + "' 2>&1", &rc);
  return rc == 0 ? out : "reader failed: " + out;
}

// Every record of the tables named (deleted ones marked "*"), field by field in
// record order, as python3-dbf reads them; "no <name>" for a table the folder
// lacks. Two folders whose dumps are equal hold the same tables record for
// record. Empty when python3 with the dbf module is not there.
inline const char* kRecordDump = R"PY(
import dbf, os, sys
folder = sys.argv[1]
names = {f.upper(): f for f in os.listdir(folder)}
for name in sys.argv[2:]:
    if name not in names:
        print('no', name)
        continue
    t = dbf.Table(os.path.join(folder, names[name]), codepage='cp852')
    t.open(dbf.READ_ONLY)
    print(name, len(t))
    for r in t:
        print(('*' if dbf.is_deleted(r) else ' ') + '|'.join(repr(v) for v in r))
)PY";

inline std::string dumpTables(const zux::testing::TempDir& scratch, const std::string& hostFolder,
                              const std::vector<std::string>& tables) {
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) return {};
  std::string script = scratch.write("record_dump.py", kRecordDump);
  std::string names;
  for (const std::string& t : tables) names += " " + t;
  std::string out = zux::testing::runCommand("/usr/bin/python3 " + script + " '" + hostFolder + "'" + names + " 2>&1", &rc);
  return rc == 0 ? out : "reader failed: " + out;
}

}  // namespace zux::booking::test
