#include "ledger/functions.hpp"

#include <optional>
#include <string>

#include "accounts/places.hpp"
#include "data/frontend.hpp"
#include "ledger/chart_register.hpp"
#include "ledger/chart_rules.hpp"
#include "ledger/groups.hpp"
#include "ledger/menu.hpp"
#include "ledger/opening_register.hpp"
#include "ledger/settlement_items.hpp"
#include "ledger/settlements_register.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"

namespace zux::ledger {

namespace {

// KAS_BO on the chart's current account: the refusal shown; true when it may go.
bool kasBo() {
  xbase::Area* kso = accounts::openTable("KSO");
  if (!kso) return false;
  std::optional<std::string> refusal = KAS_BO(*kso);
  if (refusal) data::alert(*refusal);
  return !refusal;
}
// SPR_ZBK of the account given, else of the chart's current one.
bool sprZbk(std::optional<std::string> account) {
  if (!account) {
    xbase::Area* kso = accounts::openTable("KSO");
    if (!kso || kso->eof()) return true;
    account = accounts::fieldText(*kso, "KONTO");
  }
  return SPR_ZBK(*account);
}
// BO_BFIND over the chart's area, unless another is given.
bool boBfind(std::optional<int> area) {
  if (!area) {
    xbase::Area* kso = accounts::openTable("KSO");
    if (!kso) return false;
    area = kso->number();
  }
  return BO_BFIND(*area);
}
bool fKono(std::string& account) { return F_KONO(account); }
bool mcKontr(const std::string& rrmm) { return MC_KONTR(rrmm); }
bool okDowod(const std::string& nrdow) { return OK_DOWOD(nrdow); }

constexpr eval::FnRow kLedgerFunctions[] = {
    {"FKEWID", eval::typed<&ui::menuCall<&FKEWID>>},
    {"MENUEW", eval::typed<&ui::menuCall<&MENUEW>>},
    {"UST_EWK", eval::typed<&UST_EWK>},
    {"UST_EWP", eval::typed<&UST_EWP>},
    {"UST_EWD", eval::typed<&UST_EWD>},
    {"FK_KONTA", eval::typed<&FK_KONTA>},
    {"FK_BILO", eval::typed<&FK_BILO>},
    {"SPR_BO", eval::typed<&SPR_BO>},
    {"KAS_BO", eval::typed<&kasBo>},
    {"SPR_ZBK", eval::typed<&sprZbk>},
    {"BO_BFIND", eval::typed<&boBfind>},
    {"F_KONO", eval::typed<&fKono>},
    {"FK_ROZWYS", eval::typed<&FK_ROZWYS>},
    {"SALDO_RO", eval::typed<&SALDO_RO>},
    {"KAS_ROZL", eval::typed<&KAS_ROZL>},
    {"KLIENT", eval::typed<&KLIENT>},
    {"MC_KONTR", eval::typed<&mcKontr>},
    {"OK_DOWOD", eval::typed<&okDowod>},
};

}  // namespace

void registerLedgerFunctions() {
  eval::registerFunctions(kLedgerFunctions);
  registerHooks();
}

}  // namespace zux::ledger
