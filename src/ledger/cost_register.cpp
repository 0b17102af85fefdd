// "KOSZTY" on the form engine over the cost table (KOSZTY, order 1 by the
// group-4 account): the list is scoped to one group-4 account, shown in the
// header box with its chart name; the status lines show the current row's
// document. "Następny" and "Poprzedni" go to the next or previous group-4
// account by a seek past the scope's keys (or before them), so that the move
// costs the same however many rows an account has. An append or delete that
// leaves the list on another group-4 account takes the scope with it. F5 runs
// the cost reduction (right level 1).
#include "ledger/cost_register.hpp"

#include <algorithm>

#include "accounts/places.hpp"
#include "accounts/searches.hpp"
#include "booking/posting/posting_intent.hpp"
#include "data/account_code.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/trace.hpp"
#include "data/widths.hpp"
#include "ledger/chart_form.hpp"
#include "ledger/cost_internal.hpp"
#include "ledger/cost_reduction.hpp"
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
#include "session/module.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using namespace costs;
using accounts::fieldText;
using eval::Args;
using eval::Value;
using text::padLeft;
using text::padRight;

namespace {

// Where the register stands on the screen.
constexpr int kHeaderTop = 3, kHeaderBottom = 5, kHeadingRow = 6, kListTop = 8, kListBottom = 18;
constexpr int kStatusRow = 20;

// The register's group-4 account, per thread (each register window runs its own form).
thread_local std::optional<std::string> t_scope;

// The columns: the cost account from column 2, the journal after the widest
// masked account, the amount after the journal, the month after the amount.
constexpr int kJournalWidth = 3;
int journalColumn() { return 2 + std::max(data::dlK() + 5, 9) + 1; }
int amountCol() { return journalColumn() + std::max(kJournalWidth, 8) + 1; }
int amountWidth() { return std::max(int(eval::transform(Value(0.0, -1, 2), amountPicture()).size()), 5); }
int monthColumn() { return amountCol() + amountWidth() + 1; }

std::string rawField(xbase::Area& a, const char* name) { return std::string(a.raw(a.fieldPos(name))); }

// The month a row shows: of its MM, or of the book month when it has none.
std::string shownMonth(const std::string& mm) {
  return data::MCNUMPRAWD(Value(text::trim(mm).empty() ? data::memmm() : text::trim(mm)));
}

// The scope settles on the current record's group-4 account the first time it
// is asked for (the register's start).
Value scopeBlock() {
  return block([](Args&) {
    if (!t_scope)
      if (xbase::Area* a = costTable(); a && !a->eof()) t_scope = rawField(*a, "KONTO4");
    return Value(t_scope.value_or(std::string()));
  });
}

void drawHeader() {
  const std::string account = t_scope.value_or(std::string());
  std::string name = padRight("Brak konta w kartotece sald i obrotów"_cp, std::size_t(data::dlN()));
  if (xbase::Area* kso = accounts::openTable("KSO"); kso && !text::trim(account).empty()) {
    accounts::PlaceGuard place;
    place.keep(*kso).setOrder(1);
    // The group-4 field may be narrower or wider than the chart's.
    const std::string code = data::AccountCode::stored(account).ledger();
    if (kso->seek(Value(code)) && fieldText(*kso, "KONTO") == code)
      name = padRight(fieldText(*kso, "NAZWA"), std::size_t(data::dlN()));
  }
  console::boxSingle(kHeaderTop, 0, kHeaderBottom, 79);
  console::say(kHeaderTop + 1, 2, "Konto 4: " + padRight(maskedCode(account), std::size_t(data::dlK() + 5)) + " " + name);
}

void drawFrame() {
  console::say(kHeadingRow, 2, "Konto kosztowe");
  console::say(kHeadingRow, journalColumn(), "Dziennik");
  console::say(kHeadingRow, amountCol(), padLeft("Wartość"_cp, std::size_t(amountWidth())));
  console::say(kHeadingRow, monthColumn(), "Mies.");
  const std::string rule(78, '\xc4');
  console::say(kListTop - 1, 1, rule);
  console::say(kListBottom + 1, 1, rule);
  drawHeader();
}

void clearStatus() { console::scroll(kStatusRow, 0, kStatusRow + 2, 79); }

// The status lines of the record displayed last (the current one is drawn last).
void drawStatus(xbase::Area& a) {
  clearStatus();
  if (a.eof()) return;
  auto date = [&a](const char* f) { return eval::dtoc(a.get(f).date()); };
  console::say(kStatusRow, 1, "Nr dowodu: " + fieldText(a, "NRDOW"));
  console::say(kStatusRow, 24, "Data dow.: " + date("DATA_DOW"));
  console::say(kStatusRow, 44, "Użytkownik: "_cp + fieldText(a, "NR_UZYTK"));
  console::say(kStatusRow, 60, "Data ks.: " + date("DATA_K"));
  console::say(kStatusRow + 1, 1,
               "Nr poz.: " + eval::transform(a.get("NR_POZ"), "999999") + "/" + eval::transform(a.get("KOL_POZ"), "9999"));
  console::say(kStatusRow + 1, 24, "Data op. : " + date("DATA_OP"));
  console::say(kStatusRow + 1, 44, "Faktura: " + fieldText(a, "FAKTURA"));
  console::say(kStatusRow + 2, 1, "Treść: "_cp + fieldText(a, "TRESC"));
}

Value columns() {
  Value cols = Value::array({column("KONTO5", 2), column("DZIENNIK", journalColumn()),
                             column("WARTOSC", amountCol(), amountPicture()), column("MM", monthColumn())});
  cellOf(cols, kCostAccount, kShow) = block([](Args& a) {
    const Value& v = cellOf(a[0], kCostAccount, kValue);
    return Value(maskedCode(v.isText() ? v.text() : std::string()));
  });
  cellOf(cols, kMonth, kShow) = block([](Args& a) {
    const Value& v = cellOf(a[0], kMonth, kValue);
    return Value(shownMonth(v.isText() ? v.text() : std::string()));
  });
  return cols;
}

// The key just past every key that begins with the prefix.
std::string pastKeys(std::string prefix) {
  while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) prefix.pop_back();
  if (!prefix.empty()) prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
  return prefix;
}

