#include "reports/settlement_balance.hpp"

#include "data/areas.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"

namespace zux::reports {

using eval::Value;

bool SALDOROZ(const std::string& account) {
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* r = ws.find("ROZLICZ");
  if (!r || !r->used()) return false;
  const int caller = ws.current();
  const int order = r->order();
  const uint32_t recno = r->recno();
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
  if (order == 0 || key.rfind("KONTO", 0) != 0) r->setOrder(1);
  const int konto = r->fieldPos("KONTO"), str = r->fieldPos("STR"), wartosc = r->fieldPos("WARTOSC");
  if (!konto || !str || !wartosc) return false;
  const std::string wanted = text::padRight(account, int(r->raw(konto).size()));
  xbase::Money wn, ma;
  r->seek(Value(wanted));
  xbase::Area::Scan scan(*r);
  for (; !r->eof() && r->raw(konto) == wanted; r->skip()) {
    const std::string_view side = r->raw(str);
    if (side == "W") wn += r->money(wartosc);
    else if (side == "M") ma += r->money(wartosc);
  }
  return wn == ma;
}

namespace {

constexpr eval::FnRow kSettlementBalanceFunctions[] = {
    {"SALDOROZ", eval::typed<&SALDOROZ>},
};

}  // namespace

void registerSettlementBalanceFunctions() { eval::registerFunctions(kSettlementBalanceFunctions); }

}  // namespace zux::reports
