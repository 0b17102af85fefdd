/*
 * Builds the entry fields that narrow a printout by accounts, months, balances, percentages or
 * control levels, and the scan specs that go with them. Most builders append to a form list and a
 * spec list in matching order. The fields write straight into shared state such as accountRange()
 * and percentBounds(), or into flags held by shared pointers. Condition blocks in the specs read
 * that state later, so the form must be built, then filled in, before the scan runs. POCZ_GRUP and
 * POCZ_GR_Z instead ask at once and store a group walk, which EZAKRES prints. Wrappers at the end
 * offer all this to the evaluator.
 */
#include "reports/selection_forms.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "accounts/searches.hpp"
#include "data/account_code.hpp"
#include "data/by_name.hpp"
#include "data/globals.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "reports/account_prints.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection.hpp"
#include "session/module.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/lookups.hpp"

namespace zux::reports {

using eval::Args;
using eval::Value;
using namespace zux::literals;

namespace {

// This mark is more than decoration: fieldValue finds the chosen button of a group by looking for
// it at the start of the shown caption, so radio must keep putting it first.
const std::string kRadioOn = "(■)"_cp;
const std::string kRadioOff = "( )";

// Replaces anything that is not an array with a new empty one, in the caller's own variable, so
// that later appends have somewhere to go.
Value& listOf(Value& v) {
  if (!v.isArray()) v = Value::array({});
  return v;
}

// Does nothing when the target is not an array. ODDOKONT4 and others rely on this: a caller that
// passes no spec list still gets its fields, and the specs are dropped.
void append(Value& list, Value item) {
  if (list.isArray()) list.array()->items.push_back(std::move(item));
}

// Shares ownership of the field rather than copying it, so changes made to the field after it is
// appended still reach the form.
Value fieldItem(const ui::BGetPtr& g) { return Value(std::static_pointer_cast<eval::Object>(g)); }

// A block over a text the module keeps.
eval::BlockPtr textSlot(std::string* s) {
  // Called with a text the block stores it, and either way it returns the current text, so one
  // block serves as getter and setter. It holds a bare pointer: the string must outlive the field
  // and must not move.
  return eval::makeBlock([s](Args& a) {
    if (a.size() > 0 && a[0].isText()) *s = a[0].text();
    return Value(*s);
  });
}

// An entry field with its prompt and look-up block.
ui::BGetPtr entry(int row, int col, eval::BlockPtr var, const std::string& name, const std::string& prompt,
                  const std::string& picture = {}, eval::BlockPtr lookup = nullptr) {
  ui::BGetPtr g = ui::GETNEW(row, col, std::move(var), name, picture);
  ui::GETCARGOPREPARE(g, {}, prompt, {}, nullptr, std::move(lookup));
  return g;
}

// A check box over a flag; its current value (slot 10) follows the flag.
ui::BGetPtr checkBox(int row, int col, const std::string& name, const std::string& label, std::shared_ptr<bool> flag,
                     std::function<void()> after = {}) {
  ui::ButtonSpec b;
  // The caption is a block, so the mark is worked out from the flag whenever it is shown and needs
  // no update when the flag changes elsewhere.
  b.caption = Value(eval::makeBlock([flag, label](Args&) { return Value((*flag ? "[X]" : "[ ]") + label); }));
  b.kind = ui::BT_CHECK;
  b.row = row;
  b.col = col;
  b.value = Value(*flag);
  ui::BGetPtr g;
  // The flag flips before `after` runs, so the callback sees the new state. The slot is written
  // last, from the flag, because fieldValue reads a check box from that slot and not from its
  // caption.
  b.action = eval::makeBlock([flag, after](Args& a) {
    *flag = !*flag;
    if (after) after();
    if (a.size() > 0)
      if (auto field = a[0].as<console::Get>()) ui::setExt(*field, ui::EXT_CURRENT, Value(*flag));
    return Value(true);
  });
  g = ui::BUTTONNEW(b);
  g->name = name;
  return g;
}

// A radio button of a group whose choice is held in `chosen`.
template <class T>
ui::BGetPtr radio(int row, int col, const std::string& name, const std::string& label, std::shared_ptr<T> chosen,
                  T mine, std::function<void()> onChoose = {}) {
  ui::ButtonSpec b;
  // The buttons of a group share `chosen`, and each compares it with its own value. Choosing one
  // therefore clears the mark of the others without touching them.
  b.caption = Value(eval::makeBlock(
      [chosen, mine, label](Args&) { return Value((*chosen == mine ? kRadioOn : kRadioOff) + label); }));
  b.kind = ui::BT_RADIO;
  b.row = row;
  b.col = col;
  // The choice is stored before onChoose is called, since the callbacks passed in read it through
  // the same pointer.
  b.action = eval::makeBlock([chosen, mine, onChoose](Args&) {
    *chosen = mine;
    if (onChoose) onChoose();
    return Value(true);
  });
  ui::BGetPtr g = ui::BUTTONNEW(b);
  g->name = name;
  return g;
}

// An undeclared variable and one that holds something other than text both give an empty string,
// so callers need no check of their own.
std::string textVar(const char* name) {
  std::optional<Value> v = eval::varValue(name);
  return v && v->isText() ? v->text() : std::string();
}

// Reduces the setting to one of the three values the kind radio buttons use: " b " gives "B",
// while "X" or an unset variable gives a single space, the value for all accounts.
std::string kindSetting() {
  std::string k = eval::upper(text::trim(textVar("MEMCZYBILA")));
  return k == "B" || k == "P" ? k : std::string(" ");
}

// Both parts are padded with zeros, so year 2024 and month 3 give "2024/03". The fixed width makes
// text order agree with date order.
std::string yearMonth(int year, int month) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02d", year, month);
  return buf;
}

// Text without leading digits reads as 0 and is raised to 1, so the period arithmetic below never
// starts under the first period.
int bookPeriod() { return std::max(1, std::atoi(data::memmm().c_str())); }

// Needs MEMMC2 to exist, be logical and be true; anything else counts as one open month. Period 13
// is excluded because no month follows it.
bool twoOpenMonths() {
  std::optional<Value> two = eval::varValue("MEMMC2");
  return two && two->isLogical() && two->logical() && data::memmm() != "13";
}

// Whether the year's postings, when open, already hold the book month: the
// twelfth month closed, the book month stays while the year waits for its close.
bool bookMonthInYear() {
  xbase::Area* year = xbase::workspace().find("OBRROCZ");
  return year && year->used() && holdsBookMonth(*year);
}

// The book period the month bounds count from.
int boundsPeriod() { return bookPeriod() + (bookPeriod() < 13 && bookMonthInYear() ? 1 : 0); }

// The picture of a month bound: the slash stays where it is; a ten-character
// bound also takes the closing period's "/13".
std::string monthPicture(std::size_t width) { return width >= 10 ? "9999/99XXX" : "9999/99"; }

}  // namespace

