#include "reports/trial_balances.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "data/account_code.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/packages.hpp"
#include "output/myprint.hpp"
#include "output/nodata.hpp"
#include "output/pagesum.hpp"
#include "output/printers.hpp"
#include "output/services.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "reports/document_lines.hpp"
#include "reports/kernel.hpp"
#include "reports/pickers.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "reports/work_index.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using output::LineTemplate;
using output::PageSumWriter;
using output::RecordValues;
using output::TemplateCell;
using xbase::Money;

namespace {


// The amounts of the balance statements: the money picture of 17 characters,
// which holds the widest amount of a field exactly; a larger sum grows, never
// cut.
class Amount17 {
 public:
  // An amount with grosze always has the picture with them, a whole amount
  // too while the settings show grosze: laid into it without the picture's
  // formatting of a number. The settings stay as they are through a run.
  Amount17()
      : withGrosze_(AmountFormat::of(amountPictureFor(Money::grosze(1), 17))),
        whole_(amountPictureFor(Money::grosze(100), 17)),
        all_(whole_ == amountPictureFor(Money::grosze(1), 17)) {}
  // The amount's text in `out`, whose buffer a line of many amounts keeps.
  void put(std::string& out, Money m) const {
    if (all_ || m.grosze() % 100 != 0) withGrosze_.put(out, m);
    else out = amountIn(m, whole_);
  }
  std::string operator()(Money m) const {
    std::string out;
    put(out, m);
    return out;
  }

 private:
  AmountFormat withGrosze_;
  std::string whole_;
  bool all_;
};

std::function<std::string(Money)> amount17() {
  return [format = std::make_shared<const Amount17>()](Money m) { return (*format)(m); };
}

// The cumulative turnover of a form: the short form always with the opening
// balance, the full form and the analytic statement with it when MEMNARBO is
// on, the closing balance never.
MoneyPair cumulativeOf(const AccountFigures& a, bool withOpening) {
  return withOpening ? a.opening + a.cumulative() : a.cumulative();
}

std::string cumulativeHeading(bool withOpening) {
  return withOpening ? "OBROTY NARASTAJĄCE Z BO"_cp : "OBROTY NARASTAJĄCE BEZ BO"_cp;
}

// The name cut at its last blank within its first 20 characters.
void splitName(const std::string& name, std::string& first, std::string& rest) {
  if (name.size() <= 20) {
    first = name;
    rest.clear();
    return;
  }
  std::size_t cut = name.rfind(' ', 20);
  if (cut == std::string::npos || cut == 0) cut = 20;
  first = text::rtrim(name.substr(0, cut));
  rest = text::trim(name.substr(cut));
}

// The titles' lines the balance statements share.
std::string printedKindsLine(const std::string& kind, bool printEmpty, bool zeroBalance) {
  return "Drukowane konta: " + std::string(kind == "P" ? "POZABILANSOWE" : "WSZYSTKIE") + "    " +
         (printEmpty ? "Niep" : "P") + "omijanie kont z zerowym saldem, obrotami i BO, " +
         (zeroBalance ? "nie" : "") + "pomijanie kont z zerowym saldem";
}
std::string rangeLine(const ChosenRange& c, bool trial) {
  std::string out = "Zakres kont:";
  if (c.from.empty() && c.to.empty()) out += " WSZYSTKIE";
  if (!c.from.empty()) out += " od " + accountShown(c.from);
  if (!c.to.empty()) out += " do " + accountShown(c.to);
  if (!c.group.empty()) out += "  Grupa kont: " + c.group;
  if (trial) out += "   Próbne księgowanie"_cp;
  return out;
}

// The month of a balance statement: chosen up to the last month offered;
// nothing for "00".
std::optional<int> chosenMonth() {
  const std::string mm = WYB_MC(lastOfferedMonth());
  if (mm == "00") return std::nullopt;
  return std::atoi(mm.c_str());
}

std::string periodName(int month) {
  char mm[4];
  std::snprintf(mm, sizeof mm, "%02d", clampedMonth(month));
  return data::MCPRAWD(Value(mm));
}

}  // namespace

// ---------------------------------------------------------------------------
// The walk of the prefix statement.

PrefixWalk::PrefixWalk(xbase::Area& kso, const StatementChoice& c) : kso_(kso), f_(kso), c_(c) {}

