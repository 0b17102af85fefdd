#!/usr/bin/python3
# The independent side of the quarter test (quarter_e2e_test.cpp): the books a
# small firm's quarter must give, computed here from the test's own list of what
# the accountant typed (its JSON fixture), set against the tables the program
# wrote (read with Debian's python3-dbf) and against its printouts, audit file,
# PDF text and spreadsheet. Every mismatch is printed as one line; nothing
# printed means the output agrees to the grosz.
#
#   quarter_sums.py COMMAND FIXTURE.json ARGS...
import json
import os
import re
import sys
import zipfile
from calendar import monthrange
from collections import Counter, defaultdict
from datetime import date
from decimal import Decimal
from xml.etree import ElementTree

import dbf

WIDTH = 13          # an account code as the tables hold it
COST_CLEARING = '490'
ZERO = Decimal('0.00')
MONTHS = ['styczeń', 'luty', 'marzec', 'kwiecień', 'maj', 'czerwiec', 'lipiec',
          'sierpień', 'wrzesień', 'październik', 'listopad', 'grudzień']

failures = []


def fail(text):
    failures.append(text)


def shown(value):
    """Decimals as plain figures in the messages."""
    if isinstance(value, Decimal):
        return '%.2f' % value
    if isinstance(value, (list, tuple)):
        return '(' + ', '.join(shown(v) for v in value) + ')'
    if isinstance(value, dict):
        return '{' + ', '.join('%s: %s' % (shown(k), shown(v)) for k, v in value.items()) + '}'
    return str(value)


def check(what, want, got):
    if want != got:
        fail('%s: expected %s, got %s' % (what, shown(want), shown(got)))


def cents(value):
    return Decimal(value or 0).quantize(Decimal('0.01'))


def full(code):
    """An account as every table holds it: its digits completed with "0"."""
    digits = re.sub(r'\D', '', str(code))
    return digits.ljust(WIDTH, '0')


# Grouped by three or not at all, so that a date "26.03.31" is no amount.
AMOUNT = re.compile(r'(?<![\d.,])-?(?:\d{1,3}(?:[.,]\d{3})+|\d+)[.,]\d\d(?![\d.,])')


def amount(text):
    """An amount as printed: "5.000,00", "5,000.00" and "5000.00" alike."""
    negative = text.startswith('-')
    value = Decimal(re.sub(r'\D', '', text)) / 100
    return -value if negative else value


def amounts(line):
    return [amount(m.group()) for m in AMOUNT.finditer(line)]


def table(folder, name):
    for f in os.listdir(folder):
        if f.upper() == name:
            t = dbf.Table(os.path.join(folder, f), codepage='cp852')
            t.open(dbf.READ_ONLY)
            return [r for r in t if not dbf.is_deleted(r)]
    fail('%s: no table %s' % (folder, name))
    return []


def text(record, field):
    return str(record[field] or '').strip()


def month_of(period):
    """"marzec/2026" -> 3."""
    name = period.split('/')[0].strip()
    return MONTHS.index(name) + 1 if name in MONTHS else 0


