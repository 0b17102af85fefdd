// The layer's functions as the rest of the system reaches them: through the
// global variables and the evaluator, on files under a temporary root, with the
// alert box answered by the test.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/open.hpp"
#include "data/functions.hpp"
#include "data/periods.hpp"
#include "data/structures.hpp"
#include "data/workdir.hpp"
#include "data/widths.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "render.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"

namespace zux::data {
namespace {

using eval::Args;
using eval::Value;
namespace fs = std::filesystem;
using namespace zux::literals;

// Sets up the variables, records alerts and answers them, and keeps the files
// under a temporary root; everything is undone afterwards.
class Services : public ::testing::Test {
 protected:
  // The old working directory is saved before the switch into work, because TearDown has to go
  // back to it. From here on a bare name such as ROBFK.DBF lands in work, while a name with a
  // folder is found under the root.
  void SetUp() override {
    os::setRoot(dir.str());
    oldCwd = fs::current_path();
    fs::create_directories(dir.path() / "work");
    fs::current_path(dir.path() / "work");
    registerDataFunctions();
    installOpenService();
    // Each box is recorded by its text and answered at once with the current value of answer, so a
    // test must set answer before the call that asks. The button captions are not recorded.
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      alerts.push_back(text);
      return answer;
    };
    // A class outside these three gets nullopt, which the tests see as an empty folder:
    // SETARCH("05_WAL") and the prepared entry 120 both give an empty text.
    frontend.onClassFolder = [](std::string_view cls) -> std::optional<std::string> {
      if (cls == "01_BA1") return "\\DANE\\BA1\\";
      if (cls == "01_DO1") return "\\DANE\\DO1\\";
      if (cls == "09_FIN") return "\\DANE\\ARCH\\";
      return std::nullopt;
    };
    setFrontend(&frontend);
    for (const char* d : {"DANE/BA1", "DANE/DO1", "DANE/ARCH", "P", "Q"}) fs::create_directories(dir.path() / d);
    // These variables are global and outlive the fixture, so a MEMK3 or ARCHIWUM left by one test
    // would steer the next. PODZ_K, for one, takes its defaults when no split is set.
    for (const char* v : {"MEMMC", "MEMMM", "ARCHROK", "FKMC", "FKARCHIWUM", "ARCHIWUM", "NAZWADBF", "AZB",
                          "FL_ZMIANY", "DIR_KSO", "FORMKON", "MEMK1", "MEMK2", "MEMK3", "MEMK4", "MEMK5"}) {
      eval::releaseVar(v);
    }
    // A zero width makes a builder that needs it return an empty structure, and the creation
    // routine then fails. Tests of that case start from these values and set a single width to 0.
    Widths w;
    w[Width::D] = 10;
    w[Width::F] = 14;
    w[Width::DOST] = 14;
    w[Width::K] = 13;
    w[Width::K4] = 13;
    w[Width::K5] = 13;
    w[Width::KD] = 5;
    w[Width::DA] = 40;
    w[Width::N] = 40;
    w[Width::T] = 30;
    w[Width::W] = 17;
    w[Width::GR] = 2;
    w[Width::ST] = 1;
    w[Width::RM] = 6;
    w[Width::MM] = 2;
    w[Width::TS] = 1;
    setWidthVariables(w);
  }
  // Tables are closed and the working directory is left while the temporary tree still exists,
  // since dir is destroyed after this method. The frontend is detached because it is a member and
  // would leave a dangling pointer.
  void TearDown() override {
    xbase::workspace().closeAll();
    setFrontend(nullptr);
    fs::current_path(oldCwd);
    os::setRoot("");
  }

  // Looks the function up by name, so an unregistered one fails here. The arguments live in a
  // local Args and changes to them are lost on return; a test of a by-reference argument has to
  // build its own Args with pushRef.
  Value call(const char* name, std::vector<Value> args = {}) {
    Args a(std::move(args));
    return eval::callFunction(name, a);
  }