bool PrefixWalk::gather(PrefixLine& line, const std::function<bool()>& escape) {
  const std::string account(f_.account());
  const std::size_t level = std::size_t(std::max(c_.level, 1));
  line = PrefixLine{};
  line.prefix = account.substr(0, std::min(level, account.size()));
  // A prefix that is a whole account is named as the chart names it, a
  // shorter one as the plan of accounts does.
  line.name = text::rtrim(account).size() <= level ? f_.name() : SKOK_NAZ(line.prefix, "");
  splitName(line.name, line.name1, line.name2);
  const bool full = c_.form == StatementForm::Short || (c_.form == StatementForm::Full && c_.openingInCumulative);
  for (; !kso_.eof(); kso_.skip()) {
    const std::string_view a = f_.account();
    if (a.size() < line.prefix.size() || a.compare(0, line.prefix.size(), line.prefix) != 0) break;
    if (console::isOpen() && console::nextKey() == console::K_ESC && escape && !escape()) {
      stopped_ = true;
      return false;
    }
    if (!ofKind(c_.kind, f_.offBalance())) continue;
    const AccountFigures fig = f_.figures(c_.month);
    line.opening += fig.opening;
    line.month += fig.month;
    line.cumulative += cumulativeOf(fig, full);
    const Money b = fig.balance();
    line.balances += MoneyPair::net(b);
  }
  // Every account of a prefix counts where its prefix's final net balance
  // puts it, so the zero-balance sums and the printed lines add up to the
  // totals.
  MoneyPair* to = line.net().zero() ? totals_.zero : totals_.nonZero;
  to[0] += line.opening;
  to[1] += line.month;
  to[2] += line.cumulative;
  totals_.balances += line.balances;
  return true;
}

bool PrefixWalk::next(PrefixLine& line, const std::function<bool()>& escape) {
  if (stopped_) return false;
  if (!started_) {
    started_ = true;
    kso_.goTop();
  }
  for (;;) {
    while (!kso_.eof() && !ofKind(c_.kind, f_.offBalance())) kso_.skip();
    if (kso_.eof()) return false;
    if (!gather(line, escape)) return false;
    const bool printed = c_.printEmpty || (!line.allZero() && (c_.zeroBalance || !line.net().zero()));
    if (!printed) continue;
    line.number = ++printed_;
    return true;
  }
}

// ---------------------------------------------------------------------------
// The prefix statement.

namespace {

// The page-sum writer over items given one at a time by the walk, so that an
// Esc pressed while a prefix gathers its accounts gets the writer's question:
// stopping ends the run as the writer ends an interrupted one (no page with a
// gathered part, no totals, no end line) and leaves the interruption line.
class StatementWriter : public PageSumWriter {
 public:
  StatementWriter()
      : PageSumWriter([](PageSumWriter& w, const Value& item) {
          if (!item.isNil() && console::isOpen() && console::nextKey() == console::K_ESC)
            static_cast<StatementWriter&>(w).escPressed();
        }) {}

  // Asks whether to stop; false when the run is interrupted.
  bool escPressed() {
    checkEsc();
    if (!CONTINUE) interrupted_ = true;
    return CONTINUE;
  }

  void run(const std::function<bool()>& next) {
    if (!PROLOGUE()) {
      EPILOGUE();
      return;
    }
    try {
      while (CONTINUE && next()) {
        ++count_;
        COLLECT(Value(double(count_), -1, 0));
      }
      const bool empty = count_ == 0 && CONTINUE;
      EPILOGUE();
      if (empty && ISEMPTY > 127) output::tellNoData("Brak danych do wydruku.");
    } catch (...) {
      CONTINUE = false;
      EPILOGUE();
      throw;
    }
    if (interrupted_ && !output::exportPresent()) {
      const std::string nl = output::PRNPARGET(5);
      output::Device back = output::setDevice(output::Device::Printer);
      os::ScopeGuard screen([back] { output::setDevice(back); });
      output::WINDEVOUT(Value(nl + "PRZERWANO RAPORT   dnia " + eval::dtoc(output::now().date) + nl));
    }
  }

 private:
  bool interrupted_ = false;
};

TemplateCell text(std::function<std::string()> fn) {
  return TemplateCell::callback([fn = std::move(fn)](PageSumWriter&) { return Value(fn()); });
}
LineTemplate texts(const std::vector<int>& widths, const std::vector<std::string>& cells) {
  LineTemplate t;
  t.widths = widths;
  for (const std::string& c : cells) t.columns.push_back(TemplateCell::constant(c));
  return t;
}

}  // namespace

