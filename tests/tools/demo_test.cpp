// The demo installation built in a fresh root: the administrator, the firm and
// its data set with folder classes, the width template and the year's settings;
// and the refusal to build over an existing installation.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/open.hpp"
#include "data/widths.hpp"
#include "demo_install.hpp"
#include "output/printers.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "statutory/jpk_header.hpp"
#include "support/temp_dir.hpp"
#include "ui/alert.hpp"

using namespace zux;
using eval::Value;

namespace {

class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    eval::clearVariables();
    os::setRoot(dir.str());
    data::ERASECHECKED();  // the tables an earlier test's root had checked are not these
    tools::setUpForDemo();
    session::setHashIterations(10);
  }
  void TearDown() override {
    xbase::workspace().closeAll();
    os::setRoot("");
    console::closeConsole();
  }
  // Every record of a table as {field: value} through the table engine.
  std::vector<std::map<std::string, Value>> records(const std::string& file) {
    xbase::Workspace& ws = xbase::workspace();
    ws.select(0);
    xbase::Area& a = ws.use(os::findNoCase(dir.str() + "/" + file));
    std::vector<std::map<std::string, Value>> out;
    xbase::Structure s = a.structure();
    for (uint32_t r = 1; r <= a.recCount(); ++r) {
      a.goTo(r);
      std::map<std::string, Value> rec;
      for (const auto& f : s) rec[f.name] = a.get(f.name);
      out.push_back(rec);
    }
    ws.close();
    return out;
  }
  zux::testing::TempDir dir;
};

std::string trimmed(const Value& v) {
  std::string s = v.text();
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(Demo, BuildsTheAdministratorTheDataSetTheTemplateAndTheSettings) {
  tools::DemoResult r = tools::createDemoInstallation(2026);
  ASSERT_TRUE(r.ok) << r.message;

  // The administrator, and a second user with the lowest level of the finance
  // module (the fourth digit) and no access to the other systems.
  auto users = records("RV/INSTAL/UZYTK.DBF");
  ASSERT_EQ(users.size(), 2u);
  const struct {
    const char *number, *ident;
    std::string rights;
  } expected[] = {{" 0", "ADMIN", std::string(20, '0')}, {" 1", "OPERATOR", "6665" + std::string(16, '6')}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(users[i]["NR_UZYTK"].text(), expected[i].number);
    EXPECT_EQ(trimmed(users[i]["IDENT"]), expected[i].ident);
    EXPECT_EQ(trimmed(users[i]["UPR"]), expected[i].rights);
    EXPECT_TRUE(ui::CHOOSED(users[i]["SETS"].text(), Value(1)));
    EXPECT_TRUE(ui::CHOOSED(users[i]["GROUPS"].text(), Value(1)));
    EXPECT_TRUE(users[i]["AKTYWNY"].logical());
    EXPECT_TRUE(session::isEmptyPassword(users[i]["HASLO"].number(), expected[i].number));
  }

  auto sets = records("RV/INSTAL/SETHEADS.DBF");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(trimmed(sets[0]["NAME"]), "Finanse 2026");
  EXPECT_EQ(trimmed(sets[0]["SETGROUP"]), "DEMO");
  auto groups = records("RV/INSTAL/SETGROUP.DBF");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["GROUP"].number(), 1);

  // Every class of the set has its item and an existing folder.
  auto classes = records("RV/INSTAL/SETCLASS.DBF");
  auto items = records("RV/INSTAL/SETITEMS.DBF");
  ASSERT_EQ(classes.size(), items.size());
  std::map<std::string, std::string> folders;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(items[i]["CLASS"].number(), classes[i]["CLASS"].number());
    EXPECT_EQ(items[i]["TYPE"].text(), classes[i]["TYPE"].text());
    folders[classes[i]["TYPE"].text()] = trimmed(classes[i]["PATH"]);
    EXPECT_TRUE(std::filesystem::is_directory(*os::mapPath(trimmed(classes[i]["PATH"])))) << trimmed(classes[i]["PATH"]);
  }
  for (const char* cls : {"00_FIN", "01_BA1", "01_DO1", "01_RA1", "01_RA5", "05_WAL", "09_FIN"})
    EXPECT_TRUE(folders.count(cls)) << cls;

  // The width template in the settings folder.
  std::string fin = *os::mapPath(folders["00_FIN"]);
  xbase::workspace().select(0);
  data::Widths w = data::widthsFromStructure(xbase::workspace().use(os::findNoCase(fin + "FKWZOR.DBF")).structure());
  xbase::workspace().close();
  EXPECT_EQ(w[data::Width::K], 13);
  EXPECT_EQ(w[data::Width::N], 40);
  EXPECT_EQ(w[data::Width::D], 10);
  EXPECT_EQ(w[data::Width::F], 14);
  EXPECT_EQ(w[data::Width::W], 17);
  EXPECT_EQ(w[data::Width::GR], 2);

  // The settings of a fiscal year starting in January.
  eval::clearVariables();
  ASSERT_TRUE(eval::restoreMem(os::findNoCase(fin + "FKMEM.MEM")));
  EXPECT_EQ(eval::varGet("MEMMC").text(), "202601");
  EXPECT_EQ(eval::varGet("MEMMM").text(), "01");
  ASSERT_TRUE(eval::restoreMem(os::findNoCase(fin + "FKMEM2.MEM")));
  EXPECT_EQ(eval::varGet("CHK_MC").text(), "202601");
}

