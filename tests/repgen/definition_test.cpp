// A definition on the disk: the formula field grown when a stored form does not
// fit (read back by python3-dbf), the older print-position index rebuilt, a
// table of fewer fields reopened with all of them, the backups, the list of
// definitions in any letter case, the chart that cannot be opened, and the
// trial posting's chart computed from the trial menu.
#include <gtest/gtest.h>

#include <fstream>

#include "booking/posting/posting_trial.hpp"
#include "data/periods.hpp"
#include "platform/xbase/ntx.hpp"
#include "repgen/computation.hpp"
#include "repgen/language.hpp"
#include "repgen/menu.hpp"
#include "repgen_fixture.hpp"

namespace zux::repgen::test {
namespace {

namespace fs = std::filesystem;

class Definitions : public RepgenTest {
 protected:
  std::string folder() const { return testing::LedgerYear::host(definitionFolder()); }
  // A sum of BOWN over codes whose stored form is at least `size` characters.
  static std::string longFormula(std::size_t size) {
    std::string f;
    SymbolTable none;
    for (int code = 100;; ++code) {
      f += (f.empty() ? "" : "+") + ("BOWN(" + std::to_string(code) + ")");
      std::optional<Value> p = parseAndCheck(f, none, 1);
      if (p && storedForm(*p).size() >= size) return f;
    }
  }
};

// The formula of a row being stored needs 300 characters in a field of 128:
// "TAK" grows the field to 384 and keeps every row.
TEST_F(Definitions, AStoredFormTooLongForTheFieldGrowsItWhenAsked) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  definition("DLUGI", "Dlugi", 80, {{.lp = 1, .formula = "BOWN(201)"}, {.lp = 2, .formula = "RUB00001*2"}}, {"x"});
  std::string before = readBack("DLUGI");
  ASSERT_EQ(before.substr(0, 4), "128\n");
  keys(chooseDefinition("Dlugi"));
  ASSERT_EQ(GR_WYBIERZ(1, false), "DLUGI");
  std::string formula = longFormula(300);
  FormulaEntry e;
  e.lp = 3;
  e.typed = formula;
  answers = {2};  // "TAK"
  ASSERT_TRUE(KONTR(e)) << said();
  EXPECT_TRUE(e.parsed);
  EXPECT_GE(e.stored.size(), 300u);
  EXPECT_LT(e.stored.size(), 384u);
  EXPECT_EQ(LENWYR(), 384);
  ASSERT_EQ(alerts.size(), 2u) << said();
  EXPECT_EQ(alerts[1], "Pole wyrażenie zostało wydłużone do 384 znaków."_cp);
  closeDefinition();
  std::string after = readBack("DLUGI");
  EXPECT_EQ(after.substr(0, 4), "384\n");
  EXPECT_EQ(after.substr(4), before.substr(4));  // every row as it was

  // Above 512 the field cannot grow: the form stays.
  keys(chooseDefinition("Dlugi"));
  ASSERT_EQ(GR_WYBIERZ(1, false), "DLUGI");
  e.typed = longFormula(520);
  alerts.clear();
  answers = {2};
  EXPECT_FALSE(KONTR(e));
  EXPECT_EQ(alerts.back(), "Za długie wyrażenie. Należy je skrócić.; Pole nie może być już więcej wydłużone."_cp);
  EXPECT_EQ(LENWYR(), 384);

