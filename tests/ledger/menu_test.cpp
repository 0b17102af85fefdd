// The ledger registers menu and the register groups: the entries a user sees
// by his rights, the member each entry opens, the switch between members of one
// group by their keys, the members not in the program yet, the variables the
// menu shares with its registers, and the module's empty hooks.
#include <optional>

#include "ledger/groups.hpp"
#include "ledger_fixture.hpp"
#include "platform/os/scope_guard.hpp"
#include "registers/stack.hpp"
#include "session/session.hpp"
#include "startup/menus.hpp"
#include "ui/menu_loop.hpp"

namespace zux::ledger::test {
namespace {

using RegistersMenu = LedgerTest;

std::vector<std::string> entries() {
  return {"1 Rozrachunki", "2 Bilans otwarcia", "3 Plan kont", "4 Koszty", "5 Podsumowanie konta",
          "6 Obroty miesięczne"_cp, "7 Obroty roczne", "8 Plan wydatków budżetu"_cp};
}

// A register of a later part stands in under its name while the test runs.
class StandIn {
 public:
  StandIn(std::string name, std::function<void()> body) : name_(std::move(name)) {
    eval::registerFunction(name_, [body = std::move(body)](eval::Args&) {
      body();
      return Value();
    });
  }
  ~StandIn() { eval::registerFunction(name_, {}); }

