/*
 * Makes the ledger's registers, menus and checks callable by name: a table pairs each name with a
 * wrapper made by eval::typed, and registerLedgerFunctions hands that table to the evaluator.
 * Functions whose own signature suits a call by name go in directly. The others pass through small
 * adapters that supply what the caller leaves out, such as the chart's current record, a list of
 * users or a default flag. The adapters keep no state, so several of them depend on where the open
 * table stands at the moment of the call.
 */
#include "ledger/functions.hpp"

#include <optional>
#include <string>

#include "accounts/places.hpp"
#include "data/frontend.hpp"
#include "ledger/budget_register.hpp"
#include "ledger/chart_register.hpp"
#include "ledger/chart_rules.hpp"
#include "ledger/contra_register.hpp"
#include "ledger/cost_form.hpp"
#include "ledger/cost_reduction.hpp"
#include "ledger/cost_register.hpp"
#include "ledger/dictionaries.hpp"
#include "ledger/rebooking.hpp"
#include "ledger/groups.hpp"
#include "ledger/journals_register.hpp"
#include "ledger/menu.hpp"
#include "ledger/opening_register.hpp"
#include "ledger/postings_register.hpp"
#include "ledger/summary_register.hpp"
#include "ledger/settlement_items.hpp"
#include "ledger/settlements_register.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"

