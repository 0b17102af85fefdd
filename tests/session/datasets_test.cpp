// The data-set service on real data-set tables in a fresh data root per test: the
// installation, the class resolution for the current and an archive year, the
// choice (its logic as a table of cases, the last-choice file, the dialogs on a
// headless screen), and bad records and settings files.
#include "session/datasets.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>

#include "data/creation.hpp"
#include "data/functions.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets_year.hpp"
#include "session/files.hpp"
#include "session/module.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"
#include "ui/alert.hpp"
#include "ui/screen_rows.hpp"
#include "ui/setup.hpp"

namespace zux::session {
namespace {

namespace fs = std::filesystem;
using eval::Value;
using namespace zux::literals;

// One list as it was shown; highlighted counts from 1, like the answers.
struct Pick {
  std::string title;
  std::vector<std::string> labels;
  int highlighted;
};

// A data root with the users table (user " 1" allowed in branches 1 and 2) and
// that user logged in to the finance system.
class DataSets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root comes first, because the folders and tables made below are resolved against it.
    os::setRoot(dir.str());
    oldCwd = fs::current_path();
    fs::create_directories(dir.path() / "work");
    // The last-choice file is written to the current folder, so each test works in a fresh one and
    // cannot pick up the choice of another test.
    fs::current_path(dir.path() / "work");
    eval::clearVariables();
    data::installOpenService();
    data::registerDataFunctions();
    registerDataSetFunctions();
    // An empty descriptor means that no set is chosen; one left by an earlier test would otherwise
    // still count.
    SETDRVRNEW(Descriptor{});
    frontend.onLockPause = [] {};
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>&) {
      alerts.push_back(text);
      return 1;
    };
    // Each list is recorded before it is answered, and with no answer left it gets 0, Escape. A
    // list that should not have appeared therefore ends the choice and still shows up in picks.
    frontend.onChoose = [this](const std::string& title, const std::vector<std::string>& labels, int hi) {
      picks.push_back({title, labels, hi});
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    // The catalogue finds the chosen set's folders as in the program.
    frontend.onClassFolder = [](std::string_view cls) { return DataFrontend().classFolder(cls); };
    data::setFrontend(&frontend);
    UserRecord jan;
    // User numbers are two characters wide and padded on the left, so the blank belongs to the
    // value and has to match the NR_UZYTK written by addUser.
    jan.number = " 1";
    jan.ident = "JAN";
    setCurrentUser(jan);
    USER_SYSTEM(4);
    fs::create_directories(dir.path() / "RV" / "INSTAL");
    // Comes last because it writes through TAVOOPEN, which needs the root, the open service and
    // the INSTAL folder prepared above.
    addUser(" 1", "1 2", "");
  }
  // Tables are closed while their folder still exists, and the old current folder is restored
  // before the temporary one is deleted together with the fixture.
  void TearDown() override {
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    resetLogin();
    SETDRVRNEW(Descriptor{});
    fs::current_path(oldCwd);
    os::setRoot("");
  }

  // Returns void because the ASSERT macros leave a function with a plain return. A failure here
  // ends only this helper, and the calling test goes on.
  void addUser(const std::string& number, const std::string& groups, const std::string& sets) {
    ASSERT_TRUE(data::TAVOOPEN(3, {}, "AP"));
    auto* u = xbase::workspace().find("UZ");
    xbase::workspace().select(u->number());
    ASSERT_TRUE(data::ADDREC(false));
    u->put("NR_UZYTK", Value(number));
    u->put("GROUPS", Value(groups));
    u->put("SETS", Value(sets));
    u->put("AKTYWNY", Value(true));
    u->commit();
    data::TAVOCLOSE(3);
  }

  // A set of the finance classes for a year, with its module settings file.
  int install(const std::string& group, int year, const std::string& name, bool settings = true) {
    // The settings file goes to the folder of the first class. For FIRMA and 2025 that is
    // \DANE\FIRMA\FK\2025\FKMEM.MEM with MEMMC 202501 and MEMMM 03. The returned number is the one
    // that SETDRVRPAR(1) gives once the set is chosen.
    DataSetSpec spec;
    spec.groupCode = group;
    spec.groupName = group + " sp. z o.o.";
    spec.setName = name;
    spec.classes = financeClasses("\\DANE\\" + group + "\\", year);
    int set = createDataSet(spec);
    if (settings) writeSettings(spec.classes[0].second, std::to_string(year) + "01", "03");
    return set;
  }
  void writeSettings(const std::string& folder, const std::string& memmc, const std::string& memmm) {
    // The scope keeps the two variables private, so writing a file does not overwrite the MEMMC
    // and MEMMM of a set already chosen. The mask MEM* then saves both of them.
    eval::PrivateScope scope;
    scope.declare("MEMMC", Value(memmc));
    scope.declare("MEMMM", Value(memmm));
    ASSERT_TRUE(eval::saveMem(hostPath(folder + "FKMEM.MEM"), "MEM*"));
  }

