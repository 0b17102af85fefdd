// "KONTA PRZECIWSTAWNE" on the form engine over the pairs table (KONTAP, order
// 1 by the account), in a double box of its own; no "Różne" and no printout.
// Both accounts are required (an empty one keeps the form open without a
// word); their look-up is the account entry's: Tab the chart's accounts from
// the typed prefix, the other look-up keys the account window. The chart is
// open while the register runs, for those look-ups.
#include "ledger/contra_register.hpp"

#include <memory>

#include "accounts/places.hpp"
#include "accounts/searches.hpp"
#include "accounts/window.hpp"
#include "data/account_code.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "ledger/chart_form.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/columns.hpp"
#include "registers/form.hpp"
#include "registers/windows.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using accounts::fieldText;
using eval::Args;
using eval::Value;

namespace {

constexpr int kPairsTable = 128;
constexpr int kAccountCol = 1, kContraCol = 20;
enum PairColumn { kAccount = 0, kContra };

xbase::Area* pairs() { return accounts::openTable("KONTAP"); }

std::string textOf(const Value& v) { return v.isText() ? v.text() : std::string(); }

int editMode() {
  std::optional<Value> f = eval::varValue("F");
  return f && f->isText() && f->text() == "D" ? 1 : 2;
}

void drawBox() {
  console::boxDouble(3, 0, 20, 50);
  console::say(4, kAccountCol, "Konto");
  console::say(4, kContraCol, "Konto przeciwstawne");
  console::say(5, 0, "\xcc" + std::string(49, '\xcd') + "\xb9");
}

// An account field: required, with its help and the account entry's look-up,
// whose window stands two rows below the field at column 15.
void accountField(const Value& cols, int col, const char* help) {
  cellOf(cols, col, kWhen) = block([help](Args& a) {
    if (auto g = std::dynamic_pointer_cast<console::Get>(a[0].object())) {
      ui::setExt(*g, ui::EXT_HELPNAME, Value(help));
      ui::setExt(*g, ui::EXT_VALUE, block([](Args& list) {
                   auto field = std::dynamic_pointer_cast<console::Get>(list[0].object());
                   return Value(field && accounts::POD_KWN(*field, field->row + 2, 15));
                 }));
    }
    return Value(true);
  });
}

// The code of an account field: typed short, in full, with separators or
// picked from the list, one account.
std::optional<data::AccountCode> codeOf(const std::string& text) { return data::AccountCode::typed(text); }
std::string shownIn(const std::string& text) {
  const std::optional<data::AccountCode> code = codeOf(text);
  return text::padRight(code ? code->shown() : text::trim(text), data::dlK());
}

// An account field holding a code, shown in the field as the books show it;
// false for an empty field or a text that is no code.
bool ledgerInField(console::Get& g) {
  const std::optional<data::AccountCode> code = codeOf(textOf(g.varGet()));
  if (!code || code->empty()) return false;
  g.varPut(Value(shownIn(code->characters())));
  g.updateBuffer();
  return true;
}

Value columns() {
  Value cols = Value::array({column("KONTO", kAccountCol, "@!"), column("KONTO1", kContraCol, "@!")});
  accountField(cols, kAccount, "FK_P5");
  accountField(cols, kContra, "FK_P4");
  // The pairs as the books show their accounts, stored as the ledger stores them.
  for (int c : {kAccount, kContra}) {
    cellOf(cols, c, kShow) = block([c](Args& a) { return Value(maskedCode(textOf(cellOf(a[0], c, kValue)))); });
    cellOf(cols, c, kStore) = block([c](Args& a) {
      const std::string typed = textOf(cellOf(a[0], c, kValue));
      const std::optional<data::AccountCode> code = codeOf(typed);
      return Value(code ? code->ledger() : typed);
    });
  }
  cellOf(cols, kAccount, kValid) = block([](Args& a) {
    auto g = std::dynamic_pointer_cast<console::Get>(a[0].object());
    return Value(g && ledgerInField(*g));
  });
  cellOf(cols, kContra, kValid) = block([](Args& a) {
    auto g = std::dynamic_pointer_cast<console::Get>(a[0].object());
    if (!g || !ledgerInField(*g)) return Value(false);
    return Value(SPR_DUPP(editMode(), textOf(cellOf(a[1], kAccount, kValue)), textOf(g->varGet())));
  });
  return cols;
}

void setSlots() {
  using registers::BLCHANGE;
  setOpenedTableSlot("KONTAP");
  BLCHANGE(4, Value(), Value(), block([](Args&) {
             registers::NMADISABLEMENU(7);
             registers::NMADISABLEMENU(8);
             return Value();
           }));
  BLCHANGE(6, Value(), Value(), block([](Args&) {
             drawBox();
             return Value();
           }));
  // A new pair starts with both accounts blank; a pair changed shows them as
  // the books do.
  BLCHANGE(9, block([](Args& a) {
             for (int c : {kAccount, kContra})
               cellOf(a[3], c, kValue) = Value(a[2].number() == 1 ? std::string(std::size_t(data::dlK()), ' ')
                                                                  : shownIn(textOf(cellOf(a[3], c, kValue))));
             return Value();
           }),
           Value(), Value());
  BLCHANGE(27, block([](Args& a) {
             xbase::Area* p = pairs();
             a.set(2, Value(p && accounts::searchByFields(p->number(),
                                                          {{{"KONTO", "Konto :", 1}}, {{"Konto", 1}}, {{"Konto", "KONTO"}}})));
             return Value();
           }),
           Value(), Value());
}

}  // namespace

