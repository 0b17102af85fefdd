// The named openers on real files in a fresh data root per test: each opens (or
// creates) its table in the folder of the year being worked on (the current year,
// the previous year and an older archive year), the reindex flag rebuilds the
// indexes, and the back-fills of older files.
#include "data/openers.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <deque>
#include <filesystem>

#include "data/creation.hpp"
#include "data/functions.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "data/workdir.hpp"
#include "finance_cases.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/fork_child.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"

namespace zux::data {
namespace {

namespace fs = std::filesystem;
using eval::Value;
using namespace zux::literals;

// Gives each test its own data root, folder tree, headless console and scripted front end, so real
// tables can be opened without a user. Root, current folder, front end, work areas and variables
// are process-wide, so two of these tests cannot share a process at the same time.
class Openers : public ::testing::Test {
 protected:
  void SetUp() override {
    os::setRoot(dir.str());
    // Kept before the move into the temporary folder, so that TearDown can go back.
    oldCwd = fs::current_path();
    for (const char* d : {"work", "DANE/FK/2025/KBO", "DANE/FK/ARCH/202401/KBO", "DANE/FK/ARCH/202201/KBO", "DANE/PACZ"})
      fs::create_directories(dir.path() / d);
    fs::current_path(dir.path() / "work");
    console::openHeadless(25, 80);
    eval::clearVariables();
    installOpenService();
    registerDataFunctions();
    ERASECHECKED();
    frontend.onLockPause = [] {};
    // Each alert is answered with 1 at once and its text kept, so a test can check afterwards what
    // was asked.
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>&) {
      alerts.push_back(text);
      return 1;
    };
    // Folders are given from the data root with backslashes. 09_FIN names only the parent of the
    // archives: the paths expected below add ARCHROK to it, as in DANE/FK/ARCH/202401/.
    frontend.onClassFolder = [](std::string_view cls) -> std::optional<std::string> {
      if (cls == "01_BA1" || cls == "00_FIN") return "\\DANE\\FK\\2025\\";
      if (cls == "01_DO1") return "\\DANE\\FK\\2025\\KBO\\";
      if (cls == "09_FIN") return "\\DANE\\FK\\ARCH\\";
      return std::nullopt;
    };
    setFrontend(&frontend);
    setPackageFolder("\\DANE\\PACZ\\");
    declareWidthVariables();
    setWidthVariables(test::sampleWidths());
    eval::varSet("MEMMC", Value("202501"));
    eval::varSet("FKMC", Value("202501"));
    eval::varSet("MEMMM", Value("03"));
    year("202501", false);
  }
  // The front end pointer leads to a member of this fixture, so it is reset before the fixture
  // goes. The tables and the current folder also lie in its temporary directory and are let go
  // here.
  void TearDown() override {
    xbase::workspace().closeAll();
    setFrontend(nullptr);
    setPackageFolder("");
    console::closeConsole();
    fs::current_path(oldCwd);
    os::setRoot("");
  }

  // Chooses the year the openers work on. The two variables belong together: six digits of year
  // and first month, and whether that year is an archive.
  static void year(const std::string& archrok, bool archive) {
    eval::varSet("ARCHROK", Value(archrok));
    eval::varSet("FKARCHIWUM", Value(archive));
  }
  // Goes through the evaluator rather than the C++ function, so registration and left-out
  // arguments are tested too. The expression must yield a logical value.
  static bool run(const std::string& expr) { return eval::evaluate(expr).logical(); }
  // The folder of the table open under the alias, relative to the data root.
  std::string folderOf(const std::string& alias) {
    // A missing alias gives a text no folder can equal, so the comparison fails with a readable
    // message instead of a null pointer being followed.
    xbase::Area* a = xbase::workspace().find(alias);
    if (!a) return "(not open)";
    // Both sides are made canonical, since a symbolic link or a \"..\" in either path would
    // otherwise spoil the relative one.
    fs::path p = fs::weakly_canonical(fs::path(a->path())).parent_path();
    return fs::relative(p, fs::canonical(dir.path())).generic_string() + "/";
  }

