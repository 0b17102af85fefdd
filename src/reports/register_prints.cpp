/*
 * Prints the accounting registers and lists: account summary, cost register, chart, opening
 * balance, budget plan, synthetic plan and small setup tables. A typical printout finds its tables
 * by alias, runs a range form, fills a GroupedReport with closures and passes it to runGrouped.
 * Its source moves the table to the next accepted record and leaves the line number and amounts in
 * shared objects, which the detail and the totals then read, so the source must run first for each
 * record. WYD_PK prepares its lines beforehand and prints them from a block, and WZAKRES writes
 * straight to the current output row.
 */
#include "reports/register_prints.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "accounts/month_choice.hpp"
#include "accounts/plan_register.hpp"
#include "accounts/segments.hpp"
#include "accounts/settings.hpp"
#include "accounts/structure.hpp"
#include "data/areas.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "output/myprint.hpp"
#include "output/nodata.hpp"
#include "output/nprint.hpp"
#include "output/textout.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "reports/chart_figures.hpp"
#include "reports/document_lines.hpp"
#include "reports/pickers.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "reports/work_index.hpp"
#include "session/reporting.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using output::RecordValues;
using xbase::Money;

namespace {

constexpr int kPlanTable = 122;

// Makes a copy of the field, padding included, so the text stays valid after the table moves to
// another record.
std::string field(xbase::Area& a, int pos) { return std::string(rawField(a, pos)); }
// Cuts blanks without copying: "  7 " gives a view of "7" and an all-blank text an empty view. The
// result points into the caller's buffer and is good only as long as that is.
std::string_view trimmedView(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}
std::string trimmed(xbase::Area& a, int pos) { return text::trim(field(a, pos)); }

// A variable that does not exist and one that holds something other than text both read as an
// empty string, so callers need no test of their own.
std::string textVar(const char* name) {
  std::optional<Value> v = eval::varValue(name);
  return v && v->isText() ? v->text() : std::string();
}

// The reports mode runs with the module part letter "W".
bool reportsMode() { return eval::upper(text::trim(textVar("NS_R"))) == "W"; }

std::string number(long n) { return std::to_string(n); }

// The title lines of the account range and group: the range line, and the
// group line when a group is given.
std::vector<Value> rangeTitles(const ChosenRange& c) {
  std::vector<Value> t{Value("Zakres kont:" + boundsText(c, " WSZYSTKIE"))};
  if (!c.group.empty()) t.emplace_back("Grupa kont: " + c.group);
  return t;
}

// The column header of a printout: each row of headings over the columns,
// a dashed line under them.
std::function<Value(int, RecordValues&)> headedColumns(std::vector<int> widths,
                                                       std::vector<std::vector<std::string>> headings, int width) {
  // The closure owns its widths and headings, because the report asks for the header after the
  // function that built it has returned.
  return [widths = std::move(widths), headings = std::move(headings), width](int, RecordValues&) {
    std::vector<Value> l;
    for (const auto& h : headings) l.push_back(columns(widths, h));
    l.emplace_back(dashes(width));
    return lines(std::move(l));
  };
}

// A plain list of a table's records from its top, numbered from 1: the lines
// of the current record by `line`, under the title and the headings, a dashed
// line under them and at the end.
double recordList(xbase::Area* a, bool preview, std::vector<Value> titles, std::vector<int> widths,
                  std::vector<std::vector<std::string>> headings,
                  std::function<std::vector<Value>(long lp)> line) {
  // A null table is an accepted input: the user gets the no-data notice and the result is 0. The
  // callers rely on this and do not test the table themselves.
  if (!a) {
    output::tellNoData();
    return 0;
  }
  KeepPlace keep(*a);
  const int width = totalWidth(widths);
  // The source raises the count and the detail reads it, so both closures hold the same object. It
  // goes back to 0 when the source starts from the top, and a second pass numbers from 1 again.
  auto lp = std::make_shared<long>(0);
  output::GroupedReport r;
  r.source = [a, lp](bool first, RecordValues&) {
    if (first) {
      a->goTop();
      *lp = 0;
    } else {
      a->skip();
    }
    if (a->eof()) return false;
    ++*lp;
    return true;
  };
  r.detail = [line, lp](const Value&, RecordValues&) { return lines(line(*lp)); };
  r.levels.push_back(wholeReport([width](const Value&) { return Value(dashes(width)); }));
  r.titles = [titles](RecordValues&) { return lines(titles); };
  r.columnHeader = headedColumns(widths, headings, width);
  r.width = width;
  xbase::Area::Scan scan(*a);
  return runGrouped(r, preview);
}

// The chart's name of an account ("" when it is not in the chart); the chart's
// place is kept.
class ChartNames {
 public:
  // A null chart is allowed and gives every account an empty name.
  explicit ChartNames(xbase::Area* kso) : kso_(kso) {}
  // Two caches work together: byText_ answers for the exact text of a field, names_ for the
  // trimmed account. "401" and "401  " are two entries in the first but cost one search of the
  // chart. The returned reference points into byText_ and must not outlive this object.
  const std::string& operator()(std::string_view account) {
    // Asked for each line with the field's text as it is: found without trimming.
    auto done = byText_.find(account);
    if (done != byText_.end()) return done->second;
    const std::string text(account);
    return byText_.emplace(text, lookUp(text)).first->second;
  }

 private:
  std::string lookUp(const std::string& account) {
    const std::string key = text::trim(account);
    auto at = names_.find(key);
    if (at != names_.end()) return at->second;
    std::string name;
    if (kso_ && !key.empty()) {
      // The search moves the chart, which may be in the middle of use by the caller, so its place
      // is kept for the length of this block.
      KeepPlace keep(*kso_);
      kso_->setOrder(1);
      const int konto = kso_->fieldPos("KONTO");
      // An xBase seek can stop at a longer account that begins with the key, such as "401" for
      // "40". Comparing the whole trimmed field turns such a hit into "not found".
      if (kso_->seek(Value(key)) && text::trim(field(*kso_, konto)) == key)
        name = trimmed(*kso_, kso_->fieldPos("NAZWA"));
    }
    // An empty name is stored as well, so an account missing from the chart is searched for once
    // and not again for each line.
    return names_.emplace(key, name).first->second;
  }