// "Następny" (dir 1) or "Poprzedni" (-1): the next or previous group-4 account
// becomes the scope; at either end nothing changes.
void moveAccount(int dir) {
  xbase::Area* a = costTable();
  if (!a || !t_scope) return;
  const uint32_t from = a->recno();
  bool reached = false;
  if (dir > 0) {
    a->seek(Value(pastKeys(*t_scope)), true);
    reached = !a->eof();
  } else {
    a->seek(Value(*t_scope), true);
    if (a->eof()) a->goBottom();
    else a->skip(-1);
    reached = !a->eof() && !a->bof() && rawField(*a, "KONTO4") != *t_scope;
  }
  if (!reached) {
    a->goTo(from);
    return;
  }
  t_scope = rawField(*a, "KONTO4");
  showScope();
}

// "Szukaj" by the group-4 and the cost account: the hit's group-4 account
// becomes the scope, the list on its first row with the hit's cost account.
bool findCost() {
  xbase::Area* a = costTable();
  if (!a || !accounts::searchByFields(a->number(), {{{"KONTO4", "Konto 4  :", 1}, {"KONTO5", "Konto kosztowe:", 0}},
                                                    {{"Konto zespołu 4"_cp, 1}},
                                                    {{"Konto 4", "KONTO4"}, {"Konto kosztowe", "KONTO5"}}}))
    return false;
  t_scope = rawField(*a, "KONTO4");
  a->setOrder(1);
  a->seek(Value(*t_scope + rawField(*a, "KONTO5")), true);
  registers::SETPOSITION(0);
  drawHeader();
  return true;
}

// After an append or a delete: a list standing on another group-4 account
// takes the scope with it. A delete that emptied the account leaves the list on
// no record: the table's next record (else its last) is where it stands then.
void followRecord() {
  xbase::Area* a = costTable();
  if (!a) return;
  if (a->eof() && t_scope) {
    a->seek(Value(*t_scope), true);
    if (a->eof()) a->goBottom();
  }
  if (a->eof() || (t_scope && rawField(*a, "KONTO4") == *t_scope)) return;
  t_scope = rawField(*a, "KONTO4");
  showScope();
}

// Another change of the ledger was interrupted and not yet put back: what is
// appended now would go with it.
bool changeLeftOver() {
  booking::Intent in;
  if (booking::readIntent(data::SETARCH("01_BA1"), in) == booking::IntentState::None) return false;
  data::alert(pendingChangeMessage("Dopisanie rekordu jest niemożliwe."_cp));
  return true;
}