  // A file as the data set names it ("\\P\\PACZKA.DBF"; a bare name is in the
  // current folder).
  fs::path real(const std::string& file) const { return dataFilePath(file); }
  // A file that is there, but is no table.
  void place(const std::string& file) const { std::ofstream(real(file)) << "x"; }
  // A name that cannot be deleted: a folder holding a file.
  void undeletable(const std::string& file) const {
    // A plain delete fails on a folder that is not empty, whatever rights the test runs with. The
    // name must be free first: over a regular file the folder cannot be created, hence the calls
    // to deletable before this one.
    fs::create_directories(real(file));
    std::ofstream(real(file) / "x") << "x";
  }
  // Removes a placed file as well as the folder made by undeletable with its content; a name that
  // does not exist is no error.
  void deletable(const std::string& file) const { fs::remove_all(real(file)); }
  // The structure of a table the routines created.
  std::optional<Structure> tableAt(const std::string& file) const {
    // A file of at most one byte counts as no table, which tells the "x" written by place from a
    // table really created. The separate workspace keeps this look at the file out of the areas
    // the tested routines use.
    std::error_code ec;
    if (!fs::is_regular_file(real(file), ec) || fs::file_size(real(file), ec) <= 1) return std::nullopt;
    xbase::Workspace ws;
    return ws.use(real(file).string(), {.share = xbase::Share::Shared}).structure();
  }
  // The tables created anywhere under the root.
  std::vector<std::string> tables() const {
    // Placed files of one byte are left out here too, so an empty list means that nothing was
    // created or replaced. Both spellings of the extension count, because CREATE_BLPOL with a name
    // of its own writes BL7.dbf.
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      std::string name = e.path().filename().string();
      std::error_code ec;
      if (e.is_regular_file() && fs::file_size(e.path(), ec) > 1 && name.size() > 4 &&
          (name.substr(name.size() - 4) == ".DBF" || name.substr(name.size() - 4) == ".dbf"))
        out.push_back(fs::relative(e.path(), dir.path()).string());
    }
    return out;
  }

  zux::testing::TempDir dir;
  fs::path oldCwd;
  zux::testing::TestFrontend<> frontend;
  std::vector<std::string> alerts;
  // Number of the button pressed, counted from 1: in the yes/no question 1 is "Tak" and 2 is
  // "Nie".
  int answer = 0;
};

// With a fiscal year starting in April 2024, April is month 1, so March 2025 is 12 and February
// 2025 is 11. March 2024 gives 0 without a word; one month earlier gives -1 and the alert.
// Backwards, month 10 is January 2025, while 13 stays with the starting period as "2024/04/13".
TEST_F(Services, PeriodFunctionsReadTheFiscalStart) {
  eval::varSet("MEMMC", Value("202404"));
  EXPECT_EQ(call("MCFIN", {Value("2025.03")}).number(), 12);
  EXPECT_EQ(call("MCFIN", {Value("2024.03")}).number(), 0);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(call("MCFIN", {Value("2024.02")}).number(), -1);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Błędnie ustawiony miesiąc księgowy.;Miesiąc księgowy jest wcześniejszy od początku roku księgowego."_cp);
  EXPECT_EQ(call("MCNUMPRAWD", {Value("13")}).text(), "2024/04/13");
  EXPECT_EQ(call("MCNUMPRAWD", {Value(10)}).text(), "2025/01");
  EXPECT_EQ(call("MCPRAWD", {Value(10)}).text(), "styczeń/2025"_cp);
  EXPECT_EQ(call("STRMCFIN", {Value(7)}).text(), "07");
  EXPECT_EQ(call("D2MM", {Value(eval::makeDate(2025, 2, 14)), Value(true)}).text(), "11");
  EXPECT_EQ(call("D2MM", {Value(eval::makeDate(2024, 4, 1)), Value(false)}).number(), 1);
  EXPECT_EQ(call("MC13", {Value("202404")}).text(), "2024/13");
  EXPECT_EQ(call("MC13").text(), "2024/13");
}

// pushRef hands over the address of ym, so the new value shows up in the caller. March is the
// twelfth month counted from April, hence 202503 becomes 202512.
TEST_F(Services, TranMcChangesTheCallersVariable) {
  eval::varSet("MEMMC", Value("202404"));
  Value ym("202503");
  Args a;
  a.pushRef(&ym);
  EXPECT_TRUE(eval::callFunction("TRAN_MC", a).logical());
  EXPECT_EQ(ym.text(), "202512");
}

