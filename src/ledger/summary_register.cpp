// The account summary: a one-record form over the chart (order 1). The header
// box shows the code through its structure picture, the name and the balance
// through the book month; below it the opening balance and the turnovers
// before, in and up to the book month, debit and credit.
#include "ledger/summary_register.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "accounts/places.hpp"
#include "accounts/window.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "ledger/chart_form.hpp"
#include "ledger/chart_rules.hpp"
#include "ledger/postings_register.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/columns.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"
#include "reports/register_prints.hpp"
#include "reports/selection.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using eval::Args;
using eval::Value;
using xbase::Money;

namespace {

constexpr int kChart = 131;
// The form's first and last rows. Column rows are stored relative to kTop, and the fifth summary
// line lands on row 11 + 2 * 4 = 19, which is kBottom, so a sixth line would need a taller form.
constexpr int kTop = 6, kBottom = 19;

// Looked up by alias at each use instead of being kept, so a block that runs later never holds an
// old area pointer. Callers must handle null.
xbase::Area* chart() { return accounts::openTable("KSO"); }

int bookMonth() { return data::periodOf(Value(data::memmm())); }

// The five lines: their labels and their debit and credit amounts.
struct Line {
  // Both functions take the chart area and the book month. The opening-balance pair ignores the
  // month but keeps the signature so that all the lines fit one table.
  std::string label;
  Money (*debit)(xbase::Area&, int);
  Money (*credit)(xbase::Area&, int);
};
Money bown(xbase::Area& k, int) { return k.money("BOWN"); }
Money boma(xbase::Area& k, int) { return k.money("BOMA"); }
// The range ends one month before the book month: for month 5 it is 1 to 4. For month 1 it becomes
// 1 to 0, so chartTurnover gets an upper bound below its lower one.
Money earlierWn(xbase::Area& k, int m) { return chartTurnover(k, 'W', 1, m - 1); }
Money earlierMa(xbase::Area& k, int m) { return chartTurnover(k, 'M', 1, m - 1); }
Money monthWn(xbase::Area& k, int m) { return chartTurnover(k, 'W', m, m); }
Money monthMa(xbase::Area& k, int m) { return chartTurnover(k, 'M', m, m); }
Money upToWn(xbase::Area& k, int m) { return chartTurnover(k, 'W', 1, m); }
Money upToMa(xbase::Area& k, int m) { return chartTurnover(k, 'M', 1, m); }
// Opening balance plus turnovers from month 1 through m, so with m = 3 it is BOWN plus months 1 to
// 3.
Money withBoWn(xbase::Area& k, int m) { return upToWn(k, m) + bown(k, m); }
Money withBoMa(xbase::Area& k, int m) { return upToMa(k, m) + boma(k, m); }

// Built on the first call and kept. The position in the table fixes the screen row, and both the
// labels and the amount columns loop over it, so they stay aligned when an entry moves.
const std::vector<Line>& lines() {
  static const std::vector<Line> table = {
      {"Bilans Otwarcia", &bown, &boma},
      {"Obroty poprzednie", &earlierWn, &earlierMa},
      {"Obroty miesięczne"_cp, &monthWn, &monthMa},
      {"Obroty narastające."_cp, &upToWn, &upToMa},
      {"Obroty narastające+BO"_cp, &withBoWn, &withBoMa},
  };
  return table;
}
// Each line two rows below the one before, from row 11.
int lineRow(std::size_t i) { return 11 + 2 * int(i); }

std::string amountText(Money m) { return eval::transform(Value(m.number(), -1, 2), amountPicture()); }
// Measured by formatting a zero amount, so headings and blanks follow the picture without a
// separate width constant.
int amountWidth() { return int(amountText(Money()).size()); }

// A computed column of the current account at a row of the form.
Value amountColumn(int row, int col, std::function<Money(xbase::Area&)> amount) {
  Value c = column(nullptr, col);
  // Relative to the form's top: screen row 6 becomes 0 and row 11 becomes 5.
  c.array()->items[kRow] = Value(row - kTop);
  // The block runs after this function has returned, so it holds its own copy of the amount
  // function.
  c.array()->items[kShow] = block([amount](Args&) {
    xbase::Area* kso = chart();
    // With no current account, blanks of full amount width cover the previous figure.
    if (!kso || kso->eof()) return Value(std::string(std::size_t(amountWidth()), ' '));
    return Value(amountText(amount(*kso)));
  });
  return c;
}

Value columns() {
  const int balanceCol = ledger::amountColumn(0);
  // The name is capped to leave one blank column before the balance: with the name at column 20
  // and the balance at 60, the cap is 39.
  Value cols = codeAndName(std::min(data::dlN(), balanceCol - nameColumn() - 1));
  auto& items = cols.array()->items;
  items.push_back(amountColumn(kTop, balanceCol, [](xbase::Area& k) { return DAJOBRKSO(k, data::memmm()); }));
  for (std::size_t i = 0; i < lines().size(); ++i) {
    const Line& l = lines()[i];
    // The month is read inside the block, at each showing, not when the columns are built.
    items.push_back(amountColumn(lineRow(i), ledger::amountColumn(1), [l](xbase::Area& k) { return l.debit(k, bookMonth()); }));
    items.push_back(amountColumn(lineRow(i), ledger::amountColumn(0), [l](xbase::Area& k) { return l.credit(k, bookMonth()); }));
  }
  return cols;
}

// One joint, 78 dashes and one joint make 80 characters, the full width from column 0.
void rule(int row) { ui::put(row, 0, "\xc3" + std::string(78, '\xc4') + "\xb4", ui::C_S()); }

void headerBox() {
  rule(5);
  console::say(4, codeColumn(), "Konto");
  console::say(4, nameColumn(), "Nazwa");
  console::say(4, ledger::amountColumn(0), text::padLeft("Saldo", amountWidth()));
}

// The amounts' box and the lines' labels, drawn with each account.
void linesFrame() {
  rule(7);
  rule(9);
  console::say(8, ledger::amountColumn(1), text::padLeft("Winien", amountWidth()));
  console::say(8, ledger::amountColumn(0), text::padLeft("Ma", amountWidth()));
  for (std::size_t i = 0; i < lines().size(); ++i) console::say(lineRow(i), 2, lines()[i].label);
}

// The record number is taken before printing starts and captured by value, so the report gets this
// account even if the chart's position moves meanwhile.
void printSummary() {
  xbase::Area* kso = chart();
  if (!kso) return;
  const double record = kso->recno();
  printThrough("PK", [record](bool preview) { return Value(reports::WYD_PK(record, preview)); });
}

void setSlots() {
  using registers::BLCHANGE;
  // The chart is already open when the form starts, so the slot just hands it over and ignores its
  // argument.
  setOpenedTablesSlot([](int) { return chart(); });
  BLCHANGE(4, Value(), Value(), block([](Args&) {
             for (int item : {4, 5, 6}) registers::NMADISABLEMENU(item);
             registers::SETSTDPRINT(true);
             return Value();
           }));
  BLCHANGE(6, Value(), Value(), block([](Args&) {
             linesFrame();
             return Value();
           }));
  setPrintSlot(&printSummary);
  setChartSearchAndOrders();
}

}  // namespace

