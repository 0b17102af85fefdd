/*
 * Prints one journal's postings for one month and works out the totals that close it. FKW_DSZ
 * opens the tables, with the month kept in the evaluator variable XMC, and hands FKW_DSZ_D to the
 * print contract. That body asks for a journal, checks that it has lines in the month and lets the
 * page writer walk them. The row callback fills one shared cargo, which the cells and the running
 * footers read back. The remaining footers are fixed at the first line, from the journal's stored
 * period totals and from the other postings table.
 */
#include "reports/journal_print.hpp"

#include <cstdlib>
#include <memory>

#include "data/areas.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "output/nodata.hpp"
#include "output/pagesum.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "reports/document_lines.hpp"
#include "reports/journals.hpp"
#include "reports/kernel.hpp"
#include "reports/pickers.hpp"
#include "reports/report_parts.hpp"
#include "reports/work_index.hpp"
#include "session/reporting.hpp"
#include "ui/alert.hpp"

namespace zux::reports {

using namespace zux::literals;
using namespace std::string_literals;
using eval::Args;
using eval::Value;
using output::LineTemplate;
using output::PageSumWriter;
using output::TemplateCell;

namespace {

// The month the run prints, as FKW_DSZ keeps it in XMC.
std::string chosenMonth() {
  // Without a text value in XMC, as when PODS_D is evaluated outside a printout, the month falls
  // back to data::memmm().
  std::optional<Value> x = eval::varValue("XMC");
  return x && x->isText() ? x->text() : data::memmm();
}

// OTWORZ of the journal printout (the document registers have their own): the
// plan of accounts and the postings as "OBROTY" from the year's folder or the
// trial posting's, and the month in XMC.
bool OTWORZ(bool trial, int table) {
  // A refusal at any step leaves the tables opened so far as they are; FKW_DSZ sets its closing
  // guard before calling here.
  if (!trialFolderReady(trial)) return false;
  if (!data::OPENDEFP()) return false;
  if (!data::TAVOOPEN(table, "OBROTY", {}, nullptr, dataFolder(trial))) return false;
  std::optional<std::string> month;
  if (table == kMonthLines) {
    month = openMonthChoice();
  } else {
    // The postings must be open by this point, because the month picker is given the month read
    // from them.
    std::optional<int> last = lastYearlyMonth(*xbase::workspace().find("OBROTY"));
    if (!last) return false;
    std::string chosen = WYB_MC(*last);
    // "00" from the picker means no month, so it ends in the same refusal as a cancelled choice.
    if (chosen != "00") month = chosen;
  }
  if (!month) return false;
  eval::varSet("XMC", Value(*month));
  return true;
}

// The running values of the printout (the report's cargo): the journal line
// number printed last, the count of lines with TRANS not "0", whether the
// current line's account is off-balance, and the Wn and Ma of the off-balance
// and of the balance-sheet lines with TRANS not "0".
struct JournalCargo {
  // Compared with the next line's number to decide whether the document columns are repeated or
  // left blank.
  std::string lastLp;
  long count = 0;
  long lines = 0;  // every line of the journal's month, corrections too
  bool offBalance = false;
  xbase::Money offWn, offMa, balanceWn, balanceMa;
  // The line being printed.
  bool showDocument = false;
  // Selects both the amount column of the line and the sum it is added to.
  bool debit = false;
  xbase::Money amount;
};

// A footer line: a label as wide as the columns before the amounts, then the
// two amounts in their columns.
LineTemplate footerLine(const std::string& label, std::function<xbase::Money()> wn,
                        std::function<xbase::Money()> ma, const AmountFormat& money) {
  // The amounts come as functions because the footers are registered at the first line, when the
  // running sums are still zero; a plain value would freeze them there.
  auto format = [money](xbase::Money m) { return money(m); };
  LineTemplate t;
  t.columns = {TemplateCell::constant(label),
               TemplateCell::money([wn](PageSumWriter&) { return std::optional<xbase::Money>(wn()); }, format),
               TemplateCell::money([ma](PageSumWriter&) { return std::optional<xbase::Money>(ma()); }, format)};
  // The seven columns before the amounts take 6+8+8+6+3+5 = 36 plus dlK and dlD, and the six
  // one-character gaps between them make it 42. A change to the widths of the journal line has to
  // be carried over here.
  t.widths = {42 + data::dlK() + data::dlD(), -17, -17};
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// The other postings table.

OtherPostings::~OtherPostings() {
  // Only a table this object opened itself is closed; one found already open stays with whoever
  // opened it.
  if (opened_ && area_ && area_->used()) xbase::workspace().close(area_->number());
}

// Looks the other table up once, opening it from the year's folder if its alias is not in use. The
// attempt is marked before it is made, so a failed opening is remembered as null and not tried
// again.
xbase::Area* OtherPostings::area() {
  if (tried_) return area_;
  tried_ = true;
  const int other = table_ == kMonthLines ? kYearLines : kMonthLines;
  const char* alias = other == kMonthLines ? "OBRMC" : "OBRROCZ";
  area_ = xbase::workspace().find(alias);
  if (!area_) {
    const int caller = xbase::workspace().current();
    // Opening a table may change the selected work area, so the caller's is restored on success
    // and failure alike.
    os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
    if (!data::TAVOOPEN(other, {}, {}, nullptr, yearFolder())) return nullptr;
    area_ = xbase::workspace().find(alias);
    opened_ = area_ != nullptr;
  }
  return area_;
}

// Sums Wn and Ma over one contiguous run of the index and returns zeros when the table does not
// open or the key is not found. The account goes unpadded into the key and is compared with the
// raw field, so it must come in exactly the field's form.
Turnover OtherPostings::of(const std::string& account, const std::string& month) {
  Turnover t;
  xbase::Area* a = area();
  if (!a) return t;
  // The table may be in use elsewhere, so its order and record are put back after the walk.
  const int order = a->order();
  const uint32_t recno = a->recno();
  os::ScopeGuard back([a, order, recno] {
    a->setOrder(order);
    a->goTo(recno);
  });
  const LineFields f(*a);
  // By account: order 1 (account, month ...); the whole month: order 2 (month ...).
  const bool whole = text::trim(account).empty();
  // The key has to follow the chosen order: month alone for the whole month, or account and then
  // month for a single account.
  const std::string key = whole ? month : account + month;
  a->setOrder(whole ? 2 : 1);
  for (bool found = a->seek(Value(key)); found && !a->eof(); a->skip()) {
    // The index keeps matching lines together, so the first line of another month or account ends
    // the sum.
    if (rawField(*a, f.mm) != std::string_view(month)) break;
    if (!whole && rawField(*a, f.konto) != std::string_view(account)) break;
    (debitLine(*a, f) ? t.wn : t.ma) += a->money(f.wartosc);
  }
  return t;
}

// The helper lives for this one call, so a table it had to open is closed again on return.
Turnover DRUGIEOBR(int table, const std::string& account, const std::string& month) {
  OtherPostings other(table);
  return other.of(account, month);
}

// ---------------------------------------------------------------------------
// The journal's totals.

std::optional<JournalTotals> PODS_D(bool trial, const std::string& journal, const std::string& month) {
  // Reads the totals stored per period in the journal's own record; no postings are summed here.
  // Nothing is returned when the table does not open or the journal is missing, and the latter is
  // also reported to the user.
  xbase::Workspace& ws = xbase::workspace();
  const int caller = ws.current();
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  const bool wasOpen = ws.find("RDZN") != nullptr;
  if (!wasOpen && !data::OPENRDZN({}, dataFolder(trial))) return std::nullopt;
  os::ScopeGuard close([wasOpen] {
    if (!wasOpen) data::TAVOCLOSE("RDZN");
  });
  xbase::Area* j = ws.find("RDZN");
  if (!j) return std::nullopt;
  // Guards unwind in reverse: first the order is restored, then the table is closed if it was
  // opened here, and last the caller's work area is selected.
  SavedOrders keep(j);
  j->setOrder(1);
  // The key is three characters wide, so a journal "A" is sought and compared as "A" with two
  // spaces.
  const std::string code = text::padRight(journal, 3);
  if (!j->seek(Value(code)) || j->get("DZIENNIK").text() != code) {
    if (text::trim(journal).empty())
      ui::alert("UWAGA. W zbiorze obrotów brak rodzaju dziennika !"_cp);
    else
      ui::alert("Uwaga! Brak dziennika \""_cp + text::trim(journal) +
                "\" !;Należy dopisać dziennik w Administracji - rodzaje dzienników."_cp);
    return std::nullopt;
  }
  const int m = std::atoi(month.c_str());
  JournalTotals t;
  t.monthWn = j->money("MIESWN" + data::periodDigits(m));
  t.monthMa = j->money("MIESMA" + data::periodDigits(m));
  // For month "03" periods 1 and 2 are added: with Wn of 100, 50 and 30 the previous sum is 150
  // and the cumulative one 180. For "01" the loop does not run and the previous turnover stays
  // zero.
  for (int p = 1; p < m; ++p) {
    t.previousWn += j->money("MIESWN" + data::periodDigits(p));
    t.previousMa += j->money("MIESMA" + data::periodDigits(p));
  }
  t.cumulativeWn = t.monthWn + t.previousWn;
  t.cumulativeMa = t.monthMa + t.previousMa;
  return t;
}

// ---------------------------------------------------------------------------
// The printout.

double FKW_DSZ_D(bool trial, int table, bool preview) {
  eval::ProcFrame frame("FKW_DSZ_D");
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* a = ws.find("OBROTY");
  // The postings must already be open under this alias; OTWORZ does that for FKW_DSZ.
  if (!a) return 0;
  const int caller = ws.current();
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  SavedOrders keep(a);
  const UserList users = TWORZ_TUZYT();
  a->setOrder(3);  // month, journal, journal line number, sequence

  // The journal picker is a replaceable hook; when none is set the user is told and nothing
  // prints.
  const auto& choose = session::journalChoice().chooseOne;
  if (!choose) {
    ui::notAvailable();
    return 0;
  }
  std::optional<session::ChosenJournal> journal = choose();
  if (!journal) return 0;
  bool working = false;
  // Only the monthly table outside a trial run raises this question. In the other cases the title
  // says nothing of a working journal, just as for the answer "Ostateczny".
  if (table == kMonthLines && !trial) {
    const int answer = ui::alert("Jest to dziennik roboczy, czy ostateczny ?", {"Roboczy", "Ostateczny"});
    if (answer == 0) return 0;
    working = answer == 1;
  }

  const std::string month = chosenMonth();
  const std::string periodName = data::MCPRAWD(Value(month));
  const std::string code = text::padRight(journal->code, 3);
  const std::string title = text::trim(code) + "  DZIENNIK \"" + text::rtrim(journal->name) + "\" " +
                            (working ? "roboczy" : "") + " za miesiąc "_cp + periodName;
  const int dlK = data::dlK(), dlD = data::dlD();
  // The thirteen columns take 124 plus dlK and dlD, and the twelve gaps between them add 12. Rules
  // and centred titles use this width, so it must change together with the column widths below.
  const int width = 136 + dlK + dlD;
  const LineFields f(*a);
  const AmountFormat money = AmountFormat::full();
  auto format = [money](xbase::Money m) { return money(m); };
  // The cells, footers and row callback each hold a copy of this pointer. A new run therefore
  // resets the object in place, since replacing the pointer would leave them reading the old one.
  auto cargo = std::make_shared<JournalCargo>();
  auto accounts = std::make_shared<LineAccounts>();

  auto field = [a](int pos) { return std::string(rawField(*a, pos)); };
  // Gives an empty text on the further lines of a document, so its number and dates stand only
  // beside its first line.
  auto shown = [cargo, field](int pos) { return Value(cargo->showDocument ? field(pos) : std::string()); };
  LineTemplate line;
  line.columns = {
      TemplateCell::callback([shown, f](PageSumWriter&) { return shown(f.lp); }),
      TemplateCell::callback([cargo, a, f](PageSumWriter&) {
        return Value(cargo->showDocument ? dateText(*a, f.dataK) : std::string());
      }),
      TemplateCell::callback([cargo, a, f](PageSumWriter&) {
        return Value(cargo->showDocument ? dateText(*a, f.dataDow) : std::string());
      }),
      TemplateCell::callback([shown, f](PageSumWriter&) { return shown(f.nrdow); }),
      TemplateCell::callback([cargo, a, f](PageSumWriter&) {
        return Value(cargo->showDocument ? entryNumber(*a, f).substr(0, 6) : std::string());
      }),
      TemplateCell::callback([cargo](PageSumWriter&) { return Value(cargo->offBalance ? "(P)" : ""); }),
      TemplateCell::callback([accounts, a, f](PageSumWriter&) { return Value(accounts->shown(rawField(*a, f.konto))); }),
      TemplateCell::money(
          [cargo](PageSumWriter&) {
            // Exactly one of the two amount cells has a value on a line; the other returns
            // nothing, not a zero.
            return cargo->debit ? std::optional<xbase::Money>(cargo->amount) : std::nullopt;
          },
          format, 1),
      TemplateCell::money(
          [cargo](PageSumWriter&) {
            return cargo->debit ? std::nullopt : std::optional<xbase::Money>(cargo->amount);
          },
          format, 2),
      TemplateCell::callback([a, f](PageSumWriter&) { return Value(dateText(*a, f.dataOp)); }),
      TemplateCell::callback([field, f](PageSumWriter&) { return Value(field(f.faktura)); }),
      TemplateCell::callback([field, f](PageSumWriter&) { return Value(field(f.tresc)); }),
      TemplateCell::callback([users, field, f](PageSumWriter&) { return Value(WEZ_IDENT(users, field(f.user), false)); }),
  };
  line.widths = {-6, 8, 8, dlD, 6, 3, dlK + 5, -17, -17, 8, 14, 22, 10};

  // The journal's totals and the other table's turnover of the month, taken at
  // the first line.
  auto other = std::make_shared<OtherPostings>(table);
  // Runs inside the row callback with the first posting current. It captures a copy of the line
  // template, so that template must be complete before this point.
  auto firstLine = [=](PageSumWriter& w) {
    LineTemplate heading;
    for (const std::string& h : {"LDz"s, "DATA KS."s, "DATA DOW"s, "DOWÓD"_cp, "NR POZ"s, ""s, "KONTO"s,
                                 "WARTOŚĆ WN"_cp, "WARTOŚĆ MA"_cp, "DATA OP."s, "IDENTYFIKATOR"s, "TREŚĆ"_cp,
                                 "UŻYTKOWNIK"_cp})
      heading.columns.push_back(TemplateCell::constant(h));
    heading.widths = line.widths;
    w.ADDPHEADER(heading);
    w.ADDPHEADER(output::textTemplate(std::string(std::size_t(width), '-')));
    const std::string equals(std::size_t(width), '=');
    w.ADDRFOOTER(output::textTemplate(equals));
    // Without the totals no sum footer is added at all, not even those of the running sums, though
    // the lines still print.
    std::optional<JournalTotals> totals = PODS_D(trial, field(f.dziennik), month);
    if (!totals) return;
    if (!(totals->monthWn.zero() && totals->monthMa.zero())) {
      // The empty account asks for the turnover of the whole month, across all journals of the
      // other table.
      Turnover t = other->of("", month);
      if (t.any())
        w.ADDRFOOTER(footerLine("RAZEM MIESIĄC "_cp + periodName + " Z OBROTÓW "_cp +
                                    (table == kMonthLines ? "ROCZNYCH" : "MIESIĘCZNYCH"_cp) + ": ",
                                [t] { return t.wn; }, [t] { return t.ma; }, money));
    }
    // These two pairs read the cargo when called, so they show the sums gathered by then, while
    // the stored totals below are captured as fixed copies.
    w.ADDRFOOTER(footerLine("RAZEM KONTA BILANSOWE: ", [cargo] { return cargo->balanceWn; },
                            [cargo] { return cargo->balanceMa; }, money));
    w.ADDRFOOTER(footerLine("RAZEM KONTA POZABILANSOWE: ", [cargo] { return cargo->offWn; },
                            [cargo] { return cargo->offMa; }, money));
    const JournalTotals k = *totals;
    w.ADDRFOOTER(footerLine("RAZEM MIESIĄC "_cp + periodName + ": ", [k] { return k.monthWn; },
                            [k] { return k.monthMa; }, money));
    w.ADDRFOOTER(footerLine("OBROTY POPRZEDNICH MIESIĘCY:"_cp, [k] { return k.previousWn; },
                            [k] { return k.previousMa; }, money));
    w.ADDRFOOTER(footerLine("OBROTY NARASTAJĄCE:"_cp, [k] { return k.cumulativeWn; },
                            [k] { return k.cumulativeMa; }, money));
    w.ADDRFOOTER(output::textTemplate(equals));
  };

  auto body = [&]() -> double {
    *cargo = JournalCargo{};
    // A journal without lines in the month prints nothing at all (no page of
    // zero sums without its title, no document on a printer).
    xbase::workspace().select(a->number());
    // The seek may stop at a later key, so the record reached counts only if it is not the end of
    // file and both its month and journal match.
    a->seek(Value(month + code), true);
    if (a->eof() || rawField(*a, f.mm) != month || rawField(*a, f.dziennik) != code) return 0.0;
    auto w = output::SPRINTSUM([=](PageSumWriter& w, const Value& item) {
      if (item.isNil()) return;
      // The headings and footers go in before this line is added to the sums.
      if (w.COUNT() == 1) firstLine(w);
      ++cargo->lines;
      const std::string lp = field(f.lp);
      // Line numbers 5, 5, 6 show the document, leave it blank, then show it again. The test for
      // the first line covers a blank number, which would equal the empty starting value.
      cargo->showDocument = lp != cargo->lastLp || w.COUNT() == 1;
      cargo->lastLp = lp;
      cargo->offBalance = accounts->offBalance(rawField(*a, f.konto));
      cargo->debit = debitLine(*a, f);
      cargo->amount = a->money(f.wartosc);
      // A correction has set its cells by now and still prints, but it enters neither the count
      // nor the sums. Two ordinary lines and one correction give lines = 3 and count = 2.
      if (correctionLine(*a, f)) return;
      ++cargo->count;
      if (cargo->offBalance) (cargo->debit ? cargo->offWn : cargo->offMa) += cargo->amount;
      else (cargo->debit ? cargo->balanceWn : cargo->balanceMa) += cargo->amount;
    });
    w->ISHEAD = 1;
    w->ISPAGESUM = true;
    w->ISEMPTY = 1;
    w->NAME = title;
    w->RHEADER(output::textTemplate(text::padCentre(title, width)), 1);
    if (trial) w->RHEADER(output::textTemplate(text::padCentre("Próbne księgowanie"_cp, width)), 2);
    w->ADDLINE(line);
    *cargo = JournalCargo{};
    // The postings' area is selected again before the walk, so that it does not depend on what the
    // setup left selected.
    xbase::workspace().select(a->number());
    xbase::Area::Scan scan(*a);
    w->DBEXECUTE(month + code);
    return double(cargo->count);
  };
  // The block refers to locals of this call and must not be kept or run after the function
  // returns.
  Value block(eval::makeBlock([&body](Args&) { return Value(body()); }));
  double n = registers::CALLPRINT(block, preview, Value());
  // The month's corrections alone print and say it; a journal without lines
  // leaves no file.
  if (n == 0 && cargo->lines > 0) ui::alert("Brak danych do wydruku");
  else if (n == 0) output::tellNoData();
  return n;
}

// Declares XMC before OTWORZ sets it and arms the closing guard before anything opens, so a
// refusal half-way is cleaned up too. True means the tables opened, even if the printout itself
// was cancelled or empty.
bool FKW_DSZ(bool trial, int table) {
  eval::ProcFrame frame("FKW_DSZ");
  eval::PrivateScope vars;
  vars.declare("XMC");
  os::ScopeGuard close([] {
    for (const char* alias : {"OBROTY", "RDZN", "DEFPLK"}) data::TAVOCLOSE(alias);
  });
  if (!OTWORZ(trial, table)) return false;
  runContract([trial, table](bool preview) { return FKW_DSZ_D(trial, table, preview); });
  return true;
}

namespace {

double fkwDszDFn(bool trial, double table, bool preview) { return FKW_DSZ_D(trial, int(table), preview); }
// Takes its month from XMC, not from an argument. Callers rely on the position of the six numbers:
// month, previous, cumulative, each as Wn then Ma; a missing journal gives an empty array.
Value podsDFn(bool trial, const std::string& journal) {
  std::optional<JournalTotals> t = PODS_D(trial, journal, chosenMonth());
  if (!t) return Value::array({});
  std::vector<Value> out;
  for (xbase::Money m : {t->monthWn, t->monthMa, t->previousWn, t->previousMa, t->cumulativeWn, t->cumulativeMa})
    out.emplace_back(m.number(), -1, 2);
  return Value::array(std::move(out));
}
// Returns the pair Wn, Ma; two zeros can mean no turnover or a table that did not open.
Value drugieobrFn(double table, const std::string& account, const std::string& month) {
  Turnover t = DRUGIEOBR(int(table), account, month);
  return Value::array({Value(t.wn.number(), -1, 2), Value(t.ma.number(), -1, 2)});
}

// The typed wrapper fits evaluator arguments to each function's signature, which is why the table
// number arrives as a double and is cut to an int.
constexpr eval::FnRow kJournalPrintFunctions[] = {
    {"FKW_DSZ_D", eval::typed<&fkwDszDFn>},
    {"PODS_D", eval::typed<&podsDFn>},
    {"DRUGIEOBR", eval::typed<&drugieobrFn>},
};

}  // namespace

void registerJournalPrintFunctions() { eval::registerFunctions(kJournalPrintFunctions); }

}  // namespace zux::reports
