/*
 * Builds four master-data printouts as grouped reports: the analytic accounts as a list or with
 * month balances, the settlement register, the detailed chart of accounts and the dictionaries.
 * Each body runs its range form first, then fills a report with callbacks for source, detail,
 * header and totals, and passes it to runGrouped. The source moves a table to its next record and
 * leaves the values derived from it in shared objects, which the detail and the sums then read.
 * Table orders, and the selected work area where a body changes it, are put back by scope objects
 * on each way out. The table at the end offers the functions by name.
 */
#include "reports/account_prints.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "accounts/entry.hpp"
#include "accounts/places.hpp"
#include "accounts/settings.hpp"
#include "accounts/structure.hpp"
#include "data/account_code.hpp"
#include "data/areas.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "output/myprint.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "reports/chart_figures.hpp"
#include "reports/document_lines.hpp"
#include "reports/kernel.hpp"
#include "reports/pickers.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "reports/settlement_balance.hpp"
#include "reports/work_index.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/lookups.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using output::RecordValues;
using xbase::Money;

// ---------------------------------------------------------------------------
// The list of analytic accounts.

double DRUKKSO1(bool trial, bool preview) {
  eval::ProcFrame frame("DRUKKSO1");
  xbase::Area* kso = xbase::workspace().find("KSO");
  SavedOrders keep(kso);
  if (!chartForm(kso)) return 0;
  const ChosenRange c = chosenRange();
  // Reads the chart's current record, so the detail describes the account on which the source has
  // just stopped.
  auto f = std::make_shared<ChartFields>(*kso);
  // The callbacks are stored in the report as copies, so the counter sits behind a shared pointer:
  // the source raises it and the detail prints that same value.
  auto number = std::make_shared<long>(0);
  const std::vector<int> widths{-4, 20, 3, 43};
  const int width = totalWidth(widths);

  output::GroupedReport r;
  // The counter goes up after a matching account is found, so accounts of other kinds leave no
  // gaps in the numbering.
  r.source = [kso, f, c, number](bool first, RecordValues&) {
    if (!nextOfKind(*kso, *f, c.kind, first)) return false;
    ++*number;
    return true;
  };
  auto shown = std::make_shared<data::ShownAccounts>();
  r.detail = [f, widths, number, shown](const Value&, RecordValues&) {
    return columns(widths, {std::to_string(*number), shown->once(f->account()), f->offBalance() ? "(P)" : "   ",
                            f->name()});
  };
  r.levels.push_back(wholeReport([width](const Value&) { return Value(dashes(width)); }));
  std::vector<Value> titles{Value("WYDRUK KONT ANALITYCZNYCH" + std::string(trial ? " - Próbne księgowanie"_cp : ""))};
  for (Value& t : listRangeTitles(c, "Zakres kont:", " WSZYSTKIE")) titles.push_back(t);
  if (!c.group.empty()) titles.emplace_back("Grupa kont: " + c.group);
  titles.emplace_back("Drukowane konta: " + kindWord(c.kind));
  r.titles = [titles](RecordValues&) { return lines(titles); };
  r.columnHeader = [widths, width](int, RecordValues&) {
    return lines({columns(widths, {"LP", "Konto", "", "Nazwa"}), Value(dashes(width))});
  };
  r.width = width;
  xbase::Area::Scan scan(*kso);
  return runGrouped(r, preview);
}

// ---------------------------------------------------------------------------
// The balances of analytic accounts.

