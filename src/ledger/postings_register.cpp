// The postings register: the header box over the chart (an account at row 6
// under "Konto", "Nazwa" and "Saldo"), the list of that account's postings
// (rows 10 to 19), the legend of the current posting (row 21) and the totals
// of the list's scope (row 22). The list follows the header; "Grupa" limits
// the header to accounts beginning with a prefix; the month postings show the
// book month, the next one or both (Ctrl+F8).
#include "ledger/postings_register.hpp"
#include "ledger/rebooking.hpp"

#include <algorithm>
#include <optional>

#include "accounts/month_choice.hpp"
#include "accounts/places.hpp"
#include "accounts/plan_changes.hpp"
#include "accounts/window.hpp"
#include "data/by_name.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/trace.hpp"
#include "data/widths.hpp"
#include "fintools/forms.hpp"
#include "ledger/chart_form.hpp"
#include "ledger/chart_rules.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "registers/columns.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"
#include "reports/documents.hpp"
#include "reports/turnovers.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using accounts::fieldText;
using eval::Args;
using eval::Value;
using xbase::Money;

namespace {

constexpr int kChart = 131;
// The screen.
constexpr int kHeaderRow = 6;
constexpr int kListTop = 10, kListBottom = 19, kListLeft = 2, kListRight = 77;
constexpr int kLegendRow = 21, kTotalsRow = 22;

// The register running in this thread (register windows run their own).
struct View {
  char kind = 'M';
  int table = 133;
  std::string alias;
  std::string month;  // the shown month; "" both open months (always for "R")
  // The totals of the scope drawn last, and what they hold for.
  struct Totals {
    bool valid = false;
    std::string prefix;
    uint32_t count = 0;
    uint64_t writes = 0;
    PostingTotals sums;
  } totals;
};
thread_local View* t_view = nullptr;
// The writes of the registers of this thread (the descriptions changed).
thread_local uint64_t t_writes = 0;

View& view() { return *t_view; }

xbase::Area* chart() { return accounts::openTable("KSO"); }
xbase::Area* postings() { return t_view ? accounts::openTable(view().alias.c_str()) : nullptr; }

std::string rawText(xbase::Area& a, const char* field) { return std::string(a.raw(a.fieldPos(field))); }

// The header account as stored (blanks past the end: a prefix no posting has).
std::string headerAccount() {
  xbase::Area* kso = chart();
  return kso ? rawText(*kso, "KONTO") : std::string();
}

// The list's scope: the header account and, for the month postings, the shown month.
std::string scopePrefix() { return headerAccount() + (view().kind == 'M' ? view().month : std::string()); }

// A period as "RRRR/MM" ("RRRR/MM/13" the closing one).
std::string periodText(const std::string& month) { return data::MCNUMPRAWD(Value(month)); }

std::string title() {
  const View& v = view();
  if (v.kind == 'R') return "PRZEGLĄDANIE OBROTÓW ROCZNYCH "_cp;
  if (v.month.empty()) return "PRZEGLĄDANIE OBROTÓW Z OBU M-CY"_cp;
  return "PRZEGLĄDANIE OBROTÓW Z M-CA "_cp + periodText(v.month);
}

int amountWidth() { return int(eval::transform(Value(0.0, -1, 2), amountPicture()).size()); }
std::string amountText(Money m) { return eval::transform(Value(m.number(), -1, 2), amountPicture()); }

// The list's columns: the credit column and the description follow the debit
// column by the amounts' width, so that no picture makes them overlap.
constexpr int kDebitCol = 23;
int creditCol() { return std::max(33, kDebitCol + amountWidth()); }
int textCol() { return creditCol() + amountWidth() + 2; }
constexpr int kTextColumn = 4, kStrColumn = 5, kValueColumn = 6;

// "Saldo" right-aligned at the right edge.
int balanceCol() { return amountColumn(0); }

void rule(int row) {
  const std::string colour = ui::C_S();
  ui::put(row, 0, "\xc3" + std::string(78, '\xc4') + "\xb4", colour);
}

void headerHeadings() {
  rule(5);
  console::say(4, codeColumn(), "Konto");
  console::say(4, nameColumn(), "Nazwa");
  console::say(4, balanceCol(), text::padLeft("Saldo", amountWidth()));
}

void listHeadings() {
  rule(7);
  rule(9);
  const int w = amountWidth();
  console::say(8, 3, "Dowód      Data Op. "_cp);
  console::say(8, kDebitCol, text::padLeft("Winien", w));
  console::say(8, creditCol(), text::padLeft("Ma", w));
  console::say(8, textCol(), "Treść"_cp);
  rule(20);
}

// LINIA_21: the legend without values.
void LINIA_21() {
  console::scroll(kLegendRow, 1, kLegendRow, 78);
  console::say(kLegendRow, 1, "Dz               Data ks.         Data dow.         Ident.               Uż."_cp);
}

// The legend with the current posting's values.
void legend(xbase::Area& p) {
  LINIA_21();
  if (p.eof()) return;
  const std::string month = periodText(rawText(p, "MM"));
  console::say(kLegendRow, 4, month.substr(month.size() - 2));
  console::say(kLegendRow, 6, "/" + rawText(p, "DZIENNIK") + "/");
  console::say(kLegendRow, 11, rawText(p, "LP"));
  console::say(kLegendRow, 26, eval::dtoc(p.get("DATA_K").date()));
  console::say(kLegendRow, 44, eval::dtoc(p.get("DATA_DOW").date()));
  console::say(kLegendRow, 59, rawText(p, "FAKTURA"));
  console::say(kLegendRow, 77, rawText(p, "NR_UZYTK"));
}

// The totals of the list's scope, summed again only when the scope, the
// table's record count or this station's writes changed.
const PostingTotals& scopeTotals(xbase::Area& p) {
  View::Totals& t = view().totals;
  const std::string prefix = scopePrefix();
  const uint32_t count = p.recCount();
  if (!t.valid || t.prefix != prefix || t.count != count || t.writes != t_writes) {
    t.sums = postingTotals(p, prefix);
    t.prefix = prefix;
    t.count = count;
    t.writes = t_writes;
    t.valid = true;
  }
  return t.sums;
}

void totals(xbase::Area& p) {
  const PostingTotals& s = scopeTotals(p);
  console::scroll(kTotalsRow, 1, kTotalsRow, 78);
  console::say(kTotalsRow, 2, "Ogółem WN:"_cp);
  console::say(kTotalsRow, 13, amountText(s.wn));
  console::say(kTotalsRow, 32, "MA:");
  console::say(kTotalsRow, 35, amountText(s.ma));
  console::say(kTotalsRow, 54, "Saldo:");
  console::say(kTotalsRow, 61, amountText(s.wn - s.ma));
}

std::string balanceText() {
  xbase::Area* kso = chart();
  if (!kso || kso->eof()) return std::string(std::size_t(amountWidth()), ' ');
  return amountText(DAJOBRKSO(*kso, view().month));
}

Value headerColumns() {
  Value columns = codeAndName(std::min(data::dlN(), balanceCol() - nameColumn() - 1));
  Value balance = column(nullptr, balanceCol());
  balance.array()->items[kShow] = block([](Args&) { return Value(balanceText()); });
  columns.array()->items.push_back(balance);
  return columns;
}

// The debit or the credit column: the amount on its side, blanks on the other.
Value sideColumn(int col, bool debit) {
  Value c = column(nullptr, col);
  c.array()->items[kShow] = block([debit](Args& a) {
    const Value& cols = a[0];
    const Value& side = cellOf(cols, kStrColumn, kValue);
    const bool isDebit = side.isText() && side.text() == "W";
    if (isDebit != debit) return Value(std::string(std::size_t(amountWidth()), ' '));
    return Value(eval::transform(cellOf(cols, kValueColumn, kValue), amountPicture()));
  });
  return c;
}

Value listColumns() {
  const int described = kListRight - textCol() + 1;
  // The description cut at the list's right edge.
  Value description = column("TRESC", textCol(), "@S" + std::to_string(described));
  description.array()->items[kShow] = block([described](Args& a) {
    const Value& v = cellOf(a[0], kTextColumn, kValue);
    return Value(text::padRight(v.isText() ? v.text() : std::string(), described).substr(0, std::size_t(described)));
  });
  return Value::array({column("NRDOW", 3), column("DATA_OP", 14), sideColumn(kDebitCol, true),
                       sideColumn(creditCol(), false), description, column("STR", 0), column("WARTOSC", 0)});
}

bool listIsCurrent() {
  xbase::Area* p = postings();
  return p && xbase::workspace().current() == p->number();
}

// The list again from the header's first posting of the scope.
void listFromItsFirst() {
  xbase::Area* p = postings();
  if (!p) return;
  xbase::AreaScope in(p->number());
  registers::F_HOME();
  registers::F_REDISP();
}

// "Szukaj": the account found in the header, the list from its first posting.
Value search(Args&) {
  xbase::Area* kso = chart();
  const bool listActive = listIsCurrent();
  if (!kso || !BO_BFIND(kso->number())) return Value();
  {
    // An account outside the header's group gives the group up.
    xbase::AreaScope in(kso->number());
    if (!registers::F_ISINSCOPE(registers::GETS_FN())) registers::SETS_FN(Value());
  }
  registers::F_NREDISP();
  listFromItsFirst();
  if (!listActive) registers::F_TSWITCH();
  return Value();
}

// "Grupa": the header limited to the accounts beginning with the typed prefix,
// the list at the first one's postings.
Value group(Args& a) {
  a.set(a.size() - 1, Value(false));
  const bool listActive = listIsCurrent();
  if (listActive) registers::F_TSWITCH();
  const bool grouped = registers::F_GROUP(Value("Podaj początek symbolu konta"_cp));
  if (grouped)
    if (xbase::Area* p = postings()) {
      xbase::AreaScope in(p->number());
      registers::F_HOME();
    }
  if (listActive) registers::F_TSWITCH();
  else if (grouped) listFromItsFirst();
  return Value();
}

void printPostings() {
  const int table = view().table;
  printThrough("", [table](bool preview) { return Value(reports::DRUKOBR1(false, table, preview)); });
}

void setSlots() {
  using registers::BLCHANGE;
  // The open tables: the chart for the header, the postings for the list.
  setOpenedTablesSlot([](int table) { return table == kChart ? chart() : postings(); });
  // The start: read only, "Grupa" for "Różne", the list following the header,
  // the turnover ledger for the printout.
  BLCHANGE(4, Value(), Value(), block([](Args&) {
             for (int item : {4, 5, 6}) registers::NMADISABLEMENU(item);
             registers::PUTMENU(7, "Grupa");
             registers::SETSTDPRINT(true);
             registers::SETREFRESH(true);
             return Value();
           }));
  BLCHANGE(6, Value(), Value(), block([](Args& a) {
             if (a[0].logical()) listHeadings();
             else headerHeadings();
             return Value();
           }));
  // Every row shown remembers its account: the header's under 131, a posting's
  // account and month under the table's number.
  BLCHANGE(7, Value(), Value(), block([](Args& a) {
             if (!a[0].logical()) {
               data::TR35SET(std::to_string(kChart), Value(headerAccount()));
             } else if (xbase::Area* p = postings(); p && !p->eof()) {
               data::TR35SET(std::to_string(view().table), Value(rawText(*p, "KONTO") + rawText(*p, "MM")));
             }
             return Value();
           }));
  // After the list is drawn: the current posting's legend and the scope's totals.
  BLCHANGE(25, Value(), Value(), block([](Args& a) {
             if (!a[0].logical()) return Value();
             if (xbase::Area* p = postings()) {
               legend(*p);
               totals(*p);
             }
             return Value();
           }));
  setPrintSlot(&printPostings);
  BLCHANGE(27, block(&search), Value(), Value());
  BLCHANGE(28, block(&group), Value(), Value());
  // The list of a register taken up again starts at the header's first posting.
  BLCHANGE(32, Value(), Value(), block([](Args& a) {
             xbase::Area* p = postings();
             if (p && a[0].isNumber() && int(a[0].number()) == p->number()) registers::F_SCOPEHOME();
             return Value();
           }));
}

// Alt+F4: the re-booking of the header account's postings.
void rebook() {
  const View& v = view();
  PRZEKS(std::string(1, v.kind), headerAccount(), v.month);
}

void editDescription() {
  if (!EDTRE(view().table)) return;
  xbase::Area* p = postings();
  if (!p) return;
  xbase::AreaScope in(p->number());
  registers::F_REDISP();
}

void previewDocument() {
  xbase::Area* p = postings();
  if (!p) return;
  reports::WYS_DOW(false, view().table, p->eof() ? std::string() : rawText(*p, "NRDOW"));
}

// The read-only window of the header account.
void accountWindow() {
  xbase::Area* kso = chart();
  if (!kso) return;
  xbase::AreaScope in(kso->number());
  accounts::WYS_KON();
}

Value run(void (*action)()) {
  action();
  return Value();
}

void setHotKeys() {
  using registers::HKEYADD;
  const bool month = view().kind == 'M';
  HKEYADD(console::K_ALT_F4, block([](Args&) { return run(&rebook); }), Value("Przeksięgowania"_cp), 4, Value(),
          std::nullopt);
  if (month)
    HKEYADD(console::K_CTRL_F8, block([](Args&) { return run(&ZM_MC_OM); }),
            Value("Wybór miesiąca do przeglądania"_cp), std::nullopt, Value(), std::nullopt);
  // Offered only while the list stands on a posting.
  HKEYADD(console::K_CTRL_F3, block([](Args&) { return run(&editDescription); }), Value("Zmiana treści dowodu"_cp), 4,
          block([](Args&) {
            xbase::Area* p = postings();
            return Value(p && !p->eof());
          }),
          std::nullopt);
  HKEYADD(console::K_CTRL_F2, block([](Args&) { return run(&accountWindow); }),
          Value("Struktura konta-SŁOWNIKI"_cp), std::nullopt, Value(), std::nullopt);
  HKEYADD(console::K_CTRL_F5, block([](Args&) { return run(&previewDocument); }), Value("Podgląd dowodu"_cp),
          std::nullopt, Value(), std::nullopt);
}

bool openChart() { return data::OPENKSO(); }
bool openPlan() { return data::OPENDEFP(); }
bool openMonthPostings() { return data::OPENOM(); }
bool openYearPostings() { return data::OPENOR(); }

// The tables opened for the register (those open already stay open after it).
bool openAndRun(char kind) {
  const Borrowed kso("KSO", &openChart);
  if (!kso.get()) return false;
  const Borrowed plan("DEFPLK", &openPlan);
  if (!plan.get()) return false;
  const Borrowed list(kind == 'M' ? "OBRMC" : "OBRROCZ", kind == 'M' ? &openMonthPostings : &openYearPostings);
  return list.get() && EWID_OBR(kind);
}

}  // namespace

