// "PLAN WYDATKÓW BUDŻETU" (register code "PB") over the budget plan (PLANB):
// the account through its account mask, the task, the plan, and beside them
// the execution from the chart of accounts and the remaining plan, amounts
// placed from the right edge. A line's account occurs once in the plan; its
// execution and remaining show as soon as the account is typed. The account
// last looked up in the chart is remembered for the other registers (key 131),
// and the register starts at it.
#include "ledger/budget_register.hpp"

#include <memory>

#include "accounts/places.hpp"
#include "accounts/searches.hpp"
#include "accounts/structure.hpp"
#include "data/account_code.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/trace.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "ledger/chart_form.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/columns.hpp"
#include "registers/form.hpp"
#include "registers/windows.hpp"
#include "reports/register_prints.hpp"
#include "reports/selection_forms.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using accounts::fieldText;
using eval::Args;
using eval::Value;
using xbase::Money;

namespace {

constexpr int kBudgetTable = 231;
const char* const kRemembered = "131";  // the chart's account, as the chart registers keep it

enum BudgetColumn { kAccount = 0, kTask, kPlan, kExecution, kRemaining };

// The register's own state, per thread (each register window runs its own form).
struct BudgetState {
  bool seekPending = false;  // the start still goes to the remembered account
};
thread_local BudgetState t_budget;

xbase::Area* chart() { return accounts::openTable("KSO"); }
xbase::Area* plan() { return accounts::openTable("PLANB"); }

// A typed account as the plan's line stores it.
std::string storedAccount(const Value& typed) {
  const std::string t = typed.isText() ? typed.text() : std::string();
  return data::AccountCode::given(t).ledger();
}

std::string textOf(const Value& columns, int col) {
  const Value& v = cellOf(columns, col, kValue);
  return v.isText() ? v.text() : std::string();
}
double numberOf(const Value& columns, int col) {
  const Value& v = cellOf(columns, col, kValue);
  return v.isNumber() ? v.number() : 0.0;
}
Value amount(Money m) { return Value(m.number(), -1, 2); }

bool appending() {
  std::optional<Value> f = eval::varValue("F");
  return f && f->isText() && f->text() == "D";
}

// The execution and remaining of an account with a plan, into the columns; the
// chart's account looked up is remembered for the other registers.
void figuresInto(const Value& columns, const std::string& account, double planned) {
  Money execution;
  if (xbase::Area* kso = chart()) {
    if (std::optional<Money> e = budgetExecution(*kso, account)) {
      execution = *e;
      data::TR35SET(kRemembered, Value(account));
    }
  }
  cellOf(columns, kExecution, kValue) = amount(execution);
  cellOf(columns, kRemaining, kValue) = amount(Money::fromNumber(planned) - execution);
}

// The soft seek of the remembered account in the plan's account order; at the
// end of the plan, its first line. True when a line of the account was found.
bool seekRemembered(xbase::Area& a) {
  if (!data::TR35EXIST(kRemembered)) return false;
  const Value key = data::TR35GET(kRemembered);
  if (!key.isText() || a.order() == 0) return false;
  const bool found = a.seek(key, true);
  if (a.eof()) a.goTop();
  return found;
}

void headings() {
  const std::string picture = amountPicture();
  const std::size_t width = eval::transform(Value(0.0, -1, 2), picture).size();
  console::say(kTopRow - 2, codeColumn(), "Konto");
  console::say(kTopRow - 2, nameColumn(), "Zadanie");
  // Right-aligned by their place alone: a blank padding would cut the task's
  // heading, which reaches into the plan's column.
  auto right = [width](int col, const std::string& heading) {
    console::say(kTopRow - 2, col + int(width - heading.size()), heading);
  };
  right(amountColumn(2), "Plan");
  right(amountColumn(1), "Wykonanie");
  right(amountColumn(0), "Pozostało"_cp);
}

Value columns() {
  const std::string picture = amountPicture();
  Value cols = Value::array({column("KONTO", codeColumn()), column("ZADANIE", nameColumn(), "@K!!!"),
                             column("WARTOSC", amountColumn(2), picture), column(nullptr, amountColumn(1), picture),
                             column(nullptr, amountColumn(0), picture)});
  cellOf(cols, kAccount, kShow) = block([](Args& a) { return Value(maskedCode(textOf(a[0], kAccount))); });
  // The account's list key: the chart's accounts.
  cellOf(cols, kAccount, kWhen) = block([](Args& a) {
    if (auto g = std::dynamic_pointer_cast<console::Get>(a[0].object()))
      ui::setExt(*g, ui::EXT_VALUE, block([](Args& list) {
                   if (auto field = std::dynamic_pointer_cast<console::Get>(list[0].object()))
                     return Value(reports::PODPKONTO(*field));
                   return Value(false);
                 }));
    return Value(true);
  });
  // An account once in the plan; its figures shown whatever the answer.
  cellOf(cols, kAccount, kValid) = block([](Args& a) {
    auto g = std::dynamic_pointer_cast<console::Get>(a[0].object());
    if (!g) return Value(false);
    const std::optional<data::AccountCode> code =
        data::AccountCode::typed(g->varGet().isText() ? g->varGet().text() : std::string());
    if (!code) return Value(false);
    // The account as the ledger stores it: a line typed short and one typed
    // in full are one account, found in the chart and refused twice.
    ODSWPLANB(g->row, code->ledger(), numberOf(a[1], kPlan));
    if (code->empty()) return Value(false);
    return Value(ui::NKONTRD(*g, appending(), Value(1), eval::makeBlock([](Args& typed) {
                               return Value(storedAccount(typed[0]));
                             })));
  });
  cellOf(cols, kAccount, kStore) = block([](Args& a) { return Value(storedAccount(cellOf(a[0], kAccount, kValue))); });
  cellOf(cols, kPlan, kValid) = block([](Args& a) {
    auto g = std::dynamic_pointer_cast<console::Get>(a[0].object());
    if (g) ODSWPLANB(g->row, textOf(a[1], kAccount), g->varGet().isNumber() ? g->varGet().number() : 0.0);
    return Value(true);
  });
  for (int c : {kExecution, kRemaining}) cellOf(cols, c, kWhen) = block([](Args&) { return Value(false); });
  return cols;
}

void setSlots() {
  using registers::BLCHANGE;
  // The plan was opened before the form, in its account order, at its top.
  setOpenedTableSlot("PLANB");
  BLCHANGE(4, Value(), Value(), block([](Args&) {
             registers::SETSTDPRINT(true);
             registers::NMADISABLEMENU(7);
             return Value();
           }));
  // Every line loaded gets its execution and remaining.
  BLCHANGE(5, Value(), Value(), block([](Args& a) {
             figuresInto(a[1], textOf(a[1], kAccount), numberOf(a[1], kPlan));
             return Value();
           }));
  BLCHANGE(6, Value(), Value(), block([](Args&) {
             headings();
             return Value();
           }));
  // A new line starts empty; the account is typed through its mask.
  BLCHANGE(9,
           block([](Args& a) {
             const Value& cols = a[3];
             if (a[2].number() == 1) {
               cellOf(cols, kAccount, kValue) = Value(std::string(std::size_t(data::dlK()), ' '));
               cellOf(cols, kTask, kValue) = Value(std::string(3, ' '));
               cellOf(cols, kPlan, kValue) = Value(0.0, -1, 2);
               figuresInto(cols, textOf(cols, kAccount), 0);
             }
             const std::string mask = accounts::PIS_PICT(textOf(cols, kAccount)).mask;
             cellOf(cols, kAccount, kPicture) = Value("@K" + (mask.size() > 1 ? mask.substr(1) : std::string()));
             return Value();
           }),
           Value(), block([](Args& a) {
             cellOf(a[3], kAccount, kPicture) = Value();
             return Value();
           }));
  // The start goes to the remembered account once.
  BLCHANGE(16, block([](Args& a) {
             if (!t_budget.seekPending) return Value();
             t_budget.seekPending = false;
             xbase::Area* pb = plan();
             if (pb && seekRemembered(*pb) && !pb->eof()) a.set(2, Value(false));
             return Value();
           }),
           Value(), Value());
  BLCHANGE(26, Value(), block([](Args& a) {
             printThrough("PB", [](bool preview) { return Value(reports::DRUKPB(false, preview)); });
             a.set(a.size() - 1, Value(true));
             return Value(true);
           }),
           Value());
  // "Szukaj": by the account, the plan shown beside it.
  BLCHANGE(27, block([](Args& a) {
             xbase::Area* pb = plan();
             a.set(2, Value(pb && accounts::searchByFields(pb->number(), {{{"KONTO", "Konto :", 1}},
                                                                          {{"Konto", 1}},
                                                                          {{"Konto", "KONTO"}, {"Plan", "WARTOSC"}}})));
             return Value();
           }),
           Value(), Value());
  BLCHANGE(32, Value(), block([](Args& a) {
             xbase::Area* pb = plan();
             const bool found = pb && seekRemembered(*pb);
             a.set(a.size() - 1, Value(found));
             return Value(found);
           }),
           Value());
  // Leaving: the current line's account is what the other registers start at.
  BLCHANGE(33, Value(), block([](Args& a) {
             xbase::Area* pb = plan();
             const bool ok = pb && !pb->eof();
             if (ok) data::TR35SET(kRemembered, Value(fieldText(*pb, "KONTO")));
             a.set(a.size() - 1, Value(ok));
             return Value(ok);
           }),
           Value());
}

}  // namespace

