/*
 * Prints a month's turnover reconciliation account by account, with subtotals by account prefix
 * and a grand total. FKW_OBSZ opens the tables and passes FKW_OBSZ_1 to runContract; that function
 * runs the forms and fills a ReconciliationChoice, from which reconciliation() builds a grouped
 * report. The report's source steps the chart and hands over the account with its seven cells, the
 * detail adds the month's postings, and one shared function sums the cells for the groups. The
 * chart's current record is shared state: the detail reads the name and the off-balance flag from
 * where the source left it.
 */
#include "reports/reconciliation.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "data/globals.hpp"
#include "data/posting_walk.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "output/myprint.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/dbf.hpp"
#include "reports/chart_figures.hpp"
#include "reports/document_lines.hpp"
#include "reports/kernel.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection_forms.hpp"
#include "reports/work_index.hpp"
#include "ui/frame.hpp"
#include "ui/query.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using output::RecordValues;
using xbase::Money;

namespace {

// True for the two variants whose first pair of cells is the turnover before the month; the other
// two show the opening balance there. The column heading in reconciliation() uses the same test,
// so heading and figures change together.
bool earlierTurnover(ReconciliationVariant v) {
  return v == ReconciliationVariant::Earlier || v == ReconciliationVariant::EarlierCurrent;
}
// Independent of earlierTurnover(): that test picks the first pair of cells, this one decides
// whether the cumulative pair takes in the month, and the four combinations are the four variants.
bool monthInCumulative(ReconciliationVariant v) {
  return v == ReconciliationVariant::EarlierCurrent || v == ReconciliationVariant::OpeningCurrent;
}

// Worked example: opening 100 debit, earlier turnover 50 debit and 30 credit, month 20 debit and
// 60 credit. Earlier gives 50, 30, 20, 60, 150, 30, 80. EarlierCurrent turns the cumulative 150
// and 30 into 170 and 90, whose difference is then the balance of 80.
ReconciliationCells cellsOf(const ChartFields& f, ReconciliationVariant v, int month) {
  Money beforeWn, beforeMa, monthWn, monthMa;
  // Month 1 has nothing before it and the loop does not run; month 6 adds months 1 to 5. The cap
  // at 14 keeps the months asked for within 1 to 13.
  for (int m = 1; m < std::min(month, 14); ++m) {
    beforeWn += f.amount(f.monthPos(m, true));
    beforeMa += f.amount(f.monthPos(m, false));
  }
  // Month 14 has no turnover of its own: its pair keeps the initial value, while the loop above
  // has already taken in months 1 to 13.
  if (month >= 1 && month <= 13) {
    monthWn = f.amount(f.monthPos(month, true));
    monthMa = f.amount(f.monthPos(month, false));
  }
  const Money bown = f.amount(f.openingPos(true)), boma = f.amount(f.openingPos(false));
  ReconciliationCells c;
  c[0] = earlierTurnover(v) ? beforeWn : bown;
  c[1] = earlierTurnover(v) ? beforeMa : boma;
  c[2] = monthWn;
  c[3] = monthMa;
  c[4] = bown + beforeWn;
  c[5] = boma + beforeMa;
  if (monthInCumulative(v) && month < 14) {
    c[4] += monthWn;
    c[5] += monthMa;
  }
  // The balance through the month, as KSOSALDO adds it.
  c[6] = bown - boma + beforeWn - beforeMa;
  // Unlike the cumulative pair, the balance takes in the month whatever the variant is.
  if (month <= 13) c[6] += monthWn - monthMa;
  return c;
}

// A sum in its 17 columns: the standard picture's text without its lead
// blanks, so that only an amount wider than the column widens it.
std::string sumText(Money m) { return text::trim(moneyText(m)); }

std::string variantTitle(ReconciliationVariant v) {
  switch (v) {
    case ReconciliationVariant::Earlier: return "OBROTY POPRZEDNIE";
    case ReconciliationVariant::Opening: return "BO";
    case ReconciliationVariant::EarlierCurrent: return "OBROTY BIEŻĄCE"_cp;
    case ReconciliationVariant::OpeningCurrent: return "BO - bieżące"_cp;
  }
  return "";
}

}  // namespace

