#include "reports/group_turnovers.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "data/areas.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "output/dispatcher.hpp"
#include "output/myprint.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "reports/chart_figures.hpp"
#include "reports/document_lines.hpp"
#include "reports/journal_print.hpp"
#include "reports/kernel.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "reports/turnovers.hpp"
#include "reports/work_index.hpp"
#include "session/module.hpp"
#include "ui/alert.hpp"
#include "ui/query.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using output::RecordValues;
using xbase::Money;

namespace {

constexpr int kAmount = 17;

int bookingPeriod() { return std::atoi(data::memmm().c_str()); }

// A balance shown as a debit balance (b above 0) and a credit balance (-b
// otherwise).
struct Sides {
  Money debit, credit;
};
Sides sidesOf(Money b) { return b > Money{} ? Sides{b, {}} : Sides{{}, -b}; }

// ---------------------------------------------------------------------------
// Figures of an account and sums of a group.

// The opening balance and the turnover of periods 1 to 13 of one account.
struct Figures {
  Money bown, boma;
  std::array<Money, 14> wn{}, ma{};
  // The turnover of the periods before p.
  Money before(bool debit, int p) const {
    Money s;
    for (int q = 1; q < std::min(p, 14); ++q) s += debit ? wn[std::size_t(q)] : ma[std::size_t(q)];
    return s;
  }
  // The balance at the end of period p.
  Money balance(int p) const {
    Money b = bown - boma;
    for (int q = 1; q <= std::min(p, 13); ++q) b += wn[std::size_t(q)] - ma[std::size_t(q)];
    return b;
  }
};

// An account's running figures, worked out once for every group it adds to:
// the balance at the end of each period and the turnover before each, summed
// in the order Figures::balance and Figures::before sum them.
struct Running {
  std::array<Money, 14> balance{};
  std::array<Money, 15> beforeWn{}, beforeMa{};
  explicit Running(const Figures& f) {
    balance[0] = f.bown - f.boma;
    for (std::size_t q = 1; q <= 13; ++q) {
      balance[q] = balance[q - 1] + (f.wn[q] - f.ma[q]);
      beforeWn[q + 1] = beforeWn[q] + f.wn[q];
      beforeMa[q + 1] = beforeMa[q] + f.ma[q];
    }
  }
  Money balanceAt(int p) const { return balance[std::size_t(std::clamp(p, 0, 13))]; }
  Money before(bool debit, int p) const { return (debit ? beforeWn : beforeMa)[std::size_t(std::clamp(p, 0, 14))]; }
};

// The sums of one group: opening, the printed periods' turnover, the turnover
// before the first printed period, the balance through the first and through
// the last printed period, and per printed period its turnover and balance.
struct GroupSums {
  Money bown, boma, wn, ma, beforeWn, beforeMa, firstBalance, endBalance;
  std::array<Money, 14> periodWn{}, periodMa{}, periodBalance{};
  void add(const Figures& f, const std::vector<int>& periods) { add(f, Running(f), periods); }
  void add(const Figures& f, const Running& r, const std::vector<int>& periods) {
    bown += f.bown;
    boma += f.boma;
    for (int p : periods) {
      const auto i = std::size_t(p);
      wn += f.wn[i];
      ma += f.ma[i];
      periodWn[i] += f.wn[i];
      periodMa[i] += f.ma[i];
      periodBalance[i] += r.balanceAt(p);
    }
    beforeWn += r.before(true, periods.front());
    beforeMa += r.before(false, periods.front());
    firstBalance += r.balanceAt(periods.front());
    endBalance += r.balanceAt(periods.back());
  }
  bool zero() const {
    for (Money m : {bown, boma, wn, ma, beforeWn, beforeMa, firstBalance, endBalance})
      if (!m.zero()) return false;
    return true;
  }
};

// The figures of the chart's current account.
Figures figuresOf(const ChartFields& cf) {
  Figures f;
  f.bown = cf.amount(cf.openingPos(true));
  f.boma = cf.amount(cf.openingPos(false));
  for (int p = 1; p <= 13; ++p) {
    f.wn[std::size_t(p)] = cf.amount(cf.monthPos(p, true));
    f.ma[std::size_t(p)] = cf.amount(cf.monthPos(p, false));
  }
  return f;
}

// ---------------------------------------------------------------------------
// What a statement's form chose and how it is summed.

struct Statement {
  bool synthetic = false;  // SYNTOBR
  int table = kMonthLines;
  bool trial = false;
  std::string from, to, mask;  // trimmed
  char kind = ' ';
  bool printEmpty = false, zeroBalance = false, names = true;
  std::string fromMonth, toMonth;  // trimmed, "RRRR/MM" (the closing period ten characters)
  std::vector<int> periods;
  // The groups: the report (length 0), then the control levels below the
  // account length, the shortest outermost.
  std::vector<int> groups;
  bool accountLevel = false;  // a control level is the full account
  // Per group the sums of its open prefixes; an account adds to them once,
  // when it is finished.
  std::vector<std::map<std::string, GroupSums>> sums;
  // Per group the prefix an account was last added to and its sums: the
  // accounts come in their order, so most of them add to the same prefix as
  // the one before. Let go when the prefix's sums are taken.
  std::vector<std::pair<std::string, GroupSums*>> last;

