#include "accounts/plan_register.hpp"

#include "accounts/segments.hpp"
#include "accounts/setup.hpp"

#include <cstdio>
#include <stdexcept>

#include "chart_fixture.hpp"
#include "output/setup.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "registers/application.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "session/login.hpp"
#include "ui/setup.hpp"

namespace zux::accounts::test {

namespace {

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

}  // namespace

// The plan register on a headless screen, keys typed in, alerts answered by the fixture.
class PlanRegister : public ChartFixture {
 protected:
  registers::RegisterApplication application;
  void SetUp() override {
    ChartFixture::SetUp();
    console::openHeadless(25, 80);
    console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
    ui::setupUi();
    output::setupOutput();
    registers::setupRegisters();
    ui::setApplication(&application);
    session::UserRecord u;
    u.rights = std::string(25, '6');
    u.rights[3] = '0';
    session::setCurrentUser(u);
    session::USER_SYSTEM(4);
    registers::MW_LINIA(2);
    registerAccountFunctions();
    ASSERT_TRUE(data::CREATE_OM() && data::CREATE_OR());
    answers.assign(4, 1);
    ASSERT_TRUE(data::OPENOM() && data::OPENOR());
    answers.clear();
    alerts.clear();
  }
  void TearDown() override {
    registers::CLEARBLOCK();
    ui::setApplication(nullptr);
    console::closeConsole();
    ChartFixture::TearDown();
  }
  // Runs the register on the register stack, as the menu opens it, with the
  // keys; the register is left by the last Esc.
  void run(const std::string& keys) {
    console::headless()->script(console::parseKeyScript(keys));
    registers::EWGRADD(-2, Value(eval::makeBlock([](eval::Args&) { return Value(DEFSUBSYNT()); })),
                       Value("Definicja planu kont"), std::nullopt, Value(), std::nullopt);
    try {
      registers::EWGRDO(-2);
    } catch (const KeysRanOut&) {
      for (int r = 0; r < 25; ++r) std::fprintf(stderr, "%02d|%s\n", r, console::shownRowUtf8(r).c_str());
      throw;
    }
    registers::EWGRCLEAR();
  }
};

TEST_F(PlanRegister, AppendingACodeTwiceIsRefusedAsADuplicate) {
  // "Dopisz": 201 with its name, length 8; then 201 again; Esc twice to leave.
  run("D201{Enter}Rozrachunki{Enter}X{Enter}{Enter}8{Enter}201{Enter}{Esc}{Esc}");
  EXPECT_EQ(alerts, std::vector<std::string>{"Duplikat!!!  201"});
  EXPECT_EQ(column("DEFPLK", "NAZWA"), std::vector<std::string>{"201|Rozrachunki"});
  EXPECT_EQ(column("DEFPLK", "TYP_K"), std::vector<std::string>{"201|R"});
  EXPECT_EQ(column("DEFPLK", "STRUKT"), std::vector<std::string>{"201|###-##-###"});
}

TEST_F(PlanRegister, OffBalanceSetOnACodeReachesItsChartAndPlanCodes) {
  plan("201", "###-##-###", "", "", "", "Rozrachunki");
  plan("2011", "###-##-###");
  plan("202", "###-##-###");
  chart("2010100000");
  chart("2011100000");
  chart("2020000000");
  // "Aktualizuj" on 201: the name kept, the off-balance box marked.
  run("A{Enter}{Enter}X{Enter}{Enter}{Esc}");
  EXPECT_EQ(column("KSO", "POZABILANS"),
            (std::vector<std::string>{"2010100000|T", "2011100000|T", "2020000000|"}));
  EXPECT_EQ(column("DEFPLK", "POZABILANS"), (std::vector<std::string>{"201|T", "2011|T", "202|"}));
}

TEST_F(PlanRegister, AnAppendedOffBalanceCode) {
  chart("2010100000");
  run("D201{Enter}Rozrachunki{Enter}{Enter}X{Enter}{Enter}{Esc}{Esc}");
  EXPECT_EQ(column("DEFPLK", "POZABILANS"), std::vector<std::string>{"201|T"});
  EXPECT_EQ(column("KSO", "POZABILANS"), std::vector<std::string>{"2010100000|T"});
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// A warning of the edit comes once, when its box is set, not again when the
// confirmed form checks every field.
TEST_F(PlanRegister, EachWarningOfTheEditComesOnce) {
  const std::string postings = "Uwaga ! Dla tego konta istnieją już obroty.;Możesz zmienić status konta na "_cp +
                               "pozabilansowe,;ale będzie to operacja nieodwracalna !"_cp;
  const std::string costOf4 = "Uwaga !;Zdefiniowanie konta zespołu 4 jako kosztowego, może być;"_cp +
                              "powodem problemów podczas edycji i kontroli kręgu kosztowego"_cp;
  plan("100", "###", "", "", "", "Kasa");
  append("OBRMC", {{"KONTO", Value("1000000000")}, {"STR", Value("W")}, {"WARTOSC", Value(5.0)}});
  struct Case {
    const char* what;
    const char* keys;
    std::string warning;
    const char* field;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      // "Aktualizuj" 100, which has postings: the off-balance box marked.
      {"off-balance after postings", "A{Enter}{Enter}X{Enter}{Enter}{Esc}", postings, "POZABILANS", {"100|T"}},
      // "Dopisz" 403 with the cost box marked and the length 3.
      {"class 4 made a cost account", "D403{Enter}Towary{Enter}{Enter}{Enter}X{Enter}3{Enter}{Esc}{Esc}", costOf4,
       "KOSZT", {"100|", "403|T"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alerts.clear();
    run(c.keys);
    EXPECT_EQ(alerts, std::vector<std::string>{c.warning});
    EXPECT_EQ(column("DEFPLK", c.field), c.stored);
  }
}

TEST_F(PlanRegister, CodeRules) {
  plan("201", "###-##-###");
  plan("2011", "###-##-###");
  struct Case {
    std::string code;
    bool accepted;
    std::string message;
    std::string stored = {};
  };
  const std::vector<Case> cases = {
      {"", false, ""},
      {"20 1", false, ""},
      {"20+1", false, ""},
      {"20.1", false, ""},
      {"20-1", false, ""},  // separators that do not fit the structure
      {"201", false, "Duplikat!!!  201"},
      {"201-1", false, "Duplikat!!!  2011"},  // typed with its separator: the plan's 2011
      {"201123456", false, "To konto ma już zdefiniowaną długość - 08 znaków !"_cp},
      {"2012", true, "", "2012"},
      {"201-02", true, "", "20102"},
      {"201-1-5", true, "", "201105"},  // a middle segment short of its group
      {"305", true, "", "305"},
  };
  for (const Case& c : cases) {
    alerts.clear();
    std::string stored;
    EXPECT_EQ(planCodeAccepted(c.code, true, &stored), c.accepted) << c.code;
    EXPECT_EQ(alerts, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.code;
    EXPECT_EQ(text::trim(stored), c.stored) << c.code;
  }
  EXPECT_EQ(longestPlanCode("201"), 4);
}

TEST_F(PlanRegister, SegmentEditorRefusesACodeOfAnotherLength) {
  plan("20", "##-###");
  run("{Ctrl+F2}{Esc}");
  EXPECT_EQ(alerts, std::vector<std::string>{
                        "UWAGA. Słowniki można przyporządkować tylko do konta syntetycznego- ;o długości 03 !"_cp});
}

TEST_F(PlanRegister, TheSegmentEditorAddsADictionarySegmentAndAsksUntilTheLayoutIsAccepted) {
  plan("201", "###-##-###-##", "", "", "", "Rozrachunki");
  dictionary("KL", "KLI", 3);
  chart("2010010120");  // longer than the new structure ###-###
  answers = {1, 2};     // "NIE": back to the editor; then "TAK"
  // Ctrl+F2, "Dopisz": a dictionary ("T"), its symbol, checked ("T"); Esc ends
  // the adding, the editor is left twice, then the register.
  run("{Ctrl+F2}DTKLI{Enter}T{Esc}{Esc}{Esc}{Esc}");
  const std::vector<SegmentRow> rows = segmentRows("201");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].attached);
  EXPECT_EQ(rows[0].dictionary, "KLI");
  EXPECT_EQ(rows[0].start, 4);
  EXPECT_EQ(rows[0].length, 3);
  EXPECT_TRUE(rows[0].check);
  EXPECT_EQ(column("DEFPLK", "STRUKT"), std::vector<std::string>{"201|###-###"});
  const std::string question = "UWAGA. Istnieją w KSO konta analityczne dłuższe ; od zdefiniowanej struktury konta "_cp +
                               "201 !; Struktura powinna mieć conajmniej 09 cyfr! Dopuścić błędną strukturę ?"_cp;
  EXPECT_EQ(alerts, std::vector<std::string>(2, question));
}

TEST_F(PlanRegister, ADeleteIsRefusedWhileTheChartHoldsTheAccount) {
  plan("201", "###-##-###");
  chart("2010100000");
  answers = {1};  // "Kasowanie", should the question come
  run("K{Esc}");
  EXPECT_EQ(alerts, std::vector<std::string>{"Nie można skasować konta 201,; gdyż istnieje to konto w KSO!"_cp});
  EXPECT_EQ(column("DEFPLK", "STRUKT").size(), 1u);
}

}  // namespace zux::accounts::test

namespace zux::accounts::test {

TEST_F(PlanRegister, OrdersBySymbolAndByName) {
  plan("201", "###-##-###", "", "", "", "Zeta");
  plan("202", "###-##-###", "", "", "", "Alfa");
  // "Różne", "Porządek": the choice is seen, then "Nazwa konta" taken.
  std::vector<std::string> shots;
  int calls = 0;
  console::setInputEndedHandler([&]() -> int {
    ++calls;
    if (calls == 1 || calls == 3) {
      std::string s;
      for (int r = 0; r < 25; ++r) s += console::shownRowUtf8(r) + "\n";
      shots.push_back(s);
    }
    return calls == 1 ? console::K_DOWN : calls == 2 ? console::K_ENTER : console::K_ESC;
  });
  console::headless()->script(console::parseKeyScript("R{Down}{Enter}"));
  registers::EWGRADD(-2, Value(eval::makeBlock([](eval::Args&) { return Value(DEFSUBSYNT()); })),
                     Value("Definicja planu kont"), std::nullopt, Value(), std::nullopt);
  registers::EWGRDO(-2);
  registers::EWGRCLEAR();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_NE(shots[0].find("Symbol konta"), std::string::npos) << shots[0];
  EXPECT_NE(shots[0].find("Nazwa konta"), std::string::npos) << shots[0];
  // In name order the current Zeta is last: Alfa (code 202) no longer follows it.
  ASSERT_NE(shots[1].find("Zeta"), std::string::npos) << shots[1];
  EXPECT_EQ(shots[1].find("Alfa", shots[1].find("Zeta")), std::string::npos) << shots[1];
}

}  // namespace zux::accounts::test

namespace zux::accounts::test {

TEST_F(PlanRegister, TheSegmentEditorTakesADictionaryFromItsList) {
  plan("201", "###-##-###", "", "", "", "Rozrachunki");
  dictionary("KL", "KLI", 3);
  dictionary("RE", "REG", 2);
  answers = {2};  // "TAK", should the layout question come
  // Ctrl+F2, "Dopisz", "T", Tab: the list; the second dictionary taken.
  run("{Ctrl+F2}DT{Tab}{Down}{Enter}{Enter}T{Esc}{Esc}{Esc}");
  const std::vector<SegmentRow> rows = segmentRows("201");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].dictionary, "REG");
  EXPECT_EQ(rows[0].length, 2);
}

}  // namespace zux::accounts::test