double DR_SYNT(bool trial, const std::string& formText, bool preview) {
  eval::ProcFrame frame("DR_SYNT");
  std::string letter = eval::upper(text::trim(formText));
  const bool yearClose = letter == "K";
  if (yearClose) letter = "Z";
  if (letter != "O" && letter != "S" && letter != "Z") return 0;
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!kso) return 0;
  StatementChoice c;
  c.form = letter == "O" ? StatementForm::Full : letter == "S" ? StatementForm::Short : StatementForm::Closing;
  if (yearClose) {
    c.month = bookMonth();
  } else {
    std::optional<int> m = chosenMonth();
    if (!m) return 0;
    c.month = *m;
  }
  SavedOrders keep(kso);
  chartOrderBySetting(*kso);
  Value form = Value::array({});
  Value specs = Value::array({});
  ODDOKONTA(form, specs, kChartTable, false);
  auto printEmpty = std::make_shared<bool>(settingOn("MEMZERO"));
  auto zeroBalance = std::make_shared<bool>(settingOn("MEMSZERO"));
  W_SALDA0(form, specs, printEmpty, zeroBalance);
  // "Podaj poziom kontroli: ": the prefix length, 3 unless changed; the
  // look-up key puts 3 back.
  auto level = std::make_shared<int>(3);
  const int dlK = data::dlK();
  ui::BGetPtr g = ui::GETNEW(rowBelow(form), 4, eval::makeBlock([level](Args& a) {
                               if (a.size() > 0 && a[0].isNumber()) *level = int(a[0].number());
                               return Value(double(*level), 2, 0);
                             }),
                             "pozkon", "99");
  ui::GETCARGOPREPARE(g, {}, "Podaj poziom kontroli: ", {}, nullptr, eval::makeBlock([level](Args& a) {
                        *level = 3;
                        if (a.size() > 0)
                          if (auto field = a[0].as<console::Get>()) {
                            field->reset();
                            field->display();
                          }
                        return Value(true);
                      }));
  g->postBlock = eval::makeBlock([level, dlK](Args&) {
    if (*level >= 1 && *level <= dlK) return Value(true);
    ui::alert("Błędnie podane stopnie kontroli!"_cp);
    return Value(false);
  });
  form.array()->items.push_back(Value(std::static_pointer_cast<eval::Object>(g)));
  specs.array()->items.push_back(Value());
  if (!chartQuery(form, specs)) return 0;
  if (*level < 1 || *level > dlK) return 0;
  const ChosenRange range = chosenRange();
  c.level = *level;
  c.kind = range.kind;
  c.printEmpty = *printEmpty;
  c.zeroBalance = *zeroBalance || *printEmpty;
  c.openingInCumulative = settingOn("MEMNARBO");
  const bool suma = !settingOn("MEMWYDK3");

  auto walk = std::make_shared<PrefixWalk>(*kso, c);
  auto cur = std::make_shared<PrefixLine>();
  const auto money = amount17();
  const int konto = c.level + 5;
  const int w = (c.form == StatementForm::Full ? 190 : c.form == StatementForm::Short ? 129 : 152) + c.level + 5;
  auto writer = std::make_shared<StatementWriter>();
  writer->NAME = c.form == StatementForm::Full    ? "OBROTY I SALDA DLA KONT SYNTETYCZNYCH - PEŁNE"_cp
                 : c.form == StatementForm::Short ? "OBROTY I SALDA DLA KONT SYNTETYCZNYCH - SKRÓCONE"_cp
                                                  : "BILANS ZAMKNIĘCIA DLA KONT SYNTETYCZNYCH"_cp;
  writer->ISPAGESUM = true;
  writer->ISEMPTY = 255;
  if (suma) writer->TEXTSUM = {"Salda strony", "Salda z przeniesienia", "Salda do przeniesienia"};

  // The titles.
  std::string first = c.form == StatementForm::Full  ? "Z E S T A W I E N I E   O B R O T Ó W   I    S A L D - PEŁNE"_cp
                      : c.form == StatementForm::Short ? "Z E S T A W I E N I E   O B R O T Ó W   I    S A L D - SKRÓCONE"_cp
                                                       : "B I L A N S   Z A M K N I Ę C I A "_cp;
  first += " za miesiąc "_cp + periodName(c.month) + "    ";
  if (c.form != StatementForm::Closing)
    first += c.level == 1    ? "DLA ZESPOŁU KONT"_cp
             : c.level <= 3  ? "DLA KONT SYNTETYCZNYCH"
             : c.level < dlK ? "DLA KONT SUBANALITYCZNYCH"
                             : "DLA KONT ANALITYCZNYCH";
  writer->RHEADER(output::textTemplate(text::rtrim(first)), 1);
  writer->RHEADER(output::textTemplate(printedKindsLine(c.kind, c.printEmpty, c.zeroBalance)), 2);
  writer->RHEADER(output::textTemplate(rangeLine(range, trial)), 3);

  // The pairs of a line: each a pair of amount cells summed at the page foot.
  std::vector<int> widths;
  std::vector<TemplateCell> cells;
  int slot = 0;
  auto pair = [&](std::function<MoneyPair()> of) {
    widths.insert(widths.end(), {-17, -17});
    cells.push_back(TemplateCell::money([of](PageSumWriter&) { return of().wn; }, money, ++slot));
    cells.push_back(TemplateCell::money([of](PageSumWriter&) { return of().ma; }, money, ++slot));
  };
  auto lp = [cur] { return eval::strNumber(double(cur->number), 4, 0); };
  auto prefix = [cur] { return accountShown(cur->prefix); };
  std::vector<std::string> headings;
  std::vector<int> headingWidths;
  const std::string cum = c.form == StatementForm::Closing ? "OBROTY OD POCZĄTKU ROKU"_cp
                          : c.form == StatementForm::Short ? cumulativeHeading(true)
                                                           : cumulativeHeading(c.openingInCumulative);
  if (c.form == StatementForm::Short) {
    widths = {konto, 20};
    cells = {text(prefix), text([cur] { return cur->name1; })};
    headings = {"KONTO", "NAZWA"};
    headingWidths = {konto, 20};
  } else {
    const int nameWidth = c.form == StatementForm::Full ? 40 : 38;
    widths = {-4, konto, nameWidth};
    cells = {text(lp), text(prefix), text([cur] { return cur->name; })};
    headings = {"LP", "KONTO", "NAZWA"};
    headingWidths = {-4, konto, nameWidth};
  }
  const std::size_t lead = widths.size();
  if (c.form != StatementForm::Short) {
    pair([cur] { return cur->opening; });
    headings.push_back(text::padCentre("BILANS OTWARCIA", 35));
  }
  if (c.form != StatementForm::Closing) {
    pair([cur] { return cur->month; });
    headings.push_back(text::padCentre("OBROTY MIESIĘCZNE"_cp, 35));
  }
  pair([cur] { return cur->cumulative; });
  headings.push_back(text::padCentre(cum, 35));
  pair([cur] { return MoneyPair::net(cur->net()); });
  headings.push_back(text::padCentre("SALDO", 35));
  const std::size_t pairs = (widths.size() - lead) / 2;
  for (std::size_t i = 0; i < pairs; ++i) headingWidths.push_back(35);
  writer->ADDLINE(LineTemplate{cells, widths});
  // The short form's second line: the rest of the name.
  if (c.form == StatementForm::Short)
    writer->ADDLINE(LineTemplate{{TemplateCell::constant(""), text([cur] { return cur->name2; })}, {konto, 20}});
  if (suma) {
    LineTemplate sums;
    sums.widths = widths;
    for (std::size_t i = 0; i < lead; ++i)
      sums.columns.push_back(TemplateCell::constant(i + 1 == lead ? "SUMA SALD:" : ""));
    for (std::size_t i = 0; i + 1 < pairs; ++i) {
      sums.columns.push_back(TemplateCell::constant(""));
      sums.columns.push_back(TemplateCell::constant(""));
    }
    sums.columns.push_back(TemplateCell::money([cur](PageSumWriter&) { return cur->balances.wn; }, money, ++slot));
    sums.columns.push_back(TemplateCell::money([cur](PageSumWriter&) { return cur->balances.ma; }, money, ++slot));
    writer->ADDLINE(sums);
  }
  writer->ADDPHEADER(texts(headingWidths, headings));
  {
    std::vector<std::string> sides(lead, "");
    for (std::size_t i = 0; i < pairs; ++i) sides.insert(sides.end(), {"WINIEN", "MA"});
    writer->ADDPHEADER(texts(widths, sides));
  }
  writer->ADDPHEADER(output::textTemplate(dashes(w)));

  // The report footer: the zero-balance sums (unless printed), the whole
  // firm's and the sums of the balances.
  const int label = totalWidth(std::vector<int>(widths.begin(), widths.begin() + long(lead)));
  // A footer line: the caption, then the pairs given (a blank pair where none is).
  // Which pairs a line has is known before the walk; their sums after it.
  using Pairs = std::vector<std::optional<MoneyPair>>;
  auto footer = [&](const std::string& caption, std::function<Pairs()> of) {
    LineTemplate t;
    t.widths = {label};
    t.columns = {TemplateCell::constant(caption)};
    const Pairs shape = of();
    for (std::size_t i = 0; i < pairs; ++i)
      for (int side = 0; side < 2; ++side) {
        t.widths.push_back(-17);
        if (i >= shape.size() || !shape[i]) {
          t.columns.push_back(TemplateCell::constant(""));
          continue;
        }
        t.columns.push_back(TemplateCell::money(
            [of, i, side](PageSumWriter&) {
              const MoneyPair p = *of()[i];
              return side == 0 ? p.wn : p.ma;
            },
            money));
      }
    return t;
  };
  // Opening, month and cumulative pairs as the form has them, then the balance.
  auto formPairs = [c](const MoneyPair (&s)[3], std::optional<MoneyPair> balance) {
    Pairs v;
    if (c.form != StatementForm::Short) v.push_back(s[0]);
    if (c.form != StatementForm::Closing) v.push_back(s[1]);
    v.push_back(s[2]);
    v.push_back(balance);
    return v;
  };
  if (!c.zeroBalance) {
    writer->ADDRFOOTER(output::textTemplate(dashes(w)));
    writer->ADDRFOOTER(footer("OGÓŁEM KONTA Z ZEROWYM SALDEM: "_cp,
                              [walk, formPairs] { return formPairs(walk->totals().zero, std::nullopt); }));
  }
  writer->ADDRFOOTER(output::textTemplate(dashes(w)));
  writer->ADDRFOOTER(footer("OGÓŁEM PRZEDSIĘBIORSTWO: "_cp, [walk, formPairs] {
    const StatementTotals& t = walk->totals();
    const MoneyPair all[3] = {t.nonZero[0] + t.zero[0], t.nonZero[1] + t.zero[1], t.nonZero[2] + t.zero[2]};
    return formPairs(all, MoneyPair::net(t.balances.wn - t.balances.ma));
  }));
  writer->ADDRFOOTER(footer("OGÓŁEM SUMA SALD: "_cp, [walk, pairs] {
    Pairs v(pairs);
    v.back() = walk->totals().balances;
    return v;
  }));
  writer->ADDRFOOTER(output::textTemplate(std::string(std::size_t(w), '=')));

  Value body(eval::makeBlock([writer, walk, cur](Args&) {
    StatementWriter* w = writer.get();
    w->run([w, walk, cur] { return walk->next(*cur, [w] { return w->escPressed(); }); });
    return Value(double(w->RECCOUNT()), -1, 0);
  }));
  xbase::Area::Scan scan(*kso);
  return registers::CALLPRINT(body, preview, Value());
}

