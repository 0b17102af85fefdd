// The register groups of the ledger registers menu, the documents menu and the
// administration menu, and the module's empty hooks.
#include "ledger/groups.hpp"

#include "accounts/plan_register.hpp"
#include "booking/entry/entry.hpp"
#include "booking/packages/register.hpp"
#include "data/by_name.hpp"
#include "ledger/budget_register.hpp"
#include "ledger/chart_register.hpp"
#include "ledger/contra_register.hpp"
#include "ledger/cost_register.hpp"
#include "ledger/dictionaries.hpp"
#include "ledger/journals_register.hpp"
#include "ledger/opening_register.hpp"
#include "ledger/postings_register.hpp"
#include "ledger/settlements_register.hpp"
#include "ledger/summary_register.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "registers/stack.hpp"
#include "ui/alert.hpp"

namespace zux::ledger {

using namespace zux::literals;
using eval::Args;
using eval::Value;

namespace {

// Makes a member that opens through a C++ function, leaving the pending name and its arguments
// empty. `function` is only a view, so the text passed must outlive the member; the string
// literals used here do.
GroupMember built(int id, std::string title, std::string_view function, std::function<void()> open) {
  return GroupMember{id, std::move(title), function, std::move(open), std::nullopt, {}};
}

void load(Group g) {
  registers::EWGRCLEAR();
  for (GroupMember& m : groupMembers(g)) {
    // The block holds its own copy of the member, since the list lives only until the loop ends
    // while the block runs later, when the register is opened. A member without `open` must have
    // `pending` set, because it is dereferenced unchecked; if the call by that name fails, the
    // user is told the register is not available.
    Value run(eval::makeBlock([m](Args&) {
      if (m.open)
        m.open();
      else if (!data::callByName(*m.pending, Args(m.args)))
        ui::notAvailable();
      return Value();
    }));
    registers::EWGRADD(m.id, run, Value(m.title), std::nullopt, Value(), std::nullopt);
  }
}

}  // namespace

// Builds a new list on each call. A number has a meaning only within its group: -2 is FK_BILO in
// the ledger group but DEFSUBSYNT in the administration's, and -11 is FK_ROZWYS in one and FKPACZ
// in another.
std::vector<GroupMember> groupMembers(Group g) {
  switch (g) {
    case Group::Ledger:
      return {
          built(-11, "Ewidencja kont rozrachunkowych", "FK_ROZWYS", [] { FK_ROZWYS(); }),
          built(-2, "Ewidencja bilansu otwarcia", "FK_BILO", [] { FK_BILO(); }),
          built(-3, "Ewidencja planu kont", "FK_KONTA", [] { FK_KONTA(); }),
          built(-4, "Ewidencja kosztów"_cp, "FK_KOSZT", [] { FK_KOSZT(); }),
          // Every kind of document, from the first.
          built(-5, "Ewidencja dowodów"_cp, "FKPACZ", &booking::FKPACZ),
          built(-6, "Ewidencja podsumowania konta", "FK_PKONT", [] { FK_PKONT(); }),
          built(-7, "Ewidencja obrotów miesięcznych"_cp, "FK_MIES1", [] { FK_MIES1(); }),
          built(-8, "Ewidencja obrotów rocznych"_cp, "FK_ROCZ1", [] { FK_ROCZ1(); }),
          built(-12, "Ewidencja wydatków budżetu"_cp, "FK_PLANB", [] { FK_PLANB(); }),
      };
    case Group::Documents:
      return {
          built(-11, "Ewidencja dowodów księgowych"_cp, "FKPACZ", &booking::FKPACZ),
          built(-22, "Ewidencja kont przeciwstawnych", "FKE_KPRZ", [] { FKE_KPRZ(); }),
      };
    case Group::Administration:
      return {
          built(-2, "Definicja planu kont", "DEFSUBSYNT", [] { accounts::DEFSUBSYNT(); }),
          built(-3, "Ewidencja planu kont", "FK_KONTA", [] { FK_KONTA(); }),
          // The entries, starting from the list of dictionaries.
          built(-5, "Słowniki-ewidencja "_cp, "WPROW_SLOW", [] { WPROW_SLOW(); }),
          built(-4, "Definicje słowników"_cp, "DEF_SLOW", [] { DEF_SLOW(); }),
          built(-6, "Rodzaje dzienników"_cp, "R_DZIEN", [] { R_DZIEN(); }),
          built(-7, "Ustawianie katalogów dla paczek"_cp, "MODIPPK", &booking::MODIPPK),
      };
  }
  // Reached only by a value outside the three enumerators; load would then leave the registers
  // cleared.
  return {};
}

void UST_EWK() { load(Group::Ledger); }
void UST_EWP() { load(Group::Documents); }
void UST_EWD() { load(Group::Administration); }

namespace {

// Has the evaluator's own call signature, so it stands in the table without eval::typed. It
// ignores its arguments and returns an empty value.
Value nothing(Args&) { return Value(); }

constexpr eval::FnRow kHooks[] = {
    {"PREVDODATY", nothing}, {"NEXTDODATY", nothing}, {"NEXTODDATY", nothing}, {"WYRASTATUS", nothing},
    {"NEXTIDENT", nothing},  {"CHECKOPEN", nothing},  {"RKBVARSAVE", nothing}, {"KONTRKL", nothing},
    {"SPR_RDZ", nothing},    {"K_RAPDEK", nothing},
};

}  // namespace

void registerHooks() {
  // Each name is tested and registered by itself, as a span of one row, so a hook that already
  // exists keeps its function without holding back the others.
  for (const eval::FnRow& row : kHooks)
    if (!data::canCallByText(row.name)) eval::registerFunctions(std::span<const eval::FnRow>(&row, 1));
}

}  // namespace zux::ledger
