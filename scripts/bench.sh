#!/usr/bin/env bash
# Builds the benchmarks in Release (build-rel), installs the programs they are
# compared with (Debian's ledger, SQLite's library), runs the benchmarks of the
# engine, the evaluator and the ledger's long runs, and prints one table: the
# work, ZUX's time, the peer's time in the same run, their ratio, the goal, and
# ZUX's peak resident memory. Times are processor time (the peers run as programs
# counted by their own), so that a machine loaded by other work slows both sides
# alike; the wall-clock time, which also holds the waits for the disk, is beside
# ZUX's; the page printer's sending, compared with `lp -d`, by the wall-clock
# time alone. The load of the machine is printed before and after.
# Usage: scripts/bench.sh [--no-build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-rel
out=${ZUX_BENCH_OUT:-$build/bench-results}

if [ "${1:-}" != "--no-build" ]; then
  # The peers: Debian's ledger (SQLite's library is in the set-up's list).
  scripts/setup.sh ledger
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUX_SANITIZE=OFF -DZUX_TESTS=OFF \
    -DZUX_BENCH=ON -DZUX_WERROR=ON "${launcher[@]}" >/dev/null
  cmake --build "$build" -j"${ZUX_BENCH_JOBS:-$(nproc)}" --target \
    bench_xbase bench_eval bench_reports bench_closes bench_posting bench_journals bench_output bench_register_prints \
    bench_stdprn bench_turnover bench_statutory bench_account_prints bench_mail bench_startup
fi