// The firm's record holds what an audit file takes from it, in the forms the
// schema accepts, and the folder of the files is there.
TEST_F(Demo, TheFirmsRecordIsCompleteForTheAuditFiles) {
  ASSERT_TRUE(tools::createDemoInstallation(2026).ok);
  auto groups = records("RV/INSTAL/SETGROUP.DBF");
  ASSERT_EQ(groups.size(), 1u);
  auto& g = groups[0];
  EXPECT_EQ(statutory::nipProblem(trimmed(g["NIP"])), "");
  EXPECT_EQ(statutory::regonProblem(trimmed(g["REGON"])), "");
  EXPECT_FALSE(trimmed(g["REGON"]).empty());
  EXPECT_EQ(statutory::taxOfficeProblem(trimmed(g["KODUS"])), "");
  const struct {
    const char* field;
    int most;
  } address[] = {{"NAZWA1", 240}, {"WOJ", 36}, {"POWIAT", 36}, {"GMINA", 36}, {"ULICA1", 65}, {"NRDOMU", 9},
                 {"MIASTO", 56}, {"KOD_POCZ", 8}, {"POCZTA", 56}};
  for (const auto& a : address) {
    EXPECT_FALSE(trimmed(g[a.field]).empty()) << a.field;
    EXPECT_EQ(statutory::lengthProblem(trimmed(g[a.field]), a.most), "") << a.field;
  }
  EXPECT_TRUE(std::filesystem::is_directory(*os::mapPath(trimmed(g["PATHJPK"])))) << trimmed(g["PATHJPK"]);
}

// The demo's printer goes to the user's store with its driver beside the users
// table; a user who has printers of his own keeps them.
TEST_F(Demo, DefinesTheDefaultPrinterUnlessTheUserHasPrinters) {
  ASSERT_TRUE(tools::createDemoInstallation(2026).ok);
  os::registry::setRoot((dir.path() / "registry").string());
  os::ScopeGuard back([] { os::registry::setRoot(""); });
  auto stored = [] {
    session::INITVALPRMS("");
    Value v = session::GETPARVAL("PRINTERS");
    std::vector<output::PrinterDef> out;
    if (v.isArray())
      for (const Value& e : v.array()->items) out.push_back(output::definitionFrom(e));
    return out;
  };

  ASSERT_TRUE(tools::defineDemoPrinter().ok);
  std::vector<output::PrinterDef> defs = stored();
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].name, "Drukarka wirtualna");
  EXPECT_EQ(defs[0].type, output::PRN_DOT);
  EXPECT_TRUE(defs[0].isDefault);
  auto codes = output::driverCodes(
      output::parseDriverFile(*os::readWholeFile(os::findNoCase(dir.str() + "/RV/INSTAL/PRINTERS.CFG"))),
      defs[0].driver);
  ASSERT_TRUE(codes) << defs[0].driver;
  EXPECT_EQ(codes->values[5], "\r\n");
  EXPECT_EQ(codes->values[6], "\f\r");

  output::PrinterDef own;
  own.name = own.device = "Biuro";
  ASSERT_TRUE(session::UPDATEVALPRM("PRINTERS", "", Value::array({output::definitionValue(own)})));
  EXPECT_TRUE(tools::defineDemoPrinter().ok);
  defs = stored();
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].name, "Biuro");
}