  zux::testing::TempDir dir;
  fs::path oldCwd;
  zux::testing::TestFrontend<> frontend;
  std::vector<std::string> alerts;
  std::vector<Pick> picks;
  std::deque<int> answers;
};

// Text fields come back from a table padded with blanks to their width, so they are trimmed before
// a comparison.
std::string trimmed(const std::string& s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

TEST_F(DataSets, FolderClassesOfTheCurrentAndAnArchiveYear) {
  int set = install("FIRMA", 2025, "Finanse 2025");
  ASSERT_GT(set, 0);
  // One branch with one set: taken without a list; from the menu the one-set message.
  ASSERT_TRUE(SETDRVRGET("00_FIN"));
  // User 1 is allowed branches 1 and 2, but only one branch has been created, so neither the
  // branch list nor the set list has anything to ask.
  EXPECT_TRUE(picks.empty());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "W module: VOREVOR;masz dostęp do jednego zestawu danych:;Finanse 2025 (FIRMA sp. z o.o.)"_cp);
  EXPECT_TRUE(SETDRVRSINGLETON());
  EXPECT_EQ(eval::varGet("MEMMC").text(), "202501");  // the set's module settings

  EXPECT_EQ(SETDRVRPAR(1).number(), set);
  // Compares the first five characters only, which leaves out whatever padding follows the code.
  EXPECT_EQ(SETDRVRPAR(3).text().substr(0, 5), "FIRMA");
  EXPECT_EQ(SETDRVRPAR(7).text().substr(0, 5), "FIRMA");
  EXPECT_EQ(SETDRVRPATH("01_BA1"), "\\DANE\\FIRMA\\FK\\2025\\");
  // The same lookup through the expression evaluator, which works because SetUp registered the
  // data-set functions.
  EXPECT_EQ(eval::evaluate("SETDRVRPATH('01_DO1')").text(), "\\DANE\\FIRMA\\FK\\2025\\KBO\\");
  // Starts as true so that the false checked below can only have been set by the call.
  bool found = true;
  EXPECT_EQ(SETDRVRPATH("03_BA5", &found), "");
  EXPECT_FALSE(found);
  // Creating the set also made its folders on the disk, the archive root among them.
  EXPECT_TRUE(fs::is_directory(dir.path() / "DANE/FIRMA/FK/ARCH"));

  // The catalogue finds the year's tables through the classes...
  eval::varSet("FKARCHIWUM", Value(false));
  eval::varSet("ARCHROK", Value("202401"));
  // With FKARCHIWUM false, ARCHROK has no effect on 01_BA1, which stays in the folder of 2025,
  // while 09_FIN already follows ARCHROK into ARCH\202401.
  EXPECT_EQ(data::SETARCH("01_BA1"), "\\DANE\\FIRMA\\FK\\2025\\");
  EXPECT_EQ(data::SETARCH("09_FIN"), "\\DANE\\FIRMA\\FK\\ARCH\\202401\\");
  // ...and an archived year's in its archive folder.
  eval::varSet("FKARCHIWUM", Value(true));
  EXPECT_EQ(data::SETARCH("01_BA1"), "\\DANE\\FIRMA\\FK\\ARCH\\202401\\");
  EXPECT_EQ(data::SETARCH("00_FIN"), "\\DANE\\FIRMA\\FK\\ARCH\\202401\\");
  // A class the set lacks: the current folder.
  eval::varSet("FKARCHIWUM", Value(false));
  EXPECT_EQ(data::SETARCH("03_BA5"), "");
}