  // Not owned: the area must stay open as long as names are asked for.
  xbase::Area* kso_;
  std::map<std::string, std::string> names_;
  TextMap<std::string> byText_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The account summary.

double WYD_PK(double record, bool preview) {
  // Prints one account's opening balance, turnovers and balance for one or two months. The figures
  // are turned into finished lines first and the printing block comes last, so the choice of month
  // and the reading of the chart are over before output starts.
  eval::ProcFrame frame("WYD_PK");
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!kso) return 0;
  const std::optional<std::string> chosen = accounts::ZM_MC(std::string("do drukowania: "));
  const int book = bookMonth();
  // Given up: the book month; both open months: the book month and the next.
  std::vector<int> months{book};
  // Three answers are told apart: a month such as "05" gives just month 5, an empty answer gives
  // the book month and the one after it, and no answer leaves the book month set above.
  if (chosen && !chosen->empty()) months = {std::atoi(chosen->c_str())};
  else if (chosen) months = {book, book + 1};
  KeepPlace keep(*kso);
  kso->goTo(uint32_t(record));
  // Standing at the end of the table after the jump means there is no such record, so there is no
  // account to print.
  if (kso->eof()) {
    output::tellNoData();
    return 0;
  }
  ChartFields f(*kso);
  const std::string account = K2S(std::string(f.account()));
  const std::string name = f.name();
  const AmountFormat money = AmountFormat::full();
  const int aw = money.width();
  const std::vector<int> widths{30, -aw, -aw};
  std::vector<Value> items;
  auto row = [&](const std::string& label, Money wn, Money ma) {
    items.push_back(columns(widths, {label, money(wn), money(ma)}));
  };
  for (std::size_t i = 0; i < months.size(); ++i) {
    const int m = months[i];
    const AccountFigures fig = f.figures(m);
    // An empty line separates the second month from the first; nothing is put before the first.
    if (i > 0) items.emplace_back("");
    items.emplace_back("Miesiąc "_cp + data::MCPRAWD(Value(double(m), -1, 0)));
    items.push_back(columns(widths, {"Saldo", money(fig.balance()), ""}));
    items.emplace_back("");
    items.push_back(columns(widths, {"", "Winien", "Ma"}));
    items.emplace_back(dashes(63));
    row("BO", fig.opening.wn, fig.opening.ma);
    row("Obroty Poprzednie", fig.before.wn, fig.before.ma);
    row("Obroty Miesięczne"_cp, fig.month.wn, fig.month.ma);
    row("Obroty Narastająco"_cp, fig.cumulative().wn, fig.cumulative().ma);
    // The cumulative turnover does not contain the opening balance, so the two are added here for
    // the last row.
    const MoneyPair all = fig.opening + fig.cumulative();
    row("Obroty Narastająco z BO"_cp, all.wn, all.ma);
    items.emplace_back(dashes(63));
  }
  // The block takes copies of the lines, the account and the name and reads no table itself, so it
  // does not depend on where the chart stands when it is run.
  Value body(eval::makeBlock([items, account, name](Args&) {
    auto w = output::NPRINTNEW([](output::NPRINT& w, const Value& item) {
      if (item.isText()) w.ADDLINE(item);
    });
    w->NAME = "Wydruk podsumowania konta";
    w->RHEADER("Wydruk podsumowania konta", 1);
    w->RHEADER(account, 2);
    w->ADDPHEADER(name);
    w->ADDPHEADER("");
    w->AREXECUTE(items);
    return Value(1.0, -1, 0);
  }));
  const double n = registers::CALLPRINT(body, preview, Value());
  if (n == 0) output::tellNoData();
  return n;
}

// ---------------------------------------------------------------------------
// The cost register.

double DRUKKS(bool trial, bool preview) {
  // Prints the KOSZTY records grouped by their KONTO4 account, with a total per group and for the
  // report. Outside the reports mode there is no question about the month and a journal column is
  // added; in the reports mode one month is chosen and that column is left out.
  eval::ProcFrame frame("DRUKKS");
  xbase::Workspace& ws = xbase::workspace();
  if (!ws.find("KSO") && !data::OPENKSO(false, std::nullopt, {}, trial)) {
    ui::alert("Nie udało się otworzyć zbioru KSO;Proszę spróbować jeszcze raz"_cp);
    return 0;
  }
  xbase::Area* kso = ws.find("KSO");
  xbase::Area* costs = ws.find("KOSZTY");
  if (!kso || !costs) return 0;
  const int caller = ws.current();
  // Selecting the costs table below changes the current work area, so the guard puts the caller's
  // back on every way out from here.
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  SavedOrders keep(costs);
  SavedOrders keepChart(kso);
  Value form = Value::array({});
  Value specs = Value::array({});
  ODDOKONT4(form, specs, "W");
  // The key expression uses FIELD->, which xBase resolves in the current work area, so the costs
  // table must be selected before the query.
  ws.select(costs->number());
  if (!rangeQuery(*costs, form, specs, "Konto zespołu 4"_cp, "FIELD->KONTO4+FIELD->KONTO5+FIELD->MM")) return 0;
  const bool registers = !reportsMode();
  // Stays empty outside the reports mode, which the source takes as "no month filter".
  std::string month;
  if (!registers) {
    month = WYB_MC(lastOfferedMonth());
    // "00" is the answer for no month, and the printout ends before anything is built.
    if (month == "00") return 0;
  }
  struct Fields {
    int konto4, konto5, wartosc, mm, dziennik, lp;
  };
  const Fields fl{costs->fieldPos("KONTO4"), costs->fieldPos("KONTO5"), costs->fieldPos("WARTOSC"),
                  costs->fieldPos("MM"),     costs->fieldPos("DZIENNIK"), costs->fieldPos("LP")};
  auto names = std::make_shared<ChartNames>(kso);
  auto shown = std::make_shared<AccountTexts>();
  auto periods = std::make_shared<PeriodNames>();
  auto lp = std::make_shared<long>(0);
  // Set by the source for the current record and read by both the detail and the totals, so a line
  // and the sums that include it use the same amount.
  auto amount = std::make_shared<Money>();
  const AmountFormat money = AmountFormat::full();
  const int aw = money.width();
  std::vector<int> widths{-4, 20, 40, -aw, 10};
  std::vector<std::string> headings{"LP", "Konto kosztowe", "Nazwa", "Wartość"_cp, "RRRR/MM"};
  // Widths and headings grow together, since columns() matches them by position. The new column
  // goes last, which leaves the amount in column 3 in both layouts.
  if (registers) {
    widths.push_back(10);
    headings.emplace_back("Dziennik");
  }
  const int width = totalWidth(widths);

  output::GroupedReport r;
  // Values: 0 the group-4 account.
  r.source = [costs, fl, month, lp, amount](bool first, RecordValues& v) {
    // The first call goes to the top and later ones skip. After a record of another month the loop
    // sets step to true, so even the first call moves on from there instead of rewinding again.
    for (bool step = !first;; step = true) {
      if (step) costs->skip();
      else costs->goTop();
      if (costs->eof()) return false;
      if (!month.empty() && field(*costs, fl.mm) != month) continue;
      // Counted after the month test, so the printed numbers have no gaps.
      ++*lp;
      *amount = costs->money(fl.wartosc);
      v[0] = Value(field(*costs, fl.konto4));
      return true;
    }
  };
  auto add = [amount](const Value& acc, RecordValues&) { return addedToSums(acc, *amount); };
  r.accumulate = add;
  // The texts of a line, their buffers kept from one line to the next.
  struct LineTexts {
    std::string amount, journal, line;
  };
  auto texts = std::make_shared<LineTexts>();
  r.detail = [costs, fl, widths, money, names, shown, periods, lp, amount, registers, texts](const Value&,
                                                                                           RecordValues&) {
    // The buffers in texts are used again for each line. The views passed to columns() point into
    // them, into digits or into the record, so the line must be built before the table moves.
    LineTexts& t = *texts;
    const std::string_view konto5 = rawField(*costs, fl.konto5);
    char digits[24];
    // to_chars writes no terminating zero, so the length is taken from the pointer it returns. The
    // 24 characters hold a 64-bit number with its sign, which needs 20 at most.
    const std::string_view lpNumber(digits, std::size_t(std::to_chars(digits, digits + sizeof digits, *lp).ptr - digits));
    money.put(t.amount, *amount);
    const std::string_view period = (*periods)(rawField(*costs, fl.mm));
    if (!registers) return columns(widths, {lpNumber, (*shown)(konto5), (*names)(konto5), t.amount, period}, t.line);
    const std::string_view lpText = trimmedView(rawField(*costs, fl.lp));
    t.journal.assign(trimmedView(rawField(*costs, fl.dziennik)));
    // Journal "K" with LP "12" prints as "K/12"; with a blank LP the slash is left out too.
    if (!lpText.empty()) t.journal.append("/").append(lpText);
    return columns(widths, {lpNumber, (*shown)(konto5), (*names)(konto5), t.amount, period, t.journal}, t.line);
  };
  // The totals under the amounts they add up.
  auto total = [widths, money](const std::string& label, const Value& acc) {
    // The sum goes into cell 3, the amount's column with or without the journal, and the label
    // begins at column 0.
    std::vector<std::string> cells(widths.size());
    cells[3] = money(moneySums(acc, 1)[0]);
    return labelledColumns(widths, 0, label, cells);
  };
  // The report's total under the amounts' column, a cell of its own beside its
  // label's in a spreadsheet.
  output::GroupLevel whole = wholeReport([money, widths](const Value& acc) {
    return columns(spanned(widths, 3), {"RAZEM:", money(moneySums(acc, 1)[0])});
  });
  whole.accumulate = add;
  r.levels.push_back(std::move(whole));
  output::GroupLevel group;
  group.key = [](const Value&, RecordValues& v) { return v[0]; };
  group.accumulate = add;
  // The headings are repeated under each group's title instead of being set as the report's column
  // header, so they stand directly over the group's own lines.
  group.header = [names, shown, widths, headings, width](const Value& key, RecordValues&) {
    return lines({Value("Konto zespołu 4 "_cp + (*shown)(key.text()) + std::string(10, ' ') + (*names)(key.text())),
                  Value(dashes(width)), columns(widths, headings), Value(dashes(width))});
  };
  group.footer = [width, total, shown](const Value& key, const Value& acc, RecordValues&) {
    return lines({Value(dashes(width)), total("RAZEM KONTO ZESPOŁU 4:  "_cp + std::string((*shown)(key.text())), acc),
                  Value(dashes(width))});
  };
  r.levels.push_back(std::move(group));
  std::vector<Value> titles{Value("Wydruk Zbioru KOSZTY")};
  if (trial) titles.emplace_back("Próbne księgowanie"_cp);
  r.titles = [titles](RecordValues&) { return lines(titles); };
  r.width = width;
  xbase::Area::Scan scan(*costs);
  return runGrouped(r, preview);
}

// ---------------------------------------------------------------------------
// The chart of accounts.

double DRUKKO(bool preview) {
  // A plain numbered list of the accounts the form selected. It has no amounts, so no accumulating
  // function is set and the closing level draws just a dashed line.
  eval::ProcFrame frame("DRUKKO");
  xbase::Area* kso = xbase::workspace().find("KSO");
  SavedOrders keep(kso);
  if (!chartForm(kso, false)) return 0;
  const ChosenRange c = chosenRange();
  auto f = std::make_shared<ChartFields>(*kso);
  auto lp = std::make_shared<long>(0);
  const std::vector<int> widths{-4, 27, 47};
  const int width = totalWidth(widths);
  output::GroupedReport r;
  r.source = [kso, lp](bool first, RecordValues&) {
    if (first) kso->goTop();
    else kso->skip();
    if (kso->eof()) return false;
    ++*lp;
    return true;
  };
  auto shown = std::make_shared<AccountTexts>();
  r.detail = [f, widths, lp, shown](const Value&, RecordValues&) {
    return columns(widths, {number(*lp), (*shown)(std::string(f->account())), f->name()});
  };
  r.levels.push_back(wholeReport([width](const Value&) { return Value(dashes(width)); }));
  std::vector<Value> titles{Value("Wydruk Planu Kont")};
  for (Value& t : listRangeTitles(c, "Zakres kont:", " WSZYSTKIE")) titles.push_back(t);
  if (!c.group.empty()) titles.emplace_back("Grupa kont: " + c.group);
  r.titles = [titles](RecordValues&) { return lines(titles); };
  r.columnHeader = headedColumns(widths, {{"LP", "Konto", "Nazwa"}}, width);
  r.width = width;
  xbase::Area::Scan scan(*kso);
  return runGrouped(r, preview);
}

// ---------------------------------------------------------------------------
// The opening balance.

double DRUKBO(bool trial, bool preview) {
  // Prints the opening balance of the accounts of the chosen kind, with a total of both sides.
  // Accounts without an opening balance are left out unless the MEMZERO setting is on.
  eval::ProcFrame frame("DRUKBO");
  xbase::Area* kso = xbase::workspace().find("KSO");
  SavedOrders keep(kso);
  if (!chartForm(kso)) return 0;
  const ChosenRange c = chosenRange();
  const bool withZero = settingOn("MEMZERO");
  auto f = std::make_shared<ChartFields>(*kso);
  // What the source found for the current account; the detail and the totals take it from here
  // without working out the figures again.
  struct Current {
    long lp = 0;
    MoneyPair opening;
  };
  auto cur = std::make_shared<Current>();
  const AmountFormat money = AmountFormat::full();
  const int aw = money.width();
  const std::vector<int> widths{-4, data::dlK() + 5, 3, 40, -aw, -aw};
  const int width = totalWidth(widths);
  output::GroupedReport r;
  r.source = [kso, f, c, cur, withZero](bool first, RecordValues&) {
    // Here step means "start from the top", the reverse of its meaning in DRUKKS. It carries the
    // report's first flag into nextOfKind once and is false after that, so an account passed over
    // for its zero balance is followed by the next one.
    for (bool step = first;; step = false) {
      if (!nextOfKind(*kso, *f, c.kind, step)) return false;
      // Only the opening pair is used, so the figures for month 1 serve whatever the book month
      // is.
      const MoneyPair o = f->figures(1).opening;
      // The test comes before the count, which keeps the printed numbers running without gaps.
      if (o.zero() && !withZero) continue;
      ++cur->lp;
      cur->opening = o;
      return true;
    }
  };
  auto add = [cur](const Value& acc, RecordValues&) {
    // Index 0 is the debit sum and 1 the credit sum; the footer below reads them in the same
    // order.
    std::vector<Money> s = moneySums(acc, 2);
    return moneySumsValue({s[0] + cur->opening.wn, s[1] + cur->opening.ma});
  };
  r.accumulate = add;
  auto shown = std::make_shared<AccountTexts>();
  r.detail = [f, widths, cur, money, shown](const Value&, RecordValues&) {
    return columns(widths, {number(cur->lp), (*shown)(std::string(f->account())), f->offBalance() ? "(P)" : "",
                            f->name(), money(cur->opening.wn), money(cur->opening.ma)});
  };
  output::GroupLevel whole = wholeReport([widths, width, money](const Value& acc) {
    std::vector<Money> s = moneySums(acc, 2);
    return lines({Value(dashes(width)), columns(widths, {"", "", "", "RAZEM:", money(s[0]), money(s[1])}),
                  Value(dashes(width))});
  });
  whole.accumulate = add;
  r.levels.push_back(std::move(whole));
  std::vector<Value> titles{Value("Wydruk Bilansu Otwarcia")};
  for (Value& t : rangeTitles(c)) titles.push_back(t);
  titles.emplace_back("Drukowane konta: " + kindWord(c.kind) + (trial ? "     Próbne księgowanie"_cp : std::string()));
  r.titles = [titles](RecordValues&) { return lines(titles); };
  r.columnHeader = headedColumns(widths, {{"LP", "Konto", "", "Nazwa", "Wartość Wn"_cp, "Wartość Ma"_cp}}, width);
  r.width = width;
  xbase::Area::Scan scan(*kso);
  return runGrouped(r, preview);
}

// ---------------------------------------------------------------------------
// The budget plan.

double DRUKPB(bool trial, bool preview) {
  // Sets each PLANB record against what the chart shows as carried out, with the remainder, the
  // percentage and subtotals by account prefix. The range form comes first, then the levels, and
  // leaving either returns 0. The chart is searched for each plan record, so the plan is the table
  // being walked and the chart just a lookup.
  eval::ProcFrame frame("DRUKPB");
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* kso = ws.find("KSO");
  xbase::Area* plan = ws.find("PLANB");
  if (!kso || !plan) return 0;
  const int caller = ws.current();
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  SavedOrders keep(plan);
  SavedOrders keepChart(kso);
  Value form = Value::array({});
  Value specs = Value::array({});
  ODDOKONTA(form, specs, kChartTable, true);
  ODDOPROCW(form, specs);
  ws.select(plan->number());
  if (!rangeQuery(*plan, form, specs, "Numer konta", "FIELD->KONTO")) return 0;
  const ChosenRange c = chosenRange();
  const PercentBounds percent = percentBounds();
  bool withNames = false;
  // The form also answers whether the group lines carry account names; sumLine reads withNames
  // later.
  const std::optional<Levels> chosenLevels = SPRSTK0(&withNames);
  if (!chosenLevels) return 0;
  const int dlK = data::dlK();
  // The levels shorter than the account, largest first: the innermost last.
  std::vector<int> levels;
  // Zeros, duplicates and levels longer than the account are dropped here, not shortened to fit.
  for (int l : *chosenLevels)
    if (l > 0 && l <= dlK && std::find(levels.begin(), levels.end(), l) == levels.end()) levels.push_back(l);
  std::sort(levels.begin(), levels.end());
  // A level as long as the account makes no group of its own and just changes the closing lines
  // from dashes to '='. It must be looked up before the erase: with dlK 10, the levels 10, 5 and 3
  // leave groups 3 and 5 and set this flag.
  const bool fullFirst = !levels.empty() && levels.back() == dlK;
  std::erase(levels, dlK);
  // The plan record being printed. The source fills it after the percentage test, so the detail
  // and the sums do not see a rejected record.
  struct Line {
    long lp = 0;
    std::string account;
    Money plan, execution;
    double percent = 0;
  };
  auto cur = std::make_shared<Line>();
  auto names = std::make_shared<ChartNames>(kso);
  const int konto = plan->fieldPos("KONTO"), zadanie = plan->fieldPos("ZADANIE"), wartosc = plan->fieldPos("WARTOSC");
  auto chart = std::make_shared<ChartFields>(*kso);
  const int month = clampedMonth(bookMonth());
  // Execution: minus the chart's balance through the book month; 0 for an
  // account not in the chart.
  auto execution = [kso, chart, month](const std::string& account) {
    // The chart's place is kept because this runs once for each plan record. ChartFields reads
    // whatever record the chart stands on, so the figures are right only after the successful seek
    // below.
    KeepPlace place(*kso);
    kso->setOrder(1);
    const std::string key = text::trim(account);
    // The full comparison is needed as in ChartNames: a seek for a short account may stop at a
    // longer one that begins with it.
    if (key.empty() || !kso->seek(Value(key)) || text::trim(std::string(chart->account())) != key) return Money();
    return -chart->figures(month).balance();
  };
  const AmountFormat money = AmountFormat::full();
  const AmountFormat brief = AmountFormat::brief();
  const int aw = money.width();
  const std::vector<int> widths{-5, dlK + 5, 40, 7, -aw, -aw, -aw, -7};
  const int width = totalWidth(widths);

  output::GroupedReport r;
  // Values: 0 the account.
  r.source = [plan, konto, wartosc, cur, percent, execution](bool first, RecordValues& v) {
    for (bool step = !first;; step = true) {
      if (step) plan->skip();
      else plan->goTop();
      if (plan->eof()) return false;
      const std::string account = field(*plan, konto);
      const Money planned = plan->money(wartosc);
      const Money done = execution(account);
      // A plan of zero counts as 0 percent, which avoids a division by zero. Otherwise 250 carried
      // out of 1000 planned gives 25, rounded to two decimals.
      const double p = planned.zero() ? 0.0 : eval::xround(done.number() * 100.0 / planned.number(), 2);
      // The bounds are tested on the rounded figure, the same one that is printed. A record
      // outside them gets no number and does not enter the totals.
      if (!percent.takes(p)) continue;
      ++cur->lp;
      cur->account = account;
      cur->plan = planned;
      cur->execution = done;
      cur->percent = p;
      v[0] = Value(account);
      return true;
    }
  };
  auto add = [cur](const Value& acc, RecordValues&) {
    std::vector<Money> s = moneySums(acc, 3);
    // The third sum is the remainder, plan less execution, the same difference the detail prints:
    // 1000 planned and 250 carried out add 750.
    return moneySumsValue({s[0] + cur->plan, s[1] + cur->execution, s[2] + cur->plan - cur->execution});
  };
  r.accumulate = add;
  auto shown = std::make_shared<AccountTexts>();
  r.detail = [plan, zadanie, widths, cur, money, names, shown](const Value&, RecordValues&) {
    // The cells follow the order of widths. The percentage picture is seven characters long and
    // fills the last column.
    return columns(widths, {number(cur->lp), (*shown)(cur->account), (*names)(cur->account), field(*plan, zadanie),
                            money(cur->plan), money(cur->execution), money(cur->plan - cur->execution),
                            eval::transform(Value(cur->percent, 7, 2), "@E 9999.99")});
  };
  // A group's closing line: "RAZEM", its prefix, its name, its sums.
  auto sumLine = [widths, brief, names, withNames](const std::string& prefix, const Value& acc) {
    std::vector<Money> s = moneySums(acc, 3);
    // The first two columns are joined to hold the label, so there are seven cells for eight
    // widths. For the whole report the prefix is empty, and the lookup then gives an empty name.
    return columns(spanned(widths, 2), {"RAZEM " + accountShown(prefix), withNames ? (*names)(prefix) : "", "",
                                        brief(s[0]), brief(s[1]), brief(s[2]), ""});
  };
  const std::string closing = fullFirst ? std::string(std::size_t(width), '=') : dashes(width);
  output::GroupLevel whole = wholeReport([sumLine, closing](const Value& acc) {
    return lines({sumLine("", acc), Value(closing)});
  });
  whole.accumulate = add;
  r.levels.push_back(std::move(whole));
  // Levels run from the shortest prefix to the longest, so the first group pushed is the outermost
  // one inside the report's own level.
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const int n = levels[i];
    output::GroupLevel g;
    g.key = [n](const Value&, RecordValues& v) { return Value(v[0].text().substr(0, std::size_t(n))); };
    g.accumulate = add;
    // Only the innermost group opens with a dashed line, so one is drawn above its accounts and
    // not one more for each enclosing level.
    if (i + 1 == levels.size())
      g.header = [width](const Value&, RecordValues&) { return Value(dashes(width)); };
    g.footer = [sumLine, closing](const Value& key, const Value& acc, RecordValues&) {
      return lines({sumLine(key.text(), acc), Value(closing)});
    };
    r.levels.push_back(std::move(g));
  }
  std::vector<Value> titles{Value("Wydruk planu wydatków budżetu"_cp)};
  for (Value& t : rangeTitles(c)) titles.push_back(t);
  // The line is added in both cases, empty when this is not a trial posting, so the title keeps
  // the same number of lines.
  titles.emplace_back(trial ? "     Próbne księgowanie"_cp : std::string());
  r.titles = [titles](RecordValues&) { return lines(titles); };
  r.columnHeader =
      headedColumns(widths, {{"LP", "Konto", "Nazwa", "Zadanie", "Plan", "Wykonanie", "Pozostało"_cp, "%"}}, width);
  r.width = width;
  xbase::Area::Scan scan(*plan);
  return runGrouped(r, preview);
}

