// "ROZRACHUNKI" (register code "RO") on the form engine: part N, the header
// box over the chart of accounts (one record, the settlement accounts only),
// and part P, the list of the header account's items; the totals of the items
// and the header balance are read afresh at every display of the header, so
// that another station's items show.
#include "ledger/settlements_register.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "accounts/places.hpp"
#include "accounts/structure.hpp"
#include "accounts/window.hpp"
#include "booking/closes/close_month.hpp"
#include "booking/posting/posting_steps.hpp"
#include "data/account_code.hpp"
#include "data/by_name.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/trace.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "fintools/forms.hpp"
#include "fintools/searches.hpp"
#include "ledger/chart_form.hpp"
#include "ledger/chart_rules.hpp"
#include "ledger/rebooking.hpp"
#include "ledger/settlement_accounts.hpp"
#include "ledger/settlement_items.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/columns.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"
#include "reports/account_prints.hpp"
#include "session/login.hpp"
#include "session/module.hpp"
#include "session/plan.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/lookups.hpp"
#include "ui/support.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using accounts::fieldText;
using eval::Args;
using eval::Value;
using xbase::Money;

namespace {

constexpr int kItemsTable = 138, kChartTable = 131;
constexpr int kRight = 78;

// The columns of the list: the shown ones, then those only loaded and stored.
enum ItemColumn { kFaktura = 0, kDataOp, kWn, kMa, kDostawa, kRrmm, kNrdow, kDataK, kDataDow, kTresc, kStr, kWartosc };
// The columns of the header.
enum HeaderColumn { kKonto = 0, kNazwa, kSaldo };

// Where things stand: the header box at rows 3 to 7 (0 to 4 in a register
// window, under its menu bar), the list under it to row 18, the status rows
// 20 to 22.
struct Layout {
  int boxTop = 3, boxBottom = 7;
  int headRow = 4, valueRow = 6;
  int titleRow = 8, listTop = 10, listBottom = 18;
  int statusRow = 20;
  int frameBottom = 23;
  // The list's columns.
  int dateCol = 0, wnHead = 0, maHead = 0, headWidth = 0;
  int balanceCol = 0;
};

Layout layoutFor(bool windowed, xbase::Area& items) {
  Layout l;
  if (windowed) {
    l.boxTop = 0, l.boxBottom = 4, l.headRow = 1, l.valueRow = 3, l.titleRow = 6, l.listTop = 8;
  }
  const int faktura = widthOf(items, "FAKTURA", 20);
  const int amountWidth = int(eval::transform(Value(0.0, -1, 2), amountPicture()).size());
  l.dateCol = 1 + faktura + 1;
  const int dateWidth = int(eval::dtoc(eval::Date{}).size());
  // The headings stand in columns one wider than the amount picture without its function.
  l.headWidth = std::max(int(amountPicture().size()) - 3, amountWidth) + 1;
  l.wnHead = l.dateCol + dateWidth + 1;
  l.maHead = l.wnHead + l.headWidth;
  l.balanceCol = kRight - amountWidth + 1;
  return l;
}

// The running register of the thread (each register window runs its own).
struct Run {
  Layout layout;
  SettlementAccounts accounts;
  bool changes = true;    // the year not finally closed
  bool starting = true;   // the parts not yet placed
  bool appendFromHeader = false;
};
thread_local Run* t_run = nullptr;

xbase::Area* chart() { return accounts::openTable("KSO"); }
xbase::Area* items() { return accounts::openTable("ROZLICZ"); }

bool headerActive() { return registers::F_NACTIVE(); }

// The header account as the chart holds it ("" at the end of the chart).
std::string headerAccount() {
  xbase::Area* kso = chart();
  return kso && !kso->eof() ? fieldText(*kso, "KONTO") : std::string();
}

std::string money(Money m) { return eval::transform(Value(m.number(), -1, 2), amountPicture()); }
std::string blanksLike(const std::string& s) { return std::string(s.size(), ' '); }

const Value& cellValue(const Value& columns, int col) { return cellOf(columns, col, kValue); }
std::string textCell(const Value& columns, int col) {
  const Value& v = cellValue(columns, col);
  return v.isText() ? v.text() : std::string();
}
double numberCell(const Value& columns, int col) {
  const Value& v = cellValue(columns, col);
  return v.isNumber() ? v.number() : 0;
}
eval::Date dateCell(const Value& columns, int col) {
  const Value& v = cellValue(columns, col);
  return v.isDate() ? v.date() : eval::Date{};
}

// The header balance: through the book month, or through the next one when
// two months are open and the book month is not the 13th.
int balancePeriod() {
  int period = data::periodOf(Value(data::memmm()));
  if (data::globals::logical("MEMMC2").value_or(false) && period != 13) ++period;
  return std::clamp(period, 1, 13);
}

// ---------------------------------------------------------------------------
// The screen.

void drawFrames() {
  const Layout& l = t_run->layout;
  const bool header = headerActive();
  // The inactive part's frame first: the row the two share shows the active one's.
  auto headerBox = [&](bool active) {
    if (active) console::boxDouble(l.boxTop, 0, l.boxBottom, 79);
    else console::boxSingle(l.boxTop, 0, l.boxBottom, 79);
  };
  auto listBox = [&](bool active) {
    if (active) console::boxDouble(l.boxBottom, 0, l.frameBottom, 79);
    else console::boxSingle(l.boxBottom, 0, l.frameBottom, 79);
  };
  if (header) {
    listBox(false);
    headerBox(true);
  } else {
    headerBox(false);
    listBox(true);
  }
  console::say(l.headRow, 1, "Konto            Nazwa                                                   Saldo");
  // In a register window the menu bar keeps the first row.
  if (registers::MenuPtr menu = registers::runningMenu()) registers::drawMenuBar(*menu);
}

// RO_TITLE: the list's headings.
void listTitle() {
  const Layout& l = t_run->layout;
  console::scroll(l.titleRow, 1, l.titleRow, kRight);
  console::say(l.titleRow, 1, "Identyfikator");
  console::say(l.titleRow, l.dateCol, "Data");
  console::say(l.titleRow, l.wnHead, text::padLeft("Kwota WN", l.headWidth));
  console::say(l.titleRow, l.maHead, text::padLeft("Kwota MA", l.headWidth));
}

// The status rows of the list's current item (blank values without one).
void showStatus() {
  const Layout& l = t_run->layout;
  xbase::Area* roz = items();
  const bool on = roz && !roz->eof() && !roz->deleted();
  auto field = [&](const char* name) { return on ? fieldText(*roz, name) : std::string(); };
  auto date = [&](const char* name) {
    return on ? eval::dtoc(roz->get(name).date()) : blanksLike(eval::dtoc(eval::Date{}));
  };
  const int r = l.statusRow;
  console::scroll(r, 1, r + 1, kRight);
  console::say(r, 1, "RRMM:");
  console::say(r, 8, field("RRMM"));
  console::say(r, 15, "Dowód:"_cp);
  console::say(r, 22, field("NRDOW").substr(0, 10));
  console::say(r, 33, "Data ks:");
  console::say(r, 42, date("DATA_K"));
  console::say(r, 52, "Data dow:");
  console::say(r, 62, date("DATA_DOW"));
  console::say(r + 1, 1, "Dost.: " + field("DOSTAWA").substr(0, 14));
  console::say(r + 1, 23, ("Treść: "_cp + field("TRESC")).substr(0, std::size_t(kRight - 22)));
}

// The totals row.
void showTotals(const ItemTotals& t) {
  const int r = t_run->layout.statusRow + 2;
  const std::string colour = ui::C_1();
  console::scroll(r, 1, r, kRight);
  ui::put(r, 1, "Ogółem WN"_cp, colour);
  ui::put(r, 11, money(t.debit), colour);
  ui::put(r, 29, "Ogółem MA"_cp, colour);
  ui::put(r, 38, money(t.credit), colour);
  ui::put(r, 57, "Saldo", colour);
  ui::put(r, 62, money(t.balance()), colour);
}

// SETRATRACE: the header account under key 131 and the list's item under key
// 138, the places the next opening starts from.
void SETRATRACE() {
  xbase::Area* kso = chart();
  xbase::Area* roz = items();
  if (kso && !kso->eof()) data::TR35SET(std::to_string(kChartTable), Value(fieldText(*kso, "KONTO")));
  if (roz && !roz->eof()) data::TR35SET(std::to_string(kItemsTable), Value(fieldText(*roz, "KONTO") + fieldText(*roz, "FAKTURA")));
}

// ---------------------------------------------------------------------------
// The columns.

Value headerColumns() {
  const Layout& l = t_run->layout;
  const int room = l.balanceCol - 18 - 1;
  const int dlN = data::dlN();
  const std::string namePicture = room >= dlN ? std::string(std::size_t(dlN), 'X') : "@S" + std::to_string(room);
  Value cols = Value::array({column("KONTO", 1), column("NAZWA", 18, namePicture), column(nullptr, l.balanceCol)});
  cellOf(cols, kKonto, kShow) = block([](Args& a) {
    const std::string code = textCell(a[0], kKonto);
    if (text::trim(code).empty()) return Value(code);
    return Value(text::padRight(data::AccountCode::stored(code).shown(), data::dlK()));
  });
  cellOf(cols, kSaldo, kShow) = block([](Args&) {
    xbase::Area* kso = chart();
    if (!kso || kso->eof()) return Value(blanksLike(money(Money())));
    return Value(money(Money::fromNumber(data::KSOSALDO(balancePeriod()))));
  });
  return cols;
}

Value itemColumns() {
  const Layout& l = t_run->layout;
  Value cols = Value::array({column("FAKTURA", 1, "@X"), column("DATA_OP", l.dateCol, "@D"),
                             column(nullptr, l.wnHead + 1), column(nullptr, l.maHead + 1), column("DOSTAWA", 0),
                             column("RRMM", 0), column("NRDOW", 0), column("DATA_K", 0), column("DATA_DOW", 0),
                             column("TRESC", 0), column("STR", 0), column("WARTOSC", 0)});
  // Each amount in its side's column.
  auto side = [](const char* str) {
    return block([str](Args& a) {
      const Value& columns = a[0];
      const std::string shown = money(Money::fromNumber(numberCell(columns, kWartosc)));
      return Value(text::trim(textCell(columns, kStr)) == str ? shown : blanksLike(shown));
    });
  };
  cellOf(cols, kWn, kShow) = side("W");
  cellOf(cols, kMa, kShow) = side("M");
  return cols;
}

// The edit works on the debit and credit values held in the amount columns.
void splitAmount(const Value& columns) {
  const double amount = numberCell(columns, kWartosc);
  const std::string str = text::trim(textCell(columns, kStr));
  cellOf(columns, kWn, kValue) = Value(str == "W" ? amount : 0.0, -1, 2);
  cellOf(columns, kMa, kValue) = Value(str == "M" ? amount : 0.0, -1, 2);
}

ItemValues valuesOf(const Value& columns) {
  ItemValues v;
  v.faktura = textCell(columns, kFaktura);
  v.dostawa = textCell(columns, kDostawa);
  v.rrmm = textCell(columns, kRrmm);
  if (text::trim(v.rrmm).empty()) v.rrmm = std::string(6, ' ');
  v.nrdow = textCell(columns, kNrdow);
  v.tresc = textCell(columns, kTresc);
  v.dataK = dateCell(columns, kDataK);
  v.dataDow = dateCell(columns, kDataDow);
  v.dataOp = dateCell(columns, kDataOp);
  v.debit = numberCell(columns, kWn);
  v.credit = numberCell(columns, kMa);
  return v;
}

void putValues(const Value& columns, const ItemValues& v) {
  cellOf(columns, kFaktura, kValue) = Value(v.faktura);
  cellOf(columns, kDostawa, kValue) = Value(v.dostawa);
  cellOf(columns, kRrmm, kValue) = Value(v.rrmm);
  cellOf(columns, kNrdow, kValue) = Value(v.nrdow);
  cellOf(columns, kTresc, kValue) = Value(v.tresc);
  cellOf(columns, kDataK, kValue) = Value(v.dataK);
  cellOf(columns, kDataDow, kValue) = Value(v.dataDow);
  cellOf(columns, kDataOp, kValue) = Value(v.dataOp);
  cellOf(columns, kWn, kValue) = Value(v.debit, -1, 2);
  cellOf(columns, kMa, kValue) = Value(v.credit, -1, 2);
}

// ---------------------------------------------------------------------------
// The bar: "Różne" never; "Aktualizuj" and "Kasuj" in the list only; no
// changes at all in a year finally closed.
void setBar(bool header) {
  registers::NMADISABLEMENU(7);
  for (int item : {4, 5, 6}) {
    const bool on = t_run->changes && (item == 4 || !header) && session::USER_RIGHT(4);
    if (on) registers::NMAENABLEMENU(item);
    else registers::NMADISABLEMENU(item);
  }
}

// After the register's writes: the totals and the header balance from the file.
void refreshHeader() {
  registers::F_NREDISP();
  SALDO_RO();
}

// The header on another settlement account: the list follows.
bool moveHeader(bool (SettlementAccounts::*move)(xbase::Area&) const, const char* atEnd) {
  xbase::Area* kso = chart();
  if (!kso) return false;
  const bool moved = (t_run->accounts.*move)(*kso);
  if (!moved && atEnd) data::alert(atEnd);
  registers::F_CURRENT();
  return moved;
}

// The header's search: an account that is not a settlement account is
// searched again or given up ("Nie": the header where it was).
bool findHeader() {
  xbase::Area* kso = chart();
  if (!kso) return false;
  const uint32_t start = kso->recno();
  const bool startEof = kso->eof();
  auto back = [&] {
    if (startEof) {
      kso->goBottom();
      if (!kso->eof()) kso->skip();
    } else {
      kso->goTo(start);
    }
  };
  for (;;) {
    const bool taken = BO_BFIND(kso->number());
    kso->setOrder(1);
    if (!taken) {
      back();
      return false;
    }
    if (session::ROZRACH(text::trim(fieldText(*kso, "KONTO")))) return true;
    if (data::alert("Konto nie jest rozrachunkowe.;Powtórzyć szukanie ?"_cp, {"Tak", "Nie"}) != 1) {
      back();
      return false;
    }
  }
}

// The list's place after the items were changed under it (the purge): its
// first item, drawn; the active part as it was.
void showListAgain() {
  xbase::Area* roz = items();
  if (!roz) return;
  const int area = xbase::workspace().current();
  xbase::workspace().select(roz->number());
  roz->setOrder(1);
  registers::F_HOME();
  registers::F_REDISP();
  xbase::workspace().select(area);
}

// ---------------------------------------------------------------------------
// The slots.

void setSlots() {
  using registers::BLCHANGE;
  // The tables were opened together before the form: each part's selected in
  // its order, where the opening put it.
  BLCHANGE(1, Value(), block([](Args& a) {
             const int table = a[0].isNumber() ? int(a[0].number()) : 0;
             xbase::Area* area = table == kChartTable ? chart() : items();
             if (area) {
               xbase::workspace().select(area->number());
               area->setOrder(1);
             }
             a.set(a.size() - 1, Value(area != nullptr));
             return Value(area != nullptr);
           }),
           Value());
  BLCHANGE(4, Value(), Value(), block([](Args&) {
             registers::SETREFRESH(true);
             registers::SETSTDPRINT(true);
             // The form starts in the header.
             setBar(true);
             return Value();
           }));
  // A loaded item shows its amount as a debit or a credit value.
  BLCHANGE(5, Value(), Value(), block([](Args& a) {
             if (a[0].logical()) splitAmount(a[1]);
             return Value();
           }));
  // RO_DRAW / RO_DRAWFRM: the frames, the header's heading line, the list's headings.
  BLCHANGE(6, Value(), block([](Args& a) {
             drawFrames();
             if (!headerActive()) listTitle();
             a.set(a.size() - 1, Value(true));
             return Value(true);
           }),
           Value());
  // RO_GET: the edit of an item is the form's dialog.
  BLCHANGE(9, Value(), block([](Args& a) {
             const Value& columns = a[2];
             bool ok = false;
             if (xbase::Area* roz = items(); roz && xbase::workspace().current() == roz->number()) {
               const bool adding = a[1].number() == 1;
               ItemValues v = adding ? newItem() : valuesOf(columns);
               ok = RO_GET(*roz, headerAccount(), adding, v);
               if (ok) putValues(columns, v);
             }
             a.set(a.size() - 1, Value(ok));
             return Value(ok);
           }),
           Value());
  // Next and previous in the header: the next settlement account, not the next record.
  const Value engineNext = BLCHANGE(10, Value(), Value(), Value()).array()->items[1];
  const Value enginePrevious = BLCHANGE(11, Value(), Value(), Value()).array()->items[1];
  const Value engineHome = BLCHANGE(16, Value(), Value(), Value()).array()->items[1];
  const Value engineEnd = BLCHANGE(17, Value(), Value(), Value()).array()->items[1];
  const Value engineTrace = BLCHANGE(32, Value(), Value(), Value()).array()->items[1];
  auto headerOr = [](Value engine, std::function<bool()> header) {
    return block([engine, header](Args& a) {
      // The event runs on the part whose area is current: the list is moved
      // (rescoped) while the header is the active part too.
      if (xbase::workspace().current() != (chart() ? chart()->number() : -1)) return eval::evalValue(engine, a);
      const bool ok = header();
      a.set(a.size() - 1, Value(ok));
      return Value(ok);
    });
  };
  const Value next = headerOr(engineNext, [] { return moveHeader(&SettlementAccounts::next, "Ostatnie rozrachunkowe"); });
  const Value previous =
      headerOr(enginePrevious, [] { return moveHeader(&SettlementAccounts::previous, "Pierwsze rozrachunkowe"); });
  BLCHANGE(10, Value(), next, Value());
  BLCHANGE(23, Value(), next, Value());
  BLCHANGE(11, Value(), previous, Value());
  BLCHANGE(22, Value(), previous, Value());
  // At the start the header stays on the account the opening found.
  BLCHANGE(16, Value(), headerOr(engineHome, [] {
             return t_run->starting ? moveHeader(&SettlementAccounts::hereOrNext, nullptr)
                                    : moveHeader(&SettlementAccounts::first, nullptr);
           }),
           Value());
  BLCHANGE(17, Value(), headerOr(engineEnd, [] { return moveHeader(&SettlementAccounts::last, nullptr); }), Value());
  // RO_AGETTRACE: the remembered account, or the next settlement account after it.
  BLCHANGE(32, Value(), block([engineTrace](Args& a) {
             xbase::Area* kso = chart();
             const int area = a[0].isNumber() ? int(a[0].number()) : 0;
             if (!kso || area != kso->number()) return eval::evalValue(engineTrace, a);
             const std::string key = std::to_string(kChartTable);
             xbase::AreaScope in(kso->number());
             kso->setOrder(1);
             const bool found = data::TR35EXIST(key) && kso->seek(data::TR35GET(key), true);
             t_run->accounts.hereOrNext(*kso);
             a.set(a.size() - 1, Value(found));
             return Value(found);
           }),
           Value());
  // "Dopisz" in the header adds to the list and comes back (RO_BAPPE, RO_AAPPE).
  BLCHANGE(12, block([](Args&) {
             t_run->appendFromHeader = headerActive();
             if (t_run->appendFromHeader) registers::F_SWITCH();
             return Value();
           }),
           Value(), block([](Args&) {
             if (t_run->appendFromHeader) registers::F_SWITCH();
             t_run->appendFromHeader = false;
             refreshHeader();
             return Value();
           }));
  // RO_AREPLACE: the written record made a debit item, a credit item or both.
  BLCHANGE(14, Value(), Value(), block([](Args& a) {
             xbase::Area* roz = items();
             const bool written = a.size() > 3 && a[3].isLogical() && a[3].logical();
             if (!roz || !a[0].logical() || !written || roz->eof()) return Value();
             const Value& columns = a[2];
             RO_AREPLACE(*roz, headerAccount(), numberCell(columns, kWn), numberCell(columns, kMa));
             SALDO_RO();
             return Value();
           }));
  // RO_AUPDATE, RO_ADEL: the totals from the file; a delete clears the status.
  BLCHANGE(13, Value(), Value(), block([](Args&) {
             refreshHeader();
             showStatus();
             return Value();
           }));
  BLCHANGE(15, Value(), Value(), block([](Args&) {
             const Layout& l = t_run->layout;
             console::scroll(l.statusRow, 1, l.statusRow + 1, kRight);
             refreshHeader();
             return Value();
           }));
  // RO_SUPDISP: after the list's page its item's status; after the header's
  // display the totals, the header balance and the places remembered.
  auto afterDisplay = block([](Args& a) {
    if (a[0].logical()) {
      showStatus();
      return Value();
    }
    t_run->starting = false;
    SALDO_RO();
    if (headerActive()) SETRATRACE();
    return Value();
  });
  BLCHANGE(25, Value(), Value(), afterDisplay);
  BLCHANGE(20, Value(), Value(), block([](Args&) {
             t_run->starting = false;
             SALDO_RO();
             return Value();
           }));
  // RO_SWDRAW: the frames, the headings and the bar follow the active part.
  BLCHANGE(24, Value(), Value(), block([](Args&) {
             drawFrames();
             listTitle();
             setBar(headerActive());
             return Value();
           }));
  // RO_BFIND: the header's search; the list shows the account's first item.
  BLCHANGE(27, block([](Args& a) {
             if (headerActive() && findHeader()) a.set(a.size() - 1, Value(true));
             return Value();
           }),
           Value(), Value());
  BLCHANGE(26, Value(), block([](Args& a) {
             printThrough("RO", [](bool preview) { return Value(reports::DRUKROZL(preview)); });
             a.set(a.size() - 1, Value(true));
             return Value(true);
           }),
           Value());
}

// Alt+F4: the header account's items re-booked (kind "F").
void rebook() {
  const std::string account = headerAccount();
  PRZEKS("F", account);
}

void setHotKeys() {
  using registers::HKEYADD;
  HKEYADD(console::K_CTRL_F2, block([](Args&) {
            accounts::WYS_KON();
            return Value();
          }),
          Value("Struktura konta-SŁOWNIKI"_cp), std::nullopt, Value(), std::nullopt);
  HKEYADD(console::K_ALT_F3, block([](Args&) {
            KAS_ROZL();
            return Value();
          }),
          Value("Kasowanie rozrachunków rozliczonych"_cp), 4, Value(), std::nullopt);
  HKEYADD(console::K_ALT_F4, block([](Args&) {
            rebook();
            return Value();
          }),
          Value("Przeksięgowania"_cp), 4, Value(), std::nullopt);
  HKEYADD(console::K_CTRL_F3, block([](Args&) {
            KLIENT();
            return Value();
          }),
          Value("Dopisanie danych kontrahenta"), 4, Value(), std::nullopt);
}

// The three tables opened together; whatever this opened is closed again
// when any of them fails.
bool openTables(bool& planOpened) {
  const bool items = accounts::openTable("ROZLICZ") != nullptr, plan = accounts::openTable("DEFPLK") != nullptr,
             kso = accounts::openTable("KSO") != nullptr;
  planOpened = !plan;
  if ((items || data::OPENROZL()) && (plan || data::OPENDEFP()) && (kso || data::OPENKSO())) return true;
  for (auto [alias, was] : {std::pair{"ROZLICZ", items}, std::pair{"DEFPLK", plan}, std::pair{"KSO", kso}})
    if (xbase::Area* a = accounts::openTable(alias); a && !was) xbase::workspace().close(a->number());
  return false;
}

}  // namespace