bool FK_MIES1() { return openAndRun('M'); }
bool FK_ROCZ1() { return openAndRun('R'); }

bool EWID_OBR(char kind) {
  View v;
  v.kind = kind == 'R' ? 'R' : 'M';
  v.table = v.kind == 'M' ? 133 : 134;
  v.alias = v.kind == 'M' ? "OBRMC" : "OBRROCZ";
  if (v.kind == 'M') v.month = data::memmm();
  View* outer = t_view;
  t_view = &v;
  os::ScopeGuard back([outer] { t_view = outer; });
  if (!chart() || !postings()) return false;
  ui::RAMA(Value(title()), Value());
  setSlots();
  setHotKeys();
  registers::SETPCARGO(listColumns());
  registers::SETNCARGO(headerColumns());
  registers::FormDefinition def;
  def.top = kListTop, def.left = kListLeft, def.bottom = kListBottom, def.right = kListRight;
  def.table = v.table;
  def.order = 1;
  def.scope = block([](Args&) { return Value(scopePrefix()); });
  def.rows = 1;
  def.nTop = kHeaderRow, def.nLeft = 1, def.nBottom = kHeaderRow, def.nRight = 78;
  def.nTable = kChart;
  def.nOrder = 1;
  def.nRows = 1;
  registers::MTANFORM(def);
  return true;
}