TEST_F(DataSets, LastChoiceOfTodayIsReusedOnlyWhenAllowed) {
  install("FIRMA", 2024, "Finanse 2024");
  int set2025 = install("FIRMA", 2025, "Finanse 2025");
  // Both sets belong to one branch, so no branch list comes first and this single answer goes to
  // the list of sets.
  answers = {2};
  ASSERT_TRUE(SETDRVRGET("00_FIN", true));
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].title, "Wybierz zestaw danych");
  EXPECT_EQ(picks[0].labels, (std::vector<std::string>{"Finanse 2024", "Finanse 2025"}));
  EXPECT_EQ(SETDRVRPAR(1).number(), set2025);
  Value last;
  ASSERT_TRUE(eval::READARRAY("LAST_004.CFG", last));
  // The file holds an array of two numbers, the branch 1 and then the set 2.
  EXPECT_EQ(eval::A2S(last), "A2 N1 1N1 2");

  // Written today and the start-up allows it: taken without asking.
  SETDRVRNEW(Descriptor{});
  picks.clear();
  // The descriptor was emptied just before, so the set can only come from the file, and the empty
  // answers would turn a list into Escape.
  ASSERT_TRUE(SETDRVRGET("00_FIN", true));
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(SETDRVRPAR(1).number(), set2025);

  // From the menu (no automatic reuse) the list is shown with the last choice marked.
  picks.clear();
  answers = {0};
  EXPECT_FALSE(SETDRVRGET("00_FIN"));
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].highlighted, 2);
  EXPECT_EQ(SETDRVRPAR(1).number(), set2025);  // Escape keeps the set

  // Written yesterday: proposed in the list, not taken.
  struct utimbuf times{};
  // Two whole days, 172800 seconds, put the file on an earlier date whatever the hour of the run
  // or a change of the clock.
  times.actime = times.modtime = std::time(nullptr) - 2 * 86400;
  ASSERT_EQ(::utime("LAST_004.CFG", &times), 0);
  picks.clear();
  answers = {1};
  ASSERT_TRUE(SETDRVRGET("00_FIN", true));
  ASSERT_EQ(picks.size(), 1u);
  // The old file still marks the second set, and the answer 1 overrides that proposal.
  EXPECT_EQ(picks[0].highlighted, 2);
  EXPECT_EQ(trimmed(SETDRVRPAR(2).text()), "Finanse 2024");
}