std::optional<Money> budgetExecution(xbase::Area& kso, const std::string& account) {
  const data::AccountCode code = data::AccountCode::stored(account);
  if (code.empty()) return std::nullopt;
  accounts::PlaceGuard place;
  place.keep(kso).setOrder(1);
  if (!kso.seek(Value(code.ledger())) || fieldText(kso, "KONTO") != code.ledger()) return std::nullopt;
  // The balance is of the current area's record; the caller's area comes back.
  xbase::AreaScope in(kso.number());
  return -Money::fromNumber(data::KSOSALDO(data::periodOf(Value(data::memmm()))));
}

void ODSWPLANB(int row, const std::string& account, double planned) {
  const Value cols = registers::GETCARGO();
  if (!cols.isArray() || cols.array()->items.size() <= kRemaining) return;
  figuresInto(cols, account, planned);
  for (int c : {kExecution, kRemaining})
    console::say(row, int(cellOf(cols, c, kCol).number()),
                 eval::transform(cellOf(cols, c, kValue), amountPicture()));
}

bool FK_PLANB() {
  const bool chartWasOpen = chart() != nullptr;
  if (!data::OPENKSO()) return false;
  auto closeChart = [chartWasOpen] {
    if (xbase::Area* kso = chart(); kso && !chartWasOpen) xbase::workspace().close(kso->number());
  };
  if (!data::OPENPLANB()) {
    closeChart();
    return false;
  }
  ui::RAMA(Value("PLAN WYDATKÓW BUDŻETU"_cp), Value());
  setSlots();
  registers::SETPCARGO(columns());
  registers::FormDefinition def;
  def.top = kTopRow, def.left = kLeftCol, def.bottom = kBottomRow, def.right = kRightCol;
  def.table = kBudgetTable;
  def.order = 1;
  def.rows = 1;
  t_budget.seekPending = true;
  registers::MTANFORM(def);
  t_budget.seekPending = false;
  closeChart();
  return true;
}

}  // namespace zux::ledger
