// The cost register's edit form: a dialog over the record's values. The
// accounts are typed as their synthetic parts (the rest of the code kept
// behind them) and completed in the account window, whose test is F_ZERK; the
// group-4 account must be of class 4 and the cost account a cost account of the
// plan. The journal is one of the user's; a change keeps the record's own when
// the user may use it. The date of the operation and the text "Dopisano z
// ewidencji" are a new record's; a change keeps the record's.
#include "ledger/cost_form.hpp"

#include <memory>
#include <optional>

#include "accounts/searches.hpp"
#include "accounts/settings.hpp"
#include "accounts/structure.hpp"
#include "accounts/window.hpp"
#include "data/account_code.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/periods.hpp"
#include "data/utils.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "fintools/packages.hpp"
#include "ledger/chart_form.hpp"
#include "ledger/cost_internal.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/columns.hpp"
#include "session/login.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using eval::Args;
using eval::Value;
using text::padRight;
using text::rtrim;
using text::trim;

bool F_ZERK(std::string& account, bool group4) {
  const std::string code = rtrim(account);
  if (trim(code).empty()) {
    data::alert("Pole musi być wypełnione"_cp);
    return false;
  }
  account = data::AccountCode::stored(code).in(group4 ? data::AccountField::Group4 : data::AccountField::Cost);
  return true;
}

namespace {

// A month "RRRR/MM" as year * 100 + month; nothing for another text.
std::optional<int> yearMonth(const std::string& text) {
  const std::string t = trim(text);
  if (t.size() != 7 || t[4] != '/') return std::nullopt;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u})
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  const int year = std::stoi(t.substr(0, 4)), month = std::stoi(t.substr(5, 2));
  if (month < 1 || month > 12) return std::nullopt;
  return year * 100 + month;
}

}  // namespace

bool VALCMC(const std::string& month) {
  const data::FiscalStart start = data::fiscalStart();
  int last = data::periodOf(Value(data::memmm()));
  if (data::globals::logical("MEMMC2").value_or(false)) ++last;
  // The closing period is no calendar month of its own: the year's last.
  last = std::clamp(last, 1, 12);
  int lastYear = 0, lastMonth = 0;
  data::periodMonth(last, start, lastYear, lastMonth);
  const std::optional<int> m = yearMonth(month);
  if (!m || *m < start.year * 100 + start.month || *m > lastYear * 100 + lastMonth) {
    data::alert("Błędna wartość miesiąca lub roku"_cp);
    return false;
  }
  return true;
}

