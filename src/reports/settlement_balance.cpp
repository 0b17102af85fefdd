/*
 * Answers whether settlement lines net to zero, either for one account or for many at once.
 * SALDOROZ seeks a single account in the open ROZLICZ area and compares its two sums, putting the
 * area back afterwards. SettledItems instead sums a whole register into maps, one per item and one
 * per account, so that later questions need no further reading. settlementDate asks for the day
 * such a report is made for.
 */
#include "reports/settlement_balance.hpp"

#include "data/areas.hpp"
#include "data/periods.hpp"
#include "fintools/forms.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "reports/document_lines.hpp"
#include "reports/report_parts.hpp"
#include "ui/alert.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Value;

bool SALDOROZ(const std::string& account) {
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* r = ws.find("ROZLICZ");
  if (!r || !r->used()) return false;
  const int caller = ws.current();
  const int order = r->order();
  const uint32_t recno = r->recno();
  // Runs on every return below, including the one for a missing field.
  os::ScopeGuard back([&] {
    r->setOrder(order);
    r->goTo(recno);
    ws.select(caller);
  });
  ws.select(r->number());
  // The account leads the key of the register's own order and of the range
  // indexes of its printouts.
  std::string key = eval::upper(r->orderKey());
  std::erase(key, ' ');
  if (key.rfind("FIELD->", 0) == 0) key.erase(0, 7);
  // Without an order there is nothing to seek on. A key such as "FIELD->KONTO + STR" is reduced to
  // "KONTO+STR" above and keeps the caller's order.
  if (order == 0 || key.rfind("KONTO", 0) != 0) r->setOrder(1);
  const int konto = r->fieldPos("KONTO"), str = r->fieldPos("STR"), wartosc = r->fieldPos("WARTOSC");
  if (!konto || !str || !wartosc) return false;
  // Padded to the field's width, because the loop compares it with the raw, blank-filled field.
  const std::string wanted = text::padRight(account, int(r->raw(konto).size()));
  xbase::Money wn, ma;
  r->seek(Value(wanted));
  xbase::Area::Scan scan(*r);
  for (; !r->eof() && r->raw(konto) == wanted; r->skip()) {
    const std::string_view side = r->raw(str);
    if (side == "W") wn += r->money(wartosc);
    else if (side == "M") ma += r->money(wartosc);
  }
  // An account without lines compares zero with zero and so counts as settled.
  return wn == ma;
}

SettledItems::SettledItems() : byAccount_(settingOn("MEMSPROZ")) {}

SettledItems::SettledItems(xbase::Area& reg, std::optional<eval::Date> upTo) : SettledItems() {
  KeepPlace back(reg);
  const int konto = reg.fieldPos("KONTO"), faktura = reg.fieldPos("FAKTURA"), str = reg.fieldPos("STR"),
            wartosc = reg.fieldPos("WARTOSC"), op = reg.fieldPos("DATA_OP");
  // Lacking one of these fields, the object stays empty and settled() answers false for
  // everything.
  if (!konto || !str || !wartosc) return;
  xbase::Area::Scan scan(reg);
  for (reg.goTop(); !reg.eof(); reg.skip()) {
    if (upTo && op) {
      const Value d = reg.get(op);
      // Lines dated on upTo itself still count.
      if (d.isDate() && d.date() > *upTo) continue;
    }
    add(std::string(reg.raw(konto)), faktura ? std::string(reg.raw(faktura)) : std::string(),
        eval::upper(text::trim(std::string(reg.raw(str)))) == "W", reg.money(wartosc));
  }
}

void SettledItems::add(const std::string& account, const std::string& identifier, bool debit, xbase::Money amount) {
  const std::string a = text::trim(account);
  // Credits are held as negatives, so a debit of 100 and a credit of 100 leave the item at zero.
  const xbase::Money m = debit ? amount : xbase::Money() - amount;
  items_[{a, text::trim(identifier)}] += m;
  accounts_[a] += m;
}

bool SettledItems::settled(const std::string& account, const std::string& identifier) const {
  const std::string a = text::trim(account);
  // An identifier that was not added is unsettled on its own, yet still passes below when
  // byAccount_ is on and its account nets to zero.
  auto item = items_.find({a, text::trim(identifier)});
  if (item != items_.end() && item->second.zero()) return true;
  if (!byAccount_) return false;
  auto whole = accounts_.find(a);
  return whole != accounts_.end() && whole->second.zero();
}

std::optional<eval::Date> settlementDate(const std::string& field, const std::string& prompt, eval::Date offered) {
  namespace forms = data::forms;
  eval::Settings& s = eval::settings();
  const std::string format = s.dateFormat;
  os::ScopeGuard back([&s, format] { s.dateFormat = format; });
  s.dateFormat = "yyyy.mm.dd";
  forms::Slot date = forms::slot(Value(offered));
  const data::FiscalDays year = data::fiscalYearDays(data::fiscalStart());
  forms::Field f = forms::entry(1, date, field, prompt);
  f.valid = eval::makeBlock([date, year](eval::Args&) {
    const eval::Date d = slotDate(date);
    if (!d.empty() && d >= year.first && d <= year.last) return Value(true);
    ui::alert("Data spoza bieżącego roku obrachunkowego"_cp);
    return Value(false);
  });
  if (forms::ask({}, {f}) == 0) return std::nullopt;
  const eval::Date d = slotDate(date);
  // The form's check is repeated on the final value, so the caller gets either a day within the
  // year or nothing.
  if (d.empty() || d < year.first || d > year.last) return std::nullopt;
  return d;
}

namespace {

constexpr eval::FnRow kSettlementBalanceFunctions[] = {
    {"SALDOROZ", eval::typed<&SALDOROZ>},
};

}  // namespace

void registerSettlementBalanceFunctions() { eval::registerFunctions(kSettlementBalanceFunctions); }

}  // namespace zux::reports