  bool yearly() const { return table == kYearLines; }
  void finish(const std::string& account, const Figures& f) {
    const Running r(f);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::string_view prefix = std::string_view(account).substr(0, std::size_t(groups[g]));
      auto& [held, at] = last[g];
      if (!at || held != prefix) {
        held.assign(prefix);
        at = &sums[g][held];
      }
      at->add(f, r, periods);
    }
  }
  GroupSums take(std::size_t group, const std::string& prefix) {
    if (group < last.size()) last[group] = {};
    auto it = sums[group].find(prefix);
    if (it == sums[group].end()) return {};
    GroupSums s = it->second;
    sums[group].erase(it);
    return s;
  }
};

// The periods printed: the monthly table's current or next month; for the
// yearly table from the from-month's to the to-month's period, a closing
// to-month after a regular from-month running to the fiscal year's last
// regular month and then to period 13.
std::vector<int> statementPeriods(int table, int nMc, const std::string& fromMonth, const std::string& toMonth) {
  if (table == kMonthLines) return {std::min(13, bookingPeriod() + (nMc == 2 ? 1 : 0))};
  const std::string f = padMonth(fromMonth), t = padMonth(toMonth);
  if (f.size() >= 10) return {13};
  const int first = std::max(1, std::atoi(periodOfMonth(f).c_str()));
  int last = std::atoi(periodOfMonth(t).c_str());
  std::vector<int> out;
  if (t.size() >= 10) {
    last = 12;
    if (std::optional<std::string> l = session::DAJ_OSTMC()) last = std::atoi(periodOfMonth(*l).c_str());
    for (int p = first; p <= std::min(last, 12); ++p) out.push_back(p);
    out.push_back(13);
    return out;
  }
  for (int p = first; p <= std::min(last, 13); ++p) out.push_back(p);
  if (out.empty()) out.push_back(first);
  return out;
}

std::vector<Value> titleLines(const Statement& s) {
  std::vector<Value> t;
  const std::string lead = s.synthetic ? "ZBIORCZE " : "";
  if (s.yearly()) {
    t.emplace_back(lead + "ZESTAWIENIE OBROTÓW I SALD ROCZNIE"_cp);
    t.emplace_back("OD: " + s.fromMonth + " DO: " + s.toMonth);
  } else {
    t.emplace_back(lead + "ZESTAWIENIE OBROTÓW I SALD MIESIĘCZNIE"_cp);
    t.emplace_back("ZA MIESIĄC: "_cp + data::MCPRAWD(Value(data::periodDigits(s.periods.front()))));
  }
  std::string range = "Zakres kont:";
  if (s.from.empty() && s.to.empty()) range += " WSZYSTKIE";
  if (!s.from.empty()) range += " od " + s.from;
  if (!s.to.empty()) range += " do " + s.to;
  if (!s.mask.empty()) range += "     Grupa kont: " + s.mask;
  t.emplace_back(range);
  std::string kinds = "Drukowane konta: ";
  kinds += s.kind == 'B' ? "BILANSOWE" : s.kind == 'P' ? "POZABILANSOWE" : "WSZYSTKIE";
  if (s.trial) kinds += (s.synthetic ? "     " : "    ") + "Próbne księgowanie"_cp;
  const std::string skipping = std::string(s.printEmpty ? "Niep" : "P") + "omijanie kont z zerowym saldem, obrotami i BO";
  if (s.synthetic) {
    t.emplace_back(kinds + "   " + skipping);
  } else {
    t.emplace_back(kinds);
    t.emplace_back(skipping + ", " + (s.zeroBalance ? "nie" : "") + "pomijanie kont z zerowym saldem");
  }
  return t;
}

// The account, or a group's prefix, as a line of the statements shows it: a
// prefix without the separators of the parts it does not reach.
std::string prefixText(const std::string& prefix) {
  if (prefix.empty()) return {};
  std::string shown = K2S(prefix);
  while (!shown.empty() && (shown.back() == ' ' || shown.back() == '-')) shown.pop_back();
  return shown;
}

// Shows the account being printed, given as K2S pictures it.
void showAccount(const std::string& pictured, const std::string& name) {
  console::say(17, 28, text::padRight(pictured, data::dlK() + 4));
  console::say(18, 28, text::padRight(name, 50));
}

// The tables a statement opens, closed again when it ends; a table that was
// open before stays.
class StatementTables {
 public:
  bool open(const char* alias, const std::function<bool()>& opener) {
    if (xbase::workspace().find(alias)) return true;
    if (!opener()) return false;
    opened_.push_back(alias);
    return true;
  }
  ~StatementTables() {
    for (const char* a : opened_) data::TAVOCLOSE(a);
  }