bool FK_ROZWYS() {
  bool planOpened = false;
  if (!openTables(planOpened)) return false;
  xbase::Area* kso = chart();
  xbase::Area* roz = items();
  os::ScopeGuard planBack([planOpened] {
    if (xbase::Area* plan = accounts::openTable("DEFPLK"); plan && planOpened) xbase::workspace().close(plan->number());
  });
  Run run;
  run.layout = layoutFor(registers::multiThreaded(), *roz);
  run.changes = session::MC_NIE14(true);
  kso->setOrder(1);
  roz->setOrder(1);
  // Where the last item shown was, else the chart's first settlement account.
  const std::string itemKey = std::to_string(kItemsTable);
  kso->goTop();
  if (data::TR35EXIST(itemKey)) {
    roz->seek(data::TR35GET(itemKey), true);
    if (roz->eof()) roz->goTop();
    if (!roz->eof()) kso->seek(Value(fieldText(*roz, "KONTO")), true);
  }
  if (!run.accounts.hereOrNext(*kso)) {
    data::alert("Brak kont rozrachunkowych.");
    for (xbase::Area* a : {roz, kso}) xbase::workspace().close(a->number());
    return false;
  }
  Run* outer = t_run;
  t_run = &run;
  os::ScopeGuard back([outer] { t_run = outer; });
  ui::RAMA(Value("ROZRACHUNKI"), Value());
  setSlots();
  setHotKeys();
  // The list's scope is the header account; the header's, the settlement accounts.
  const int kontoWidth = widthOf(*roz, "KONTO", data::dlK());
  registers::SETPCARGO(itemColumns());
  registers::SETNCARGO(headerColumns());
  registers::FormDefinition def;
  const Layout& l = run.layout;
  def.top = l.listTop, def.left = 1, def.bottom = l.listBottom, def.right = kRight;
  def.table = kItemsTable;
  def.order = 1;
  def.scope = block([kontoWidth](Args&) { return Value(text::padRight(text::rtrim(headerAccount()), kontoWidth)); });
  def.rows = 1;
  def.nTop = def.nBottom = l.valueRow, def.nLeft = 1, def.nRight = kRight;
  def.nTable = kChartTable;
  def.nOrder = 1;
  def.nScope = block([](Args&) {
    xbase::Area* k = chart();
    return Value(k && !k->eof() && session::ROZRACH(text::trim(fieldText(*k, "KONTO"))));
  });
  def.nRows = 0;
  def.startMode = 2;
  registers::MTANFORM(def);
  return true;
}