  zux::testing::TempDir dir;
  fs::path oldCwd;
  zux::testing::TestFrontend<> frontend;
  std::vector<std::string> alerts;
};

// Runs every case once for each of the three years. Closing all tables after each case lets the
// next one reuse an alias such as KSO or PACZKA.
TEST_F(Openers, EachOpensItsTableInTheFolderOfTheYear) {
  // Where a table lives: the year's data folder (an archived year keeps every class
  // in its one folder), the year's correction folder, the data set's own folder
  // whatever the year, the package folder, the current folder.
  enum Place { Year, YearKbo, Current, Package, Work };
  // Alias and file are checked apart because they may differ: OPENOM('OM2') opens OBRMC.DBF under
  // the alias OM2, and OPENRDZN() opens RDZIENN.DBF as RDZN.
  struct Case {
    const char* opener;
    const char* create;  // the creation routine, when the opener does not create
    const char* alias;
    const char* file;
    Place place;
  } cases[] = {
      {"OPENKSO()", "CREATE_KSO()", "KSO", "KSO.DBF", Year},
      {"OPENKSO(.T.)", "CREATE_KSO()", "KSO", "KSO.DBF", Year},
      {"OPENDEFP()", "CREATE_DEFP()", "DEFPLK", "DEFPLK.DBF", Year},
      {"OPENSLOW()", "", "SLOWNIKI", "SLOWNIKI.DBF", Year},
      {"OPENSDEF()", "", "SLOWDEF", "SLOWDEF.DBF", Year},
      {"OPENSSPE()", "", "SLOWSPEC", "SLOWSPEC.DBF", Year},
      {"OPENKOSZ()", "CREATE_KOSZ()", "KOSZTY", "KOSZTY.DBF", Year},
      {"OPENPLANB()", "", "PLANB", "PLANB.DBF", Year},
      {"OPENKONTAP()", "CREATE_KONP()", "KONTAP", "KONTAP.DBF", Year},
      {"OPENNOWEKONT()", "CREATE_NOWEKONT()", "NOWEKONT", "NOWEKONT.DBF", Year},
      {"OPENRDZN()", "", "RDZN", "RDZIENN.DBF", Year},
      {"OPENROZL()", "CREATE_ROZL()", "ROZLICZ", "ROZLICZ.DBF", Year},
      {"OPENROZL(.T.)", "CREATE_ROZL()", "ROZLICZ", "ROZLICZ.DBF", Year},
      {"OPENROZL(.F., .T.)", "", "NOWEROZL", "ROZLICZ.DBF", Current},
      {"OPENOM()", "CREATE_OM()", "OBRMC", "OBRMC.DBF", Year},
      {"OPENOM('OM2')", "CREATE_OM()", "OM2", "OBRMC.DBF", Year},
      {"OPENOR()", "CREATE_OR()", "OBRROCZ", "OBRROCZ.DBF", Year},
      {"OPENKORBO()", "CREATE_KORBO()", "PACZKA", "KORBO.DBF", YearKbo},
      {"OPENDOW_KB()", "CREATE_KBODOW()", "DOWOD", "DOW_KBO.DBF", YearKbo},
      {"OPENPACZ()", "", "PACZKA", "PACZKA.DBF", Package},
      {"OPENPACZ(.T., 'PACZ2')", "", "PACZ2", "PACZKA.DBF", Package},
      {"OPENBLPOL()", "CREATE_BLPOL()", "BLPOL", "BLPOL.DBF", Package},
      {"OPENORR()", "", "OBRROB", "OBRROB.DBF", Year},
      {"OPENGKSO()", "", "GROSZKSO", "GROSZKSO.DBF", Current},
      {"OPENGROZ()", "", "GROSZROZ", "GROSZROZ.DBF", Current},
      {"ARCHOPEN(131)", "CREATE_KSO()", "KSO", "KSO.DBF", Year},
      {"OPENRMC()", "CREATE_RMC(.F.)", "ROBMC", "ROBMC.DBF", Work},
      {"OPENFROB()", "CREATE_FROB()", "FROB", "FROB.DBF", Work},
      {"OPENRRR()", "CREATE_RRR()", "RRR", "RRR.DBF", Work},
  };
  // The trailing underscore keeps the type apart from the enumerator Year in the same scope.
  struct Year_ {
    const char* name;
    const char* archrok;
    bool archive;
    const char* folder;
  } years[] = {{"current year", "202501", false, "DANE/FK/2025/"},
               {"previous year", "202401", true, "DANE/FK/ARCH/202401/"},
               {"older archive year", "202201", true, "DANE/FK/ARCH/202201/"}};
  for (const auto& y : years) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(y.name) + ": " + c.opener);
      year(y.archrok, y.archive);
      // Runs after the year is set, so that the table is created in the folder where the opener
      // will look for it.
      if (*c.create) { ASSERT_TRUE(run(c.create)); }
      ASSERT_TRUE(run(c.opener)) << (alerts.empty() ? "" : alerts.back());
      // The expected folder does not depend on the year here. The branch ends with continue, so it
      // has to close the tables itself.
      if (c.place == Work) {
        // This process's own folder, never the current one.
        xbase::Area* a = xbase::workspace().find(c.alias);
        ASSERT_TRUE(a);
        EXPECT_EQ(fs::weakly_canonical(fs::path(a->path())).parent_path(), fs::canonical(workFolder()));
        EXPECT_TRUE(fs::exists(fs::path(workFolder()) / c.file));
        EXPECT_FALSE(fs::exists(dir.path() / "work" / c.file));
        xbase::workspace().closeAll();
        ERASECHECKED();
        continue;
      }
      // Only the current year keeps corrections in a subfolder: KORBO.DBF is expected in
      // DANE/FK/2025/KBO/, but for 202401 in DANE/FK/ARCH/202401/ itself. SetUp makes a KBO folder
      // in the archives too, so a table wrongly put there shows up as a wrong path.
      std::string expected = c.place == Year      ? y.folder
                             : c.place == YearKbo ? std::string(y.folder) + (y.archive ? "" : "KBO/")
                             : c.place == Current ? "DANE/FK/2025/"
                                                  : "DANE/PACZ/";
      EXPECT_EQ(folderOf(c.alias), expected);
      EXPECT_TRUE(fs::exists(dir.path() / expected / c.file));
      xbase::workspace().closeAll();
      ERASECHECKED();
    }
  }
  // The only questions: creating a missing table ("A" openers) and upgrading a
  // freshly created one to its template.
  for (const std::string& a : alerts)
    EXPECT_TRUE(a.rfind("Nieaktualna struktura zbioru", 0) == 0 || a.rfind("Stworzyć brakujący zbiór"_cp, 0) == 0)
        << a;
}

