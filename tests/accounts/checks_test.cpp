#include "accounts/checks.hpp"

#include "chart_fixture.hpp"

namespace zux::accounts::test {

class Checks : public ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    plan("201", "###-###", "", "T");
    dictionary("KL", "KLI", 3);
    segment("201", 4, 3, "KLI", true);
    entry("KL", "001", {"Firma A"});
    plan("202", "###-###");
    segment("202", 4, 3, "KLI", false);
    plan("203", "###-###");
    segment("203", 4, 3, "BRAK", true);
  }
};

TEST_F(Checks, DictionaryCheckOfAWholeCode) {
  struct Case {
    std::string account;
    bool pass;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"2010010000", true, ""},
      {"201 01", true, ""},  // blanks count as zeros
      {"2010020000", false, "Nieprawidłowe konto ! - Brak subkonta 002 w słowniku KL !"_cp},
      {"2020020000", true, ""},  // no check flag
      {"2030010000", false, "Brak definicji słownika BRAK !; Należy zdefiniować taki słownik !"_cp},
      {"4000000000", true, ""},  // no segments
  };
  for (const Case& c : cases) {
    alerts.clear();
    EXPECT_EQ(KONTR_KONT(false, c.account), c.pass) << c.account;
    EXPECT_EQ(alerts, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.account;
  }
}

TEST_F(Checks, CollectModeListsEachMissingCodeOnce) {
  DictionaryCheck check(true);
  for (const char* account : {"2010020000", "2010010000", "2010020000", "2010030000"})
    EXPECT_TRUE(check.check(account, "PK/1"));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(check.collected(), (std::vector<std::string>{"PK/1 201-002 002     KLI", "PK/1 201-003 003     KLI"}));
}

TEST_F(Checks, EachCheckSeesTheDictionaryAsItIsNow) {
  EXPECT_FALSE(KONTR_KONT(false, "2010020000"));
  entry("KL", "002", {"Dopisana"});  // by another user meanwhile
  EXPECT_TRUE(KONTR_KONT(false, "2010020000"));
  // Within one run the codes found are kept; a code missing is looked for again.
  DictionaryCheck run(true);
  EXPECT_TRUE(run.check("2010030000"));
  entry("KL", "003");
  EXPECT_TRUE(run.check("2010030000"));
  EXPECT_EQ(run.collected().size(), 1u);
}

TEST_F(Checks, ChartCheckIsOffWithoutItsSetting) {
  EXPECT_TRUE(SPR_KSO("2010020000", "", nullptr));
  EXPECT_TRUE(alerts.empty());
}

class ChartCheck : public Checks {
 protected:
  void SetUp() override {
    Checks::SetUp();
    eval::varSet("MEMKSO", Value(true));
    // The plan's off-balance flag of an account, as the chart's accessors give it.
    eval::registerFunction("POZABILANS", [](eval::Args& a) { return Value(a[0].text().rfind("201", 0) == 0); });
    chart("2010010000", "Firma A");
  }
  void TearDown() override {
    eval::registerFunction("POZABILANS", nullptr);
    Checks::TearDown();
  }
  NameQuestion name(std::optional<std::string> answer) {
    return [this, answer](const std::string& account, const std::string& proposal) {
      asked.push_back(account + "|" + proposal);
      return answer;
    };
  }
  std::vector<std::string> asked;
};

TEST_F(ChartCheck, AMissingAccountIsOfferedAndAppended) {
  EXPECT_TRUE(SPR_KSO("2010010000", "", name("x")));  // present: no question
  EXPECT_TRUE(alerts.empty());
  answers = {1};
  EXPECT_TRUE(SPR_KSO("201001001", "Firma A-1", name("Oddział 1"_cp)));
  // The account as the books show it: longer than its structure, whole.
  EXPECT_EQ(alerts, std::vector<std::string>{"Brak konta \"201-001001\" w KSO.  Czy dopisać do KSO ? "_cp});
  EXPECT_EQ(asked, std::vector<std::string>{"201001001|Firma A-1"});
  EXPECT_EQ(column("KSO", "NAZWA"), (std::vector<std::string>{"2010010000|Firma A", "2010010010|Oddział 1"_cp}));
  EXPECT_EQ(column("KSO", "POZABILANS"), (std::vector<std::string>{"2010010000|", "2010010010|T"}));
}

TEST_F(ChartCheck, TheCheckIsAdvisory) {
  struct Case {
    std::vector<int> answers;
    std::optional<std::string> name;
    std::vector<std::string> messages;
  };
  const std::string question = "Brak konta \"202-001\" w KSO.  Czy dopisać do KSO ? "_cp;
  const std::vector<Case> cases = {
      {{2}, std::string("x"), {question}},                   // "NIE"
      {{0}, std::string("x"), {question}},                   // Esc
      {{1}, std::nullopt, {question, "Rezygnacja."}},        // Esc at the name
      {{1}, std::string("   "), {question, "Rezygnacja."}},  // an empty name
  };
  for (const Case& c : cases) {
    alerts.clear();
    answers = c.answers;
    EXPECT_TRUE(SPR_KSO("2020010000", "", name(c.name)));
    EXPECT_EQ(alerts, c.messages);
    EXPECT_EQ(column("KSO", "NAZWA").size(), 1u);
  }
}

TEST_F(ChartCheck, ARefusedDictionaryCodeIsNotOffered) {
  EXPECT_FALSE(SPR_KSO("2010020000", "", name("x")));
  EXPECT_EQ(alerts, std::vector<std::string>{"Nieprawidłowe konto ! - Brak subkonta 002 w słowniku KL !"_cp});
}

// The plan gets the synthetic account it lacks with the account added to the
// chart; an account the user refused to add leaves the plan as it was.
TEST_F(ChartCheck, APlanWithoutTheSyntheticAccountGetsItWithTheAccountAdded) {
  const std::size_t planRows = column("DEFPLK", "STRUKT").size();
  for (int refusal : {2, 0}) {  // "NIE", Esc
    answers = {refusal};
    EXPECT_TRUE(SPR_KSO("5500000000", "", name("x")));
    EXPECT_EQ(column("DEFPLK", "STRUKT").size(), planRows) << refusal;
  }
  answers = {1};
  EXPECT_TRUE(SPR_KSO("5500000000", "", name(std::nullopt)));  // "Rezygnacja." at the name
  EXPECT_EQ(column("DEFPLK", "STRUKT").size(), planRows);
  answers = {1};
  EXPECT_TRUE(SPR_KSO("5500000000", "", name("Koszty")));
  EXPECT_EQ(column("DEFPLK", "STRUKT").back(), "550|###-##-###-##");
  EXPECT_EQ(column("KSO", "NAZWA").back(), "5500000000|Koszty");
}

}  // namespace zux::accounts::test