// With FKARCHIWUM false a class gives its own folder, except 09_FIN, which already gets the
// ARCHROK year appended. With it true 01_BA1 moves to that archive folder as well. ARCHROK 202301
// differs from FKMC 202401, so ROK reports an archive year and sets ARCHIWUM.
TEST_F(Services, ArchiveYearFolders) {
  eval::varSet("ARCHROK", Value("202301"));
  eval::varSet("FKMC", Value("202401"));
  eval::varSet("FKARCHIWUM", Value(false));
  EXPECT_EQ(SETARCH("01_BA1"), "\\DANE\\BA1\\");
  EXPECT_EQ(SETARCH("09_FIN"), "\\DANE\\ARCH\\202301\\");
  EXPECT_EQ(SETARCH("05_WAL"), "");
  eval::varSet("FKARCHIWUM", Value(true));
  EXPECT_EQ(SETARCH("01_BA1"), "\\DANE\\ARCH\\202301\\");
  EXPECT_TRUE(SPRARCH());
  EXPECT_TRUE(call("ROK").logical());
  EXPECT_TRUE(eval::varGet("ARCHIWUM").logical());
}

// The caption takes 14 columns from column 6 of row 2. Both texts fill that width, the shorter one
// with blanks, so the second replaces the first without leftovers.
TEST_F(Services, YearKindOnTheFrame) {
  console::openHeadless(25, 80);
  eval::varSet("ARCHROK", Value("202401"));
  eval::varSet("FKMC", Value("202401"));
  EXPECT_FALSE(call("ROK", {Value(true)}).logical());  // with an argument: nothing written
  EXPECT_EQ(console::screenRow(2).substr(6, 14), std::string(14, ' '));
  EXPECT_FALSE(call("ROK").logical());
  EXPECT_EQ(console::screenRow(2).substr(6, 14), "  ROK BIEŻĄCY "_cp);
  eval::varSet("ARCHROK", Value("202301"));
  EXPECT_TRUE(call("ROK").logical());
  EXPECT_EQ(console::screenRow(2).substr(6, 14), "ROK ARCHIWALNY");
  EXPECT_TRUE(eval::varGet("ARCHIWUM").logical());
  console::closeConsole();
}

TEST_F(Services, CatalogueThroughTheVariables) {
  // The trailing blanks must not reach the file name: the result is BILANS.RIF.
  eval::varSet("NAZWADBF", Value("BILANS  "));
  eval::varSet("AZB", Value(123));  // not text: "FILE"
  EXPECT_EQ(TAVOFILE(140)->dbf, "BILANS.RIF");
  EXPECT_EQ(TAVOFILE(141)->dbf, "FILE.ALG");
  EXPECT_EQ(TAVONTX(999), std::vector<std::string>{});
  EXPECT_EQ(TAVONTX(118), std::vector<std::string>{"GROSZKSO.NTX"});
  EXPECT_EQ(TAVOCLASS(131), "01_BA1");
  EXPECT_FALSE(TAVOCLASS(8));
  EXPECT_FALSE(TAVODBT(131));  // a table without memos: NIL
  EXPECT_TRUE(eval::evaluate("TAVODBT(131) == NIL").logical());

  // DIR_KSO has a value here, yet entry 131 still gets the folder of its class 01_BA1.
  eval::varSet("DIR_KSO", Value("\\X\\"));
  EXPECT_EQ(TAVOPREPARE(TAVOFILE(131))->folder, "\\DANE\\BA1\\");
  EXPECT_EQ(TAVOPREPARE(TAVOFILE(120))->folder, "");  // class 01_RA1 not in the data set
  EXPECT_EQ(TAVOPREPARE(TAVOFILE(121))->folder, ".\\");

  // The evaluator sees an entry as an array; items counts from 0, so 1 is the alias and 2 the
  // folder. TAVOPREPARE upper-cases the alias it is given, obr2 to OBR2, and fills in the folder
  // of the class.
  Value v = call("TAVOFILE", {Value(133)});
  ASSERT_TRUE(v.isArray());
  EXPECT_EQ(v.array()->items[1].text(), "OBRMC");
  EXPECT_TRUE(call("TAVOFILE", {Value(127)}).isNil());
  Value prepared = call("TAVOPREPARE", {v, Value("obr2")});
  EXPECT_EQ(prepared.array()->items[1].text(), "OBR2");
  EXPECT_EQ(prepared.array()->items[2].text(), "\\DANE\\BA1\\");
  Value adhoc = call("TAVOFILE", {Value(502), Value("DOWOD"), Value("\\P\\"), Value("DOW_PK.DBF")});
  EXPECT_EQ(adhoc.array()->items[2].text(), "\\P\\");
  EXPECT_EQ(call("SSS", {Value(12)}).text(), "    12");
  EXPECT_EQ(eval::evaluate("SSS(7)+\"|\"").text(), "     7|");
}