class Books:
    """What the quarter typed must give, from the fixture alone."""

    def __init__(self, fixture):
        self.year = fixture['year']
        self.closed = fixture['closed']
        self.settlement = [full(a) for a in fixture['settlement']]
        self.opening = {full(a): (cents(wn or 0), cents(ma or 0)) for a, wn, ma in fixture['opening']}
        self.added = [full(a) for a, _ in fixture['added']]
        self.chart = set(full(a) for a in fixture['chart']) | set(self.added)
        self.plan = set(a.strip() for a in fixture['plan']) | set(a for a, _ in fixture['added'])
        self.postings = []   # {mm, nrdow, journal, side, konto, amount, ident}: one per line the books get
        self.costs = []      # (konto4, konto5, mm, amount, journal)
        self.months = []
        for month in fixture['months']:
            mm = month['mm']
            self.months.append(int(mm))
            for doc in month['documents']:
                for p in doc['positions']:
                    value = cents(p['amount'])
                    lines = [('W', p['debit'])]
                    if p['k4']:
                        lines += [('W', p['k4']), ('M', COST_CLEARING)]
                        self.costs.append((full(p['k4']), full(p['debit']), mm, value, doc['journal']))
                    lines.append(('M', p['credit']))
                    for side, account in lines:
                        if account:
                            self.postings.append(dict(mm=mm, nrdow=doc['number'], journal=doc['journal'],
                                                      side=side, konto=full(account), amount=value, ident=p['ident']))
        self.last = max(self.months, default=1)

    def sides(self, keep):
        """(debit, credit) of the lines `keep` takes."""
        return tuple(sum((p['amount'] for p in self.postings if p['side'] == side and keep(p)), ZERO)
                     for side in 'WM')

    def turnover(self, account, mm):
        return self.sides(lambda p: p['konto'] == account and int(p['mm']) == mm)

    def row(self, account, mm):
        """{bo, month, cumulative with the opening balance, balance} of an account through month mm."""
        bo = self.opening.get(account, (ZERO, ZERO))
        month = self.turnover(account, mm)
        wn = bo[0] + sum(self.turnover(account, m)[0] for m in range(1, mm + 1))
        ma = bo[1] + sum(self.turnover(account, m)[1] for m in range(1, mm + 1))
        net = wn - ma
        return dict(bo=bo, month=month, cum=(wn, ma), balance=(max(net, ZERO), max(-net, ZERO)))

    def accounts(self):
        return sorted(self.chart)

    def journal(self, code, mm):
        return self.sides(lambda p: p['journal'] == code and int(p['mm']) == mm)

    def items(self):
        """The settlement lines by (account, identifier)."""
        out = defaultdict(list)
        for p in self.postings:
            if p['konto'] in self.settlement:
                out[(p['konto'], p['ident'])].append(p)
        return out

    def register(self):
        """The settlement lines the register keeps: every close takes away the
        lines of an account whose lines net to zero (items matched within the
        account, as the demo sets it)."""
        kept = [p for p in self.postings if p['konto'] in self.settlement]
        for closed in range(1, self.closed + 1):
            present = [p for p in kept if int(p['mm']) <= closed]
            for account in self.settlement:
                lines = [p for p in present if p['konto'] == account]
                if lines and sum((p['amount'] if p['side'] == 'W' else -p['amount'] for p in lines), ZERO) == 0:
                    kept = [p for p in kept if p not in lines]
        return kept

    def open_items(self):
        """Non-zero balances (debit minus credit) of the settlement items."""
        out = {}
        for key, lines in self.items().items():
            net = sum((p['amount'] if p['side'] == 'W' else -p['amount'] for p in lines), ZERO)
            if net:
                out[key] = net
        return out


# ---------------------------------------------------------------------------
# The tables


def check_ledger(books, folder):
    chart = {text(r, 'konto'): r for r in table(folder, 'KSO.DBF')}
    check('chart accounts', sorted(books.chart), sorted(chart))
    for account, r in sorted(chart.items()):
        bo = books.opening.get(account, (ZERO, ZERO))
        check('%s opening balance' % account, bo, (cents(r['bown']), cents(r['boma'])))
        for mm in range(1, 14):
            check('%s turnover of month %02d' % (account, mm), books.turnover(account, mm),
                  (cents(r['wn%02d' % mm]), cents(r['ma%02d' % mm])))
    plan = set(text(r, 'konto') for r in table(folder, 'DEFPLK.DBF'))
    check('plan of accounts', sorted(books.plan), sorted(plan))

    def key(p):
        return (p['mm'], p['nrdow'], p['journal'], p['side'], p['konto'], p['amount'],
                p['ident'] if p['konto'] in books.settlement else '')
    for name, months in (('OBRROCZ.DBF', lambda m: m <= books.closed), ('OBRMC.DBF', lambda m: m > books.closed)):
        rows = table(folder, name)
        got = Counter((text(r, 'mm'), text(r, 'nrdow'), text(r, 'dziennik'), text(r, 'str'), text(r, 'konto'),
                       cents(r['wartosc']), text(r, 'faktura') if text(r, 'konto') in books.settlement else '')
                      for r in rows)
        want = Counter(key(p) for p in books.postings if months(int(p['mm'])))
        if got != want:
            fail('%s: missing %s, not typed %s' % (name, shown(sorted(want - got)), shown(sorted(got - want))))
        for r in rows:
            if text(r, 'trans') != '1':
                fail('%s: %s %s posted with TRANS %r' % (name, text(r, 'nrdow'), text(r, 'konto'), text(r, 'trans')))
        # One journal line number per position, 1..n within a journal's month.
        numbers = defaultdict(set)
        for r in rows:
            numbers[(text(r, 'mm'), text(r, 'dziennik'), text(r, 'nrdow'), int(r['nr_poz']))].add(text(r, 'lp'))
        per_journal = defaultdict(list)
        for (mm, journal, nrdow, nr), lps in numbers.items():
            if len(lps) != 1:
                fail('%s: position %s/%d of %s has line numbers %s' % (name, nrdow, nr, mm, sorted(lps)))
            per_journal[(mm, journal)] += [int(lp) for lp in lps if lp.isdigit()]
        for (mm, journal), lps in sorted(per_journal.items()):
            check('%s: line numbers of journal %s in month %s' % (name, journal, mm),
                  list(range(1, len(lps) + 1)), sorted(lps))
    journals = {text(r, 'dziennik'): r for r in table(folder, 'RDZIENN.DBF')}
    for code in sorted(set(p['journal'] for p in books.postings)):
        r = journals.get(code)
        if r is None:
            fail('journal %s missing' % code)
            continue
        for mm in range(1, 15):
            check('journal %s totals of month %02d' % (code, mm), books.journal(code, mm),
                  (cents(r['mieswn%02d' % mm]), cents(r['miesma%02d' % mm])))
    settlements = table(folder, 'ROZLICZ.DBF')
    net = defaultdict(lambda: ZERO)
    got = Counter()
    for r in settlements:
        value = cents(r['wartosc'])
        net[(text(r, 'konto'), text(r, 'faktura'))] += value if text(r, 'str').upper() == 'W' else -value
        got[(text(r, 'konto'), text(r, 'faktura'), text(r, 'str'), value, text(r, 'rrmm'))] += 1
    check('open settlement items', books.open_items(), {k: v for k, v in net.items() if v})
    want = Counter((p['konto'], p['ident'], p['side'], p['amount'], '%d%s' % (books.year, p['mm']))
                   for p in books.register())
    if got != want:
        fail('settlement lines: missing %s, not typed or not taken away %s' % (sorted(want - got), sorted(got - want)))
    costs = Counter((text(r, 'konto4'), text(r, 'konto5'), text(r, 'mm'), cents(r['wartosc']))
                    for r in table(folder, 'KOSZTY.DBF'))
    check('cost rows', sorted(Counter(c[:4] for c in books.costs).items()), sorted(costs.items()))