// ---------------------------------------------------------------------------
// The plan of synthetic accounts.

namespace {

// The plan (DEFPLK) ready for a list: the account range without the kind
// buttons over it, the query form. False when the plan is not open or the form
// was left.
bool planForm(xbase::Area* plan) {
  // Leaves the plan in order 1 and selected as the current work area. Both callers set up their
  // guards for the order and the work area before they call it.
  if (!plan) return false;
  Value form = Value::array({});
  Value specs = Value::array({});
  ODDOKONTA(form, specs, kPlanTable, true);
  xbase::workspace().select(plan->number());
  plan->setOrder(1);
  return rangeQuery(*plan, form, specs, "Numer konta", "FIELD->KONTO");
}

// A segment's picture line: the synthetic code, "." up to the segment, "9"
// for its length, "." to the account length, through the synthetic's picture.
std::string segmentPicture(const std::string& synthetic, int start, int length) {
  // With dlK 10, code "201", start 6 and length 3: two dots fill positions 4 and 5, giving
  // "201..", then "201..999", and two more dots make "201..999..". Start counts from 1.
  const int dlK = data::dlK();
  std::string code = synthetic;
  // Clamped at 0 because a negative count turned into size_t would ask for an enormous string. A
  // segment that starts right after the code, or inside it, gets no dots.
  code += std::string(std::size_t(std::max(start - 1 - int(code.size()), 0)), '.');
  code += std::string(std::size_t(std::max(length, 0)), '9');
  if (int(code.size()) < dlK) code += std::string(std::size_t(dlK - int(code.size())), '.');
  // With "@R" the picture's own separators are put between the characters of the code and do not
  // replace them.
  return eval::transform(Value(code), "@R " + accounts::ROB_STRUKT(synthetic));
}

}  // namespace