  // An invalid formula: "NIE" stays, "TAK" stores the text, the third keeps the old one.
  struct Case {
    int answer;
    bool leaves;
    std::string stored;
  };
  for (const Case& c : std::vector<Case>{{1, false, ""}, {2, true, "5(3)"}, {3, true, "RUB00001"}}) {
    FormulaEntry bad;
    bad.lp = 3;
    bad.typed = "5(3)";
    bad.previous = "RUB00001";
    answers = {0, c.answer};  // the checker's message, then the question
    EXPECT_EQ(KONTR(bad), c.leaves) << c.answer;
    if (c.leaves) {
      EXPECT_EQ(bad.stored, c.stored);
    }
    EXPECT_FALSE(bad.parsed);
  }
  closeDefinition();
}

// A definition whose third index still has the key with "+LP" gets its indexes
// rebuilt on opening; one of an older form, without POPR, gets the missing field.
TEST_F(Definitions, OlderDefinitionsAreBroughtUpToDateOnOpening) {
  definition("STARA", "Stara", 80, {{.lp = 1, .formula = "1"}}, {"x"});
  // The older third key.
  {
    xbase::Workspace ws;
    xbase::Area& a = ws.use(os::findNoCase(folder() + "STARA.RIF"));
    xbase::IndexOptions io;
    io.key = xbase::compileExpression(kOlderPositionKey);
    a.createIndex(os::findNoCase(folder() + "STARA.RX3"), io);
    ws.closeAll();
  }
  std::vector<std::string> bottom;
  frontend.onBottomRow = [&bottom](const std::string& t) { bottom.push_back(t); };
  ASSERT_TRUE(OPENGRAP("STARA"));
  EXPECT_EQ(text::asciiUpper(definitionArea()->orderKey(3)), "(STRONA*1000000)+(WIERSZ*1000)+KOLUMNA");
  EXPECT_NE(std::find(bottom.begin(), bottom.end(), "Prosze czekac. Indeksowanie zbioru STARA.RIF ."), bottom.end());
  closeDefinition();

  // Ten fields and a formula 256 wide: reopened with eleven, the width kept.
  xbase::Structure older = data::STRUC_GRAP(256);
  older.pop_back();
  ASSERT_TRUE(data::createDataTable(definitionFolder() + "BEZPOPR.RIF", older));
  ASSERT_TRUE(OPENGRAP("BEZPOPR"));
  EXPECT_EQ(definitionArea()->fieldCount(), 11);
  EXPECT_GT(definitionArea()->fieldPos("POPR"), 0);
  EXPECT_EQ(LENWYR(), 256);
  closeDefinition();
}

TEST_F(Definitions, BackupsAreMadeDeletedAndPutBack) {
  definition("KOPIA", "Kopia", 80, {{.lp = 1, .formula = "1"}}, {"x"});
  auto has = [&](const char* f) { return fs::exists(os::findNoCase(folder() + f)); };
  auto bytes = [&](const char* f) { return testing::readFile(os::findNoCase(folder() + f)); };
  std::string rif = bytes("KOPIA.RIF");
  ASSERT_TRUE(UST_ZBIOR("KOPIA", "0"));
  for (const char* f : {"KOPIA.{RI", "KOPIA.{X1", "KOPIA.{X2", "KOPIA.{X3"}) EXPECT_TRUE(has(f)) << f;
  EXPECT_EQ(bytes("KOPIA.{RI"), rif);
  // Changed, then put back: the table as it was, an index without its backup deleted.
  std::ofstream(os::findNoCase(folder() + "KOPIA.RIF"), std::ios::app) << "zmiana";
  fs::remove(os::findNoCase(folder() + "KOPIA.{X2"));
  ASSERT_TRUE(UST_ZBIOR("KOPIA", "2"));
  EXPECT_EQ(bytes("KOPIA.RIF"), rif);
  EXPECT_FALSE(has("KOPIA.RX2"));
  EXPECT_TRUE(has("KOPIA.RX1"));
  for (const char* f : {"KOPIA.{RI", "KOPIA.{X1", "KOPIA.{X3"}) EXPECT_FALSE(has(f)) << f;
  ASSERT_TRUE(UST_ZBIOR("KOPIA", "0"));
  ASSERT_TRUE(UST_ZBIOR("KOPIA", "1"));
  for (const char* f : {"KOPIA.{RI", "KOPIA.{X1", "KOPIA.{X3"}) EXPECT_FALSE(has(f)) << f;
  EXPECT_TRUE(has("KOPIA.RIF"));
}

// The list shows the definitions of any letter case, sorted, by their titles;
// a user with right 4 sees the create entry first, one with right 5 only
// neither it nor "2 Definiowanie raportu".
TEST_F(Definitions, TheListShowsEveryDefinitionByItsTitle) {
  definition("BILANS", "Bilans roczny", 80, {{.lp = 1, .formula = "1"}}, {"x"});
  definition("AKTYWA", "", 80, {{.lp = 1, .formula = "1"}}, {"x"}, 128, false);
  fs::rename(os::findNoCase(folder() + "AKTYWA.RIF"), folder() + "aktywa.rif");
  std::vector<std::string> shown;
  console::setInputEndedHandler([&shown]() -> int {
    shown.clear();
    for (int r = 0; r < console::desktopRows(); ++r) shown.push_back(text::trim(console::shownRowUtf8(r)));
    return console::K_ESC;
  });
  auto row = [&shown](const std::string& utf8) {
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i].find(utf8) != std::string::npos) return int(i);
    return -1;
  };
  keys("");
  EXPECT_EQ(GR_CHOICE(false, 1), "");
  const int create = row(text::toUtf8("UTWÓRZ  NOWĄ  DEFINICJĘ  RAPORTU"_cp)), aktywa = row(text::toUtf8("ZBIÓR \"AKTYWA\" - DEFINICJA BEZ OPISU"_cp)),
            bilans = row("Bilans roczny");
  ASSERT_GE(create, 0);
  EXPECT_EQ(aktywa, create + 1);
  EXPECT_EQ(bilans, create + 2);
  keys("{Down*2}{Enter}");
  EXPECT_EQ(GR_CHOICE(false, 1), "BILANS");

  session::UserRecord u;
  u.number = " 7";
  u.rights = std::string(25, '6');
  u.rights[3] = '5';
  session::setCurrentUser(u);
  keys("");
  EXPECT_EQ(GR_CHOICE(false, 1), "");
  EXPECT_EQ(row(text::toUtf8("UTWÓRZ"_cp)), -1);
  EXPECT_GE(row("Bilans roczny"), 0);
  keys("");
  FKGRA(false, -1, 0, 0, false);
  EXPECT_GE(row("1 Wydruk raportu"), 0);
  EXPECT_EQ(row("2 Definiowanie raportu"), -1);

  fs::remove_all(folder());
  fs::create_directories(folder());
  alerts.clear();
  EXPECT_EQ(GR_CHOICE(false, 1), "");
  EXPECT_EQ(alerts, std::vector<std::string>{"Brak zdefiniowanych raportów."_cp});
}