def check_year_close(books, archive, folder):
    """The archive holds the quarter as it was; the new year opens with its closing balances."""
    old = {text(r, 'konto'): r for r in table(archive, 'KSO.DBF')}
    new = {text(r, 'konto'): r for r in table(folder, 'KSO.DBF')}
    check('accounts of the archived chart', sorted(books.chart), sorted(old))
    check('accounts of the new chart', sorted(books.chart), sorted(new))
    for account in sorted(books.chart):
        if account not in old or account not in new:
            continue
        o, n = old[account], new[account]
        closing = cents(o['bown']) - cents(o['boma']) + sum(
            (cents(o['wn%02d' % m]) - cents(o['ma%02d' % m]) for m in range(1, 14)), ZERO)
        want = books.row(account, books.last)['balance']
        check('%s closing balance of the archived year' % account, want[0] - want[1], closing)
        check('%s opening balance of the new year' % account, want, (cents(n['bown']), cents(n['boma'])))
        for m in range(1, 14):
            if cents(n['wn%02d' % m]) or cents(n['ma%02d' % m]):
                fail('%s carries turnover of month %02d into the new year' % (account, m))
    archived = Counter((text(r, 'mm'), text(r, 'nrdow'), text(r, 'konto'), text(r, 'str'), cents(r['wartosc']))
                       for r in table(archive, 'OBRROCZ.DBF'))
    want = Counter((p['mm'], p['nrdow'], p['konto'], p['side'], p['amount']) for p in books.postings)
    if archived != want:
        fail('archived postings: missing %s, not typed %s' % (sorted(want - archived), sorted(archived - want)))
    for name in ('OBRROCZ.DBF', 'OBRMC.DBF', 'KOSZTY.DBF'):
        if table(folder, name):
            fail('the new year starts with rows in %s' % name)


# ---------------------------------------------------------------------------
# Printouts


def lines_of(path):
    with open(path, 'rb') as f:
        raw = f.read()
    encoding = 'utf-8' if path.lower().endswith('.txt') else 'cp852'
    return [l.rstrip() for l in raw.decode(encoding).replace('\r', '').split('\n')]


def column(match, ends):
    """The heading whose right edge is nearest the amount's."""
    return min(ends.items(), key=lambda e: abs(e[0] - match.end()))[1]


def after(line, label):
    return amounts(line[line.index(label) + len(label):])