namespace costs {

namespace {

// What the form leaves for the write, per thread.
thread_local std::string t_group4;

std::string textOf(const Value& v) { return v.isText() ? v.text() : std::string(); }

int syntheticWidth() { return std::max(1, accounts::settings::MEMSYNT()); }
std::string syntheticOf(const std::string& account) {
  return trim(account.substr(0, std::min(account.size(), std::size_t(syntheticWidth()))));
}

// An account field of the form: the whole account in `value`, its synthetic
// part typed; `accepted` is the account the window gave last (a change starts
// with the record's own).
struct AccountField {
  bool group4 = false;
  int mode = 1;
  std::shared_ptr<Value> value;
  std::string accepted;
};

// Whether a synthetic part may stand in the field: class 4 for the group-4
// account (refused without a word), a cost account of the plan for the other.
bool syntheticAllowed(const std::string& synthetic, bool group4) {
  if (group4) return !synthetic.empty() && synthetic[0] == '4';
  if (data::KONTOKOSZT(synthetic)) return true;
  data::alert("Konto " + synthetic + " nie jest kosztowe.");
  return false;
}

// The account window on the field's account; the account it accepted, completed.
std::optional<std::string> windowAccount(const AccountField& f, int row) {
  std::string account = textOf(*f.value), name;
  std::optional<std::string> accepted;
  accounts::WindowRequest request;
  request.row = row;
  request.col = 10;
  request.mode = f.mode;
  request.picture = accounts::PIS_PICT(syntheticOf(account)).mask;
  request.test = [&accepted, group4 = f.group4](const std::string& code) {
    std::string completed = code;
    if (!F_ZERK(completed, group4)) return false;
    accepted = completed;
    return true;
  };
  accounts::WPISZ_KON(account, name, request);
  return accepted;
}

eval::BlockPtr accountValid(const std::shared_ptr<AccountField>& f) {
  return eval::makeBlock([f](Args& a) {
    auto g = a[0].as<console::Get>();
    if (!g) return Value(false);
    const bool checkingAll = a.size() > 1 && a[1].isLogical() && a[1].logical();
    if (checkingAll && !f->accepted.empty() && textOf(*f->value) == f->accepted) return Value(true);
    const std::string synthetic = syntheticOf(textOf(*f->value));
    if (synthetic.empty()) {
      std::string empty;
      return Value(F_ZERK(empty, f->group4));
    }
    if (!syntheticAllowed(synthetic, f->group4)) return Value(false);
    std::optional<std::string> account = windowAccount(*f, g->row);
    // The window may have changed the synthetic part (PgUp).
    if (!account || !syntheticAllowed(syntheticOf(*account), f->group4)) return Value(false);
    f->accepted = *account;
    *f->value = Value(*account);
    g->reset();
    g->display();
    console::say(g->row, g->col + syntheticWidth() + 1, padRight(maskedCode(*account), std::size_t(data::dlK() + 5)));
    return Value(true);
  });
}

// A field over a value the form keeps.
eval::BlockPtr variable(const std::shared_ptr<Value>& v) {
  return eval::makeBlock([v](Args& a) {
    if (a.size() > 0) *v = a[0];
    return *v;
  });
}

console::GetPtr accountGet(int row, const std::string& prompt, const std::shared_ptr<AccountField>& f) {
  const std::string name = f->group4 ? "KONTO4" : "KONTO5";
  auto g = ui::GETNEW(row, 0, variable(f->value), name, "@R " + std::string(std::size_t(syntheticWidth()), '#'));
  ui::GETCARGOPREPARE(g, {}, prompt, " " + maskedCode(textOf(*f->value)), nullptr,
                      eval::makeBlock([](Args& a) {
                        if (auto field = a[0].as<console::Get>()) accounts::SZUKKSYNT(field.get());
                        return Value();
                      }));
  g->postBlock = accountValid(f);
  return g;
}

// The drop-down of the user's journals, the chosen code in `chosen`.
console::GetPtr journalGet(int row, const Value& labels, const Value& codes, const std::shared_ptr<Value>& chosen) {
  Value dd = ui::DDARNEW();
  for (std::size_t i = 0; i < labels.array()->items.size(); ++i)
    ui::DDARADD(dd, labels.array()->items[i], codes.array()->items[i]);
  auto var = variable(chosen);
  ui::ButtonSpec s;
  s.caption = Value(eval::makeBlock([dd, var](Args&) { return Value(ui::DDARDISPLAY(dd, var)); }));
  s.kind = ui::BT_DROPDOWN;
  s.row = row;
  s.action = eval::makeBlock([dd, var](Args& a) {
    if (auto g = a[0].as<console::Get>()) return Value(ui::DDAREDIT(*g, dd, var));
    return Value(false);
  });
  auto g = ui::BUTTONNEW(s);
  ui::setExt(*g, ui::EXT_PROMPT, Value("Dziennik:       "));
  return g;
}

// The month a record shows: of its MM, or of the book month when it has none.
std::string monthText(const std::string& mm) {
  const std::string label = data::MCNUMPRAWD(Value(trim(mm).empty() ? data::memmm() : trim(mm)));
  return padRight(label.substr(0, std::min<std::size_t>(label.size(), 7)), 7);
}

}  // namespace

bool costForm(int mode, const Value& columns) {
  xbase::Area* costs = costTable();
  if (!costs) return false;
  const Value journals = data::GETUSERDZ();
  const Value& labels = journals.array()->items[0];
  const Value& codes = journals.array()->items[1];
  if (codes.array()->items.empty()) {
    data::alert("Nie masz uprawnień do żadnego dziennika"_cp);
    return false;
  }
  const int synt = syntheticWidth();
  // An empty account starts as its class followed by zeros; a new record's
  // as its synthetic part with zeros behind, a changed record's as it is.
  auto startAccount = [synt](const std::string& account, char first, data::AccountField field, bool keepTail) {
    const std::string code = trim(account);
    if (code.empty()) return data::AccountCode::stored(std::string(1, first)).in(field);
    return data::AccountCode::stored(keepTail ? code : code.substr(0, std::min(code.size(), std::size_t(synt)))).in(field);
  };
  // The record edited; a new record starts from nothing (its accounts then
  // from their class, its month the book month).
  std::string group4 = mode == 1 || costs->eof() ? std::string() : costs->get("KONTO4").text();
  auto g4 = std::make_shared<AccountField>();
  g4->group4 = true;
  g4->mode = mode;
  g4->value = std::make_shared<Value>(Value(startAccount(group4, '4', data::AccountField::Group4, false)));
  if (mode == 2) g4->accepted = group4;
  auto g5 = std::make_shared<AccountField>();
  g5->mode = mode;
  const std::string cost = mode == 1 ? std::string() : textOf(cellOf(columns, kCostAccount, kValue));
  g5->value = std::make_shared<Value>(Value(startAccount(cost, '5', data::AccountField::Cost, mode == 2)));
  if (mode == 2) g5->accepted = textOf(*g5->value);
  const Value amountNow = cellOf(columns, kAmount, kValue);
  auto amount = std::make_shared<Value>(Value(mode == 2 && amountNow.isNumber() ? amountNow.number() : 0.0, -1, 2));
  const std::string mm = mode == 1 ? std::string() : textOf(cellOf(columns, kMonth, kValue));
  const std::string startMonth = monthText(mm);
  auto month = std::make_shared<Value>(Value(startMonth));
  // The first of the user's journals; a change keeps the record's own when he may use it.
  auto journal = std::make_shared<Value>(codes.array()->items[0]);
  if (mode == 2)
    for (const Value& c : codes.array()->items)
      if (c.text() == textOf(cellOf(columns, kJournal, kValue))) *journal = c;

  std::vector<Value> fields;
  if (mode == 1) {
    fields.push_back(accountGet(0, "Konto 4:        ", g4)->self());
  } else {
    // Read-only: shown as the other fields are, never entered.
    auto line = ui::GETNEW(0, 0, variable(std::make_shared<Value>(Value(maskedCode(group4)))), "KONTO4", "@!");
    ui::GETCARGOPREPARE(line, {}, "Konto 4:        ");
    line->preBlock = eval::makeBlock([](Args&) { return Value(false); });
    fields.push_back(line->self());
  }
  fields.push_back(accountGet(1, "Konto kosztowe: ", g5)->self());
  auto value = ui::GETNEW(2, 0, variable(amount), "WARTOSC", amountPicture());
  ui::GETCARGOPREPARE(value, {}, "Wartość:        "_cp);
  fields.push_back(value->self());
  auto monthGet = ui::GETNEW(3, 0, variable(month), "MIESIAC", "9999/99");
  ui::GETCARGOPREPARE(monthGet, {}, "Miesiąc:        "_cp);
  monthGet->postBlock = eval::makeBlock([month](Args&) { return Value(VALCMC(textOf(*month))); });
  fields.push_back(monthGet->self());
  fields.push_back(journalGet(4, labels, codes, journal)->self());

  ui::AlertRequest q;
  q.options = Value::array(std::move(fields));
  if (ui::alertBox(q) == 0 || console::lastKey() == console::K_ESC) return false;

  cellOf(columns, kCostAccount, kValue) = Value(textOf(*g5->value));
  cellOf(columns, kJournal, kValue) = *journal;
  cellOf(columns, kAmount, kValue) = Value(amount->isNumber() ? amount->number() : 0.0, -1, 2);
  // A month left as it was keeps the record's period (the closing period too).
  if (mode != 2 || textOf(*month) != startMonth || trim(mm).empty()) {
    const int period = data::MCFIN(textOf(*month));
    cellOf(columns, kMonth, kValue) = Value(data::periodDigits(period));
  }
  t_group4 = textOf(*g4->value);
  return true;
}

void writeFormRest(xbase::Area& costs, int mode) {
  const Value today(data::clockNow().date);
  if (mode == 1) {
    costs.put("KONTO4", Value(t_group4));
    costs.put("DATA_OP", today);
    costs.put("TRESC", Value("Dopisano z ewidencji"));
  }
  costs.put("DAT_ZMIANA", today);
  costs.put("NR_UZYTK", Value(session::USER_STR()));
}

}  // namespace costs
}  // namespace zux::ledger
