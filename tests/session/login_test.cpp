// The login service on a headless screen: keys go in as a key script, the boxes'
// messages and questions are answered by the test, and the other side of the
// record lock is a real second process.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/process.hpp"
#include "platform/os/registry.hpp"
#include "platform/xbase/area.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "session/login_internal.hpp"
#include "session/mail.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "support/fork_child.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"
#include "ui/register.hpp"
#include "ui/setup.hpp"

namespace zux::session {
namespace {

namespace fs = std::filesystem;
using namespace zux::literals;
using eval::Value;
using zux::testing::readFile;

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};
struct ProgramEnded : std::runtime_error {
  ProgramEnded() : std::runtime_error("the program ended") {}
};

const eval::Date kToday = eval::makeDate(2026, 12, 14);
eval::Date daysAgo(int n) { return eval::Date{kToday.jd - n}; }

// The program around the login: a fixed clock, and an end that throws.
struct TestProgram : Program {
  LoginClock clock{kToday, "10:00:00"};
  LoginClock loginClock() override { return clock; }
  void endProgram(int) override { throw ProgramEnded(); }
};

class Login : public ::testing::Test {
 protected:
  void SetUp() override {
    if (oldCwd.empty()) oldCwd = fs::current_path();
    temp = std::make_unique<zux::testing::TempDir>();
    fs::create_directories(dir().path() / "RV" / "INSTAL");
    fs::create_directories(dir().path() / "work");
    fs::current_path(dir().path() / "work");
    os::setRoot(dir().str());
    setSettingsRoot(dir().str());
    os::registry::setRoot(dir().file("registry"));
    console::openHeadless(25, 80);
    console::setInputEndedHandler([this]() -> int {
      lastScreen.clear();
      for (int r = 0; r < console::desktopRows(); ++r) lastScreen += text::fromUtf8(console::shownRowUtf8(r)) + "\n";
      throw KeysRanOut();
    });
    eval::clearVariables();
    data::installOpenService();
    data::registerDataFunctions();
    ui::setupUi();
    ui::registerMenuFormBrowseFunctions();
    registerSettingsFunctions();
    clearParams();
    INITDEFPRMS();
    registerLoginFunctions();
    // A module started alone: no launcher runs for the user of the test.
    ::setenv("XDG_RUNTIME_DIR", dir().str().c_str(), 1);
    setInstanceFlag("");
    resetLogin();
    resetStarter();
    setHashIterations(20);
    program.clock = LoginClock{kToday, "10:00:00"};
    setProgram(&program);
    eval::varSet("PRNTR", Value(0));
    eval::varSet("PRNTF", Value(0));
    eval::varSet("BLAD", Value(0));
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      asked.push_back(text);
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    data::setFrontend(&frontend);
    addUser(" 0", "ADMIN", "Administrator", std::string(20, '0'), "");
    addUser(" 1", "JAN", "Jan Kowalski", "4444444444", "Tajne1", janSet);
    addUser(" 2", "NOWY", "Bez Praw", "6666666666", "Haslo2");
  }
  void TearDown() override {
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    setProgram(nullptr);
    os::releaseLauncher();
    setInstanceFlag("");
    ::unsetenv("XDG_RUNTIME_DIR");
    resetLogin();
    resetStarter();
    resetIdentity();
    console::closeConsole();
    os::registry::setRoot("");
    fs::current_path(oldCwd);
  }
  // The identity of the finance module as its start-up sets it (UST_ZEST for the
  // mode code "A", then the names).
  static void identityOfTheFinanceModule() {
    eval::varSet("NS_R", Value("A"));
    UST_ZEST();
    GCFGNSSS("RV - F I N A N S E");
  }

  void addUser(const std::string& nr, const std::string& id, const std::string& name, const std::string& rights,
               const std::string& password, eval::Date set = kToday) {
    UserSpec u;
    u.number = nr;
    u.ident = id;
    u.name = name;
    u.rights = rights;
    u.password = password;
    u.passwordDate = set;
    std::string err;
    ASSERT_TRUE(storeUser(u, &err)) << err;
  }
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  void setPolicy(int days, int minLen, bool digits, bool upper, int reuse) {
    Value p = Value::array({Value(days), Value(minLen), Value(digits), Value(upper), Value(reuse)});
    ASSERT_TRUE(UPDATEVALPRM("PASSWORDS", "", p));
    ASSERT_TRUE(UPDATEVALPRM("ADM_PASSWRD", "ADMIN", p));
    INITPASSWDPARAMS(false);
  }
  xbase::Area& users() {
    xbase::Area* a = xbase::workspace().find("UZ");
    EXPECT_NE(a, nullptr);
    return *a;
  }
  double storedCheck(const std::string& ident) {
    bool opened = !xbase::workspace().find("UZ");
    if (opened) data::TAVOOPEN(3);
    xbase::Area& a = users();
    double v = -1;
    a.setOrder(0);
    for (a.goTop(); !a.eof(); a.skip(1))
      if (eval::upper(a.get("IDENT").text()).rfind(ident, 0) == 0) v = a.get("HASLO").number();
    if (opened) data::TAVOCLOSE(3);
    return v;
  }
  bool wasAsked(const std::string& text) const {
    return std::find(asked.begin(), asked.end(), text) != asked.end();
  }
  bool login() { return H_CHECK(false, true, 4, std::nullopt, std::nullopt); }