void SALDO_RO() {
  if (!t_run) return;
  xbase::Area* roz = items();
  if (!roz) return;
  showTotals(itemTotals(*roz, headerAccount()));
}

void KAS_ROZL() {
  if (!t_run) return;
  const std::string screen = console::saveScreen(0, 0, console::maxRow(), console::maxCol());
  os::ScopeGuard screenBack([&screen] { console::restScreen(0, 0, console::maxRow(), console::maxCol(), screen); });
  if (data::alert("UWAGA. Funkcja czasowo zablokuje pozostałych użytkowników sieci,; pracujących w rozrachunkach w FK   .;Czy kasować rozrachunki rozliczone ?"_cp,
                  {"NIE", "TAK"}) != 2)
    return;
  if (!session::SPRHASLO()) {
    data::alert("Błędne hasło."_cp);
    registers::F_EXIT();
  }
  if (!booking::MA_UPRAWN("2")) registers::F_EXIT();
  bool reopened = false;
  {
    const bool exclusive = xbase::setExclusiveDefault(true);
    // Whatever happens, the setting comes back and the table is open shared again.
    os::ScopeGuard shared([&] {
      xbase::setExclusiveDefault(exclusive);
      for (const char* alias : {"RRR", "ROZLICZ"})
        if (xbase::Area* a = accounts::openTable(alias)) xbase::workspace().close(a->number());
      data::deleteDataFile("RRR.DBF");
      data::deleteDataFile("RRR.NTX");
      reopened = data::OPENROZL();
    });
    if (xbase::Area* a = items()) xbase::workspace().close(a->number());
    if (booking::OTW_ROZR() == "t") {
      if (xbase::Area* a = items()) {
        a->setOrder(1);
        a->goTop();
        booking::KAS_R_ROZ();
      }
    }
  }
  if (!reopened) registers::F_EXIT();
  screenBack.dismiss();
  console::restScreen(0, 0, console::maxRow(), console::maxCol(), screen);
  showListAgain();
  SALDO_RO();
}