void setSlots() {
  using registers::BLCHANGE;
  setOpenedTableSlot("KOSZTY");
  BLCHANGE(4, Value(), Value(), block([](Args&) {
             registers::SETSTDPRINT(true);
             registers::NMADISABLEMENU(7);
             if (!session::MC_NIE14(true))
               for (int item : {4, 5, 6}) registers::NMADISABLEMENU(item);
             return Value();
           }));
  BLCHANGE(6, Value(), Value(), block([](Args&) {
             drawFrame();
             return Value();
           }));
  BLCHANGE(8, Value(), Value(), block([](Args&) {
             if (xbase::Area* k = costTable()) drawStatus(*k);
             return Value();
           }));
  BLCHANGE(9, Value(), block([](Args& a) {
             const bool ok = costForm(int(a[1].number()), a[2]);
             a.set(a.size() - 1, Value(ok));
             return Value(ok);
           }),
           Value());
  // "Następny" and "Poprzedni" move between group-4 accounts.
  for (int event : {10, 11})
    BLCHANGE(event, block([event](Args& a) {
               moveAccount(event == 10 ? 1 : -1);
               a.set(2, Value(false));
               return Value();
             }),
             Value(), block([](Args&) {
               drawHeader();
               return Value();
             }));
  for (int event : {12, 15})
    BLCHANGE(event, Value(), Value(), block([](Args&) {
               followRecord();
               return Value();
             }));
  BLCHANGE(14,
           block([](Args& a) {
             if (a[1].number() == 1 && changeLeftOver()) a.set(3, Value(false));
             return Value();
           }),
           Value(), block([](Args& a) {
             xbase::Area* k = costTable();
             if (k && !k->eof() && a.size() > 3 && a[3].isLogical() && a[3].logical()) {
               writeFormRest(*k, int(a[1].number()));
               // The group-4 account is written only now: a row of another one
               // (the first of an empty table too) takes the scope and the header.
               if (!t_scope || rawField(*k, "KONTO4") != *t_scope) {
                 t_scope = rawField(*k, "KONTO4");
                 drawHeader();
               }
             }
             return Value();
           }));
  BLCHANGE(25, block([](Args&) {
             clearStatus();
             return Value();
           }),
           Value(), Value());
  BLCHANGE(26, Value(), block([](Args& a) {
             printThrough("KS", [](bool preview) { return Value(reports::DRUKKS(false, preview)); });
             a.set(a.size() - 1, Value(true));
             return Value(true);
           }),
           Value());
  BLCHANGE(27, block([](Args& a) {
             a.set(2, Value(findCost()));
             return Value();
           }),
           Value(), Value());
  // The remembered row, and its group-4 account as the scope.
  BLCHANGE(32, Value(), block([](Args& a) {
             xbase::Area* k = costTable();
             bool found = false;
             if (k) {
               const std::string key = std::to_string(k->number());
               if (k->order() > 0 && data::TR35EXIST(key)) found = k->seek(data::TR35GET(key));
               if (!found) k->goTop();
               t_scope.reset();
               if (!k->eof()) t_scope = rawField(*k, "KONTO4");
             }
             a.set(a.size() - 1, Value(found));
             return Value(found);
           }),
           Value());
}

}  // namespace

namespace costs {

xbase::Area* costTable() { return accounts::openTable("KOSZTY"); }

std::optional<std::string>& scope() { return t_scope; }

void showScope() {
  xbase::Area* a = costTable();
  if (!a) return;
  xbase::AreaScope in(a->number());
  registers::F_HOME();
  registers::SETPOSITION(0);
  registers::F_REDISP();
  drawHeader();
}

}  // namespace costs

bool FK_KOSZT() {
  // A change another station is making holds the tables: no word of it here.
  booking::recoverLedger(true);
  std::vector<int> opened;
  auto closeOpened = [&opened] {
    for (int area : opened) xbase::workspace().close(area);
  };
  struct Table {
    const char* alias;
    bool (*open)();
  };
  const Table tables[] = {{"KOSZTY", [] { return data::OPENKOSZ(); }},
                          {"KSO", [] { return data::OPENKSO(); }},
                          {"RDZN", [] { return data::OPENRDZN(); }}};
  for (const Table& t : tables) {
    if (accounts::openTable(t.alias)) continue;
    if (!t.open()) {
      closeOpened();
      return false;
    }
    if (xbase::Area* a = accounts::openTable(t.alias)) opened.push_back(a->number());
  }
  data::RAMKA("KOSZTY");
  setSlots();
  registers::HKEYADD(console::K_F5, block([](Args&) {
                       KS_REDUK();
                       return Value();
                     }),
                     Value("Redukcja kosztów"_cp), 1, Value(), std::nullopt);
  registers::SETPCARGO(columns());
  registers::FormDefinition def;
  def.top = kListTop, def.left = 1, def.bottom = kListBottom, def.right = 78;
  def.table = kCostTable;
  def.order = 1;
  def.scope = scopeBlock();
  def.rows = 1;
  t_scope.reset();
  registers::MTANFORM(def);
  t_scope.reset();
  // The cost table goes with the form; the chart and the journals after it.
  for (int area : opened)
    if (xbase::workspace().used(area) && xbase::workspace().area(area).alias() != "KOSZTY")
      xbase::workspace().close(area);
  return true;
}

}  // namespace zux::ledger
