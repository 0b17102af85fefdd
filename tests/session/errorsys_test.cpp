// The runtime error handler on a demo installation: the texts of an error, the
// guarded evaluation, the answers where an error is raised (division by zero, a
// table or append lock another process holds, the printer dialog), the last step
// with its report, ERRORLOG.DBF and ERRORS.TXT, a register thread's end, and the
// whole end of the program in a forked child with the real handler.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "data/areas.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/frontend.hpp"
#include "demo_install.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "platform/xbase/area.hpp"
#include "session/errdos.hpp"
#include "session/errorsys.hpp"
#include "session/finish.hpp"
#include "session/login.hpp"
#include "session/printing.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "support/capture.hpp"
#include "support/fork_child.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"

namespace zux::session {
namespace {

namespace fs = std::filesystem;
using namespace zux::literals;
using eval::Value;

// Not a std::exception: the handler's own catch must not take the test's end for a failure.
struct Ended {
  Ended(int s, std::string m) : status(s), message(std::move(m)) {}
  int status;
  std::string message;
};
struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

xbase::UseOptions opening(std::string alias, xbase::Share share, bool readOnly = false) {
  xbase::UseOptions o;
  o.alias = std::move(alias);
  o.share = share;
  o.readOnly = readOnly;
  return o;
}

using zux::testing::readFile;

const char* kPython = "/usr/bin/python3";
bool havePythonDbf() { return std::system((std::string(kPython) + " -c 'import dbf' 2>/dev/null").c_str()) == 0; }

// ERRORLOG.DBF as python3-dbf reads it: the count, then per record the error,
// location and operation (trimmed) and the memo's length and whether it holds a text.
std::string pythonErrorLog(const std::string& table, const std::string& look) {
  zux::testing::TempDir d;
  std::string script = d.write("read.py",
                               "import dbf, sys\n"
                               "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                               "t.open(dbf.READ_ONLY)\n"
                               "print(len(t))\n"
                               "for r in t:\n"
                               "    print(r.ns.strip(), '|', r.error.strip(), '|', r.location.strip(), '|', "
                               "r.operation.strip(), '|', sys.argv[2] in r.memo, '|', r.memo.endswith('\\r\\n'))\n"
                               "t.close()\n");
  return zux::testing::capture(std::string(kPython) + " " + script + " '" + table + "' '" + look + "' 2>&1");
}

class Handler : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd = fs::current_path();
    fs::create_directories(root.path() / "praca");
    fs::current_path(root.path() / "praca");
    os::setRoot(root.str());
    session::setSettingsRoot(root.str());
    os::registry::setRoot(root.file("registry"));
    tools::setUpForDemo();
    auto made = tools::createDemoInstallation(2026);
    ASSERT_TRUE(made.ok) << made.message;
    session::registerSettingsFunctions();
    session::clearParams();
    session::INITDEFPRMS();
    session::resetLogin();
    session::resetStarter();
    session::setHashIterations(20);
    eval::registerFunction("IS_SHELL", [](eval::Args&) { return Value(false); });
    eval::registerFunction("GETINSTANCEFLAG", [](eval::Args&) { return Value(""); });
    eval::registerFunction("KEYWINTAVO", [](eval::Args&) { return Value("HKCU\\Software\\WINTAVO\\SHELL\\"); });
    eval::varSet("PRNTR", Value(0));
    eval::varSet("PRNTF", Value(0));
    session::GCFGNS("FK");
    ERRORSYS();
    setFinishHook([this](int status, const std::string& message) {
      tablesOpenAtEnd = 0;
      for (int a = 1; a < xbase::Workspace::kMaxAreas; ++a) tablesOpenAtEnd += xbase::workspace().used(a);
      throw Ended(status, message);
    });
    console::setInputEndedHandler([this]() -> int {
      screen.clear();
      for (int r = 0; r < console::desktopRows(); ++r) screen += text::fromUtf8(console::shownRowUtf8(r)) + "\n";
      throw KeysRanOut();
    });
  }
  void TearDown() override {
    setFinishHook(nullptr);
    eval::setErrorHandler(nullptr);
    eval::setSceneTaker(nullptr);
    xbase::workspace().closeAll();
    session::resetLogin();
    console::closeConsole();
    os::registry::setRoot("");
    fs::current_path(oldCwd);
  }
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  void logIn() {
    ASSERT_TRUE(session::H_CHECK(false, true, 4, std::string("ADMIN"), std::string("")));
    ASSERT_TRUE(session::REGADDLOGGEDUSER("ADMIN", 4));
  }
  static eval::ErrorPtr errorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const eval::RuntimeError& e) {
      return e.error();
    }
    return nullptr;
  }
  // The last step for an error raised three procedures deep.
  static eval::ErrorPtr deepError() {
    return errorOf([] {
      eval::ProcFrame a("FKE_KSIEGA", 12);
      eval::ProcFrame b("FKE_DEKRET", 34);
      eval::ProcFrame c("PRZELICZ", 56);
      eval::evaluate("'a' + 1");
    });
  }
  Ended endOf(const eval::ErrorPtr& e) {
    try {
      fatalError(e);
    } catch (const Ended& end) {
      return end;
    }
    return Ended(-1, "");
  }
  fs::path errorLog() const { return os::findNoCase(root.str() + "/RV/INSTAL/ERRORLOG.DBF"); }
  long errorLogRecords() {
    xbase::Workspace ws;
    return long(ws.use(errorLog(), opening("", xbase::Share::Shared, true)).recCount());
  }

  zux::testing::TempDir root;
  fs::path oldCwd;
  std::string screen;
  int tablesOpenAtEnd = -1;
};