 private:
  std::vector<const char*> opened_;
};

std::string settingText(const char* name) {
  std::optional<Value> v = eval::varValue(name);
  return v && v->isText() ? eval::upper(text::trim(v->text())) : std::string();
}

// The form of a statement, then the control levels. ANALOBR shows the plain
// form; SYNTOBR the query form over the chart with the empty-account
// condition, which leaves the chart on the range's order. False when either
// was left.
// The form's variables, the form and the run BEZZEROWYCH checks belong to the
// caller: the chart's query condition reads them at every record of the walk.
bool askStatement(Statement& s, xbase::Area& kso, eval::PrivateScope& vars, Value& form,
                  std::optional<EmptyAccountsScope>& empty) {
  vars.declare("NMC", Value(1));
  vars.declare("NMEMZERO", Value(settingOn("MEMZERO")));
  auto printEmpty = std::make_shared<bool>(settingOn("MEMZERO"));
  auto zeroBalance = std::make_shared<bool>(settingOn("MEMSZERO"));
  form = Value::array({});
  Value specs = Value::array({});
  ODDOKONTA(form, specs, kChartTable, false);
  if (s.synthetic) W_SALDA0(form, specs, printEmpty);
  else W_SALDA0(form, specs, printEmpty, zeroBalance);
  WYBORMIES(form, specs, s.table, true);
  if (s.synthetic) {
    empty.emplace(form, s.table);
    ui::QueryRequest q;
    q.fields = form;
    q.descriptors = specs;
    q.captions = Value::array({Value("Numer konta")});
    q.keys = Value::array({Value("FIELD->KONTO")});
    q.mode = ui::QueryRequest::Mode::Range;
    q.area = kso.number();
    q.extraFor = "BezZerowych(FIELD->Konto,nMc,nMemZero)";
    q.extraCheck = emptyAccountsCheck;
    if (!ui::SZUKAJ_OG(q)) return false;
  } else {
    ui::AlertRequest q;
    q.text = "Podaj zakres wydruku";
    q.options = form;
    if (ui::alertBox(q) == 0) return false;
  }
  const AccountRange& r = accountRange();
  s.from = text::trim(r.from);
  s.to = text::trim(r.to);
  s.mask = text::trim(r.group);
  s.kind = r.kind.empty() ? ' ' : r.kind[0];
  s.fromMonth = text::trim(r.fromMonth);
  s.toMonth = text::trim(r.toMonth);
  s.printEmpty = *printEmpty;
  s.zeroBalance = *zeroBalance || *printEmpty;
  std::optional<Value> nmc = eval::varValue("NMC");
  s.periods = statementPeriods(s.table, nmc && nmc->isNumber() ? int(nmc->number()) : 1, s.fromMonth, s.toMonth);

  // The control levels, checked against the group's length up to its first "?".
  const std::size_t q = s.mask.find('?');
  vars.declare("IL", Value(double(q == std::string::npos ? s.mask.size() : q), -1, 0));
  bool names = true;
  std::optional<Levels> levels = SPRSTK0(&names);
  if (!levels) return false;
  s.names = names;
  const int dlK = data::dlK();
  s.groups = {0};
  std::vector<int> below;
  for (int l : *levels) {
    if (l == dlK) s.accountLevel = true;
    if (l > 0 && l < dlK && std::find(below.begin(), below.end(), l) == below.end()) below.push_back(l);
  }
  std::sort(below.begin(), below.end());
  s.groups.insert(s.groups.end(), below.begin(), below.end());
  s.sums.assign(s.groups.size(), {});
  s.last.assign(s.groups.size(), {});
  return true;
}

// ---------------------------------------------------------------------------
// ANALOBR: the walk over the chart and the postings.

// A posted line of the account being printed.
struct PostedLine {
  bool kbo = false;
  bool debit = false;
  Money amount;
  std::string journal, document, period, date, contra, identifier, description;
};

// The account being printed, period by period.
struct Account {
  std::string account;
  std::string name;
  bool missing = false;  // only in the postings
  bool off = false;
  Figures figures;
  Money openWn, openMa;                       // as its header shows them
  std::vector<std::vector<PostedLine>> lines;  // per printed period
  std::vector<std::optional<Turnover>> other;  // per printed period: the other table's line
  std::size_t period = 0;
  bool shown = false;
  std::vector<Value> held;
};

class AnalWalk {
 public:
  AnalWalk(Statement& s, xbase::Area& kso, xbase::Area& postings)
      : s_(s), kso_(kso), post_(postings), cf_(kso), lf_(postings), other_(s.table),
        group_(xbase::compileExpression(GRUPAKONT())), money_(AmountFormat::full()),
        bookingDate_(settingText("MEMOSDATA") == "K"), contra_(settingOn("MEMKONTOP")),
        kontop_(postings.fieldPos("KONTOP")) {
    const int dlK = data::dlK(), dlD = data::dlD();
    lineWidths_ = {4, 10, dlD, 10, 10};
    if (contra_) lineWidths_.push_back(dlK + 5);
    for (int w : {-kAmount, -kAmount, 14, 30}) lineWidths_.push_back(w);
    sumWidths_ = {4, 33 + dlD + (contra_ ? dlK + 6 : 0), -kAmount, -kAmount, 6, -kAmount, -kAmount};
    width_ = std::max(totalWidth(lineWidths_), totalWidth(sumWidths_));
  }