TEST_F(DataSets, BadSetsAreRefusedAndTheChosenSetStays) {
  int good = install("FIRMA", 2025, "Dobry");
  // A set whose settings folder is not there, and one whose settings file is cut short.
  DataSetSpec missing;
  missing.groupCode = "FIRMA";
  missing.setName = "Bez folderu";
  missing.classes = {{"00_FIN", "\\DANE\\BRAK\\"}};
  int noFolder = createDataSet(missing);
  // Creating a set makes its folders, so the folder has to be removed afterwards to get a set
  // whose record is good but whose folder is gone.
  fs::remove_all(dir.path() / "DANE" / "BRAK");
  int broken = install("FIRMA", 2026, "Uszkodzony");
  fs::path mem = dir.path() / "DANE/FIRMA/FK/2026/FKMEM.MEM";
  std::string bytes;
  {
    // Read in a block of its own, so that the stream is closed before the same file is truncated
    // and rewritten.
    std::ifstream in(mem, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Leaving out the last six bytes gives a file that exists and opens but ends too early, which
  // has to be told apart from a missing one by its message.
  std::ofstream(mem, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 6);

  answers = {2};  // the list is in name order: "Bez folderu", "Dobry", "Uszkodzony"
  ASSERT_TRUE(SETDRVRGET("00_FIN"));
  ASSERT_EQ(SETDRVRPAR(1).number(), good);
  // A known value, so that the loop can show that a refused set leaves the loaded settings alone.
  eval::varSet("MEMMC", Value("202501"));

  struct Case {
    int set;
    std::string message;
  } cases[] = {{noFolder, "Brak zbioru parametrów modułu: VOREVOR"_cp},
               {broken, "Uszkodzony zbiór parametrów modułu: \\DANE\\FIRMA\\FK\\2026\\FKMEM.MEM"_cp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    alerts.clear();
    // The read gets a descriptor of its own, while SETDRVRPAR looks at the chosen one. That is why
    // a failed read can leave the good set in place.
    Descriptor d;
    EXPECT_FALSE(SETDRVRREAD(d, 1, c.set, "00_FIN"));
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts[0], c.message);
    EXPECT_EQ(SETDRVRPAR(1).number(), good);
    EXPECT_EQ(eval::varGet("MEMMC").text(), "202501");
  }
  // A set of another branch is not taken either, without a message.
  int other = install("INNA", 2025, "Inna");
  alerts.clear();
  Descriptor d;
  // The set exists and its files are sound, but it belongs to the branch INNA and not to branch 1,
  // so the pair does not fit.
  EXPECT_FALSE(SETDRVRREAD(d, 1, other, "00_FIN"));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(DataSets, UserWithoutAllowedBranchGetsTheMessage) {
  install("FIRMA", 2025, "Finanse");
  UserRecord other = currentUser();
  other.number = " 2";
  setCurrentUser(other);
  // Branch 7 does not exist, so nothing is left once the branches are filtered by this user's
  // list.
  addUser(" 2", "7", "");
  EXPECT_FALSE(SETDRVRGET("00_FIN"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Nie jesteś uprawniony;do pracy w żadnym oddziale!"_cp);
  // Set number 0 stands for no set chosen.
  EXPECT_EQ(SETDRVRPAR(1).number(), 0);
}

// The year's settings after a choice, and the change to an archived year and back.
TEST_F(DataSets, SettingsOfTheChosenSetAndYear) {
  install("FIRMA", 2025, "Finanse");
  // Replaces the file that install wrote, with 0403 where 03 stood, so the 03 read below shows
  // that WYB_MEM shortened it.
  writeSettings("\\DANE\\FIRMA\\FK\\2025\\", "202501", "0403");  // an old four-character month
  ASSERT_TRUE(SETDRVRGET("00_FIN", true));
  ASSERT_TRUE(WYB_MEM());
  EXPECT_EQ(eval::varGet("MEMMM").text(), "03");
  EXPECT_EQ(eval::varGet("FKMC").text(), "202501");
  EXPECT_EQ(eval::varGet("ARCHROK").text(), "202501");
  EXPECT_FALSE(eval::varGet("FKARCHIWUM").logical());
  // The month was saved back at once, and the control file made with the control copies.
  eval::clearVariables();
  // The variables were cleared before this, so the values checked next come from the files and not
  // from the choice above.
  ASSERT_TRUE(eval::restoreMem(hostPath("\\DANE\\FIRMA\\FK\\2025\\FKMEM.MEM")));
  EXPECT_EQ(eval::varGet("MEMMM").text(), "03");
  ASSERT_TRUE(eval::restoreMem(hostPath("\\DANE\\FIRMA\\FK\\2025\\FKmem2.mem")));
  EXPECT_EQ(eval::varGet("CHK_MC").text(), "202501");
  EXPECT_EQ(eval::varGet("CHK_MM").text(), "03");

  // A control copy that disagrees refuses the settings.
  eval::varSet("MEMMM", Value("04"));
  // The two files restored above left both pairs in the variables. The guard now sees MEMMM 04
  // against CHK_MM 03 and refuses; with 03 again the pairs agree.
  EXPECT_FALSE(yearGuard());
  eval::varSet("MEMMM", Value("03"));
  EXPECT_TRUE(yearGuard());
}

TEST_F(DataSets, ArchivedYearChosenAndLeft) {
  install("FIRMA", 2025, "Finanse");
  ASSERT_TRUE(SETDRVRGET("00_FIN", true));
  ASSERT_TRUE(WYB_MEM());
  // The closed year 2024 in the archive root; an archive folder of 2023 without settings.
  std::string y2024 = "\\DANE\\FIRMA\\FK\\ARCH\\202401\\";
  ASSERT_TRUE(PATHPREPARE(y2024));
  // Only the folder is made for 2023. That is enough for the year to be listed, and its missing
  // settings show up once it is chosen.
  ASSERT_TRUE(PATHPREPARE("\\DANE\\FIRMA\\FK\\ARCH\\202301\\"));
  writeSettings(y2024, "202401", "13");
  {
    eval::PrivateScope scope;
    // The control copies have to equal the settings written above, 202401 and 13, because a copy
    // that disagrees makes the year refused.
    scope.declare("CHK_MC", Value("202401"));
    scope.declare("CHK_MM", Value("13"));
    ASSERT_TRUE(eval::saveMem(hostPath(y2024 + "FKmem2.mem"), "CHK_*"));
  }

  // The list starts with the current year, followed by the archived ones from the newest down: 1
  // is 2025, 2 is 2024 and 3 is 2023. The later answers in this test use the same order.
  answers = {2};
  ASSERT_TRUE(WYBROK());
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].title, "Rok finansowy :");
  EXPECT_EQ(picks[0].labels,
            (std::vector<std::string>{"od 2025/01", " od 2024/01 do 2024/12", " od 2023/01 do 2023/12"}));
  EXPECT_EQ(picks[0].highlighted, 1);
  EXPECT_EQ(eval::varGet("MEMMC").text(), "202401");
  EXPECT_EQ(eval::varGet("ARCHROK").text(), "202401");
  EXPECT_TRUE(eval::varGet("FKARCHIWUM").logical());
  EXPECT_TRUE(eval::varGet("FKPREVIOUS").logical());
  // The class now leads to the archive folder, so tables opened from here on are those of the
  // closed year.
  EXPECT_EQ(data::SETARCH("01_BA1"), y2024);

  // An archive year without its settings: the message, and the year stays.
  alerts.clear();
  answers = {3};
  EXPECT_FALSE(WYBROK());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Brak zbioru \\DANE\\FIRMA\\FK\\ARCH\\202301\\FKmem.mem ! ; Brak archiwum !");
  // The settings of 2023 are looked for before the year is switched, so both the variable and the
  // folders still belong to 2024.
  EXPECT_EQ(eval::varGet("ARCHROK").text(), "202401");
  EXPECT_EQ(data::SETARCH("01_BA1"), y2024);

  // Back to the current year.
  answers = {1};
  picks.clear();
  ASSERT_TRUE(WYBROK());
  // The second entry is marked because 2024 stayed open after the failed change to 2023.
  EXPECT_EQ(picks[0].highlighted, 2);
  EXPECT_EQ(eval::varGet("MEMMC").text(), "202501");
  EXPECT_FALSE(eval::varGet("FKARCHIWUM").logical());
  EXPECT_EQ(data::SETARCH("01_BA1"), "\\DANE\\FIRMA\\FK\\2025\\");
}

// The lists of the choice on a headless screen, answered with keys.
class DataSetDialogs : public DataSets {
 protected:
  void SetUp() override {
    // The base goes first, since it installs the recording handlers that are replaced below. In
    // these tests alerts and picks therefore stay empty, and the pictures of the screen are
    // checked instead.
    DataSets::SetUp();
    console::openHeadless(25, 80);
    // A dialog that wants more keys than the script holds would otherwise wait for ever; the
    // exception makes the test fail at once.
    console::setInputEndedHandler([]() -> int { throw std::runtime_error("the key script ran out"); });
    ui::setupUi();
    // The toolkit's boxes answer.
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      return screen.alert(text, buttons);
    };
    frontend.onChoose = [this](const std::string& title, const std::vector<std::string>& labels, int hi) {
      return screen.choose(title, labels, hi);
    };
    snaps.install();
  }
  void TearDown() override {
    // The console is closed before the base takes away the frontend and the data root, the reverse
    // of SetUp.
    console::closeConsole();
    DataSets::TearDown();
  }
  static void keys(const std::string& script) {
    console::headless()->script(console::parseKeyScript(script));
  }
  bool shown(std::size_t shot, const std::string& text) const {
    // Reading through at() turns a picture that was never taken into an exception instead of
    // undefined behaviour.
    for (const std::string& row : snaps.shots.at(shot))
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  ui::DataDialogs screen;
  ui::test::Snapshots snaps;
};

TEST_F(DataSetDialogs, BranchAndSetListsOnTheScreen) {
  install("ALFA", 2025, "Alfa 2025");
  install("BETA", 2024, "Beta 2024");
  install("BETA", 2025, "Beta 2025");
  // Each list is pictured before a key moves in it. The first Down goes from ALFA to BETA, the
  // second from Beta 2024 to Beta 2025, and Enter takes the marked row.
  keys(std::string(ui::test::kSnap) + "{Down}{Enter}" + ui::test::kSnap + "{Down}{Enter}");
  ASSERT_TRUE(SETDRVRGET("00_FIN", true));
  EXPECT_EQ(trimmed(SETDRVRPAR(2).text()), "Beta 2025");
  ASSERT_EQ(snaps.shots.size(), 2u);
  EXPECT_TRUE(shown(0, "Wybierz oddział"_cp));
  EXPECT_TRUE(shown(0, "ALFA"));
  EXPECT_TRUE(shown(0, "BETA"));
  EXPECT_TRUE(shown(1, "Wybierz zestaw danych"));
  EXPECT_TRUE(shown(1, "Beta 2024"));
  // Only the sets of the chosen branch may be offered in the second list.
  EXPECT_FALSE(shown(1, "Alfa 2025"));
}

// ---------------------------------------------------------------------------
// The choice logic on plain data.

TEST(DataSetChoice, CasesOfTheBranchAndSetLists) {
  std::vector<BranchRec> branches = {{1, "ALFA", "Alfa"}, {2, "BETA", "Beta"}, {3, "GAMMA", "Gamma"}};
  // A set names its branch by code, not by number, and its last text lists the systems it serves,
  // separated by blanks: set 11 serves systems 4 and 1.
  std::vector<SetRec> sets = {{10, "Alfa 2024", "ALFA", "4"},   {11, "Alfa 2025", "ALFA", "4 1"},
                              {20, "Beta kadry", "BETA", "6"},  {30, "Gamma 2025", "GAMMA", "4"},
                              {31, "Gamma mag.", "GAMMA", "5"}};
  // One run of the choice: the user's rights, the proposals and the scripted answers, then the
  // lists that have to appear, in order, with their marked rows, and the outcome.
  struct Case {
    const char* name;
    std::string groups;  // the user's branches
    int system;
    int proposedBranch, proposedSet;
    std::vector<int> answers;
    // expected
    std::vector<std::string> titles;
    std::vector<int> highlights;
    bool chosen;
    int branch, set;
    bool single;
    std::string message;
  };
  const std::string branchTitle = "Wybierz oddział"_cp;
  const std::string setTitle = "Wybierz zestaw danych";
  // Take the Escape that goes back: with answers 1, 0, 2 ALFA is chosen, its list of sets is left,
  // and the branches appear again with row 1 marked. Answer 2 takes GAMMA, whose only set for
  // system 4 is 30, so no further list follows. The result is still not single, because the user
  // had a branch to choose. Marked rows count within the offered branches: GAMMA, number 3, is row
  // 2 when only ALFA and GAMMA are allowed.
  std::vector<Case> cases = {
      {"one branch, one set: nothing asked", "3", 4, 0, 0, {}, {}, {}, true, 3, 30, true, ""},
      {"two branches, second set of the first", "1 3", 4, 0, 0, {1, 2}, {branchTitle, setTitle}, {1, 1}, true, 1, 11,
       false, ""},
      {"proposals highlighted", "1 3", 4, 1, 11, {1, 2}, {branchTitle, setTitle}, {1, 2}, true, 1, 11, false, ""},
      {"a branch without a set of the system is not offered", "1 2", 4, 0, 0, {2}, {setTitle}, {1}, true, 1, 11,
       false, ""},
      {"system 0 offers every set", "2", 0, 0, 0, {}, {}, {}, true, 2, 20, true, ""},
      {"Escape on the branches", "1 3", 4, 3, 30, {0}, {branchTitle}, {2}, false, 3, 30, false, ""},
      {"Escape on the sets goes back to the branches", "1 3", 4, 0, 0, {1, 0, 2}, {branchTitle, setTitle, branchTitle},
       {1, 1, 1}, true, 3, 30, false, ""},
      {"Escape on the sets of the only branch ends", "1", 4, 0, 0, {0}, {setTitle}, {1}, false, 0, 0, false, ""},
      {"no branch allowed", "7", 4, 0, 0, {}, {}, {}, false, 0, 0, false,
       "Nie jesteś uprawniony;do pracy w żadnym oddziale!"_cp},
      {"every branch allowed by the all-marker", std::string(ui::ALL_MARKER), 5, 0, 0, {}, {}, {}, true, 3, 31, true,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::deque<int> answers(c.answers.begin(), c.answers.end());
    std::vector<std::string> titles, messages;
    std::vector<int> highlights;
    ChoiceDialogs ui;
    ui.pick = [&](const std::string& title, const std::vector<std::string>&, int hi) {
      titles.push_back(title);
      highlights.push_back(hi);
      // An unplanned list gets 0, so the run ends, and the extra title makes the comparison of
      // titles fail.
      int a = answers.empty() ? 0 : answers.front();
      if (!answers.empty()) answers.pop_front();
      return a;
    };
    ui.message = [&](const std::string& t) { messages.push_back(t); };
    // The rights and the system are passed in as filters, so the choice itself needs neither
    // tables nor a logged-in user.
    ChoiceOutcome out = chooseDataSet(branches, sets, userBranchFilter(c.groups), systemSetFilter(c.system),
                                      c.proposedBranch, c.proposedSet, ui);
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(highlights, c.highlights);
    EXPECT_EQ(out.chosen, c.chosen);
    EXPECT_EQ(out.branch, c.branch);
    EXPECT_EQ(out.set, c.set);
    EXPECT_EQ(out.single, c.single);
    EXPECT_EQ(messages.empty() ? std::string() : messages[0], c.message);
  }
}

TEST(DataSetChoice, LastChoiceFile) {
  // The current date is an argument of the function under test, so fixed days make the cases
  // independent of the clock.
  eval::Date today = eval::makeDate(2025, 3, 14), yesterday = eval::makeDate(2025, 3, 13);
  Value pair = Value::array({Value(2), Value(7)});
  struct Case {
    const char* name;
    Value content;
    std::optional<eval::Date> written;
    bool autoReuse;
    // An empty optional means that the file gave no usable number. The two go together: with only
    // one number, or with texts, both stay empty.
    std::optional<int> branch, set;
    bool direct;
  } cases[] = {
      {"today, automatic reuse allowed", pair, today, true, 2, 7, true},
      {"yesterday: only proposed", pair, yesterday, true, 2, 7, false},
      {"today from the menu: only proposed", pair, today, false, 2, 7, false},
      {"no file", Value(), std::nullopt, true, std::nullopt, std::nullopt, false},
      {"one number only", Value::array({Value(2)}), today, true, std::nullopt, std::nullopt, false},
      {"texts instead of numbers", Value::array({Value("2"), Value("7")}), today, true, std::nullopt, std::nullopt,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taking the set directly needs three things at once: two numbers, a file written today and
    // permission for the reuse. If only the date or the permission is lacking, the numbers are
    // still proposed.
    LastChoice l = readLastChoice(c.content, c.written, today, c.autoReuse);
    EXPECT_EQ(l.branch, c.branch);
    EXPECT_EQ(l.set, c.set);
    EXPECT_EQ(l.takeDirectly, c.direct);
  }
  EXPECT_EQ(lastChoiceFile(4), "LAST_004.CFG");
  // The system number is padded with zeros to three digits.
  EXPECT_EQ(lastChoiceFile(13), "LAST_013.CFG");
}

TEST(DataSetPaths, FolderAndFileNames) {
  eval::clearVariables();
  EXPECT_EQ(PATHSLASH(" \\DANE\\FK "), "\\DANE\\FK\\");
  // A bare drive stays as it is, because with a backslash it would mean the root of the drive
  // instead of its current folder. An empty path is left empty for a similar reason.
  EXPECT_EQ(PATHSLASH("C:"), "C:");
  EXPECT_EQ(PATHSLASH(""), "");
  EXPECT_EQ(PATHNOTSLASH("\\DANE\\FK\\ "), "\\DANE\\FK");
  EXPECT_EQ(PATHDIR(0), "FKDIR.MEM");
  EXPECT_EQ(PATHDIR(12), "FKDIR.012");
  EXPECT_EQ(PATHDEF(), "FKDEF.MEM");
  // The folders come innermost first.
  EXPECT_EQ(PATHTODIR("\\DANE\\FK\\2025\\"), (std::vector<std::string>{"2025", "FK", "DANE"}));
  EXPECT_EQ(EXTRACTPATH("\\DANE\\FK\\KSO.DBF"), "\\DANE\\FK\\");
  EXPECT_EQ(EXTRACTFILE("\\DANE\\FK\\KSO.DBF"), "KSO.DBF");
  // The name ends at the first dot and the extension starts after the last one, so the 2024 in
  // between belongs to neither.
  EXPECT_EQ(EXTRACTNAME("ARCH.2024.ZIP"), "ARCH");
  EXPECT_EQ(EXTRACTEXT("ARCH.2024.ZIP"), "ZIP");
  EXPECT_EQ(PATHFILE("\\DANE", "X.DBF", true), "\\DANE\\X.DBF");
  // The path already ends in a backslash, so none is added and the result equals the one above.
  EXPECT_EQ(PATHFILE("\\DANE\\", "X.DBF", false), "\\DANE\\X.DBF");
}

TEST(DataSetPaths, FoldersOnTheDataDrive) {
  zux::testing::TempDir dir;
  os::setRoot(dir.str());
  EXPECT_FALSE(PATHEXIST("\\DANE\\NOWY\\"));
  EXPECT_FALSE(PATHEXIST(""));
  EXPECT_TRUE(PATHPREPARE("\\DANE\\NOWY\\ROK\\"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "DANE/NOWY/ROK"));
  // The drive letter leads to the same root as a path without one, and the closing backslash is
  // optional.
  EXPECT_TRUE(PATHEXIST("F:\\DANE\\NOWY"));
  // Lower case finds the folder made in upper case, although the file system underneath may tell
  // them apart.
  EXPECT_TRUE(PATHACCESIBLE("\\dane\\nowy\\"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "DANE/NOWY/ROK"));
  // The first .. leads from DANE to the root and the second would leave it, so the path is
  // refused.
  EXPECT_FALSE(PATHPREPARE("\\DANE\\..\\..\\X"));

  // A folder entry field gets its backslash, and with the check must be writable.
  std::string field = "\\DANE\\NOWY";
  std::vector<std::string> shown;
  zux::testing::TestFrontend<> frontend;
  frontend.onAlert = [&](const std::string& t, const std::vector<std::string>&) {
    shown.push_back(t);
    return 1;
  };
  zux::testing::FrontendScope installed(frontend);
  // The field is backed by the local string: what SPR_SC stores through set can be read there
  // directly, and a new value for the next check is simply assigned.
  frontend.onActiveField = [&](data::FieldAccess& f) {
    f.get = [&] { return Value(field); };
    f.set = [&](const Value& v) { field = v.text(); };
    f.width = 14;
    return true;
  };
  EXPECT_TRUE(SPR_SC(true));
  // The path with its backslash has 11 characters, and three blanks fill it up to the field width
  // of 14.
  EXPECT_EQ(field, "\\DANE\\NOWY\\   ");
  field = "\\DANE\\BRAK";
  EXPECT_TRUE(SPR_SC(false));
  // The folder does not exist. The call before this one accepted it because the flag was off, so
  // the single message counted below comes from here.
  EXPECT_FALSE(SPR_SC(true));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Brak dostępu do katalogu: \\DANE\\BRAK\\"_cp);
  os::setRoot("");
}

TEST(DuplicateColumns, TheChosenColumnGoesAndTheRecordsStay) {
  zux::testing::TempDir dir;
  std::string path = dir.file("DUP.DBF");
  // The third column gets a name of its own for now and is renamed in the file later. Its width of
  // 4 against 10 tells afterwards which of the two columns was kept.
  xbase::Workspace::create(path, {{"KONTO", 'C', 6, 0}, {"NAZWA", 'C', 10, 0}, {"NAZWB", 'C', 4, 0}, {"ILE", 'N', 5, 0}});
  auto& ws = xbase::workspace();
  {
    ws.select(ws.freeArea());
    xbase::UseOptions own;
    own.share = xbase::Share::Exclusive;
    auto& a = ws.use(path, own);
    for (int i = 1; i <= 3; ++i) {
      a.append();
      a.put(1, Value("K" + std::to_string(i)));
      a.put(2, Value("pierwsza"));
      a.put(3, Value("dru"));
      a.put(4, Value(i * 10));
    }
    a.goTo(2);
    // A record marked as deleted has to keep its place and its mark when the table is rebuilt
    // without the column.
    a.deleteRecord();
    a.commit();
    ws.close();
  }
  // Another writer named the third column like the second (its descriptor at byte 96).
  {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    // A table file starts with a 32-byte header followed by 32 bytes for each column, so the third
    // descriptor begins at 32 + 2 * 32 = 96, with the name first. Both names have five letters, so
    // the bytes after the name can stay.
    f.seekp(96);
    f.write("NAZWA", 5);
  }
  std::deque<int> answers = {0};
  std::vector<std::string> asked;
  zux::testing::TestFrontend<> frontend;
  frontend.onAlert = [&](const std::string& t, const std::vector<std::string>& b) {
    // The first two buttons are recorded behind the text, since they carry the numbers of the
    // doubled columns, here 2 and 3.
    asked.push_back(t + "|" + (b.size() > 1 ? b[0] + "," + b[1] : std::string()));
    int k = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.pop_front();
    return k;
  };
  zux::testing::FrontendScope installed(frontend);
  // Cancelled: nothing changes.
  EXPECT_EQ(CHKDUPLSTR(path, true), 1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "W tabeli występuje duplikat kolumny: NAZWA;Wskaż, którą usunąć.|    2,    3"_cp);
  EXPECT_FALSE(fs::exists(dir.file("DUP.BAK")));

  // The second NAZWA goes; the copy is kept when the user says so.
  answers = {2, 2};
  EXPECT_EQ(CHKDUPLSTR(path, true), 0);
  EXPECT_TRUE(fs::exists(dir.file("DUP.BAK")));
  // The table used for the rebuilding must not be left behind.
  EXPECT_FALSE(fs::exists(dir.file("tmpstr__.dbf")));
  ws.select(ws.freeArea());
  auto& a = ws.use(path);
  ASSERT_EQ(a.fieldCount(), 3);
  EXPECT_EQ(a.fieldName(2), "NAZWA");
  // Width 10 shows that the first NAZWA was kept and the one of width 4 removed.
  EXPECT_EQ(a.structure()[1].width, 10);
  ASSERT_EQ(a.recCount(), 3u);
  a.goTo(3);
  EXPECT_EQ(a.get("KONTO").text(), "K3    ");
  EXPECT_EQ(a.get("NAZWA").text(), "pierwsza  ");
  // ILE moved from the fourth place to the third, and its value for record 3 is still 3 * 10.
  EXPECT_EQ(a.get("ILE").number(), 30);
  a.goTo(2);
  EXPECT_TRUE(a.deleted());
  ws.close();
  // A second copy is not made over the first without asking.
  asked.clear();
  answers = {};
  EXPECT_EQ(CHKDUPLSTR(path, true), 0);
  EXPECT_TRUE(asked.empty());  // nothing doubled any more
}

}  // namespace
}  // namespace zux::session