bool DRUKSYNT(bool trial, const std::string& form) {
  eval::ProcFrame frame("DRUKSYNT");
  if (!trialFolderReady(trial)) return false;
  os::ScopeGuard close([] {
    data::TAVOCLOSE("KSO");
    data::TAVOCLOSE("DEFPLK");
  });
  if (!data::OPENDEFP() || !data::OPENKSO(false, std::nullopt, {}, trial)) return false;
  runContract([trial, form](bool preview) { return DR_SYNT(trial, form, preview); });
  return true;
}

// ---------------------------------------------------------------------------
// The analytic statement.

namespace {

// Whether the opening balance, the month's turnover or the turnover of the
// months before it is not nought. The first two are fields of their own, so a
// field not nought answers at once; the months before count only as their
// sums, which may come back to nought.
bool hasFigures(const ChartFields& chart, int month) {
  const int mm = clampedMonth(month);
  for (int pos : {chart.openingPos(true), chart.openingPos(false), chart.monthPos(mm, true), chart.monthPos(mm, false)})
    if (!chart.amount(pos).zero()) return true;
  MoneyPair before;
  for (int m = 1; m < mm; ++m) before += {chart.amount(chart.monthPos(m, true)), chart.amount(chart.monthPos(m, false))};
  return !before.zero();
}

}  // namespace