  int width() const { return width_; }

  // The next account to print; the accounts the drop rules leave out are
  // finished on the way. False at the end of the walk.
  bool nextPrinted(bool first) {
    for (bool start = first;; start = false) {
      if (!ANALSKIP(start)) return false;
      load();
      if (printed()) return true;
      s_.finish(cur_.account, cur_.figures);
    }
  }
  // The walk's record: the account and its period.
  bool step(bool first, RecordValues& v) {
    if (first) {
      if (!nextPrinted(true)) return false;
    } else if (++cur_.period >= s_.periods.size()) {
      s_.finish(cur_.account, cur_.figures);
      if (!nextPrinted(false)) return false;
    }
    v[0] = Value(cur_.account);
    v[1] = Value(double(cur_.period), -1, 0);
    return true;
  }

  // ANALLINE: the lines of the current account's period.
  Value ANALLINE() {
    Account& c = cur_;
    const std::size_t k = c.period;
    const int p = s_.periods[k];
    std::vector<Value> out;
    const bool any = !c.lines[k].empty() || c.other[k];
    if (any && !c.shown) {
      out.swap(c.held);
      c.shown = true;
    }
    std::vector<Value> summary = summaryLines(p);
    if (c.shown) {
      for (const PostedLine& l : c.lines[k]) out.push_back(lineRow(l));
      if (c.other[k])
        out.push_back(sumRow("RAZEM m-c "_cp + periodName(p) + " Z OBROTÓW "_cp +
                                 (s_.table == kMonthLines ? "ROCZNYCH" : "MIESIĘCZNYCH"_cp),
                             c.other[k]->wn, c.other[k]->ma));
      out.insert(out.end(), summary.begin(), summary.end());
    } else {
      c.held.insert(c.held.end(), summary.begin(), summary.end());
      if (k + 1 == s_.periods.size()) out.swap(c.held);
    }
    return lines(std::move(out));
  }

  // ANALFOOTER: a group's footer, left out when it holds nothing the choice prints.
  Value ANALFOOTER(std::size_t group, const std::string& prefix) {
    GroupSums g = s_.take(group, prefix);
    if ((!s_.printEmpty && g.zero()) || (!s_.zeroBalance && g.endBalance.zero())) return Value();
    std::vector<Value> out;
    if (group + 1 != s_.groups.size()) out.emplace_back(std::string(std::size_t(width_), '-'));
    out.emplace_back(text::padRight(prefixText(prefix), 20) + (s_.names ? SKOK_NAZ(prefix, "") : std::string()));
    out.push_back(sumRow("RAZEM", g.wn, g.ma, g.firstBalance));
    out.push_back(sumRow("OBROTY POPRZEDNIE  Z BO", g.beforeWn + g.bown, g.beforeMa + g.boma));
    out.push_back(sumRow("OBROTY NARASTAJĄCE Z BO"_cp, g.beforeWn + g.bown + g.wn, g.beforeMa + g.boma + g.ma,
                         g.endBalance));
    out.emplace_back(std::string(std::size_t(width_), '='));
    return lines(std::move(out));
  }

  Value columnHeader() const {
    std::vector<std::string> h = {"", "DZIENNIK", "DOWÓD"_cp, "RRRR/MM", bookingDate_ ? "DATA KS." : "DATA OP."};
    if (contra_) h.push_back("KONTO PRZECIWST.");
    for (const char* t : {"OBROTY WINIEN", "OBROTY MA", "IDENTYFIKATOR"}) h.emplace_back(t);
    h.push_back("TREŚĆ"_cp);
    return lines({columns(lineWidths_, h), columns(sumWidths_, {"", "", "", "", "", "SALDO WINIEN", "SALDO MA"}),
                  Value(std::string(std::size_t(width_), '-'))});
  }

 private:
  // ANALSKIP: both tables sought at the from-account at the start; then the
  // chart passes the accounts outside the group and the postings the lines
  // outside the group or not fitting the kind, while within the to-account.
  bool ANALSKIP(bool first) {
    if (first) {
      for (xbase::Area* a : {&kso_, &post_}) {
        if (s_.from.empty()) a->goTop();
        else a->seek(Value(s_.from), true);
      }
    }
    while (chartLive() && !inGroup(kso_, cf_.account())) kso_.skip();
    while (postLive()) {
      const std::string_view account = rawField(post_, lf_.konto);
      if (inGroup(post_, account) && fits(account)) break;
      post_.skip();
    }
    return chartLive() || postLive();
  }
  bool chartLive() const { return !kso_.eof() && atOrBelow(cf_.account(), s_.to); }
  bool postLive() const { return !post_.eof() && atOrBelow(rawField(post_, lf_.konto), s_.to); }
  bool inGroup(xbase::Area& a, std::string_view account) {
    auto it = group_cache_.find(std::string(account));
    if (it != group_cache_.end()) return it->second;
    Value v = a.evalHere(group_);
    return group_cache_.emplace(std::string(account), v.isLogical() && v.logical()).first->second;
  }
  bool fits(std::string_view account) {
    return STHARDSEEK(kso_.eof() ? std::string_view() : cf_.account(), account, s_.kind,
                      accounts_.offBalance(account));
  }