bool FK_PKONT() {
  const bool grosze = reports::withGrosze();
  // Both variants of a picture have equal length, 16 characters for FWAR and 17 for FORMWAR, so
  // dropping the decimals does not shift the layout.
  eval::varSet("FWAR", Value(grosze ? "99999,999,999.99" : "9999,999,999,999"));
  eval::varSet("FORMWAR", Value(grosze ? "99,999,999,999.99" : "99999,999,999,999"));
  // The plan comes first, and the chart is not tried if it fails. Both locals live until FK_PODSK
  // returns, so the tables stay borrowed while the form is in use.
  const Borrowed plan("DEFPLK", [] { return data::OPENDEFP(); });
  if (!plan.get()) return false;
  const Borrowed kso("KSO", [] { return data::OPENKSO(); });
  return kso.get() && FK_PODSK();
}

// Expects the chart to be open already and returns false before drawing anything if it is not. The
// slots, hot key and columns are set before MTANFORM because the form works from them.
bool FK_PODSK() {
  if (!chart()) return false;
  ui::RAMA(Value("PODSUMOWANIE KONTA "_cp + data::MCNUMPRAWD(Value(data::memmm()))), Value());
  headerBox();
  setSlots();
  registers::HKEYADD(console::K_CTRL_F2, block([](Args&) {
                       accounts::WYS_KON();
                       return Value();
                     }),
                     Value("Struktura konta-SŁOWNIKI"_cp), std::nullopt, Value(), std::nullopt);
  registers::SETPCARGO(columns());
  registers::FormDefinition def;
  def.top = kTop, def.left = 1, def.bottom = kBottom, def.right = 78;
  def.table = kChart;
  def.order = 1;
  def.rows = 0;
  registers::MTANFORM(def);
  return true;
}

}  // namespace zux::ledger