int balanceMonths(const std::string& shownMonth) {
  if (!text::trim(shownMonth).empty()) return data::periodOf(Value(shownMonth));
  return std::min(data::periodOf(Value(data::memmm())) + 1, 13);
}

Money DAJOBRKSO(xbase::Area& chart, const std::string& shownMonth) {
  const int months = balanceMonths(shownMonth);
  return chart.money("BOWN") - chart.money("BOMA") + chartTurnover(chart, 'W', 1, months) -
         chartTurnover(chart, 'M', 1, months);
}

PostingTotals postingTotals(xbase::Area& p, const std::string& prefix) {
  PostingTotals sums;
  accounts::PlaceGuard place;
  place.keep(p).setOrder(1);
  const int konto = p.fieldPos("KONTO"), mm = p.fieldPos("MM"), str = p.fieldPos("STR"), value = p.fieldPos("WARTOSC");
  const std::size_t width = p.raw(konto).size();
  const std::string account = prefix.substr(0, std::min(width, prefix.size()));
  const std::string month = prefix.size() > width ? prefix.substr(width) : std::string();
  xbase::Area::Scan scan(p);
  for (p.seek(Value(prefix), true); !p.eof(); p.skip()) {
    if (p.raw(konto) != account || p.raw(mm).substr(0, month.size()) != month) break;
    (p.raw(str) == "W" ? sums.wn : sums.ma) += p.money(value);
  }
  return sums;
}