// ---------------------------------------------------------------------------
// Texts of an error.

TEST_F(Handler, TextsOfOperatingSystemCodes) {
  struct Case {
    int code;
    std::string text;
  } cases[] = {{0, ""},
               {2, "Nie znaleziono zbioru."},
               {14, "; Zarezerwowane."},
               {32, "Zbiór w użyciu z innego stanowiska (sharing)."_cp},
               {40, "; Zarezerwowane."},
               {81, "; Zarezerwowane."},
               {86, "Błędne hasło."_cp},
               {88, "Błędne dane sieci."_cp},
               {99, "Nierozpoznany błąd."_cp}};
  for (const auto& c : cases) {
    EXPECT_EQ(session::ERRDOSDESC(c.code), c.text) << c.code;
    EXPECT_EQ(eval::evaluate("ERRDOSDESC(" + std::to_string(c.code) + ")").text(), c.text) << c.code;
  }
}

TEST_F(Handler, TypeDescriptionAndSystemTextOfAnErrorObject) {
  auto make = [](int severity, std::string subsystem, int sub, std::string desc, std::string file, std::string op,
                 int os) {
    auto e = std::make_shared<eval::ErrorObject>();
    e->severity = severity;
    e->subsystem = std::move(subsystem);
    e->subCode = sub;
    e->description = std::move(desc);
    e->filename = std::move(file);
    e->operation = std::move(op);
    e->osCode = os;
    return Value(eval::ObjectPtr(e));
  };
  struct Case {
    Value error;
    std::string type, desc, dos;
  } cases[] = {
      {make(1, "BASE", 1003, "Brak zmiennej", "", "X", 0), "Ostrzeżenie BASE/1003"_cp, "Brak zmiennej X", "; (DOS 0)"},
      {make(2, "DBFNTX", 1001, "Błąd otwarcia"_cp, "KSO.DBF", "USE", 32), "Błąd DBFNTX/1001"_cp,
       "Błąd otwarcia KSO.DBF USE"_cp, ";Zbiór w użyciu z innego stanowiska (sharing). (DOS 32)"_cp},
      {make(3, "", 7, "Awaria", "", "", 2), "Błąd krytyczny "_cp + "??" "?/7", "Awaria", ";Nie znaleziono zbioru. (DOS 2)"},
      {make(0, "TERM", 0, "", "", "", 99), "Sytuacja TERM/0", "", ";Nierozpoznany błąd. (DOS 99)"_cp},
      // Not an error object at all.
      {Value("tekst"), "Sytuacja ??" "?/??" "?", "??" "?", "; (DOS 0)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ERRTYPE(c.error), c.type);
    EXPECT_EQ(ERRDESC(c.error), c.desc);
    EXPECT_EQ(ERRDOS(c.error), c.dos);
  }
}

TEST_F(Handler, GuardedEvaluationAndCompiledTexts) {
  // S2B: NIL for an empty or broken text, a block otherwise.
  EXPECT_TRUE(S2B("").isNil());
  EXPECT_TRUE(S2B("   ").isNil());
  EXPECT_TRUE(S2B("1 +").isNil());
  EXPECT_TRUE(S2B("(a").isNil());
  Value b = S2B("a * 2", "a");
  ASSERT_TRUE(b.isBlock());
  EXPECT_EQ(eval::evalValue(b, eval::Args{Value(21)}).number(), 42);
  // ERREXECUTE: the error object and NIL for a failing block, NIL and the value otherwise.
  Value result("przed");
  Value err = ERREXECUTE(result, S2B("x + 'a'", "x"), {Value(1)});
  EXPECT_TRUE(result.isNil());
  auto e = err.as<eval::ErrorObject>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->genCode, eval::EG_ARG);
  EXPECT_FALSE(ERRDESC(err).empty());
  err = ERREXECUTE(result, S2B("x + y", "x, y"), {Value(1), Value(2)});
  EXPECT_TRUE(err.isNil());
  EXPECT_EQ(result.number(), 3);
  // By name, with the result by reference.
  EXPECT_EQ(eval::evaluate("ERRTYPE(ERREXECUTE(@r, {|| 1 + 'a'}))").text().rfind("Błąd"_cp, 0), 0u);
  EXPECT_TRUE(eval::evaluate("r").isNil());
  EXPECT_TRUE(eval::evaluate("ERREXECUTE(@r, {|a| a + 1}, 4) == NIL .AND. r == 5").logical());
}