def check_trial_balance(books, path, mm, analytic):
    """The statement of turnovers and balances for month mm: every printed
    account and group against the fixture's sums, and the totals."""
    lines = lines_of(path)
    zero_skipped = not any('nie pomijanie kont z zerowym saldem' in l.lower() for l in lines)
    rows = {a: books.row(a, mm) for a in books.accounts()}

    def figures(accounts):
        out = []
        for part in ('bo', 'month', 'cum'):
            out += [sum((rows[a][part][i] for a in accounts), ZERO) for i in (0, 1)]
        net = sum((rows[a]['cum'][0] - rows[a]['cum'][1] for a in accounts), ZERO)
        return out + [max(net, ZERO), max(-net, ZERO)]

    printed = set()
    account_line = re.compile(r'^\s*\d+\.?\s+(\d+)\s+\S')
    for line in lines:
        values = amounts(line)
        m = account_line.match(line)
        if m and len(values) == 8:
            account = full(m.group(1))
            printed.add(account)
            check('%s: account %s' % (os.path.basename(path), m.group(1)), figures([account]), values)
        g = re.match(r'^RAZEM (\d+)\s+(\S.*?)\s{2,}', line)
        if analytic and g and len(values) == 8:
            group = [a for a in books.accounts() if a.startswith(g.group(1))]
            check('%s: group %s' % (os.path.basename(path), g.group(1)), figures(group), values)
    wanted = set(a for a in books.accounts()
                 if any(rows[a]['bo']) or any(rows[a]['month']) or any(rows[a]['cum']))
    if zero_skipped:
        wanted = set(a for a in wanted if any(rows[a]['balance']))
    check('%s: accounts printed' % os.path.basename(path), sorted(wanted), sorted(printed))
    everything = figures(books.accounts())
    zero = [a for a in books.accounts() if not any(rows[a]['balance'])]
    debit = sum((rows[a]['balance'][0] for a in books.accounts()), ZERO)
    credit = sum((rows[a]['balance'][1] for a in books.accounts()), ZERO)
    totals = {'OGÓŁEM PRZEDSIĘBIORSTWO:': everything[:6] + [max(debit - credit, ZERO), max(credit - debit, ZERO)],
              'OGÓŁEM KONTA Z ZEROWYM SALDEM:': figures(zero)[:6] if zero_skipped else None}
    for label, want in totals.items():
        found = [l for l in lines if l.startswith(label)]
        if want is None:
            continue
        if len(found) != 1:
            fail('%s: %d lines "%s"' % (os.path.basename(path), len(found), label))
            continue
        check('%s: %s' % (os.path.basename(path), label), want, after(found[0], label))


def check_balance_total(books, path, mm):
    """The statement's last total: the debit balances and the credit balances
    of all accounts through month mm, each summed apart."""
    label = 'OGÓŁEM SUMA SALD:'
    found = [l for l in lines_of(path) if l.startswith(label)]
    if len(found) != 1:
        fail('%s: %d lines "%s"' % (os.path.basename(path), len(found), label))
        return
    rows = [books.row(a, mm)['balance'] for a in books.accounts()]
    check('%s: %s' % (os.path.basename(path), label), [sum((r[i] for r in rows), ZERO) for i in (0, 1)],
          after(found[0], label))


def check_journal(books, path, code, mm):
    lines = lines_of(path)
    period = '%s/%d' % (MONTHS[mm - 1], books.year)
    header = next((l for l in lines if 'WARTOŚĆ WN' in l), None)
    if header is None:
        fail('%s: no column headings' % path)
        return
    ends = {header.index(h) + len(h): s for h, s in (('WARTOŚĆ WN', 'W'), ('WARTOŚĆ MA', 'M'))}
    account_at, document_at = header.index('KONTO'), header.index('DOWÓD')
    got, document = Counter(), None
    for line in lines:
        if not line.startswith(' ') or line.strip().startswith('LDz'):
            continue
        m = [x for x in AMOUNT.finditer(line)]
        if len(m) != 1:
            continue
        if re.match(r'^\s*\d+ \d\d[.-]\d\d[.-]\d\d ', line):   # a position's first line
            document = line[document_at:document_at + 10].strip()
        account = line[account_at:account_at + WIDTH + 5].replace('(P)', '').split()
        side = column(m[0], ends)
        got[(document, full(account[0]) if account else '?', side, amount(m[0].group()))] += 1
    want = Counter((p['nrdow'], p['konto'], p['side'], p['amount']) for p in books.postings
                   if p['journal'] == code and int(p['mm']) == mm)
    if got != want:
        fail('%s: lines missing %s, not typed %s' % (path, shown(sorted(want - got)), shown(sorted(got - want))))
    month = books.journal(code, mm)
    before = tuple(sum((books.journal(code, m)[i] for m in range(1, mm)), ZERO) for i in (0, 1))
    for label, want_pair in (('RAZEM KONTA BILANSOWE:', month), ('RAZEM MIESIĄC %s:' % period, month),
                             ('OBROTY POPRZEDNICH MIESIĘCY:', before),
                             ('OBROTY NARASTAJĄCE:', (before[0] + month[0], before[1] + month[1]))):
        found = [l for l in lines if l.startswith(label)]
        if len(found) != 1:
            fail('%s: %d lines "%s"' % (path, len(found), label))
        else:
            check('%s: %s' % (path, label), list(want_pair), after(found[0], label))