double DRUKKSO2(bool trial, bool preview) {
  eval::ProcFrame frame("DRUKKSO2");
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!kso) return 0;
  // The month is asked before the range form. The answer "00" ends the printout with 0 records;
  // any other is kept as text for the title and as a number for the figures.
  const std::string mm = WYB_MC(lastOfferedMonth());
  if (mm == "00") return 0;
  const int month = std::atoi(mm.c_str());
  SavedOrders keep(kso);
  // Both switches start from the stored settings and are handed to the form, so their values count
  // only after chartForm has returned.
  auto printEmpty = std::make_shared<bool>(settingOn("MEMZERO"));
  auto zeroBalance = std::make_shared<bool>(settingOn("MEMSZERO"));
  if (!chartForm(kso, true, [&](Value& form, Value& specs) { W_SALDA0(form, specs, printEmpty, zeroBalance); })) return 0;
  const ChosenRange c = chosenRange();
  // Either switch alone is enough to keep accounts with a zero balance in the printout.
  const bool withZero = *printEmpty || *zeroBalance;
  auto f = std::make_shared<ChartFields>(*kso);
  struct Current {
    // Position printed in the first column; it counts accounts accepted by the source, not records
    // read.
    long number = 0;
    // The account's net balance split into its debit (wn) and credit (ma) side, written by the
    // source and read by both the detail and the sums.
    MoneyPair balance;
  };
  auto cur = std::make_shared<Current>();
  const AmountFormat money = AmountFormat::brief();
  const std::vector<int> widths{-4, 20, 3, 40, -17, -17};
  const int width = totalWidth(widths);

  output::GroupedReport r;
  r.source = [kso, f, c, cur, month, withZero](bool first, RecordValues&) {
    // Only the first pass may start from the top. After a skipped account the step is false, so
    // the loop moves on; passing first again would return to the same zero account without end.
    for (bool step = first;; step = false) {
      if (!nextOfKind(*kso, *f, c.kind, step)) return false;
      const Money b = f->figures(month).balance();
      // A zero balance counts as zero in the totals: leaving it out changes none.
      if (b.zero() && !withZero) continue;
      ++cur->number;
      cur->balance = MoneyPair::net(b);
      return true;
    }
  };
  // Adds the current account's pair to the running sums. The report and its outermost level use
  // the same function, so both build their totals from the same two amounts.
  auto add = [cur](const Value& acc, RecordValues&) {
    return addedSums(acc, std::array<Money, 2>{cur->balance.wn, cur->balance.ma});
  };
  r.accumulate = add;
  auto shown = std::make_shared<data::ShownAccounts>();
  // The texts of a line, their buffers kept from line to line.
  struct LineTexts {
    std::string number, wn, ma, line;
  };
  auto texts = std::make_shared<LineTexts>();
  r.detail = [f, widths, cur, money, shown, texts](const Value&, RecordValues&) {
    LineTexts& t = *texts;
    t.number = std::to_string(cur->number);
    const std::string& account = shown->once(f->account());
    const std::string name = f->name();
    money.put(t.wn, cur->balance.wn);
    money.put(t.ma, cur->balance.ma);
    return columns(widths, {t.number, account, f->offBalance() ? "(P)" : "   ", name, t.wn, t.ma}, t.line);
  };
  r.levels.push_back(wholeReport([widths, width, money](const Value& acc) {
    // The first four columns merge into one for the label, so three cells fill the line and the
    // two totals stand under the balance columns. The sums are read in the order they were added:
    // debit, then credit.
    std::vector<Money> s = moneySums(acc, 2);
    return lines({Value(dashes(width)), columns(spanned(widths, 4), {"RAZEM:", money(s[0]), money(s[1])}),
                  Value(dashes(width))});
  }));
  r.levels.back().accumulate = add;
  std::vector<Value> titles{Value("SALDA KONT ANALITYCZNYCH   Za miesiąc: "_cp + data::MCPRAWD(Value(mm))),
                            Value("Zakres kont:" + boundsText(c, " WSZYSTKIE"))};
  // This title line appears only when a group was chosen or the print is of a trial posting;
  // otherwise the heading is one line shorter.
  if (!c.group.empty() || trial)
    titles.emplace_back((c.group.empty() ? std::string() : "Grupa kont: " + c.group) +
                        (trial ? "     Próbne księgowanie"_cp : std::string()));
  titles.emplace_back("Drukowane konta: " + kindWord(c.kind) + "    " + (*zeroBalance ? "Niep" : "P") +
                      "omijanie kont z zerowym saldem");
  r.titles = [titles](RecordValues&) { return lines(titles); };
  r.columnHeader = [widths, width](int, RecordValues&) {
    return lines({columns(widths, {"LP", "Konto", "", "Nazwa", "Saldo WN", "Saldo MA"}), Value(dashes(width))});
  };
  r.width = width;
  xbase::Area::Scan scan(*kso);
  return runGrouped(r, preview);
}

// ---------------------------------------------------------------------------
// The settlement register.

namespace {

// The skipper's answer for the account it passed last, per thread.
struct SkipperState {
  // The account whose answer is held, as raw field text with its padding, so it compares directly
  // with the next line's field.
  std::string account;
  // True when SALDOROZ reported that account as settled to zero; its lines are then passed over.
  bool zero = false;
};
// Survives between calls because the register is walked one call per line. A call with first set
// clears it, so an answer from an earlier run is not reused.
thread_local SkipperState t_skipper;

// Only the variable's value is trimmed and upper-cased, so the letter must be given in upper case.
// A missing variable or one that is not text gives false.
bool isNs(const char* letter) {
  std::optional<Value> v = eval::varValue("NS_R");
  return v && v->isText() && eval::upper(text::trim(v->text())) == letter;
}

}  // namespace