// The dictionary maps a table number to a work area and back. An area without an entry, such as 8,
// scans back as itself. Table 131 takes its name from the catalogue, while 500 keeps the
// LOCKS2.DBF it was given.
TEST_F(Services, DynamicWorkAreaDictionary) {
  SELDICTINIT();
  EXPECT_FALSE(GETOPENMODE(true));
  SELDICTPUT(131, 7);
  SELDICTPUT(500, 9, "LOCKS2.DBF");
  EXPECT_EQ(SELDICTSCAN(131), 7);
  EXPECT_EQ(SELDICTSTATSCAN(7), 131);
  EXPECT_EQ(SELDICTSTATSCAN(8), 8);
  EXPECT_EQ(SELDICTTBLSCAN(7), "KSO.DBF");
  EXPECT_EQ(SELDICTTBLSCAN(9), "LOCKS2.DBF");
  EXPECT_EQ(TAVODBF(7), "KSO.DBF");
  SELDICTREMOVE(131);
  EXPECT_FALSE(SELDICTSCAN(131));
  SELDICTINIT();
  EXPECT_FALSE(SELDICTSCAN(500));
  // GETOPENMODE returns the mode in force before the call: the first call gave false and set true,
  // this one gives that true and sets false again for later tests.
  EXPECT_TRUE(GETOPENMODE(false));
}

TEST_F(Services, WidthsAndTheAccountSplit) {
  // The template as installed: built from widths and completed by the open
  // service (which gives the amounts and the delivery number the catalogue's widths).
  Widths w = currentWidths();
  // The template's structure is built from the widths, so those still at zero get 5 as a filler
  // before FKWZOR.DBF is created.
  for (int i = 0; i < kWidthCount; ++i)
    if (w[static_cast<Width>(i)] == 0) w[static_cast<Width>(i)] = 5;
  w[Width::K] = 6;
  setWidthVariables(w);
  fs::create_directories(dir.path() / "DANE" / "FIN");
  xbase::Workspace::create((dir.path() / "DANE" / "FIN" / "FKWZOR.DBF").string(), fkwzorStructure(w));
  ASSERT_TRUE(TAVOOPEN(125, {}, "P", nullptr, std::string("\\DANE\\FIN\\")));
  TAVOCLOSE(125);
  // The widths are cleared so that the values checked below can come only from the table LOAD_DL_X
  // reads, not from SetUp.
  setWidthVariables(Widths{});
  EXPECT_FALSE(LOAD_DL_X(true, "\\ELSEWHERE\\"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].substr(0, 12), "Brak zbioru:");
  alerts.clear();
  EXPECT_TRUE(LOAD_DL_X(true, "\\DANE\\FIN\\"));
  TAVOCLOSE(125);
  EXPECT_EQ(dlK(), 6);
  EXPECT_EQ(dlW(), 17);
  EXPECT_EQ(dlGr(), 2);
  EXPECT_EQ(dlDost(), 14);
  EXPECT_EQ(dlD(), 10);
  // The builders refuse what needs a missing width.
  w = currentWidths();
  // KSO needs the width N and NOWEKONT does not, so one zero stops the first builder and leaves
  // the second working.
  w[Width::N] = 0;
  setWidthVariables(w);
  EXPECT_TRUE(STRUC_KSO().empty());
  EXPECT_FALSE(STRUC_NOWEKONT().empty());

  // With K at 6 the default split ends at 6 and the account picture is six nines.
  EXPECT_TRUE(PODZ_K());  // no split set: defaults
  EXPECT_EQ(eval::varGet("FORMKON").text(), "999999");
  EXPECT_EQ(eval::varGet("MEMK3").number(), 6);
  EXPECT_TRUE(alerts.empty());
  // The split 3 5 5 6 6 is refused with an alert, which prints each level three columns wide, and
  // the defaults return: MEMK3 goes from 5 back to 6.
  eval::varSet("MEMK1", Value(3));
  eval::varSet("MEMK2", Value(5));
  eval::varSet("MEMK3", Value(5));
  eval::varSet("MEMK4", Value(6));
  eval::varSet("MEMK5", Value(6));
  PODZ_K();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Bledny podzial konta  3  5  5  6  6");
  EXPECT_EQ(eval::varGet("MEMK3").number(), 6);
}

