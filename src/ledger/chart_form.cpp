// The form-engine slots every register over the chart fills the same way.
#include "ledger/chart_form.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "accounts/places.hpp"
#include "accounts/plan_changes.hpp"
#include "accounts/searches.hpp"
#include "accounts/settings.hpp"
#include "accounts/structure.hpp"
#include "accounts/window.hpp"
#include "data/account_code.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/openers.hpp"
#include "data/trace.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "ledger/chart_rules.hpp"
#include "output/dispatcher.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/columns.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using accounts::fieldText;
using eval::Args;
using eval::Value;
using text::padRight;
using text::trim;

namespace {

constexpr int kChart = 131;

// The edit of one record, per thread (each register window runs its own form).
struct EditState {
  std::string savedCode;     // the code column as the edit found it
  std::string acceptedCode;  // the code the account window gave on append
  // The chart's file lock, held from the check of a new code to its write.
  std::unique_ptr<accounts::TableFileLock> lock;
  // The tables the delete check opened, kept open while the register runs.
  std::vector<int> useTables;
  bool useTablesOpen = false;
};
thread_local EditState t_edit;

std::string textOf(const Value& columns, int col) {
  const Value& v = cellOf(columns, col, kValue);
  return v.isText() ? v.text() : std::string();
}

bool appending() {
  std::optional<Value> f = eval::varValue("F");
  return f && f->isText() && f->text() == "D";
}

// Whether the read is checking every field of a confirmed form.
bool checkingAll(Args& a) { return a.size() > 2 && a[2].isLogical() && a[2].logical(); }

xbase::Area* chart() { return accounts::openTable("KSO"); }

// The code of a new account: its synthetic part typed in the field, the rest
// composed in the account window, which tries each code with F_KONO. The
// window's name comes with it.
bool newCodeAccepted(Args& a) {
  const Value& cols = a[1];
  if (checkingAll(a)) return !t_edit.acceptedCode.empty() && textOf(cols, kCode) == t_edit.acceptedCode;
  std::string account = textOf(cols, kCode);
  std::string name;
  std::optional<std::string> accepted;
  accounts::WindowRequest request;
  request.col = 10;
  request.mode = 1;
  request.test = [&accepted](const std::string& code) {
    std::string completed = code;
    if (!F_KONO(completed)) return false;
    accepted = completed;
    return true;
  };
  accounts::WPISZ_KON(account, name, request);
  if (!accepted) return false;
  t_edit.acceptedCode = *accepted;
  cellOf(cols, kCode, kValue) = Value(*accepted);
  cellOf(cols, kName, kValue) = Value(padRight(name, std::size_t(data::dlN())));
  return true;
}

Value shownCode(const Value& columns) { return Value(maskedCode(textOf(columns, kCode))); }

// The slots of the edit: the code typed as its synthetic part on append, the
// code put back after Esc and completed otherwise.
void setEditSlots() {
  registers::BLCHANGE(9,
                      block([](Args& a) {
                        const Value& cols = a[3];
                        t_edit.savedCode = textOf(cols, kCode);
                        t_edit.acceptedCode.clear();
                        if (a[2].number() != 1) return Value();
                        const int synt = accounts::settings::MEMSYNT();
                        cellOf(cols, kCode, kValue) =
                            Value(padRight(t_edit.savedCode.substr(0, std::size_t(synt)), std::size_t(synt)));
                        cellOf(cols, kCode, kPicture) = Value("@R " + std::string(std::size_t(synt), '#'));
                        cellOf(cols, kName, kValue) = Value(std::string(std::size_t(data::dlN()), ' '));
                        // The amounts of a new account start at nothing.
                        const auto& items = cols.array()->items;
                        for (std::size_t c = kName + 1; c < items.size(); ++c)
                          if (cellOf(cols, int(c), kValue).isNumber()) cellOf(cols, int(c), kValue) = Value(0.0, -1, 2);
                        return Value();
                      }),
                      Value(),
                      block([](Args& a) {
                        const Value& cols = a[3];
                        cellOf(cols, kCode, kPicture) = Value();
                        if (console::lastKey() == console::K_ESC)
                          cellOf(cols, kCode, kValue) = Value(t_edit.savedCode);
                        else if (a[2].number() == 1)
                          cellOf(cols, kCode, kValue) = Value(data::AccountCode::stored(textOf(cols, kCode)).ledger());
                        return Value();
                      }));
}

// Before a new account is written the chart is locked as a whole and asked
// again, so that two stations adding one code at once add it once; the lock
// stays until the record is written (the write's epilog lets it go).
void setWriteSlots() {
  registers::BLCHANGE(14,
                      block([](Args& a) {
                        if (a[1].number() != 1) return Value();
                        xbase::Area* kso = chart();
                        const std::string code = textOf(a[2], kCode);
                        if (!kso || trim(code).empty()) {
                          a.set(3, Value(false));
                          return Value();
                        }
                        auto lock = std::make_unique<accounts::TableFileLock>(*kso);
                        if (!lock->held()) {
                          a.set(3, Value(false));
                          return Value();
                        }
                        if (chartHolds(*kso, code, kso->recno())) {
                          lock.reset();
                          data::alert("To konto już istnieje !"_cp);
                          a.set(3, Value(false));
                          return Value();
                        }
                        t_edit.lock = std::move(lock);
                        return Value();
                      }),
                      Value(),
                      block([](Args& a) {
                        xbase::Area* kso = chart();
                        if (kso && !kso->eof() && a.size() > 3 && a[3].logical())
                          kso->put("POZABILANS", Value(data::POZABILANS(fieldText(*kso, "KONTO")) ? "T" : " "));
                        // Letting the lock go writes the record first.
                        t_edit.lock.reset();
                        return Value();
                      }));
}

// The print action: the register's printout through the output dispatcher.
void printChart(const ChartRegister& r) {
  printThrough(r.code, [print = r.print](bool preview) { return Value(print(preview)); });
}

void setSlots(const ChartRegister& r, bool changes) {
  using registers::BLCHANGE;
  // The tables were opened before the form: the chart in its first order, at its top.
  setOpenedTablesSlot([](int) { return chart(); });
  // The start: the register's own printout, "Różne" never, the changes only when allowed.
  BLCHANGE(4, Value(), Value(), block([changes](Args&) {
             registers::SETSTDPRINT(true);
             registers::NMADISABLEMENU(7);
             if (!changes)
               for (int item : {4, 5, 6}) registers::NMADISABLEMENU(item);
             return Value();
           }));
  BLCHANGE(6, Value(), Value(), block([headings = r.headings](Args&) {
             if (headings) headings();
             return Value();
           }));
  // Every row shown remembers its account for the other registers.
  BLCHANGE(7, Value(), Value(), block([](Args& a) {
             data::TR35SET(std::to_string(kChart), Value(textOf(a[2], kCode)));
             return Value();
           }));
  setEditSlots();
  setWriteSlots();
  // Before a delete: the account must carry no amounts and occur nowhere.
  BLCHANGE(15, block([](Args& a) {
             xbase::Area* kso = chart();
             if (!kso) return Value();
             // The postings and settlements stay open for the next delete.
             if (!t_edit.useTablesOpen) {
               t_edit.useTables = openUseTables();
               t_edit.useTablesOpen = true;
             }
             if (std::optional<std::string> refusal = KAS_BO(*kso)) {
               data::alert(*refusal);
               a.set(2, Value(false));
             }
             return Value();
           }),
           Value(), Value());
  setPrintSlot([r] { printChart(r); });
  setChartSearchAndOrders();
  // Leaving: the account, whatever the order, is what the other registers start at.
  BLCHANGE(33, Value(), block([](Args& a) {
             xbase::Area* kso = chart();
             const bool ok = kso && !kso->eof();
             if (ok) data::TR35SET(std::to_string(kChart), Value(fieldText(*kso, "KONTO")));
             a.set(a.size() - 1, Value(ok));
             return Value(ok);
           }),
           Value());
}

}  // namespace