double DRUKPL(bool preview) {
  // Lists the plan's accounts and, under each synthetic one, a line per segment with its picture
  // and dictionary. The three dictionary tables must be open before the list starts.
  eval::ProcFrame frame("DRUKPL");
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* plan = ws.find("DEFPLK");
  if (!plan) return 0;
  const int caller = ws.current();
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  // The dictionary tables this printout opened are closed at its end.
  std::vector<const char*> opened;
  // The guard refers to the list above, which is declared before it and so still exists when the
  // guard runs. It runs ahead of the guard that selects the caller's work area, so that selection
  // comes after the tables are closed.
  os::ScopeGuard close([&opened] {
    for (const char* alias : opened) data::TAVOCLOSE(alias);
  });
  const std::pair<const char*, bool (*)(bool, const std::string&)> tables[] = {
      {"SLOWDEF", &data::OPENSDEF}, {"SLOWNIKI", &data::OPENSLOW}, {"SLOWSPEC", &data::OPENSSPE}};
  for (const auto& [alias, open] : tables) {
    // A table that was open already is used as it is and left open at the end; just the ones
    // opened here go on the list. If a later table fails to open, the earlier ones are closed on
    // return.
    if (ws.find(alias)) continue;
    if (!open(false, {})) return 0;
    opened.push_back(alias);
  }
  ws.select(plan->number());
  SavedOrders keep(plan);
  if (!planForm(plan)) return 0;
  const ChosenRange c = chosenRange();
  const int konto = plan->fieldPos("KONTO"), nazwa = plan->fieldPos("NAZWA"), typ = plan->fieldPos("TYP_K"),
            pozab = plan->fieldPos("POZABILANS");
  const int synt = accounts::settings::MEMSYNT();
  auto lp = std::make_shared<long>(0);
  const std::vector<int> widths{-4, 12, 40, 13, 14, 8, 15};
  const int width = totalWidth(widths);
  output::GroupedReport r;
  r.source = [plan, lp](bool first, RecordValues&) {
    if (first) plan->goTop();
    else plan->skip();
    if (plan->eof()) return false;
    ++*lp;
    return true;
  };
  r.detail = [plan, konto, nazwa, typ, pozab, synt, widths, lp](const Value&, RecordValues&) {
    const std::string kind = eval::upper(trimmed(*plan, typ));
    // The three texts are eight characters long, the blank one too, so " Pozab." starts at the
    // same place on each line. Together they make 15, the width of the last column.
    std::string type = kind == "K" ? "Kosztowe" : kind == "R" ? "Rozrach." : std::string(8, ' ');
    if (eval::upper(trimmed(*plan, pozab)) == "T") type += " Pozab.";
    std::vector<Value> out{columns(widths, {number(*lp), accounts::planCodeShown(*plan), trimmed(*plan, nazwa), "", "",
                                            "", type})};
    const std::string code = trimmed(*plan, konto);
    // Only codes of exactly the synthetic length have segment lines; the others print their single
    // line.
    if (int(code.size()) == synt) {
      const std::vector<accounts::Segment> named = accounts::segmentsOf(code);
      for (const accounts::SegmentRow& row : accounts::segmentRows(code)) {
        int length = row.length;
        for (const accounts::Segment& s : named)
          if (s.start == row.start && row.attached && s.length > 0) length = s.length;
        out.push_back(columns(widths, {"", segmentPicture(code, row.start, length), "", row.attached ? "Tak" : "Nie",
                                       row.dictionary, row.check ? "Tak" : "Nie", ""}));
      }
    }
    return lines(std::move(out));
  };
  r.levels.push_back(wholeReport([width](const Value&) { return Value(dashes(width)); }));
  std::vector<Value> titles{Value("Wydruk struktury kont syntetycznych")};
  for (Value& t : rangeTitles(c)) titles.push_back(t);
  r.titles = [titles](RecordValues&) { return lines(titles); };
  r.columnHeader = headedColumns(
      widths, {{"LP", "Konto", "Nazwa konta", "Czy słownik ?"_cp, "Nazwa słownika"_cp, "Kontrola", "Typ konta"}},
      width);
  r.width = width;
  xbase::Area::Scan scan(*plan);
  return runGrouped(r, preview);
}