bool BEZSTZER(const std::string& month, bool printEmpty) {
  if (printEmpty) return true;
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* a = ws.used(ws.current()) && ws.area().fieldPos("BOWN") ? &ws.area() : ws.find("KSO");
  if (!a) return false;
  return hasFigures(ChartFields::of(*a), std::atoi(text::trim(month).c_str()));
}

namespace {

// BEZSTZER(month, nMemZero) as the query form over the chart walks it: the
// variable read and the chart's fields found once, each record answered from
// its amounts. Empty (the text evaluated instead) where the function would read
// another area or the variable is not what it takes.
ExtraCheck noZeroAccounts(int month) {
  return [month](xbase::Area& area) -> std::function<bool()> {
    xbase::Workspace& ws = xbase::workspace();
    if (!ws.used(ws.current()) || &ws.area() != &area || area.fieldPos("BOWN") <= 0) return {};
    if (area.fieldPos("NMEMZERO") > 0) return {};
    const std::optional<Value> printEmpty = eval::varValue("NMEMZERO");
    if (!printEmpty || !printEmpty->isLogical()) return {};
    if (printEmpty->logical()) return [] { return true; };
    return [chart = ChartFields(area), month] { return hasFigures(chart, month); };
  };
}

}  // namespace

namespace {

// The sums of a group of the analytic statement, in grosze: opening, month and
// cumulative pairs of the accounts with a balance and, apart, of those
// without, then the sums of the debit and of the credit balances.
enum AnalyticSum { kNonZero = 0, kZero = 6, kBalances = 12, kAnalyticSums = 14 };

}  // namespace