  // The account at the walk's place: the postings' when the chart lacks it,
  // else the chart's with its lines.
  void load() {
    cur_ = Account{};
    const std::size_t n = s_.periods.size();
    cur_.lines.assign(n, {});
    cur_.other.assign(n, std::nullopt);
    const bool fromChart =
        chartLive() && !(postLive() && rawField(post_, lf_.konto) < cf_.account());
    if (fromChart) {
      cur_.account = std::string(cf_.account());
      cur_.name = text::trim(std::string(rawField(kso_, cf_.namePos())));
      cur_.off = cf_.offBalance();
      cur_.figures = figuresOf(cf_);
      cur_.openWn = cur_.figures.bown;
      cur_.openMa = cur_.figures.boma;
      kso_.skip();
    } else {
      cur_.account = std::string(rawField(post_, lf_.konto));
      cur_.missing = true;
      cur_.name = "Brak konta w KSO";
      cur_.off = accounts_.offBalance(cur_.account);
    }
    readLines();
    // The other table's turnover of the booking month, when the lines printed
    // differ from the chart's turnover of it.
    const int booking = bookingPeriod();
    for (std::size_t k = 0; k < n && !cur_.missing; ++k) {
      if (s_.periods[k] != booking) continue;
      Money wn, ma;
      for (const PostedLine& l : cur_.lines[k]) (l.debit ? wn : ma) += l.amount;
      if (wn == cur_.figures.wn[std::size_t(booking)] && ma == cur_.figures.ma[std::size_t(booking)]) continue;
      Turnover t = other_.of(cur_.account, data::periodDigits(booking));
      if (t.any()) cur_.other[k] = t;
    }
    pictured_ = shown_.once(cur_.account);
    cur_.held.push_back(header());
    showAccount(pictured_, cur_.name);
  }

  // The postings of the account (the table stands at its first line or at a
  // later account): its lines of the printed periods, and for an account the
  // chart lacks its own figures from them.
  void readLines() {
    const int last = s_.periods.back();
    while (!post_.eof() && rawField(post_, lf_.konto) == std::string_view(cur_.account)) {
      const int p = std::atoi(std::string(rawField(post_, lf_.mm)).c_str());
      const bool debit = debitLine(post_, lf_);
      const bool kbo = correctionLine(post_, lf_);
      const Money amount = post_.money(lf_.wartosc);
      if (cur_.missing && p >= 1 && p <= 13) {
        (debit ? cur_.figures.wn : cur_.figures.ma)[std::size_t(p)] += amount;
        if (!kbo && p <= last) (debit ? cur_.openWn : cur_.openMa) += amount;
      }
      auto at = std::find(s_.periods.begin(), s_.periods.end(), p);
      if (at != s_.periods.end()) {
        PostedLine l;
        l.kbo = kbo;
        l.debit = debit;
        l.amount = amount;
        l.journal = std::string(rawField(post_, lf_.dziennik)) + "/" + std::string(rawField(post_, lf_.lp));
        l.document = std::string(rawField(post_, lf_.nrdow));
        l.period = periodName(p);
        l.date = dateText(post_, bookingDate_ ? lf_.dataK : lf_.dataOp);
        if (contra_) {
          const std::string_view kontop = rawField(post_, kontop_);
          if (!text::trim(std::string(kontop)).empty()) l.contra = accounts_.shown(kontop);
        }
        l.identifier = std::string(rawField(post_, lf_.faktura));
        l.description = std::string(rawField(post_, lf_.tresc));
        cur_.lines[std::size_t(at - s_.periods.begin())].push_back(std::move(l));
      }
      post_.skip();
    }
    // An account the chart lacks has no opening balance: its figures are its
    // lines alone. The amounts its header shows are these lines again, so
    // adding them as an opening too would count every line twice.
  }

  // The drop rules: an account the chart has that prints no line is left out
  // when empty accounts are not printed and it has nothing (no turnover in the
  // last period, no opening balance, no earlier turnover), or when zero
  // balances are not printed and its balance through the last period is zero.
  bool printed() const {
    if (cur_.missing) return true;
    for (std::size_t k = 0; k < s_.periods.size(); ++k)
      if (!cur_.lines[k].empty() || cur_.other[k]) return true;
    const Figures& f = cur_.figures;
    const int last = s_.periods.back();
    const bool empty = f.wn[std::size_t(last)].zero() && f.ma[std::size_t(last)].zero() && f.bown.zero() &&
                       f.boma.zero() && f.before(true, last).zero() && f.before(false, last).zero();
    if (!s_.printEmpty && empty) return false;
    if (!s_.zeroBalance && f.balance(last).zero()) return false;
    return true;
  }