void setOpenedTablesSlot(std::function<xbase::Area*(int table)> areaOf) {
  registers::BLCHANGE(1, Value(), block([areaOf](Args& a) {
                        xbase::Area* area = areaOf(a[0].isNumber() ? int(a[0].number()) : 0);
                        const bool ok = area != nullptr;
                        if (ok) {
                          xbase::workspace().select(area->number());
                          area->setOrder(std::clamp(a[1].isNumber() ? int(a[1].number()) : 1, 0, area->orderCount()));
                          area->goTop();
                        }
                        a.set(a.size() - 1, Value(ok));
                        return Value(ok);
                      }),
                      Value());
}

void setPrintSlot(std::function<void()> print) {
  registers::BLCHANGE(26, Value(), block([print](Args& a) {
                        print();
                        a.set(a.size() - 1, Value(true));
                        return Value(true);
                      }),
                      Value());
}

void setChartSearchAndOrders() {
  using registers::BLCHANGE;
  // "Szukaj": the search by code or name; the page is drawn again when a record was taken.
  BLCHANGE(27, block([](Args& a) {
             xbase::Area* kso = chart();
             a.set(2, Value(kso && BO_BFIND(kso->number())));
             return Value();
           }),
           Value(), Value());
  // The orders by their names.
  const Value engineOrder = BLCHANGE(31, Value(), Value(), Value()).array()->items[1];
  BLCHANGE(31, Value(), block([engineOrder](Args& a) {
             Args named = a;
             named.set(1, Value::array({Value("Konto"), Value("Nazwa konta")}));
             return eval::evalValue(engineOrder, named);
           }),
           Value());
}