double DR_ANAL(bool trial, bool preview) {
  eval::ProcFrame frame("DR_ANAL");
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!kso) return 0;
  const std::optional<int> chosen = chosenMonth();
  if (!chosen) return 0;
  const int month = *chosen;
  char mm[4];
  std::snprintf(mm, sizeof mm, "%02d", clampedMonth(month));
  SavedOrders keep(kso);
  chartOrderBySetting(*kso);
  auto printEmpty = std::make_shared<bool>(settingOn("MEMZERO"));
  auto zeroBalance = std::make_shared<bool>(settingOn("MEMSZERO"));
  eval::PrivateScope vars;
  vars.declare("NMEMZERO", Value(*printEmpty));
  vars.declare("IL", Value(0.0, -1, 0));
  Value form = Value::array({});
  Value specs = Value::array({});
  ODDOKONTA(form, specs, kChartTable, false);
  W_SALDA0(form, specs, printEmpty, zeroBalance);
  if (!chartQuery(form, specs, "BezStZer(\"" + std::string(mm) + "\",nMemZero)", noZeroAccounts(std::atoi(mm))))
    return 0;
  const ChosenRange range = chosenRange();
  // The group's length up to its first "?" bounds the control levels.
  eval::varSet("IL", Value(double(range.group.substr(0, range.group.find('?')).size()), -1, 0));
  bool names = true;
  std::optional<Levels> levels = SPRSTK0(&names);
  if (!levels) return 0;
  const int dlK = data::dlK();
  const bool zeroPrinted = *zeroBalance || *printEmpty;
  const bool withOpening = settingOn("MEMNARBO");
  const bool suma = !settingOn("MEMWYDK3");
  // The statement of the analytic accounts prints them whatever the control
  // levels: the levels add the subtotals of their prefixes.
  std::set<int> groupLengths;
  for (int l : *levels)
    if (l > 0 && l < dlK) groupLengths.insert(l);

  auto f = std::make_shared<ChartFields>(*kso);
  struct Current {
    AccountFigures fig;
    MoneyPair cumulative;
    Money balance;
    long number = 0;
  };
  auto cur = std::make_shared<Current>();
  // Account lines printed since the last footer: the first footer after them
  // begins with a dashed line.
  auto afterLines = std::make_shared<bool>(false);
  const auto money = amount17();
  // The texts of an account line, their buffers kept from line to line.
  struct LineTexts {
    Amount17 money;
    std::array<std::string, 8> amounts;
    std::string number, line;
  };
  auto texts = std::make_shared<LineTexts>();
  const std::vector<int> widths{5, dlK + 5, 3, 40, -17, -17, -17, -17, -17, -17, -17, -17};
  const int width = totalWidth(widths);
  const std::string dashed = dashes(width), equals(std::size_t(width), '=');
  const std::string kind = range.kind;

  output::GroupedReport r;
  // Values: 0 the account.
  r.source = [kso, f, cur, month, withOpening, kind](bool first, RecordValues& v) {
    if (!nextOfKind(*kso, *f, kind, first)) return false;
    cur->fig = f->figures(month);
    cur->cumulative = cumulativeOf(cur->fig, withOpening);
    cur->balance = cur->fig.balance();
    v[0] = Value(std::string(f->account()));
    return true;
  };
  auto add = [cur](const Value& acc, RecordValues&) {
    std::array<Money, kAnalyticSums> s{};
    const std::size_t at = cur->balance.zero() ? kZero : kNonZero;
    const MoneyPair p[3] = {cur->fig.opening, cur->fig.month, cur->cumulative};
    for (std::size_t i = 0; i < 3; ++i) {
      s[at + 2 * i] = p[i].wn;
      s[at + 2 * i + 1] = p[i].ma;
    }
    const MoneyPair b = MoneyPair::net(cur->balance);
    s[kBalances] = b.wn;
    s[kBalances + 1] = b.ma;
    return addedSums(acc, s);
  };
  r.accumulate = add;
  auto shown = std::make_shared<data::ShownAccounts>();
  r.detail = [f, cur, widths, texts, zeroPrinted, afterLines, shown](const Value&, RecordValues&) -> Value {
    if (!zeroPrinted && cur->balance.zero()) return Value();
    *afterLines = true;
    const std::string& account = shown->once(f->account());
    const std::string name = f->name();
    console::say(17, 28, account);
    console::say(18, 28, text::padRight(name, 40));
    const MoneyPair b = MoneyPair::net(cur->balance);
    LineTexts& t = *texts;
    const Money amounts[8] = {cur->fig.opening.wn, cur->fig.opening.ma, cur->fig.month.wn, cur->fig.month.ma,
                              cur->cumulative.wn,  cur->cumulative.ma,  b.wn,               b.ma};
    for (std::size_t i = 0; i < 8; ++i) t.money.put(t.amounts[i], amounts[i]);
    t.number = std::to_string(++cur->number);
    t.number += '.';
    return columns(widths,
                   {t.number, account, f->offBalance() ? "(P)" : "   ", name, t.amounts[0], t.amounts[1], t.amounts[2],
                    t.amounts[3], t.amounts[4], t.amounts[5], t.amounts[6], t.amounts[7]},
                   t.line);
  };
  // The pairs of both kinds of accounts and the net balance of a group's sums.
  auto together = [money](const std::vector<Money>& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < 6; ++i) out.push_back(money(s[kNonZero + i] + s[kZero + i]));
    const MoneyPair net = MoneyPair::net(s[kBalances] - s[kBalances + 1]);
    out.push_back(money(net.wn));
    out.push_back(money(net.ma));
    return out;
  };
  output::GroupLevel whole;
  whole.key = [](const Value&, RecordValues&) { return Value("*"); };
  whole.accumulate = add;
  whole.footer = [=](const Value&, const Value& acc, RecordValues&) {
    const std::vector<Money> s = moneySums(acc, kAnalyticSums);
    std::vector<Value> out;
    const std::vector<int> label = spanned(widths, 4);
    if (*afterLines) out.emplace_back(dashed);
    *afterLines = false;
    if (!zeroPrinted) {
      std::vector<std::string> cells{"OGÓŁEM KONTA Z ZEROWYM SALDEM:"_cp};
      for (std::size_t i = 0; i < 6; ++i) cells.push_back(money(s[kZero + i]));
      out.push_back(columns(label, cells));
      out.emplace_back(dashed);
    }
    std::vector<std::string> cells{"OGÓŁEM PRZEDSIĘBIORSTWO:"_cp};
    for (std::string& t : together(s)) cells.push_back(std::move(t));
    out.push_back(columns(label, cells));
    // The sums of all debit and of all credit balances, as the synthetic
    // statement closes with them.
    out.push_back(columns(label, {"OGÓŁEM SUMA SALD:"_cp, "", "", "", "", "", "", money(s[kBalances]),
                                  money(s[kBalances + 1])}));
    out.emplace_back(equals);
    return lines(std::move(out));
  };
  r.levels.push_back(std::move(whole));
  int outer = 0;
  for (int length : groupLengths) {
    output::GroupLevel g;
    g.key = [length](const Value&, RecordValues& v) { return Value(v[0].text().substr(0, std::size_t(length))); };
    g.accumulate = add;
    g.footer = [=](const Value& key, const Value& acc, RecordValues&) -> Value {
      const std::vector<Money> s = moneySums(acc, kAnalyticSums);
      if (!zeroPrinted && (s[kBalances] - s[kBalances + 1]).zero()) return Value();
      const std::string prefix = key.text();
      // A level longer than the accounts' structure adds only their completing
      // characters: its prefix is shown as the next shorter level's, whose
      // footer says the same.
      if (outer > 0 && accountShown(prefix) == accountShown(prefix.substr(0, std::size_t(outer)))) return Value();
      std::vector<Value> out;
      if (*afterLines) out.emplace_back(dashed);
      *afterLines = false;
      std::vector<std::string> cells{"RAZEM", accountShown(prefix), "", names ? SKOK_NAZ(prefix, "") : std::string()};
      for (std::string& t : together(s)) cells.push_back(std::move(t));
      out.push_back(columns(widths, cells));
      if (suma)
        out.push_back(columns(widths, {"", "", "", "SUMA SALD:", "", "", "", "", "", "", money(s[kBalances]),
                                       money(s[kBalances + 1])}));
      out.emplace_back(equals);
      return lines(std::move(out));
    };
    r.levels.push_back(std::move(g));
    outer = length;
  }
  const std::string title = "Z E S T A W I E N I E   O B R O T Ó W   I    S A L D za miesiąc "_cp + periodName(month) +
                            "   DLA KONT ANALITYCZNYCH";
  const std::vector<Value> titles{Value(title), Value(printedKindsLine(kind, *printEmpty, zeroPrinted)),
                                  Value(rangeLine(range, trial))};
  r.titles = [titles](RecordValues&) { return lines(titles); };
  const std::string heading = "   LP " + text::padRight("KONTO", dlK + 5) + "     " + text::padRight("NAZWA", 40) + " " +
                              text::padCentre("BILANS OTWARCIA", 35) + " " + text::padCentre("OBROTY MIESIĘCZNE"_cp, 35) +
                              " " + text::padCentre(cumulativeHeading(withOpening), 35) + " " + text::padCentre("SALDO", 35);
  r.columnHeader = [heading, widths, dashed](int, RecordValues&) {
    return lines({Value(heading),
                  columns(widths, {"", "", "", "", "WINIEN", "MA", "WINIEN", "MA", "WINIEN", "MA", "WINIEN", "MA"}),
                  Value(dashed)});
  };
  r.width = width;
  xbase::Area::Scan scan(*kso);
  return runGrouped(r, preview);
}