def check_account_ledger(books, path):
    """The turnovers of every account through the quarter, both tables together."""
    lines = lines_of(path)
    got_bo, got_months, got_total, account = {}, defaultdict(dict), {}, None
    report = None
    for line in lines:
        m = re.match(r'^\d+\.\s+(\d+)\s.*BILANS OTWARCIA:', line)
        if m:
            account = full(m.group(1))
            got_bo[account] = tuple(after(line, 'BILANS OTWARCIA:'))
            continue
        m = re.search(r'razem (\S+/\d{4})\s', line)
        if m and account:
            got_months[account][month_of(m.group(1))] = tuple(amounts(line))
            continue
        m = re.search(r'razem konto (\S+):', line)
        if m:
            got_total[full(m.group(1))] = tuple(after(line, m.group(0)))
            continue
        if line.strip().startswith('RAZEM:'):
            report = tuple(after(line, 'RAZEM:'))
    active = [a for a in books.accounts() if a in books.opening or any(p['konto'] == a for p in books.postings)]
    check('%s: accounts' % path, sorted(active), sorted(got_bo))
    for a in active:
        check('%s: %s opening balance' % (path, a), books.opening.get(a, (ZERO, ZERO)), got_bo.get(a))
        months = {m: books.turnover(a, m) for m in books.months if any(books.turnover(a, m))}
        check('%s: %s months' % (path, a), months, got_months.get(a, {}))
        total = tuple(sum((months[m][i] for m in months), ZERO) for i in (0, 1))
        check('%s: %s total' % (path, a), total, got_total.get(a))
    everything = books.sides(lambda p: True)
    check('%s: RAZEM' % path, everything, report)


def check_unsettled(books, path):
    """Each item printed holds the lines typed for it and its balance; every
    open item is printed; the totals add up what is printed."""
    lines = lines_of(path)
    header = next((l for l in lines if 'Saldo Winien' in l), None)
    if header is None:
        fail('%s: no column headings' % path)
        return
    items = defaultdict(list)     # (account, identifier) -> [(side, amount)]
    balances = {}
    totals, account, report = {}, None, None
    ends = {header.index(h) + len(h): h for h in ('Obr.Winien', 'Obr.Ma', 'Saldo Winien', 'Saldo Ma')}
    for line in lines:
        m = re.match(r'^KONTO: (\S+)', line)
        if m:
            account = full(m.group(1))
            continue
        if line.startswith('RAZEM KONTO:'):
            totals[account] = amounts(line)
            continue
        if re.match(r'^RAZEM\s', line):
            report = amounts(line)
            continue
        m = re.match(r'^(\S+)\s+\d{4}/\d\d\s', line)
        if not m or account is None:
            continue
        cols = {column(x, ends): amount(x.group()) for x in AMOUNT.finditer(line)}
        key = (account, m.group(1))
        items[key].append(('W', cols.get('Obr.Winien', ZERO)) if cols.get('Obr.Winien') else
                          ('M', cols.get('Obr.Ma', ZERO)))
        if 'Saldo Winien' in cols or 'Saldo Ma' in cols:
            balances[key] = cols.get('Saldo Winien', ZERO) - cols.get('Saldo Ma', ZERO)
    typed = books.items()
    for key, got in sorted(items.items()):
        want = Counter((p['side'], p['amount']) for p in typed.get(key, []))
        check('%s: lines of item %s' % (path, key[1]), sorted(want.items()), sorted(Counter(got).items()))
        net = sum((p['amount'] if p['side'] == 'W' else -p['amount'] for p in typed.get(key, [])), ZERO)
        check('%s: balance of item %s' % (path, key[1]), net, balances.get(key))
    for key in books.open_items():
        if key not in items:
            fail('%s: open item %s %s not printed' % (path, key[0], key[1]))
    sums = defaultdict(lambda: [ZERO] * 4)
    for (a, _), got in items.items():
        for side, value in got:
            sums[a][0 if side == 'W' else 1] += value
    for (a, i), net in balances.items():
        sums[a][2] += max(net, ZERO)
        sums[a][3] += max(-net, ZERO)
    for a, want in sorted(sums.items()):
        check('%s: RAZEM KONTO %s' % (path, a), want, totals.get(a))
    check('%s: RAZEM' % path, [sum((s[i] for s in sums.values()), ZERO) for i in range(4)], report)