double DRUKSPL(bool registerForm, bool preview) {
  // Lists the plan one line per account, in one of two forms. The register form writes the type
  // and the off-balance mark as words under a heading; the other uses short marks in brackets and
  // leaves that heading blank.
  eval::ProcFrame frame("DRUKSPL");
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* plan = ws.find("DEFPLK");
  if (!plan) return 0;
  const int caller = ws.current();
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  SavedOrders keep(plan);
  if (!planForm(plan)) return 0;
  const ChosenRange c = chosenRange();
  const int konto = plan->fieldPos("KONTO"), nazwa = plan->fieldPos("NAZWA"), skrot = plan->fieldPos("SKROT"),
            typ = plan->fieldPos("TYP_K"), pozab = plan->fieldPos("POZABILANS"), strukt = plan->fieldPos("STRUKT");
  auto lp = std::make_shared<long>(0);
  // The two mark columns are cut to their contents: 9 for the heading "Typ konta" and 6 for
  // "Pozab." in the register form, 3 for marks such as "(P)" in the other.
  const std::vector<int> widths{-4, 12, 40, 8, registerForm ? 9 : 3, registerForm ? 6 : 3, 16};
  const int width = totalWidth(widths);
  output::GroupedReport r;
  r.source = [plan, lp](bool first, RecordValues&) {
    if (first) plan->goTop();
    else plan->skip();
    if (plan->eof()) return false;
    ++*lp;
    return true;
  };
  // Captures by value: the table pointer, the field positions and the shared count are copied, so
  // the closure does not refer to this function's locals.
  r.detail = [=](const Value&, RecordValues&) {
    const std::string kind = trimmed(*plan, typ);
    const bool off = eval::upper(trimmed(*plan, pozab)) == "T";
    return columns(widths, {number(*lp), trimmed(*plan, konto), trimmed(*plan, nazwa), trimmed(*plan, skrot),
                            kind.empty() ? "" : registerForm ? "Rozrach." : "(" + kind + ")",
                            !off ? "" : registerForm ? "Pozab." : "(P)", trimmed(*plan, strukt)});
  };
  r.levels.push_back(wholeReport([width](const Value&) { return Value(dashes(width)); }));
  // The bounds as they were typed.
  std::string range = "Zakres kont:";
  if (c.from.empty() && c.to.empty()) range += " WSZYSTKIE";
  if (!c.from.empty()) range += " od " + c.from;
  if (!c.to.empty()) range += " do " + c.to;
  std::vector<Value> titles{Value("Syntetyczny plan kont"), Value(range)};
  if (!c.group.empty()) titles.emplace_back("Grupa kont: " + c.group);
  r.titles = [titles](RecordValues&) { return lines(titles); };
  r.columnHeader = headedColumns(
      widths, {{"LP", "Konto", "Nazwa konta", "Skrót"_cp, registerForm ? "Typ konta" : "", "", "Struktura"}}, width);
  r.width = width;
  xbase::Area::Scan scan(*plan);
  return runGrouped(r, preview);
}