TEST_F(Handler, DivisionByZeroGivesZeroWithoutAWord) {
  int alerts = 0;
  zux::testing::TestFrontend<> counting;
  counting.onAlert = [&](const std::string&, const std::vector<std::string>&) { return ++alerts, 0; };
  zux::testing::FrontendScope installed(counting);
  EXPECT_EQ(eval::evaluate("7 + 5/0").number(), 7);
  EXPECT_EQ(eval::evaluate("MOD(5, 0)").number(), 0);
  EXPECT_EQ(alerts, 0);
  EXPECT_TRUE(eval::evaluate("DEFERROR(ERREXECUTE(@r, {|| 1/0})) == 0").logical());
}

// ---------------------------------------------------------------------------
// Tables another process holds.

TEST_F(Handler, ATableHeldExclusivelyElsewhereSetsTheNetworkErrorFlag) {
  std::string kso = os::findNoCase(root.str() + "/RV/INSTAL/UZYTK.DBF");
  zux::testing::Holder other([&] {
    static xbase::Workspace* ws = new xbase::Workspace;
    ws->use(kso, opening("", xbase::Share::Exclusive));
    return true;
  });
  ASSERT_TRUE(other.took());
  xbase::Workspace& ws = xbase::workspace();
  ws.select(40);
  ws.use(kso, opening("UZ2", xbase::Share::Shared));
  EXPECT_FALSE(ws.used(40));
  EXPECT_TRUE(eval::evaluate("NETERR()").logical());
  // The open service waits for it (no time allowed here) and gives up quietly.
  EXPECT_FALSE(data::TAVOOPEN(3, "", "E"));
  // No handler: the open raises as it always did.
  eval::setErrorHandler(nullptr);
  auto e = errorOf([&] { ws.use(kso, opening("UZ2", xbase::Share::Shared)); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->genCode, eval::EG_OPEN);
  EXPECT_EQ(e->osCode, eval::kOsSharingViolation);
  other.release();
  ws.select(40);
  ws.use(kso, opening("UZ2", xbase::Share::Shared));
  EXPECT_TRUE(ws.used(40));
  EXPECT_FALSE(xbase::netErr());
}

TEST_F(Handler, AnAppendLockHeldElsewhereFailsTheAppendWithTheFlag) {
  std::string users = os::findNoCase(root.str() + "/RV/INSTAL/UZYTK.DBF");
  zux::testing::Holder other([&] {
    static xbase::Workspace* ws = new xbase::Workspace;
    return ws->use(users, opening("", xbase::Share::Shared)).lockFile();
  });
  ASSERT_TRUE(other.took());
  ASSERT_TRUE(data::TAVOOPEN(3));
  xbase::Area& a = xbase::workspace().area(3);
  uint32_t before = a.recCount();
  EXPECT_FALSE(data::ADDREC(false));
  EXPECT_TRUE(xbase::netErr());
  EXPECT_EQ(a.recCount(), before);
  other.release();
  EXPECT_TRUE(data::ADDREC(false));
  EXPECT_FALSE(xbase::netErr());
}

// ---------------------------------------------------------------------------
// The printer dialog.

eval::ErrorPtr printerError() {
  auto e = std::make_shared<eval::ErrorObject>();
  e->genCode = eval::EG_PRINT;
  e->subsystem = "TERM";
  e->description = "Błąd drukarki"_cp;
  e->canRetry = e->canDefault = true;
  return e;
}

// The print file the printer dialog named, as the output layer would keep it.
std::string gPrintFile;
void usePrintFileOfTheTests() {
  session::printing().printToFile = [](const std::string& file) { gPrintFile = file; };
}

// A printer object of the tests: it writes to the print file, and asks the
// handler when the port cannot be written.
bool print(const std::string& text) {
  usePrintFileOfTheTests();
  for (;;) {
    if (!gPrintFile.empty()) {
      std::ofstream(gPrintFile, std::ios::app | std::ios::binary) << text;
      return true;
    }
    eval::Answer a = eval::askHandler(printerError());
    if (a.verdict != eval::Verdict::Retry) return false;
    if (gPrintFile.empty()) return false;  // once more on the dead port: give up here
  }
}

TEST_F(Handler, PrinterDialogButtons) {
  struct Case {
    std::string keys;
    eval::Verdict verdict;
    std::string file;  // the print target afterwards
  } cases[] = {
      {"{Enter}", eval::Verdict::Retry, ""},                         // Powtórzyć
      {"{Esc}", eval::Verdict::Retry, ""},                           // Escape is a retry too
      {"{Right}{Enter}ABC{Enter}", eval::Verdict::Retry, "ABC"},     // Do zbioru, the name ABC
      {"{Right}{Enter}{Enter}", eval::Verdict::Retry, "/dev/null"},  // Do zbioru keeps "NUL"
      {"{Right}{Enter}ABC{Esc}", eval::Verdict::Retry, ""},          // Escape in the prompt
  };
  for (const auto& c : cases) {
    usePrintFileOfTheTests();
    gPrintFile.clear();
    keys(c.keys);
    eval::Answer a = DEFERROR(printerError());
    EXPECT_EQ(a.verdict, c.verdict) << c.keys;
    std::string file = gPrintFile;
    if (c.file == "ABC") {
      EXPECT_EQ(fs::path(file), fs::current_path() / "ABC") << c.keys;
    } else {
      EXPECT_EQ(file, c.file) << c.keys;
    }
  }
}

TEST_F(Handler, DoZbioruRetriesThePrintoutIntoTheFile) {
  gPrintFile.clear();
  keys("{Right}{Enter}ABC{Enter}");
  EXPECT_TRUE(print("strona 1\f"));
  EXPECT_EQ(readFile(fs::current_path() / "ABC"), "strona 1\f");
}

TEST_F(Handler, LeavingTheModuleFromThePrinterDialogClearsTheMarkAndEndsNonZero) {
  logIn();
  ASSERT_TRUE(session::ISUSERLOGGED("ADMIN"));
  ASSERT_TRUE(data::TAVOOPEN(3));
  keys("{Right}{Right}{Enter}");
  try {
    DEFERROR(printerError());
    FAIL() << "the program went on";
  } catch (const Ended& end) {
    EXPECT_EQ(end.status, kRuntimeErrorStatus);
  }
  EXPECT_FALSE(session::ISUSERLOGGED("ADMIN"));
  EXPECT_EQ(tablesOpenAtEnd, 0);
}

// ---------------------------------------------------------------------------
// The last step.

TEST_F(Handler, TheLastStepLogsReportsAndEndsNonZero) {
  logIn();
  // The shared user record as a launcher of the suite leaves it, with the check value.
  std::string shared = "HKCU\\Software\\WINTAVO\\SHELL\\USERS";
  ASSERT_TRUE(os::registry::write(shared, "DATA", "A3 C2 0C5ADMINN9 123456789"));
  ASSERT_TRUE(os::registry::write("HKCU\\Software\\WINTAVO\\MAIL", "HASLO", "sekret99"));
  ASSERT_TRUE(os::registry::write("HKCU\\Software\\WINTAVO\\MAIL", "SERWER", "poczta.example"));
  ASSERT_TRUE(data::TAVOOPEN(3));
  console::say(3, 5, "Ekran w chwili błędu"_cp);
  eval::ErrorPtr e = deepError();
  ASSERT_TRUE(e);
  // Whatever happens after the raise does not change what the report shows.
  console::clearScreen();
  keys("{Right}{Enter}");  // Wydruk
  Ended end = endOf(e);
  EXPECT_EQ(end.status, kRuntimeErrorStatus);
  EXPECT_NE(end.message.find("nieoczekiwany błąd programu"_cp), std::string::npos);
  EXPECT_EQ(tablesOpenAtEnd, 0);
  EXPECT_FALSE(session::ISUSERLOGGED("ADMIN"));
  EXPECT_EQ(errorLogRecords(), 1);

  std::string report = readFile("ERRORS.TXT");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), '\f');
  EXPECT_EQ(report.find('\n'), report.find("\r\n") + 1);
  for (const std::string& want :
       {std::string(70, '*') + "\r\n", std::string("TAVO:"), std::string("Module:      FK/"),
        std::string("genCode:     1\r\n"), std::string("CallStack:\r\n"), std::string("  1. PRZELICZ    (56)  \r\n"),
        std::string("  2. FKE_DEKRET  (34)  \r\n"), std::string("  3. FKE_KSIEGA  (12)  \r\n"),
        std::string("Databases:    (current: 3)\r\n"), std::string("-->  3. UZ "), std::string("Arguments:\r\n"),
        std::string("         1 Character: a\r\n"), std::string("         2   Numeric: 1\r\n"),
        "Pracujący użytkownicy:\r\n"_cp, "0*ADMIN*Administrator\r\n"_cp, "Ekran w chwili błędu"_cp,
        std::string("Rjestr\r\nHKCU\\Software\\WINTAVO\\\r\n"), std::string("SERWER=poczta.example\r\n"),
        std::string("HASLO=***\r\n"), std::string("DATA=***\r\n"), std::string("canOpen:     ")})
    EXPECT_NE(report.find(want), std::string::npos) << want;
  EXPECT_EQ(report.find("123456789"), std::string::npos);
  EXPECT_EQ(report.find("sekret99"), std::string::npos);
}