def check_cost_sheet(books, path, prefix):
    """The detailed cost sheet with one column, `prefix`: per class-4 account its
    total, the column and the rest; then the totals."""
    lines = lines_of(path)
    got, group = {}, None
    for line in lines:
        m = re.match(r'^(\d+)\s+\S', line)
        if m and not amounts(line):
            group = full(m.group(1))
            continue
        values = amounts(line)
        if line.startswith('OGÓŁEM:'):
            got['OGÓŁEM'] = values
        elif group and values:
            got[group] = values
            group = None
    want = {}
    for k4 in sorted(set(c[0] for c in books.costs)):
        total = sum((c[3] for c in books.costs if c[0] == k4), ZERO)
        column = sum((c[3] for c in books.costs if c[0] == k4 and c[1].startswith(prefix)), ZERO)
        want[k4] = [total, column, total - column]
    total = sum((c[3] for c in books.costs), ZERO)
    column = sum((c[3] for c in books.costs if c[1].startswith(prefix)), ZERO)
    want['OGÓŁEM'] = [total, column, total - column]
    check('%s: cost sheet' % path, want, got)


def check_ageing(books, path, bounds, as_of):
    """The age summary with the four day bounds typed, made for `as_of` (the
    end of the book month, offered): the register's lines gathered into items
    (account, identifier); an item whose lines net to zero, or of an account
    whose lines net to zero, is settled and has no age; an open item's balance
    is as old as the earliest line of its side (each line dated the last day of
    its month, as offered); a line on a bound belongs to the lower class."""
    bounds = sorted(bounds)
    classes = [[ZERO, ZERO] for _ in range(5)]

    def net(lines):
        return sum((p['amount'] if p['side'] == 'W' else -p['amount'] for p in lines), ZERO)

    def dated(p):
        mm = int(p['mm'])
        return date(books.year, mm, monthrange(books.year, mm)[1])

    kept = [p for p in books.register() if dated(p) <= as_of]
    items = defaultdict(list)
    for p in kept:
        items[(p['konto'], p['ident'])].append(p)
    for (account, _), lines in items.items():
        balance = net(lines)
        if balance == 0 or net([p for p in kept if p['konto'] == account]) == 0:
            continue
        side = 'W' if balance > 0 else 'M'
        age = (as_of - min(dated(p) for p in lines if p['side'] == side)).days
        previous, at = 0, None
        for i, bound in enumerate(bounds):
            if bound > 0 and previous < age <= bound:
                at = i
            previous = bound
        if age > bounds[-1]:
            at = 4
        if at is not None:
            classes[at][0 if side == 'W' else 1] += abs(balance)
    want, previous = [], 0
    for i, bound in enumerate(bounds):
        if bound:
            want.append(('%d - %d' % (previous, bound), classes[i]))
        previous = bound
    want.append(('powyżej %d' % bounds[-1], classes[4]))
    want.append(('RAZEM', [sum((c[1][i] for c in want), ZERO) for i in (0, 1)]))
    got = []
    for line in lines_of(path):
        m = re.match(r'^\s*(\d+) - +(\d+)\s', line) or re.match(r'^(powyżej) +(\d+)\s', line) or \
            re.match(r'^(RAZEM)()\s', line)
        if m:
            label = ('%s - %s' % m.groups()) if m.group(1).isdigit() else ' '.join(g for g in m.groups() if g)
            got.append((label, amounts(line)))
    check('%s: age classes' % path, want, got)


def check_settled_left_out(books, path):
    """The unsettled settlements leave out every item whose lines net to zero."""
    account = None
    typed = books.items()
    for line in lines_of(path):
        m = re.match(r'^KONTO: (\S+)', line)
        if m:
            account = full(m.group(1))
            continue
        m = re.match(r'^(\S+)\s+\d{4}/\d\d\s', line)
        if m and account and (account, m.group(1)) in typed and (account, m.group(1)) not in books.open_items():
            fail('%s: settled item %s printed: %s' % (path, m.group(1), line.strip()))


def check_accounts_shown(books, path):
    """A printout or a file for the user shows an account as the books print it
    ("100"), never in the form the tables hold it ("1000000000000")."""
    stored = re.compile(r'(?<!\d)\d{%d}(?!\d)' % WIDTH)
    for number, line in enumerate(lines_of(path), 1):
        for m in stored.finditer(line):
            if m.group() in books.chart:
                fail('%s:%d: account %s shown as the tables hold it: %s' % (path, number, m.group(), line.strip()))