TEST_F(Demo, RefusesToBuildOverAnExistingInstallation) {
  ASSERT_TRUE(tools::createDemoInstallation(2026).ok);
  std::string users = os::findNoCase(dir.str() + "/RV/INSTAL/UZYTK.DBF");
  auto size = std::filesystem::file_size(users);
  tools::DemoResult again = tools::createDemoInstallation(2027);
  EXPECT_FALSE(again.ok);
  EXPECT_NE(again.message.find(dir.str()), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(users), size);
  EXPECT_EQ(records("RV/INSTAL/SETHEADS.DBF")[0]["NAME"].text().substr(0, 12), "Finanse 2026");

  // Only a users table left from another program counts as well.
  zux::testing::TempDir other;
  os::setRoot(other.str());
  std::filesystem::create_directories(other.path() / "rv" / "instal");
  other.write("rv/instal/uzytk.dbf", "");
  EXPECT_FALSE(tools::createDemoInstallation(2026).ok);
  EXPECT_FALSE(std::filesystem::exists(other.path() / "RV" / "FK"));
  EXPECT_FALSE(std::filesystem::exists(other.path() / "RV" / "INSTAL" / "SETHEADS.DBF"));
}

// The year's ledger is ready for booking: the plan with its settlement, cost and
// off-balance flags and the structure of each synthetic account, the same
// accounts in the chart as full codes, the chart check on, the journals, and the
// other tables of the year present; a second call changes nothing.
TEST_F(Demo, TheYearsLedgerHasItsPlanChartJournalsAndTables) {
  ASSERT_TRUE(tools::createDemoInstallation(2026).ok);
  xbase::workspace().closeAll();
  tools::DemoResult r = tools::createDemoLedger(2026);
  ASSERT_TRUE(r.ok) << text::toUtf8(r.message);

  auto plan = records("RV/FK/2026/DEFPLK.DBF");
  auto chart = records("RV/FK/2026/KSO.DBF");
  ASSERT_EQ(plan.size(), chart.size());
  std::map<std::string, std::string> flags;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    // The plan holds the code as typed, the chart completed with "0" to the
    // account width, as the chart check and the posting write it.
    EXPECT_EQ(text::padRight(trimmed(plan[i]["KONTO"]), 13, '0'), chart[i]["KONTO"].text());
    EXPECT_EQ(trimmed(plan[i]["STRUKT"]), "###") << trimmed(plan[i]["KONTO"]);
    EXPECT_EQ(plan[i]["NAZWA"].text(), chart[i]["NAZWA"].text());
    EXPECT_EQ(plan[i]["POZABILANS"].text(), chart[i]["POZABILANS"].text());
    flags[trimmed(plan[i]["KONTO"])] =
        plan[i]["TYP_K"].text() + plan[i]["KOSZT"].text() + plan[i]["POZABILANS"].text();
  }
  EXPECT_EQ(flags["201"], "R  ");
  EXPECT_EQ(flags["401"], "   ");
  EXPECT_EQ(flags["501"], " T ");
  EXPECT_EQ(flags["976"], "  T");
  EXPECT_EQ(flags["100"], "   ");
  // The chart check on, now that there is a chart.
  eval::clearVariables();
  ASSERT_TRUE(eval::restoreMem(os::findNoCase(dir.str() + "/RV/FK/2026/FKMEM.MEM")));
  EXPECT_TRUE(eval::varGet("MEMKSO").logical());
  auto journals = records("RV/FK/2026/RDZIENN.DBF");
  ASSERT_FALSE(journals.empty());
  EXPECT_EQ(journals[0]["DZIENNIK"].text(), "DZ ");
  // Each journal the administrator's and the operator's, as its register keeps the users.
  ASSERT_EQ(journals.size(), 3u);
  for (auto& j : journals) EXPECT_EQ(trimmed(j["UZYTK"]), "0 1") << j["DZIENNIK"].text();
  for (const char* t : {"OBRMC.DBF", "OBRROCZ.DBF", "ROZLICZ.DBF", "KOSZTY.DBF", "NOWEKONT.DBF"})
    EXPECT_TRUE(std::filesystem::exists(os::findNoCase(dir.str() + "/RV/FK/2026/" + t))) << t;

  auto size = std::filesystem::file_size(os::findNoCase(dir.str() + "/RV/FK/2026/KSO.DBF"));
  EXPECT_FALSE(tools::createDemoLedger(2026).ok);
  EXPECT_EQ(std::filesystem::file_size(os::findNoCase(dir.str() + "/RV/FK/2026/KSO.DBF")), size);
}

}  // namespace