TEST_F(Handler, WithoutAWritableErrorLogTheAlertAndTheTextFileStillReport) {
  int alerts = 0;
  zux::testing::TestFrontend<> counting;
  counting.onAlert = [&](const std::string&, const std::vector<std::string>&) { return ++alerts, 0; };
  zux::testing::FrontendScope installed(counting);
  {
    // Held by another process for itself: passed over without a word.
    std::string log = errorLog();
    zux::testing::Holder other([log] {
      static xbase::Workspace* ws = new xbase::Workspace;
      ws->use(log, opening("", xbase::Share::Exclusive));
      return true;
    });
    ASSERT_TRUE(other.took());
    data::setKeyWait([](double) { return 0; });  // the open's wait for the table takes no key of the script
    keys("{Right}{Enter}");
    EXPECT_EQ(endOf(deepError()).status, kRuntimeErrorStatus);
    data::setKeyWait(nullptr);
  }
  EXPECT_EQ(errorLogRecords(), 0);
  // Missing: nothing is created.
  fs::remove(errorLog());
  keys("{Right}{Enter}");
  EXPECT_EQ(endOf(deepError()).status, kRuntimeErrorStatus);
  EXPECT_FALSE(os::exists(errorLog()));
  EXPECT_EQ(alerts, 0);
  std::string report = readFile("ERRORS.TXT");
  EXPECT_EQ(std::count(report.begin(), report.end(), '\f'), 2);
  EXPECT_NE(report.find("CallStack:"), std::string::npos);
}