std::optional<ReconciliationVariant> reconciliationVariant(std::string_view code) {
  // Blanks around the code are dropped as well, so " narb " becomes "NARB". The comparison is on
  // the whole code, which keeps "NARB" from being taken for "NAR".
  const std::string c = eval::upper(text::trim(code));
  if (c == "NAR") return ReconciliationVariant::Earlier;
  if (c == "BO") return ReconciliationVariant::Opening;
  if (c == "NARB") return ReconciliationVariant::EarlierCurrent;
  if (c == "BOB") return ReconciliationVariant::OpeningCurrent;
  return std::nullopt;
}

ReconciliationCells reconciliationCells(xbase::Area& chart, ReconciliationVariant v, int month) {
  // Reads the record the chart stands on, with a new ChartFields for this call; reconciliation()
  // calls cellsOf directly and keeps one ChartFields for the whole run.
  return cellsOf(ChartFields(chart), v, month);
}

double reconciliation(const ReconciliationChoice& c, bool preview) {
  xbase::Area* kso = xbase::workspace().find("KSO");
  xbase::Area* lines_ = xbase::workspace().find("OBRMC");
  if (!kso || !lines_) return 0;
  xbase::Area& chart = *kso;
  xbase::Area& postings = *lines_;
  // The detail may have to seek on the account followed by the month, so the postings must be in
  // the order that begins with these two fields before the report starts.
  SavedOrders keepPostings(&postings);
  postings.setOrder(1);  // account + month + ...

  const int dlK = data::dlK();
  // The account column is 12 wide up to a dlK of 7 and grows with it from there: dlK 10 gives 15.
  const int first = std::max(12, dlK + 5);
  const std::vector<int> layout{first, 3, 51, -17, -17, -17, -17, -17};
  const int w = totalWidth(layout);
  const std::vector<int> accountLine{first, 3, 51};
  // Seven sums have to fit where the account line has a 51-wide name. The label takes 15 of these
  // and two 17-wide cells with a gap each take the other 36, so the remaining five amounts stay in
  // the columns of the layout above.
  const std::vector<int> sumsLine{first, 3, 15, -17, -17, -17, -17, -17, -17, -17};
  const auto fields = std::make_shared<ChartFields>(chart);
  const int konto = chart.fieldPos("KONTO"), nazwa = chart.fieldPos("NAZWA"), off = chart.fieldPos("POZABILANS");
  const LineFields lf(postings);
  const AmountFormat amount = AmountFormat::brief();
  const std::string month = data::periodDigits(c.month);
  const std::string period = data::MCNUMPRAWD(Value(month));

  output::GroupedReport r;
  // Values: 0 the account, 1 its seven cells.
  r.source = [&chart, fields, konto, off, c](bool first, RecordValues& v) {
    // The flag named first is this closure's own parameter, not the column width outside. Its
    // first call rewinds the chart; later calls step past the account handed out last, and the
    // loop then passes over accounts of the wrong kind.
    if (first) chart.goTop();
    else chart.skip();
    for (; !chart.eof(); chart.skip()) {
      // A chart without the POZABILANS field treats its accounts as balance-sheet ones: kind 'B'
      // then prints them and kind 'P' leaves none.
      const bool offBalance = off > 0 && eval::upper(text::trim(chart.get(off).text())) == "T";
      if ((c.kind == 'B' && offBalance) || (c.kind == 'P' && !offBalance)) continue;
      std::vector<Money> cells;
      // The cells are worked out once per account here and travel in v[1], so the totals at the
      // various levels add the same figures without going back to the chart.
      for (Money m : cellsOf(*fields, c.variant, c.month)) cells.push_back(m);
      v[0] = chart.get(konto);
      v[1] = moneySumsValue(std::move(cells));
      return true;
    }
    return false;
  };
  // The month's postings, read in record order and sorted by the postings'
  // index (account, month, ...) once, instead of an index walk per account.
  enum { kKonto, kMm, kNrdow, kDataDow, kFaktura, kTresc, kWartosc, kStr };
  // The names must stand in the order of the enum above, because field() and money() are asked by
  // position: kKonto is 0 for KONTO and kStr is 7 for STR, the eighth name.
  auto sorted = std::make_shared<data::SortedPostings>(
      std::vector<std::string>{"KONTO", "MM", "NRDOW", "DATA_DOW", "FAKTURA", "TRESC", "WARTOSC", "STR"});
  // 0 stands for a missing MM field and sends the report to the index walk in the detail.
  const int mmAt = lf.mm > 0 ? postings.dbf()->fields()[std::size_t(lf.mm - 1)].offset : 0;
  // The filter compares the month's digits with the bytes at MM's offset in the raw record, so
  // postings of other months are not taken into the sorted copy. When add() fails, the pointer is
  // cleared, and the detail takes that as the sign to walk the index.
  if (mmAt > 0 && sorted->add(postings, [mmAt, month](std::string_view, const char* rec) {
        return std::string_view(rec + mmAt, month.size()) == month;
      }))
    sorted->sort();
  else
    sorted.reset();
  // Builds one account's block: its own line, then a line per posting of the month. An account
  // without postings still gets its first line. The name and the flag come from the chart's
  // current record, so nothing may move the chart between the source and this call.
  r.detail = [&chart, &postings, lf, nazwa, off, accountLine, amount, month, period, sorted](const Value&,
                                                                                              RecordValues& v) {
    const std::string account = v[0].text();
    const std::string name = chart.get(nazwa).text();
    const bool offBalance = off > 0 && eval::upper(text::trim(chart.get(off).text())) == "T";
    // Shows the account in progress on the screen. Padding to a fixed width lets a short account
    // or name wipe out the rest of a longer one shown before it.
    console::say(17, 28, text::padRight(K2S(account), 40));
    console::say(18, 28, text::padRight(text::rtrim(name), 51));
    std::vector<Value> out{columns(accountLine, {K2S(account), offBalance ? "(P)" : "", name})};
    // A credit stands 18 characters to the right of a debit: the 17-wide debit column and its gap.
    const std::string blanks(18, ' ');
    auto line = [&](std::string_view nrdow, const std::string& date, std::string_view faktura, std::string_view tresc,
                    Money value, bool debit) {
      std::string l = text::padRight(std::string(nrdow), data::dlD()) + " " + text::padRight(period, 10) + "  " + date +
                      " " + std::string(faktura) + " " + std::string(tresc);
      const std::string a = amount(value);
      l += debit ? a + " " + blanks : blanks + a + " ";
      out.emplace_back(l);
    };
    if (sorted) {
      // The search key is the account followed directly by the month, so the account must stay as
      // the chart gives it: cutting its trailing blanks would move the month's digits within the
      // key.
      for (std::size_t i = sorted->lowerBound(account + month); i < sorted->size(); ++i) {
        // The lower bound may land on a later account or month when this one has no postings, so
        // the match is tested before the first line is written as well as at the end of the run.
        if (sorted->field(i, kKonto) != account || sorted->field(i, kMm) != month) break;
        const std::string_view str = sorted->field(i, kStr);
        // The first non-blank character of STR decides the side: 'W' or 'w' is a debit, and
        // anything else, a blank field included, goes to the credit column.
        const std::size_t at = str.find_first_not_of(' ');
        line(sorted->field(i, kNrdow), dateOfField(sorted->field(i, kDataDow)), sorted->field(i, kFaktura),
             sorted->field(i, kTresc), sorted->money(i, kWartosc),
             at != std::string_view::npos && (str[at] == 'W' || str[at] == 'w'));
      }
      return lines(std::move(out));
    }
    // The same lines by way of the index, used when no sorted copy could be made. The seek finds
    // the first posting, and the walk ends where the account or the month changes.
    for (bool found = postings.seek(Value(account + month)); found && !postings.eof(); postings.skip()) {
      if (rawField(postings, lf.konto) != account || rawField(postings, lf.mm) != month) break;
      line(postings.get(lf.nrdow).text(), eval::dtoc(postings.get(lf.dataDow).date()), postings.get(lf.faktura).text(),
           postings.get(lf.tresc).text(), postings.money(lf.wartosc), debitLine(postings, lf));
    }
    return lines(std::move(out));
  };
  // Used for the report and for each group level alike. Every level adds the accounts' cells
  // itself rather than the totals of the level below, so levels can be added or dropped without
  // changing the other sums.
  auto add = [](const Value& acc, RecordValues& v) {
    std::vector<Money> s = moneySums(acc, 7), cells = moneySums(v[1], 7);
    for (std::size_t i = 0; i < 7; ++i) s[i] += cells[i];
    return moneySumsValue(std::move(s));
  };
  auto sums = [sumsLine](const std::string& prefix, const Value& acc) {
    std::vector<std::string> cells{prefix, "", "RAZEM:"};
    for (Money m : moneySums(acc, 7)) cells.push_back(sumText(m));
    return columns(sumsLine, cells);
  };
  r.accumulate = add;

  output::GroupLevel whole;
  // A constant key does not change between records, so this level is one group around the whole
  // report and its footer is the grand total.
  whole.key = [](const Value&, RecordValues&) { return Value("*"); };
  whole.accumulate = add;
  whole.footer = [sums, w](const Value&, const Value& acc, RecordValues&) {
    return lines({sums("", acc), Value(std::string(std::size_t(w), '='))});
  };
  r.levels.push_back(std::move(whole));
  // One group per level, the shortest prefix outermost.
  std::vector<int> chosen;
  for (int n : c.levels)
    if (n > 0) chosen.push_back(std::min(n, dlK));
  // Levels are cut to dlK first, which can make two of them equal, and unique() drops only
  // neighbours, hence the sort. With dlK 10, the levels 12, 10, 3 and 0 become 10, 10, 3, then 3,
  // 10, 10, and finally 3 and 10.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const int n = chosen[i];
    const bool longest = i + 1 == chosen.size(), shortest = i == 0;
    output::GroupLevel level;
    // An account shorter than n gives its whole text as the key; substr from position 0 does not
    // throw.
    level.key = [n](const Value&, RecordValues& v) { return Value(v[0].text().substr(0, std::size_t(n))); };
    level.accumulate = add;
    // The innermost level prints just its sums, while the outer ones put a line with the prefix
    // and its name above them. The outermost closes with '=' and the others with '-'. A single
    // chosen level is both innermost and outermost: no name line, and a '=' rule.
    level.footer = [sums, longest, shortest, accountLine, w](const Value& key, const Value& acc, RecordValues&) {
      const std::string prefix = text::rtrim(key.text());
      std::vector<Value> out;
      if (!longest) out.push_back(columns(accountLine, {K2S(prefix), "", SKOK_NAZ(prefix, "")}));
      out.push_back(sums(K2S(prefix), acc));
      out.emplace_back(std::string(std::size_t(w), shortest ? '=' : '-'));
      return lines(std::move(out));
    };
    r.levels.push_back(std::move(level));
  }

  const std::string periodName = data::MCPRAWD(Value(month));
  r.titles = [c, periodName](RecordValues&) {
    std::vector<Value> t{Value("ROZLICZENIE OBROTÓW - "_cp + variantTitle(c.variant) + " ZA MIESIĄC "_cp + periodName)};
    std::string range = "Zakres kont:";
    if (c.from.empty() && c.to.empty()) range += " WSZYSTKIE";
    if (!c.from.empty()) range += " od " + c.from;
    if (!c.to.empty()) range += " do " + c.to;
    if (!c.group.empty()) range += "     Grupa kont: " + c.group;
    range += "     Stopnie kontroli: ";
    // Lists the levels as chosen, zeros included, not the sorted and shortened ones that the
    // groups use.
    for (std::size_t i = 0; i < c.levels.size(); ++i)
      range += (i ? ", " : "") + eval::strNumber(c.levels[i], 2, 0);
    t.emplace_back(range);
    const char* kind = c.kind == 'B' ? "BILANSOWE" : c.kind == 'P' ? "POZABILANSOWE" : "WSZYSTKIE";
    t.emplace_back("Drukowane konta: "_cp + kind + (c.trial ? "     Próbne księgowanie"_cp : std::string()));
    return lines(std::move(t));
  };
  const std::string pair = earlierTurnover(c.variant) ? "OBROTY POPRZEDNIE" : "BILANS OTWARCIA";
  r.columnHeader = [dlK, w, pair](int, RecordValues&) {
    std::string l1 = text::padRight("SYMBOL KONTA", dlK + 5) + std::string(5, ' ') + text::padRight("NAZWA KONTA", 51) +
                     "|" + text::padCentre("OBROTY MIESIĘCZNE"_cp, 35) + "|" +
                     text::padCentre("OBROTY NARASTAJĄCE Z BO"_cp, 35) + "|" + text::padCentre("SALDO", 17) + "|";
    // The pad of dlK + 61 covers the account column with its five blanks and the 51-wide name, 5 +
    // 5 + 51 past dlK, so the bar falls under the first bar of the line above.
    std::string l2 = text::padRight(text::padRight("DOWÓD"_cp, data::dlD()) +
                                        " RRRR/MM     DATA DOW IDENTYFIKATOR  TREŚĆ"_cp,
                                    dlK + 61) +
                     "|";
    l2 += dashes(w - int(l2.size())) + "|";
    // The sums line has 5 + 1 + 3 + 1 + 15 = 25 characters beyond dlK before its first amount, so
    // the heading of the first pair starts there, inside the name column of the line above.
    std::string l3 = std::string(std::size_t(dlK + 25), ' ') + "|" +
                     text::padCentre("WINIEN - " + pair + " - MA", 35) + "|";
    for (const char* s : {"WINIEN", "MA", "WINIEN", "MA"}) l3 += text::padCentre(s, 17) + "|";
    l3 += std::string(17, ' ') + "|";
    return lines({Value(l1), Value(l2), Value(l3), Value(dashes(w) + "|")});
  };
  // One more than the columns take, for the bar that closes the heading lines.
  r.width = w + 1;
  r.split = true;
  xbase::Area::Scan scan(chart);
  return runGrouped(r, preview);
}