mkdir -p "$out"
# A goal holds on the processor kinds a developer's machine may have: say which
# one this run had, beside the load, so figures of two runs can be told apart.
cpu=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
mhz=$(grep -m1 '^cpu MHz' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo "processor: $cpu, $mhz MHz, $(nproc) processors"
echo "load before: $(uptime)"
# Each program once, with only the benchmarks of the table.
run() {
  local name=$1 filter=$2
  echo "running $name ..." >&2
  "$build/bench/$name" --benchmark_filter="$filter" --benchmark_out="$out/$name.json" \
    --benchmark_out_format=json >"$out/$name.txt" 2>&1 || { cat "$out/$name.txt" >&2; exit 1; }
}
run bench_xbase 'BM_XbaseAppend3Indexes|BM_SqliteInsert3Indexes|BM_XbaseBuildIndex|BM_SqliteCreateIndex|BM_XbaseSeek|BM_SqliteSeek|BM_XbaseScan/[01]/0|BM_SqliteScan'
run bench_eval 'BM_IndexKey$'
run bench_reports 'BM_Ledger/both:0/one:0|BM_LedgerReg/one:0|BM_TurnoverStatement|BM_GroupTurnovers|BM_JournalPrint|BM_FullRegister|BM_SummaryRegister|BM_ListingByDate|BM_Reconciliation|BM_LedgerPeer/kind:[012]|BM_LedgerBeside/kind:[03]|BM_ConfirmationLetters|BM_UnsettledStatement|BM_SettlementAges|BM_SettlementLedger'
run bench_account_prints 'BM_FullStatementLevel3|BM_AnalyticStatement|BM_AccountBalances|BM_ChartGroupTurnovers|BM_ChartLedgerPeer/kind:0'
run bench_closes 'BM_ChartRebuild|BM_LedgerBal|BM_MonthClose|BM_MonthCloseCp|BM_PlainCopy|BM_YearCloseCopy|BM_YearCloseCp'
run bench_posting 'BM_PostPackage'
run bench_journals 'BM_YearlyRenumbering'
run bench_output 'BM_Cpxchange852To1250|BM_Iconv852To1250'
run bench_register_prints 'BM_CostRegisterPrint|BM_OpeningBalancePrint|BM_RebookYearPostings|BM_SqliteRebookYearPostings'
run bench_stdprn 'BM_PdfWriterPages|BM_PagePrinterPages|BM_PagePrinterSend|BM_LpSend'
run bench_turnover 'BM_RebuildIdentifiers_500k|BM_Allocate_10k|BM_FindCashReport_300|BM_AccountListWithBalances_50k|BM_UserLogins_100k'
run bench_statutory 'BM_JpkKr|BM_LedgerXml'
run bench_mail 'BM_MailFiveTenMegabyteAttachments|BM_SmtplibFiveTenMegabyteAttachments'
run bench_startup 'BM_StartToLoginBox|BM_LoginToMainMenu'
echo "load after:  $(uptime)"

python3 - "$out" <<'PY'
import json, sys, os
out = sys.argv[1]
runs = {}
for f in os.listdir(out):
    if f.endswith('.json'):
        for b in json.load(open(os.path.join(out, f)))['benchmarks']:
            if b.get('run_type', 'iteration') == 'iteration' and not b.get('error_occurred'):
                runs[b['name'].split('/iterations:')[0].split('/real_time')[0]] = b

def get(name):
    return runs.get(name)

def secs(b, kind='cpu_time'):
    if kind == 'cpu_time' and 'child_cpu_s' in b:
        return b['child_cpu_s']
    unit = {'ns': 1e-9, 'us': 1e-6, 'ms': 1e-3, 's': 1.0}[b['time_unit']]
    return b[kind] * unit

# A figure one benchmark gives less another's (the page printer's rendering is
# its whole job less the sending), made a run of its own.
def derive(name, whole, part):
    w, p = get(whole), get(part)
    if w is None or p is None:
        return
    unit = {'ns': 1e-9, 'us': 1e-6, 'ms': 1e-3, 's': 1.0}
    b = {'time_unit': 's'}
    for kind in ('cpu_time', 'real_time'):
        b[kind] = w[kind] * unit[w['time_unit']] - p[kind] * unit[p['time_unit']]
    runs[name] = b

derive('PagePrinterRendering', 'BM_PagePrinterPages', 'BM_PagePrinterSend')
# The identifiers' rebuild times itself and SQLite's inserts of the same
# identifiers in one run (wall time both); the peer's figure is made from the two.
rb = get('BM_RebuildIdentifiers_500k')
if rb is not None and rb.get('ratio_to_sqlite'):
    rb['time_unit'] = 'ms'
    rb['cpu_time'] = rb['real_time'] = rb['ours_ms']
    runs['SqliteIdentifiers'] = {'time_unit': 'ms', 'cpu_time': rb['ours_ms'] / rb['ratio_to_sqlite'],
                                 'real_time': rb['ours_ms'] / rb['ratio_to_sqlite']}
# The sends are compared by their time: both mostly wait for the scheduler, and
# lp's own processor time leaves out nearly all of it.
wallOnly = {'BM_PagePrinterSend', 'BM_LpSend', 'BM_RebuildIdentifiers_500k', 'SqliteIdentifiers'}

def fmt(t):
    return '%.0f ms' % (t * 1e3) if t < 1 else '%.2f s' % t

# work, ZUX's benchmark, the peer's, goal (ratio or time), what the peer is
rows = [
    ('append with 3 indexes', 'BM_XbaseAppend3Indexes', 'BM_SqliteInsert3Indexes', '10x', 'SQLite insert'),
    ('random seeks', 'BM_XbaseSeek', 'BM_SqliteSeek', '8x', 'SQLite'),
    ('index build', 'BM_XbaseBuildIndex', 'BM_SqliteCreateIndex', '2x', 'SQLite CREATE INDEX'),
    ('scan in record order', 'BM_XbaseScan/0/0', 'BM_SqliteScan/0', '3x and 2 GB/s', 'SQLite'),
    ('scan in index order', 'BM_XbaseScan/1/0', 'BM_SqliteScan/1', '4x', 'SQLite'),
    ("compiled index key (evaluator, from the record's bytes)", 'BM_IndexKey', None, '20 M/s', '-'),
    ('account ledger of the year to a print file', 'BM_Ledger/both:0/one:0', 'BM_LedgerReg/one:0', '3 s (40x), 1 GB/s', 'ledger reg'),
    ('turnover-and-balance statement of the year, levels account and 3', 'BM_TurnoverStatement/older:0', 'BM_LedgerPeer/kind:2', '10x and 1 GB/s', 'ledger bal'),
    ('the same statement, older printout', 'BM_TurnoverStatement/older:1', 'BM_LedgerPeer/kind:2', '10x and 1 GB/s', 'ledger bal'),
    ('group turnovers of the year, every account\'s lines (ANALOBR)', 'BM_GroupTurnovers', 'BM_LedgerPeer/kind:0', '10x and 1 GB/s', 'ledger reg'),
    ('journal printout of one month, 83,333 lines', 'BM_JournalPrint', 'BM_LedgerBeside/kind:0', '10x and 1 GB/s', 'ledger reg -p'),
    ('document register of the year, full', 'BM_FullRegister', 'BM_LedgerPeer/kind:0', '10x and 1 GB/s', 'ledger reg'),
    ('document register of the year, summary at levels 5 and 3', 'BM_SummaryRegister', 'BM_LedgerPeer/kind:0', '10x and 1 GB/s', 'ledger reg'),
    ('documents of the year by document date', 'BM_ListingByDate', 'BM_LedgerPeer/kind:1', '10x and 1 GB/s', 'ledger reg -S date'),
    ('turnover reconciliation of the open month, levels 13 and 3', 'BM_Reconciliation', 'BM_LedgerBeside/kind:3', '10x and 1 GB/s', 'ledger bal -p'),
    ('synthetic trial balance of 50,000 accounts, full, level 3', 'BM_FullStatementLevel3', 'BM_ChartLedgerPeer/kind:0', '100 ms', 'ledger bal --flat'),
    ('analytic trial balance of 50,000 accounts, whole account', 'BM_AnalyticStatement/level:0', 'BM_ChartLedgerPeer/kind:0', '100 ms', 'ledger bal --flat'),
    ('analytic trial balance of 50,000 accounts, level 3', 'BM_AnalyticStatement/level:2', 'BM_ChartLedgerPeer/kind:0', '100 ms', 'ledger bal --flat'),
    ('balances of 50,000 analytic accounts', 'BM_AccountBalances', 'BM_ChartLedgerPeer/kind:0', '100 ms', 'ledger bal --flat'),
    ('group turnovers from the chart, 50,000 accounts (SYNTOBR)', 'BM_ChartGroupTurnovers', 'BM_ChartLedgerPeer/kind:0', '100 ms', 'ledger bal --flat'),
    ('balance-confirmation letters, 200,000 settlement lines of 5,000 accounts', 'BM_ConfirmationLetters/merged:0', 'BM_SettlementLedger/bal:0', '10x', 'ledger reg'),
    ('the same letters, synthetic accounts 201 and 202 merged', 'BM_ConfirmationLetters/merged:1', 'BM_SettlementLedger/bal:0', '10x', 'ledger reg'),
    ('unsettled settlements "R", zero-balance accounts passed over', 'BM_UnsettledStatement/uncached:0', 'BM_SettlementLedger/bal:0', '10x', 'ledger reg'),
    ('the same, its files dropped from the page cache first', 'BM_UnsettledStatement/uncached:1', 'BM_SettlementLedger/bal:0', '10x', 'ledger reg'),
    ('age of receivables and payables, the same lines', 'BM_SettlementAges', 'BM_SettlementLedger/bal:1', '5x', 'ledger bal'),
    ('chart against postings, rebuilt (NALKSO)', 'BM_ChartRebuild', 'BM_LedgerBal', '12x', 'ledger bal'),
    ('posting a 100,000-line package', 'BM_PostPackage', None, '0.3 s', '-'),
    ('month close of month 11 of the 1M-posting year (91,000 postings)', 'BM_MonthClose', 'BM_MonthCloseCp', '0.67x (1.5x)', 'cp of the files it writes'),
    ('year close of the 1M-posting year: its archive copy', 'BM_YearCloseCopy', 'BM_YearCloseCp', '0.67x (1.5x)', 'cp of the same files'),
    ('the same archive copy against a synced plain copy', 'BM_YearCloseCopy', 'BM_PlainCopy', '0.67x (1.5x)', 'read, write, fsync'),
    ('yearly renumbering of the journals', 'BM_YearlyRenumbering', None, '3 s', '-'),
    ('code page 852 to 1250, 100 MB', 'BM_Cpxchange852To1250_100MB', 'BM_Iconv852To1250_100MB', '1.5 GB/s', 'iconv'),
    ('cost register of 200,000 rows to a print file', 'BM_CostRegisterPrint', None, '1 s', '-'),
    ('opening balance of 50,000 accounts to a print file', 'BM_OpeningBalancePrint', None, '0.5 s', '-'),
    ('re-booking of 200,000 year postings into a package', 'BM_RebookYearPostings', 'BM_SqliteRebookYearPostings', '0.33x (3x)', 'SQLite'),
    ('page printer, 1,000 report pages rendered', 'PagePrinterRendering', 'BM_PdfWriterPages', '1.2x', 'PDF writer'),
    ('page printer, the finished job sent (wall time)', 'BM_PagePrinterSend', 'BM_LpSend', '2x', 'lp -d'),
    ('identifiers rebuilt over 500,000 documents (REBUILDID, wall time)', 'BM_RebuildIdentifiers_500k', 'SqliteIdentifiers', '5 s and 0.33x', 'SQLite inserts'),
    ('a new document identifier 10,000 times (DO_NEW)', 'BM_Allocate_10k', None, '3 s', '-'),
    ('cash report found on a desk of 300 a year (RK1FIND)', 'BM_FindCashReport_300', None, '10 ms', '-'),
    ('account list with balances, first page, 50,000 accounts (KSOKONTO)', 'BM_AccountListWithBalances_50k/chart_open:0', None, '50 ms', '-'),
    ('user number looked up 100,000 times (USERID)', 'BM_UserLogins_100k', None, '50 ms', '-'),
    ('JPK_KR audit file of the year, 50,000 accounts (JPKFK)', 'BM_JpkKr', 'BM_LedgerXml', '4 s, 250 MB/s, 15x', 'ledger xml'),
    ('mail with five 10 MB attachments to a local SMTP sink (STARTTLS)', 'BM_MailFiveTenMegabyteAttachments', 'BM_SmtplibFiveTenMegabyteAttachments', '2 s and 0.33x', 'python3 smtplib'),
    ('start to the login box (zux headless, demo installation)', 'BM_StartToLoginBox', None, '50 ms', '-'),
    ('login to the main menu (zux headless, demo installation)', 'BM_LoginToMainMenu', None, '50 ms', '-'),
]
head = ('work (1M records or postings)', 'ZUX, processor time', 'peer, processor time', 'ratio', 'goal', 'peak MB')
table = []
for work, mine, peer, goal, peerName in rows:
    b = get(mine)
    if b is None:
        table.append((work, 'missing', '', '', goal, ''))
        continue
    if mine == 'BM_IndexKey':
        zux = '%.1f M/s' % (b['items_per_second'] / 1e6)
    elif mine in wallOnly:
        zux = 'wall %s' % fmt(secs(b, 'real_time'))
    else:
        zux = '%s (wall %s)' % (fmt(secs(b)), fmt(secs(b, 'real_time')))
        if 'bytes_per_second' in b:
            zux += ' %.2f GB/s' % (b['bytes_per_second'] / 1e9)
    p, ratio = '-', '-'
    if peer:
        pb = get(peer)
        if pb is None:
            p = peerName + ' not run'
        else:
            kind = 'real_time' if peer in wallOnly else 'cpu_time'
            p = '%s %s' % (peerName, fmt(secs(pb, kind)))
            ratio = '%.1fx' % (secs(pb, kind) / secs(b, kind))
    peak = ''
    if 'peak_MB' in b:
        peak = '%.0f (start %.0f)' % (b['peak_MB'], b['start_MB'])
    table.append((work, zux, p, ratio, goal, peak))
widths = [max(len(r[i]) for r in table + [head]) for i in range(len(head))]
line = lambda r: '| ' + ' | '.join(c.ljust(w) for c, w in zip(r, widths)) + ' |'
print(line(head))
print('|' + '|'.join('-' * (w + 2) for w in widths) + '|')
for r in table:
    print(line(r))
PY