TEST_F(Handler, TheAlertShowsTheErrorAndAtMostTenStackLines) {
  auto e = deepError();
  for (int i = 0; i < 12; ++i) e->stack.push_back({"POZIOM" + std::to_string(i), i});
  std::string text = finalAlertText(*e);
  EXPECT_EQ(text.rfind("Te informacje oraz wydruk wraz z opisem wykonywanej operacji;przekaż do firmy TAVO:;FK wersja: "_cp, 0),
            0u);
  EXPECT_NE(text.find(";PRZELICZ              (56)  "), std::string::npos) << text;
  EXPECT_NE(text.find(";POZIOM6               (6)   "), std::string::npos) << text;
  EXPECT_EQ(text.find("POZIOM7"), std::string::npos) << text;
}

TEST_F(Handler, AnErrorInsideTheHandlerDoesNotRecurse) {
  // The alert's wait raises another runtime error; then the handler is entered
  // again from inside.
  console::setInputEndedHandler([]() -> int { eval::raise(eval::EG_ARG, "klawiatura"); });
  Ended end = endOf(deepError());
  EXPECT_EQ(end.status, kRuntimeErrorStatus);
  EXPECT_NE(end.message.find("błąd w obsłudze błędu: klawiatura"_cp), std::string::npos) << end.message;
  console::setInputEndedHandler([this]() -> int {
    fatalError(deepError());
    return 0;
  });
  end = endOf(deepError());
  EXPECT_EQ(end.status, kRuntimeErrorStatus);
  EXPECT_NE(end.message.find("(błąd w obsłudze błędu)"_cp), std::string::npos) << end.message;
}

