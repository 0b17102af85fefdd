/*
 * Checks the start of a session and the settings around it: default and saved settings, module
 * identity, the diagnostic dump, hot keys and the settings step run before work begins. Nearly all
 * of this state is process-wide, so almost every test builds an Env, which resets it, points the
 * installation, data drive and registry at a temporary folder, and undoes this at the end. Alerts
 * are answered from a queue and the end of the program arrives as an exception, which lets the
 * tests follow paths that would otherwise stop for a user or leave the process.
 */
#include "session/session.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "data/widths.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"
#include "session/mail.hpp"
#include "session/printing.hpp"
#include "session/program.hpp"
#include "session/settings.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"
#include "ui/menu.hpp"
#include "ui/screen_rows.hpp"

using namespace zux::session;
using namespace zux::literals;
using zux::eval::Value;
using zux::testing::TempDir;
namespace con = zux::console;
namespace fs = std::filesystem;

namespace {

// Carries the exit status from endProgram to the test, which can then check the value as well as
// the fact that the program ended.
struct Ended : std::runtime_error {
  int status;
  explicit Ended(int s) : std::runtime_error("program ended"), status(s) {}
};

// A fresh process state: variables, identity, a headless screen, the installation,
// the data drive and the registry in a temporary folder, which is also the current one.
// The program's end throws.
struct Ending : Program {
  void endProgram(int status) override { throw Ended(status); }
};

// Members are destroyed in reverse order after the destructor body has run, so the temporary
// folder, declared first, goes last, when no table is open in it and it is no longer the current
// folder.
struct Env {
  TempDir dir;
  // Taken by the member initialiser, before the constructor body changes the current folder.
  fs::path oldCwd = fs::current_path();
  std::vector<std::string> shown;
  std::vector<int> answers;
  zux::testing::TestFrontend<> frontend;
  Ending program;
  Env() {
    zux::eval::clearVariables();
    resetIdentity();
    registerSessionFunctions();
    con::openHeadless(25, 80);
    // A routine that reads more keys than the test scripted fails with this exception and does not
    // wait forever.
    con::setInputEndedHandler([]() -> int { throw std::runtime_error("the key script ran out"); });
    setSettingsRoot(dir.str());
    zux::os::setRoot(dir.str());
    zux::os::registry::setRoot(dir.file("registry"));
    fs::create_directories(dir.path() / "RV" / "INSTAL");
    clearParams();
    fs::current_path(dir.path());
    // Answers are used up in order, one for each alert. With none left the alert gets 0, so an
    // unexpected extra question is never answered with a choice.
    frontend.onAlert = [this](const std::string& t, const std::vector<std::string>&) {
      shown.push_back(t);
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    zux::data::setFrontend(&frontend);
    setProgram(&program);
  }
  // The program and the frontend are members of this object, so the pointers to them are withdrawn
  // first. Tables are closed before the data root is reset.
  ~Env() {
    setProgram(nullptr);
    zux::data::setFrontend(nullptr);
    zux::xbase::workspace().closeAll();
    fs::current_path(oldCwd);
    con::closeConsole();
    zux::os::setRoot("");
    zux::os::registry::setRoot("");
    clearParams();
    resetIdentity();
    zux::eval::clearVariables();
  }
  std::string read(const std::string& name) {
    std::ifstream f(dir.path() / name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

// The text must not be longer than 25 characters: the unsigned subtraction would wrap around and
// the string constructor would throw.
std::string pad25(std::string s) { return s + std::string(25 - s.size(), ' '); }

// Values of different types are compared through their A2S text, so one table can hold numbers,
// texts and logicals.
std::string typed(const Value& v) { return zux::eval::A2S(v); }

// The year and start month passed in make the "202604" settings, while the booking month starts at
// "01" whatever the start month is.
TEST(ModuleSettings, DefaultsForAGivenFiscalYear) {
  auto values = moduleSettingDefaults(2026, 4);
  // A missing name is reported without stopping the test, so one run shows every setting that is
  // absent.
  auto find = [&](const std::string& name) -> Value {
    for (auto& [n, v] : values)
      if (n == name) return v;
    ADD_FAILURE() << name << " is not declared";
    return Value();
  };
  struct Case {
    const char* name;
    Value value;
  } cases[] = {
      {"MEMSYNT", Value(3)},       {"MEMK2", Value(5)},          {"MEMSK1", Value(5)},
      {"MEMSK2", Value(3)},        {"MEMSK5", Value(0)},         {"MEMMC", Value("202604")},
      {"MEMMM", Value("01")},      {"ARCHROK", Value("202604")}, {"CHK_MC", Value("202604")},
      {"CHK_MM", Value("01")},     {"MEMGR", Value("N")},        {"MEMGRDEN", Value("T")},
      {"MEMMC2", Value(true)},     {"MEMDZDAT", Value(false)},   {"MEMNUMDZ", Value("M")},
      {"MEMTYPE", Value(false)},   {"MEMWAR", Value("99,999,999,999.99")},
      {"MEMKALK", Value("N")},     {"MEMOSDATA", Value("K")},    {"MEMCZYBILA", Value("B")},
      {"MEMKNAG", Value(std::string(40, ' '))},                  {"MEMKNAG8", Value("")},
      {"MEMNRPACZ", Value("        ")},                          {"MEMSUMBO", Value(0)},
      {"MEMM14", Value(false)},    {"MEMPK", Value(true)},       {"MEMZER", Value(true)},
      {"FKARCHIWUM", Value(false)},
  };
  for (const Case& c : cases) EXPECT_EQ(typed(find(c.name)), typed(c.value)) << c.name;
}

// The default table holds the amount picture bare; the start hook adds "@E ". Only the month part
// of MEMMC is compared, since no year is passed in.
TEST(ModuleSettings, StartHookKeepsTheAmountPictureReadyForUse) {
  Env env;
  FKSTART();
  EXPECT_EQ(zux::eval::varGet("MEMWAR").text(), "@E 99,999,999,999.99");
  EXPECT_EQ(zux::eval::varGet("MEMMC").text().substr(4), "01");
  EXPECT_TRUE(zux::eval::varExists("DIR_PACZ"));
}

TEST(ModuleSettings, OldFileWithoutJournalNumberingLeavesItMonthly) {
  Env env;
  {
    // The variables are private to this block. They are gone once the file is written, so the
    // values checked later can only come from the start hook or the file.
    zux::eval::PrivateScope scope;
    scope.declare("MEMMC", Value("202301"));
    scope.declare("MEMWAR", Value("9,999.99"));
    ASSERT_TRUE(zux::eval::saveMem(env.dir.file("OLD.mem"), "MEM*"));
  }
  // The file has no MEMNUMDZ, so the "M" set here has to survive the load. MEMWAR does come from
  // the file, without "@E ", and the load must add it again.
  FKSTART();
  ASSERT_TRUE(FKVARLOAD(env.dir.file("OLD.mem")));
  EXPECT_EQ(zux::eval::varGet("MEMNUMDZ").text(), "M");
  EXPECT_EQ(zux::eval::varGet("MEMMC").text(), "202301");
  EXPECT_EQ(zux::eval::varGet("MEMWAR").text(), "@E 9,999.99");
}

TEST(ModuleSettings, DefaultSettingsFileForTheDemoInstallation) {
  Env env;
  // A value no default would give, to prove that writing the file does not disturb the settings in
  // memory.
  zux::eval::varSet("MEMMC", Value("199901"));
  std::string folder = env.dir.file("00_FIN");
  std::string error;
  ASSERT_TRUE(writeDefaultSettings(folder, 2026, 7, &error)) << error;
  // The process's own settings are untouched.
  EXPECT_EQ(zux::eval::varGet("MEMMC").text(), "199901");
  // Cleared so that whatever is found afterwards was really read from the file.
  zux::eval::clearVariables();
  ASSERT_TRUE(zux::eval::restoreMem(folder + "/FKmem.mem"));
  EXPECT_EQ(zux::eval::varGet("MEMMC").text(), "202607");
  EXPECT_EQ(zux::eval::varGet("MEMMM").text(), "01");
  EXPECT_EQ(zux::eval::varGet("MEMWAR").text(), "99,999,999,999.99");
  EXPECT_EQ(zux::eval::varGet("MEMSK2").number(), 3);
  EXPECT_TRUE(zux::eval::varGet("MEMSPROZ").logical());
  // The CHK_ values belong to the second file, FKmem2.mem, and must not appear before it is
  // restored.
  EXPECT_FALSE(zux::eval::varExists("CHK_MC"));
  ASSERT_TRUE(zux::eval::restoreMem(folder + "/FKmem2.mem"));
  EXPECT_EQ(zux::eval::varGet("CHK_MC").text(), "202607");
  EXPECT_EQ(zux::eval::varGet("CHK_MM").text(), "01");
  // Month 13 is the closing period and no year can start in it, so the call must fail and say why.
  EXPECT_FALSE(writeDefaultSettings(folder, 2026, 13, &error));
  EXPECT_FALSE(error.empty());
}

TEST(Identity, ByModeCode) {
  struct Case {
    const char* mode;
    const char* code;
    const char* shortName;
    const char* version;
  } cases[] = {
      {"A", "FK", "VOREVOR", "850.001"},
      {"PK", "PK", "VOREVOR", "850.001"},
      {"W", "FK", "RAPORTY: VOREVOR", "850.001"},
      {"P", "FK", "VOREVOR", ""},
  };
  // Identity outlives a single call, so each mode gets a new Env and cannot inherit the names left
  // by the one before.
  for (const Case& c : cases) {
    Env env;
    zux::eval::varSet("NS_R", Value(c.mode));
    EXPECT_TRUE(UST_ZEST());
    EXPECT_EQ(GCFGNS(), c.code) << c.mode;
    EXPECT_EQ(GCFGNSS(), c.shortName) << c.mode;
    EXPECT_EQ(GCFGINTERNAL(), c.version) << c.mode;
    // The accessor gives back what it held and keeps a new value.
    EXPECT_EQ(GCFGNSSS("RV - F I N A N S E"), "");
    EXPECT_EQ(GCFGNSSS(), "RV - F I N A N S E");
  }
}

// Each line is filled to 50 characters. "Moduł: " has 7 and the name 18, which leaves 25 blanks in
// the first line.
TEST(Identity, InformationBox) {
  Env env;
  GCFGNSSS("RV - F I N A N S E");
  GCFGINTERNAL("850.001");
  GCFGDATETIME("22.11.03 10:13");
  auto lines = moduleInfoLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Moduł: RV - F I N A N S E"_cp + std::string(25, ' '));
  EXPECT_EQ(lines[1].substr(0, 45), "   Wersja modułu:    850.001 22.11.03 10:13"_cp + "  ");
  EXPECT_EQ(lines[2].substr(0, 32), "Wersja bibliotek: 850.016 24.12.");
  for (auto& l : lines) EXPECT_EQ(l.size(), 50u);
}

// The dump shows the module names, the cursor, the top two screen rows and one line for each open
// area: number, alias, record, record count, order and path. Area 117 is selected last and so gets
// the arrow.
TEST(Diagnostic, GdzieTxtNamesTheModuleScreenAndAreas) {
  Env env;
  GCFGNS("FK");
  GCFGNSS("VOREVOR");
  GCFGNSSS("RV - F I N A N S E");
  con::say(0, 0, "Naglowek");
  con::say(1, 2, "Druga linia");
  auto& ws = zux::xbase::workspace();
  zux::xbase::Workspace::create(env.dir.file("KSO.DBF"), {{"KONTO", 'C', 13, 0}});
  zux::xbase::Workspace::create(env.dir.file("DEFPLK.DBF"), {{"KONTO", 'C', 13, 0}});
  ws.select(3);
  ws.use(env.dir.file("KSO.DBF")).append();
  ws.area().append();
  // Two records with the first one current give "1/2". The plan below has no records and stands at
  // record 1, hence "1/0".
  ws.area().goTo(1);
  ws.select(117);
  ws.use(env.dir.file("DEFPLK.DBF"));
  con::setPos(4, 7);
  ASSERT_TRUE(writeDiagnostic());
  std::string text = env.read("Gdzie.TXT");
  std::string top0 = con::screenRow(0), top1 = con::screenRow(1);
  std::string expected = "Module: FK/VOREVOR/RV - F I N A N S E/\r\n"
                         "cursorPos: 4,7\r\n" +
                         top0 + "\r\n" + top1 + "\r\n" +
                         "     3. " + pad25("KSO 1/2[0]") + env.dir.file("KSO.DBF") + "\r\n" +
                         "-->117. " + pad25("DEFPLK 1/0[0]") + env.dir.file("DEFPLK.DBF") + "\r\n" + "\f";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(top0.substr(0, 8), "Naglowek");
  // Another name may be given; an old file is replaced.
  env.dir.write("inny.txt", "stare");
  ASSERT_TRUE(writeDiagnostic("inny.txt"));
  EXPECT_EQ(env.read("inny.txt"), expected);
}

TEST(Diagnostic, ExternalProgramGetsTheDumpAndGivesItsAnswer) {
  Env env;
  GCFGNS("FK");
  // The script copies the first 9 bytes of the dump, "Module: F", into the answer file and adds
  // three blanks and a number of 60 digits. This proves both that the dump was there before the
  // program ran and that the file name was passed on.
  std::string prog = env.dir.write("prog.sh", "#!/bin/sh\nhead -c 9 zewn.txt > \"$1\"\nprintf '   %060d' 7 >> \"$1\"\n");
  fs::permissions(prog, fs::perms::owner_all);
  std::string answer = F_ZEWN(prog, "wynik");
  // The answer is cut to 50 characters: 9 from the dump, 3 blanks and 38 zeros, so the closing 7
  // is lost. The name given without an extension gets ".txt", as the next check shows.
  EXPECT_EQ(answer, "Module: F" + std::string(3, ' ') + std::string(38, '0'));
  EXPECT_TRUE(fs::exists(env.dir.path() / "wynik.txt"));
  // A program that cannot be started gives an empty answer, not an error.
  EXPECT_EQ(F_ZEWN(env.dir.file("no-such-program"), "nic.txt"), "");
}

// The order matters: the parameter file and the module code must be there before SAMBA runs,
// because it reads them during its one full set-up.
TEST(Session, SetsTheEnvironmentOnceAndBindsTheHotKeys) {
  Env env;
  GCFGNS("FK");
  GCFGNSSS("RV - F I N A N S E");
  // The lock registry switch comes from the named parameter.
  std::ofstream(env.dir.path() / "RV" / "INSTAL" / "WPARVAL.INI") << "[SYSTEM]\r\nLOGLOCKS=T\r\n";
  SAMBA("p");
  EXPECT_EQ(GCFGNSS(), "FK");  // an empty short name takes the module code
  EXPECT_EQ(zux::eval::varGet("S").text(), "Kelmiron");
  EXPECT_EQ(zux::eval::varGet("PRNTF").number(), 5);
  EXPECT_EQ(zux::eval::varGet("PRNPRZER").number(), 2);
  EXPECT_EQ(zux::eval::varGet("DODCALCFRM").text(), "yy-mm-dd");
  EXPECT_TRUE(zux::eval::varGet("FLAGLOCKS").logical());
  EXPECT_TRUE(zux::eval::varExists("C_S"));
  // The module start hook ran.
  EXPECT_EQ(zux::eval::varGet("MEMNUMDZ").text(), "M");
  EXPECT_EQ(zux::eval::settings().dateFormat, "yy.mm.dd");
  // Two-digit years need a turning point: 01 is read as 2001 and 40 as 1940, so it lies somewhere
  // between them.
  EXPECT_EQ(zux::eval::ctod("01.05.15"), zux::eval::makeDate(2001, 5, 15));
  EXPECT_EQ(zux::eval::ctod("40.01.01"), zux::eval::makeDate(1940, 1, 1));
  EXPECT_FALSE(con::hasKey(con::K_F1));
  EXPECT_TRUE(con::hasKey(con::K_CTRL_Q));
  EXPECT_TRUE(con::hasKey(con::K_SH_F10));

  // Ctrl+F10 outside a menu (a question, a form) only toggles the corner: an
  // Enter pushed there would answer the question.
  zux::eval::varSet("WSK_KON", Value(true));
  zux::eval::varSet("POZS", Value("3"));
  zux::eval::Args none;
  ASSERT_TRUE(con::callKey(con::K_CTRL_F10, none));
  EXPECT_TRUE(zux::eval::varGet("MEMMEMO").logical());
  EXPECT_TRUE(zux::eval::varGet("WSK_KON").logical());
  // Nothing may be waiting in the keyboard buffer; a pushed Enter would show up here.
  EXPECT_EQ(con::inkey(), 0);
  // Inside a menu the corner toggles and the menu shows itself again: the
  // menu answers the pushed Enter, the start-up loop's menu sees WSK_KON false.
  con::headless()->script(con::parseKeyScript("{Down}{Ctrl+F10}"));
  // Down moves to the second item and the Enter pushed by Ctrl+F10 accepts it, hence 2. This
  // second toggle also turns MEMMEMO back to false.
  EXPECT_EQ(zux::ui::VACHOICE(3, 10, Value::array({Value("1 Jeden"), Value("2 Dwa")})), 2);
  EXPECT_FALSE(zux::eval::varGet("MEMMEMO").logical());
  EXPECT_FALSE(zux::eval::varGet("WSK_KON").logical());
  EXPECT_EQ(zux::eval::varGet("POZS").text(), " ");

  // Ctrl+Q writes the dump into the current folder.
  ASSERT_TRUE(con::callKey(con::K_CTRL_Q, none));
  EXPECT_EQ(env.read("Gdzie.TXT").substr(0, 19), "Module: FK/FK/RV - ");

  // A later call only redraws the frame.
  zux::eval::varSet("PRNTF", Value(9));
  SAMBA("");
  EXPECT_EQ(zux::eval::varGet("PRNTF").number(), 9);
}

// Calls each hot key directly and checks which service answers. Services of higher layers are
// replaced by functions that only note their name.
TEST(Session, HotKeysReachTheirServices) {
  Env env;
  SAMBA("P");
  // Logged in without a password.
  UserRecord jan;
  jan.number = " 1";
  jan.ident = "JAN";
  jan.name = "Jan";
  jan.kind = 6;
  // The checksum is formed from an empty password and the user's number, which is how the lock
  // screen recognises that no password is set.
  jan.check = H_CHKSUM("", " 1");
  setCurrentUser(jan);
  zux::eval::Args none;
  // Shift+F10, the lock screen, which needs a password.
  ASSERT_TRUE(con::callKey(con::K_SH_F10, none));
  ASSERT_FALSE(env.shown.empty());
  EXPECT_EQ(env.shown.back(), "Nie możesz zablokować programu;ponieważ nie masz ustawionego hasła"_cp);
  // Ctrl+O, the list of the logged-in users (read while it waits for a key,
  // then left with Esc).
  std::vector<std::string> shot;
  // Works for one wait only: it copies the rows, puts the throwing handler back and answers
  // Escape, so a second wait would fail the test.
  con::setInputEndedHandler([&]() -> int {
    shot = zux::ui::test::shownRows(0, con::desktopRows() - 1);
    con::setInputEndedHandler([]() -> int { throw std::runtime_error("the key script ran out"); });
    return con::K_ESC;
  });
  ASSERT_TRUE(con::callKey(con::K_CTRL_O, none));
  bool titled = false, listed = false;
  // The title and the user stand in different rows, so each is searched for over the whole copy.
  for (const auto& r : shot) {
    titled |= r.find("Lista zalogowanych użytkowników"_cp) != std::string::npos;
    listed |= r.find(" 1 JAN Jan") != std::string::npos;
  }
  EXPECT_TRUE(titled);
  EXPECT_TRUE(listed);
  resetLogin();

  // The mail and the print-file manager, installed by the layers above.
  std::vector<std::string> called;
  bool otherKeysOff = false;
  zux::session::printing().printFileManager = [&] {
    called.push_back("PRNVIEWPRN");
    // Read while the manager is running, because the keys are bound again by the time callKey
    // returns.
    otherKeysOff = !con::hasKey(con::K_CTRL_Q) && !con::hasKey(con::K_ALT_S);
  };
  zux::session::mail().send = [&] {
    called.push_back("TAVOSENDMAIL");
    return true;
  };
  struct Case {
    int key;
    const char* call;
  } cases[] = {
      {con::K_ALT_S, "TAVOSENDMAIL"},
      {con::K_CTRL_P, "PRNVIEWPRN"},
  };
  for (const Case& c : cases) {
    called.clear();
    ASSERT_TRUE(con::callKey(c.key, none)) << c.call;
    EXPECT_EQ(called, std::vector<std::string>{c.call});
  }
  // The hooks capture local variables by reference and are held process-wide, so they must be
  // removed before this test ends.
  zux::session::printing().printFileManager = nullptr;
  zux::session::mail().send = nullptr;
  // The print-file manager runs with the other hot keys suspended, and they come back.
  EXPECT_TRUE(otherKeysOff);
  EXPECT_TRUE(con::hasKey(con::K_CTRL_Q));
  EXPECT_TRUE(con::hasKey(con::K_ALT_S));
  EXPECT_TRUE(con::hasKey(con::K_CTRL_P));
}

// Each macro slot pairs a text block in TKLAWBLOCK with an evaluator in TKLAWEVAL at the same
// index. The block is put in after SAMBA has built both arrays, and the evaluator must pick it up
// when it is called.
TEST(Session, MacroSlotPushesItsTextIntoTheKeyboard) {
  Env env;
  SAMBA("P");
  Value blocks = zux::eval::varGet("TKLAWBLOCK");
  blocks.array()->items[4] = Value(zux::eval::compileBlock("{|| 'ab'}"));
  Value evals = zux::eval::varGet("TKLAWEVAL");
  // The first slot has no evaluator, so code that walks the array has to expect NIL.
  EXPECT_TRUE(evals.array()->items[0].isNil());
  zux::eval::evalValue(evals.array()->items[4]);
  EXPECT_EQ(con::inkey(), 'a');
  EXPECT_EQ(con::inkey(), 'b');
}

TEST(SettingsStep, EscapeInTheDataSetSettingsEndsTheStep) {
  Env env;
  GCFGNS("PK");
  // The module code while the data set's settings are taken (they redraw the frame).
  std::string seenCode;
  env.frontend.onFrame = [&](const std::string&, const std::string&) { seenCode = GCFGNS(); };
  // The step looks at the last key to learn how the settings were left, so setting it here stands
  // in for a user who pressed Escape.
  con::setLastKey(con::K_ESC);
  EXPECT_FALSE(UST3_ZEST());
  EXPECT_EQ(seenCode, "FK");  // the generator's code counts as the finance module's
  EXPECT_EQ(GCFGNS(), "PK");
}

// No class folder is known to the frontend, so the template with the field widths cannot be found.
// Enter as the last key keeps the step from stopping earlier, as it does after Escape.
TEST(SettingsStep, FieldWidthsThatCannotBeLoadedEndTheProgram) {
  Env env;
  GCFGNS("FK");
  zux::eval::varSet("NS_R", Value("A"));
  con::setLastKey(con::K_ENTER);
  // Caught by hand because the status has to be compared too. FAIL covers the case where the step
  // returns normally.
  try {
    UST3_ZEST();
    FAIL() << "the program should have ended";
  } catch (const Ended& e) {
    EXPECT_EQ(e.status, 1);
  }
}

TEST(SettingsStep, LoadsTheDataSetSettingsAndTheFieldWidths) {
  Env env;
  // The template is opened through these services and its expressions need the evaluator, so all
  // three are set up before the step runs.
  zux::data::registerDataFunctions();
  zux::data::installOpenService();
  zux::xbase::bindEvaluator();
  GCFGNS("FK");
  zux::eval::varSet("NS_R", Value("A"));
  std::string fin = env.dir.file("FIN");
  ASSERT_TRUE(writeDefaultSettings(fin, 2026, 1));
  zux::data::Widths w;
  // Every width gets a value first; the three that follow are then set apart. The 13 comes back
  // below as DL_K and as the length of FORMKON.
  for (int i = 0; i < zux::data::kWidthCount; ++i) w[static_cast<zux::data::Width>(i)] = 10;
  w[zux::data::Width::K] = 13;
  w[zux::data::Width::W] = 17;
  w[zux::data::Width::GR] = 2;
  zux::xbase::Workspace::create(fin + "/FKWZOR.DBF", zux::data::fkwzorStructure(w));
  env.frontend.onClassFolder = [&](std::string_view cls) -> std::optional<std::string> {
    if (cls == "00_FIN") return std::string("\\FIN\\");  // on the data drive, as data sets name it
    return std::nullopt;
  };
  // The variables must exist with their defaults before the file is loaded over them.
  FKSTART();
  // The data-set choice has restored the settings file of the chosen set.
  ASSERT_TRUE(FKVARLOAD("\\FIN\\FKmem.mem"));
  con::setLastKey(con::K_ENTER);
  // The rebuilt template lacks columns of the catalogue's template: the open service
  // asks once whether to update it.
  env.answers = {1};
  // Only one answer was queued, so a second question would get 0.
  ASSERT_TRUE(UST3_ZEST());
  EXPECT_EQ(zux::eval::varGet("MEMMC").text(), "202601");
  EXPECT_EQ(zux::eval::varGet("MEMWAR").text(), "@E 99,999,999,999.99");
  EXPECT_EQ(zux::eval::varGet("DL_K").number(), 13);
  EXPECT_EQ(zux::eval::varGet("FORMKON").text(), std::string(13, '9'));
  EXPECT_FALSE(zux::xbase::workspace().used(125));  // the template is closed again
}

// In mode P the step takes a partly filled settings file, adds what is missing, sorts the MEMSK
// lengths and writes the file back.
TEST(SettingsStep, PackageModeCompletesAndSortsTheSettingsFile) {
  Env env;
  GCFGNS("FK");
  fs::create_directories(env.dir.path() / "FIN");
  env.frontend.onClassFolder = [&](std::string_view cls) -> std::optional<std::string> {
    if (cls == "00_FIN") return env.dir.file("FIN") + "/";
    return std::nullopt;
  };
  {
    // The lengths 2, 7 and 4 are out of order on purpose. They must come back as 7, 4, 2, and the
    // unset fourth as 0.
    zux::eval::PrivateScope scope;
    scope.declare("MEMSK1", Value(2));
    scope.declare("MEMSK2", Value(7));
    scope.declare("MEMSK3", Value(4));
    scope.declare("MEMMM", Value("05"));
    scope.declare("MEMKSO", Value(true));
    ASSERT_TRUE(zux::eval::saveMem(env.dir.file("FIN/FKMEM.mem"), "MEM*"));
  }
  zux::eval::varSet("NS_R", Value("P"));
  MENSTART();
  EXPECT_EQ(zux::eval::varGet("MEMSK1").number(), 7);
  EXPECT_EQ(zux::eval::varGet("MEMSK2").number(), 4);
  EXPECT_EQ(zux::eval::varGet("MEMSK3").number(), 2);
  EXPECT_EQ(zux::eval::varGet("MEMSK4").number(), 0);
  // A value already in the file is kept; defaults fill only the gaps, such as MEMNUMDZ below.
  EXPECT_EQ(zux::eval::varGet("MEMMM").text(), "05");
  EXPECT_EQ(zux::eval::varGet("MEMNUMDZ").text(), "M");
  EXPECT_EQ(zux::eval::varGet("MEMGRDEN").text(), "N");  // follows MEMGR when missing
  EXPECT_TRUE(zux::eval::varGet("FL_KSO").logical());
  EXPECT_TRUE(zux::eval::varGet("FL_ROZL").logical());
  EXPECT_FALSE(zux::eval::varGet("FL_PRZEC").logical());
  // The completed settings were written back.
  zux::eval::clearVariables();
  // Reading the file into cleared variables shows that the sorted and added values were saved. The
  // amount picture is stored bare, without the "@E " used in memory.
  ASSERT_TRUE(zux::eval::restoreMem(env.dir.file("FIN/FKMEM.mem")));
  EXPECT_EQ(zux::eval::varGet("MEMSK1").number(), 7);
  EXPECT_EQ(zux::eval::varGet("MEMWAR").text(), "99,999,999,999.99");
}

}  // namespace