namespace zux::ledger {

namespace {

// KAS_BO on the chart's current account: the refusal shown; true when it may go.
bool kasBo() {
  xbase::Area* kso = accounts::openTable("KSO");
  // A chart that cannot be opened counts as a refusal, but no message is shown from here.
  if (!kso) return false;
  std::optional<std::string> refusal = KAS_BO(*kso);
  if (refusal) data::alert(*refusal);
  return !refusal;
}
// SPR_ZBK of the account given, else of the chart's current one.
bool sprZbk(std::optional<std::string> account) {
  // Only a missing argument falls back to the chart; an empty text counts as given and goes on as
  // it is.
  if (!account) {
    xbase::Area* kso = accounts::openTable("KSO");
    // Past the last record there is no account to test, so the check passes, unlike kasBo, which
    // answers false without a chart.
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
bool fZerk(std::string& account, std::optional<bool> group4) { return F_ZERK(account, group4.value_or(false)); }
// Only the first character counts, so "KO" is passed as 'K'. An empty text becomes 'M' instead of
// a null character.
bool ewidObr(std::string kind) { return EWID_OBR(kind.empty() ? 'M' : kind[0]); }
// The balance of the chart's current account through a month ("" or none: no month shown).
double dajObrKso(const eval::Value& month) {
  xbase::Area* kso = accounts::openTable("KSO");
  if (!kso || kso->eof()) return 0;
  // A number loses its fraction and gets no leading zero: 3 and 3.7 both become "3". A text goes
  // on unchanged, and a value of another type counts as no month.
  const std::string shown = month.isNumber() ? std::to_string(int(month.number())) : month.isText() ? month.text() : "";
  return DAJOBRKSO(*kso, shown).number();
}
bool sprZer() {
  xbase::Area* j = accounts::openTable("RDZN");
  // Without the table the answer is true, the same as for a journal whose totals are all zero.
  return !j || SPR_ZER(*j);
}
// A function pointer does not carry default arguments, so this fixes the two-argument form;
// `quiet` stays false and a refusal shows its message.
bool sprObr(bool noTurnover, int mode) { return SPR_OBR(noTurnover, mode); }
// The users are read afresh on each call, because a call by name cannot rely on the list that
// R_DZIEN keeps for its own run.
bool xsprZn(std::string& users) { return XSPR_ZN(users, reports::TWORZ_TUZYT()); }
std::string xwybNruzyt(std::string users) { return XWYB_NRUZYT(users, reports::TWORZ_TUZYT()); }
bool mcKontr(const std::string& rrmm) { return MC_KONTR(rrmm); }
bool okDowod(const std::string& nrdow) { return OK_DOWOD(nrdow); }
// WPROW_SLOW with a dictionary's identifier, or a logical (or nothing) for the choice.
bool wprowSlow(const eval::Value& ident) { return WPROW_SLOW(ident.isText() ? ident.text() : std::string()); }
bool ewSlowdef(std::string ident) { return EW_SLOWDEF(ident); }
bool ssldsl(int mode, std::string symbol, std::string& ident) { return SSLDSL(mode, symbol, ident); }
bool ssubkonto(std::string ident, std::string code, int mode) { return SSUBKONTO(ident, code, mode); }
bool openPrzeks(std::string kind) { return OPENPRZEKS(kind); }
bool przeks(std::string kind, std::optional<std::string> account, std::optional<std::string> month) {
  return PRZEKS(kind, account.value_or(""), month.value_or(""));
}
bool existk(std::string kind, std::string account) { return EXISTK(kind, account); }
bool xsprKr(std::string account) { return XSPR_KR(account); }
// A caller that gives no flag gets true, whereas fZerk takes a missing flag as false.
bool specOdlslow(std::optional<bool> current) { return SPEC_ODLSLOW(current.value_or(true)); }

// The text in each row is the key that stored texts call by, so it has to keep its spelling even
// if the C++ function is renamed. The two menu functions take four menu arguments and go through
// ui::menuCall first.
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
    {"FK_PLANB", eval::typed<&FK_PLANB>},
    {"ODSWPLANB", eval::typed<&ODSWPLANB>},
    {"FK_KOSZT", eval::typed<&FK_KOSZT>},
    {"KOSZTRED", eval::typed<&KOSZTRED>},
    {"KS_REDUK", eval::typed<&KS_REDUK>},
    {"VALCMC", eval::typed<&VALCMC>},
    {"F_ZERK", eval::typed<&fZerk>},
    {"FKE_KPRZ", eval::typed<&FKE_KPRZ>},
    {"SPR_DUPP", eval::typed<&SPR_DUPP>},
    {"FK_MIES1", eval::typed<&FK_MIES1>},
    {"FK_ROCZ1", eval::typed<&FK_ROCZ1>},
    {"EWID_OBR", eval::typed<&ewidObr>},
    {"DAJOBRKSO", eval::typed<&dajObrKso>},
    {"EDTRE", eval::typed<&EDTRE>},
    {"ZM_MC_OM", eval::typed<&ZM_MC_OM>},
    {"FK_PKONT", eval::typed<&FK_PKONT>},
    {"FK_PODSK", eval::typed<&FK_PODSK>},
    {"R_DZIEN", eval::typed<&R_DZIEN>},
    {"SPR_ZER", eval::typed<&sprZer>},
    {"SPR_DUP", eval::typed<&SPR_DUP>},
    {"SPR_OBR", eval::typed<&sprObr>},
    {"XSPR_ZN", eval::typed<&xsprZn>},
    {"XWYB_NRUZYT", eval::typed<&xwybNruzyt>},
    {"FK_ROZWYS", eval::typed<&FK_ROZWYS>},
    {"SALDO_RO", eval::typed<&SALDO_RO>},
    {"KAS_ROZL", eval::typed<&KAS_ROZL>},
    {"KLIENT", eval::typed<&KLIENT>},
    {"MC_KONTR", eval::typed<&mcKontr>},
    {"OK_DOWOD", eval::typed<&okDowod>},
    {"DEF_SLOW", eval::typed<&DEF_SLOW>},
    {"EW_SLOWDEF", eval::typed<&ewSlowdef>},
    {"WYB_SLOWDEF", eval::typed<&WYB_SLOWDEF>},
    {"SNAZWAS", eval::typed<&SNAZWAS>},
    {"SSLDSL", eval::typed<&ssldsl>},
    {"SPEC_ODLSLOW", eval::typed<&specOdlslow>},
    {"PUSC_LIST", eval::typed<&PUSC_LIST>},
    {"WPROW_SLOW", eval::typed<&wprowSlow>},
    {"EW_SLOW", eval::typed<&EW_SLOW>},
    {"UST_SUBK", eval::typed<&UST_SUBK>},
    {"SSUBKONTO", eval::typed<&ssubkonto>},
    {"OPENPRZEKS", eval::typed<&openPrzeks>},
    {"PRZEKS", eval::typed<&przeks>},
    {"EXISTK", eval::typed<&existk>},
    {"XSPR_KR", eval::typed<&xsprKr>},
};

}  // namespace

void registerLedgerFunctions() {
  eval::registerFunctions(kLedgerFunctions);
  // Comes after the table because it fills in only names that cannot be called yet; a ledger
  // function given a hook's name would therefore win over the empty one.
  registerHooks();
}

}  // namespace zux::ledger
