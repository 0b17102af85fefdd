#include "accounts/window.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "accounts/searches.hpp"
#include "accounts/setup.hpp"
#include "chart_fixture.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "ui/form.hpp"
#include "ui/setup.hpp"

namespace zux::accounts::test {

namespace {

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

}  // namespace

// The account window on a headless screen: keys typed in, alerts answered by the
// fixture, with the buttons each alert offered kept.
class AccountWindowTest : public ChartFixture {
 protected:
  std::vector<std::vector<std::string>> buttons;

  void SetUp() override {
    ChartFixture::SetUp();
    console::openHeadless(25, 80);
    console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
    ui::setupUi();
    registerAccountFunctions();
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& b) {
      alerts.push_back(text);
      buttons.push_back(b);
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    plan("201", "###-###-###", "", "T", "", "Rozrachunki z odbiorcami");
    dictionary("KL", "KLI", 3, {"Nazwa", "Miasto", "Ulica", "NIP"});
    dictionary("RE", "REG", 3, {"Region"});
    segment("201", 4, 3, "KLI", true);
    segment("201", 7, 3, "REG");
    entry("KL", "001", {"Przedsiebiorstwo", "Warszawa", "Marszalkowska", "5250000000"});
    entry("RE", "010", {"Mazowsze"});
    plan("202", "###-#####", "", "", "", "Dostawcy");
  }
  void TearDown() override {
    console::closeConsole();
    ChartFixture::TearDown();
  }
  // Runs the step with the keys; the screen is printed when the keys run out.
  template <class F>
  void withKeys(const std::string& keys, F step) {
    console::headless()->script(console::parseKeyScript(keys));
    try {
      step();
    } catch (const KeysRanOut&) {
      for (int r = 0; r < 25; ++r) std::fprintf(stderr, "%02d|%s\n", r, console::shownRowUtf8(r).c_str());
      throw;
    }
  }
  // A table with an account field open under the alias of a caller's table
  // (the package lines, the cost table, ...), selected.
  void openLinesAs(const char* alias) {
    if (!std::filesystem::exists(path("LINES.DBF")))
      xbase::Workspace::create(path("LINES.DBF"), {{"KONTO", 'C', 10, 0}});
    xbase::workspace().select(0);
    xbase::UseOptions o;
    o.alias = alias;
    xbase::workspace().use(path("LINES.DBF"), o);
  }
  static std::string screen() {
    std::string s;
    for (int r = 0; r < 25; ++r) s += console::shownRowUtf8(r) + "\n";
    return s;
  }
};

TEST_F(AccountWindowTest, ACodeOfBothDictionariesWithTheNameProposed) {
  std::string account = "2010000000", name;
  bool ok = false;
  // A segment typed full is left by its last digit.
  withKeys("{Enter}001010{Enter}", [&] { ok = XWPISZ_KON(10, 0, "", true, 9, 1, account, name); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(account, "2010010100");
  // Nine characters of each of the four columns of the first dictionary.
  EXPECT_EQ(name, DOD_NAZWA("201001010", true));
  EXPECT_EQ(name, "Rozrachunki z odbiorcami-Przedsieb Warsz");
  EXPECT_TRUE(alerts.empty()) << ::testing::PrintToString(alerts);
}

TEST_F(AccountWindowTest, AMissingCodeAddedToItsDictionary) {
  std::string account = "2010000000", name;
  answers = {1};  // "Dopisać subkonto do słownika"
  std::string shown;
  withKeys("{Enter}007{Enter}Nowa firma{Enter}Radom{Enter}{Enter}{Enter}010{Esc}", [&] {
    XWPISZ_KON(10, 0, "", true, 9, 1, account, name);
  });
  ASSERT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
  EXPECT_EQ(alerts[0], "UWAGA. Brak subkonta w słowniku KL !;Wymagane jest subkonto ze słownika !"_cp);
  // A checked segment cannot be left with the typed code.
  EXPECT_EQ(buttons[0], (std::vector<std::string>{"Dopisać subkonto do słownika"_cp, "Wybrać subkonto z listy"_cp}));
  std::optional<std::string> d = codeDescription("KL", "007");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->substr(0, 20), "Nowa firma     Radom");
}

TEST_F(AccountWindowTest, AnUncheckedSegmentOffersToKeepTheCode) {
  std::string account = "2010010000", name;
  answers = {3};  // "Rezygnacja": the typed code stays
  bool ok = false;
  withKeys("{Enter}{Enter}099{Enter}", [&] { ok = XWPISZ_KON(10, 0, "", true, 9, 1, account, name); });
  EXPECT_TRUE(ok);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].back(), "Rezygnacja");
  EXPECT_EQ(alerts[0], "UWAGA. Brak subkonta w słowniku RE !"_cp);
  EXPECT_EQ(account, "2010010990");
}