void DRUK_WYDSPL() {
  eval::ProcFrame frame("DRUK_WYDSPL");
  // Set up before the plan is opened, so the tables are closed whether the opening fails, the form
  // is left or the printout ends normally.
  os::ScopeGuard closeAll([] { data::DBCLOSEANY(); });
  ui::RAMA0(Value("SZCZEGÓŁOWY PLAN KONT"_cp), Value());
  if (!data::OPENDEFP()) return;
  runContract([](bool preview) { return DRUKSPL(false, preview); });
}

bool POCZ_DEFKWYD() {
  eval::ProcFrame frame("POCZ_DEFKWYD");
  // The choice is counted from 1 in the order of the list; an answer other than 1 or 2 prints
  // nothing and returns false. True says that a printout was chosen, not that it produced lines.
  const int kind = ui::alert("Wybierz rodzaj wydruku:", {"Definicja planu kont", "Syntetyczny plan kont"});
  if (kind == 1) runContract([](bool preview) { return DRUKPL(preview); });
  else if (kind == 2) runContract([](bool preview) { return DRUKSPL(true, preview); });
  return kind == 1 || kind == 2;
}

// ---------------------------------------------------------------------------
// The package folders, the journal kinds, the dictionary definitions.

double DRUKPP(bool preview) {
  eval::ProcFrame frame("DRUKPP");
  xbase::Area* a = xbase::workspace().find("PP");
  // Without the table the positions are set to 0 and not used, since recordList returns before it
  // asks for a line.
  const int name = a ? a->fieldPos("NAME") : 0, path = a ? a->fieldPos("PATH") : 0, must = a ? a->fieldPos("MUST") : 0;
  return recordList(a, preview, {Value("Katalogi do paczek")}, {-4, 40, 40, 1},
                    {{"LP", "Rodzaj paczki", "Ścieżka dostępu"_cp, ""}}, [a, name, path, must](long lp) {
                      // The widths must match those passed to recordList, which uses its own copy
                      // for the headings and the total width.
                      return std::vector<Value>{columns({-4, 40, 40, 1}, {number(lp), trimmed(*a, name),
                                                                          trimmed(*a, path), field(*a, must)})};
                    });
}

