// The package as a whole: its settings file restored over the current values
// with the defaults, and the catalogue of package folders as the choice lists
// read it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "booking/packages/package.hpp"
#include "booking_fixture.hpp"
#include "data/areas.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"

namespace zux::booking::test {
namespace {

using Package = BookingTest;

// Each case prepares the session's values and the file, then checks the outcome and all three
// variables. A missing and a damaged file both replace the old values with the defaults: a blank
// identifier, the current month and a sum of 0. After a successful read, a variable the file lacks
// keeps its session value if it has one.
TEST_F(Package, SettingsAreRestoredOverTheCurrentValuesWithTheDefaults) {
  std::string folder = ledger.packageFolder("P1");
  std::string mem = testing::LedgerYear::host(folder) + "PACZKA.MEM";
  // The settings file as a writer leaves it, holding only the variables given.
  auto write = [&](const std::vector<std::pair<const char*, Value>>& vars) {
    // The values are declared in a scope that ends with the lambda, so they do not linger in the
    // session and the restore has to bring them from the file.
    eval::PrivateScope scope;
    for (const auto& [name, value] : vars) scope.declare(name, value);
    ASSERT_TRUE(eval::saveMem(mem, "PACZ_*"));
  };
  std::string month = data::memmm();
  struct Case {
    const char* what;
    std::function<void()> file;
    SettingsRead read;
    // The identifier is expected in upper case and padded to eight characters: abc comes back as
    // "ABC" with five blanks.
    std::string id, mcks;
    double sum;
  } cases[] = {
      {"no file", [&] { std::remove(mem.c_str()); }, SettingsRead::Missing, "        ", month, 0},
      {"every variable",
       [&] { write({{"PACZ_NR", Value("abc")}, {"PACZ_MCKS", Value("07")}, {"PACZ_SUM", Value(125.5)}}); },
       SettingsRead::Restored, "ABC     ", "07", 125.5},
      // What the file lacks keeps its current value, or takes the default.
      {"identifier only", [&] { write({{"PACZ_NR", Value("X1")}}); }, SettingsRead::Restored, "X1      ", month, 9},
      {"empty identifier", [&] { write({{"PACZ_NR", Value("")}, {"PACZ_SUM", Value(1.0)}}); },
       SettingsRead::Restored, "        ", month, 1},
      // A file cut short gives nothing, and says which file.
      {"cut short",
       [&] {
         write({{"PACZ_NR", Value("ZLY")}, {"PACZ_MCKS", Value("05")}, {"PACZ_SUM", Value(3.0)}});
         // The start of the file stays intact, yet nothing from it may be taken. ZLY, 05 and 3
         // differ from the old values and from the defaults, so even a partial restore would show.
         std::filesystem::resize_file(mem, std::filesystem::file_size(mem) - 12);
       },
       SettingsRead::Damaged, "        ", month, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eval::varSet("PACZ_NR", Value("OLD"));
    // Released rather than set, so that the month has to come from the file or from the default.
    // The sum starts at 9 to tell a kept value (9) from the default (0).
    eval::releaseVar("PACZ_MCKS");
    eval::varSet("PACZ_SUM", Value(9.0));
    warnings.clear();
    c.file();
    EXPECT_EQ(restorePackageSettings(folder), c.read);
    EXPECT_EQ(packageId(), c.id);
    EXPECT_EQ(eval::varGet("PACZ_MCKS").text(), c.mcks);
    EXPECT_EQ(eval::varGet("PACZ_SUM").number(), c.sum);
    // A missing file is a normal state and gives no warning; only the damaged one does, exactly
    // once.
    if (c.read == SettingsRead::Damaged) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find("PACZKA.MEM"), std::string::npos) << warnings[0];
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
}

// The settings are saved by the mask PACZ_*, whose underscore keeps out PACZKA although it begins
// with the same letters.
TEST_F(Package, SettingsAreWrittenWithTheirOwnMaskOnly) {
  std::string folder = ledger.packageFolder("P1");
  eval::varSet("PACZ_NR", Value("PK000001"));
  eval::varSet("PACZ_MCKS", Value("02"));
  eval::varSet("PACZ_SUM", Value(10.25));
  eval::varSet("PACZKA", Value("not a setting"));
  ASSERT_TRUE(savePackageSettings(folder));
  // All four variables are released before the read, so whatever exists afterwards came from the
  // file, and PACZKA must stay absent.
  eval::releaseVar("PACZ_NR");
  eval::releaseVar("PACZ_MCKS");
  eval::releaseVar("PACZ_SUM");
  eval::releaseVar("PACZKA");
  ASSERT_EQ(restorePackageSettings(folder), SettingsRead::Restored);
  EXPECT_EQ(packageId(), "PK000001");
  EXPECT_EQ(eval::varGet("PACZ_MCKS").text(), "02");
  EXPECT_EQ(eval::varGet("PACZ_SUM").number(), 10.25);
  EXPECT_FALSE(eval::varExists("PACZKA"));
}

// Blanks around the text are dropped and a backslash is added only where none ends it. The bare
// drive A: and the empty text are left without one.
TEST_F(Package, FolderTextsEndWithExactlyOneSeparator) {
  struct Case {
    const char* typed;
    const char* folder;
  } cases[] = {{"\\PACZKI\\P1", "\\PACZKI\\P1\\"},
               {"\\PACZKI\\P1\\", "\\PACZKI\\P1\\"},
               {"  \\PACZKI\\P1\\  ", "\\PACZKI\\P1\\"},
               {"A:", "A:"},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(folderText(c.typed), c.folder) << c.typed;
}

// ---------------------------------------------------------------------------
// The catalogue.

TEST_F(Package, TheCatalogueIsCreatedWithItsFourFieldsAndListsPackageFoldersByName) {
  std::string file = ledger.dataFolder() + "PPK.DBF";
  ASSERT_FALSE(has(ledger.dataFolder(), "PPK.DBF"));
  // Without the table the list is simply empty; the caller need not create the catalogue first.
  EXPECT_TRUE(catalogueFolders().empty());
  ASSERT_TRUE(ensureCatalogue());
  {
    // A separate workspace opens the file by its host path, bypassing the program's open service,
    // so the field names are those on disk. It is closed again before the rows are written.
    xbase::Workspace ws;
    xbase::Area& a = ws.use(testing::LedgerYear::file(ledger.dataFolder(), "PPK.DBF"));
    // Created with four fields, the fifth added by the open service's upgrade.
    std::vector<std::string> names;
    for (int i = 1; i <= a.fieldCount(); ++i) names.push_back(a.fieldName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"TYPE", "NAME", "PATH", "MUST", "DEFAULT"}));
    ws.closeAll();
  }
  // Bank is written last but must be listed first, and the row of type INNE must be left out.
  catalogue({{"PACZ ", "Zakupy", "\\PACZKI\\ZAK\\", "*", ""},
             {"INNE ", "Obca", "\\INNE\\", "", ""},
             {"PACZ ", "Bank", "\\PACZKI\\BANK", "", "*"}});
  std::vector<FolderEntry> list = catalogueFolders();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Bank");
  // The path comes back as stored, without a separator added at its end.
  EXPECT_EQ(list[0].path, "\\PACZKI\\BANK");
  EXPECT_FALSE(list[0].must);
  EXPECT_EQ(list[1].name, "Zakupy");
  EXPECT_TRUE(list[1].must);
  // The open service added the fifth field.
  EXPECT_EQ(rows(ledger.dataFolder(), "PPK.DBF", {"DEFAULT"}).at(2).at(0), "*");
  // Reading leaves no table open.
  EXPECT_EQ(xbase::workspace().find("PP"), nullptr);
}

TEST_F(Package, ADamagedCatalogueGivesNoFoldersAfterTheOpenServicesMessage) {
  ASSERT_TRUE(ensureCatalogue());
  std::string file = testing::LedgerYear::file(ledger.dataFolder(), "PPK.DBF");
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the catalogue is read.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "this is no table";
  alerts.clear();
  EXPECT_TRUE(catalogueFolders().empty());
  // Exactly one message: catalogueFolders must not add its own to that of the open service.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("PPK.DBF"), std::string::npos) << text::toUtf8(alerts[0]);
}

}  // namespace
}  // namespace zux::booking::test