TEST_F(AccountWindowTest, AnInnerBlankIsReadAsZero) {
  std::string account = "2011 30100", name;
  entry("KL", "103", {"Trzecia"});
  bool ok = false;
  withKeys("{Enter}{Enter}{Enter}{Enter}", [&] { ok = XWPISZ_KON(10, 0, "", true, 9, 1, account, name); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(account, "2011030100");
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(AccountWindowTest, AnEmptyDictionaryCannotBePickedFrom) {
  dictionary("PU", "PUS", 3, {"Nic"});
  segment("202", 4, 3, "PUS", true);
  std::string account = "2020000000", name;
  answers = {2};  // "Wybrać subkonto z listy"
  withKeys("{Enter}555{Enter}{Esc}", [&] { XWPISZ_KON(10, 0, "", true, 8, 1, account, name); });
  EXPECT_EQ(alerts, (std::vector<std::string>{"UWAGA. Brak subkonta w słowniku PU !;Wymagane jest subkonto ze słownika !"_cp,
                                              "Słownik jest pusty !"_cp}));
  EXPECT_EQ(account, "2020000000");
}

TEST_F(AccountWindowTest, UnopenableDictionaryTablesKeepTheField) {
  xbase::workspace().closeAll();
  { std::ofstream(path("SLOWNIKI.DBF"), std::ios::trunc) << "not a table"; }
  std::string account = "2010010100", name;
  answers.assign(5, 0);
  EXPECT_FALSE(XWPISZ_KON(10, 0, "", true, 9, 1, account, name));
  EXPECT_EQ(account, "2010010100");
  WindowRequest r;
  r.test = [](const std::string&) { return true; };
  EXPECT_FALSE(WPISZ_SYNT(account, name, r));
  EXPECT_EQ(account, "201001010");
}

TEST_F(AccountWindowTest, AnAccountMissingFromTheChartIsAppended) {
  eval::varSet("MEMKSO", Value(true));
  answers = {1};  // "TAK"
  bool passed = false;
  withKeys("Odbiorca{Enter}", [&] { passed = SPR_KSO("201001010", "", accountNameQuestion()); });
  EXPECT_TRUE(passed);
  ASSERT_FALSE(alerts.empty());
  // The account as the books show it.
  EXPECT_EQ(alerts[0], "Brak konta \"201-001-010\" w KSO.  Czy dopisać do KSO ? "_cp);
  EXPECT_EQ(column("KSO", "NAZWA"), std::vector<std::string>{"2010010100|Odbiorca"});
  EXPECT_EQ(column("KSO", "POZABILANS"), std::vector<std::string>{"2010010100|T"});
}

TEST_F(AccountWindowTest, TheReadOnlyWindowShowsTheAccount) {
  chart("2010010100", "Odbiorca z Warszawy");
  xbase::Area& kso = table("KSO");
  xbase::workspace().select(kso.number());
  kso.goTop();
  std::string shown;
  withKeys("{Enter}", [&] {
    console::headless()->script(console::parseKeyScript("{Enter}"));
    WYS_KON();
  });
  // Shown before the screen came back: the window is restored after the key.
  EXPECT_EQ(kso.recno(), 1u);
}

TEST_F(AccountWindowTest, TheInPlaceEditorKeys) {
  struct Case {
    std::string keys;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"xy{Enter}", "xyc de"},       {"xy{Esc}", "abc de"},        {"xy{Up}", "xyc de"},
      {"xy{Down}", "xyc de"},        {"xy{PgUp}", "xyc de"},       {"xy{PgDn}", "xyc de"},
      {"xy{Ctrl+W}", "xyc de"},      {"xy{Ctrl+U}{Enter}", "abc de"}, {"{Ins}xy{Enter}", "xyabc "},
      {"{End}z{Enter}", "abc dz"},   {"{Right}{Del}{Enter}", "ac de "}, {"{Right}{BS}{Enter}", "bc de "},
      {"{Ctrl+T}{Enter}", "de    "}, {"{Right}{Ctrl+Y}{Enter}", "a     "}, {"{Ctrl+Right}Q{Enter}", "abc Qe"},
      {"{End}{Ctrl+Left}Q{Enter}", "abc Qe"},
  };
  for (const Case& c : cases) {
    Value v;
    withKeys(c.keys, [&] { v = VALEDIT(5, 5, Value("abc de"), "XXXXXX"); });
    EXPECT_EQ(v.text(), c.value) << c.keys;
    ui::READINSERT(false);
  }
}

}  // namespace zux::accounts::test

namespace zux::accounts::test {

TEST_F(AccountWindowTest, TheAccountListWithBalancesSwitchesOrderByTab) {
  eval::varSet("MEMWAR", Value("99,999,999,999.99"));
  eval::varSet("MEMMM", Value(1));
  chart("2010010100", "Beta");
  append("KSO", {{"KONTO", Value("2020000000")}, {"NAZWA", Value("Alfa")}, {"BOWN", Value(1234.5)}});
  xbase::Area& kso = table("KSO");
  kso.goTop();
  bool taken = false;
  std::string shown;
  auto value = std::make_shared<Value>(Value(std::string(10, ' ')));
  auto field = ui::GETNEW(1, 1, eval::makeBlock([value](eval::Args& a) {
                            if (a.size() > 0) *value = a[0];
                            return *value;
                          }),
                          "cKonto");
  // Code order from the prefix; Tab to name order, where Alfa comes first.
  withKeys("{Tab}", [&] {
    console::headless()->script(console::parseKeyScript("{Tab}"));
    console::setInputEndedHandler([&]() -> int {
      shown = screen();
      return console::K_ENTER;
    });
    taken = SZUKKONTO(field.get(), "20");
  });
  EXPECT_TRUE(taken);
  EXPECT_EQ(value->text(), "2020000000");
  EXPECT_EQ(text::trim(kso.get("KONTO").text()), "2010010100");  // the caller's record kept
  EXPECT_NE(shown.find("\xC2\xBBNazwa\xC2\xAB"), std::string::npos) << shown;  // »Nazwa« as the screen shows it
  EXPECT_NE(shown.find("2020000000 Alfa"), std::string::npos) << shown;
  EXPECT_NE(shown.find("1,234.50"), std::string::npos) << shown;
  EXPECT_LT(shown.find("Alfa"), shown.find("Beta")) << shown;
}

TEST_F(AccountWindowTest, TheSyntheticListIsEmptyWithoutThePlan) {
  withKeys("{Enter}", [&] { EXPECT_EQ(SZUKKSYNT(nullptr), "201"); });
  withKeys("{Enter}", [&] { EXPECT_EQ(SZUKNSYNT(nullptr), "202"); });  // Dostawcy before Rozrachunki
  xbase::workspace().closeAll();
  { std::ofstream(path("DEFPLK.DBF"), std::ios::trunc) << "not a table"; }
  answers.assign(5, 0);
  EXPECT_EQ(SZUKKSYNT(nullptr), "");
}

}  // namespace zux::accounts::test

namespace zux::accounts::test {

// A field over a value, as a form's account field.
console::GetPtr accountField(std::shared_ptr<Value> value, int row = 1) {
  return ui::GETNEW(row, 1, eval::makeBlock([value](eval::Args& a) {
                      if (a.size() > 0) *value = a[0];
                      return *value;
                    }),
                    "cKonto");
}

TEST_F(AccountWindowTest, TheFocusedSegmentAndItsDescription) {
  chart("2010010100", "Odbiorca z Warszawy");
  // {code with the segment's digits only, description}; past the segments, nothing.
  const auto first = WYM_TKON("201001010", 9, 0);
  EXPECT_EQ(first.first, "...001...");
  EXPECT_EQ(first.second.substr(0, 14), "Przedsiebiorst");
  const auto second = WYM_TKON("201001010", 9, 1);
  EXPECT_EQ(second.first, "......010");
  EXPECT_EQ(text::trim(second.second), "Mazowsze");
  EXPECT_EQ(WYM_TKON("201001010", 9, 2), (std::pair<std::string, std::string>{}));
  // Without a code: the description lines, padded to five, the plan and chart names.
  const std::vector<std::string> lines = POD_SLOW("2010010100", 9);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(text::trim(lines[1]), "Mazowsze");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[5], "Rozrachunki z odbiorcami");
  EXPECT_EQ(lines[6], "Odbiorca z Warszawy");
}

TEST_F(AccountWindowTest, APickedCodeGoesInAtTheCursor) {
  struct Case {
    int pos;
    std::string code;
    bool taken;
    std::string value;
  };
  const std::vector<Case> cases = {
      {4, "001", true, "2010010000"},   // over the segment at the cursor
      {9, "123", true, "2010000012"},   // cut at the end of the field
      {1, "", false, "2010000000"},     // no code: the field stays
  };
  for (const Case& c : cases) {
    auto value = std::make_shared<Value>(Value("2010000000"));
    console::GetPtr field = accountField(value);
    field->setFocus();
    field->setPos(c.pos);
    EXPECT_EQ(POD_SLOW(field.get(), c.code), c.taken) << c.pos;
    EXPECT_EQ(value->text(), c.value) << c.pos;
    field->killFocus();
  }
  EXPECT_FALSE(POD_SLOW(nullptr, "001"));
}

TEST_F(AccountWindowTest, TheSegmentCodesStandOnTheLastLine) {
  std::string account = "2010010100", name;
  std::string shown;
  console::Attr focused{}, other{};
  withKeys("{Enter}{Enter}", [&] {
    console::setInputEndedHandler([&]() -> int {
      shown = console::shownRowUtf8(24);
      focused = console::attrAt(24, 5);
      other = console::attrAt(24, 1);
      return console::K_ESC;
    });
    XWPISZ_KON(10, 0, "", true, 9, 1, account, name);
  });
  // On the second segment: both codes, the focused one marked.
  EXPECT_EQ(text::rtrim(shown), " 001 010");
  EXPECT_NE(focused, other);
  EXPECT_EQ(text::trim(console::shownRowUtf8(24)), "");  // the line is put back
}

// Called from the package lines or the journal entry, the window does not enter
// the name: the code goes into the calling field and is checked against the
// chart with the proposed name.
TEST_F(AccountWindowTest, FromPackageLinesTheCodeGoesToTheCallingField) {
  struct Case {
    const char* alias;
    std::string field;
  };
  const std::vector<Case> cases = {{"PACZKA", "201001010 "}, {"DZIENNIK", "2010010100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    openLinesAs(c.alias);
    eval::varSet("MEMKSO", Value(true));
    auto value = std::make_shared<Value>(Value(std::string(10, ' ')));
    console::GetPtr caller = accountField(value);
    ui::setGetActive(caller);
    answers = {1};  // "TAK"
    alerts.clear();
    std::string account = "2010000000", name;
    // The segments typed; Enter confirms the proposed name in the chart's question.
    withKeys("{Enter}001010{Enter}", [&] { XWPISZ_KON(10, 0, "", true, 9, 1, account, name); });
    ui::setGetActive(nullptr);
    EXPECT_EQ(value->text(), c.field);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts[0], "Brak konta \"201-001-010\" w KSO.  Czy dopisać do KSO ? "_cp);
    EXPECT_EQ(column("KSO", "NAZWA"),
              std::vector<std::string>{"2010010100|Rozrachunki z odbiorcami-Przedsieb Warsz"});
    xbase::workspace().close(xbase::workspace().find(c.alias)->number());
    xbase::Area& kso = table("KSO");
    kso.goTop();
    ASSERT_TRUE(kso.lockRecord());
    kso.deleteRecord();
    kso.commit();
    kso.unlock();  // deleted records are hidden: the next case finds no account
  }
}

// The window as an account field's validation opens it: the package lines and
// the cost table take the code into their field as far as its structure goes,
// completed with blanks (their own checks complete it with "0"); another table's
// caller gets the code completed with "0".
TEST_F(AccountWindowTest, TheCallingFieldTakesTheCodeAsItsTableKeepsIt) {
  struct Case {
    const char* alias;
    std::string field;    // the calling field afterwards
    std::string account;  // the account handed back
  };
  const std::vector<Case> cases = {{"PACZKA", "201001010 ", "201001010 "},
                                   {"KOSZTY", "201001010 ", "201001010 "},
                                   {"KSOX", "2010000000", "2010010100"}};
  eval::varSet("MEMKSO", Value(false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    openLinesAs(c.alias);
    auto value = std::make_shared<Value>(Value(std::string("2010000000")));
    console::GetPtr caller = accountField(value);
    ui::setGetActive(caller);
    std::string account = "2010000000", name;
    // The synthetic part kept, both segments typed, the name (where asked) confirmed.
    withKeys("{Enter}001010{Enter}", [&] { EXPECT_FALSE(WPISZ_KON(account, name, WindowRequest{})); });
    ui::setGetActive(nullptr);
    EXPECT_EQ(value->text(), c.field);
    EXPECT_EQ(account, c.account);
    xbase::workspace().close(xbase::workspace().find(c.alias)->number());
  }
}

}  // namespace zux::accounts::test