namespace {

// The condition the query form adds: the account has an opening balance, a
// turnover in the year or a turnover in the chosen month.
const char* const kAnyAmount =
    "(!eq(KSO->BoWN,0,2) .or. !eq(KSO->BoMA,0,2) .or. !eq(KSOAllWN(),0,2) .or. !eq(KSOAllMA(),0,2) .or. "
    "!eq(KSOMiesWN(val(Memmm)+if(nMc#1,1,0)),0,2) .or. !eq(KSOMiesMA(val(Memmm)+if(nMc#1,1,0)),0,2))";

}  // namespace

// The order matters: the chart's order and the private variables are set before the query form,
// and the levels are asked after it because their limit comes from the group entered there.
// Leaving either form returns 0 and prints nothing.
double FKW_OBSZ_1(bool trial, const std::string& variantCode, bool preview) {
  eval::ProcFrame frame("FKW_OBSZ_1");
  std::optional<ReconciliationVariant> variant = reconciliationVariant(variantCode);
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!variant || !kso || !xbase::workspace().find("OBRMC")) return 0;
  SavedOrders keepChart(kso);
  kso->setOrder(kindOrder(eval::upper(text::trim(data::globals::text("MEMCZYBILA").value_or(""))) == "B" ? "B" : " "));

  // Both variables must exist before the form runs: the filter in kAnyAmount reads nMc, which
  // xBase takes as the same name as NMC, and IL is filled below just before SPRSTK0.
  eval::PrivateScope vars;
  vars.declare("NMC", Value(1.0, -1, 0));
  vars.declare("IL", Value(0.0, -1, 0));
  Value form = Value::array({});
  Value specs = Value::array({});
  ODDOKONTA(form, specs, kChartTable, false);
  WYBORMIES(form, specs, kMonthPostingsTable, true);
  ui::QueryRequest q;
  q.fields = form;
  q.descriptors = specs;
  q.captions = Value::array({Value("Numer konta")});
  q.keys = Value::array({Value("FIELD->KONTO")});
  q.mode = ui::QueryRequest::Mode::Range;
  q.area = kso->number();
  q.extraFor = kAnyAmount;
  if (!ui::SZUKAJ_OG(q)) return 0;

  ReconciliationChoice c;
  c.variant = *variant;
  c.trial = trial;
  const Value nmc = eval::varGet("NMC");
  // The same step as if(nMc#1,1,0) in kAnyAmount, so the accounts are filtered by the month that
  // is printed. With "05" in memmm, NMC 1 gives month 5 and another number gives 6.
  c.month = std::atoi(data::memmm().c_str()) + (nmc.isNumber() && nmc.number() != 1 ? 1 : 0);
  const AccountRange& range = accountRange();
  c.from = text::trim(range.from);
  c.to = text::trim(range.to);
  c.group = text::trim(range.group);
  const std::string kind = text::trim(range.kind);
  c.kind = kind.empty() ? ' ' : kind[0];
  ui::RAMA0(Value("ROZLICZENIE OBROTÓW ZA MIESIĄC "_cp + data::MCNUMPRAWD(Value(data::periodDigits(c.month)))), Value());
  // The group's length up to its first wildcard bounds the levels.
  const std::size_t wild = c.group.find('?');
  eval::varSet("IL", Value(double(wild == std::string::npos ? c.group.size() : wild), -1, 0));
  std::optional<Levels> levels = SPRSTK0();
  if (!levels) return 0;
  c.levels = *levels;
  return reconciliation(c, preview);
}