bool SKIPERROZL(bool first, bool skipZero) {
  xbase::Area* r = xbase::workspace().find("ROZLICZ");
  if (!r || !r->used()) return false;
  if (first) {
    t_skipper = {};
    r->goTop();
  } else {
    r->skip();
  }
  const int konto = r->fieldPos("KONTO");
  // With lines A, A, B, where A nets to zero and B does not, the balance of A is asked once, both
  // its lines are passed over, and B is asked and returned. An account that comes back later is
  // simply asked again.
  for (; !r->eof(); r->skip()) {
    if (!skipZero) return true;
    const std::string account(r->raw(konto));
    // The first flag forces the question for the opening line: a blank account there would equal
    // the cleared state and be taken as not zero without being checked.
    if (first || account != t_skipper.account) {
      t_skipper.account = account;
      t_skipper.zero = SALDOROZ(account);
      first = false;
    }
    if (!t_skipper.zero) return true;
  }
  return false;
}

double DRUKROZL(bool preview) {
  eval::ProcFrame frame("DRUKROZL");
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* r = ws.find("ROZLICZ");
  xbase::Area* kso = ws.find("KSO");
  if (!r || !kso) return 0;
  // The register becomes the selected area further down, so the caller's area is remembered here
  // and selected again on every return, a cancelled form included.
  const int caller = ws.current();
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  SavedOrders keepRegister(r);
  SavedOrders keepChart(kso);
  // From the settlements register only the settlement accounts' lines count.
  const bool settlementsOnly = isNs("E");

  Value form = Value::array({});
  Value specs = Value::array({});
  ODDOKONTA(form, specs, kChartTable, true);
  auto skipZero = std::make_shared<bool>(settingOn("MEMWYDN1"));
  W_SALDAR0(form, specs, skipZero);
  // The query expressions use FIELD->, which refers to the selected area, so the register has to
  // be selected before rangeQuery runs.
  ws.select(r->number());
  // The account group prints a header and footer at each change of account, so lines of one
  // account must lie together; for this the key expression begins with KONTO.
  if (!rangeQuery(*r, form, specs, "Konto+Identyfikator", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW"))
    return 0;
  const ChosenRange c = chosenRange();
  const bool skip = *skipZero;
  // Every line names its user by the users table's list.
  const UserList users = TWORZ_TUZYT();
  // The account header finds its chart record with a seek, which works on the active order.
  // SavedOrders puts the earlier order back at the end.
  kso->setOrder(1);
  const int balanceMonth = lastOfferedMonth();

  struct Fields {
    int konto, faktura, rrmm, nrdow, dataK, dataDow, dataOp, str, wartosc, tresc, user;
  };
  // Field positions are looked up once here, not again for each printed line.
  const Fields fl{r->fieldPos("KONTO"),   r->fieldPos("FAKTURA"), r->fieldPos("RRMM"),    r->fieldPos("NRDOW"),
                  r->fieldPos("DATA_K"),  r->fieldPos("DATA_DOW"), r->fieldPos("DATA_OP"), r->fieldPos("STR"),
                  r->fieldPos("WARTOSC"), r->fieldPos("TRESC"),   r->fieldPos("NR_UZYTK")};
  struct Line {
    Money amount;
    bool debit = false;
  };
  auto line = std::make_shared<Line>();
  // Remembers for each account whether it is a settlement account, so SPR_KR is asked once per
  // account and not once per line. It stays empty unless the print is limited to those accounts.
  auto settlement = std::make_shared<std::unordered_map<std::string, bool>>();
  const AmountFormat money = AmountFormat::full();
  const int aw = money.width();
  const int dlD = data::dlD();
  // The cell order is fixed by position: the footer writes the debit total to index 6, the credit
  // total to 7 and the balance to 8. A column inserted before them means changing those indexes
  // and the six spanned columns of the grand total.
  const std::vector<int> widths{14, 7, dlD, 8, 8, 8, -aw, -aw, 30, 10};
  const int width = totalWidth(widths);
  const std::string dashed = dashes(width);
  // A field whose position is not positive prints as an empty cell.
  auto field = [r](int pos) { return pos > 0 ? std::string(r->raw(pos)) : std::string(); };

  output::GroupedReport rep;
  // Values: 0 the account.
  rep.source = [r, fl, line, skip, settlementsOnly, settlement](bool first, RecordValues& v) {
    // As in the account balances, only the first pass may rewind. Lines of accounts that are not
    // settlement accounts are skipped here, after SKIPERROZL has dealt with zero balances.
    for (bool step = first;; step = false) {
      if (!SKIPERROZL(step, skip)) return false;
      const std::string account(r->raw(fl.konto));
      if (settlementsOnly) {
        auto at = settlement->find(account);
        if (at == settlement->end())
          at = settlement->emplace(account, accounts::SPR_KR(1, text::trim(account))).first;
        if (!at->second) continue;
      }
      line->amount = r->money(fl.wartosc);
      // The debit side is "W"; any other side is read as credit.
      line->debit = eval::upper(text::trim(std::string(r->raw(fl.str)))) == "W";
      // The key keeps the field's padding, because the header looks it up in the chart and
      // compares it with the raw chart code.
      v[0] = Value(account);
      return true;
    }
  };
  // Puts the line's amount on one side only: index 0 for debit, index 1 for credit. The report,
  // the whole and the account level all use it, so their totals rest on the same lines.
  auto add = [line](const Value& acc, RecordValues&) {
    std::vector<Money> s = moneySums(acc, 2);
    s[line->debit ? 0 : 1] += line->amount;
    return moneySumsValue(std::move(s));
  };
  rep.accumulate = add;
  rep.detail = [r, fl, field, line, widths, money, users](const Value&, RecordValues&) {
    const std::string rrmm = text::trim(field(fl.rrmm));
    // "202403" becomes "2024/03" and a blank month becomes seven spaces. The limit of 4 against
    // the text's length keeps the second substr from throwing on a shorter value: "202" gives
    // "202/".
    const std::string month = rrmm.empty() ? std::string(7, ' ') : rrmm.substr(0, 4) + "/" + rrmm.substr(std::min<std::size_t>(4, rrmm.size()));
    return columns(widths, {field(fl.faktura), month, field(fl.nrdow), dateText(*r, fl.dataK), dateText(*r, fl.dataDow),
                            dateText(*r, fl.dataOp), line->debit ? money(line->amount) : "",
                            line->debit ? "" : money(line->amount), field(fl.tresc), WEZ_IDENT(users, field(fl.user), false)});
  };
  // Pushed before the account level, so the whole report is the outer group and the accounts are
  // nested in it.
  output::GroupLevel whole = wholeReport([widths, money, dashed](const Value& acc) {
    std::vector<Money> s = moneySums(acc, 2);
    return lines({columns(spanned(widths, 6), {"RAZEM:", money(s[0]), money(s[1])}), Value(dashed)});
  });
  whole.accumulate = add;
  rep.levels.push_back(std::move(whole));
  output::GroupLevel account;
  account.key = [](const Value&, RecordValues& v) { return v[0]; };
  account.accumulate = add;
  account.header = [kso, widths, dashed, money, balanceMonth](const Value& key, RecordValues&) {
    const std::string konto = key.text();
    std::string name;
    Money balance;
    // An account missing from the chart: no name, a zero balance.
    if (kso->seek(Value(konto)) && kso->raw(kso->fieldPos("KONTO")) == std::string_view(konto)) {
      ChartFields f(*kso);
      name = f.name();
      // This balance comes from the chart for the last offered month, while the footer's is worked
      // out from the printed lines, so the two can differ.
      balance = f.figures(balanceMonth).balance();
    }
    return lines({Value("Konto " + K2S(konto) + std::string(8, ' ') + text::padRight(name, 40) + std::string(33, ' ') +
                        "Saldo: " + money(balance)),
                  Value(dashed),
                  columns(widths, {"Identyfikator", "RRRR/MM", "Nr dow.", "Data ks.", "Data dow.", "Data op.",
                                   "Wartość Wn"_cp, "Wartość Ma"_cp, "Treść"_cp, "Użytkownik"_cp}),
                  Value(dashed)});
  };
  // The account's totals under the item amounts they add up, its balance in
  // the description column.
  account.footer = [dashed, money, widths](const Value& key, const Value& acc, RecordValues&) {
    std::vector<Money> s = moneySums(acc, 2);
    std::vector<std::string> cells(widths.size());
    cells[6] = money(s[0]);
    cells[7] = money(s[1]);
    // Debit minus credit of the printed lines: totals of 150 and 100 show 50, and a surplus on the
    // credit side shows as a negative amount.
    cells[8] = "Saldo: " + money(s[0] - s[1]);
    return lines({Value(dashed), labelledColumns(widths, 0, "RAZEM KONTO:  " + text::trim(key.text()), cells),
                  Value(dashed)});
  };
  rep.levels.push_back(std::move(account));
  std::vector<Value> titles{Value("WYDRUK ROZRACHUNKÓW"_cp), Value("Zakres kont:" + boundsText(c, " wszystkie"))};
  if (!c.group.empty()) titles.emplace_back("Grupa kont: " + c.group);
  titles.emplace_back(std::string(skip ? "P" : "Niep") + "omijanie kont z zerowym saldem w rozrachunkach");
  rep.titles = [titles](RecordValues&) { return lines(titles); };
  rep.width = width;
  xbase::Area::Scan scan(*r);
  return runGrouped(rep, preview);
}

// ---------------------------------------------------------------------------
// The detailed chart of accounts.

namespace {

// A segment of an account's code: where it lies and its dictionary.
struct CodePart {
  // Counted from 1 within the account code, so it is lowered by one before it indexes a string.
  int start = 0;
  int length = 0;
  // Whether a dictionary is attached to the segment. The free tail has none, so it is described as
  // unattached.
  bool attached = false;
  // Identifier of the dictionary; empty when no named segment starts at this position.
  std::string ident;
};

// The segments of the accounts of one synthetic account, each synthetic
// account and dictionary looked up once per run.
class ChartParts {
 public:
  // The layout is worked out from the first account met with a given synthetic part and then
  // serves all others sharing it. The returned reference stays valid as more layouts are added,
  // since a std::map does not move its elements.
  const std::vector<CodePart>& of(const std::string& account) {
    const int synt = std::max(accounts::settings::MEMSYNT(), 0);
    const std::string synthetic = account.substr(0, std::min(account.size(), std::size_t(synt)));
    auto at = parts_.find(synthetic);
    if (at != parts_.end()) return at->second;
    const int length = accounts::PIS_PICT(account).length;
    std::vector<CodePart> out;
    const std::vector<accounts::Segment> named = accounts::segmentsOf(synthetic);
    for (const accounts::LayoutRow& row : accounts::ROB_SA(account, length)) {
      CodePart p{row.start, row.length, row.attached, {}};
      // Layout rows and named segments come from two sources and are matched by their starting
      // position; a row without a partner keeps an empty identifier.
      for (const accounts::Segment& s : named)
        if (s.start == row.start) p.ident = s.ident;
      out.push_back(p);
    }
    // The free tail after the last segment, up to the code's length.
    const int end = out.empty() ? synt : out.back().start + out.back().length - 1;
    if (end < length) out.push_back({end + 1, length - end, false, {}});
    return parts_.emplace(synthetic, std::move(out)).first->second;
  }
  // Whether the dictionary holds codes of that length.
  bool holdsCodes(const std::string& ident, int length) {
    // The length belongs to the key because one dictionary may hold codes of one length and none
    // of another. Only the yes or no is kept, not the list of entries.
    const std::string key = ident + "/" + std::to_string(length);
    auto at = holds_.find(key);
    if (at == holds_.end()) at = holds_.emplace(key, !accounts::TWORZ_SUB(ident, length).entries.empty()).first;
    return at->second;
  }
  // The description of a segment's code.
  std::string description(const CodePart& p, const std::string& code) {
    // A description that is missing or blank falls through to the messages below. The missing-code
    // message appears only when the dictionary has codes of that length at all; otherwise the cell
    // stays empty.
    if (p.attached && !p.ident.empty())
      if (std::optional<std::string> d = accounts::codeDescription(p.ident, code); d && !text::trim(*d).empty())
        return text::trim(*d);
    if (p.attached) return holdsCodes(p.ident, p.length) ? "Brak subkonta w słowniku "_cp + p.ident + "." : "";
    return "Słownik niepodłączony."_cp;
  }

 private:
  // Layouts by synthetic account.
  std::map<std::string, std::vector<CodePart>> parts_;
  // Answers of holdsCodes by identifier and length.
  std::map<std::string, bool> holds_;
};

}  // namespace

double detailedChart(bool trial, bool preview) {
  eval::ProcFrame frame("FKW_WYDPLK");
  (void)trial;
  xbase::Area* kso = xbase::workspace().find("KSO");
  SavedOrders keep(kso);
  if (!chartForm(kso)) return 0;
  const ChosenRange c = chosenRange();
  auto f = std::make_shared<ChartFields>(*kso);
  auto parts = std::make_shared<ChartParts>();
  const int synt = std::max(accounts::settings::MEMSYNT(), 0);
  // The parts of the account printed before, and their texts.
  struct Previous {
    // The synthetic part printed last; a different one starts a new block with a dashed line.
    std::string synthetic;
    // Segment codes of the account before, empty ones included, so that an index means the same
    // segment in both accounts.
    std::vector<std::string> codes;
  };
  auto previous = std::make_shared<Previous>();
  const std::vector<int> widths{15, 14, 56, 3, 40};
  const int width = totalWidth(widths);

  output::GroupedReport r;
  r.source = [kso, f, c](bool first, RecordValues&) { return nextOfKind(*kso, *f, c.kind, first); };
  r.detail = [f, parts, previous, widths, width, synt](const Value&, RecordValues&) {
    const std::string account(f->account());
    const std::string synthetic = account.substr(0, std::min(account.size(), std::size_t(synt)));
    const std::vector<CodePart>& segs = parts->of(account);
    std::vector<Value> out;
    // Once set, the flag stays set for the rest of the account. After 01 002, the account 01 003
    // prints only 003, while 02 002 prints both parts, because the same 002 now lies under another
    // parent.
    bool changed = synthetic != previous->synthetic;
    if (changed) {
      out.emplace_back(dashes(width));
      out.push_back(columns(widths, {synthetic, "SYNTETYKA", "", "", SKOK_NAZ(synthetic, "")}));
      previous->synthetic = synthetic;
      // Codes under another synthetic account must not count as already printed.
      previous->codes.clear();
    }
    std::vector<std::string> codes;
    std::size_t last = 0;
    for (std::size_t i = 0; i < segs.size(); ++i) {
      const CodePart& p = segs[i];
      const std::size_t at = std::size_t(std::max(p.start - 1, 0));
      // An account shorter than its layout gives empty codes for the segments it lacks; the check
      // on the start also keeps substr from throwing.
      codes.push_back(at < account.size() ? account.substr(at, std::size_t(std::max(p.length, 0))) : std::string());
      // Remembers the deepest segment that is filled, the one whose line carries the account's
      // name and its off-balance mark.
      if (!codes.back().empty()) last = i;
    }
    // Each part is printed under the one before it: the first after the
    // synthetic part and a blank, each next one blank further than the text
    // above it reaches.
    std::size_t indent = synthetic.size() + 1;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (codes[i].empty()) continue;
      const std::string shown = std::string(indent, ' ') + codes[i];
      // Moved on before the test for a change, so parts that are not printed again still take
      // their room. With a synthetic part of 3 characters the first code is indented by 4; if it
      // is 2 long, the next is indented by 7.
      indent = shown.size() + 1;
      changed = changed || i >= previous->codes.size() || previous->codes[i] != codes[i];
      if (!changed) continue;
      const bool lastPart = i == last;
      out.push_back(columns(widths, {shown, segs[i].ident, parts->description(segs[i], codes[i]),
                                     lastPart && f->offBalance() ? "(P)" : "", lastPart ? f->name() : ""}));
    }
    previous->codes = codes;
    return lines(std::move(out));
  };
  std::vector<Value> titles{Value("SZCZEGÓŁOWY PLAN KONT"_cp),
                            Value("Zakres kont:" + boundsText(c, " WSZYSTKIE", " Od ", " Do "))};
  titles.emplace_back((c.group.empty() ? std::string() : "Grupa kont: " + c.group + "   ") + "Drukowane konta: " +
                      (c.kind == "P" ? "POZABILANSOWE" : "WSZYSTKIE"));
  r.titles = [titles](RecordValues&) { return lines(titles); };
  r.columnHeader = [widths, width](int, RecordValues&) {
    return lines({columns(widths, {"Symbol konta", "Nazwa subkonta", "Nazwa fragmentu konta", "",
                                   "Nazwa konta analitycznego"}),
                  Value(std::string(std::size_t(width), '='))});
  };
  r.width = width;
  xbase::Area::Scan scan(*kso);
  return runGrouped(r, preview, "Brak danych");
}

bool FKW_WYDPLK(bool trial) {
  eval::ProcFrame frame("FKW_WYDPLK");
  // Set before any table is opened, so tables already open are closed even when a later one fails.
  os::ScopeGuard closeAll([] { data::DBCLOSEANY(); });
  ui::RAMA0(Value("SZCZEGÓŁOWY PLAN KONT"_cp), Value());
  if (!trialFolderReady(trial)) return false;
  if (!data::OPENSSPE() || !data::OPENSDEF() || !data::OPENSLOW() || !data::OPENDEFP() ||
      !data::OPENKSO(false, std::nullopt, {}, trial))
    return false;
  // The result is true once the tables are open, whatever number of records the report returns.
  runContract([trial](bool preview) { return detailedChart(trial, preview); });
  return true;
}

// ---------------------------------------------------------------------------
// The dictionaries.

bool TAB_SLOW(console::Get& field) {
  xbase::Area* defs = accounts::dictionaryDefs();
  if (!defs) return false;
  xbase::Workspace& ws = xbase::workspace();
  const int caller = ws.current();
  SavedOrders keep(defs);
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  ws.select(defs->number());
  defs->setOrder(1);
  const int ident = defs->fieldPos("IDENT"), name = defs->fieldPos("NAZWAS");
  // At least 7, the length of the column heading, so that a narrower identifier field does not
  // push the two columns out of line.
  const int w = std::max(7, int(defs->raw(ident).size()));
  ui::DbList l;
  l.bLine = Value(eval::makeBlock([defs, ident, name, w](Args&) {
    return Value(text::padRight(std::string(defs->raw(ident)), w) + " " + text::rtrim(std::string(defs->raw(name))));
  }));
  l.header = text::padRight("SŁOWNIK"_cp, w) + " Nazwa";
  l.alwaysAsk = true;
  const int taken = ui::MYDBLIST(l);
  // Any other answer from the list leaves the form field as it was.
  if (taken != 1 && taken != 2) return false;
  const Value typed = field.varGet();
  // The identifier is padded to the width of the text already in the field, so the field keeps its
  // size; the table's own width serves when the field holds no text.
  const int fieldWidth = typed.isText() ? int(typed.text().size()) : int(defs->raw(ident).size());
  field.varPut(Value(text::padRight(text::trim(std::string(defs->raw(ident))), fieldWidth)));
  field.reset();
  field.display();
  return true;
}

namespace {

// A dictionary's definition as its block in the printout shows it.
struct DictionaryBlock {
  std::string ident, name, codeHeading;
  // Their number decides how many descriptions each entry prints.
  std::vector<std::string> headings;  // of the columns in use
  int columnWidth = 30;
};

DictionaryBlock dictionaryBlock(const std::string& ident) {
  DictionaryBlock b;
  b.ident = ident;
  int columns = 1;
  if (xbase::Area* defs = xbase::workspace().find("SLOWDEF")) {
    SavedOrders keep(defs);
    defs->setOrder(1);
    // The identifier arrives trimmed, so a seek could stop at a longer one with the same
    // beginning; comparing both trimmed texts rejects it. The block then keeps the identifier with
    // no name or headings.
    if (defs->seek(Value(eval::upper(ident))) && eval::upper(text::trim(defs->get("IDENT").text())) == eval::upper(text::trim(ident))) {
      b.name = text::trim(defs->get("NAZWAS").text());
      b.codeHeading = text::trim(defs->get("NAZSUB").text());
      // The columns in use: up to the last description field named of the
      // second to the fifth, the first alone when the second names none.
      if (!text::trim(defs->get("POLE2").text()).empty())
        for (int i = 2; i <= 5; ++i)
          if (!text::trim(defs->get("POLE" + std::to_string(i)).text()).empty()) columns = i;
      for (int i = 1; i <= columns; ++i) b.headings.push_back(text::trim(defs->get("NAGL" + std::to_string(i)).text()));
    }
  }
  // One blank heading keeps the division below from dividing by zero and lets an undefined
  // dictionary still print its first description.
  if (b.headings.empty()) b.headings.emplace_back();
  // Shares out the 132 characters after the code, keeping one position behind the code and one per
  // column. With a code of 20 and four headings that is 111 / 4 = 27, less 1, so 26; a single
  // heading is held to 30.
  b.columnWidth = std::min(30, (132 - data::dlK() - 1) / int(b.headings.size()) - 1);
  return b;
}

}  // namespace

double WYDSLOW(bool preview) {
  eval::ProcFrame frame("WYDSLOW");
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* dict = ws.find("SLOWNIKI");
  if (!dict || !ws.find("SLOWDEF")) return 0;
  const int caller = ws.current();
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  SavedOrders keep(dict);
  ws.select(dict->number());
  const int identWidth = int(dict->raw(dict->fieldPos("IDENT")).size());
  // The range texts start as blanks of the identifier's full width, which gives the form fields
  // their size. They are trimmed only after the query.
  auto from = std::make_shared<std::string>(std::size_t(identWidth), ' ');
  auto to = std::make_shared<std::string>(std::size_t(identWidth), ' ');
  auto group = std::make_shared<std::string>(std::size_t(identWidth), ' ');
  auto slot = [](std::shared_ptr<std::string> s) {
    // Works as both getter and setter: a text argument is stored, and the current value is
    // returned either way.
    return eval::makeBlock([s](Args& a) {
      if (a.size() > 0 && a[0].isText()) *s = a[0].text();
      return Value(*s);
    });
  };
  eval::BlockPtr lookup = eval::makeBlock([](Args& a) {
    auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
    return Value(g && TAB_SLOW(*g));
  });
  auto field = [](int row, int col, eval::BlockPtr var, const char* name, const std::string& prompt,
                  const std::string& help, eval::BlockPtr look) {
    // The picture "@!" turns typed letters into capitals, matching the UPPER(FIELD->IDENT) the
    // specs compare with.
    ui::BGetPtr g = ui::GETNEW(row, col, std::move(var), name, "@!");
    ui::GETCARGOPREPARE(g, help, prompt, {}, nullptr, std::move(look));
    return Value(std::static_pointer_cast<eval::Object>(g));
  };
  Value form = Value::array({field(0, 0, slot(from), "OdSlow", "Zakres słowników: od "_cp, "FK_SLOW", lookup),
                              field(0, 35, slot(to), "DoSlow", "do ", {}, lookup),
                              field(1, 4, slot(group), "GrSlow", "Grupa słowników: "_cp, {}, nullptr)});
  // One spec for each form field, in the same order: the two ends of the range, then the group.
  Value specs = Value::array({scanSpec("UPPER(FIELD->IDENT)", 1, true, 1), scanSpec("UPPER(FIELD->IDENT)", 1, false, 1),
                              scanSpec("UPPER(FIELD->IDENT)", 0, false, 0)});
  if (!rangeQuery(*dict, form, specs, "Identyfikator", "UPPER(FIELD->IDENT)+FIELD->SUBKONTO")) return 0;
  const std::string f = text::trim(*from), t = text::trim(*to), g = text::trim(*group);
  const int dlK = data::dlK();
  const int ident = dict->fieldPos("IDENT"), code = dict->fieldPos("SUBKONTO");
  // Links the group header with the detail: the header fills it when a dictionary begins, and the
  // entries that follow take their column count and width from it.
  auto block = std::make_shared<DictionaryBlock>();
  const std::string equals(132, '=');

  output::GroupedReport r;
  // Values: 0 the identifier.
  r.source = [dict, ident](bool first, RecordValues& v) {
    if (first) dict->goTop();
    else dict->skip();
    if (dict->eof()) return false;
    // Upper-cased so that entries whose identifiers differ only in letter case fall under one
    // dictionary.
    v[0] = Value(eval::upper(std::string(dict->raw(ident))));
    return true;
  };
  r.detail = [dict, code, block, dlK](const Value&, RecordValues&) {
    std::vector<int> widths{dlK};
    std::vector<std::string> cells{text::trim(std::string(dict->raw(code)))};
    for (std::size_t i = 0; i < block->headings.size(); ++i) {
      widths.push_back(block->columnWidth);
      // Descriptions are cut to the column's width; a blank one gives an empty cell.
      cells.push_back(text::rtrim(dict->get("OPIS" + std::to_string(i + 1)).text()).substr(
          0, std::size_t(block->columnWidth)));
    }
    return columns(widths, cells);
  };
  output::GroupLevel dictionary;
  dictionary.key = [](const Value&, RecordValues& v) { return v[0]; };
  dictionary.header = [block, dlK](const Value& key, RecordValues&) {
    *block = dictionaryBlock(text::trim(key.text()));
    std::vector<int> widths{dlK};
    std::vector<std::string> cells{text::padRight(block->codeHeading, dlK)};
    for (const std::string& h : block->headings) {
      widths.push_back(block->columnWidth);
      cells.push_back(h);
    }
    return lines({Value(text::padRight("IDENTYF.     NAZWA SŁOWNIKA"_cp, 132)), Value(std::string(132, '=')),
                  Value(text::padRight(block->ident, dlK + 1) + block->name), Value(dashes(132)), columns(widths, cells),
                  Value(dashes(132))});
  };
  // A dictionary starts on a new page when fewer than five lines are left.
  dictionary.pageBreak = [](RecordValues&) { return Value(5.0, -1, 0); };
  dictionary.footer = [equals](const Value&, const Value&, RecordValues&) { return Value(equals); };
  r.levels.push_back(std::move(dictionary));
  std::string range = "Zakres: ";
  // Only the ends that were filled in are named: A and B give "Zakres: od A do B", and B alone
  // gives "Zakres: do B".
  if (!f.empty()) range += "od " + f;
  if (!t.empty()) range += (f.empty() ? "do " : " do ") + t;
  r.titles = [g, range](RecordValues&) {
    return lines({Value("WYDRUK SŁOWNIKÓW"_cp), Value("Grupa słowników: "_cp + g), Value(range)});
  };
  r.width = 132;
  xbase::Area::Scan scan(*dict);
  return runGrouped(r, preview);
}

bool FKW_SLOW() {
  eval::ProcFrame frame("FKW_SLOW");
  // Covers the failed opening as well: if the second table does not open, the first is still
  // closed.
  os::ScopeGuard closeAll([] { data::DBCLOSEANY(); });
  ui::RAMA0(Value("Słowniki"_cp), Value());
  if (!data::OPENSDEF() || !data::OPENSLOW()) return false;
  runContract([](bool preview) { return WYDSLOW(preview); });
  return true;
}

// ---------------------------------------------------------------------------

namespace {

// Unwraps the form field by hand, as its argument is an object. A call without one, or with an
// object of another kind, gives false and shows no list.
Value tabSlowFn(Args& a) {
  auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
  return Value(g && TAB_SLOW(*g));
}

// Callers reach these functions by the text name, so a renamed C++ function must keep its entry's
// text. Rows using typed take their parameters from the function's signature, so a changed
// signature also changes the named call.
constexpr eval::FnRow kAccountPrintFunctions[] = {
    {"DRUKKSO1", eval::typed<&DRUKKSO1>},
    {"DRUKKSO2", eval::typed<&DRUKKSO2>},
    {"DRUKROZL", eval::typed<&DRUKROZL>},
    {"SKIPERROZL", eval::typed<&SKIPERROZL>},
    {"FKW_WYDPLK", eval::typed<&FKW_WYDPLK>},
    {"FKW_SLOW", eval::typed<&FKW_SLOW>},
    {"WYDSLOW", eval::typed<&WYDSLOW>},
    {"TAB_SLOW", tabSlowFn},
};

}  // namespace

void registerAccountPrintFunctions() { eval::registerFunctions(kAccountPrintFunctions); }

}  // namespace zux::reports