// When the file handles the year's tables need are not free, the tables open
// in other work areas are closed first (here in a child whose handle limit
// leaves no room beside the open chart of accounts).
TEST_F(Openers, ArchiveTablesMakeRoomForTheirHandles) {
  ASSERT_TRUE(run("CREATE_KSO()") && run("CREATE_OM()"));
  ASSERT_TRUE(run("ARCHOPEN(131)"));
  // The lowered limit and the closed work area stay in the forked child; the parent keeps its own
  // limit and tables.
  zux::testing::Child child({[] {
    std::size_t open = 0;
    // The walk holds a handle of its own, which is counted here and released after the loop.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++open;
    struct rlimit lim {};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    // The soft limit bounds handle numbers. With 10 handles numbered 0 to 9 the count is 11 and
    // the limit 13, which leaves the numbers 10 to 12 for new files.
    lim.rlim_cur = open + 2;
    if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) return false;
    // Success needs both halves: area 133 is open and area 131 has given up its handles.
    return ARCHOPENALL({133}, "") && xbase::workspace().used(133) && !xbase::workspace().used(131);
  }});
  EXPECT_TRUE(child.step());
  child.end();
  EXPECT_TRUE(xbase::workspace().used(131));
}

TEST_F(Openers, ReindexDeletesTheIndexFilesAndTheyAreBuiltAgain) {
  ASSERT_TRUE(CREATE_KSO());
  ASSERT_TRUE(OPENKSO());
  xbase::workspace().closeAll();
  fs::path kso = dir.path() / "DANE/FK/2025/KSO.NTX";
  ASSERT_TRUE(fs::exists(kso));
  auto before = fs::last_write_time(kso);
  // Setting the time back an hour makes a rebuild visible whatever the clock's resolution: an
  // untouched file stays 60 minutes behind, well below the limit of one minute used next.
  fs::last_write_time(kso, before - std::chrono::hours(1));
  ASSERT_TRUE(OPENKSO(true));
  EXPECT_GT(fs::last_write_time(kso), before - std::chrono::minutes(1));
  // The six orders of KSO are all there again.
  EXPECT_EQ(xbase::workspace().find("KSO")->orderCount(), 6);
  xbase::workspace().closeAll();
  // A folder that cannot lose its index file refuses the opening.
  fs::remove(kso);
  // A folder with something in it now has the index file's name. A plain delete fails on it even
  // for a user whom file permissions would not stop.
  fs::create_directories(kso / "x");
  EXPECT_FALSE(OPENKSO(true));
}