  const zux::testing::TempDir& dir() const { return *temp; }
  // A fresh installation in which JAN's password was set on the date.
  void restart(eval::Date set) {
    TearDown();
    asked.clear();
    janSet = set;
    SetUp();
  }

  eval::Date janSet = kToday;
  std::unique_ptr<zux::testing::TempDir> temp;
  fs::path oldCwd;
  TestProgram program;
  zux::testing::TestFrontend<> frontend;
  std::vector<std::string> asked;
  std::deque<int> answers;
  std::string lastScreen;
};

const std::string kWrong = "Podałeś błędne dane !;Czy chcesz zalogować się;jako inny użytkownik?"_cp;

// ---------------------------------------------------------------------------
// The check value.

// The check value's own key derivation gives OpenSSL's PBKDF2-HMAC-SHA-256
// bytes: a long key, one and several blocks, one and many iterations.
TEST(CheckValue, KeyDerivationAgreesWithOpenSsl) {
  struct Case {
    std::string password, salt;
    int iterations;
    std::size_t length;
  } cases[] = {
      {"Tajne1     ", "sol| 1", 1, 8},
      {"           ", "0123456789abcdef| 0", 1000, 8},
      {std::string(100, 'k'), "s", 3, 32},
      {"", "", 2, 40},
      {"haslo", "sol|12", 4096, 64},
      {"x", std::string(130, 's'), 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password + " / " + c.salt);
    std::vector<unsigned char> ours(c.length), theirs(c.length);
    zux::session::login_detail::pbkdf2Sha256(c.password, c.salt, c.iterations, ours.data(), c.length);
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(c.password.data(), static_cast<int>(c.password.size()),
                                reinterpret_cast<const unsigned char*>(c.salt.data()), static_cast<int>(c.salt.size()),
                                c.iterations, EVP_sha256(), static_cast<int>(c.length), theirs.data()),
              1);
    EXPECT_EQ(ours, theirs);
  }
}

TEST_F(Login, CheckValueCountsElevenCharactersPerUser) {
  double v = H_CHKSUM("abc", " 1");
  EXPECT_GE(v, 0);
  EXPECT_LT(v, 1e9);
  EXPECT_EQ(v, H_CHKSUM("abc        ", " 1"));
  EXPECT_EQ(v, H_CHKSUM("abc", "1"));
  EXPECT_EQ(H_CHKSUM("abcdefghijklmn", " 1"), H_CHKSUM("abcdefghijk", " 1"));
  EXPECT_NE(v, H_CHKSUM("abc", " 2"));
  EXPECT_NE(v, H_CHKSUM("abd", " 1"));
  EXPECT_NE(H_CHKSUM("", " 1"), H_CHKSUM("", " 2"));
  // The salt is the installation's: another installation gives other values.
  std::string salt = readFile(dir().file("RV/INSTAL/UZSALT.CFG"));
  EXPECT_EQ(salt.rfind("PBKDF2-SHA256 20 ", 0), 0u) << salt;
  EXPECT_EQ(eval::evaluate("H_CHKSUM('abc', ' 1')").number(), v);
}