bool SPR_DUPP(int mode, const std::string& account, const std::string& contra) {
  xbase::Area* p = pairs();
  if (!p) return false;
  accounts::PlaceGuard place;
  const uint32_t edited = p->eof() ? 0 : p->recno();
  place.keep(*p).setOrder(1);
  bool duplicate = false;
  const data::AccountCode first = codeOf(account).value_or(data::AccountCode::stored(account)),
                          second = codeOf(contra).value_or(data::AccountCode::stored(contra));
  // Every record whose account is this one, however it was stored.
  const std::string key = first.significant();
  for (p->seek(Value(key), true); !p->eof() && fieldText(*p, "KONTO").starts_with(key); p->skip())
    if (data::AccountCode::stored(fieldText(*p, "KONTO")) == first &&
        data::AccountCode::stored(fieldText(*p, "KONTO1")) == second && (mode == 1 || p->recno() != edited)) {
      duplicate = true;
      break;
    }
  if (duplicate) data::alert("Taka para kont jest już wpisana !"_cp);
  return !duplicate;
}

namespace {

// A year without pairs may have no pairs table yet (it is not among the
// tables a year starts with): made when the user agrees, as the open service
// makes a missing table.
bool pairsTableThere() {
  const std::string file = data::SETARCH("01_BA1") + "KONTAP.DBF";
  if (data::dataFileExists(file)) return true;
  return data::alert("Stworzyć brakujący zbiór "_cp + file, {"Tak", "Nie"}) == 1 && data::CREATE_KONP();
}

}  // namespace

bool FKE_KPRZ() {
  const bool chartWasOpen = accounts::openTable("KSO") != nullptr;
  if (!pairsTableThere() || !data::OPENKONTAP()) return false;
  auto closeChart = [chartWasOpen] {
    if (xbase::Area* kso = accounts::openTable("KSO"); kso && !chartWasOpen) xbase::workspace().close(kso->number());
  };
  if (!data::OPENKSO()) {
    if (xbase::Area* p = pairs()) xbase::workspace().close(p->number());
    return false;
  }
  ui::RAMA(Value("KONTA PRZECIWSTAWNE"), Value());
  setSlots();
  registers::SETPCARGO(columns());
  registers::FormDefinition def;
  def.top = 6, def.left = 1, def.bottom = 19, def.right = 49;
  def.table = kPairsTable;
  def.order = 1;
  def.rows = 1;
  registers::MTANFORM(def);
  closeChart();
  return true;
}

}  // namespace zux::ledger