// Every creation routine creates its table with its structure in its folder.
TEST_F(Services, CreationRoutines) {
  // Outside the archive the folders come from the classes, which the expected paths below rely on.
  eval::varSet("FKARCHIWUM", Value(false));
  struct Row {
    const char* routine;
    std::vector<Value> args;
    std::string file;
    Structure structure;
  } rows[] = {
      // Posting's work tables: this process's own.
      {"CREATE_RMC", {Value(true)}, workFile("ROBMC.DBF"), STRUC_RMC(true)},
      {"CREATE_FROB", {}, workFile("FROB.DBF"), STRUC_FROB()},
      {"CREATE_RRR", {}, workFile("RRR.DBF"), STRUC_RRR()},
      {"CREATE_ROBFK", {}, "ROBFK.DBF", STRUC_ROBFK()},
      {"CREATE_NOWEKONT", {}, "\\DANE\\BA1\\NOWEKONT.DBF", STRUC_NOWEKONT()},
      {"CREATE_KONP", {}, "\\DANE\\BA1\\KONTAP.DBF", STRUC_KONP()},
      {"CREATE_KODY", {}, "\\DANE\\BA1\\KODY.DBF", STRUC_KODY()},
      {"CREATE_KOSZ", {}, "\\DANE\\BA1\\KOSZTY.DBF", STRUC_KOSZ()},
      {"CREATE_KSO", {}, "\\DANE\\BA1\\KSO.DBF", STRUC_KSO()},
      {"CREATE_OM", {}, "\\DANE\\BA1\\OBRMC.DBF", STRUC_OM()},
      {"CREATE_OR", {}, "\\DANE\\BA1\\OBRROCZ.DBF", STRUC_OR()},
      {"CREATE_ROZL", {}, "\\DANE\\BA1\\ROZLICZ.DBF", STRUC_ROZL()},
      {"CREATE_DEFP", {}, "\\DANE\\BA1\\DEFPLK.DBF", STRUC_DEFP()},
      {"CREATE_SLOW", {}, "\\DANE\\BA1\\SLOWNIKI.DBF", STRUC_SLOW()},
      {"CREATE_FS", {}, "\\DANE\\BA1\\SLOWDEF.DBF", STRUC_SDEF()},
      {"CREATE_SS", {}, "\\DANE\\BA1\\SLOWSPEC.DBF", STRUC_SSPE()},
      {"CREATE_KORBO", {}, "\\DANE\\DO1\\KORBO.DBF", STRUC_KORBO(false)},
      {"CREATE_KBODOW", {}, "\\DANE\\DO1\\DOW_KBO.DBF", STRUC_KBODOW()},
      {"CREATE_PKDOW", {Value("\\P\\")}, "\\P\\DOW_PK.DBF", STRUC_PKDOW()},
      {"CREATE_BLPOL", {Value("\\P\\")}, "\\P\\BLPOL.DBF", STRUC_BLPOL()},
      {"CREATE_BLPOL", {Value("\\P\\"), Value("BL7")}, "\\P\\BL7.dbf", STRUC_BLPOL()},
      {"CREATE_PACZ", {Value("\\P\\")}, "\\P\\PACZKA.DBF", STRUC_PACZ(false)},
  };
  // An empty expected structure would mean that a width is missing in SetUp, so it is ruled out
  // first. The structures are compared as text, so a failure shows the differing field. A failed
  // ASSERT ends the whole test, and the trace names the routine reached.
  for (auto& r : rows) {
    SCOPED_TRACE(r.routine);
    ASSERT_FALSE(r.structure.empty());
    EXPECT_TRUE(call(r.routine, r.args).logical());
    std::optional<Structure> made = tableAt(r.file);
    ASSERT_TRUE(made);
    EXPECT_EQ(test::render(*made), test::render(r.structure));
  }
  EXPECT_TRUE(alerts.empty());
}