TEST_F(Openers, MissingCorrectionDocumentsAreReported) {
  // No creation routine has run, so the table is missing. The opener must return false after a
  // single message, without a second question.
  EXPECT_FALSE(OPENKORBO());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Brak dokumentów KBO."_cp);
}

TEST_F(Openers, PackageLinesGetTheirDatesJournalAndPositions) {
  ASSERT_TRUE(OPENRDZN());
  auto& ws = xbase::workspace();
  // AB is both the first record and the lowest code, so a fill that took either would not give the
  // DZA expected below.
  for (const char* j : {"AB ", "DZB", "DZA"}) {
    ASSERT_TRUE(ADDREC(false));
    ws.area().put("DZIENNIK", Value(j));
  }
  ws.closeAll();
  ASSERT_TRUE(OPENPACZ());
  xbase::Area* p = ws.find("PACZKA");
  ASSERT_NE(p, nullptr);
  eval::Date own = eval::makeDate(2025, 3, 5);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ADDREC(false));
    p->put("NRDOW", Value("D" + std::to_string(i)));
    // Only the middle line has a date of its own, which the fill must leave alone.
    if (i == 1) p->put("DATA_K", Value(own));
  }
  p->commit();
  ws.closeAll();
  // Called before both reopenings that expect a back-fill, here and in the posting lines test.
  ERASECHECKED();

  ASSERT_TRUE(OPENPACZ());
  p = ws.find("PACZKA");
  // Order 0 is the record order, which the expected rows follow.
  p->setOrder(0);
  // The year starts in 2025.01 and MEMMM is 03, so the period is March and its last day the 31st.
  eval::Date endOfPeriod = eval::makeDate(2025, 3, 31);
  struct Expected {
    eval::Date dataK;
    int nrPoz;
  } expected[] = {{endOfPeriod, 1}, {own, 2}, {endOfPeriod, 3}};
  int i = 0;
  for (p->goTop(); !p->eof(); p->skip(), ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p->get("DATA_K").date(), expected[i].dataK);
    EXPECT_EQ(p->get("DATA_DOW").date(), expected[i].dataK);
    EXPECT_EQ(p->get("DZIENNIK").text(), "DZA");
    EXPECT_EQ(p->get("NR_POZ").number(), expected[i].nrPoz);
    EXPECT_EQ(p->get("KOL_POZ").number(), 1);
  }
  // Without this count an empty table would pass, as the loop would check nothing.
  EXPECT_EQ(i, 3);
  // The fill writes to records, and must leave neither record locks nor a file lock behind.
  EXPECT_TRUE(p->lockedRecords().empty());
  EXPECT_FALSE(p->fileLocked());
}