bool FKW_OBSZ(bool trial, const std::string& variant) {
  eval::ProcFrame frame("FKW_OBSZ");
  if (!trialFolderReady(trial)) return false;
  // The three tables are closed however the report ends.
  os::ScopeGuard close([] {
    for (const char* alias : {"DEFPLK", "OBRMC", "KSO"})
      if (xbase::Area* a = xbase::workspace().find(alias)) xbase::workspace().close(a->number());
  });
  // Opening stops at the first table that fails, and the guard above then closes those already
  // open.
  if (!data::OPENDEFP() || !data::OPENOM(std::nullopt, {}, dataFolder(trial)) ||
      !data::OPENKSO(false, std::nullopt, {}, trial))
    return false;
  // The count of the printout is not looked at: the result is true even when the user left the
  // form.
  runContract([trial, variant](bool preview) { return FKW_OBSZ_1(trial, variant, preview); });
  return true;
}

namespace {

bool fkwObszFn(bool trial, const std::string& variant) { return FKW_OBSZ(trial, variant); }
double fkwObsz1Fn(bool trial, const std::string& variant, bool preview) {
  return FKW_OBSZ_1(trial, variant, preview);
}

constexpr eval::FnRow kReconciliationFunctions[] = {
    {"FKW_OBSZ", eval::typed<&fkwObszFn>},
    {"FKW_OBSZ_1", eval::typed<&fkwObsz1Fn>},
};

}  // namespace

void registerReconciliationFunctions() { eval::registerFunctions(kReconciliationFunctions); }

}  // namespace zux::reports