TEST_F(Handler, ARegisterThreadEndsItselfAndLeavesTheEndToTheMainThread) {
  ASSERT_TRUE(data::TAVOOPEN(3));
  int openInThread = -1;
  keys("{Enter}");
  std::thread t([&] {
    runThreadBody([&] {
      data::TAVOOPEN(21);
      openInThread = xbase::workspace().used(21);
      eval::evaluate("'a' + 1");
    });
    openInThread += 10 * xbase::workspace().used(21);
  });
  t.join();
  EXPECT_EQ(openInThread, 1);  // open in the body, closed by the end
  EXPECT_EQ(endRequested(), std::optional<int>(kRuntimeErrorStatus));
  EXPECT_TRUE(xbase::workspace().used(3));  // the main thread's tables are its own
}

// ---------------------------------------------------------------------------
// The whole end in a process of its own: the real handler, keys in, screen out.

class EndToEnd : public Handler {
 protected:
  // Runs the error in a forked child that ends as the program does; the keys
  // answer the login-free session's alert. Returns the child's exit status.
  int runChild(const std::string& keyScript) {
    console::closeConsole();
    std::string keysFile = root.write("keys.txt", keyScript);
    std::string dump = root.file("dump.txt");
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("ZUX_KEYS", keysFile.c_str(), 1);
      ::setenv("ZUX_CONSOLE", "headless", 1);
      std::string err;
      if (!console::openFromEnvironment(&err)) ::_exit(90);
      // When the keys run out at the alert, the screen is kept and Esc answers.
      console::setInputEndedHandler([dump]() -> int {
        console::writeScreenDump(dump);
        return console::K_ESC;
      });
      setFinishHook(nullptr);
      ERRORSYS();
      try {
        logIn();
        data::TAVOOPEN(3);
        eval::ProcFrame a("FKE_KSIEGA", 12);
        eval::ProcFrame b("FKE_DEKRET", 34);
        eval::ProcFrame c("PRZELICZ", 56);
        eval::evaluate("'a' + 1");
      } catch (const eval::RuntimeError& e) {
        fatalError(e.error());
      }
      ::_exit(91);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    screen = readFile(dump);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
};

TEST_F(EndToEnd, AnErrorThreeProceduresDeepEndsTheProgramWithItsReport) {
  int status = runChild("");
  EXPECT_EQ(status, kRuntimeErrorStatus);
  EXPECT_NE(screen.find("PRZELICZ              (56)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("FKE_DEKRET            (34)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("FKE_KSIEGA            (12)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Koniec"), std::string::npos);
  EXPECT_NE(screen.find("Wydruk"), std::string::npos);
  EXPECT_FALSE(fs::exists("ERRORS.TXT"));
  // The same user logs in again at once: the mark is gone, the record lock is free.
  EXPECT_FALSE(session::ISUSERLOGGED("ADMIN"));
  EXPECT_TRUE(session::H_CHECK(false, true, 4, std::string("ADMIN"), std::string("")));
  if (!havePythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::string out = pythonErrorLog(errorLog(), "CallStack:");
  EXPECT_EQ(out, "1\nFK | BASE/1081 (1) | PRZELICZ   (56) | + Nieprawid\xC5\x82owy typ argumentu | True | True\n") << out;
}

TEST_F(EndToEnd, WydrukLeavesTheReportInErrorsTxtWithoutSecrets) {
  ASSERT_TRUE(os::registry::write("HKCU\\Software\\WINTAVO\\SHELL\\USERS", "DATA", "A3 C2 0C5ADMINN9 987654321"));
  int status = runChild("{Right}{Enter}");
  EXPECT_EQ(status, kRuntimeErrorStatus);
  std::string report = readFile("ERRORS.TXT");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), '\f');
  EXPECT_NE(report.find("  1. PRZELICZ    (56)"), std::string::npos);
  EXPECT_EQ(report.find("987654321"), std::string::npos);
  if (!havePythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  EXPECT_NE(pythonErrorLog(errorLog(), "987654321").find("| False |"), std::string::npos);
}

}  // namespace
}  // namespace zux::session