TEST_F(Openers, PostingLinesOfOldFilesGetDatesInsideTheirPeriods) {
  // A fiscal year from April: period 1 is April 2024, 10 January 2025, 13 the close.
  eval::varSet("MEMMC", Value("202404"));
  eval::varSet("FKMC", Value("202404"));
  year("202404", false);
  ASSERT_TRUE(CREATE_OM());
  ASSERT_TRUE(OPENOM());
  auto& ws = xbase::workspace();
  xbase::Area* om = ws.find("OBRMC");
  eval::Date kept = eval::makeDate(2024, 6, 2);
  // Period 10 is nine months after April 2024, so January 2025. Period 13 has no month of its own
  // and takes the last day of the calendar year in which the fiscal year starts.
  struct Row {
    const char* mm;
    eval::Date given;
    eval::Date expected;
  } rows[] = {{"01", {}, eval::makeDate(2024, 4, 30)},
              {"10", {}, eval::makeDate(2025, 1, 31)},
              {"03", kept, kept},
              {"13", {}, eval::makeDate(2024, 12, 31)}};
  for (const Row& r : rows) {
    ASSERT_TRUE(ADDREC(false));
    om->put("MM", Value(r.mm));
    // A default Date is stored as a blank one, which marks the line as still to be filled.
    om->put("DATA_K", Value(r.given));
  }
  om->commit();
  ws.closeAll();
  ERASECHECKED();
  // The first record has no date: the whole table is filled when opened.
  ASSERT_TRUE(OPENOM());
  om = ws.find("OBRMC");
  om->setOrder(0);
  int i = 0;
  for (om->goTop(); !om->eof(); om->skip(), ++i) {
    SCOPED_TRACE(rows[i].mm);
    EXPECT_EQ(om->get("DATA_K").date(), rows[i].expected);
    // DATA_DOW was never written above, so it is filled from DATA_K even on the line whose date
    // was kept.
    EXPECT_EQ(om->get("DATA_DOW").date(), rows[i].expected);
  }
  EXPECT_EQ(i, 4);
}

// Checks the names only. OPENDOW_PK, OPENROBFK and OTWZB are not in the table of cases above, so
// this is their one check here.
TEST_F(Openers, OpenersAreReachableByName) {
  for (const char* n : {"OPENKSO", "OPENDEFP", "OPENSLOW", "OPENSDEF", "OPENSSPE", "OPENKOSZ", "OPENPLANB",
                        "OPENKONTAP", "OPENNOWEKONT", "OPENRDZN", "OPENROZL", "OPENOM", "OPENOR", "OPENKORBO",
                        "OPENDOW_KB", "OPENPACZ", "OPENDOW_PK", "OPENBLPOL", "OPENRMC", "OPENFROB", "OPENRRR",
                        "OPENROBFK", "OPENORR", "OPENGKSO", "OPENGROZ", "ARCHOPEN", "ARCHOPENALL", "OTWZB"})
    EXPECT_TRUE(eval::functionExists(n)) << n;
}

}  // namespace
}  // namespace zux::data

namespace zux::data {
namespace {

// Has no fixture, so it clears the variables itself before and after. Period 10 of a year from
// 2024.04 is January 2025, hence 2025/01 in every text; only the mark and the label vary.
TEST(FramePeriod, BookingPeriodAndKindOfYear) {
  eval::clearVariables();
  eval::varSet("MEMMC", eval::Value("202404"));
  eval::varSet("MEMMM", eval::Value("10"));
  struct Case {
    bool archive, final, par;
    std::string text;
  } cases[] = {{false, false, false, "2025/01 (bieżący)"_cp},
               {false, true, false, "2025/01 *(bieżący)"_cp},
               {true, false, false, "2025/01 (archiw.)"},
               {true, false, true, "2025/01"}};
  for (const auto& c : cases) {
    eval::varSet("FKARCHIWUM", eval::Value(c.archive));
    eval::varSet("MEMM14", eval::Value(c.final));
    // PAR drops the label even for an archive year. In the other cases it is released rather than
    // set to false, so they run with the variable absent.
    if (c.par) eval::varSet("PAR", eval::Value(true));
    else eval::releaseVar("PAR");
    EXPECT_EQ(framePeriodText(), c.text);
  }
  eval::clearVariables();
}

}  // namespace
}  // namespace zux::data