void KLIENT() {
  xbase::Area* kso = chart();
  if (!kso || kso->eof()) return;
  namespace forms = data::forms;
  auto slotOf = [&](const char* name) {
    return forms::slot(kso->fieldPos(name) ? kso->get(name) : Value(std::string()));
  };
  const std::vector<std::pair<const char*, forms::Slot>> address = {
      {"NAZWA1", slotOf("NAZWA1")}, {"NAZWA2", slotOf("NAZWA2")}, {"NAZWA3", slotOf("NAZWA3")},
      {"MIASTO", slotOf("MIASTO")}, {"KOD_POCZ", slotOf("KOD_POCZ")}, {"ULICA", slotOf("ULICA")}};
  // ADRESKLI: the customers of the sales module; the one taken fills every field.
  auto adresKli = eval::makeBlock([address](Args& a) {
    if (!data::TAVOFILE(33)) {
      ui::notAvailable();
      return Value();
    }
    const int caller = xbase::workspace().current();
    os::ScopeGuard selected([caller] { xbase::workspace().select(caller); });
    xbase::Area* kl = accounts::openTable("KL");
    const bool opened = kl == nullptr;
    if (!kl && data::TAVOOPEN(33, "KL")) kl = accounts::openTable("KL");
    if (!kl) return Value();
    os::ScopeGuard closed([kl, opened] {
      if (opened) xbase::workspace().close(kl->number());
    });
    xbase::workspace().select(kl->number());
    auto width = [kl](const char* name) { return widthOf(*kl, name, 0); };
    ui::DbList l;
    l.title = "Klienci";
    l.header = text::padRight("Klient", width("KLIENT")) + text::padRight(" Miasto", width("MIASTO") + 1) + " Nr konta";
    l.order = Value(1);
    l.alwaysAsk = true;
    l.bLine = block([kl](Args&) {
      return Value(fieldText(*kl, "KLIENT") + " " + fieldText(*kl, "MIASTO") + " " + fieldText(*kl, "NUMER_K"));
    });
    const int taken = ui::MYDBLIST(l);
    if (taken != 1 && taken != 2) return Value();
    for (const auto& [name, value] : data::counterpartyAddress(*kl))
      for (const auto& [field, slot] : address)
        if (name == field) *slot = value;
    if (auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr) g->reset();
    for (int n = 1; console::GetPtr g = ui::GETFROMLIST(n); ++n) g->display();
    return Value();
  });
  std::vector<forms::Field> fields = {
      forms::entry(0, address[0].second, "cNazwa1", "Nazwa :", "", "", adresKli),
      forms::entry(1, address[1].second, "cNazwa2", "       "),
      forms::entry(2, address[2].second, "cNazwa3", "       "),
      forms::entry(3, address[3].second, "cMiasto", "Miasto:"),
      forms::entry(3, address[4].second, "cKodPocz", "Kod pocztowy:"),
      forms::entry(4, address[5].second, "cUlica", "Ulica :"),
  };
  fields[4].col = 34;
  if (forms::ask("Podaj dane adresowe kontrahenta", fields, true) != 1) return;
  const int caller = xbase::workspace().current();
  os::ScopeGuard selected([caller] { xbase::workspace().select(caller); });
  xbase::workspace().select(kso->number());
  if (!data::LOCKREC(true)) return;
  for (const auto& [name, slot] : address)
    if (kso->fieldPos(name)) kso->put(name, *slot);
  kso->commit();
  kso->unlock(kso->recno());
}

}  // namespace zux::ledger