// ---------------------------------------------------------------------------

Value scanSpec(const std::string& column, int order, bool lower, double weight, Value condition) {
  // The four leading items are column, order, lower-bound flag and weight. A condition has to
  // stand in the ninth place, index 8, so the list is first stretched to eight items with default
  // values in between. Without a condition the list stays four long.
  std::vector<Value> items{Value(column), Value(double(order), -1, 0), Value(lower), Value(weight, -1, 0)};
  if (!condition.isNil()) {
    items.resize(8);
    items.push_back(std::move(condition));
  }
  return Value::array(std::move(items));
}

// Gives the row where the next block of fields starts, leaving one blank row. With fields down to
// row 6 the answer is 8; an empty or missing form gives 1. It takes the largest row, so the order
// of the fields does not matter.
int rowBelow(const Value& form) {
  if (!form.isArray() || form.array()->items.empty()) return 1;
  int last = 0;
  for (const Value& v : form.array()->items)
    if (auto g = v.as<console::Get>()) last = std::max(last, g->row);
  return last + 2;
}

// Tells three outcomes apart: no value at all when the form has no such field, an empty Value when
// the name belongs only to radio buttons none of which is chosen, and otherwise the field's value.
// Names are compared without regard to case.
std::optional<Value> fieldValue(const Value& form, const std::string& name) {
  if (!form.isArray()) return std::nullopt;
  const std::string wanted = eval::upper(name);
  bool found = false;
  for (const Value& v : form.array()->items) {
    auto g = v.as<console::Get>();
    // Upper case keeps a name's length: most names differ in it already.
    if (!g || g->name.size() != wanted.size() || eval::upper(g->name) != wanted) continue;
    found = true;
    int kind = ui::buttonKind(*g);
    if (kind == ui::BT_CHECK) return ui::ext(*g, ui::EXT_CURRENT);
    // Radio buttons of a group carry the same name, so an unchosen one is passed over and the
    // search goes on. The chosen one answers with the value its builder put in the slot, such as
    // "B" or 2, not with its caption.
    if (kind == ui::BT_RADIO) {
      Value shown = g->varGet();
      if (shown.isText() && shown.text().rfind(kRadioOn, 0) == 0) return ui::ext(*g, ui::EXT_CURRENT);
      continue;
    }
    return g->varGet();
  }
  if (found) return Value();
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Accounts.

namespace {

// The chart's accounts listed by `l` (order 1) for a field: the account taken
// goes into the field, as wide as its value. With `wholeWhenNone` a prefix
// nothing begins with gives the whole list.
bool chartAccountInto(console::Get& field, ui::DbList l, bool wholeWhenNone) {
  // Without an open chart the look-up returns false before any work area has been changed.
  xbase::Area* chart = xbase::workspace().find("KSO");
  if (!chart || !chart->used()) return false;
  const int caller = xbase::workspace().current();
  const int order = chart->order();
  const long recno = chart->recno();
  // Restores the chart's order and record and the caller's work area on every way out. The look-up
  // runs in the middle of a form, where other code may depend on the chart's position.
  os::ScopeGuard back([&] {
    chart->setOrder(order);
    chart->goTo(recno);
    xbase::workspace().select(caller);
  });
  xbase::workspace().select(chart->number());
  chart->setOrder(1);
  l.title = "Wybierz konto: ";
  l.alwaysAsk = true;
  int r = ui::MYDBLIST(l);
  // Result 3 with a prefix set leads to one more try with the prefix cleared. Testing the prefix
  // first avoids showing the same full list twice.
  if (r == 3 && wholeWhenNone && !l.prefix.empty()) {
    l.prefix.clear();
    r = ui::MYDBLIST(l);
  }
  // Only results 1 and 2 count as a choice. Any other leaves the field as it was typed.
  if (r != 1 && r != 2) return false;
  // The width comes from the value already in the field, so that the account taken fills the same
  // number of positions. The account length serves only when the field holds no text.
  const Value typed = field.varGet();
  const int width = typed.isText() ? int(typed.text().size()) : data::dlK();
  field.varPut(Value(text::padRight(text::trim(chart->get(chart->fieldPos("KONTO")).text()), width)));
  field.reset();
  field.display();
  return true;
}

// Reads from the current work area, so it gives chart columns only while the chart is selected.
// chartAccountInto selects it before the list calls the line blocks.
std::string chartText(const char* name) {
  xbase::Area& a = xbase::workspace().area();
  return a.get(a.fieldPos(name)).text();
}

}  // namespace

// What is typed in the field so far becomes the list's prefix: "401" lists the accounts beginning
// with it, and if there are none the whole chart is offered.
bool PODPKONTO(console::Get& field) {
  ui::DbList l;
  l.bLine = Value(eval::makeBlock([](Args&) {
    return Value(text::padRight(K2S(chartText("KONTO")), 20) + " " + text::rtrim(chartText("NAZWA")));
  }));
  const Value typed = field.varGet();
  l.prefix = typed.isText() ? text::trim(typed.text()) : std::string();
  return chartAccountInto(field, l, true);
}

namespace {

// An account range field: a bound or a group mask typed as the books show it
// is compared in the positions of the stored code.
ui::BGetPtr accountField(ui::BGetPtr g, bool mask) {
  g->postBlock = accounts::typedAccountField(mask);
  return g;
}

// Called without an entry field as its first argument, the block answers false and opens no list.
eval::BlockPtr accountLookup() {
  return eval::makeBlock([](Args& a) {
    if (a.size() > 0)
      if (auto g = a[0].as<console::Get>()) return Value(PODPKONTO(*g));
    return Value(false);
  });
}

}  // namespace

// Starts a new account selection: both bounds and the group mask become blanks of the account
// length, and the kind is taken from the setting. The three text fields are bound directly to this
// range, so running it again wipes an earlier answer.
void ODDOKONTA(Value& form, Value& specs, int table, bool noKind) {
  AccountRange& r = accountRange();
  const std::string blank(std::size_t(data::dlK()), ' ');
  r.from = r.to = r.group = blank;
  r.kind = kindSetting();
  r.table = table;
  listOf(form);
  // Noted before specs is replaced, as the later steps depend on it. A caller without a list gets
  // one block that calls GRUPAKONT, and then nothing is appended to it.
  const bool specList = specs.isArray();
  if (!specList) specs = Value(eval::makeBlock([](Args&) { return Value(GRUPAKONT()); }));
  append(form, fieldItem(accountField(entry(1, 2, textSlot(&r.from), "OdKonta", "Konta: od ", {}, accountLookup()), false)));
  append(form, fieldItem(accountField(entry(1, 28, textSlot(&r.to), "DoKonta", "do ", {}, accountLookup()), false)));
  append(form, fieldItem(accountField(entry(2, 1, textSlot(&r.group), "GrKont", "Grupa kont ", {}, accountLookup()), true)));
  if (specList) {
    // Three specs answer the three fields above in order: lower bound, upper bound, group mask.
    // The mask has no bound of its own, so its spec carries a block, and GRUPAKONT runs when that
    // block is evaluated.
    append(specs, scanSpec("FIELD->KONTO", 1, true, 1));
    append(specs, scanSpec("FIELD->KONTO", 1, false, 1));
    append(specs, scanSpec("FIELD->KONTO", 0, false, 0, Value(eval::makeBlock([](Args&) { return Value(GRUPAKONT()); }))));
  }
  if (noKind) return;
  // The buttons share this copy of the kind. Each choice is copied on into the account range,
  // which is what the selection reads.
  auto kind = std::make_shared<std::string>(r.kind);
  struct Option {
    std::string label;
    std::string value;
  } const options[] = {{" Drukować wszystkie konta"_cp, " "},
                       {" Drukować konta bilansowe"_cp, "B"},
                       {" Drukować konta pozabilansowe"_cp, "P"}};
  // The three buttons take rows 4, 5 and 6, below the text fields on rows 1 and 2.
  int row = 4;
  for (const Option& o : options) {
    const std::string value = o.value;
    ui::BGetPtr g = radio(row++, 4, "CzyBilans", o.label, kind, value,
                          [kind] { accountRange().kind = *kind; });
    ui::setExt(*g, ui::EXT_CURRENT, Value(value));
    // Leaving the chosen kind puts the chart on its order.
    g->postBlock = eval::makeBlock([kind, value](Args&) {
      if (*kind == value)
        if (xbase::Area* chart = xbase::workspace().find("KSO"); chart && chart->used())
          chart->setOrder(kindOrder(value));
      return Value(true);
    });
    append(form, fieldItem(g));
    // A condition that is true for every record keeps the spec list in step with the fields; the
    // kind itself does not filter through this list.
    if (specList) append(specs, scanSpec(".T.", 0, false, 0, Value(".T.")));
  }
}

bool groupAccountLookup(console::Get& field, const std::string& group, bool withBalance) {
  const int dlK = data::dlK();
  ui::DbList l;
  // The line is built from the chart's current record: code in dlK + 5 positions, name in 30 and,
  // if asked for, the balance in 15. The header below repeats these widths and must change with
  // them.
  l.bLine = Value(eval::makeBlock([dlK, withBalance](Args&) {
    std::string line = text::padRight(text::rtrim(chartText("KONTO")), dlK + 5) + text::padRight(text::rtrim(chartText("NAZWA")), 30);
    if (withBalance) {
      // The result of DAJ_SALDO is evaluated anew for each line, while that line's account is
      // current. A result that is not a number shows as blanks.
      Value saldo = eval::evalValue(Value(data::DAJ_SALDO()));
      line += text::padLeft(saldo.isNumber() ? eval::strNumber(saldo.number(), 15, 2) : std::string(), 15);
    }
    return Value(line);
  }));
  l.header = text::padRight("KONTO", dlK + 5) + text::padRight("NAZWA", 30) + (withBalance ? text::padLeft("SALDO", 15) : "");
  l.prefix = group;
  // No fallback to the whole chart here: a field meant for group 4 or 5 must not offer accounts
  // from outside it.
  return chartAccountInto(field, l, false);
}

namespace {

eval::BlockPtr groupLookup(const std::string& group, bool withBalance) {
  return eval::makeBlock([group, withBalance](Args& a) {
    if (a.size() > 0)
      if (auto g = a[0].as<console::Get>()) return Value(groupAccountLookup(*g, group, withBalance));
    return Value(false);
  });
}

// The group 4 and 5 bounds of the last ODDOKONT4.
struct CostRange {
  std::string from4, to4, from5, to5;
};
// Kept for the whole run because the fields hold bare pointers to these strings. ODDOKONT4 assigns
// into the same object, so the pointers stay good, though fields of an earlier form then show the
// new blanks.
CostRange& costRange() {
  static CostRange r;
  return r;
}

}  // namespace

// Adds the range of group 4 accounts, and for kind "W" also a range of group 5 accounts. The kind
// is trimmed and raised to upper case first, so " w " counts as "W". It also decides whether the
// group 4 look-up shows balances.
void ODDOKONT4(Value& form, Value& specs, const std::string& kind) {
  CostRange& r = costRange();
  const std::string blank(std::size_t(data::dlK()), ' ');
  r = CostRange{blank, blank, blank, blank};
  listOf(form);
  const bool cost = eval::upper(text::trim(kind)) == "W";
  append(form, fieldItem(accountField(
                   entry(1, 1, textSlot(&r.from4), "OdKonta", "Konto zespołu 4:   od "_cp, {}, groupLookup("4", cost)), false)));
  append(form, fieldItem(accountField(entry(1, 38, textSlot(&r.to4), "DoKonta", "do ", {}, groupLookup("4", cost)), false)));
  append(specs, scanSpec("FIELD->KONTO4", 0, true, 0));
  append(specs, scanSpec("FIELD->KONTO4", 0, false, 0));
  if (!cost) return;
  append(form, fieldItem(accountField(
                   entry(3, 1, textSlot(&r.from5), "OdKonta5", "Konto kosztowe: od ", {}, groupLookup("5", true)), false)));
  append(form, fieldItem(accountField(entry(3, 38, textSlot(&r.to5), "DoKonta5", "do ", {}, groupLookup("5", true)), false)));
  append(specs, scanSpec("FIELD->KONTO5", 0, true, 0));
  append(specs, scanSpec("FIELD->KONTO5", 0, false, 0));
}

// ---------------------------------------------------------------------------
// Months.

bool holdsBookMonth(xbase::Area& postings) {
  // Looks the book month up through the second order, so postings with fewer than two orders
  // answer false. Order and record are put back afterwards, which lets callers ask in the middle
  // of other work.
  if (postings.orderCount() < 2) return false;
  const int order = postings.order();
  const uint32_t recno = postings.recno();
  os::ScopeGuard back([&] {
    postings.setOrder(order);
    postings.goTo(recno);
  });
  postings.setOrder(2);
  return postings.seek(Value(data::memmm()));
}

// The range runs from the first month of the fiscal year to an end that depends on the table. With
// period 5, year postings end at period 4 and others at 5, or at 6 when two months are open. Year
// postings in period 1 stay at 1, and an archive ends at the period itself.
MonthBounds defaultMonthBounds(int table) {
  const data::FiscalStart start = data::fiscalStart();
  const int period = boundsPeriod();
  auto text = [](int p) { return data::MCNUMPRAWD(Value(data::strmcfin(p))); };
  MonthBounds b;
  b.from = yearMonth(start.year, start.month);
  // Archive bounds are widened to ten characters here, and monthPicture later chooses the longer
  // picture by that width alone.
  if (data::fkarchiwum()) {
    b.from = text::padRight(b.from, 10);
    b.to = text::padRight(text(period), 10);
  } else if (table == kYearPostingsTable) {
    b.to = text(std::max(period - 1, 1));
  } else {
    b.to = text(twoOpenMonths() && period < 13 ? period + 1 : period);
  }
  return b;
}

// These are references into the live range, so they change as the fields are edited and when
// WYBORMIES sets new defaults. Copy the text if it has to last.
const std::string& chosenFromMonth() { return accountRange().fromMonth; }
const std::string& chosenToMonth() { return accountRange().toMonth; }

// Adds month fields only where there is something to choose. Month postings get a pair of buttons
// when two months are open; year postings and both together get a from and a to bound. Other
// tables get nothing, and neither does a caller that has already declared XMC as text.
void WYBORMIES(Value& form, Value& specs, int table, bool noFilter) {
  listOf(form);
  const bool xmcDeclared = eval::varExists("XMC") && eval::varGet("XMC").isText();
  const int current = bookPeriod();
  if (table == kMonthPostingsTable) {
    if (!twoOpenMonths()) return;
    if (xmcDeclared) {
      std::string xmc = text::trim(eval::varGet("XMC").text());
      // The caller's XMC settles the choice without any field. With book month "05", an XMC of
      // "05" gives 1, an empty one gives 3 and any other, such as "06", gives 2.
      eval::varSet("NMC", Value(xmc == data::memmm() ? 1.0 : xmc.empty() ? 3.0 : 2.0, -1, 0));
      return;
    }
    // NMC is set at once to match the button marked first, so it is right even if the user never
    // touches the buttons.
    eval::varSet("NMC", Value(1.0, -1, 0));
    auto choice = std::make_shared<int>(1);
    auto setNmc = [choice] { eval::varSet("NMC", Value(double(*choice), -1, 0)); };
    const int row = rowBelow(form);
    ui::BGetPtr now = radio(row, 4, "nMc", " bieżący ("_cp + data::MCPRAWD(Value(double(current), -1, 0), false) + ")",
                            choice, 1, setNmc);
    ui::setExt(*now, ui::EXT_PROMPT, Value("Miesiąc: "_cp));
    ui::setExt(*now, ui::EXT_CURRENT, Value(1.0, -1, 0));
    // Column 13 puts this button straight under the first one, which starts at column 4 behind a
    // prompt of nine characters.
    ui::BGetPtr next = radio(row + 1, 13, "nMc",
                             " następny ("_cp + data::MCPRAWD(Value(double(current + 1), -1, 0), false) + ")", choice, 2,
                             [choice, setNmc] {
                               setNmc();
                               if (eval::upper(text::trim(textVar("MEMNUMDZ"))) == "R")
                                 ui::alert("UWAGA: miesiąc następny posiada miesięczną numerację;dzienników. Dopiero po zamknięciu miesiąca bieżącego;dzienniki zostaną przenumerowane wg numeracji rocznej"_cp,
                                           {"OK"});
                             });
    ui::setExt(*next, ui::EXT_CURRENT, Value(2.0, -1, 0));
    append(form, fieldItem(now));
    append(form, fieldItem(next));
    // The two specs follow the two buttons: the first keeps postings of the book month, the second
    // those of the other month. With noFilter both let everything through.
    append(specs, scanSpec(noFilter ? ".t." : "(Memmm==FIELD->mm)", 0, false, 0));
    append(specs, scanSpec(noFilter ? ".t." : "(Memmm<>FIELD->mm)", 0, false, 0));
    return;
  }
  if ((table != kYearPostingsTable && table != kBothPostingsTable) || xmcDeclared) return;
  AccountRange& r = accountRange();
  const MonthBounds initial = defaultMonthBounds(table);
  // The bounds are filled before the fields are made, because each field takes its picture, and
  // the value its look-up restores, from the text already in its slot.
  r.fromMonth = initial.from;
  r.toMonth = initial.to;
  const int period = boundsPeriod();
  // The latest month the check accepts: the period itself for year postings, one further when
  // month postings are included.
  const std::string last = data::strmcfin(table == kYearPostingsTable ? period : period + 1);
  const int row = rowBelow(form);
  // Each bound: padded on leaving, checked by the month-range check; its
  // look-up puts back the value the form opened with.
  auto bound = [&](std::string* slot, int which, int col, const char* name, const std::string& prompt) {
    // A copy taken while the form is built. The look-up needs it because the slot itself is
    // overwritten by typing.
    const std::string initial = *slot;
    ui::BGetPtr g = entry(row, col, textSlot(slot), name, prompt, monthPicture(slot->size()),
                          eval::makeBlock([slot, initial](Args& a) {
                            *slot = initial;
                            if (a.size() > 0)
                              if (auto f = a[0].as<console::Get>()) {
                                f->reset();
                                f->display();
                              }
                            return Value(true);
                          }));
    g->postBlock = eval::makeBlock([slot, which, last](Args&) {
      // The bound just left is padded and written back first, so the check below compares its new
      // text with the other bound. The width is read before that, so the field keeps its length of
      // seven or ten.
      AccountRange& m = accountRange();
      const std::size_t width = slot->size();
      std::string typed = padMonth(*slot);
      // A bound cleared under its picture keeps only the slash: it is empty.
      if (typed.find_first_of("0123456789") == std::string::npos) typed.clear();
      *slot = text::padRight(typed, int(width));
      return Value(session::OK_MC(text::trim(m.fromMonth), text::trim(m.toMonth), which, last, true));
    });
    append(form, fieldItem(g));
  };
  const std::string fromPrompt = "Od rok/miesiąc: "_cp;
  bound(&r.fromMonth, 1, 4, "OdRRRRMc", fromPrompt);
  // A from-bound of ten characters (an archive year) would run under the
  // to-bound's prompt at column 28: the to-bound moves right by the difference.
  bound(&r.toMonth, 2, std::max(28, 4 + int(fromPrompt.size() + r.fromMonth.size()) + 1), "DoRRRRMc",
        "Do rok/miesiąc: "_cp);
  // The conditions are blocks, not ready texts, because the bounds are not known until the user
  // has filled in the form. The lower one needs only the from-bound, while the upper one looks at
  // both.
  auto condition = [noFilter](bool lower) {
    return Value(eval::makeBlock([noFilter, lower](Args&) {
      if (noFilter) return Value(".t.");
      const AccountRange& m = accountRange();
      return Value(lower ? fromMonthCondition(text::trim(m.fromMonth))
                         : DORRMM(text::trim(m.fromMonth), text::trim(m.toMonth)));
    }));
  };
  append(specs, scanSpec("FIELD->mm", 0, false, 0, condition(true)));
  append(specs, scanSpec("FIELD->mm", 0, false, 0, condition(false)));
}

// ---------------------------------------------------------------------------
// Empty accounts.

void W_SALDA0(Value& form, Value& specs, std::shared_ptr<bool> printEmpty, std::shared_ptr<bool> zeroBalance) {
  // Keeps one rule between the two boxes: when empty accounts are printed, accounts with a zero
  // balance are printed too. The rule is applied both when the form opens and each time the first
  // box is switched.
  listOf(form);
  // A caller that passes no flag gets one started from the setting. It then lives in the boxes'
  // blocks, and the caller can learn its state only through the form.
  if (!printEmpty) printEmpty = std::make_shared<bool>(settingOn("MEMZERO"));
  const int row = rowBelow(form);
  ui::BGetPtr first = checkBox(row, 4, "sMemZero", " Wydruk kont z zerowym saldem, obrotami i BO", printEmpty,
                               [printEmpty, zeroBalance] {
                                 if (*printEmpty && zeroBalance) *zeroBalance = true;
                               });
  first->postBlock = eval::makeBlock([printEmpty](Args&) {
    // NMEMZERO is updated only where it already exists, so leaving the box creates no new
    // variable.
    if (eval::varExists("NMEMZERO")) eval::varSet("NMEMZERO", Value(*printEmpty));
    return Value(true);
  });
  append(form, fieldItem(first));
  append(specs, scanSpec(".T.", 0, false, 0, Value(".T.")));
  // Without a second flag there is just the first box and its one spec.
  if (!zeroBalance) return;
  if (*printEmpty) *zeroBalance = true;
  ui::BGetPtr second = checkBox(row + 1, 4, "sMemSZero", " Wydruk kont z saldem zerowym", zeroBalance);
  // Refuses entry to the second box while both flags are on, since clearing it then would break
  // the rule that the first implies the second.
  second->preBlock = eval::makeBlock([printEmpty, zeroBalance](Args&) { return Value(!(*printEmpty && *zeroBalance)); });
  append(form, fieldItem(second));
  append(specs, scanSpec(".T.", 0, false, 0, Value(".T.")));
}

// One object for the whole run. The fields of ODDOPROCW write to it and takes() reads it, so the
// printout needs no copy of the answers.
PercentBounds& percentBounds() {
  static PercentBounds b;
  return b;
}

// The bounds are entered with two decimals, so half of the last place is allowed on either side.
// With both bounds at 100.00, 99.996 and 100.004 are taken, while 100.006 is not.
bool PercentBounds::takes(double percent) const {
  return all || (percent >= from - 0.005 && percent <= to + 0.005);
}

void ODDOPROCW(Value& form, Value& specs) {
  listOf(form);
  PercentBounds& b = percentBounds();
  // The marked button follows the saved state, so a form opened again shows the last choice.
  auto chosen = std::make_shared<int>(b.all ? 1 : 2);
  const int row = rowBelow(form);
  auto choose = [chosen] { percentBounds().all = *chosen == 1; };
  ui::BGetPtr all = radio(row, 4, "nProc", " Wszystkie", chosen, 1, choose);
  ui::setExt(*all, ui::EXT_CURRENT, Value(1.0, -1, 0));
  ui::BGetPtr some = radio(row + 1, 4, "nProc", " Procent wykonania: ", chosen, 2, choose);
  ui::setExt(*some, ui::EXT_CURRENT, Value(2.0, -1, 0));
  append(form, fieldItem(all));
  append(form, fieldItem(some));
  // The bounds keep their values from one printout to the next.
  auto bound = [](double PercentBounds::*member) {
    // Anything but a number is ignored and leaves the bound unchanged. The value goes back with
    // width 7 and two decimals, to fit the picture "9999.99".
    return eval::makeBlock([member](Args& a) {
      if (a.size() > 0 && a[0].isNumber()) percentBounds().*member = a[0].number();
      return Value(percentBounds().*member, 7, 2);
    });
  };
  // The bounds stand on the second button's row, after its mark of 3 and caption of 20 characters:
  // 4 + 3 + 20 = 27. The to-bound follows 11 columns on, which leaves room for "od ", seven digits
  // and a space.
  const int col = 4 + 3 + int(std::string(" Procent wykonania: ").size());
  ui::BGetPtr from = entry(row + 1, col, bound(&PercentBounds::from), "nProcOd", "od ", "9999.99");
  ui::BGetPtr to = entry(row + 1, col + 11, bound(&PercentBounds::to), "nProcDo", "do ", "9999.99");
  for (const ui::BGetPtr& g : {from, to}) {
    // The bounds can be entered only while the second button is chosen. The block asks the shared
    // state each time, so a change of button takes effect at once.
    g->preBlock = eval::makeBlock([](Args&) { return Value(!percentBounds().all); });
    append(form, fieldItem(g));
  }
  // One spec that is always true for each of the two buttons and two bounds, since the percentage
  // is tested by takes() and not by the scan.
  for (int i = 0; i < 4; ++i) append(specs, scanSpec(".T.", 0, false, 0, Value(".T.")));
}

void W_SALDAR0(Value& form, Value& specs, std::shared_ptr<bool> skipZero) {
  listOf(form);
  // A missing flag starts from the setting; a flag the caller passes keeps its value and is
  // switched in place.
  if (!skipZero) skipZero = std::make_shared<bool>(settingOn("MEMWYDN1"));
  append(form, fieldItem(checkBox(rowBelow(form), 0, "sMemWydN1", " Pomijanie kont z zerowym saldem w rozrachunkach",
                                  skipZero)));
  append(specs, scanSpec(".T.", 0, false, 0, Value(".T.")));
}

// ---------------------------------------------------------------------------
// Control levels.

void GETSPRSTK0(Value& form, int row, int col, std::shared_ptr<Levels> levels) {
  // Lays out five two-digit fields on one row, all writing into the levels object shared with the
  // caller. It adds no specs, so the levels have no part in the scan lists built here.
  listOf(form);
  const int group = int(data::globals::number("IL").value_or(0));
  // The first field has a prompt of 18 characters before its two digits, so the second starts at
  // 22. The rest have no prompt and follow every four columns.
  static constexpr int kOffsets[] = {0, 22, 26, 30, 34};
  for (int i = 0; i < 5; ++i) {
    auto block = eval::makeBlock([levels, i](Args& a) {
      int& level = (*levels)[std::size_t(i)];
      // Only numbers are stored, and a fraction is cut off. The reference points into the shared
      // levels, so the check below sees the new value.
      if (a.size() > 0 && a[0].isNumber()) level = int(a[0].number());
      return Value(double(level), 2, 0);
    });
    ui::BGetPtr g = entry(row, col + kOffsets[i], block, "skkon[" + std::to_string(i + 1) + "]",
                          i == 0 ? "Stopnie kontroli: " : std::string(), "99");
    // The first four levels are checked on leaving, and an error message keeps the user in the
    // field. The fifth is left without a check.
    if (i < 4)
      g->postBlock = eval::makeBlock([levels, group, i](Args&) {
        std::optional<std::string> message = levelError(*levels, i + 1, group, false);
        if (message) ui::alert(*message);
        return Value(!message);
      });
    append(form, fieldItem(g));
  }
}

// Turns typed text into a mask of "X" and separators. With an account length of 8, "12-3-" becomes
// "XX-X-", is filled to "XX-X-XXXXX" so that it holds eight positions besides its two separators,
// and ends padded with spaces to 13.
std::string levelPicture(const std::string& typed) {
  const int dlK = data::dlK();
  std::string out;
  int separators = 0;
  for (char c : text::rtrim(typed)) {
    if (c == '-') {
      // Five separators are the limit, as the result has room for the account length plus five.
      // Further ones are dropped, not turned into "X".
      if (separators == 5) continue;
      ++separators;
      // A separator never stands first nor after another: an "X" goes before it.
      if (out.empty() || out.back() == '-') out += 'X';
      out += '-';
    } else {
      out += 'X';
    }
  }
  // The filling counts positions without the separators already placed, hence dlK + separators. A
  // mask that is long enough is left alone.
  if (int(out.size()) < dlK + separators) out = text::padRight(out, dlK + separators, 'X');
  return text::padRight(out, dlK + 5);
}

// ---------------------------------------------------------------------------
// The older group walk's questions.

namespace {

// Measures the field by evaluating it on the current record. If that fails, or gives no text or an
// empty one, the account length is used, so the entry fields get a usable width even when the
// table is not open.
int fieldWidth(const std::string& field) {
  bool failed = false;
  Value v = eval::guarded([&] { return eval::evaluate(field); }, &failed);
  if (!failed && v.isText() && !v.text().empty()) return int(v.text().size());
  return data::dlK();
}

// The look-up of a walk's field: accounts, documents, dictionaries.
eval::BlockPtr walkLookup(const std::string& field) {
  // Tested in order: a name containing KONTO gets the chart, exactly OBROTY->NRDOW gets the
  // documents, and a name containing IDENT gets the dictionary. Other fields have no look-up.
  const std::string f = eval::upper(text::trim(field));
  if (f.find("KONTO") != std::string::npos) return accountLookup();
  if (f == "OBROTY->NRDOW")
    return eval::makeBlock([](Args& a) {
      xbase::Area* postings = xbase::workspace().find("OBROTY");
      auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
      if (!postings || !postings->used() || !g) return Value(false);
      const int caller = xbase::workspace().current();
      const long recno = postings->recno();
      // The list moves through the postings, so their record and the caller's work area are
      // restored on every exit. The order is not changed here and needs no restoring.
      os::ScopeGuard back([&] {
        postings->goTo(recno);
        xbase::workspace().select(caller);
      });
      xbase::workspace().select(postings->number());
      ui::DbList l;
      l.bLine = Value(eval::makeBlock([postings](Args&) { return postings->get(postings->fieldPos("NRDOW")); }));
      l.alwaysAsk = true;
      int r = ui::MYDBLIST(l);
      if (r != 1 && r != 2) return Value(false);
      g->varPut(postings->get(postings->fieldPos("NRDOW")));
      g->reset();
      g->display();
      return Value(true);
    });
  if (f.find("IDENT") != std::string::npos)
    return eval::makeBlock([](Args& a) {
      auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
      return Value(g && TAB_SLOW(*g));
    });
  return nullptr;
}

// Whether a group walk goes over account codes (typed as the books show them).
bool walksAccounts(const std::string& field) { return eval::upper(field).find("KONTO") != std::string::npos; }

}  // namespace

// Asks for a group mask on the bottom row of the screen and stores it as the current group walk.
// Returns false on Esc, and then the earlier walk stays in force.
bool POCZ_GRUP(const std::string& field, const std::string& prompt) {
  const int width = fieldWidth(field);
  const std::string lead = textVar("RO_KOM") + prompt;
  const int row = console::maxRow();
  auto mask = std::make_shared<std::string>(std::size_t(width), ' ');
  console::say(row, 0, lead);
  ui::BGetPtr g = ui::GETNEW(row, int(lead.size()), textSlot(mask.get()), "maska", "@!");
  auto keep = mask;  // the block holds a raw pointer: keep the text alive for the read
  ui::READMODAL({g});
  if (console::lastKey() == console::K_ESC) return false;
  // A mask for accounts is first turned from the form shown in the books into stored positions.
  // groupMask then supplies the group, prefix and condition the walk is filtered by.
  GroupMask m = groupMask(walksAccounts(field) ? data::accountGroupMask(*mask) : *mask, field);
  // A new walk is filled, not the current one changed, so a range left by an earlier POCZ_GR_Z
  // does not carry over.
  GroupWalk w;
  w.field = field;
  w.group = m.group;
  w.prefix = m.prefix;
  w.condition = m.condition;
  setGroupWalk(w);
  return true;
}

// Asks for a range and a group in one box. Returns nothing if the user backs out, leaving the
// earlier walk in place; otherwise the walk is stored and the texts are returned as typed, at full
// width.
std::optional<GroupRange> POCZ_GR_Z(const std::string& field, const std::string& groupPrompt,
                                    const std::string& rangePrompt) {
  const int width = fieldWidth(field);
  auto values = std::make_shared<GroupRange>();
  values->from = values->to = values->group = std::string(std::size_t(width), ' ');
  const std::string fromPrompt = rangePrompt.empty() ? "Zakres kont " : rangePrompt;
  const std::string grPrompt = groupPrompt.empty() ? ", grupa kont " : groupPrompt;
  eval::BlockPtr lookup = walkLookup(field);
  int col = 0;
  ui::BGetPtr from = entry(0, col, textSlot(&values->from), "zak_od", fromPrompt, "@!", lookup);
  // Each field starts after the one before: its prompt, its width and one space. With the default
  // prompt of 12 characters and a width of 10, the to-field stands at 23 and the group at 23 + 4 +
  // 10 + 1 = 38.
  col += int(fromPrompt.size()) + width + 1;
  ui::BGetPtr to = entry(0, col, textSlot(&values->to), "zak_do", "do: ", "@!", lookup);
  // An empty end means no upper limit and passes. Otherwise the trimmed texts are compared
  // character by character, so from "401" to "40" is refused, and so is "9" to "10".
  to->postBlock = eval::makeBlock([values](Args&) {
    const std::string f = text::trim(values->from), t = text::trim(values->to);
    if (!t.empty() && t < f) {
      ui::alert("Koniec zakresu nie może być mniejszy od jego początku."_cp);
      return Value(false);
    }
    return Value(true);
  });
  col += 4 + width + 1;
  ui::BGetPtr group = entry(0, col, textSlot(&values->group), "grupa", grPrompt, "@!");
  // The same test is repeated once the box closes, because the start can be changed after the end
  // was checked. On failure the box opens again with the typed values still in place.
  for (;;) {
    ui::AlertRequest q;
    q.text = "Podaj zakres";
    q.options = Value::array({fieldItem(from), fieldItem(to), fieldItem(group)});
    if (ui::alertBox(q) == 0) return std::nullopt;
    const std::string f = text::trim(values->from), t = text::trim(values->to);
    if (t.empty() || t >= f) break;
    ui::alert("Koniec zakresu nie może być mniejszy od jego początku."_cp);
  }
  const bool accounts = walksAccounts(field);
  GroupMask m = groupMask(accounts ? data::accountGroupMask(values->group) : values->group, field);
  GroupWalk w;
  w.field = field;
  w.group = m.group;
  w.prefix = m.prefix;
  w.condition = m.condition;
  // Account bounds are stored in the characters of the account code, so that they can be compared
  // with stored codes. Other fields keep their trimmed text.
  w.from = accounts ? data::AccountCode::given(values->from).characters() : text::trim(values->from);
  w.to = accounts ? data::AccountCode::given(values->to).characters() : text::trim(values->to);
  setGroupWalk(w);
  return *values;
}

// Clears two rows before printing, so a shorter range leaves no remains of a longer one, and an
// empty range leaves the area blank. Seven columns is the length of "Zakres ", which puts "do"
// right under "od".
void EZAKRES(int row, int col, int right) {
  const GroupWalk w = groupWalk();
  const std::string from = text::trim(w.from), to = text::trim(w.to);
  console::scroll(row, col, row + 1, right);
  if (from.empty() && to.empty()) return;
  console::say(row, col, "Zakres " + (from.empty() ? "do " + to : "od " + from));
  if (!from.empty() && !to.empty()) console::say(row + 1, col + 7, "do " + to);
}

// ---------------------------------------------------------------------------
// The evaluator's forms. The flags a form sets are the boxes' states: an
// evaluator caller reads them with the form's fields after the query form.

namespace {

// The form and scan lists of an evaluator caller (by reference):
// taken, appended to by `body`, written back.
void withLists(Args& a, const std::function<void(Value& form, Value& specs)>& body) {
  // The builders may put a new array in place of a missing list, so they work on local values that
  // are then written back. The spec list goes back only if the caller passed that argument.
  Value form = a.size() > 0 ? a[0] : Value();
  Value specs = a.size() > 1 ? a[1] : Value();
  body(form, specs);
  a.set(0, form);
  if (a.size() > 1) a.set(1, specs);
}

Value oddokontaFn(Args& a) {
  withLists(a, [&](Value& form, Value& specs) {
    // With no third argument the chart is the table, and with no fourth the kind buttons are
    // shown.
    ODDOKONTA(form, specs, a.has(2) ? int(a[2].number()) : kChartTable, a.has(3) && a[3].logical());
  });
  return Value();
}

Value oddokont4Fn(Args& a) {
  withLists(a, [&](Value& form, Value& specs) {
    ODDOKONT4(form, specs, a.has(2) && a[2].isText() ? a[2].text() : std::string());
  });
  return Value();
}

Value wybormiesFn(Args& a) {
  withLists(a, [&](Value& form, Value& specs) {
    WYBORMIES(form, specs, a.has(2) ? int(a[2].number()) : kMonthPostingsTable, a.has(3) && a[3].logical());
  });
  return Value();
}

Value wSalda0Fn(Args& a) {
  auto empty = std::make_shared<bool>(a.has(2) && a[2].isLogical() ? a[2].logical() : settingOn("MEMZERO"));
  // Stays null unless a fourth argument is passed, and a null flag makes W_SALDA0 leave out the
  // second box.
  std::shared_ptr<bool> zero;
  if (a.size() > 3) zero = std::make_shared<bool>(a.has(3) && a[3].isLogical() ? a[3].logical() : settingOn("MEMSZERO"));
  withLists(a, [&](Value& form, Value& specs) { W_SALDA0(form, specs, empty, zero); });
  // The flags are handed back as they stand when the form is built, before the user has changed
  // anything. The fourth argument may differ from what was passed: it comes back true whenever the
  // first flag is on.
  if (a.size() > 2) a.set(2, Value(*empty));
  if (zero) a.set(3, Value(*zero));
  return Value();
}

Value wSaldar0Fn(Args& a) {
  auto skip = std::make_shared<bool>(a.has(2) && a[2].isLogical() ? a[2].logical() : settingOn("MEMWYDN1"));
  withLists(a, [&](Value& form, Value& specs) { W_SALDAR0(form, specs, skip); });
  if (a.size() > 2) a.set(2, Value(*skip));
  return Value();
}

// The levels list is shared by handle: its five elements follow the fields.
Value getsprstk0Fn(Args& a) {
  Value form = a.size() > 0 ? a[0] : Value();
  auto levels = std::make_shared<Levels>();
  Value list = a.size() > 3 && a[3].isArray() ? a[3] : Value::array({});
  auto& items = list.array()->items;
  // The list is cut or stretched to exactly five elements, which the index in the blocks below
  // relies on. Elements that are not numbers start as level 0.
  items.resize(5);
  for (std::size_t i = 0; i < 5; ++i) (*levels)[i] = items[i].isNumber() ? int(items[i].number()) : 0;
  GETSPRSTK0(form, a.has(1) ? int(a[1].number()) : 0, a.has(2) ? int(a[2].number()) : 0, levels);
  // The fields write the list's elements as they are left.
  for (Value& v : form.array()->items) {
    auto g = v.as<console::Get>();
    if (!g || eval::upper(g->name).rfind("SKKON[", 0) != 0) continue;
    // Takes the digit after the bracket: "skkon[3]" gives index 2. A character below "1" wraps
    // round to a very large number, so the single test that follows catches both ends.
    const std::size_t i = std::size_t(g->name[6] - '1');
    if (i >= 5) continue;
    // The field's own block is kept and called first, so the shared levels used by the checks are
    // updated before the caller's list receives the same number.
    eval::BlockPtr inner = g->block;
    g->block = eval::makeBlock([inner, list, i](Args& b) {
      Value v = inner->call(b);
      list.array()->items[i] = Value(v.number(), -1, 0);
      return v;
    });
  }
  a.set(0, form);
  if (a.size() > 3) a.set(3, list);
  return Value();
}

Value sprstopnieFn(Args& a) {
  auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
  if (!g) return Value(false);
  Value v = g->varGet();
  std::string shown = levelPicture(v.isText() ? v.text() : std::string());
  // A mask that fails leaves the field exactly as typed; only an accepted one is written back and
  // shown.
  if (std::count(shown.begin(), shown.end(), '-') > 5 || !RETSTOPNIE(shown)) return Value(false);
  g->varPut(Value(shown));
  g->reset();
  g->display();
  return Value(true);
}

Value poczGrupFn(Args& a) {
  return Value(POCZ_GRUP(a.has(0) ? a[0].text() : std::string(), a.has(1) && a[1].isText() ? a[1].text() : std::string()));
}

Value poczGrZFn(Args& a) {
  std::optional<GroupRange> r = POCZ_GR_Z(a.has(0) ? a[0].text() : std::string(),
                                          a.has(1) && a[1].isText() ? a[1].text() : std::string(),
                                          a.has(2) && a[2].isText() ? a[2].text() : std::string());
  // When the user backs out, the arguments passed by reference keep their old values. After an
  // answer, as many of from, to and group are set as the caller supplied.
  if (!r) return Value(false);
  if (a.size() > 3) a.set(3, Value(r->from));
  if (a.size() > 4) a.set(4, Value(r->to));
  if (a.size() > 5) a.set(5, Value(r->group));
  return Value(true);
}

Value ezakresFn(double row, double col, double right) {
  EZAKRES(int(row), int(col), int(right));
  return Value();
}

Value podpkontoFn(Args& a) {
  auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
  return Value(g && PODPKONTO(*g));
}

// The evaluator finds the functions by these names. Most rows take the raw argument list, while
// EZAKRES goes through the typed adapter because its function takes three plain numbers.
constexpr eval::FnRow kSelectionFormFunctions[] = {
    {"ODDOKONTA", oddokontaFn},   {"ODDOKONT4", oddokont4Fn}, {"WYBORMIES", wybormiesFn},
    {"W_SALDA0", wSalda0Fn},      {"W_SALDAR0", wSaldar0Fn},  {"GETSPRSTK0", getsprstk0Fn},
    {"SPRSTOPNIE", sprstopnieFn}, {"POCZ_GRUP", poczGrupFn},  {"POCZ_GR_Z", poczGrZFn},
    {"EZAKRES", eval::typed<&ezakresFn>}, {"PODPKONTO", podpkontoFn},
};

}  // namespace

// Has to run before an expression calls any of the names in the table.
void registerSelectionFormFunctions() { eval::registerFunctions(kSelectionFormFunctions); }

}  // namespace zux::reports