  // The account, its name and its opening balance under the balance columns
  // of its summary lines, "BILANS OTWARCIA" before them.
  Value header() const {
    return labelledColumns(sumWidths_, 0, pictured_ + "    " + (cur_.off ? "(P)" : "   ") + " " + cur_.name,
                           {"", "", "", "BILANS OTWARCIA", "", money_(cur_.openWn), money_(cur_.openMa)});
  }

  std::vector<Value> summaryLines(int p) const {
    const Figures& f = cur_.figures;
    const auto i = std::size_t(p);
    const Money beforeWn = f.before(true, p) + f.bown, beforeMa = f.before(false, p) + f.boma;
    return {sumRow("RAZEM m-c "_cp + periodName(p), f.wn[i], f.ma[i], f.balance(p)),
            sumRow("OBROTY POPRZEDNIE  Z BO", beforeWn, beforeMa),
            sumRow("OBROTY NARASTAJĄCE Z BO"_cp, beforeWn + f.wn[i], beforeMa + f.ma[i], f.balance(p))};
  }

  Value lineRow(const PostedLine& l) const {
    std::vector<std::string> cells = {l.kbo ? "KBO " : "    ", l.journal, l.document, l.period, l.date};
    if (contra_) cells.push_back(l.contra);
    cells.push_back(l.debit ? money_(l.amount) : std::string());
    cells.push_back(l.debit ? std::string() : money_(l.amount));
    cells.push_back(l.identifier);
    cells.push_back(l.description);
    return columns(lineWidths_, cells);
  }
  // A summary line: the label, the Wn and Ma, and (when given) the balance.
  Value sumRow(const std::string& label, Money wn, Money ma, std::optional<Money> balance = std::nullopt) const {
    std::vector<std::string> cells = {"", label, money_(wn), money_(ma)};
    if (balance) {
      const Sides b = sidesOf(*balance);
      cells.insert(cells.end(), {"", money_(b.debit), money_(b.credit)});
    }
    return columns(sumWidths_, cells);
  }
  std::string periodName(int p) const { return periods_(data::periodDigits(p)); }

  Statement& s_;
  xbase::Area& kso_;
  xbase::Area& post_;
  ChartFields cf_;
  LineFields lf_;
  OtherPostings other_;
  xbase::Expression group_;
  std::unordered_map<std::string, bool> group_cache_;
  AmountFormat money_;
  bool bookingDate_, contra_;
  int kontop_ = 0;
  mutable LineAccounts accounts_;
  mutable PeriodNames periods_;
  std::vector<int> lineWidths_, sumWidths_;
  int width_ = 0;
  Account cur_;
  data::ShownAccounts shown_;
  std::string pictured_;  // the current account as K2S pictures it
};

// ---------------------------------------------------------------------------
// SYNTOBR: the chart of accounts alone.

class SyntWalk {
 public:
  SyntWalk(Statement& s, xbase::Area& kso) : s_(s), kso_(kso), cf_(kso), money_(AmountFormat::full()) {
    widths_ = {20, 28, -kAmount, -kAmount, 15, -kAmount, -kAmount};
    width_ = totalWidth(widths_);
  }
  int width() const { return width_; }

  // The accounts of the range's order, of the chosen kind.
  bool step(bool first, RecordValues& v) {
    if (first) {
      kso_.goTop();
    } else {
      s_.finish(account_, figures_);
      kso_.skip();
    }
    while (!kso_.eof() && s_.kind != ' ' && cf_.offBalance() != (s_.kind == 'P')) kso_.skip();
    if (kso_.eof()) return false;
    account_ = std::string(cf_.account());
    name_ = text::trim(std::string(rawField(kso_, cf_.namePos())));
    off_ = cf_.offBalance();
    figures_ = figuresOf(cf_);
    pictured_ = shown_.once(account_);
    showAccount(pictured_, name_);
    v[0] = Value(account_);
    return true;
  }

  // ALINE: the account's lines, when the longest control level is the account.
  Value ALINE() const {
    if (!s_.accountLevel) return Value();
    GroupSums g;
    g.add(figures_, s_.periods);
    std::vector<Value> out;
    out.emplace_back(text::padRight(pictured_, 20) + " " + (off_ ? "(P)" : "   ") + " " + name_);
    block(out, pictured_, s_.yearly() ? "RAZEM" : "", g);
    return lines(std::move(out));
  }

