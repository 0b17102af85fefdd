// "Obsługa kodów" with "3 Definicje słowników" and "2 Słowniki-ewidencja ":
// the next code proposed, the description columns in use, a used
// dictionary's symbol kept, the delete of an empty dictionary attached to
// accounts (detached with both flags cleared), and the detach on Shift+F2.
#include "accounts/checks.hpp"
#include "data/openers.hpp"
#include "ledger/dictionaries.hpp"
#include "ledger_fixture.hpp"
#include "startup/menus.hpp"

namespace zux::ledger::test {
namespace {

class DictionaryEditors : public LedgerTest {
 protected:
  static void append(const char* alias, bool (*open)(), const std::vector<std::pair<const char*, Value>>& fields) {
    if (!xbase::workspace().find(alias)) {
      ASSERT_TRUE(open());
    }
    xbase::Area& a = *xbase::workspace().find(alias);
    xbase::workspace().select(a.number());
    ASSERT_TRUE(a.append());
    for (const auto& [f, v] : fields) a.put(f, v);
    a.commit();
    a.unlock();
  }
  // A definition with the headings given (empty: the column not named).
  static void definition(const std::string& symbol, int length, const std::vector<std::string>& headings) {
    std::vector<std::pair<const char*, Value>> f = {
        {"IDENT", Value(symbol)}, {"SLOWNIK", Value(symbol)}, {"DLUG", Value(length)}, {"NAZWAS", Value("SLOWNIK " + symbol)}};
    static const char* const kPole[] = {"POLE1", "POLE2", "POLE3", "POLE4", "POLE5"};
    static const char* const kNagl[] = {"NAGL1", "NAGL2", "NAGL3", "NAGL4", "NAGL5"};
    for (std::size_t i = 0; i < headings.size(); ++i) {
      if (headings[i].empty()) continue;
      f.push_back({kPole[i], Value("SLOWNIKI->OPIS" + std::to_string(i + 1))});
      f.push_back({kNagl[i], Value(headings[i])});
    }
    append("SLOWDEF", [] { return data::OPENSDEF(); }, f);
  }
  static void entry(const std::string& ident, const std::string& code, const std::string& text = "") {
    append("SLOWNIKI", [] { return data::OPENSLOW(); },
           {{"IDENT", Value(ident)}, {"SUBKONTO", Value(code)}, {"OPIS1", Value(text)}});
  }
  static void segment(const std::string& synt, const std::string& symbol) {
    append("SLOWSPEC", [] { return data::OPENSSPE(); },
           {{"SYNT", Value(synt)}, {"POZPOCZ", Value(4)}, {"DLUG", Value(3)}, {"SLOWNIK", Value(symbol)},
            {"JESTS", Value(true)}, {"KONTROLA", Value(true)}});
  }
  void codes(const std::string& keys) {
    runWith(keys, [] { startup::AD_OBSKOD(false, -1, 0, 0); });
  }
};

// The code proposed after the dictionary's last one, with its length; none
// after the largest code of the length.
TEST_F(DictionaryEditors, TheNextCodeIsProposed) {
  definition("KLI", 3, {"NAZWA"});
  definition("PUS", 3, {"NAZWA"});
  definition("PEL", 3, {"NAZWA"});
  definition("ZZZ", 2, {"NAZWA"});
  entry("KLI", "001");
  entry("KLI", "041");
  entry("PEL", "999");
  entry("ZZZ", "07");
  struct Case {
    const char* ident;
    int length;
    const char* proposed;
  };
  const Case cases[] = {{"KLI", 3, "042"}, {"PUS", 3, "001"}, {"PEL", 3, ""}, {"ZZZ", 2, "08"}};
  for (const Case& c : cases) EXPECT_EQ(UST_SUBK(c.ident, c.length), c.proposed) << c.ident;
}

// A new entry of "KLI" (headings 1, 2 and 4) through the register: the code
// proposed, descriptions 1 and 2 offered, the fourth not; a code held is
// refused.
TEST_F(DictionaryEditors, ANewEntryTakesTheProposedCodeAndTheColumnsInUse) {
  definition("KLI", 3, {"NAZWA", "MIASTO", "", "NIP"});
  entry("KLI", "041", "Pierwszy");
  xbase::workspace().closeAll();
  codes("2{Enter}D{Enter}Kowalski{Enter}Warszawa{Enter}");
  EXPECT_TRUE(alerts.empty()) << alerts.front() << lastScreenText();
  EXPECT_EQ(tableRows("SLOWNIKI.DBF", "ident,subkonto,opis1,opis2,opis4"),
            (std::vector<std::string>{"KLI|041|Pierwszy||", "KLI|042|Kowalski|Warszawa|"}));
  codes("2{Enter}D{Ctrl+Y}041{Enter}{Esc}");
  EXPECT_EQ(alerts, std::vector<std::string>{"To subkonto już istnieje !"_cp});
  EXPECT_EQ(tableRows("SLOWNIKI.DBF", "subkonto").size(), 2u);
}

// The symbol (the identifier) of a dictionary with entries stays; without
// entries it changes and the identifier follows it.
TEST_F(DictionaryEditors, AUsedDictionaryKeepsItsSymbol) {
  definition("KLI", 3, {"NAZWA"});
  entry("KLI", "001", "Pierwszy");
  xbase::workspace().closeAll();
  const std::string update = "3{Enter}A{Enter}{Ctrl+Y}KLN{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  codes(update);
  EXPECT_EQ(alerts, std::vector<std::string>{"Słownik jest używany.;Nie można zmienić symbolu ani długości subkonta."_cp});
  EXPECT_EQ(tableRows("SLOWDEF.DBF", "ident,slownik"), std::vector<std::string>{"KLI|KLI"});

  ASSERT_TRUE(data::OPENSLOW());
  xbase::Area& s = *xbase::workspace().find("SLOWNIKI");
  xbase::workspace().select(s.number());
  s.goTop();
  ASSERT_TRUE(data::LOCKREC(false));
  s.deleteRecord();
  s.commit();
  s.unlock();
  xbase::workspace().closeAll();
  alerts.clear();
  codes(update);
  EXPECT_TRUE(alerts.empty()) << alerts.front();
  EXPECT_EQ(tableRows("SLOWDEF.DBF", "ident,slownik,pole1"), std::vector<std::string>{"KLN|KLN|SLOWNIKI->OPIS1"});
}

// An empty dictionary that three synthetic accounts use goes after "TAK"
// twice: the segment rows stay without dictionary and check, and an account
// of them passes the chart's dictionary check.
TEST_F(DictionaryEditors, DeletingAnAttachedEmptyDictionaryDetachesIt) {
  definition("KLI", 3, {"NAZWA"});
  definition("INN", 3, {"NAZWA"});
  entry("INN", "001");
  for (const char* synt : {"100", "201", "700"}) segment(synt, "KLI");
  xbase::workspace().closeAll();
  // "INN" has entries: it stays.
  codes("3{Enter}K");
  EXPECT_EQ(alerts, std::vector<std::string>{"Słownik INN nie jest pusty.; Nie można go skasować !"_cp});
  alerts.clear();
  answers = {2, 2, 0};
  codes("3{Down}{Enter}K{Enter}{Enter}");
  ASSERT_GE(alerts.size(), 2u) << lastScreenText();
  EXPECT_EQ(alerts[0], "Czy skasować tą definicję ? ; Słownik ten jest pusty , ale jest przypisany do kont.;"_cp +
                           " Po skasowaniu nie będzie przypisany do żadnego konta."_cp);
  EXPECT_EQ(alerts[1], "Czy odłączyć słownik KLI ?"_cp);
  EXPECT_EQ(tableRows("SLOWDEF.DBF", "ident"), std::vector<std::string>{"INN"});
  EXPECT_EQ(tableRows("SLOWSPEC.DBF", "synt,slownik,jests,kontrola"),
            (std::vector<std::string>{"100|KLI|False|False", "201|KLI|False|False", "700|KLI|False|False"}));
  ASSERT_TRUE(data::OPENSSPE() && data::OPENSDEF() && data::OPENSLOW());
  EXPECT_TRUE(accounts::KONTR_KONT(false, code("201123")));
}

// Shift+F2 in the definitions detaches the dictionary from its accounts.
TEST_F(DictionaryEditors, ShiftF2DetachesTheDictionary) {
  definition("KLI", 3, {"NAZWA"});
  segment("201", "KLI");
  xbase::workspace().closeAll();
  answers = {2, 0};
  codes("3{Enter}{Shift+F2}{Esc}");
  EXPECT_EQ(alerts, (std::vector<std::string>{"Czy odłączyć słownik KLI ?"_cp, "Słownik KLI został odłączony ."_cp}));
  EXPECT_EQ(tableRows("SLOWSPEC.DBF", "synt,jests,kontrola"), std::vector<std::string>{"201|False|False"});
}

}  // namespace
}  // namespace zux::ledger::test