void printThrough(const std::string& code, const std::function<Value(bool preview)>& body) {
  auto blockFor = [&body](bool preview) {
    return Value(eval::makeBlock([body, preview](Args&) { return body(preview); }));
  };
  eval::PrivateScope contract;
  contract.declare("CZYM_DRUK", blockFor(false));
  contract.declare("CZYM_PRZEG", blockFor(true));
  contract.declare("NT", Value(code));
  output::WYDRUK(Value(), {}, Value());
}

void setOpenedTableSlot(const char* alias) {
  registers::BLCHANGE(1, Value(), block([alias](Args& a) {
                        xbase::Area* t = accounts::openTable(alias);
                        const bool ok = t != nullptr;
                        if (ok) {
                          xbase::workspace().select(t->number());
                          t->setOrder(1);
                          t->goTop();
                        }
                        a.set(a.size() - 1, Value(ok));
                        return Value(ok);
                      }),
                      Value());
}

std::string maskedCode(const std::string& code) {
  if (trim(code).empty()) return code;
  return data::AccountCode::stored(code).pictured();
}

int codeColumn() { return kLeftCol + 1; }
int nameColumn() { return codeColumn() + data::dlK() + 5; }

std::string amountPicture() { return data::globals::text("MEMWAR").value_or("@E 99,999,999,999.99"); }

int amountColumn(int fromRight) {
  const int width = int(eval::transform(Value(0.0, -1, 2), amountPicture()).size());
  return kRightCol - width + 1 - fromRight * (width + 1);
}

Value codeAndName(int nameWidth) {
  const int dlN = data::dlN();
  const std::string namePicture =
      nameWidth >= dlN ? std::string(std::size_t(dlN), 'X') : "@S" + std::to_string(nameWidth);
  Value columns = Value::array({column("KONTO", codeColumn()), column("NAZWA", nameColumn(), namePicture)});
  cellOf(columns, kCode, kShow) = block([](Args& a) { return shownCode(a[0]); });
  // On append the code's list key offers the plan's synthetic accounts.
  cellOf(columns, kCode, kWhen) = block([](Args& a) {
    if (!appending()) return Value(false);
    if (auto g = std::dynamic_pointer_cast<console::Get>(a[0].object()))
      ui::setExt(*g, ui::EXT_VALUE, block([](Args& list) {
                   if (auto field = std::dynamic_pointer_cast<console::Get>(list[0].object()))
                     accounts::SZUKKSYNT(field.get());
                   return Value();
                 }));
    return Value(true);
  });
  cellOf(columns, kCode, kValid) = block([](Args& a) { return Value(!appending() || newCodeAccepted(a)); });
  return columns;
}

bool runChartRegister(const ChartRegister& r) {
  const bool planWasOpen = accounts::openTable("DEFPLK") != nullptr;
  if (!data::OPENKSO()) return false;
  if (!data::OPENDEFP()) {
    if (xbase::Area* kso = chart()) xbase::workspace().close(kso->number());
    return false;
  }
  const bool changes = r.changes;
  // The name of a new account comes from the account window where it is not typed.
  if (!r.nameTyped)
    cellOf(r.columns, kName, kWhen) = block([](Args& a) {
      if (!appending()) return Value(true);
      if (auto g = std::dynamic_pointer_cast<console::Get>(a[0].object())) {
        g->reset();
        g->display();
      }
      return Value(false);
    });
  ui::RAMA(Value(r.title), Value());
  setSlots(r, changes);
  registers::HKEYADD(console::K_CTRL_F2, block([](Args&) {
                       accounts::WYS_KON();
                       return Value();
                     }),
                     Value("Struktura konta-SŁOWNIKI"_cp), std::nullopt, Value(), std::nullopt);
  if (r.hotKeys) r.hotKeys();
  registers::SETPCARGO(r.columns);
  registers::FormDefinition def;
  def.top = kTopRow, def.left = kLeftCol, def.bottom = kBottomRow, def.right = kRightCol;
  def.table = kChart;
  def.order = 1;
  def.rows = 1;
  t_edit.useTables.clear();
  t_edit.useTablesOpen = false;
  registers::MTANFORM(def);
  for (int area : t_edit.useTables) xbase::workspace().close(area);
  t_edit.useTables.clear();
  t_edit.useTablesOpen = false;
  if (xbase::Area* plan = accounts::openTable("DEFPLK"); plan && !planWasOpen) xbase::workspace().close(plan->number());
  return true;
}

}  // namespace zux::ledger