  // AFOOTER: a group's footer.
  Value AFOOTER(std::size_t group, const std::string& prefix) {
    GroupSums g = s_.take(group, prefix);
    const bool longest = group + 1 == s_.groups.size();
    std::vector<Value> out;
    if (longest && s_.accountLevel) out.emplace_back(std::string(std::size_t(width_), '-'));
    out.emplace_back(text::padRight(prefixText(prefix), 20) + (s_.names ? SKOK_NAZ(prefix, "") : std::string()));
    block(out, prefixText(prefix), "RAZEM", g);
    out.emplace_back(std::string(std::size_t(width_), s_.accountLevel ? '=' : '-'));
    return lines(std::move(out));
  }

  Value columnHeader() const {
    return lines({Value("SYMBOL KONTA             NAZWA KONTA"),
                  columns(widths_, {"", "", "OBROTY WINIEN", "OBROTY MA", "", "SALDO WINIEN", "SALDO MA"}),
                  Value(std::string(std::size_t(width_), '-'))});
  }

 private:
  // The opening line, the periods of the yearly table, the printed periods'
  // turnover, the earlier and the cumulative turnover with the end balance.
  void block(std::vector<Value>& out, const std::string& who, const std::string& opening, const GroupSums& g) const {
    out.push_back(columns(widths_, {who, opening, "", "", "BILANS OTWARCIA", money_(g.bown), money_(g.boma)}));
    if (s_.yearly())
      for (int p : s_.periods) {
        const auto i = std::size_t(p);
        const Sides b = sidesOf(g.periodBalance[i]);
        out.push_back(columns(widths_, {"RAZEM m-c "_cp + periods_(data::periodDigits(p)), "", money_(g.periodWn[i]),
                                        money_(g.periodMa[i]), "", money_(b.debit), money_(b.credit)}));
      }
    out.push_back(columns(widths_, {"RAZEM", "", money_(g.wn), money_(g.ma)}));
    out.push_back(columns(widths_, {"OBROTY POPRZEDNIE  Z", "BO", money_(g.beforeWn + g.bown), money_(g.beforeMa + g.boma)}));
    const Sides end = sidesOf(g.endBalance);
    out.push_back(columns(widths_, {"OBROTY NARASTAJĄCE Z"_cp, "BO", money_(g.beforeWn + g.bown + g.wn),
                                    money_(g.beforeMa + g.boma + g.ma), "", money_(end.debit), money_(end.credit)}));
  }

  Statement& s_;
  xbase::Area& kso_;
  ChartFields cf_;
  AmountFormat money_;
  mutable PeriodNames periods_;
  std::vector<int> widths_;
  int width_ = 0;
  std::string account_, name_;
  bool off_ = false;
  Figures figures_;
  data::ShownAccounts shown_;
  std::string pictured_;  // the account as K2S pictures it
};

// ABREAK: the group levels of a statement, keyed by the first characters of
// the account, with the footer of each.
template <class Walk>
void groupLevels(output::GroupedReport& r, Statement& s, std::shared_ptr<Walk> walk,
                 Value (Walk::*footer)(std::size_t, const std::string&)) {
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    const std::size_t n = std::size_t(s.groups[g]);
    output::GroupLevel level;
    level.key = [n](const Value&, RecordValues& v) {
      const std::string& a = v[0].text();
      return Value(a.substr(0, std::min(n, a.size())));
    };
    level.footer = [walk, footer, g](const Value& key, const Value&, RecordValues&) {
      return ((*walk).*footer)(g, key.text());
    };
    r.levels.push_back(std::move(level));
  }
}

}  // namespace

bool STHARDSEEK(std::string_view chartAccount, std::string_view account, char kind, bool offBalance) {
  return chartAccount == account || kind == ' ' || (kind == 'P' && offBalance) || (kind == 'B' && !offBalance);
}

// ---------------------------------------------------------------------------
// The bodies.

namespace {

bool firstMonthRefused(int table) {
  if (table != kYearLines || bookingPeriod() >= 2) return false;
  ui::alert("Zestawienie działa dla miesięcy następnych;po miesiącu początkowym danego roku finansowego"_cp);
  return true;
}

const char* postingsAlias(int table) { return table == kMonthLines ? "OBRMC" : "OBRROCZ"; }

}  // namespace

double ANALOBR1(bool trial, int table, bool preview) {
  eval::ProcFrame frame("ANALOBR1");
  if (firstMonthRefused(table)) return 0;
  xbase::Area* kso = xbase::workspace().find("KSO");
  xbase::Area* postings = xbase::workspace().find(postingsAlias(table));
  if (!kso || !postings) return 0;
  SavedOrders keepChart(kso);
  SavedOrders keepPostings(postings);
  auto s = std::make_shared<Statement>();
  s->table = table;
  s->trial = trial;
  eval::PrivateScope vars;
  Value form;
  std::optional<EmptyAccountsScope> empty;
  if (!askStatement(*s, *kso, vars, form, empty)) return 0;
  kso->setOrder(kindOrder(std::string(1, s->kind)));
  postings->setOrder(1);  // account, month, booking date, journal, line number

  auto walk = std::make_shared<AnalWalk>(*s, *kso, *postings);
  output::GroupedReport r;
  r.source = [walk](bool first, RecordValues& v) { return walk->step(first, v); };
  r.detail = [walk](const Value&, RecordValues&) { return walk->ANALLINE(); };
  groupLevels(r, *s, walk, &AnalWalk::ANALFOOTER);
  r.titles = [s](RecordValues&) { return lines(titleLines(*s)); };
  r.columnHeader = [walk](int, RecordValues&) { return walk->columnHeader(); };
  r.width = walk->width();
  r.split = true;
  xbase::Area::Scan scanChart(*kso);
  xbase::Area::Scan scan(*postings);
  return runGrouped(r, preview);
}