bool EDTRE(int table) {
  const std::optional<data::CatalogueEntry> entry = data::TAVOFILE(table);
  xbase::Area* p = entry ? accounts::openTable(entry->alias.c_str()) : nullptr;
  if (!p || p->eof() || p->bof()) {
    data::alert("Brak zapisu do edycji");
    return false;
  }
  xbase::AreaScope in(p->number());
  if (!data::LOCKREC(true, false, true)) return false;
  const uint32_t recno = p->recno();
  // The lock goes whatever the answer; the record is written first.
  os::ScopeGuard unlock([p, recno] { p->unlock(recno); });
  data::forms::Slot text = data::forms::slot(p->get("TRESC"));
  if (data::forms::ask("Zmiana pola treść"_cp, {data::forms::entry(0, text, "TRESC", "Treść: "_cp)}, true) == 0)
    return false;
  p->put("TRESC", *text);
  p->commit();
  ++t_writes;
  return true;
}

void ZM_MC_OM() {
  if (!t_view) return;
  View& v = view();
  const std::optional<std::string> month = accounts::ZM_MC(std::nullopt, v.month);
  if (!month) return;
  v.month = *month;
  ui::RAMA0(Value(title()), Value());
  if (xbase::Area* kso = chart(); kso && !kso->eof())
    ui::put(kHeaderRow, balanceCol(), balanceText(), ui::C_1());
  listFromItsFirst();
}

}  // namespace zux::ledger