TEST_F(Definitions, AChartThatCannotBeOpenedComputesNothing) {
  definition("KSO", "Bez planu", 80, {{.lp = 1, .formula = "BOWN(201)"}}, {"x"});
  for (const char* f : {"KSO.DBF", "KSO.NTX"}) fs::remove(testing::LedgerYear::file(ledger.dataFolder(), f));
  // The open service's own question (create it?) answered with Esc.
  chooseDefinition("Bez planu");
  keys("1100");
  answers = {0, 0, 0};
  FKGRA(false, -1, 0, 0, false);
  EXPECT_TRUE(saidText("Nie można otworzyć zbioru \""_cp + data::SETARCH("01_BA1") + "KSO.DBF\".")) << said();
  EXPECT_TRUE(choices.empty());  // no definition was offered
}

// The trial posting's menu computes from the trial copy of the chart; without
// the trial copies it refuses to start.
TEST_F(Definitions, TheTrialMenuComputesFromTheTrialChart) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  chart({{.konto = "2010000000001", .bown = 10}});
  ASSERT_TRUE(data::OPENOM(std::nullopt, "P"));
  ASSERT_TRUE(data::OPENKOSZ(false, "P"));
  xbase::workspace().closeAll();
  ASSERT_TRUE(booking::POCZ_PR_KS());
  chart({{.konto = "2010000000002", .bown = 5}}, true);  // only in the trial copy
  definition("PROBA", "Na probie", 80, {{.lp = 1, .formula = "BOWN(201)"}}, {"x"});
  alerts.clear();
  keys("1" + chooseDefinition("Na probie") + "{Enter}0");
  FKGRA(false, -1, 0, 0, true);
  EXPECT_EQ(results("PROBA")[1], "15.00") << said();
  keys("11" + chooseDefinition("Na probie") + "{Enter}00");
  FKGRA(false, -1, 0, 0, false);
  EXPECT_EQ(results("PROBA")[1], "10.00") << said();

  // Without the trial copies: refused before the menu.
  fs::remove_all(testing::LedgerYear::host(data::SETARCH("01_BA1") + "PROBA\\"));
  alerts.clear();
  keys("");
  EXPECT_EQ(FKGRA(false, -1, 0, 0, true), 0);
  EXPECT_TRUE(saidText("Brak zbiorów wymaganych podczas obsługi próbnego księgowania.;"_cp)) << said();
}

}  // namespace
}  // namespace zux::repgen::test
