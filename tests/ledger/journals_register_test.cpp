// "4 Rodzaje dzienników" of the administration's "Obsługa kodów": the users'
// numbers checked and put in order, a journal with turnover (in month 14
// only) kept with its code, the code unique, also when another station adds
// the same code while the form is open.
#include <algorithm>

#include "data/locks.hpp"
#include "data/openers.hpp"
#include "ledger/journals_register.hpp"
#include "ledger_fixture.hpp"
#include "startup/menus.hpp"
#include "support/fork_child.hpp"

namespace zux::ledger::test {
namespace {

class JournalKinds : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    // "KP " has turnover only in the closing month's credit.
    ASSERT_TRUE(data::OPENRDZN());
    xbase::Area& j = *xbase::workspace().find("RDZN");
    xbase::workspace().select(j.number());
    for (j.goTop(); !j.eof() && j.get("DZIENNIK").text() != "KP "; j.skip()) {
    }
    ASSERT_FALSE(j.eof());
    ASSERT_TRUE(data::LOCKREC(false));
    j.put("MIESMA14", Value(12.5));
    j.commit();
    j.unlock();
    xbase::workspace().closeAll();
  }
  // "Obsługa kodów" with "4 Rodzaje dzienników" and the keys.
  void journals(const std::string& keys) {
    runWith("4" + keys, [] { startup::AD_OBSKOD(false, -1, 0, 0); });
  }
  std::vector<std::string> rows() { return tableRows("RDZIENN.DBF", "dziennik,nazwad,uzytk"); }
};

// The users' text: empty as it is; every part between single blanks a user's
// number; the numbers sorted, each once, padded to 45.
TEST_F(JournalKinds, TheUsersTextIsCheckedAndPutInOrder) {
  const reports::UserList users = {{"ADMIN", " 0"}, {"ANNA", " 3"}, {"JAN", "12"}};
  const std::string wrong = "Błędny numer użytkownika "_cp;
  struct Case {
    const char* typed;
    bool accepted;
    std::string result;  // the text after an accepted check; the message else
  };
  const Case cases[] = {
      {"12 3 12", true, text::padRight("3 12", 45)},
      {" 0 12", true, text::padRight("0 12", 45)},
      {"", true, ""},
      {"   ", true, "   "},
      {"3  12", false, wrong},
      {"99", false, wrong + "99"},
      {"3 x", false, wrong + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    alerts.clear();
    std::string text = c.typed;
    EXPECT_EQ(XSPR_ZN(text, users), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(text, c.result);
      EXPECT_TRUE(alerts.empty());
    } else {
      EXPECT_EQ(text, c.typed);
      EXPECT_EQ(alerts, std::vector<std::string>{c.result});
    }
  }
}

// Turnover in month 14 alone is turnover: the journal is not deleted and its
// code not changed; its name is.
TEST_F(JournalKinds, AJournalWithTurnoverKeepsItsCodeButTakesANewName) {
  const std::string noDelete = "Nie można usunąć dziennika,; ponieważ istnieją dla niego obroty."_cp;
  const std::string noChange = "Nie można zmienić rodzaju dziennika,; ponieważ istnieją dla niego obroty "_cp;
  // The journals in code order: "DZ ", "KP ".
  journals("{Down}K");
  EXPECT_EQ(alerts, std::vector<std::string>{noDelete});
  EXPECT_EQ(rows().size(), 2u);
  alerts.clear();
  journals("{Down}A{Ctrl+Y}Kasa{Enter}{Enter}");
  EXPECT_EQ(alerts, std::vector<std::string>{noChange});
  EXPECT_EQ(rows(), (std::vector<std::string>{"DZ|Dziennik glowny|0", "KP|Kasa|0 1"}));
  // Without turnover the code may change, and the journal may go.
  alerts.clear();
  journals("A{Ctrl+Y}DX{Enter}{Enter}{Enter}");
  EXPECT_TRUE(alerts.empty()) << alerts.front();
  journals("K{Enter}");
  EXPECT_EQ(rows(), (std::vector<std::string>{"KP|Kasa|0 1"}));
}

// A code held by another journal is refused at once; one another station adds
// while this one waits to write is refused when the journal is written.
TEST_F(JournalKinds, AJournalsCodeIsUnique) {
  const std::string unique = "Rodzaj dziennika musi być unikalny !"_cp;
  journals("DKP{Enter}");
  EXPECT_EQ(alerts, std::vector<std::string>{unique});
  EXPECT_EQ(rows().size(), 2u);

  // Another station holds the journals' file lock while this one writes "BK ",
  // adds its own "BK " meanwhile and lets go: the code is tested again once
  // the lock is had, and refused.
  alerts.clear();
  testing::Child other({[] {
                          xbase::workspace().closeAll();
                          if (!data::OPENRDZN()) return false;
                          return xbase::workspace().find("RDZN")->lockFile();
                        },
                        [] {
                          xbase::Area& j = *xbase::workspace().find("RDZN");
                          xbase::workspace().select(j.number());
                          if (!j.append()) return false;
                          j.put("DZIENNIK", Value("BK "));
                          j.put("NAZWAD", Value("Bank"));
                          j.commit();
                          xbase::workspace().closeAll();
                          return true;
                        }});
  ASSERT_TRUE(other.step());
  bool added = false;
  frontend.onLockPause = [&] {
    if (!added) added = other.step();
  };
  journals("DBK{Enter}{Ctrl+Y}Bank 2{Enter}{Enter}");
  ASSERT_TRUE(added);
  EXPECT_EQ(alerts, std::vector<std::string>{unique});
  const std::vector<std::string> r = rows();
  EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const std::string& s) { return s.rfind("BK|", 0) == 0; }), 1)
      << ::testing::PrintToString(r);
}

}  // namespace
}  // namespace zux::ledger::test