def check_cost_list(books, path):
    lines = lines_of(path)
    got, group, totals, report = Counter(), None, {}, None
    for line in lines:
        m = re.match(r'^Konto zespołu 4 (\d+)', line)
        if m:
            group = full(m.group(1))
            continue
        m = re.match(r'^\s*\d+\s+(\d+)\s.*?(\d{4})/(\d\d)\s+(\S+?)/', line)
        if m and group:
            got[(group, full(m.group(1)), m.group(3), amounts(line)[0], m.group(4))] += 1
            continue
        if line.startswith('RAZEM KONTO ZESPOŁU 4:'):
            totals[group] = amounts(line)
        elif line.startswith('RAZEM:'):
            report = amounts(line)
    want = Counter((c[0], c[1], c[2], c[3], c[4]) for c in books.costs)
    check('%s: cost rows' % path, sorted(want.items()), sorted(got.items()))
    for k4 in sorted(set(c[0] for c in books.costs)):
        check('%s: RAZEM %s' % (path, k4), [sum((c[3] for c in books.costs if c[0] == k4), ZERO)], totals.get(k4))
    check('%s: RAZEM' % path, [sum((c[3] for c in books.costs), ZERO)], report)


def check_report(books, path, rows):
    """A financial report of "label=FORMULA" rows: SALDO(a) the net balance of
    account a through the last month, the last row the sum of the others."""
    lines = [l for l in lines_of(path) if l.strip()]
    want = []
    for label, account in rows:
        if account:
            r = books.row(full(account), books.last)
            want.append((label, r['cum'][0] - r['cum'][1]))
        else:
            want.append((label, sum((v for _, v in want), ZERO)))
    got = [(l.split()[0], amounts(l)[0] if amounts(l) else None) for l in lines]
    check('%s: report' % path, want, got)