// OM and ROZL need the width DOST and must leave no file behind. The other five do without it, and
// KONTAP, NOWEKONT and ROBFK are the three tables found under the root.
TEST_F(Services, NoTableWithAZeroWidth) {
  Widths w = currentWidths();
  w[Width::DOST] = 0;
  setWidthVariables(w);
  EXPECT_FALSE(CREATE_OM());
  EXPECT_FALSE(CREATE_ROZL());
  EXPECT_TRUE(CREATE_KONP());
  EXPECT_TRUE(CREATE_NOWEKONT());
  EXPECT_TRUE(CREATE_FROB());
  EXPECT_TRUE(CREATE_RRR());
  EXPECT_TRUE(CREATE_ROBFK());
  // FROB and RRR are posting's work tables, in this process's own folder.
  EXPECT_EQ(tables().size(), 3u);
  EXPECT_TRUE(tableAt(workFile("FROB.DBF")));
  EXPECT_TRUE(tableAt(workFile("RRR.DBF")));
}

TEST_F(Services, AnExistingPackageIsNeverOverwritten) {
  place("\\P\\PACZKA.DBF");
  EXPECT_FALSE(CREATE_PACZ("\\P\\"));
  EXPECT_TRUE(tables().empty());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Paczka \\P\\PACZKA.DBF istnieje.;Prawdopodobnie ktoś pracuje na tej paczce"_cp);

  alerts.clear();
  const std::vector<std::string> old{"\\Q\\PACZKA.NTX", "\\Q\\PACZKA1.NTX", "\\Q\\PACZKA2.NTX", "\\Q\\PACZKA3.NTX",
                                     "\\Q\\PACZKA.MEM"};
  for (const std::string& f : old) place(f);
  // One of the five old companions cannot be deleted, and that alone must stop the package from
  // being created.
  deletable("\\Q\\PACZKA2.NTX");
  undeletable("\\Q\\PACZKA2.NTX");
  EXPECT_FALSE(CREATE_PACZ("\\Q\\"));
  EXPECT_TRUE(tables().empty());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0],
            "Próba skasowania starych zbiorów indeksowych; dla zbioru \\Q\\PACZKA.DBF nie powiodła się!; Paczka nie została utworzona."_cp);

  // The blocked name becomes a plain file again, so this run can delete the old indexes and the
  // MEM file and then create the table.
  deletable("\\Q\\PACZKA2.NTX");
  place("\\Q\\PACZKA2.NTX");
  alerts.clear();
  EXPECT_TRUE(CREATE_PACZ("\\Q\\"));
  for (const std::string& f : old) EXPECT_FALSE(fs::exists(real(f))) << f;
  EXPECT_TRUE(tableAt("\\Q\\PACZKA.DBF"));
}