double DRUKDZ(bool preview) {
  eval::ProcFrame frame("DRUKDZ");
  // A missing table is left to recordList, which tells the user and returns 0.
  xbase::Area* a = xbase::workspace().find("RDZN");
  const int code = a ? a->fieldPos("DZIENNIK") : 0, name = a ? a->fieldPos("NAZWAD") : 0,
            users = a ? a->fieldPos("UZYTK") : 0;
  const std::vector<int> widths{-4, 6, 20, 45};
  return recordList(a, preview, {Value("Rodzaje dzienników"_cp)}, widths,
                    {{"LP", "Rodzaj", "Nazwa dziennika", "Numery uprawnionych Użytkowników"_cp}},
                    [a, code, name, users, widths](long lp) {
                      return std::vector<Value>{
                          columns(widths, {number(lp), trimmed(*a, code), trimmed(*a, name), trimmed(*a, users)})};
                    });
}

double DRUKSLDEF(bool preview) {
  eval::ProcFrame frame("DRUKSLDEF");
  xbase::Area* a = xbase::workspace().find("SLOWDEF");
  const std::vector<int> widths{-4, 8, 40, -2, 30, -2};
  // The second row of headings belongs to the numbered lines that follow a dictionary's own line.
  return recordList(a, preview, {Value("Definicje Słowników"_cp)}, widths,
                    {{"LP", "Symbol", "Nazwa słownika"_cp, "", "Nagłówek subkonta"_cp, "Dł"_cp},
                     {"", "", "", "Nr", "Nazwa opisująca subkonto"_cp, ""}},
                    [a, widths](long lp) {
                      // A length that is not a number prints as an empty cell.
                      const Value length = a->get("DLUG");
                      std::vector<Value> out{columns(
                          widths, {number(lp), trimmed(*a, a->fieldPos("SLOWNIK")), trimmed(*a, a->fieldPos("NAZWAS")),
                                   "", trimmed(*a, a->fieldPos("NAZSUB")),
                                   length.isNumber() ? number(long(length.number())) : ""})};
                      // At most five numbered headings, NAGL1 to NAGL5, ending at the first blank
                      // one: with NAGL3 blank, two lines are printed even if NAGL4 is filled.
                      for (int n = 1; n <= 5; ++n) {
                        const std::string heading = trimmed(*a, a->fieldPos("NAGL" + std::to_string(n)));
                        if (heading.empty()) break;
                        out.push_back(columns(widths, {"", "", "", std::to_string(n), heading, ""}));
                      }
                      return out;
                    });
}