def check_spreadsheet(books, path):
    """The opening-balance register saved as a workbook: every account with an
    opening balance and the total, as numbers."""
    ns = {'x': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
    with zipfile.ZipFile(path) as z:
        sheet = ElementTree.fromstring(z.read('xl/worksheets/sheet1.xml'))
        shared = []
        if 'xl/sharedStrings.xml' in z.namelist():
            shared = [''.join(t.text or '' for t in si.iter('{%s}t' % ns['x']))
                      for si in ElementTree.fromstring(z.read('xl/sharedStrings.xml'))]
    got, total = {}, None
    for row in sheet.iter('{%s}row' % ns['x']):
        cells = []
        for c in row.findall('x:c', ns):
            if c.get('t') == 'inlineStr':
                cells.append(''.join(t.text or '' for t in c.iter('{%s}t' % ns['x'])).strip())
            elif c.get('t') == 's':
                cells.append(shared[int(c.find('x:v', ns).text)].strip())
            else:
                v = c.find('x:v', ns)
                cells.append(Decimal(v.text) if v is not None else '')
        numbers = [x for x in cells if isinstance(x, Decimal)]
        if any(isinstance(x, str) and x.startswith('RAZEM') for x in cells):
            total = [cents(x) for x in numbers[-2:]]
        elif len(numbers) >= 4:
            got[full(str(int(numbers[1])))] = (cents(numbers[-2]), cents(numbers[-1]))
    want = {a: v for a, v in books.opening.items() if any(v)}
    check('%s: opening balances' % path, want, got)
    check('%s: RAZEM' % path, [sum((v[i] for v in want.values()), ZERO) for i in (0, 1)], total)


def check_audit_file(books, path, first, last):
    """JPK_KR of fiscal months first..last: each section against the fixture and
    against the others."""
    xml = ElementTree.parse(path).getroot()
    tag = lambda name: '{*}' + name
    def value(node, name):
        found = node.find(tag(name))
        return (found.text or '').strip() if found is not None else None
    def money_of(node, name):
        v = value(node, name)
        return cents(v) if v not in (None, '') else None
    period = [p for p in books.postings if first <= int(p['mm']) <= last]
    zois = {}
    for z in xml.findall('.//' + tag('ZOiS')):
        zois[full(value(z, 'KodKonta'))] = z
    active = [a for a in books.accounts()]
    check('%s: ZOiS accounts' % path, sorted(active), sorted(zois))
    sum_wn = sum_ma = ZERO
    for a in active:
        z = zois.get(a)
        if z is None:
            continue
        bo = books.opening.get(a, (ZERO, ZERO))
        wn = sum((books.turnover(a, m)[0] for m in range(first, last + 1)), ZERO)
        ma = sum((books.turnover(a, m)[1] for m in range(first, last + 1)), ZERO)
        r = books.row(a, last)
        got = [money_of(z, n) for n in ('BilansOtwarciaWinien', 'BilansOtwarciaMa', 'ObrotyWinien', 'ObrotyMa',
                                        'ObrotyWinienNarast', 'ObrotyMaNarast', 'SaldoWinien', 'SaldoMa')]
        check('%s: ZOiS %s' % (path, a), [bo[0], bo[1], wn, ma, r['cum'][0], r['cum'][1],
                                           r['balance'][0], r['balance'][1]], got)
        sum_wn += got[2] or ZERO
        sum_ma += got[3] or ZERO
    entries = xml.findall('.//' + tag('Dziennik'))
    got = Counter((value(e, 'NrDowoduKsiegowego'), money_of(e, 'DziennikKwotaOperacji'),
                   value(e, 'DataKsiegowania')[:7]) for e in entries)
    want = Counter((p['nrdow'], p['amount'], '%d-%s' % (books.year, p['mm'])) for p in period)
    if got != want:
        fail('%s: Dziennik missing %s, not typed %s' % (path, shown(sorted(want - got)), shown(sorted(got - want))))
    control = xml.find('.//' + tag('DziennikCtrl'))
    dziennik_sum = sum((money_of(e, 'DziennikKwotaOperacji') for e in entries), ZERO)
    check('%s: LiczbaWierszyDziennika' % path, str(len(entries)), value(control, 'LiczbaWierszyDziennika'))
    check('%s: SumaKwotOperacji' % path, dziennik_sum, money_of(control, 'SumaKwotOperacji'))
    check('%s: Dziennik sum' % path, sum((p['amount'] for p in period), ZERO), dziennik_sum)
    records = xml.findall('.//' + tag('KontoZapis'))
    got = Counter()
    for r in records:
        if money_of(r, 'KwotaWinien'):
            got[('W', full(value(r, 'KodKontaWinien')), money_of(r, 'KwotaWinien'))] += 1
        if money_of(r, 'KwotaMa'):
            got[('M', full(value(r, 'KodKontaMa')), money_of(r, 'KwotaMa'))] += 1
    want = Counter((p['side'], p['konto'], p['amount']) for p in period)
    if got != want:
        fail('%s: KontoZapis missing %s, not typed %s' % (path, shown(sorted(want - got)), shown(sorted(got - want))))
    control = xml.find('.//' + tag('KontoZapisCtrl'))
    wn = sum((money_of(r, 'KwotaWinien') or ZERO for r in records), ZERO)
    ma = sum((money_of(r, 'KwotaMa') or ZERO for r in records), ZERO)
    check('%s: LiczbaWierszyKontoZapisj' % path, str(len(records)), value(control, 'LiczbaWierszyKontoZapisj'))
    check('%s: SumaWinien' % path, wn, money_of(control, 'SumaWinien'))
    check('%s: SumaMa' % path, ma, money_of(control, 'SumaMa'))
    # The sections describe the same postings.
    check('%s: ZOiS debit turnover against KontoZapis' % path, sum_wn, wn)
    check('%s: ZOiS credit turnover against KontoZapis' % path, sum_ma, ma)
    check('%s: Dziennik against KontoZapis' % path, dziennik_sum, wn + ma)


def main():
    command, fixture = sys.argv[1], sys.argv[2]
    with open(fixture, encoding='utf-8') as f:
        books = Books(json.load(f))
    args = sys.argv[3:]
    if command == 'ledger':
        check_ledger(books, args[0])
    elif command == 'year-close':
        check_year_close(books, args[0], args[1])
    elif command == 'trial-balance':
        check_trial_balance(books, args[0], int(args[1]), analytic=False)
    elif command == 'analytic-balance':
        check_trial_balance(books, args[0], int(args[1]), analytic=True)
    elif command == 'balance-total':
        check_balance_total(books, args[0], int(args[1]))
    elif command == 'settled-left-out':
        check_settled_left_out(books, args[0])
    elif command == 'journal':
        check_journal(books, args[0], args[1], int(args[2]))
    elif command == 'account-ledger':
        check_account_ledger(books, args[0])
    elif command == 'unsettled':
        check_unsettled(books, args[0])
    elif command == 'accounts-shown':
        check_accounts_shown(books, args[0])
    elif command == 'ageing':
        check_ageing(books, args[0], [int(b) for b in args[2:]], date.fromisoformat(args[1]))
    elif command == 'cost-sheet':
        check_cost_sheet(books, args[0], args[1])
    elif command == 'cost-list':
        check_cost_list(books, args[0])
    elif command == 'report':
        check_report(books, args[0], [tuple(r.split('=')) for r in args[1:]])
    elif command == 'spreadsheet':
        check_spreadsheet(books, args[0])
    elif command == 'audit-file':
        check_audit_file(books, args[0], int(args[1]), int(args[2]))
    else:
        fail('unknown command ' + command)
    for f in failures:
        print(f)
    return 0


if __name__ == '__main__':
    sys.exit(main())