double SYNTOBR1(bool trial, int table, bool preview) {
  eval::ProcFrame frame("SYNTOBR1");
  if (firstMonthRefused(table)) return 0;
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!kso) return 0;
  SavedOrders keepChart(kso);
  const int kindOrderAtStart = kindOrder(settingText("MEMCZYBILA") == "B" ? "B" : " ");
  kso->setOrder(kindOrderAtStart);
  auto s = std::make_shared<Statement>();
  s->synthetic = true;
  s->table = table;
  s->trial = trial;
  const int caller = xbase::workspace().current();
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  eval::PrivateScope vars;
  Value form;
  std::optional<EmptyAccountsScope> empty;
  if (!askStatement(*s, *kso, vars, form, empty)) return 0;

  auto walk = std::make_shared<SyntWalk>(*s, *kso);
  output::GroupedReport r;
  r.source = [walk](bool first, RecordValues& v) { return walk->step(first, v); };
  r.detail = [walk](const Value&, RecordValues&) { return walk->ALINE(); };
  groupLevels(r, *s, walk, &SyntWalk::AFOOTER);
  r.titles = [s](RecordValues&) { return lines(titleLines(*s)); };
  r.columnHeader = [walk](int, RecordValues&) { return walk->columnHeader(); };
  r.width = walk->width();
  xbase::Area::Scan scan(*kso);
  return runGrouped(r, preview);
}

namespace {

// The tables of a statement, its output, and the tables closed again.
bool statementEntry(bool trial, int table, bool synthetic) {
  if (!trialFolderReady(trial)) return false;
  StatementTables tables;
  if (!tables.open("DEFPLK", [] { return data::OPENDEFP(); })) return false;
  if (!tables.open("KSO", [trial] { return data::OPENKSO(false, std::nullopt, {}, trial); })) return false;
  if (!synthetic &&
      !tables.open(postingsAlias(table), [trial, table] {
        return table == kMonthLines ? data::OPENOM(std::nullopt, {}, dataFolder(trial))
                                    : data::TAVOOPEN(kYearLines, {}, {}, nullptr, yearFolder());
      }))
    return false;
  eval::PrivateScope contract;
  auto body = [trial, table, synthetic](bool preview) {
    return Value(synthetic ? SYNTOBR1(trial, table, preview) : ANALOBR1(trial, table, preview));
  };
  contract.declare("CZYM_DRUK", Value(eval::makeBlock([body](Args&) { return body(false); })));
  contract.declare("CZYM_PRZEG", Value(eval::makeBlock([body](Args&) { return body(true); })));
  contract.declare("NT", Value(""));
  contract.declare("ZBS", Value(""));
  output::WYDRUK(Value(), {}, Value());
  return true;
}

}  // namespace

bool ANALOBR(bool trial, int table) {
  eval::ProcFrame frame("ANALOBR");
  return statementEntry(trial, table, false);
}

bool SYNTOBR(bool trial, int table) {
  eval::ProcFrame frame("SYNTOBR");
  return statementEntry(trial, table, true);
}

namespace {

bool analobrFn(bool trial, double table) { return ANALOBR(trial, int(table)); }
bool syntobrFn(bool trial, double table) { return SYNTOBR(trial, int(table)); }
double analobr1Fn(bool trial, double table, bool preview) { return ANALOBR1(trial, int(table), preview); }
double syntobr1Fn(bool trial, double table, bool preview) { return SYNTOBR1(trial, int(table), preview); }
// STHARDSEEK by name: against the current chart record and the last range's kind.
bool sthardseekFn(const std::string& account) {
  xbase::Area* kso = xbase::workspace().find("KSO");
  const std::string chart = kso && !kso->eof() ? kso->get("KONTO").text() : std::string();
  const std::string& kind = accountRange().kind;
  return STHARDSEEK(chart, account, kind.empty() ? ' ' : kind[0], data::POZABILANS(account));
}

constexpr eval::FnRow kGroupTurnoverFunctions[] = {
    {"ANALOBR", eval::typed<&analobrFn>},   {"SYNTOBR", eval::typed<&syntobrFn>},
    {"ANALOBR1", eval::typed<&analobr1Fn>}, {"SYNTOBR1", eval::typed<&syntobr1Fn>},
    {"STHARDSEEK", eval::typed<&sthardseekFn>},
};

}  // namespace

void registerGroupTurnoverFunctions() { eval::registerFunctions(kGroupTurnoverFunctions); }

}  // namespace zux::reports