TEST_F(Services, PackageDocumentHeadersAskBeforeReplacing) {
  place("\\P\\DOW_PK.DBF");
  answer = 2;  // "Nie"
  EXPECT_FALSE(CREATE_PKDOW("\\P\\"));
  EXPECT_TRUE(eval::varGet("FL_ZMIANY").logical());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Zbiór roboczy \\P\\DOW_PK.DBF istnieje.;Skasować go ?"_cp);
  EXPECT_TRUE(tables().empty());

  // The flag is reset because the first refusal set it; otherwise the check after the second one
  // would prove nothing.
  eval::varSet("FL_ZMIANY", Value(false));
  answer = 1;  // "Tak"
  deletable("\\P\\DOW_PK.DBF");
  undeletable("\\P\\DOW_PK.DBF");
  EXPECT_FALSE(CREATE_PKDOW("\\P\\"));
  // The question comes before this message, so the last alert is the one to compare.
  EXPECT_EQ(alerts.back(), "Zbioru roboczego \\P\\DOW_PK.DBF nie można usunąć."_cp);
  EXPECT_TRUE(eval::varGet("FL_ZMIANY").logical());

  deletable("\\P\\DOW_PK.DBF");
  place("\\P\\DOW_PK.DBF");
  EXPECT_TRUE(CREATE_PKDOW("\\P\\"));
  EXPECT_TRUE(tableAt("\\P\\DOW_PK.DBF"));
}

// Every fill rule of the catalogue is a text the evaluator compiles and whose
// functions exist.
TEST_F(Services, FillRulesCompile) {
  // Numbers without an entry are skipped. Compiling does not run a rule, so the function before
  // the first bracket is looked up separately; functions nested deeper are not, and rules starting
  // with IIF( are left out of the lookup.
  for (int n = 1; n <= 600; ++n) {
    auto e = TAVOFILE(n);
    if (!e) continue;
    for (const auto& f : e->fields) {
      if (f.fill.empty()) continue;
      EXPECT_NO_THROW(eval::compile(f.fill)) << n << " " << f.name;
      auto open = f.fill.find('(');
      if (open != std::string::npos && f.fill.compare(0, 4, "IIF(") != 0) {
        EXPECT_TRUE(eval::functionExists(f.fill.substr(0, open))) << f.fill;
      }
    }
  }
  EXPECT_EQ(eval::evaluate("WST_DATA(LEFT(\"991231 faktura\",6))").date(), eval::makeDate(1999, 12, 31));
}

// 2024 is a leap year, so February ends on the 29th. Period 13 falls on the last day of December,
// and an empty period gives an empty date.
TEST_F(Services, SettlementDateFill) {
  EXPECT_EQ(call("ROZL_DATA_K", {Value("202402")}).date(), eval::makeDate(2024, 2, 29));
  EXPECT_EQ(call("ROZL_DATA_K", {Value("202313")}).date(), eval::makeDate(2023, 12, 31));
  EXPECT_TRUE(call("ROZL_DATA_K", {Value("")}).date().empty());
}

TEST_F(Services, TrialPostingFolderCheck) {
  eval::varSet("FKARCHIWUM", Value(false));
  eval::varSet("MEMMM", Value("05"));
  const std::string folder = "\\DANE\\BA1\\PROBA\\";
  fs::create_directories(real(folder));
  // The four tables are not enough: without PRO.MEM the check still fails, and it passes below
  // once that file is written.
  for (const char* f : {"KSO.DBF", "OBRMC.DBF", "KOSZTY.DBF", "RDZIENN.DBF"}) place(folder + f);
  EXPECT_FALSE(PROBAOK());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Brak zbiorów wymaganych podczas obsługi próbnego księgowania.;"_cp +
                       "Proszę wykonać funkcję \"Rozpoczęcie próbnego księgowania\"."_cp);

  // PRO.MEM written by the trial posting.
  std::string mem = real(folder + "PRO.MEM").string();
  for (const char* period : {"05", "04"}) {
    eval::varSet("PROMM", Value(period));
    ASSERT_TRUE(eval::saveMem(mem, "PROMM"));
    // With the variable gone, PROBAOK has to take the period from the file. 05 equals MEMMM and
    // passes silently; 04 differs and raises one question.
    eval::releaseVar("PROMM");
    alerts.clear();
    answer = 2;  // "Kontynuacja"
    EXPECT_TRUE(PROBAOK()) << period;
    EXPECT_EQ(alerts.size(), std::string(period) == "05" ? 0u : 1u);
  }
  // PRO.MEM still holds 04 from the last round, so the question comes again.
  answer = 1;  // "Rezygnacja"
  EXPECT_FALSE(PROBAOK());
}

}  // namespace
}  // namespace zux::data