 private:
  std::string name_;
};

TEST_F(RegistersMenu, TheEntriesAUserSeesByHisRights) {
  struct Case {
    const char* number;
    char right;  // the finance module's digit
    bool all;
  };
  const Case cases[] = {{" 1", '6', false}, {" 1", '5', true}, {" 0", '6', true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.number) + " " + c.right);
    session::UserRecord u;
    u.number = c.number;
    u.ident = "KTOS";
    u.rights = std::string(25, c.right);
    session::setCurrentUser(u);
    session::USER_SYSTEM(4);
    run("");
    EXPECT_TRUE(shown("0 Powrót"_cp)) << lastScreenText();
    for (const std::string& e : entries()) EXPECT_EQ(shown(e), c.all) << text::toUtf8(e);
  }
}

// The numbering stays when entries are hidden: the eighth opens member -12,
// the budget plan.
TEST_F(RegistersMenu, TheEighthEntryOpensTheBudgetPlanWithTheOthersHidden) {
  ASSERT_TRUE(data::OPENPLANB(false, "P"));
  xbase::workspace().closeAll();
  std::optional<int> opened;
  console::setInputEndedHandler([&]() -> int {
    if (!opened && !registers::stackIds().empty()) opened = registers::stackIds().back();
    return keysRanOut();
  });
  runWith("8", [] {
    ui::runMenu(false, -1, 3, 2, [] {
      ui::MenuDef d = ledgerMenu();
      for (int i = 1; i <= 7; ++i) d.entries[std::size_t(i)].text.clear();
      return d;
    });
  });
  EXPECT_EQ(opened, -12);
  EXPECT_TRUE(shown("PLAN WYDATKÓW BUDŻETU"_cp)) << lastScreenText();
}

// F3 (member -2) in "3 Plan kont" opens the opening balance of the ledger
// group; in the administration group the same key opens the plan of synthetic
// accounts (its column "Pozabi"/"lans").
TEST_F(RegistersMenu, AMembersKeySwitchesWithinItsOwnGroup) {
  run("3{F3}");
  EXPECT_TRUE(shown("BILANS OTWARCIA")) << lastScreenText();
  EXPECT_FALSE(shown("Pozabi"));
  // "Obsługa kodów": "1 Definicja planu kont", F4 to the chart, F3 back to the plan.
  runWith("1{F4}{F3}", [] { startup::AD_OBSKOD(false, 0, 3, 2); });
  EXPECT_TRUE(shown("Pozabi")) << lastScreenText();
  EXPECT_FALSE(shown("BILANS OTWARCIA"));
}

// Ctrl+F2 in either register shows the current account's window; "Wydrukuj"
// reaches the printout, which asks for its destination.
TEST_F(RegistersMenu, TheRegistersAccountWindowAndPrintout) {
  struct Case {
    const char* keys;
    std::string text;
  };
  const Case cases[] = {
      {"3{Ctrl+F2}", "100              Kasa"},
      {"2{Down}{Ctrl+F2}", "201              Rozrachunki z odbiorcami"},
      {"3W", "Ekran  Drukarka  Zbiór"_cp},
      {"2W", "Ekran  Drukarka  Zbiór"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    run(c.keys);
    EXPECT_TRUE(shown(c.text)) << lastScreenText();
  }
}

// "Wydrukuj" in the plan of synthetic accounts reaches the printout the
// reports install: the choice of its kind.
TEST_F(RegistersMenu, ThePlanRegistersPrintoutAsksItsKind) {
  runWith("1W", [] { startup::AD_OBSKOD(false, 0, 3, 2); });
  EXPECT_TRUE(shown("Wybierz rodzaj wydruku:")) << lastScreenText();
  EXPECT_TRUE(shown("Definicja planu kont")) << lastScreenText();
  EXPECT_FALSE(shown("Funkcja niedostępna w tej wersji programu."_cp));
}

TEST_F(RegistersMenu, EveryMembersFunctionIsRegisteredOrWaitsForItsPart) {
  for (Group g : {Group::Ledger, Group::Documents, Group::Administration})
    for (const GroupMember& m : groupMembers(g)) {
      SCOPED_TRACE(std::string(m.function));
      if (m.pending) {
        EXPECT_TRUE(data::isPendingFunction(m.function));
        EXPECT_FALSE(eval::functionExists(m.function));
      } else {
        EXPECT_TRUE(eval::functionExists(m.function));
      }
    }
}

// Every entry opens a register of the program: none says it is missing.
TEST_F(RegistersMenu, EveryMemberIsInTheProgram) {
  for (const char* key : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
    run(key);
    EXPECT_FALSE(shown("Funkcja niedostępna w tej wersji programu."_cp)) << key << "\n" << lastScreenText();
  }
}

// What the registers see while the menu runs, and nothing of it afterwards.
TEST_F(RegistersMenu, TheMenusVariablesLiveWhileItRuns) {
  std::vector<std::string> seen;
  // Read from inside the cost register by a key of the test's own.
  console::setKey(console::K_F12, Value(eval::makeBlock([&](eval::Args&) {
                    if (!seen.empty()) return Value();
                    for (const char* name : {"S_WARUN", "S_POCZ", "AKT_KONTO", "NS_R"})
                      seen.push_back(eval::varGet(name).text());
                    seen.push_back(session::GCFGNSS());
                    seen.push_back(session::GCFGNSSS());
                    return Value();
                  })));
  os::ScopeGuard unbind([] { console::setKey(console::K_F12, Value()); });
  const std::string name = session::GCFGNSS(), title = session::GCFGNSSS();
  run("4{F12}");
  EXPECT_EQ(seen, (std::vector<std::string>{".T.", "", "", "E", "VOREVOR", "RV-VOREVOR"}));
  for (const char* v : {"S_WARUN", "S_POCZ", "AKT_KONTO", "NS_R", "WSK_KON", "MEN_0"})
    EXPECT_FALSE(eval::varExists(v)) << v;
  EXPECT_EQ(session::GCFGNSS(), name);
  EXPECT_EQ(session::GCFGNSSS(), title);
}

// The module's hooks are there, do nothing and give nothing; one a module
// supplied before is kept.
TEST_F(RegistersMenu, TheHooksDoNothingUntilAModuleSuppliesThem) {
  for (const char* hook : {"PREVDODATY", "NEXTDODATY", "NEXTODDATY", "WYRASTATUS", "NEXTIDENT", "CHECKOPEN",
                           "RKBVARSAVE", "KONTRKL", "SPR_RDZ", "K_RAPDEK"}) {
    SCOPED_TRACE(hook);
    eval::Args none;
    EXPECT_TRUE(eval::callFunction(hook, none).isNil());
    eval::registerFunction(hook, [](eval::Args&) { return Value(7); });
    registerHooks();
    EXPECT_EQ(eval::callFunction(hook, none).number(), 7);
  }
}

}  // namespace
}  // namespace zux::ledger::test