TEST_F(Login, StoredValuesAreTheCheckValues) {
  EXPECT_EQ(storedCheck("JAN"), H_CHKSUM("Tajne1", " 1"));
  EXPECT_TRUE(isEmptyPassword(storedCheck("ADMIN"), " 0"));
  EXPECT_FALSE(isEmptyPassword(storedCheck("JAN"), " 1"));
  // The password itself is nowhere in the tables.
  EXPECT_EQ(readFile(dir().file("RV/INSTAL/UZYTK.DBF")).find("Tajne1"), std::string::npos);
  EXPECT_EQ(readFile(dir().file("RV/INSTAL/UZPSSWD.DBF")).find("Tajne1"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Rights.

TEST_F(Login, RightLevels) {
  struct Case {
    std::string rights;
    int system;
    int level;
  };
  for (const Case& c : std::vector<Case>{{"4   ", 1, 4}, {"4   ", 4, 0}, {"4   ", 5, 6}, {"0123", 3, 2},
                                          {"", 1, 6}, {"4", 0, 6}, {"x", 1, 6}})
    EXPECT_EQ(rightLevel(c.rights, c.system), c.level) << c.rights << " " << c.system;
  // Before the login: no rights at all.
  USER_SYSTEM(4);
  EXPECT_EQ(USER_LEVEL(), 6);
  EXPECT_FALSE(USER_RIGHT(5));
  UserRecord u;
  u.rights = "4   ";
  setCurrentUser(u);
  EXPECT_EQ(USER_LEVEL(), 0);
  EXPECT_TRUE(USER_RIGHT(0));
  EXPECT_FALSE(USER_RMOD(3, 1));
  EXPECT_TRUE(USER_RMOD(4, 1));
  EXPECT_TRUE(eval::evaluate("USER_RIGHT(4)").logical());
  EXPECT_EQ(eval::evaluate("USER_RMOD(5, 9)").logical(), false);
}

// ---------------------------------------------------------------------------
// The login dialog as a table of cases.

TEST_F(Login, LoginCases) {
  struct Case {
    const char* name;
    std::string keys;
    std::deque<int> answers;
    int days = 0;               // validity of passwords
    eval::Date set = kToday;    // when JAN's password was set
    bool result;
    std::string ident;          // current user afterwards
    std::vector<std::string> messages;
  };
  std::vector<Case> cases = {
      {"empty password: no box", "ADMIN{Enter}", {}, 0, kToday, true, "ADMIN", {}},
      {"right password", "JAN{Enter}Tajne1{Enter}", {}, 0, kToday, true, "JAN", {}},
      {"lower-case identifier", "jan{Enter}Tajne1{Enter}", {}, 0, kToday, true, "JAN", {}},
      {"wrong, then right", "JAN{Enter}zle{Enter}JAN{Enter}Tajne1{Enter}", {1}, 0, kToday, true, "JAN", {kWrong}},
      {"wrong, then another user", "JAN{Enter}zle{Enter}", {2}, 0, kToday, false, "", {kWrong}},
      {"unknown identifier: no box", "KTOS{Enter}", {2}, 0, kToday, false, "", {kWrong}},
      {"no rights for the system", "NOWY{Enter}Haslo2{Enter}{Esc}", {}, 0, kToday, false, "",
       {"Użytkownik nr: 2, Bez Praw (NOWY);BRAK UPRAWNIEŃ"_cp}},
      {"Esc in the identifier", "{Esc}", {}, 0, kToday, false, "", {}},
      {"expires tomorrow", "JAN{Enter}Tajne1{Enter}", {}, 30, daysAgo(29), true, "JAN",
       {"Uwaga ! Jutro hasło straci ważność !"_cp}},
      {"expires within 7 days", "JAN{Enter}Tajne1{Enter}", {}, 30, daysAgo(23), true, "JAN",
       {"Uwaga ! Hasło straci ważność za 7 dni !"_cp}},
      {"8 days left: no warning", "JAN{Enter}Tajne1{Enter}", {}, 30, daysAgo(22), true, "JAN", {}},
      {"expired, changed", "JAN{Enter}Tajne1{Enter}Tajne1{Enter}Nowe12{Enter}Nowe12{Enter}", {}, 30, daysAgo(30),
       true, "JAN",
       {"Uwaga !;Hasło straciło ważność. Bez zmiany hasła dalsza praca będzie niemożliwa."_cp,
        "JAN masz nowe hasło;;NIE ZAPOMNIJ !"_cp}},
      {"expired, change refused", "JAN{Enter}Tajne1{Enter}{Esc}", {}, 30, daysAgo(30), false, "",
       {"Uwaga !;Hasło straciło ważność. Bez zmiany hasła dalsza praca będzie niemożliwa."_cp}},
      {"empty password with validity: change asked without the old one", "ADMIN{Enter}Nowe12{Enter}Nowe12{Enter}",
       {}, 30, kToday, true, "ADMIN",
       {"Uwaga !;Hasło straciło ważność. Bez zmiany hasła dalsza praca będzie niemożliwa."_cp,
        "ADMIN masz nowe hasło;;NIE ZAPOMNIJ !"_cp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart(c.set);
    setPolicy(c.days, 0, false, false, 0);
    answers = c.answers;
    keys(c.keys);
    bool r = false;
    ASSERT_NO_THROW(r = login());
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(USER_IDENT(), c.ident);
    EXPECT_EQ(asked, c.messages);
    if (c.result) {
      EXPECT_EQ(readFile("LAST_ID.CFG"), c.ident);
      xbase::Area& a = users();
      EXPECT_EQ(a.lockedRecords().count(currentUser().recno), 1u);
      a.goTo(currentUser().recno);
      EXPECT_EQ(a.get("NRMOD").number(), 4);
    }
  }
}

TEST_F(Login, ChangedPasswordIsStoredAndRecorded) {
  restart(daysAgo(30));
  setPolicy(30, 0, false, false, 0);
  keys("JAN{Enter}Tajne1{Enter}Tajne1{Enter}Nowe12{Enter}Nowe12{Enter}");
  ASSERT_TRUE(login());
  EXPECT_EQ(storedCheck("JAN"), H_CHKSUM("Nowe12", " 1"));
  EXPECT_EQ(currentUser().check, H_CHKSUM("Nowe12", " 1"));
  // Valid again from today, and the old password no longer opens.
  asked.clear();
  EXPECT_TRUE(CHECKOUTDATE("Nowe12", std::string(" 1")));
  EXPECT_FALSE(CHECKOUTDATE("Tajne1", std::string(" 1")));
  EXPECT_FALSE(CHKPASSWD("Tajne1"));
  EXPECT_TRUE(CHKPASSWD("Nowe12"));
}

TEST_F(Login, TheLastIdentifierIsOfferedAndClearedByTheFirstKey) {
  std::ofstream("LAST_ID.CFG") << "JAN";
  keys("{Enter}Tajne1{Enter}");
  EXPECT_TRUE(login());
  EXPECT_EQ(USER_IDENT(), "JAN");
  resetLogin();
  xbase::workspace().closeAll();
  keys("ADMIN{Enter}");
  EXPECT_TRUE(login());
  EXPECT_EQ(USER_IDENT(), "ADMIN");
}

TEST_F(Login, SixthAttemptEndsTheProgram) {
  std::string script;
  for (int i = 0; i < 5; ++i) script += "JAN{Enter}zle" + std::to_string(i) + "{Enter}";
  keys(script);
  answers = {1, 1, 1, 1, 1};
  EXPECT_THROW(login(), ProgramEnded);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), kWrong), 5);
  EXPECT_EQ(text::fromUtf8(console::shownRowUtf8(0)).find("U W A G A !!! - Próba uruchomienia programu przez osobę nieupoważnioną"_cp), 0u);
  EXPECT_FALSE(xbase::workspace().find("UZ"));
  // The typed passwords were never shown.
  for (int r = 0; r < console::desktopRows(); ++r) EXPECT_EQ(console::shownRowUtf8(r).find("zle"), std::string::npos);
}

TEST_F(Login, GivenIdentifierAndPassword) {
  EXPECT_FALSE(H_CHECK(false, true, 4, std::string("JAN"), std::string("zle")));
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(H_CHECK(false, true, 4, std::string("JAN"), std::string("Tajne1")));
  EXPECT_EQ(USER_STR(), " 1");
  EXPECT_EQ(USER_NAME(), "Jan Kowalski");
  EXPECT_EQ(USER_LEVEL(), 4);
  EXPECT_EQ(WEZ_UZYT("1"), "JAN     ");
  EXPECT_EQ(WEZ_UZYTN(" 2"), "Bez Praw            ");
  EXPECT_EQ(WEZ_UZYT("7"), "");
}

TEST_F(Login, PasswordBoxShowsStarsOnly) {
  keys("ab{BS}cd");
  EXPECT_THROW(H_GETBOXED("JAN podaj hasło"_cp, Value(), "_PASSCHECK", std::nullopt), KeysRanOut);
  EXPECT_NE(lastScreen.find("JAN podaj hasło"_cp), std::string::npos);
  EXPECT_NE(lastScreen.find("***"), std::string::npos);
  EXPECT_EQ(lastScreen.find("****"), std::string::npos);
  EXPECT_EQ(lastScreen.find("acd"), std::string::npos);
  keys("  tajne  {Enter}");
  EXPECT_EQ(H_GETBOXED("x", Value(), "", 11).text(), "tajne");
  keys("abcdef{Enter}");
  EXPECT_EQ(H_GETBOXED("x", Value(), "", 3).text(), "abc");
  keys("abc{Esc}");
  EXPECT_TRUE(H_GETBOXED("x", Value(), "", 3).isNil());
}

// ---------------------------------------------------------------------------
// Policy breaches on change.

TEST_F(Login, PolicyBreachesOnChange) {
  ASSERT_TRUE(H_CHECK(false, true, 4, std::string("JAN"), std::string("Tajne1")));
  // A password used 29 days ago is refused, one used 31 days ago accepted.
  ASSERT_TRUE(login_detail::writeHistory(H_CHKSUM("Stare29x", " 1"), " 1", daysAgo(29)));
  ASSERT_TRUE(login_detail::writeHistory(H_CHKSUM("Stare31x", " 1"), " 1", daysAgo(31)));
  setPolicy(0, 6, true, true, 30);
  struct Case {
    std::string password;
    std::string message;
  };
  std::vector<Case> cases = {
      {"Ab1", "Hasło za krótkie."_cp},
      {"Abcdefg", "Hasło musi zawierać cyfry."_cp},
      {"abcdefg1", "Hasło musi zawierać duże litery."_cp},
      {"Stare29x", "Hasło było już wykorzystane w ciągu ostatnich 30 dni."_cp},
      {"Tajne1", "Hasło było już wykorzystane w ciągu ostatnich 30 dni."_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    asked.clear();
    keys("Tajne1{Enter}" + c.password + "{Enter}{Esc}");
    EXPECT_FALSE(USTHASLO());
    EXPECT_EQ(asked, std::vector<std::string>{c.message});
  }
  // Polish capitals count as upper-case letters.
  asked.clear();
  EXPECT_TRUE(CHECKPASSWD("łódź1Ż"_cp, std::nullopt));
  // Accepted after a breach; the two entries must agree.
  asked.clear();
  keys("Tajne1{Enter}abc{Enter}Stare31x{Enter}Stare31y{Enter}");
  EXPECT_FALSE(USTHASLO());
  EXPECT_EQ(asked, (std::vector<std::string>{"Hasło za krótkie."_cp,
                                            "JAN podałeś różne hasła,;nowe hasło nie zostało zapisane."_cp}));
  asked.clear();
  keys("zle{Enter}");
  EXPECT_FALSE(USTHASLO());
  EXPECT_EQ(asked, std::vector<std::string>{"Nie jesteś uprawniony do zmiany hasła."_cp});
  asked.clear();
  keys("Tajne1{Enter}Stare31x{Enter}Stare31x{Enter}");
  EXPECT_TRUE(USTHASLO());
  EXPECT_EQ(storedCheck("JAN"), H_CHKSUM("Stare31x", " 1"));
  // The login lock survived the change.
  EXPECT_EQ(users().lockedRecords().count(currentUser().recno), 1u);
}

// ---------------------------------------------------------------------------
// The lock screen.

TEST_F(Login, LockScreen) {
  // Nobody logged in: nothing happens.
  HASLO0();
  EXPECT_TRUE(asked.empty());
  ASSERT_TRUE(H_CHECK(false, true, 4, std::string("ADMIN"), std::nullopt));
  HASLO0();
  EXPECT_EQ(asked, std::vector<std::string>{"Nie możesz zablokować programu;ponieważ nie masz ustawionego hasła"_cp});
  resetLogin();
  ASSERT_TRUE(H_CHECK(false, true, 4, std::string("JAN"), std::string("Tajne1")));
  console::say(5, 5, "EKRAN");
  asked.clear();
  answers = {1};
  keys("zle{Enter}Tajne1{Enter}");
  HASLO0();
  EXPECT_EQ(asked, std::vector<std::string>{kWrong});
  EXPECT_EQ(console::screenRow(5).substr(5, 5), "EKRAN");
  // "Tak" ends the program.
  answers = {2};
  keys("zle{Enter}");
  EXPECT_THROW(HASLO0(), ProgramEnded);
}

// ---------------------------------------------------------------------------
// Two processes: the record lock is the login.

// A child process that logs a user in and keeps him until the parent says "go".
class OtherProcess {
 public:
  explicit OtherProcess(std::function<bool()> work)
      : holder_([work = std::move(work)] {
          xbase::workspace().closeAll();  // the parent's open files stay the parent's
          return work();
        }) {}
  bool ok() const { return holder_.took(); }
  void end() { holder_.release(); }

 private:
  zux::testing::Holder holder_;
};

TEST_F(Login, AUserWorksInOneProcessOnly) {
  xbase::workspace().closeAll();
  OtherProcess other([] { return H_CHECK(false, true, 4, std::string("JAN"), std::string("Tajne1")); });
  ASSERT_TRUE(other.ok());
  // Given identifier: the box of the failed login and false.
  EXPECT_FALSE(H_CHECK(false, true, 4, std::string("JAN"), std::string("Tajne1")));
  EXPECT_EQ(asked, std::vector<std::string>{"Błąd logowania;Prawdopodobnie użytkownik już pracuje."_cp});
  // Through the dialog: the message and another attempt.
  asked.clear();
  keys("JAN{Enter}Tajne1{Enter}ADMIN{Enter}");
  EXPECT_TRUE(login());
  EXPECT_EQ(asked, std::vector<std::string>{"Błąd podczas logowania. Prawdopodobnie użytkownik już pracuje."_cp});
  EXPECT_EQ(USER_IDENT(), "ADMIN");
  // The list of logged-in users: this process's user first, then the other one.
  Value list = AKTUZ(true);
  ASSERT_EQ(list.array()->items.size(), 2u);
  EXPECT_EQ(list.array()->items[0].array()->items[1].text(), "ADMIN");
  EXPECT_EQ(list.array()->items[1].array()->items[1].text(), "JAN");
  // The probes left this process's own lock alone.
  EXPECT_EQ(users().lockedRecords().count(currentUser().recno), 1u);
  // Once the other process has ended, the user may log in here (a change of user).
  other.end();
  EXPECT_EQ(AKTUZ(true).array()->items.size(), 1u);
  asked.clear();
  EXPECT_TRUE(H_CHECK(false, true, 4, std::string("JAN"), std::string("Tajne1")));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(users().lockedRecords().size(), 1u);
}

TEST_F(Login, ModulesOfOneUserOnThisMachineRunSideBySide) {
  xbase::workspace().closeAll();
  OtherProcess other([] {
    if (!H_CHECK(false, true, 4, std::string("JAN"), std::string("Tajne1"))) return false;
    return REGADDLOGGEDUSER("JAN", 4);
  });
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE(ISUSERLOGGED("JAN"));
  EXPECT_TRUE(H_CHECK(false, true, 4, std::string("JAN"), std::string("Tajne1")));
  EXPECT_TRUE(asked.empty());
  other.end();
}


TEST_F(Login, RecordHandedOutKeepsTheCheckValueIn) {
  ASSERT_TRUE(H_CHECK(false, true, 4, std::string("JAN"), std::string("Tajne1")));
  Value rec = eval::evaluate("H_SETGET()");
  ASSERT_TRUE(rec.isArray());
  ASSERT_EQ(rec.array()->items.size(), 10u);
  EXPECT_EQ(rec.array()->items[1].text(), "JAN");
  EXPECT_EQ(rec.array()->items[3].number(), 0);
  EXPECT_EQ(rec.array()->items[6].number(), 6);
  // Set back, the record takes its check value from the users table.
  resetLogin();
  H_SETGET(rec);
  EXPECT_EQ(USER_IDENT(), "JAN");
  EXPECT_TRUE(CHKPASSWD("Tajne1"));
  EXPECT_FALSE(CHKPASSWD("zle"));
}

TEST_F(Login, UsersTableHeldByAnotherProcessEndsTheProgram) {
  xbase::workspace().closeAll();
  std::string table = dir().file("RV/INSTAL/UZYTK.DBF");
  OtherProcess other([&] {
    xbase::UseOptions o;
    o.alias = "UZ";
    o.share = xbase::Share::Exclusive;
    xbase::workspace().use(table, o);
    return true;
  });
  ASSERT_TRUE(other.ok());
  answers = {2, 2, 2};
  EXPECT_THROW(login(), ProgramEnded);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].rfind("Zbiór używany przez inny program"_cp, 0), 0u) << text::toUtf8(asked[0]);
  EXPECT_EQ(USER_IDENT(), "");
  other.end();
  keys("ADMIN{Enter}");
  EXPECT_TRUE(login());
}

TEST_F(Login, PolicyDialog) {
  // A user below the parameter's right may not change it.
  ASSERT_TRUE(H_CHECK(false, true, 4, std::string("JAN"), std::string("Tajne1")));
  TAVOPARSPW();
  EXPECT_EQ(asked, std::vector<std::string>{"Za niski poziom uprawnień do wykonania tej funkcji."_cp});
  // The administrator chooses the users' policy and sets 45 days and 8 characters.
  ASSERT_TRUE(H_CHECK(false, true, 4, std::string("ADMIN"), std::nullopt));
  asked.clear();
  answers = {1, 1};
  keys("45{Enter}8{Enter}{Enter}{Enter}{Enter}");
  TAVOPARSPW();
  EXPECT_EQ(asked, (std::vector<std::string>{"Rodzaj ustawień do zmiany"_cp, "Dokonano zmiany"}));
  INITVALPRMS("JAN");
  INITPASSWDPARAMS(false);
  EXPECT_EQ(GETPASSWDTIME(), 45);
  EXPECT_EQ(GETPASSWDMINLEN(), 8);
  EXPECT_EQ(GETPASSWDDUPL(), 0);
}

// ---------------------------------------------------------------------------
// Start-up, the mark and the logs.

TEST_F(Login, StarterLogsInOnceAndWritesTheMarkAndLogs) {
  identityOfTheFinanceModule();
  keys("JAN{Enter}Tajne1{Enter}");
  // The user's mail settings are read and the work-area dictionary starts empty.
  int mailRead = 0;
  session::mail().readSettings = [&] { ++mailRead; };
  data::SELDICTPUT(140, 7, std::nullopt);
  ASSERT_TRUE(STARTER(4, "", "KEYB=12"));
  session::mail().readSettings = nullptr;
  EXPECT_EQ(mailRead, 1);
  EXPECT_FALSE(data::SELDICTSCAN(140));
  EXPECT_FALSE(STARTER(4, "", ""));
  EXPECT_EQ(USER_IDENT(), "JAN");
  EXPECT_EQ(USER_SYSTEM(), 4);
  EXPECT_TRUE(fs::is_directory(dir().path() / "RV" / "INSTAL" / "MSGS"));
  // The mark under the launcher key of a module started alone.
  const std::string users = "HKCU\\Software\\WINTAVO\\SHELL\\USERS\\JAN";
  EXPECT_EQ(os::registry::read(users, "4-10:00:00").value_or(""), "10:00:00");
  EXPECT_TRUE(ISUSERLOGGED("JAN"));
  EXPECT_FALSE(os::registry::read("HKCU\\Software\\WINTAVO\\SHELL\\USERS", "DATA"));  // no launcher
  // The logs.
  std::string pid = std::to_string(::getpid());
  std::string start = readFile(dir().file("RV/INSTAL/RejStart.ini"));
  EXPECT_NE(start.find("*VOREVOR]"), std::string::npos) << start;
  EXPECT_NE(start.find(pid + "-26.12.14 10:00:00=JAN"), std::string::npos) << start;
  std::string month = readFile(dir().file("RV/INSTAL/LOGS/RejLog202612.ini"));
  EXPECT_NE(month.find("[JAN]"), std::string::npos) << month;
  EXPECT_NE(month.find("*VOREVOR*" + pid + "=Login-26.12.14 10:00:00"), std::string::npos) << month;
  // The logout a month later: the new month's log gets only the logout.
  program.clock = LoginClock{eval::makeDate(2027, 1, 2), "08:30:00"};
  EXPECT_TRUE(ENDREJMOD());
  EXPECT_EQ(readFile(dir().file("RV/INSTAL/RejStart.ini")).find(pid + "-"), std::string::npos);
  std::string next = readFile(dir().file("RV/INSTAL/LOGS/RejLog202701.ini"));
  EXPECT_NE(next.find("=-Logout-27.01.02 08:30:00"), std::string::npos) << next;
  // The mark goes, and the keys that became empty with it.
  EXPECT_TRUE(REGCLEARLOGGEDUSER(Value("JAN"), Value(4)));
  EXPECT_FALSE(ISUSERLOGGED("JAN"));
  EXPECT_FALSE(os::registry::keyExists("HKCU\\Software\\WINTAVO\\SHELL"));
  EXPECT_TRUE(asked.empty());
}

TEST_F(Login, LogoutInTheSameMonthExtendsTheLoginEntry) {
  identityOfTheFinanceModule();
  ASSERT_TRUE(H_CHECK(false, true, 4, std::string("JAN"), std::string("Tajne1")));
  ASSERT_TRUE(STARTREJMOD());
  program.clock = LoginClock{kToday, "16:45:10"};
  ASSERT_TRUE(ENDREJMOD());
  std::string month = readFile(dir().file("RV/INSTAL/LOGS/RejLog202612.ini"));
  EXPECT_NE(month.find("=Login-26.12.14 10:00:00-Logout-26.12.14 16:45:10"), std::string::npos) << month;
  // As CSV: the user, the program key, the login and logout stamps, in Windows-1250.
  ASSERT_TRUE(rejLogToCsv(dir().file("RV/INSTAL/LOGS/RejLog202612.ini")));
  std::string csv = readFile(dir().file("RV/INSTAL/LOGS/RejLog202612.CSV"));
  EXPECT_EQ(csv.rfind("U\xBFytkownik,Exe*Nazwa*PID,LogIn,LogOut\r\nJAN,", 0), 0u) << csv;
  EXPECT_NE(csv.find("*VOREVOR*" + std::to_string(::getpid()) + ",26.12.14 10:00:00,26.12.14 16:45:10\r\n"),
            std::string::npos)
      << csv;
  // A write that fails (a full disk) says so and leaves the earlier CSV whole.
  os::setWriteFault([](os::WriteStep step) { return step == os::WriteStep::write ? ENOSPC : 0; });
  EXPECT_FALSE(rejLogToCsv(dir().file("RV/INSTAL/LOGS/RejLog202612.ini")));
  os::setWriteFault(nullptr);
  EXPECT_EQ(readFile(dir().file("RV/INSTAL/LOGS/RejLog202612.CSV")), csv);
}

TEST_F(Login, AdministratorSystemWithoutPasswordNeedsNoDialog) {
  ASSERT_TRUE(STARTER(9, "", ""));
  EXPECT_EQ(USER_IDENT(), "ADMIN");
  EXPECT_EQ(users().lockedRecords().count(currentUser().recno), 1u);
}

// The start-up leaves the rights to the menus: a user without access to the
// system logs in (the dialog alone refuses him, see the login cases) and holds
// no right there.
TEST_F(Login, UserWithoutRightsLogsInAtStartUpWithNoRights) {
  keys("NOWY{Enter}Haslo2{Enter}");
  EXPECT_TRUE(STARTER(4, "", ""));
  EXPECT_EQ(USER_IDENT(), "NOWY");
  EXPECT_FALSE(USER_RIGHT(5));
  EXPECT_TRUE(asked.empty());
}

// The launcher's instance, as its handshake names it.
const std::string kLauncherFlag = "2026121409:00:00";

// The module started by a launcher: this process is the launcher (it holds the
// launcher's lock, `launcherUser` logged in) and `module` runs in a child whose
// standard input is the pipe that carries the launcher's handshake, the
// launcher holding its other end as the real one does; true when the child's
// module answers true. The child starts with nobody logged in.
bool startedByTheLauncher(const std::string& launcherUser, const std::function<bool()>& module) {
  setInstanceFlag(kLauncherFlag);
  if (!os::holdLauncher()) return false;
  UserRecord me;
  me.ident = launcherUser;
  setCurrentUser(me);
  int in[2];
  if (::pipe(in) != 0) return false;
  bool written = WRITEMSGTOCHLD(in[1]) == 0;
  bool ok = false;
  {
    zux::testing::Child child({[&] {
      ::close(in[1]);
      setInstanceFlag("");  // the child learns the flag from the handshake
      resetLogin();
      if (::dup2(in[0], STDIN_FILENO) < 0) return false;
      return module();
    }});
    ok = written && child.step();
  }
  ::close(in[0]);
  ::close(in[1]);
  resetLogin();
  os::releaseLauncher();
  return ok;
}

TEST_F(Login, TheLauncherNamesItsUserThroughTheHandshake) {
  setInstanceFlag(kLauncherFlag);
  // A shared record in the key-value store that names the administrator: any
  // program of the user can write it, so it names nobody.
  UserRecord forged;
  forged.number = " 0";
  forged.ident = "ADMIN";
  forged.rights = std::string(20, '0');
  ASSERT_TRUE(REGADDUSER(eval::A2S(userRecordValue(forged))));
  EXPECT_TRUE(startedByTheLauncher("JAN", [&] {
    // No dialog: no keys were given. The rights are the table's.
    return STARTER(4, "", "") && USER_IDENT() == "JAN" && USER_LEVEL() == 4 &&
           currentUser().rights.substr(0, 10) == "4444444444" &&
           users().lockedRecords().count(currentUser().recno) == 1;
  }));
  // The record written back names the module's user and keeps the check value out.
  UserRecord back = userRecordFrom(eval::S2A(REGREADUSER()));
  EXPECT_EQ(back.ident, "JAN");
  EXPECT_EQ(back.check, 0);
}

TEST_F(Login, AHandshakeThroughAPipeTheLauncherDoesNotHoldNamesNobody) {
  setInstanceFlag(kLauncherFlag);
  ASSERT_TRUE(os::holdLauncher());
  keys("JAN{Enter}Tajne1{Enter}");
  // A program the launcher started becomes the module with a pipe of its own
  // as its input, holding a whole handshake that names the administrator: the
  // flag is taken, the user is asked for.
  zux::testing::Child module({[] {
    setInstanceFlag("");
    resetLogin();
    int in[2];
    if (::pipe(in) != 0) return false;
    const std::string bytes = std::string(kHandshakeMark) + kLauncherFlag + kUserMark + "ADMIN   ";
    if (::write(in[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) return false;
    ::close(in[1]);
    if (::dup2(in[0], STDIN_FILENO) < 0) return false;
    ::close(in[0]);
    return STARTER(4, "", "") && USER_IDENT() == "JAN" && GETINSTANCEFLAG() == kLauncherFlag;
  }});
  EXPECT_TRUE(module.step());
  os::releaseLauncher();
}

TEST_F(Login, FailedHandshakeForcesTheDialog) {
  // A launcher runs, but this module was not started by it.
  zux::testing::Holder launcher([] { return os::holdLauncher(); });
  ASSERT_TRUE(launcher.took());
  UserRecord shared;
  shared.number = " 1";
  shared.ident = "JAN";
  ASSERT_TRUE(REGADDUSER(eval::A2S(userRecordValue(shared))));
  keys("ADMIN{Enter}");
  ASSERT_TRUE(STARTER(4, "", ""));
  EXPECT_EQ(USER_IDENT(), "ADMIN");
  launcher.release();
}

TEST_F(Login, LauncherUserWithoutRightsLogsInThroughTheDialog) {
  keys("JAN{Enter}Tajne1{Enter}");
  EXPECT_TRUE(startedByTheLauncher("NOWY", [] { return STARTER(4, "", "") && USER_IDENT() == "JAN"; }));
}

}  // namespace
}  // namespace zux::session