bool DRUKANAL(bool trial) {
  eval::ProcFrame frame("DRUKANAL");
  if (!trialFolderReady(trial)) return false;
  os::ScopeGuard close([] {
    data::TAVOCLOSE("KSO");
    data::TAVOCLOSE("DEFPLK");
  });
  if (!data::OPENDEFP() || !data::OPENKSO(false, std::nullopt, {}, trial)) return false;
  runContract([trial](bool preview) { return DR_ANAL(trial, preview); });
  return true;
}

// ---------------------------------------------------------------------------
// The summary of an account group.

double WYD_PGK(bool trial, bool preview) {
  eval::ProcFrame frame("WYD_PGK");
  ui::RAMA0(Value("PODSUMOWANIE OBROTÓW I SALD DLA GRUPY KONT"_cp), Value());
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!kso) return 0;
  // The month question of the postings register: the book month, the next
  // one or both; Esc counts as the book month.
  const int book = bookMonth();
  std::vector<int> months;
  switch (data::CZYT_MC(Value(), "do drukowania: ")) {
    case 2: months = {book + 1}; break;
    case 3: months = book < 13 ? std::vector<int>{book, book + 1} : std::vector<int>{book}; break;
    default: months = {book}; break;
  }
  SavedOrders keep(kso);
  chartOrderBySetting(*kso);
  Value form = Value::array({});
  Value specs = Value::array({});
  ODDOKONTA(form, specs, kChartTable, false);
  if (!chartQuery(form, specs)) return 0;
  const ChosenRange range = chosenRange();
  auto f = std::make_shared<ChartFields>(*kso);
  // Per month: the opening, earlier and month's turnover, the sums of the
  // debit and of the credit balances.
  struct MonthSums {
    MoneyPair opening, before, month, balances;
  };
  auto sums = std::make_shared<std::vector<MonthSums>>(months.size());
  const auto money = amount17();
  const std::vector<int> widths{40, -17, -17};
  const int width = totalWidth(widths);
  const std::string kind = range.kind;

  output::GroupedReport r;
  r.source = [kso, f, sums, months, kind](bool first, RecordValues&) {
    if (first) ui::KOMENT("Proszę czekać. Trwa naliczanie..."_cp);
    if (!nextOfKind(*kso, *f, kind, first)) {
      ui::KOMENT("");
      return false;
    }
    for (std::size_t i = 0; i < months.size(); ++i) {
      const AccountFigures a = f->figures(months[i]);
      MonthSums& s = (*sums)[i];
      s.opening += a.opening;
      s.before += a.before;
      s.month += a.month;
      s.balances += MoneyPair::net(a.balance());
    }
    return true;
  };
  output::GroupLevel whole;
  whole.key = [](const Value&, RecordValues&) { return Value("*"); };
  whole.footer = [sums, months, widths, width, money](const Value&, const Value&, RecordValues&) {
    std::vector<Value> out;
    auto row = [&](const std::string& label, const MoneyPair& p, bool gap) {
      out.push_back(columns(widths, {label, money(p.wn), money(p.ma)}));
      if (gap) out.emplace_back("");
    };
    for (std::size_t i = 0; i < months.size(); ++i) {
      const MonthSums& s = (*sums)[i];
      out.emplace_back("  MIESIĄC "_cp + periodName(months[i]));
      out.emplace_back("");
      out.push_back(columns(widths, {"", "WINIEN", "MA"}));
      out.emplace_back(dashes(width));
      row("BO", s.opening, true);
      row("OBROTY POPRZEDNIE", s.before, true);
      row("OBROTY MIESIĘCZNE"_cp, s.month, true);
      row("OBROTY NARASTAJĄCO"_cp, s.before + s.month, true);
      row("OBROTY NARASTAJĄCO Z BO"_cp, s.opening + s.before + s.month, true);
      row("SALDO", s.balances, true);
      row("SALDO WYNIKOWE", MoneyPair::net(s.balances.wn - s.balances.ma), false);
      out.emplace_back(dashes(width));
    }
    return lines(std::move(out));
  };
  r.levels.push_back(std::move(whole));
  std::vector<Value> titles{Value("PODSUMOWANIE GRUPY KONT")};
  if (range.from.empty() && range.to.empty()) titles.emplace_back("Zakres kont: WSZYSTKIE");
  else if (!range.from.empty()) titles.emplace_back("Zakres kont:  od " + accountShown(range.from));
  else titles.emplace_back("Zakres kont:  do " + accountShown(range.to));
  if (!range.from.empty() && !range.to.empty()) titles.emplace_back("             do " + accountShown(range.to));
  titles.emplace_back("Grupa kont: " + range.group);
  titles.emplace_back("Drukowane konta: " + kindWord(kind));
  if (trial) titles.emplace_back("Próbne księgowanie"_cp);
  r.titles = [titles](RecordValues&) { return lines(titles); };
  r.width = width;
  xbase::Area::Scan scan(*kso);
  return runGrouped(r, preview);
}

// ---------------------------------------------------------------------------

namespace {

double drSyntFn(bool trial, const std::string& form, bool preview) { return DR_SYNT(trial, form, preview); }
bool drukSyntFn(bool trial, const std::string& form) { return DRUKSYNT(trial, form); }

constexpr eval::FnRow kTrialBalanceFunctions[] = {
    {"DR_SYNT", eval::typed<&drSyntFn>},   {"DRUKSYNT", eval::typed<&drukSyntFn>},
    {"BEZSTZER", eval::typed<&BEZSTZER>},  {"DR_ANAL", eval::typed<&DR_ANAL>},
    {"DRUKANAL", eval::typed<&DRUKANAL>},  {"WYD_PGK", eval::typed<&WYD_PGK>},
};

}  // namespace

void registerTrialBalanceFunctions() { eval::registerFunctions(kTrialBalanceFunctions); }

}  // namespace zux::reports