// ---------------------------------------------------------------------------
// The group and range line of a statement.

std::string rangeHeaderText() {
  // The group and bounds come from the evaluator's variables, not from the form's range as in the
  // printouts above. When none of the three is set the result is empty, which WZAKRES takes as
  // nothing to print.
  const std::string group = text::trim(textVar("S_GRUP"));
  const std::string from = text::trim(textVar("S_ZAK_OD"));
  const std::string to = text::trim(textVar("S_ZAK_DO"));
  std::string out;
  if (!group.empty()) {
    // The group's name: the plan's (or else the chart's) name of the group up
    // to its first "?".
    const std::string prefix = group.substr(0, group.find('?'));
    std::string name;
    // The plan is asked first and the chart only if the name is still empty. ChartNames is a
    // temporary here, so its result is copied into name before it goes away. A group that begins
    // with "?" has an empty prefix and so no name.
    for (const char* alias : {"DEFPLK", "KSO"})
      if (name.empty())
        if (xbase::Area* a = xbase::workspace().find(alias)) name = ChartNames(a)(prefix);
    out = "Grupa kont:" + group + " - " + name + "  ";
  }
  if (!from.empty() || !to.empty()) {
    out += "Zakres ";
    if (!from.empty()) out += "od:" + from + " ";
    if (!to.empty()) out += "do:" + to;
  }
  return out;
}

void WZAKRES(int width) {
  // With nothing to print, LW stays as it is and the caller's next line takes this row.
  const std::string line = rangeHeaderText();
  if (line.empty()) return;
  std::optional<Value> lw = eval::varValue("LW");
  // A missing or non-numeric LW counts as row 0.
  const int row = lw && lw->isNumber() ? int(lw->number()) : 0;
  output::WINDEVPOS(row, 0);
  output::WINDEVOUT(Value("|"));
  output::WINDEVPOS(row, 1);
  output::WINDEVOUT(Value(line));
  // The right bar goes into the last column of the width, but not further left than column 1, so
  // it does not fall on the left bar.
  output::WINDEVPOS(row, std::max(width - 1, 1));
  output::WINDEVOUT(Value("|"));
  output::WINDEVPOS(row + 1, 0);
  output::WINDEVOUT(Value(dashes(width)));
  // Moves the caller's row past the two lines written: from LW 5 the text is on row 5, the dashes
  // are on row 6 and LW becomes 7.
  eval::varSet("LW", Value(double(row + 2), -1, 0));
}

namespace {

constexpr eval::FnRow kRegisterPrintFunctions[] = {
    {"WYD_PK", eval::typed<&WYD_PK>},       {"DRUKKS", eval::typed<&DRUKKS>},
    {"DRUKKO", eval::typed<&DRUKKO>},       {"DRUKBO", eval::typed<&DRUKBO>},
    {"DRUKPB", eval::typed<&DRUKPB>},       {"POCZ_DEFKWYD", eval::typed<&POCZ_DEFKWYD>},
    {"DRUKPL", eval::typed<&DRUKPL>},       {"DRUK_WYDSPL", eval::typed<&DRUK_WYDSPL>},
    {"DRUKSPL", eval::typed<&DRUKSPL>},     {"DRUKPP", eval::typed<&DRUKPP>},
    {"DRUKDZ", eval::typed<&DRUKDZ>},       {"DRUKSLDEF", eval::typed<&DRUKSLDEF>},
    {"WZAKRES", eval::typed<&WZAKRES>},
};

}  // namespace

void registerRegisterPrintFunctions() {
  eval::registerFunctions(kRegisterPrintFunctions);
  // Besides being callable by name, the choice of plan printouts is set as a function pointer in
  // the session's reporting hooks.
  session::reporting().printPlan = &POCZ_DEFKWYD;
}

}  // namespace zux::reports
